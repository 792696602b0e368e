/*
 * Runs audio through one selected filter model out of a fixed set, then scales the result by a
 * gain that depends on the model and its drive. All models exist for the bank's whole life; type_
 * picks the one that process, processRun and most setters reach through activeModel. gain_ is a
 * cached function of type_ and drive_, so whatever changes either must refresh it. Prepare the
 * bank before processing, and choose the model before setting cutoff, resonance or drive, since a
 * switch does not replay those.
 */
#include "filters/filter_bank.h"

#include <algorithm>
#include <cmath>

#include "filters/filter_calibration.h"
#include "filters/filter_drive_gain.h"
#include "filters/resonance_taper.h"

namespace ov {

// Holds the models by value in one allocation. model_ points into this object, so it must neither
// move nor be replaced while the bank lives.
struct FilterBank::ModelSet {
    Ladder ladder;
    OnePole onePole;
    DiodeLadder diodeLadder;
    SvfOta svf;
    Comb comb;
    SallenKey sallenKey;
    RolandOta cascade;
    Cem3320 pro3;
    Ssm2040 pro2;
    LowpassGate lowpassGate;
    Xpander xpander;
    SteinerParker steiner;
    WaspFilter wasp;
    Formant formant;
};

bool FilterBank::modelBuilt(int32_t index) {
    return index >= 0 && index < kFilterModelCount;
}

FilterBank::FilterBank() : models_(std::make_unique<ModelSet>()) {
    model_[kFilterLadder] = &models_->ladder;
    model_[kFilterOnePole] = &models_->onePole;
    model_[kFilterDiode] = &models_->diodeLadder;
    model_[kFilterSvf] = &models_->svf;
    model_[kFilterComb] = &models_->comb;
    model_[kFilterSallenKey] = &models_->sallenKey;
    model_[kFilterCascade] = &models_->cascade;
    model_[kFilterPro3] = &models_->pro3;
    model_[kFilterPro2] = &models_->pro2;
    model_[kFilterLowpassGate] = &models_->lowpassGate;
    model_[kFilterXpander] = &models_->xpander;
    model_[kFilterSteiner] = &models_->steiner;
    model_[kFilterWasp] = &models_->wasp;
    model_[kFilterFormant] = &models_->formant;
    // Needs type_ and drive_ already initialised, so that the first block is scaled correctly even
    // if no setter has run.
    gain_ = filterDriveGain(type_, drive_);
}

// Defined here, where ModelSet is complete, because the owning pointer needs the full type to
// delete it.
FilterBank::~FilterBank() = default;

Ladder& FilterBank::ladder() { return models_->ladder; }
const Ladder& FilterBank::ladder() const { return models_->ladder; }

bool FilterBank::lanesWith(const FilterBank& other) const {
    return type_ == kFilterLadder && other.type_ == kFilterLadder && ladder().lanesWith(other.ladder());
}
OnePole& FilterBank::onePole() { return models_->onePole; }
DiodeLadder& FilterBank::diodeLadder() { return models_->diodeLadder; }
SvfOta& FilterBank::svf() { return models_->svf; }
Comb& FilterBank::comb() { return models_->comb; }
SallenKey& FilterBank::sallenKey() { return models_->sallenKey; }
RolandOta& FilterBank::cascade() { return models_->cascade; }
Cem3320& FilterBank::pro3() { return models_->pro3; }
Ssm2040& FilterBank::pro2() { return models_->pro2; }
LowpassGate& FilterBank::lowpassGate() { return models_->lowpassGate; }
Xpander& FilterBank::xpander() { return models_->xpander; }
SteinerParker& FilterBank::steiner() { return models_->steiner; }
WaspFilter& FilterBank::wasp() { return models_->wasp; }
Formant& FilterBank::formant() { return models_->formant; }

// An out-of-range type_ falls back to the ladder, so the result always points at a model.
FilterModel* FilterBank::activeModel() {
    return type_ >= 0 && type_ < kFilterModelCount ? model_[type_] : model_[kFilterLadder];
}

// Clamps instead of failing: -3 gives the first model, and an index past the end gives the last.
FilterModel& FilterBank::modelAt(int32_t index) {
    return *model_[std::clamp(index, 0, kFilterModelCount - 1)];
}

void FilterBank::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    // The internal-rate switch moves by a factor of two and runs on the audio thread: the
    // tables it reads were built around the rate it left. Anything else is a host prepare.
    const double around = calibratedAround_;
    // With tables built around 48000, a move to 96000 or 24000 skips the build. calibratedAround_
    // then stays at 48000, so going on from 96000 to 192000 does build.
    if (sampleRate_ != around && sampleRate_ != 0.5 * around && sampleRate_ != 2.0 * around) {
        ensureCalibrationTables(sampleRate_);
        calibratedAround_ = sampleRate_;
    }
    // Idle models are prepared too, so setModelFrom can switch without a prepare.
    for (FilterModel* m : model_) m->prepare(sampleRate_);
}

void FilterBank::reset() {
    // Counts resets of the whole bank; the single-model reset in setModelFrom leaves it alone.
    ++resetCount_;
    for (FilterModel* m : model_) m->reset();
}

void FilterBank::process(const float* in, float* out) {
    // The ladder, the model a bank starts with, is called directly.
    if (type_ == kFilterLadder) {
        models_->ladder.process(in, out);
    } else {
        activeModel()->process(in, out);
    }
    if (gain_ != 1.0f) out[0] *= gain_;
}

void FilterBank::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    if (type_ == kFilterLadder) {
        models_->ladder.processRun(audio, offset, out, n);
    } else {
        activeModel()->processRun(audio, offset, out, n);
    }
    applyGain(out, n);
}

// Only two ladders can run jointly. Otherwise each bank runs alone through processRun, which
// applies its own gain; the joint path bypasses that, so it applies both gains itself.
void FilterBank::processRunPair(FilterBank& a, const float* audioA, const float* offsetA, float* outA, int32_t nA,
                                FilterBank& b, const float* audioB, const float* offsetB, float* outB, int32_t nB) {
    if (a.type_ != kFilterLadder || b.type_ != kFilterLadder) {
        a.processRun(audioA, offsetA, outA, nA);
        b.processRun(audioB, offsetB, outB, nB);
        return;
    }
    Ladder::processRunPair(a.models_->ladder, audioA, offsetA, outA, nA, b.models_->ladder, audioB, offsetB, outB, nB);
    a.applyGain(outA, nA);
    b.applyGain(outB, nB);
}

void FilterBank::applyGain(float* out, int32_t n) const {
    if (gain_ != 1.0f)
        for (int32_t i = 0; i < n; ++i) out[i] *= gain_;
}

void FilterBank::adoptCutoffWork(const FilterBank& source) {
    // Equal types mean both pointers refer to the same kind of model, and work done for one sample
    // rate does not fit another.
    if (source.type_ != type_ || source.sampleRate_ != sampleRate_) return;
    activeModel()->adoptCutoffWork(*source.model_[type_]);
}

void FilterBank::setCutoff(double hz) { activeModel()->setCutoff(hz); }

void FilterBank::setResonance(float r) { activeModel()->setResonance(taperResonance(type_, r)); }

// Copies the gain from a bank with the same model and drive, which spares the powers and logarithm
// in filterDriveGain. A null or differing bank means computing it.
void FilterBank::refreshGain(const FilterBank* same) {
    gain_ = same != nullptr && same->type_ == type_ && same->drive_ == drive_ ? same->gain_ : filterDriveGain(type_, drive_);
}

void FilterBank::setDrive(float d) { setDriveFrom(d, nullptr); }

void FilterBank::setDriveAs(float d, const FilterBank& same) { setDriveFrom(d, &same); }

void FilterBank::setDriveFrom(float d, const FilterBank* same) {
    // Comes before the early returns: after a model switch drive_ may already equal d while the
    // new model has not received it.
    activeModel()->setDrive(d);
    // NaN would pass through the clamp and compare unequal to drive_, so it is stopped before it
    // can be stored.
    if (d != d) return;
    // A drive of 250 is stored as 100, so a later 300 changes nothing here and keeps the gain.
    const float clamped = std::clamp(d, 0.1f, 100.0f);
    if (clamped == drive_) return;
    drive_ = clamped;
    refreshGain(same);
}

void FilterBank::setPoles(int32_t n) { activeModel()->setPoles(n); }

void FilterBank::setHighpass(bool on) { activeModel()->setHighpass(on); }

// Uses the gain in force now, so a drive change since the last sample alters the value returned.
float FilterBank::lastOutput() const {
    const int32_t t = type_ >= 0 && type_ < kFilterModelCount ? type_ : kFilterLadder;
    const float y = model_[t]->lastOutput();
    return gain_ != 1.0f ? y * gain_ : y;
}

void FilterBank::setModel(int32_t index) { setModelFrom(index, nullptr); }

void FilterBank::setModelAs(int32_t index, const FilterBank& same) { setModelFrom(index, &same); }

void FilterBank::setModelFrom(int32_t index, const FilterBank* same) {
    const int32_t m = std::clamp(index, 0, kFilterModelCount - 1);
    // Choosing the current model again returns here, so its sound carries on without a reset.
    if (m == type_) return;
    type_ = m;
    // Clears whatever the model still held from when it was last active.
    activeModel()->reset();
    // Must follow the assignment to type_, which selects the gain.
    refreshGain(same);
    if (type_ == kFilterLadder) models_->ladder.setThickness(thickness_);
    if (type_ == kFilterXpander) models_->xpander.setDriveChar(driveChar_);
}

// The value is kept even while another model is active, and setModelFrom hands it over when the
// ladder is chosen. NaN leaves the old value in place.
void FilterBank::setThickness(float t) {
    if (t != t) return;
    thickness_ = std::clamp(t, 0.0f, 1.0f);
    if (type_ == kFilterLadder) models_->ladder.setThickness(thickness_);
}

void FilterBank::setDriveChar(int32_t c) {
    driveChar_ = std::clamp(c, 0, 4);
    if (type_ == kFilterXpander) models_->xpander.setDriveChar(driveChar_);
}

void FilterBank::applyOptions(const FilterOptions& options) {
    options_ = options;
    setThickness(options.thickness);
    setDriveChar(options.driveChar);
    // Unlike thickness and drive character, these go straight to their own models, whichever one
    // is active.
    models_->sallenKey.setRevision(options.skRevision);
    models_->sallenKey.setResponse(options.skResponse);
    models_->pro3.setSlope(options.cemSlope);
    models_->lowpassGate.setMode(options.lpgMode);
    models_->xpander.setMode(options.xpanderMode);
    models_->steiner.setInputBlend(options.input);
    // The response first: the variant refresh follows the variant.
    models_->wasp.setResponse(options.waspResponse);
    if (options.waspVariant != models_->wasp.variant()) models_->wasp.setVariant(options.waspVariant);
    models_->formant.setVowel(options.vowel);
}

}  // namespace ov

/*
 * Turns a pedal position, moved by the input envelope in envelope mode, into a smoothed sweep that
 * tunes the filter engine the model selects. The laws write targets, and the per-sample steps move
 * the held values toward them. The Vox circuit glides its own pot, while the other models share
 * position_ and read their frequency from a sweep table. The tables and coefficients depend on the
 * sample rate, so prepare() must run before any audio.
 */
#include "fx/wah/wah.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/fx_rate.h"

namespace ov {
namespace {

// The resonance knob's top as the registry stores it (single precision).
constexpr float kResoMax = 4.2f;
constexpr double kResoUpperSpan = static_cast<double>(kResoMax) - 1.5;
constexpr double kVoiceLowOhms = 22000.0;
constexpr double kVoiceMidOhms = 33000.0;
constexpr double kVoiceHighOhms = 100000.0;

}  // namespace

// Two geometric segments meet at 1.5, where 22000 x 1.5 = 33000 ohms. A reso of 0.75 gives 22000 x
// 1.5^0.5, about 26944 ohms.
double Wah::voiceOhmsFor(float reso) {
    const float r = std::clamp(reso, 0.0f, kResoMax);
    double ohms;
    if (r <= 0.0f) ohms = kVoiceLowOhms;
    else if (r == 1.5f) ohms = kVoiceMidOhms;
    else if (r >= kResoMax) ohms = kVoiceHighOhms;
    else if (r < 1.5f) ohms = kVoiceLowOhms * std::pow(1.5, r / 1.5);
    else ohms = kVoiceMidOhms * std::pow(kVoiceHighOhms / kVoiceMidOhms, (r - 1.5) / kResoUpperSpan);
    return std::clamp(ohms, kVoiceLowOhms, kVoiceHighOhms);
}

void Wah::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    vox_.prepare(sampleRate_);
    vox_.setVoiceOhms(voiceOhmsFor(reso_));
    updateFollower();
    muTron_.build(200.0, 3200.0, sampleRate_);
    morley_.build(300.0, 3000.0, sampleRate_);
    synthRange_.build(150.0, 4800.0, sampleRate_);
    riseCoef_ = wahCoef(2.5, sampleRate_);
    fallCoef_ = wahCoef(35.0, sampleRate_);
    synthCoef_ = wahCoef(6.0, sampleRate_);
    synth_.prepare(sampleRate_);
    applyModel();
    // A 12 ms time constant: at 48000 Hz the gap to the target shrinks to 1/e in 576 samples.
    inputPole_ = std::exp(-1.0 / (0.012 * sampleRate_));
    reset();
}

void Wah::reset() {
    vox_.reset();
    band_.reset();
    synth_.reset();
    inputGain_ = inputGainTarget_;
    // The follower is cleared before updatePedal(), so in envelope mode the target falls back to
    // the bare pedal; the pot and position_ then jump to that target without a glide.
    follower_.reset();
    updatePedal();
    vox_.settlePot();
    position_ = positionTarget_;
    updateFilters();
}

// --- Laws ------------------------------------------------------------------------------------

void Wah::updateFollower() { follower_.setTimes(attackMs_, releaseMs_, sampleRate_); }

void Wah::updateQ() { band_.setResonance(reso_, model_ == kMorley); }

void Wah::updatePedal() {
    double p = pedal_;
    // With pedal 0.25, sensitivity 1 and an envelope of 0.19952624 the sweep adds 0.5 and lands on
    // 0.75. A negative sensitivity moves it down instead.
    if (mode_ == kEnv) p = std::clamp(p + wahEnvelopeSweep(sens_, follower_.envelope()), 0.0, 1.0);
    positionTarget_ = p;
    const double t = std::clamp(p, 0.0, 1.0);
    vox_.setPotTarget(vox_.potTargetFor(t, hasStretch() ? stretchAt(t) : 0.0));
}

void Wah::updateFilters() {
    if (model_ == kVox) return;
    const WahSweepTable& table = model_ == kMuTron ? muTron_ : (model_ == kMorley ? morley_ : synthRange_);
    const double q = std::clamp(position_, 0.0, 1.0);
    const WahSweepTable::Point point = table.at(q);
    double f = point.hz;
    centreHz_ = f;
    // A stretched frequency no longer matches the tabulated tuning, so the tangent is taken
    // afresh. The cap at 0.45 of the rate keeps its argument below pi / 2, where it would blow up.
    if (hasStretch()) {
        f = std::min(0.45 * sampleRate_, f * std::exp2(stretchAt(q)));
        centreHz_ = f;
        if (isSynth()) synth_.setCutoff(f);
        else band_.setTuning(std::tan(std::numbers::pi * f / sampleRate_));
    } else if (isSynth()) {
        synth_.setCutoff(f);
    } else {
        band_.setTuning(point.tuning);
    }
}

void Wah::applyModel() {
    updateQ();
    if (isSynth()) synth_.setModel(model_, response_, reso_);
}

// model_ changes first because the laws below branch on it. position_ jumps to its target, but the
// Vox pot glides on from where it last stood.
void Wah::setModelNow(int32_t model) {
    model_ = model;
    updatePedal();
    position_ = positionTarget_;
    applyModel();
    updateFilters();
}

bool Wah::stepSweep() {
    if (model_ == kVox) return vox_.stepPot();
    const double diff = positionTarget_ - position_;
    if (diff == 0.0) return true;
    // The exponential approach is ended by hand, since the settled tests compare for exact
    // equality.
    if (std::fabs(diff) <= 1e-9) {
        position_ = positionTarget_;
    } else {
        // These coefficients are per sample, so follow() has to run once per sample for the glide
        // times to hold.
        const double coef = isSynth() ? synthCoef_ : (diff > 0.0 ? riseCoef_ : fallCoef_);
        position_ += diff * coef;
    }
    updateFilters();
    return position_ == positionTarget_;
}

// --- Processing ------------------------------------------------------------------------------

float Wah::stepInputGain() {
    inputGain_ = inputGainTarget_ + (inputGain_ - inputGainTarget_) * inputPole_;
    if (std::fabs(inputGain_ - inputGainTarget_) < 1e-12) inputGain_ = inputGainTarget_;
    return static_cast<float>(inputGain_);
}

// The envelope moves the target only when the follower reports an interval has passed, but the
// sweep steps on every call and so smooths those jumps.
void Wah::follow(float level) {
    if (follower_.follow(level) && mode_ == kEnv) updatePedal();
    stepSweep();
}

float Wah::process(int32_t channel, float x) {
    double y;
    switch (model_) {
        case kVox:
            y = vox_.process(channel, x);
            break;
        case kMuTron:
            y = band_.processMuTron(channel, x, response_);
            break;
        case kMorley:
            y = band_.processMorley(channel, x);
            break;
        default:
            y = synth_.process(channel, x);
            break;
    }
    return std::isfinite(y) ? static_cast<float>(y) : 0.0f;
}

// Feeds silence to the follower so the envelope dies away and the sweep comes to rest; the input
// gain keeps gliding even while bypassed.
void Wah::idleTick() {
    stepInputGain();
    if (off_) return;
    if (follower_.quiet() && sweepSettled()) return;
    follow(0.0f);
}

bool Wah::sweepSettled() const { return model_ == kVox ? vox_.potSettled() : position_ == positionTarget_; }

bool Wah::idleSettled() const {
    return inputGain_ == inputGainTarget_ && (off_ || (follower_.quiet() && sweepSettled()));
}

// --- Readings --------------------------------------------------------------------------------

double Wah::peakHz() const { return model_ == kVox ? vox_.peakHz() : centreHz_; }

// updateQ() runs for every model, so band_ holds a Q even when a synth filter is selected.
double Wah::resonanceQ() const {
    if (model_ != kVox) return band_.q();
    const double corner = vox_.peakHz();
    return corner > 0.0 ? vox_.effectiveVoiceOhms() / (std::numbers::pi * corner) : 0.0;
}

}  // namespace ov

/*
 * Runs samples through a trimmed input, an oversampled preamp fed by a sagging supply, and output
 * networks at the base rate. An envelope follower on the trimmed input chooses a path, and the
 * path sets the preamp's quality tier. The current the preamp draws moves the supply, which acts
 * on later samples, so the preamp and supply steps must keep sample order. process, processRun and
 * processPair are three routes through the same stages. Setters redo only the designs that depend
 * on the changed value, and the meters gather until takeMeterReading clears them.
 */
#include "fx/amp/amp.h"

#include <algorithm>
#include <cmath>

#include "fx/adopt_setting.h"

namespace ov {

namespace {

constexpr double kKaiserBeta = 9.0;

// Infinities and NaN become silence here, before they can enter the envelope or the filter states,
// where they would persist.
double cleanInput(float x) {
    if (!std::isfinite(x)) return 0.0;
    return std::clamp(static_cast<double>(x), -Amp::kInputLimit, Amp::kInputLimit);
}

}  // namespace

Amp::Amp() {
    oversampler_.design(kOversamplerCutoff, kKaiserBeta);
    preamp_.setRate(sampleRate_);
    configureSag();
    updateToneStack();
    updateDrive();
}

void Amp::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    silentInput_ = false;
    // Per-sample factor that lets the envelope fall to 1/e of its value in kReleaseSeconds.
    release_ = std::exp(-1.0 / (kReleaseSeconds * sampleRate_));
    preamp_.setRate(sampleRate_);
    configureSag();
    oversampler_.design(kOversamplerCutoff, kKaiserBeta);
    updateToneStack();
    updateDrive();
    updatePresence();
    // Runs last, so playback starts from cleared states with the new rate's designs in place.
    reset();
}

// Takes its values from the preamp's current record and the rate, so it has to run again after
// either one changes.
void Amp::configureSag() {
    const AmpModel& m = preamp_.record();
    sag_.railCoefficient = SupplySag::follower(m.sagSeconds, sampleRate_);
    sag_.shiftCoefficient = SupplySag::follower(m.biasShiftSeconds, sampleRate_);
    sag_.railOhms = m.sagOhms;
    sag_.shiftOhms = m.biasShiftOhms;
}

void Amp::reset() {
    preamp_.resetState();
    sag_.reset();
    oversampler_.reset();
    postTone_.reset();
    presenceShelf_.reset();
    envelope_ = 0.0;
    loud_ = false;
    lastPath_ = Path::Quiet;
    inputPeak_ = 0.0f;
    // 1 stands for the full rail; supplyStep only ever lowers the reading from there.
    railLow_ = 1.0f;
    preamp_.stats() = {};
}

// --- Settings ------------------------------------------------------------------------------

void Amp::setSettings(const AmpSettings& s) {
    settings_ = s;
    off_ = s.off;
    const int32_t model = ampModelIndex(s.model);
    // The model goes first. The setters below skip values that did not change, so selectModel
    // itself applies the held tone and drive to the new model.
    if (model != model_) selectModel(model);
    setInputGain(s.inputDb);
    setDrive(s.drive);
    setTone(s.bass, s.mid, s.treble);
    setPresence(s.presence);
    setSag(s.sag);
    setLevel(s.level);
}

void Amp::selectModel(int32_t model) {
    model_ = ampModelIndex(model);
    // The preamp is loaded and all signal state cleared only when it does not already hold this
    // model. The tone filter is redesigned in both cases.
    if (model_ != preamp_.model()) {
        preamp_.applyModel(model_);
        ++modelLoads_;
        configureSag();
        reset();
    }
    postTone_.reset();
    updateToneStack();
    updateDrive();
}

void Amp::setInputGain(float dB) {
    if (std::isnan(dB)) return;
    const float clamped = std::clamp(dB, -60.0f, 0.0f);
    if (clamped == inputDb_) return;
    inputDb_ = clamped;
    // -20 dB gives 0.1. The upper limit of 0 dB means the trim never amplifies.
    inputGain_ = std::pow(10.0, clamped * 0.05);
    updateDrive();
}

void Amp::setDrive(float drive) {
    // A NaN held value counts as different.
    if (std::isnan(drive)) return;
    const float d = std::clamp(drive, 0.0f, 1.0f);
    // Comparing after the clamp means that turning further past an end stop costs no update.
    if (d == drive_) return;
    drive_ = d;
    updateDrive();
}

void Amp::setTone(float bass, float mid, float treble) {
    // Uses |= rather than a short-circuiting ||, so all three values are adopted even when the
    // first has already moved.
    bool moved = adoptSetting(bass_, bass, 0.0f, 1.0f);
    moved |= adoptSetting(mid_, mid, 0.0f, 1.0f);
    moved |= adoptSetting(treble_, treble, 0.0f, 1.0f);
    if (moved) updateToneStack();
}

void Amp::setPresence(float presence) {
    if (adoptSetting(presence_, presence, 0.0f, 1.0f)) updatePresence();
}

void Amp::setSag(float sag) { adoptSetting(sagAmount_, sag, 0.0f, 1.0f); }

void Amp::setLevel(float level) { adoptSetting(level_, level, 0.0f, 8.0f); }

void Amp::updateDrive() {
    preamp_.setDrive(drive_);
    double ratio = 1.0;
    // The correction applies only to a trimmed input on a model other than 0. It divides the
    // model's correction by that of model 0 at the same gain and drive, so 3 against 2 gives 1.5
    // before the limits. A ratio that is not finite, as from a zero divisor, counts as 1.
    if (inputGain_ != 1.0 && model_ != 0) {
        const double g = std::clamp(inputGain_, 0.0, 1.0);
        ratio = ampDriveCorrection(model_, g, drive_) / ampDriveCorrection(0, g, drive_);
        ratio = std::isfinite(ratio) ? std::clamp(ratio, static_cast<double>(kMinRatio), static_cast<double>(kMaxRatio))
                                     : 1.0;
    }
    outputScale_ = preamp_.record().outputScale * ratio;
}

void Amp::updateToneStack() {
    // Both the preamp and the post filter receive the settings; finishOutput decides whether the
    // post filter is heard.
    preamp_.setTone(bass_, mid_, treble_);
    postTone_.design(preamp_.record(), bass_, mid_, treble_, sampleRate_);
}

void Amp::updatePresence() { presenceShelf_.design(presence_, sampleRate_); }

// --- Processing ----------------------------------------------------------------------------

int32_t Amp::tierFor(Path path) const {
    // Caps a quality above the highest tier, so the result can serve as a tier number.
    const int32_t quality = std::min<int32_t>(preampQuality_, kStageTierCount - 1);
    switch (path) {
        case Path::Economy:
        case Path::Quiet:
            return 0;
        case Path::LowLevel:
            // Low levels use tier 2 at most, but a lower chosen quality stays as it is: 1 remains
            // 1.
            return std::min(quality, 2);
        default:
            return quality;
    }
}

Amp::Path Amp::choosePath(double v) const {
    if (preampQuality_ == 0) return Path::Economy;
    // While silentInput_ is set, the first non-zero sample goes straight to the full path without
    // waiting for the envelope to cross its threshold.
    if (loud_ || (silentInput_ && v != 0.0)) return Path::Full;
    return silentInput_ ? Path::Quiet : Path::LowLevel;
}

// The sample up to the preamp: input trim, the follower and the path; the meters' input peak.
// Returns the trimmed sample the resampler takes up.
float Amp::beginSample(float x) {
    applyBiasShift();
    return trimInput(x);
}

// (This and finishOutput are inlined into processRun's loops over the run, each a sample at a
// time around the preamp, where a call per sample was a sizeable share of their work.)
OV_FORCE_INLINE float Amp::trimInput(float x) {
    // Cleaned before the gain, so the limit applies to the raw input, while the peak meter and the
    // follower see the trimmed level.
    const double v = cleanInput(x) * inputGain_;
    const double magnitude = std::fabs(v);
    inputPeak_ = std::max(inputPeak_, static_cast<float>(magnitude));

    // Rises at once to a new peak and decays exponentially. Between kLoudOff and kLoudOn loud_
    // keeps its value, so a level near one threshold does not switch paths back and forth.
    envelope_ = std::max(envelope_ * release_, magnitude);
    if (envelope_ > kLoudOn) loud_ = true;
    else if (envelope_ < kLoudOff) loud_ = false;

    // Chosen after loud_ is updated, so the sample that crosses the threshold already takes the
    // full path.
    lastPath_ = choosePath(v);
    return static_cast<float>(v);
}

// The sample after the preamp, back down at the base rate as u: the supply, the output networks.
float Amp::finishSample(double u, double currentSum) {
    supplyStep(currentSum);
    return finishOutput(u);
}

void Amp::supplyStep(double currentSum) {
    // currentSum covers kFactor fast samples, so the division yields their mean. Taking off the
    // quiescent current leaves only the draw beyond rest to move the supply.
    sag_.update(currentSum / Preamp::kFactor - preamp_.quiescentCurrent(), sagAmount_);
    railLow_ = std::min(railLow_, static_cast<float>(sag_.rail));
}

OV_FORCE_INLINE float Amp::finishOutput(double u) {
    double y = u * outputScale_;
    // The post filter is skipped when the preamp's bass network is on or when the model does not
    // place its tone after the preamp.
    if (preamp_.toneAfterPreamp() && !preamp_.bassNetworkOn()) y = postTone_.process(y);
    float out = static_cast<float>(y);
    if (presence_ > PresenceShelf::kBypassBelow) out = presenceShelf_.process(out);
    out *= level_;
    // A value that is not finite leaves as 0, so it does not reach whatever follows.
    return std::isfinite(out) ? out : 0.0f;
}

float Amp::process(float x) {
    // When off, the sample passes without level or trim, and no state or meter moves.
    if (off_) return x;
    const float v = beginSample(x);
    float fast[Preamp::kFactor];
    double currentSum = 0.0;
    const float u = preamp_.runBlockResampled(v, fast, railVolts(), tierFor(lastPath_), currentSum, oversampler_);
    return finishSample(u, currentSum);
}

void Amp::processRun(const float* in, float* out, int32_t n) {
    if (off_) {
        for (int32_t k = 0; k < n; ++k) out[k] = in[k];
        return;
    }
    float v[kRunChunk];
    float u[kRunChunk];
    int8_t tier[kRunChunk];
    // Each chunk reads all its inputs before writing any output, so in and out may be the same
    // buffer.
    for (int32_t start = 0; start < n; start += kRunChunk) {
        const int32_t m = std::min(kRunChunk, n - start);
        // The inputs' trim, follower and path do not depend on the preamp: all of them first.
        for (int32_t k = 0; k < m; ++k) {
            v[k] = trimInput(in[start + k]);
            // Stored per sample because the next trimInput overwrites lastPath_.
            tier[k] = static_cast<int8_t>(tierFor(lastPath_));
        }
        for (int32_t k = 0; k < m;) {
            // Groups neighbours of equal tier: tiers 1, 1, 2 become a run of two and a run of one.
            int32_t end = k + 1;
            while (end < m && tier[end] == tier[k]) ++end;
            applyBiasShift();
            if (oversampler_.wide() && preamp_.runsPipelined(tier[k])) {
                // supplyStep is not called on this branch; the supply and its low mark are passed
                // in instead.
                preamp_.runPipelined(v + k, u + k, end - k, tier[k], oversampler_, sag_, sagAmount_, railLow_);
            } else {
                for (int32_t j = k; j < end; ++j) {
                    // The first sample of the run had its bias shift applied above, before the
                    // branch; a second call would apply it twice.
                    if (j > k) applyBiasShift();
                    float fast[Preamp::kFactor];
                    double currentSum = 0.0;
                    u[j] = preamp_.runBlockResampled(v[j], fast, railVolts(), tier[j], currentSum, oversampler_);
                    supplyStep(currentSum);
                }
            }
            k = end;
        }
        // Nothing in the output networks feeds back into the preamp or the supply, so they can
        // wait until the whole chunk is through.
        for (int32_t k = 0; k < m; ++k) out[start + k] = finishOutput(u[k]);
    }
}

void Amp::processPair(Amp& left, Amp& right, float& l, float& r) {
    // The joint path needs both amps running. If either is off, each goes through process, which
    // handles the bypass.
    if (left.off_ || right.off_) {
        l = left.process(l);
        r = right.process(r);
        return;
    }
    float fastL[Preamp::kFactor];
    float fastR[Preamp::kFactor];
    // beginSample sets lastPath_, which tierFor reads below, so it must run for both sides before
    // runBlocks.
    left.oversampler_.upsample(left.beginSample(l), fastL);
    right.oversampler_.upsample(right.beginSample(r), fastR);
    double sumL = 0.0;
    double sumR = 0.0;
    Preamp::runBlocks(left.preamp_, fastL, left.railVolts(), left.tierFor(left.lastPath_), sumL, right.preamp_, fastR,
                      right.railVolts(), right.tierFor(right.lastPath_), sumR);
    const float uL = left.oversampler_.downsample(fastL);
    const float uR = right.oversampler_.downsample(fastR);
    l = left.finishSample(uL, sumL);
    r = right.finishSample(uR, sumR);
}

AmpMeterReading Amp::takeMeterReading() {
    // Copied before the fields are cleared, so each reading covers only the time since the
    // previous one or since a reset.
    const AmpMeterReading r{inputPeak_, preamp_.stats().fraction(), railLow_};
    inputPeak_ = 0.0f;
    railLow_ = 1.0f;
    preamp_.stats() = {};
    return r;
}

}  // namespace ov

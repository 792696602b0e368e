/*
 * Mixes the dry signal with the output of two modulated lines running as chorus, flanger or
 * phaser; when off or in ensemble mode the audio passes unchanged. Settings only move targets:
 * each processed frame first glides depth, mix and feedback toward them, then draws four LFO
 * values, runs the lines, limits and meters the wet signal and blends it in. The first line
 * follows the first pair of LFO values and the second line the other pair, which spread moves away
 * from the first. prepare sets the rate that all steps per sample are derived from and ends in
 * reset.
 */
#include "fx/modulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"
#include "fx/adopt_setting.h"

namespace ov {
namespace {

// The LFOs' random start values follow from their seeds (ov::Lfo's stream value 0):
// 0.02305, -0.13712, 0.13550, -0.37659.
constexpr double kLeftPhaseOffsets[2] = {0.0, 0.5};

// One subtraction is enough because a step stays far below 1: 10 Hz at the lowest rate of 1000 Hz
// is 0.01, so 0.995 becomes 1.005 and then 0.005.
double wrappedPhase(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

// Rounded and clamped, a NaN reading as the low end.
int32_t choice(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }

}  // namespace

void Modulation::prepare(double sampleRate) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    for (ModulationLine& line : lines_) line.prepare(sampleRate_);
    // With this coefficient the distance left to a target falls to 1/e, about 37 %, in
    // kSmoothingSeconds at whatever sample rate.
    smoothing_ = 1.0 - std::exp(-1.0 / (kSmoothingSeconds * sampleRate_));
    limiter_.prepare(sampleRate_);
    for (int32_t k = 0; k < kLfoCount; ++k) {
        Lfo& lfo = lfos_[k];
        lfo.prepare(sampleRate_);
        lfo.seed(kLfoSeeds[k]);
        lfo.setShape(lfoShape_);
        lfo.setRate(rateHz_);
        if (k < 2) lfo.setPhaseOffset(kLeftPhaseOffsets[k]);
    }
    // Passing the stored spread back in derives the sine and cosine and gives LFOs 2 and 3 the
    // phase offsets that the loop left out.
    setSpread(spread_);
    reset();
}

void Modulation::reset() {
    for (ModulationLine& line : lines_) line.clear();
    phase_ = 0.0;
    for (Lfo& lfo : lfos_) lfo.reset();
    // The smoothed values jump to their targets, so the first frame after a reset does not glide
    // in from old settings.
    depthNow_ = depth_;
    mixNow_ = mix_;
    feedbackNow_ = feedback_;
    lfoOut_ = 0.0;
    limiter_.reset();
    wetPeak_ = 0.0f;
    meterCount_ = 0;
    meterSumSquares_ = 0.0;
}

// --- Settings ----------------------------------------------------------------------------------

void Modulation::setSettings(const ModulationSettings& s) {
    off_ = s.bypassed;
    if (s.modeChanges != modeChanges_) {
        modeChanges_ = s.modeChanges;
        mode_ = -1;  // a moved counter clears the lines even when the mode came back
    }
    setMode(s.mode);
    setRate(s.rate);
    setDepth(s.depth);
    setFeedback(s.feedback);
    setMix(s.mix);
    setSpread(s.spread);
    if (s.stageChanges != stageChanges_) {
        stageChanges_ = s.stageChanges;
        // -1 never equals a clamped index of 0 to 3, so setStages below clears the allpasses even
        // when the count is the same as before.
        stagesIndex_ = -1;
    }
    setStages(s.stages);
    if (s.shapeChanges != shapeChanges_) shapeChanges_ = s.shapeChanges;
    setLfoShape(s.lfoShape);
}

void Modulation::setMode(int32_t mode) {
    const int32_t m = choice(mode, kEnsembleMode);
    if (m == mode_) return;
    mode_ = m;
    for (ModulationLine& line : lines_) line.clear();
}

void Modulation::setRate(float hz) {
    if (!adoptSetting(rateHz_, hz, 0.02f, 10.0f)) return;
    for (Lfo& lfo : lfos_) lfo.setRate(rateHz_);  // a changed rate restarts each countdown
}

void Modulation::setDepth(float depth) { adoptSetting(depth_, depth, 0.0f, 1.0f); }
void Modulation::setFeedback(float feedback) { adoptSetting(feedback_, feedback, -1.0f, 1.0f); }
void Modulation::setMix(float mix) { adoptSetting(mix_, mix, 0.0f, 1.0f); }

// Spread is expressed twice, as an angle for the sine path and as an offset in cycles for the Lfo
// objects. Both reach a quarter cycle at 1: spread 0.5 gives 45 degrees here and 0.125 cycles
// there. LFO 3 sits half a cycle from LFO 2.
void Modulation::setSpread(float spread) {
    adoptSetting(spread_, spread, 0.0f, 1.0f);
    const double angle = spread_ * std::numbers::pi / 2.0;
    spreadCos_ = std::cos(angle);
    spreadSin_ = std::sin(angle);
    const double offset = spread_ / 4.0;
    lfos_[2].setPhaseOffset(offset);
    lfos_[3].setPhaseOffset(offset + 0.5);
}

void Modulation::setStages(int32_t index) {
    const int32_t i = choice(index, 3);
    if (i == stagesIndex_) return;
    stagesIndex_ = i;
    for (ModulationLine& line : lines_) line.clearAllpasses();
}

void Modulation::setLfoShape(int32_t shape) {
    lfoShape_ = choice(shape, Lfo::kShapeCount - 1);
    for (Lfo& lfo : lfos_) lfo.setShape(lfoShape_);  // each restarts its countdown only on a change
}

// --- Processing --------------------------------------------------------------------------------

void Modulation::stepSmoothers() {
    const auto toward = [this](double& now, float target) {
        now += (target - now) * smoothing_;
        // The glide alone would only creep closer, so the last 1e-12 is skipped and a mix of 0 or
        // 1 is reached exactly.
        if (std::fabs(target - now) < 1e-12) now = target;
    };
    toward(depthNow_, depth_);
    toward(mixNow_, mix_);
    toward(feedbackNow_, feedback_);
}

// The left pair is m1 and m2, the right pair m3 and m4. A sine comes straight from phase_; other
// shapes come from the four Lfo objects, while phase_ still advances for the meter.
Modulation::LfoValues Modulation::nextLfoValues() {
    LfoValues v{};
    if (lfoShape_ == Lfo::kSine) {
        const double angle = kTwoPi * phase_;
        v.m1 = std::sin(angle);
        v.m2 = -v.m1;
        // The sum formula sin(a + b) = sin a cos b + cos a sin b shifts m1 by the spread angle
        // without a further sine call per sample. At spread 0 it equals m1.
        v.m3 = v.m1 * spreadCos_ + std::cos(angle) * spreadSin_;
        v.m4 = -v.m3;
    } else {
        float out[kLfoCount];
        for (int32_t k = 0; k < kLfoCount; ++k) lfos_[k].process(nullptr, &out[k]);
        v = {out[0], out[1], out[2], out[3]};
        if (lfoShape_ > Lfo::kSquare) {  // random and chaotic: the right pair leans on the left
            // Spread blends from a copy of the left value to the right LFO's own: with m1 0.2, m3
            // 0.6 and spread 0.5 the result is 0.4.
            v.m3 = v.m1 + (v.m3 - v.m1) * spread_;
            v.m4 = v.m2 + (v.m4 - v.m2) * spread_;
        }
    }
    phase_ = wrappedPhase(phase_ + rateHz_ / sampleRate_);
    lfoOut_ = v.m1;
    return v;
}

double Modulation::lineStep(ModulationLine& line, double a, double p, double q) {
    switch (mode_) {
        case kFlanger:
            return line.flanger(a, p, depthNow_, feedbackNow_);
        case kPhaser:
            return line.phaser(a, p, depthNow_, feedbackNow_, ModulationLine::kStageCounts[stagesIndex_]);
        default:
            return line.chorus(a, p, q, lfoShape_ == Lfo::kSine, depthNow_);
    }
}

void Modulation::meter(float wetPeak) {
    wetPeak_ = std::max(wetPeak_, wetPeak);
    ++meterCount_;
    meterSumSquares_ += static_cast<double>(wetPeak) * wetPeak;
}

float Modulation::processMono(float x) {
    if (off_ || mode_ == kEnsembleMode) return x;
    stepSmoothers();
    const LfoValues m = nextLfoValues();
    auto y = static_cast<float>(lineStep(lines_[0], x, m.m1, m.m2));
    // A non-finite sample is replaced before the limiter and the meter, as both carry state into
    // later samples.
    if (!std::isfinite(y)) y = 0.0f;
    y = static_cast<float>(y * limiter_.step(std::fabs(y)));
    meter(std::fabs(y));
    const auto out = static_cast<float>((1.0 - mixNow_) * x + mixNow_ * y);
    return std::isfinite(out) ? out : 0.0f;
}

void Modulation::processStereo(float& l, float& r) {
    if (off_ || mode_ == kEnsembleMode) return;
    stepSmoothers();
    const LfoValues m = nextLfoValues();
    // Both lines get the mono sum, so the wet signal's width comes from the two LFO pairs alone,
    // while the dry part keeps its own left and right.
    const double s = 0.5 * (static_cast<double>(l) + r);
    auto yl = static_cast<float>(lineStep(lines_[0], s, m.m1, m.m2));
    auto yr = static_cast<float>(lineStep(lines_[1], s, m.m3, m.m4));
    if (!std::isfinite(yl)) yl = 0.0f;
    if (!std::isfinite(yr)) yr = 0.0f;
    // The louder side sets one gain for both, which keeps the wet signal's left to right balance
    // while limiting.
    const double gain = limiter_.step(std::max(std::fabs(yl), std::fabs(yr)));
    yl = static_cast<float>(yl * gain);
    yr = static_cast<float>(yr * gain);
    meter(std::max(std::fabs(yl), std::fabs(yr)));
    const auto outL = static_cast<float>((1.0 - mixNow_) * l + mixNow_ * yl);
    const auto outR = static_cast<float>((1.0 - mixNow_) * r + mixNow_ * yr);
    l = std::isfinite(outL) ? outL : 0.0f;
    r = std::isfinite(outR) ? outR : 0.0f;
}

// Keeps smoothers and LFOs moving without running the lines, so modulation picks up further along
// its cycle when processing resumes. The LFO output is thrown away; just the advance counts.
void Modulation::idleTick() {
    if (off_ || mode_ == kEnsembleMode) return;
    stepSmoothers();
    phase_ = wrappedPhase(phase_ + rateHz_ / sampleRate_);
    if (lfoShape_ != Lfo::kSine) {
        float out = 0.0f;
        for (Lfo& lfo : lfos_) lfo.process(nullptr, &out);
    }
    lfoOut_ = 0.0;
}

// --- Meter readings ----------------------------------------------------------------------------

double Modulation::currentDelayMs() const {
    if (mode_ == kPhaser) return 0.0;
    return lines_[0].delaySamples() * 1000.0 / sampleRate_;
}

// The phase and the delay are current values, whereas the peak covers the time since the previous
// call and starts again from 0.
void Modulation::takeMeterReadings(float aux[3]) {
    aux[0] = static_cast<float>(phase_);
    aux[1] = wetPeak_;
    aux[2] = static_cast<float>(currentDelayMs());
    wetPeak_ = 0.0f;
    meterCount_ = 0;
    meterSumSquares_ = 0.0;
}

}  // namespace ov

#include "fx/ensemble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/double_lanes.h"
#include "fx/adopt_setting.h"

namespace ov {
namespace {

float finiteOrZero(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

}  // namespace

double Ensemble::depthLaw(double depth) {
    if (!(depth > kLawDepth[0])) return kLawValue[0];
    for (int32_t k = 1; k < kLawPoints; ++k) {
        if (depth <= kLawDepth[k]) {
            const double t = (depth - kLawDepth[k - 1]) / (kLawDepth[k] - kLawDepth[k - 1]);
            return kLawValue[k - 1] + t * (kLawValue[k] - kLawValue[k - 1]);
        }
    }
    return kLawValue[kLawPoints - 1];
}

uint32_t Ensemble::lfoSeed(int32_t voice) { return (static_cast<uint32_t>(voice) * 2135587861u) ^ 0x9e3779b9u; }

void Ensemble::prepare(double sampleRate) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    for (int32_t i = 0; i < kVoices; ++i) {
        voices_[i].prepare(sampleRate_, i);
        Lfo& lfo = lfos_[i];
        lfo.prepare(sampleRate_);
        lfo.seed(lfoSeed(i));  // its random start value is the seed's stream value 0
        lfo.setPhaseOffset(i / 3.0);
        lfo.setShape(lfoShape_);
        lfo.setRate(rateHz_);
    }
    updateSpread();
    reset();
}

void Ensemble::reset() {
    dropAhead();
    for (BucketBrigadeVoice& v : voices_) v.reset();
    lanes_.reset(voices_[0]);
    for (Lfo& lfo : lfos_) lfo.reset();
    wetPeak_ = 0.0;
}

// --- Settings ----------------------------------------------------------------------------------

void Ensemble::setSettings(const EnsembleSettings& s) {
    off_ = s.bypassed;
    setRate(s.rate);
    setDepth(s.depth);
    setMix(s.mix);
    setFeedback(s.feedback);
    setSpread(s.spread);
    setLfoShape(s.lfoShape);
}

void Ensemble::setRate(float hz) {
    if (!adoptSetting(rateHz_, hz, 0.02f, 10.0f)) return;
    dropAhead();
    for (Lfo& lfo : lfos_) lfo.setRate(rateHz_);  // each restarts its countdown
}

void Ensemble::setDepth(float depth) {
    if (adoptSetting(depth_, depth, 0.0f, 1.0f)) dropAhead();
    lawValue_ = depthLaw(depth_);
    normGain_ = 1.0 / lawValue_;
}

void Ensemble::setMix(float mix) { adoptSetting(mix_, mix, 0.0f, 1.0f); }
void Ensemble::setFeedback(float feedback) { adoptSetting(feedback_, feedback, 0.0f, 1.0f); }

void Ensemble::setSpread(float spread) {
    if (adoptSetting(spread_, spread, 0.0f, 1.0f)) updateSpread();
}

void Ensemble::setLfoShape(int32_t shape) {
    const int32_t clamped = std::clamp(shape, 0, Lfo::kShapeCount - 1);
    if (clamped != lfoShape_) dropAhead();
    lfoShape_ = clamped;
    for (Lfo& lfo : lfos_) lfo.setShape(lfoShape_);  // each restarts its countdown only on a change
}

// Equal-power angles about the centre, normalised so the centred voice has gain 1 on each side:
// voice 0 at (1 - spread) pi/4, voice 1 at pi/4, voice 2 at (1 + spread) pi/4.
void Ensemble::updateSpread() {
    const double quarter = std::numbers::pi / 4.0;
    const double n = std::cos(quarter);
    const double angle[kVoices] = {(1.0 - spread_) * quarter, quarter, (1.0 + spread_) * quarter};
    for (int32_t i = 0; i < kVoices; ++i) {
        panL_[i] = std::cos(angle[i]) / n;
        panR_[i] = std::sin(angle[i]) / n;
    }
    panL_[1] = panR_[1] = 1.0;
}

// --- Processing --------------------------------------------------------------------------------

void Ensemble::stepAhead() {
    for (int32_t i = 0; i < kVoices; ++i) voices_[i].stepSineRun(ahead_[i], rateHz_, depth_, lawValue_, avx_);
    for (int32_t k = 0; k < kAhead; ++k)
        for (int32_t i = 0; i < kVoices; ++i) {
            const BucketBrigadeVoice::MotionRun& run = ahead_[i];
            aheadMotions_[k].take(i, run.delay[k], run.c[k], run.noise[k], run.bleed[k]);
        }
    aheadAt_ = 0;
    aheadCount_ = kAhead;
}

void Ensemble::runVoices(double x, double y[kVoices]) {
    if (lfoShape_ == Lfo::kSine) {
        // The sine LFOs and what follows from them never wait on the signal: they run ahead in
        // steps of kAhead samples, and each sample takes its own.
        // The voices take the run's motion only where it is read: before the next step ahead
        // (which starts from where they stand) and at the end of each call (adoptAhead).
        if (aheadAt_ == aheadCount_) {
            adoptAhead();
            stepAhead();
        }
        const int32_t k = aheadAt_++;
        // The voices share nothing, so they run side by side.
        lanes_.process(voices_, aheadMotions_[k], x, feedback_, y, avx_);
        return;
    }
    lanes_.process(voices_, lfoMotions(), x, feedback_, y, avx_);
}

BrigadeLanes::Motions Ensemble::lfoMotions() {
    BrigadeLanes::Motions motions;
    for (int32_t i = 0; i < kVoices; ++i) {
        float out = 0.0f;
        lfos_[i].process(nullptr, &out);
        const BucketBrigadeVoice::Motion m = voices_[i].nextMotion(voices_[i].lastMotion(), out, depth_, lawValue_);
        voices_[i].adopt(m);
        voices_[i].advancePhase(rateHz_);
        motions.take(i, m.delay, m.c, m.noise, m.bleed);
    }
    return motions;
}

void Ensemble::adoptAhead() {
    if (aheadAt_ == 0) return;
    for (int32_t i = 0; i < kVoices; ++i) voices_[i].adopt(ahead_[i], aheadAt_ - 1);
}

void Ensemble::meter(double wetPeak) {
    if (!std::isfinite(wetPeak)) return;
    wetPeak_ = std::max(wetPeak_, wetPeak);
}

float Ensemble::processMono(float x) {
    if (off_) return x;
    double y[kVoices];
    runVoices(x, y);
    adoptAhead();
    const double wet = (y[0] + y[1] + y[2]) / 3.0 * normGain_;
    meter(std::fabs(wet));
    return finiteOrZero((1.0 - mix_) * x + mix_ * wet);
}

void Ensemble::processStereo(float& l, float& r) {
    if (off_) return;
    double y[kVoices];
    runVoices(0.5 * (static_cast<double>(l) + r), y);
    mixFrame(l, r, y);
    adoptAhead();
}

void Ensemble::mixFrame(float& l, float& r, const double* y) {
#if defined(OV_DOUBLE_LANES)
    // Left and right as the lanes of one register, each in the scalar form's operations.
    __m128d sum = _mm_mul_pd(_mm_set1_pd(y[0]), loadLanes(panL_[0], panR_[0]));
    sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(y[1]), loadLanes(panL_[1], panR_[1])));
    sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(y[2]), loadLanes(panL_[2], panR_[2])));
    const __m128d wet = _mm_mul_pd(_mm_div_pd(sum, _mm_set1_pd(3.0)), _mm_set1_pd(normGain_));
    const __m128d magnitude = absLanes(wet);
    meter(std::max(lane0(magnitude), lane1(magnitude)));
    const double mix = mix_;
    const __m128d out = _mm_add_pd(_mm_mul_pd(_mm_set_pd(r, l), _mm_set1_pd(1.0 - mix)), _mm_mul_pd(_mm_set1_pd(mix), wet));
    l = finiteOrZero(lane0(out));
    r = finiteOrZero(lane1(out));
#else
    const double wetL = (y[0] * panL_[0] + y[1] * panL_[1] + y[2] * panL_[2]) / 3.0 * normGain_;
    const double wetR = (y[0] * panR_[0] + y[1] * panR_[1] + y[2] * panR_[2]) / 3.0 * normGain_;
    meter(std::max(std::fabs(wetL), std::fabs(wetR)));
    l = finiteOrZero(l * (1.0 - mix_) + mix_ * wetL);
    r = finiteOrZero(r * (1.0 - mix_) + mix_ * wetR);
#endif
}

void Ensemble::processStereoRun(float* l, float* r, int32_t n) {
    if (off_) return;
    // A stretch at a time: its motions (the sine run's, else the LFOs' stepped for the stretch:
    // neither waits on the signal), its inputs, the voices over it, then each sample's mix, as
    // processStereo gives them sample by sample.
    BrigadeLanes::Motions stepped[kAhead];
    for (int32_t k = 0; k < n;) {
        int32_t count = std::min(n - k, kAhead);
        const BrigadeLanes::Motions* motions = stepped;
        if (lfoShape_ == Lfo::kSine) {
            if (aheadAt_ == aheadCount_) {
                adoptAhead();
                stepAhead();
            }
            count = std::min(n - k, aheadCount_ - aheadAt_);
            motions = aheadMotions_ + aheadAt_;
            aheadAt_ += count;
        } else {
            for (int32_t j = 0; j < count; ++j) stepped[j] = lfoMotions();
        }
        double x[kAhead];
        double y[kAhead * kVoices];
        for (int32_t j = 0; j < count; ++j) x[j] = 0.5 * (static_cast<double>(l[k + j]) + r[k + j]);
        lanes_.processRun(voices_, motions, x, feedback_, y, count, avx_);
        for (int32_t j = 0; j < count; ++j) mixFrame(l[k + j], r[k + j], y + kVoices * j);
        k += count;
    }
    adoptAhead();
}

// --- Meter readings ----------------------------------------------------------------------------

void Ensemble::takeMeterReadings(float aux[3]) {
    aux[0] = static_cast<float>(lfoPhase());
    aux[1] = static_cast<float>(wetPeak_);
    aux[2] = static_cast<float>(currentDelayMs());
    wetPeak_ = 0.0;
}

}  // namespace ov

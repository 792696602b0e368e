#pragma once
// The compressor's gain computer and its three characters, and the envelope kernels the band
// detectors share with it.
//
// Characters (comp_model): VCA (0) knee 4 dB; OPTO (1) knee 12 dB and a slow follower that
// holds the reduction back after long loud passages (it moves at 0.18 of the fast speeds, and
// the slower recovery wins); FET (2) knee 1 dB, attack ten times faster than set (10 ms acts
// as 1 ms). Values outside 0..2 read as VCA.
//
// Static curve (kneeCurveDb): for a level `over` dB above the threshold and slope s,
//   0 when over <= 0;  s over^2 / (2 w) inside the knee (over < w);  s (over - w / 2) above it.
// The knee starts at the threshold. The single band uses s = 1 - 1 / ratio; the band detectors
// use it for their 6:1 downward (s = 5/6) and their upward (s = 0.75) curves.
//
// Times become one-pole coefficients by coef(t ms) = 1 - exp(-1 / max(1, max(t, 0.01) x
// 0.001 x rate)). State that is not finite or below 1e-30 in magnitude is stored as 0, so a
// non-finite sample cannot latch the compressor. Levels are in dB of |x| floored at 1e-7
// (-140 dB). Cost per sample: one log, a few multiply-adds and compares.
#include <cmath>
#include <cstdint>

#include "modules/clean_sample.h"

namespace ov {

namespace dynamics {

inline constexpr int32_t kVca = 0;
inline constexpr int32_t kOpto = 1;
inline constexpr int32_t kFet = 2;
inline constexpr float kFloorDb = -140.0f;       // 20 log10(1e-7)
inline constexpr float kFloorMagnitude = 1e-7f;
inline constexpr float kOptoSlowShare = 0.18f;  // the slow follower's share of the fast speed

// A comp_model value as the compressor runs it: 3 and above (and below 0) read as VCA.
inline int32_t character(int32_t model) { return model >= kVca && model <= kFet ? model : kVca; }
inline float kneeWidthDb(int32_t model) { return model == kOpto ? 12.0f : (model == kFet ? 1.0f : 4.0f); }
// The factor a character puts on the attack time.
inline double attackScale(int32_t model) { return model == kFet ? 0.1 : 1.0; }

inline double coefficient(double ms, double rate) {
    const double samples = (ms > 0.01 ? ms : 0.01) * 0.001 * rate;
    return 1.0 - std::exp(-1.0 / (samples > 1.0 ? samples : 1.0));
}

// 20 log10(max(|x|, 1e-7)); a NaN reads as the floor.
inline float levelDb(float magnitude) {
    return 20.0f * std::log10(magnitude > kFloorMagnitude ? magnitude : kFloorMagnitude);
}

inline float dbToGain(float dB) { return std::exp(dB * 0.11512925464970229f); }  // ln 10 / 20

inline float kneeCurveDb(float over, float kneeDb, float slope) {
    if (!(over > 0.0f)) return 0.0f;
    return over < kneeDb ? slope * over * 0.5f * over / kneeDb : (over - 0.5f * kneeDb) * slope;
}

// One step of an envelope that attacks upwards (a band level in dB, or a depth of reduction in
// dB): towards a target above it with the attack coefficient, else with the release. OPTO also
// moves a slow follower at 0.18 of those speeds, after the value going up and after the target
// coming down, and the value comes down no faster than the slow follower. The band levels run in
// double: a float level stalls where a step rounds away, which with a 2 s release is most of a
// dB short of its target.
template <typename T>
inline void followEnvelope(T& value, T& slow, T target, T attack, T release, bool opto) {
    if (target > value) {
        value += (target - value) * attack;
        if (opto) slow += (value - slow) * attack * T(kOptoSlowShare);
    } else if (opto) {
        slow += (target - slow) * release * T(kOptoSlowShare);
        const T fast = value + (target - value) * release;
        value = fast > slow ? fast : slow;
    } else {
        value += (target - value) * release;
    }
}

}  // namespace dynamics

// The single-band gain computer: level in, gain reduction out (dB, 0 or below).
class CompGainCell {
public:
    // |grDb| at or below this counts as settled for the chain's idle ticks.
    static constexpr float kSettledDb = 0.001f;

    void setModel(int32_t model) {
        model_ = dynamics::character(model);
        kneeDb_ = dynamics::kneeWidthDb(model_);
    }
    void setThreshold(float dB) { thresholdDb_ = dB; }
    void setRatio(float ratio) { slope_ = 1.0f - 1.0f / ratio; }
    // The attack (scaled by the character) and release coefficients.
    void setTimes(double attackMs, double releaseMs, double rate) {
        attack_ = static_cast<float>(dynamics::coefficient(attackMs * dynamics::attackScale(model_), rate));
        release_ = static_cast<float>(dynamics::coefficient(releaseMs, rate));
    }

    // One sample at levelDb: the static curve's target, then the ballistics.
    void process(float levelDb) {
        if (levelDb > inputPeakDb_) inputPeakDb_ = levelDb;
        step(dynamics::kneeCurveDb(levelDb - thresholdDb_, kneeDb_, slope_));
    }
    // One step of recovery towards no reduction (the chain's idle ticks).
    void settle() { step(0.0f); }
    bool settled() const { return reductionDb_ <= kSettledDb; }

    // The reduction in dB (0 or below), and the part of it that is applied at a depth 0..1.
    float grDb() const { return -reductionDb_; }
    float appliedDb(float depth) const {
        return depth >= 1.0f ? -reductionDb_ : (depth <= 0.0f ? 0.0f : -reductionDb_ * depth);
    }
    // The largest level seen since the last call (floor -140 dB); starts again at the floor.
    float takeInputPeakDb() {
        const float p = inputPeakDb_;
        inputPeakDb_ = dynamics::kFloorDb;
        return p;
    }

    int32_t model() const { return model_; }
    float kneeDb() const { return kneeDb_; }
    float attackCoefficient() const { return attack_; }
    float releaseCoefficient() const { return release_; }

    void reset() {
        reductionDb_ = 0.0f;
        slowDb_ = 0.0f;
        inputPeakDb_ = dynamics::kFloorDb;
    }

private:
    void step(float targetReductionDb) {
        const bool opto = model_ == dynamics::kOpto;
        dynamics::followEnvelope(reductionDb_, slowDb_, targetReductionDb, attack_, release_, opto);
        reductionDb_ = cleanSample(reductionDb_);
        slowDb_ = cleanSample(slowDb_);
    }

    // Reduction kept as a positive depth, so that "more reduction" is the attack direction.
    float reductionDb_ = 0.0f;
    float slowDb_ = 0.0f;
    float inputPeakDb_ = dynamics::kFloorDb;
    float thresholdDb_ = 0.0f;
    float slope_ = 0.0f;  // ratio 1
    float kneeDb_ = 4.0f;
    float attack_ = 0.0f;
    float release_ = 0.0f;
    int32_t model_ = dynamics::kVca;
};

}  // namespace ov

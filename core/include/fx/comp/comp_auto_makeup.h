#pragma once
// The compressor's automatic make-up gain with its peak guard. Two power followers (input and
// output of the gain stage, time clamp(6 x release, 400, 2000) ms) give every 32 samples a
// target sqrt(input power / output power) held within 0.06309573..15.848932 (+-24 dB); the
// gain glides to it with a 20 ms coefficient. Peak holds of the input and output (decay
// exp(-1 / (0.5 x rate)) per sample) cap the gain so that output peak x gain never exceeds
// the larger of the held input peak and 0.96605086 (-0.3 dB). An input power of exactly 0
// (silence) moves nothing, so the gain is frozen through pauses. States that are not finite or
// below 1e-30 are stored as 0 (the gain as 1). Cost: a few multiply-adds, a square root every
// 32 samples.
#include <cstdint>

namespace ov {

class CompAutoMakeup {
public:
    static constexpr float kMinGain = 0.06309573f;  // -24 dB
    static constexpr float kMaxGain = 15.848932f;   // +24 dB
    static constexpr float kCeiling = 0.96605086f;  // -0.3 dB
    static constexpr int32_t kTargetInterval = 32;

    void setTimes(double releaseMs, double sampleRate);
    // One sample: the input and output powers and peaks (for a pair, the mean powers and the
    // larger magnitudes). Returns the current gain.
    float update(float inPower, float outPower, float inPeak, float outPeak);
    // Followers and peaks 0, target and gain 1.
    void reset();

    float gain() const { return gain_; }
    float target() const { return target_; }

private:
    float powerCoef_ = 0.0f;
    float gainCoef_ = 0.0f;
    float peakDecay_ = 0.0f;
    float inPower_ = 0.0f;
    float outPower_ = 0.0f;
    float inPeak_ = 0.0f;
    float outPeak_ = 0.0f;
    float target_ = 1.0f;
    float gain_ = 1.0f;
    int32_t counter_ = 0;
};

}  // namespace ov

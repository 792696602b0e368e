// The engine's output stage: master volume over a fixed -14 dB bus headroom,
// an optional soft clip with its knee at 0.75 and a ceiling of 1.0, and the
// pre- and post-clip peak meters read (and cleared) by the editor.
//
// The warmth saturation that precedes the volume belongs to the effects
// chain's character stage; the engine runs its per-channel output saturators
// on the buffers before these steps.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

namespace ov {

// Four peaks since the last read: pre-clip L, pre-clip R, post-clip L, post-clip R. The audio
// thread raises them while the editor's thread reads and clears them: each is an atomic, raised
// by compare-and-swap and taken by exchange, so a clear between the two never loses a peak.
struct OutputPeaks {
    std::atomic<float> values[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void raise(int k, float v) {
        float held = values[k].load(std::memory_order_relaxed);
        while (v > held && !values[k].compare_exchange_weak(held, v, std::memory_order_relaxed)) {
        }
    }
    float take(int k) { return values[k].exchange(0.0f, std::memory_order_relaxed); }
};

namespace output_stage {

// Fixed bus headroom: -14.0 dB as a float constant (not 10^-0.7), so that
// `volume` at its maximum 1 / 0.199526 gives unity total gain.
inline constexpr float kBusHeadroom = 0.199526f;
inline constexpr float kMasterMax = 5.011878f;
inline constexpr float kSoftClipThreshold = 0.75f;

// Identity up to the knee, then 0.75 + 0.25 tanh(4 (|y| - 0.75)) with the sign
// of y: slope 1 at the knee, 0.9404 at 1.0, exactly 1.0 from about 2.8 on.
// NaN passes unchanged.
inline float softClip(float y) {
    const float a = std::fabs(y);
    if (!(a > kSoftClipThreshold)) return y;
    const float bent = kSoftClipThreshold + 0.25f * std::tanh(4.0f * (a - kSoftClipThreshold));
    return y < 0.0f ? -bent : bent;
}

// Applies gain and clip in place to one channel and returns its pre-clip
// block maximum. A NaN never raises a peak.
float applyGainAndClip(float* samples, int32_t n, float gain, bool clip);

// Largest |sample| of a buffer.
float blockPeak(const float* samples, int32_t n);

// One channel's gain and clip in place, with its pre-clip block maximum and the largest
// |sample| of the result: applyGainAndClip then blockPeak, where a block of +0 is not scanned
// twice (it becomes one value throughout, not written when that value is +0 again).
// knownPositiveZero: the caller knows the block holds +0 throughout (no scan at all).
struct ChannelPeaks {
    float pre = 0.0f;
    float post = 0.0f;
    bool positiveZero = false;  // the result is +0 throughout
};
ChannelPeaks finishChannel(float* samples, int32_t n, float gain, bool clip, bool knownPositiveZero = false);

// Raises each stored peak to the new value where it is larger.
void raisePeaks(OutputPeaks& peaks, float preL, float preR, float postL, float postR);

}  // namespace output_stage
}  // namespace ov

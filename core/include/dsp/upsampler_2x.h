#pragma once
// One 2x interpolation stage: each input sample becomes two output samples at twice the rate,
// through the two polyphase halves of a 31-tap low-pass (phase 0 = 2 h[2k], phase 1 = 2 h[2k - 1]
// with a leading 0). The factor 2 restores the level lost to the implied zero stuffing, so the
// stage passes the band below the design's cutoff at unity gain. Delay: 15 samples of the high rate.
//
// The history holds the last 16 inputs, each written twice (at p and p + 16), so any 16
// consecutive samples are contiguous and the dot products never wrap.
// Cost per input: two 16-tap dot products. setTaps() runs where the owner prepares;
// process() never allocates. Owners (the oversampling saturator, the shaper oversampler) hold
// arrays of stages and chain them for 4x and beyond.
#include <array>
#include <cstdint>

#include "dsp/fir_dot.h"

namespace ov {

// The two high-rate samples made from one input, in time order.
struct UpsampledPair {
    float even;
    float odd;
};

class Upsampler2x {
public:
    static constexpr int kTaps = 31;
    static constexpr int kPhaseTaps = 16;

    // Splits a 31-tap design into the two phases (design made elsewhere, e.g. designKaiserSinc31).
    void setTaps(const std::array<float, kTaps>& design);
    // Clears the history and write position; the taps stay.
    void reset();

    UpsampledPair process(float x) {
        history_[position_] = x;
        history_[position_ + kPhaseTaps] = x;
        position_ = (position_ + 1) & (kPhaseTaps - 1);
        const float* window = history_ + position_;  // oldest first, newest at window[15]
        return {firDot16(phase0_, window), firDot16(phase1_, window)};
    }

    const float* phase0Taps() const { return phase0_; }
    const float* phase1Taps() const { return phase1_; }

private:
    float history_[2 * kPhaseTaps] = {};
    std::int32_t position_ = 0;
    float phase0_[kPhaseTaps] = {};
    float phase1_[kPhaseTaps] = {};
};

}  // namespace ov

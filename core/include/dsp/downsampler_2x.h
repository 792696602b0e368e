#pragma once
// One 2x decimation stage: two high-rate samples in, one sample out, through a 31-tap low-pass
// (the design used unchanged, unity gain at DC). Delay: 15 samples of the high rate.
//
// The sum is the dependent chain of dsp/fir_dot.h (firDot31, increasing tap order from 0).
// processTwo() makes two outputs from four high-rate samples with the two chains as lanes of
// one vector register (lane 0 over the window ending at the second sample, lane 2 over the one
// ending at the fourth; each lane multiplies and adds exactly as the scalar chain does, so both
// outputs are the chain's bits).
//
// The history holds the last 33 high-rate samples (a window of 31 and the pair after it), each
// written twice (at p and p + 33), so both windows are contiguous and never wrap.
// Cost per output: one 31-tap dot product; processTwo() one 31-step vector chain for two outputs.
// setTaps() runs where the owner prepares; process() never allocates. Owners chain stages in the
// reverse order of their up stages.
#include <array>
#include <cstdint>

#include "dsp/fir_dot.h"

namespace ov {

class Downsampler2x {
public:
    static constexpr int kTaps = 31;
    static constexpr int kSlots = kTaps + 2;

    void setTaps(const std::array<float, kTaps>& design);
    // Clears the history and write position; the taps stay.
    void reset();

    // first and second are consecutive high-rate samples, first the earlier one.
    float process(float first, float second) {
        write(first);
        write(second);
        return firDot31(taps_, history_ + windowStart());  // oldest sample first
    }

    // process(in[0], in[1]) and process(in[2], in[3]) into out[0] and out[1].
    void processTwo(const float* in, float* out);

    const float* taps() const { return taps_; }

private:
    void write(float x) {
        history_[position_] = x;
        history_[position_ + kSlots] = x;
        position_ = position_ + 1 == kSlots ? 0 : position_ + 1;
    }
    // The oldest slot of the window ending at the newest sample (31 slots back from the next write).
    int32_t windowStart() const { return position_ + 2 >= kSlots ? position_ + 2 - kSlots : position_ + 2; }

    float history_[2 * kSlots] = {};
    std::int32_t position_ = 0;
    float taps_[kTaps] = {};
    alignas(16) float laneTaps_[4 * kTaps] = {};  // each tap in all four lanes
};

}  // namespace ov

#pragma once
// One 2x decimation stage: two high-rate samples in, one sample out, through a 31-tap low-pass
// (the design used unchanged, unity gain at DC). Delay: 15 samples of the high rate.
//
// The history holds the last 31 high-rate samples, each written twice (at p and p + 31), so the
// 31-sample window is contiguous and the dot product never wraps.
// Cost per output: one 31-tap dot product. setTaps() runs where the owner prepares; process()
// never allocates. Owners chain stages in the reverse order of their up stages.
#include <array>
#include <cstdint>

#include "dsp/fir_dot.h"

namespace ov {

class Downsampler2x {
public:
    static constexpr int kTaps = 31;

    void setTaps(const std::array<float, kTaps>& design);
    // Clears the history and write position; the taps stay.
    void reset();

    // first and second are consecutive high-rate samples, first the earlier one.
    float process(float first, float second) {
        write(first);
        write(second);
        return firDot31(taps_, history_ + position_);  // oldest sample first
    }

    const float* taps() const { return taps_; }

private:
    void write(float x) {
        history_[position_] = x;
        history_[position_ + kTaps] = x;
        position_ = position_ + 1 == kTaps ? 0 : position_ + 1;
    }

    float history_[2 * kTaps] = {};
    std::int32_t position_ = 0;
    float taps_[kTaps] = {};
};

}  // namespace ov

#pragma once
// ov::BinomialDecimator2x: halves the rate with the three-tap binomial low-pass
// (0.25, 0.5, 0.25): a null at the high rate's Nyquist, -3 dB at a quarter of it, unit gain at
// DC, one high-rate sample of delay. Used between the Wasp filter's 4x core and its output,
// where the core's own low-pass and the short delay matter more than a steep cut.
// The history is written twice (index and index + 3), so each window is contiguous.
// Cost: two writes and three multiplies per output sample.
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ov {

class BinomialDecimator2x {
public:
    void reset() { prime(0.0f); }
    void prime(float x) {
        std::fill(std::begin(history_), std::end(history_), x);
        index_ = 0;
    }
    // first and second are consecutive high-rate samples, first the earlier one.
    float process(float first, float second) {
        write(first);
        write(second);
        const float* h = history_ + index_;
        return 0.25f * h[0] + 0.5f * h[1] + 0.25f * h[2];
    }

private:
    void write(float x) {
        history_[index_] = x;
        history_[index_ + 3] = x;
        index_ = index_ + 1 == 3 ? 0 : index_ + 1;
    }

    float history_[6] = {};
    int32_t index_ = 0;
};

}  // namespace ov

#pragma once
// The synth section's 243-tap low-pass at the internal (2x) rate: the decimation filter of the
// mixed voice signals and the interpolation filter of the external input. Kaiser-windowed sinc,
// cutoff 0.2375 of the internal rate (0.475 of the host rate), beta 9.51; unity gain at DC.
// Delay: 121 samples of the internal rate.
//
// Samples go in with push(); output() convolves the newest 243 samples with the taps. The
// taps are designed once at construction (they are fractions of the rate, so a rate change
// keeps them); reset() clears only the history.
// Cost: output() is 243 multiply-adds in one single-precision chain (k order, reproducible);
// push() is a store. Nothing allocates.
#include <cstdint>

namespace ov {

class Fir243 {
public:
    static constexpr int kTaps = 243;
    static constexpr double kCutoff = 0.2375;
    static constexpr double kBeta = 9.51;

    Fir243();

    void push(float x) {
        position_ = position_ + 1 == kTaps ? 0 : position_ + 1;
        history_[position_] = x;
    }

    // Sum over k of taps[k] * history[position - k] (index mod 243), newest sample first.
    float output() const;

    void reset();

    const float* taps() const { return taps_; }

private:
    float taps_[kTaps] = {};
    float history_[kTaps] = {};
    std::int32_t position_ = 0;
};

}  // namespace ov

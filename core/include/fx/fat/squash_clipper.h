#pragma once
// ov::SquashClipper: the SQUASH mode's clipper at twice the rate, one per channel. The input
// enters a 32-sample history; the two interpolation phases of a 65-tap Kaiser-windowed sinc
// low-pass (cutoff 0.22 of the doubled rate, beta 9) make the two high-rate samples (the odd
// taps the first, the even taps the second, the design's outermost tap left out), each is
// clipped, and the 63-tap decimator (the design's inner taps) takes the previous sample's second
// clip and this sample's first. The path's delay is 63 high-rate samples, exactly 31 input
// samples, which the fat stage matches on its dry path.
// Cost per sample: two 32-tap and one 63-tap dot products and two clips. Designed in prepare.
#include "fx/half_band_oversampler.h"

namespace ov {

class SquashClipper {
public:
    static constexpr int32_t kLatency = 31;

    void design();
    void reset();
    float process(float x, float shape);

private:
    HalfbandInterpolator<63> up_;
    HalfbandDecimator<63> down_;
    float kept_ = 0.0f;
};

}  // namespace ov

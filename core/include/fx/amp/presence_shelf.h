#pragma once
// The amplifier's presence control: a high shelf (RBJ form, shelf slope 1) at min(0.48 rate,
// 3800) Hz lifting the top by presence x 10 dB, run in single precision in transposed direct
// form II at the base rate. At or below 1e-4 the owner bypasses it (the shelf is then flat).
// States that are not finite or below 1e-30 are stored as 0. Design in the setter; cost per
// sample: a biquad in floats.
#include <cmath>
#include <numbers>

namespace ov {

class PresenceShelf {
public:
    static constexpr float kBypassBelow = 1e-4f;
    static constexpr double kCornerHz = 3800.0;

    void design(float presence, double rate) {
        if (!(presence > kBypassBelow)) {
            b0_ = 1.0f;
            b1_ = b2_ = a1_ = a2_ = 0.0f;
            return;
        }
        const double a = std::pow(10.0, presence * 10.0 / 40.0);
        const double w = 2.0 * std::numbers::pi * std::min(0.48 * rate, kCornerHz) / rate;
        const double cw = std::cos(w);
        const double alpha = std::sin(w) / 2.0 * std::numbers::sqrt2;
        const double root = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1.0) - (a - 1.0) * cw + root;
        b0_ = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * cw + root) / a0);
        b1_ = static_cast<float>(-2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / a0);
        b2_ = static_cast<float>(a * ((a + 1.0) + (a - 1.0) * cw - root) / a0);
        a1_ = static_cast<float>(2.0 * ((a - 1.0) - (a + 1.0) * cw) / a0);
        a2_ = static_cast<float>(((a + 1.0) - (a - 1.0) * cw - root) / a0);
    }

    void reset() { z1_ = z2_ = 0.0f; }

    float process(float x) {
        const float y = b0_ * x + z1_;
        z1_ = clean(b1_ * x - a1_ * y + z2_);
        z2_ = clean(b2_ * x - a2_ * y);
        return std::isfinite(y) ? y : 0.0f;
    }

private:
    static float clean(float v) {
        const float m = std::fabs(v);
        return m >= 1e-30f && m <= 3.4e38f ? v : 0.0f;
    }

    float b0_ = 1.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
    float z1_ = 0.0f, z2_ = 0.0f;
};

}  // namespace ov

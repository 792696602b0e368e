#pragma once
// Second-order Butterworth sections by the bilinear transform, written into an ov::Biquad:
// K = tan(pi f / rate), norm = 1 / (1 + sqrt(2) K + K^2), a1 = 2 (K^2 - 1) norm,
// a2 = (1 - sqrt(2) K + K^2) norm. The caller keeps f below the Nyquist frequency (the effects
// limit it to 0.45 x rate). Two low-passes (or two high-passes) in series make a
// Linkwitz-Riley pair whose sum is the all-pass of the same poles, which is what a band split
// uses to keep its bands summing flat.
#include <cmath>
#include <numbers>

#include "dsp/biquad.h"

namespace ov {

namespace butterworth_detail {
// The shared denominator; returns K and the norm.
inline void poles(Biquad& b, double hz, double rate, double& k, double& norm) {
    k = std::tan(std::numbers::pi * hz / rate);
    norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    b.a1 = 2.0 * (k * k - 1.0) * norm;
    b.a2 = (1.0 - std::numbers::sqrt2 * k + k * k) * norm;
}
}  // namespace butterworth_detail

inline void designButterworthLowpass(Biquad& b, double hz, double rate) {
    double k = 0.0, norm = 0.0;
    butterworth_detail::poles(b, hz, rate, k, norm);
    b.b0 = k * k * norm;
    b.b1 = 2.0 * b.b0;
    b.b2 = b.b0;
}

inline void designButterworthHighpass(Biquad& b, double hz, double rate) {
    double k = 0.0, norm = 0.0;
    butterworth_detail::poles(b, hz, rate, k, norm);
    b.b0 = norm;
    b.b1 = -2.0 * norm;
    b.b2 = norm;
}

// The all-pass with the Butterworth poles at hz: the denominator reversed as the numerator.
inline void designButterworthAllpass(Biquad& b, double hz, double rate) {
    double k = 0.0, norm = 0.0;
    butterworth_detail::poles(b, hz, rate, k, norm);
    b.b0 = b.a2;
    b.b1 = b.a1;
    b.b2 = 1.0;
}

}  // namespace ov

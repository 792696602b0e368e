// The cabinet's filter designs, in double precision: the second-order cookbook high-pass,
// low-pass, low shelf and high shelf (slope 1) and peaking sections normalised to a0 = 1, and the
// bilinear first-order high- and low-pass. Every design first clamps its frequency to
// [1, 0.45 x rate] Hz, so a section meant above that is designed at 0.45 x rate. The cabinet
// kernels, the size stage and the microphone chain all design with these.
//
// Filter equations (transposed direct form II): biquad y = b0 x + s1; s1 = b1 x + s2 - a1 y;
// s2 = b2 x - a2 y. One-pole y = b0 x + s; s = b1 x - a1 y.
#pragma once

#include <complex>

namespace ov {

struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct OnePoleCoefficients {
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

// min(0.45 x rate, max(1, freq)).
double clampDesignHz(double freqHz, double rate);

BiquadCoefficients designHighpass(double freqHz, double q, double rate);
BiquadCoefficients designLowpass(double freqHz, double q, double rate);
BiquadCoefficients designLowShelf(double freqHz, double gainDb, double rate);
BiquadCoefficients designHighShelf(double freqHz, double gainDb, double rate);
BiquadCoefficients designPeak(double freqHz, double q, double gainDb, double rate);
OnePoleCoefficients designOnePoleHighpass(double freqHz, double rate);
OnePoleCoefficients designOnePoleLowpass(double freqHz, double rate);

// Frequency responses at w radians per sample.
std::complex<double> responseAt(const BiquadCoefficients& c, double w);
std::complex<double> responseAt(const OnePoleCoefficients& c, double w);

}  // namespace ov

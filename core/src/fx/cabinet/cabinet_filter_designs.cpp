/*
 * Designs first-order and second-order filters by the bilinear transform and evaluates their
 * frequency response. Every design clamps its frequency through clampDesignHz, then derives its
 * coefficients from the cosine and sine of the digital angle or from the tangent of half that
 * angle. Results are scaled so that a0 is 1 and is not stored, which is the form responseAt
 * expects.
 */
#include "fx/cabinet/cabinet_filter_designs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov {
namespace {

struct Angle {
    double c, s;
};

Angle angleOf(double freqHz, double rate) {
    const double w = 2.0 * std::numbers::pi * clampDesignHz(freqHz, rate) / rate;
    return {std::cos(w), std::sin(w)};
}

// Dividing numerator and denominator by a0 leaves the response unchanged and spares the filter
// loop a division per sample.
BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double tanOfHalfAngle(double freqHz, double rate) {
    return std::tan(std::numbers::pi * clampDesignHz(freqHz, rate) / rate);
}

}  // namespace

// Holds the frequency between 1 Hz and 0.45 of the rate, for example 21600 Hz at 48000. Staying
// under half the rate keeps the tangent in tanOfHalfAngle finite and positive.
double clampDesignHz(double freqHz, double rate) { return std::min(0.45 * rate, std::max(1.0, freqHz)); }

BiquadCoefficients designHighpass(double freqHz, double q, double rate) {
    const Angle a = angleOf(freqHz, rate);
    // q is a divisor, so it must be above zero; a larger q gives a smaller alpha and a sharper
    // resonance.
    const double alpha = a.s / (2.0 * q);
    return normalised((1.0 + a.c) / 2.0, -(1.0 + a.c), (1.0 + a.c) / 2.0, 1.0 + alpha, -2.0 * a.c, 1.0 - alpha);
}

BiquadCoefficients designLowpass(double freqHz, double q, double rate) {
    const Angle a = angleOf(freqHz, rate);
    const double alpha = a.s / (2.0 * q);
    return normalised((1.0 - a.c) / 2.0, 1.0 - a.c, (1.0 - a.c) / 2.0, 1.0 + alpha, -2.0 * a.c, 1.0 - alpha);
}

// Shelves with slope 1: alpha = (s / 2) sqrt 2.
BiquadCoefficients designLowShelf(double freqHz, double gainDb, double rate) {
    const Angle a = angleOf(freqHz, rate);
    // A is the square root of the linear gain, since the shelf reaches A squared at 0 Hz. For 6
    // dB, A is about 1.413 and the shelf gain about 1.995.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * (a.s / 2.0) * std::numbers::sqrt2;
    return normalised(A * ((A + 1.0) - (A - 1.0) * a.c + k), 2.0 * A * ((A - 1.0) - (A + 1.0) * a.c),
                      A * ((A + 1.0) - (A - 1.0) * a.c - k), (A + 1.0) + (A - 1.0) * a.c + k,
                      -2.0 * ((A - 1.0) + (A + 1.0) * a.c), (A + 1.0) + (A - 1.0) * a.c - k);
}

BiquadCoefficients designHighShelf(double freqHz, double gainDb, double rate) {
    const Angle a = angleOf(freqHz, rate);
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * (a.s / 2.0) * std::numbers::sqrt2;
    // The low shelf with the sign of the cosine turned, which moves the gain of A squared to half
    // the rate and leaves 0 Hz at unity.
    return normalised(A * ((A + 1.0) + (A - 1.0) * a.c + k), -2.0 * A * ((A - 1.0) + (A + 1.0) * a.c),
                      A * ((A + 1.0) + (A - 1.0) * a.c - k), (A + 1.0) - (A - 1.0) * a.c + k,
                      2.0 * ((A - 1.0) - (A + 1.0) * a.c), (A + 1.0) - (A - 1.0) * a.c - k);
}

BiquadCoefficients designPeak(double freqHz, double q, double gainDb, double rate) {
    const Angle a = angleOf(freqHz, rate);
    const double A = std::pow(10.0, gainDb / 40.0);
    const double alpha = a.s / (2.0 * q);
    // At the centre frequency the gain is alpha * A over alpha / A, which is A squared. With
    // gainDb 0, A is 1 and numerator equals denominator, so the signal passes unchanged.
    return normalised(1.0 + alpha * A, -2.0 * a.c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * a.c, 1.0 - alpha / A);
}

OnePoleCoefficients designOnePoleHighpass(double freqHz, double rate) {
    const double k = tanOfHalfAngle(freqHz, rate);
    const double b0 = 1.0 / (1.0 + k);
    // Opposite b0 and b1 cancel a constant input, so the gain at 0 Hz is zero.
    return {b0, -b0, (k - 1.0) / (k + 1.0)};
}

OnePoleCoefficients designOnePoleLowpass(double freqHz, double rate) {
    const double k = tanOfHalfAngle(freqHz, rate);
    const double b = k / (1.0 + k);
    // Equal b0 and b1 put the zero at half the rate, and the gain at 0 Hz comes out as 1.
    return {b, b, (k - 1.0) / (k + 1.0)};
}

// w is in radians per sample, so pi is half the rate; z1 is the phase turn of a one-sample delay
// at w.
std::complex<double> responseAt(const BiquadCoefficients& c, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

std::complex<double> responseAt(const OnePoleCoefficients& c, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    return (c.b0 + c.b1 * z1) / (1.0 + c.a1 * z1);
}

}  // namespace ov

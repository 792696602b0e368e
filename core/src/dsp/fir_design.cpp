/*
 * Designs odd-length, linear-phase low-pass FIR taps: a sinc shaped by a Kaiser window whose
 * values come from a Bessel series. The template body lives here, so other files can link only the
 * lengths instantiated below, and a new length needs its own line. The 243-tap wrapper copies the
 * same design into a plain array.
 */
#include "dsp/fir_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov {

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 63; ++k) {
        const double q = x / (2.0 * k);
        term *= q * q;
        sum += term;
        // Terms grow until k passes |x| / 2, then shrink: for x = 9 they fall from k = 5 on.
        if (term < 1e-18 * sum) break;
    }
    return sum;
}

template <std::size_t N>
std::array<float, N> designKaiserSinc(double fc, double beta) {
    static_assert(N % 2 == 1, "a linear-phase design with a centre tap needs an odd length");
    constexpr double kPi = std::numbers::pi;
    constexpr double kCentre = (N - 1) / 2.0;
    std::array<float, N> taps{};
    const double norm = besselI0(beta);
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        const double d = static_cast<double>(i) - kCentre;
        // fc is in cycles per sample; 2 fc is the sinc's limit at d = 0, where the quotient would
        // be 0 / 0.
        const double ideal = d != 0.0 ? std::sin(2.0 * kPi * fc * d) / (kPi * d) : 2.0 * fc;
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(N - 1) - 1.0;
        // r runs from -1 to 1, so the window is 1 at the centre tap and 1 / I0(beta) at both ends.
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        taps[i] = static_cast<float>(window * ideal);
        sum += static_cast<double>(taps[i]);
    }
    // The sum is taken over the rounded floats, so the gain at DC is 1 up to this last rounding.
    for (float& t : taps) t = static_cast<float>(static_cast<double>(t) / sum);
    return taps;
}

template std::array<float, 19> designKaiserSinc<19>(double, double);
template std::array<float, 21> designKaiserSinc<21>(double, double);
template std::array<float, 23> designKaiserSinc<23>(double, double);
template std::array<float, 25> designKaiserSinc<25>(double, double);
template std::array<float, 35> designKaiserSinc<35>(double, double);
template std::array<float, 37> designKaiserSinc<37>(double, double);
template std::array<float, 31> designKaiserSinc<31>(double, double);
template std::array<float, 39> designKaiserSinc<39>(double, double);
template std::array<float, 63> designKaiserSinc<63>(double, double);
template std::array<float, 65> designKaiserSinc<65>(double, double);
template std::array<float, 95> designKaiserSinc<95>(double, double);
template std::array<float, 243> designKaiserSinc<243>(double, double);

void designKaiserLowpass(float out[243], double fc, double beta) {
    const std::array<float, 243> taps = designKaiserSinc<243>(fc, beta);
    std::copy(taps.begin(), taps.end(), out);
}

}  // namespace ov

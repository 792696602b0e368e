#pragma once
// Kaiser-windowed sinc low-pass designs for the oversampled stages.
//
// A design is N float taps (N odd) around the centre M = (N - 1) / 2, symmetric and normalised
// to sum to 1 (unit gain at DC). The cutoff fc is a fraction of the rate the filter runs at
// (the oversampled rate, so 0.25 is the old Nyquist); beta sets the Kaiser window's trade
// between transition width and stop-band depth. All arithmetic is double; the taps are float.
//
// Cost: O(N) Bessel series (at most 63 terms each). Designs run where the owner is prepared,
// never per sample.
#include <array>
#include <cstddef>

namespace ov {

// Modified Bessel function of the first kind, order 0, by its power series: at most 63 terms,
// stopping once a term falls below 1e-18 of the running sum.
double besselI0(double x);

// Windowed-sinc low-pass of N taps: tap[i] = w(i) * sin(2 pi fc d) / (pi d), d = i - M, with the
// Kaiser window w, then every tap divided by the taps' sum. Instantiated for N = 23, 31, 39, 63,
// 65, 95 and 243, and for the inner half-band stages of the oversampling cascades' decimators
// 19, 21, 25, 35 and 37.
template <std::size_t N>
std::array<float, N> designKaiserSinc(double fc, double beta);

extern template std::array<float, 19> designKaiserSinc<19>(double, double);
extern template std::array<float, 21> designKaiserSinc<21>(double, double);
extern template std::array<float, 23> designKaiserSinc<23>(double, double);
extern template std::array<float, 25> designKaiserSinc<25>(double, double);
extern template std::array<float, 35> designKaiserSinc<35>(double, double);
extern template std::array<float, 37> designKaiserSinc<37>(double, double);
extern template std::array<float, 31> designKaiserSinc<31>(double, double);
extern template std::array<float, 39> designKaiserSinc<39>(double, double);
extern template std::array<float, 63> designKaiserSinc<63>(double, double);
extern template std::array<float, 65> designKaiserSinc<65>(double, double);
extern template std::array<float, 95> designKaiserSinc<95>(double, double);
extern template std::array<float, 243> designKaiserSinc<243>(double, double);

// Filter models' oversampling stages use 23 taps (0.2375, 9).
inline std::array<float, 23> designKaiserSinc23(double fc, double beta) { return designKaiserSinc<23>(fc, beta); }
// Shaper oversampler and oversampling saturator: 31 taps (0.19, 9).
inline std::array<float, 31> designKaiserSinc31(double fc, double beta) { return designKaiserSinc<31>(fc, beta); }
// Ring modulator: 39 taps (0.18, 9).
inline std::array<float, 39> designKaiserSinc39(double fc, double beta) { return designKaiserSinc<39>(fc, beta); }
// Fat and pedal effects: 63 and 65 taps (0.22, 9).
inline std::array<float, 63> designKaiserSinc63(double fc, double beta) { return designKaiserSinc<63>(fc, beta); }
inline std::array<float, 65> designKaiserSinc65(double fc, double beta) { return designKaiserSinc<65>(fc, beta); }
// Amplifier (0.2375, 9) and pedal effect (0.22, 9): 95 taps.
inline std::array<float, 95> designKaiserSinc95(double fc, double beta) { return designKaiserSinc<95>(fc, beta); }

// The synth section's 2x filter: 243 taps written to out (0.2375, 9.51 in use).
void designKaiserLowpass(float out[243], double fc, double beta);

}  // namespace ov

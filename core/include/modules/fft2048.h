#pragma once
// The wavetable builder's transform: an in-place, unscaled, positive-exponent complex FFT of
// 2048 points, X[k] = sum_n x[n] e^(+2 pi i k n / 2048), by bit reversal and iterative radix-2
// butterflies. Rotation factors come from the shared table of modules/wavetable_fft.h.
// Cost: 11 passes of 1024 butterflies; no allocation. Runs where tables are built (prepare).

namespace ov {

// real and imaginary: 2048 values each, transformed in place.
void fft2048(double* real, double* imaginary);

}  // namespace ov

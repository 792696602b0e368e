// The forward discrete Fourier transform in place: iterative radix-2 decimation in time on a
// power-of-two count of complex doubles, unscaled, kernel e^(-2 pi i k n / N). The inverse is
// conj -> fftInPlace -> scale 1 / N -> conj. Cost N/2 log2 N butterflies; no allocation.
#pragma once

#include <complex>
#include <cstdint>

namespace ov {

// n must be a power of two (1 included); other counts are left untouched.
void fftInPlace(std::complex<double>* data, int32_t n);

}  // namespace ov

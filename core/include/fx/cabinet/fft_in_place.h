// The forward discrete Fourier transform in place: iterative radix-2 decimation in time on a
// power-of-two count of complex doubles, unscaled, kernel e^(-2 pi i k n / N). The inverse is
// conj -> fftInPlace -> scale 1 / N -> conj. Cost N/2 log2 N butterflies; no allocation. The
// twiddle factors of stages up to 256 points come from a table of the values the stepping
// recurrence gives; every SpectrumLanes width gives the same bits.
#pragma once

#include <complex>
#include <cstdint>

#include "fx/cabinet/spectrum_lanes.h"

namespace ov {

// n must be a power of two (1 included); other counts are left untouched.
void fftInPlace(std::complex<double>* data, int32_t n);  // the widest lanes that run here
void fftInPlace(std::complex<double>* data, int32_t n, SpectrumLanes lanes);

}  // namespace ov

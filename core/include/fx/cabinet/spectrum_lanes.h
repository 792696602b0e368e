// How the cabinet's convolution steps its complex doubles: one double at a time (Scalar), one
// complex value per SSE2 register (Pairs), or two per 256-bit AVX register (Wide). Every width
// gives the same bits: a complex product is the scalar code's two products and one add or
// subtract per part, with no fused multiply-add, and sums keep their order. bestSpectrumLanes()
// is the widest this build and processor run (the processor is checked once); the narrower ones
// stay for the tests, which compare every width against Scalar.
#pragma once

#include <cstdint>

namespace ov {

enum class SpectrumLanes : int32_t { Scalar, Pairs, Wide };

SpectrumLanes bestSpectrumLanes();
// Lanes this build can run on this processor, narrower ones included (for the tests).
bool spectrumLanesRun(SpectrumLanes lanes);

// sum[b] += u[b] x h[b] for bins b in [0, bins), complex values stored as interleaved
// (real, imaginary) doubles: per bin re += ur hr - ui hi, im += ur hi + ui hr.
void accumulateSpectrumProduct(double* sum, const double* u, const double* h, int32_t bins, SpectrumLanes lanes);

}  // namespace ov

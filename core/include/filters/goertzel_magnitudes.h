#pragma once
// ov::goertzelMagnitudes: the magnitude of the probe's captured impulse response at the n
// points of the response grid (filter_response_status.h), by the Goertzel recurrence
// s0 = 2 cos(2 pi f / rate) s1 + x - s2 over the first `length` samples, in double precision.
// The power s1^2 + s2^2 - c s1 s2 (negative read as 0) is scaled back by the impulse's
// amplitude, so the values are the filter's gain: 20 log10 (sqrt P x 999.999952502551, the
// reciprocal of the 32-bit 0.001), -120 dB for silence, clamped to -120..60 dB. A grid point
// above half the rate is evaluated like any other. n is at most 512.
// Cost: length x n multiply-adds; uses the probe's work arrays, allocates nothing.
#include <cstdint>

#include "filters/filter_probe.h"

namespace ov {

void goertzelMagnitudes(FilterProbe& probe, float* outDb, int32_t n, int32_t length);

}  // namespace ov

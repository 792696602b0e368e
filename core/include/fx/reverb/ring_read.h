#pragma once
// The reverb's one fractional delay read: `delay` samples behind position `at` of a ring of
// `length` entries, linearly interpolated (0 <= delay < length - 1). Shared by the pre-delay,
// the tank lines, the shimmer delay, the grain voices and the early taps.
#include <cstdint>

namespace ov {

// Where a read `delay` samples behind `at` falls: the two neighbouring entries and the fraction
// of the way from i0 to i1.
struct RingPosition {
    int32_t i0, i1;
    double frac;
};

inline RingPosition ringPosition(int32_t length, int32_t at, double delay) {
    double position = at - delay;
    if (position < 0.0) position += length;
    auto i0 = static_cast<int32_t>(position);
    const double frac = position - i0;
    if (i0 >= length) i0 -= length;
    return {i0, i0 + 1 == length ? 0 : i0 + 1, frac};
}

inline double ringRead(const double* buffer, int32_t length, int32_t at, double delay) {
    const RingPosition r = ringPosition(length, at, delay);
    return buffer[r.i0] + (buffer[r.i1] - buffer[r.i0]) * r.frac;
}

}  // namespace ov

#pragma once
// The reverb's one fractional delay read: `delay` samples behind position `at` of a ring of
// `length` doubles, linearly interpolated (0 <= delay < length - 1). Shared by the pre-delay,
// the tank lines, the shimmer delay and the grain voices.
#include <cstdint>

namespace ov {

inline double ringRead(const double* buffer, int32_t length, int32_t at, double delay) {
    double position = at - delay;
    if (position < 0.0) position += length;
    auto i0 = static_cast<int32_t>(position);
    const double frac = position - i0;
    if (i0 >= length) i0 -= length;
    const int32_t i1 = i0 + 1 == length ? 0 : i0 + 1;
    return buffer[i0] + (buffer[i1] - buffer[i0]) * frac;
}

}  // namespace ov

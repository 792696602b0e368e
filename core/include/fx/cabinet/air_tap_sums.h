#pragma once
// The air room's tap sums: every tap reads the room line a fractional distance s x (d - o)
// behind its newest sample (s the smoothed room size, d the tap's delay, o its group's drift
// offset), linearly interpolated, times its gain. The line is a power of two long; w is the slot
// that holds the newest sample. The split into a whole part shared by the group (the drift) and
// one per tap keeps the index arithmetic in integers. All in 32-bit floats; an empty range sums
// to 0.
#include <cmath>
#include <cstdint>

namespace ov {

struct AirLineView {
    const float* line;
    int32_t length;  // a power of two
    int32_t write;   // the newest sample
};

namespace air_detail {
inline float readTap(const AirLineView& v, float b, float c, int32_t ci, float d, float s) {
    const float g = d * s;
    const float gi = std::trunc(g);
    const float h = (b - c) - (g - gi);
    const int32_t mask = v.length - 1;
    const int32_t i = (v.write + v.length + ci - static_cast<int32_t>(gi) - (h < 0.0f ? 1 : 0)) & mask;
    const float weight = h < 0.0f ? h + 1.0f : h;
    const float a = v.line[i];
    return a + (v.line[(i + 1) & mask] - a) * weight;
}
}  // namespace air_detail

namespace air_detail {
template <typename Delay>
float sumTaps(const AirLineView& v, float size, float offset, const Delay* delays, const float* gains, int32_t first,
              int32_t end) {
    const float b = size * offset;
    const float c = std::floor(b);
    const auto ci = static_cast<int32_t>(c);
    float sum = 0.0f;
    for (int32_t k = first; k < end; ++k) sum += readTap(v, b, c, ci, static_cast<float>(delays[k]), size) * gains[k];
    return sum;
}
}  // namespace air_detail

// The shipped room's taps (whole-sample delays).
inline float sumAirTaps(const AirLineView& v, float size, float offset, const int32_t* delays, const float* gains,
                        int32_t first, int32_t end) {
    return air_detail::sumTaps(v, size, offset, delays, gains, first, end);
}

// The morph taps (fractional delays).
inline float sumMorphTaps(const AirLineView& v, float size, float offset, const float* delays, const float* gains,
                          int32_t first, int32_t end) {
    return air_detail::sumTaps(v, size, offset, delays, gains, first, end);
}

}  // namespace ov

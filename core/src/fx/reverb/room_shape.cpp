/*
 * Turns one shape value from 0 to 1 into a room by linear interpolation between neighbouring rows
 * of kStoredRooms. roomShapeAt reads the geometry columns and shapeLineScales the eight from
 * kRoomValues on.
 */
#include "fx/reverb/room_shape.h"

#include <algorithm>
#include <cmath>

namespace ov {
namespace {

struct Segment {
    int32_t j;
    double f;
};

Segment segmentAt(double shape) {
    const double s = std::clamp(std::isfinite(shape) ? shape : 0.0, 0.0, 1.0);
    const double y = 3.0 * s;
    // The cap at 2 keeps row j + 1 inside the table: shape 1 gives y = 3, j = 2, f = 1, which is
    // exactly the last row.
    const int32_t j = std::min(static_cast<int32_t>(std::floor(y)), 2);
    return {j, y - j};
}

double blend(const Segment& g, int32_t k) {
    return (1.0 - g.f) * kStoredRooms[g.j][k] + g.f * kStoredRooms[g.j + 1][k];
}

}  // namespace

RoomShape roomShapeAt(double shape) {
    const Segment g = segmentAt(shape);
    double v[kRoomValues];
    for (int32_t k = 0; k < kRoomValues; ++k) v[k] = blend(g, k);
    RoomShape r;
    r.length = v[0];
    r.width = v[1];
    r.height = v[2];
    r.source = {v[3], v[4], v[5]};
    r.listener = {v[6], v[7], v[8]};
    r.reflectivity = v[9];
    for (int32_t k = 0; k < 3; ++k) r.reflectors[k] = {v[10 + 3 * k], v[11 + 3 * k], kReflectorHeight, v[12 + 3 * k]};
    return r;
}

std::array<double, 8> shapeLineScales(double shape) {
    const Segment g = segmentAt(shape);
    const double s = std::clamp(std::isfinite(shape) ? shape : 0.0, 0.0, 1.0);
    const double fadeIn = std::min(s / 0.15, 1.0);
    std::array<double, 8> k{};
    // The fade pulls the scales towards 1 below shape 0.15; at 0.075 half the deviation remains.
    for (int32_t i = 0; i < 8; ++i) k[i] = (blend(g, kRoomValues + i) - 1.0) * fadeIn + 1.0;
    return k;
}

}  // namespace ov

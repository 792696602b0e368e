#pragma once
// The modelled rooms behind the reverb's shape control: four stored rooms (studio, long
// corridor, chamber with columns, hall with balcony fronts) at shape 0, 1/3, 2/3 and 1, blended
// linearly between neighbours. A room gives the early reflections by the image method
// (image_source_taps.h) and eight scales of the tank's line lengths; the scales fade in over the
// first 0.15 of the shape range, so shape 0 leaves every line at its table length.
// Metres throughout. Pure functions; nothing allocates.
#include <array>
#include <cstdint>

namespace ov {

struct RoomPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct RoomReflector {
    double x = 0.0, y = 0.0, z = 0.0;
    double gain = 0.0;
};

struct RoomShape {
    double length = 0.0, width = 0.0, height = 0.0;
    RoomPoint source;
    RoomPoint listener;
    double reflectivity = 0.0;
    std::array<RoomReflector, 3> reflectors{};
};

inline constexpr int32_t kStoredRoomCount = 4;
// Per stored room: the 19 room values (length, width, height, source x y z, listener x y z,
// reflectivity, then x, y, gain of each reflector), eight line scales and a trailing 0.
inline constexpr int32_t kStoredRoomValues = 28;
inline constexpr int32_t kRoomValues = 19;
inline constexpr double kReflectorHeight = 1.4;

extern const double kStoredRooms[kStoredRoomCount][kStoredRoomValues];

// The room at shape s (clamped to 0..1): segment j = min(floor(3s), 2), f = 3s - j, each value
// (1 - f) x row j + f x row j+1; reflectors at 1.4 m.
RoomShape roomShapeAt(double shape);

// The eight line-length scales at shape s: ((1 - f) x row j + f x row j+1 - 1) x min(s / 0.15, 1)
// + 1 (s clamped to 0..1).
std::array<double, 8> shapeLineScales(double shape);

}  // namespace ov

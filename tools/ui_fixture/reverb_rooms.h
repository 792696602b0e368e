// The reverb's early-reflection rooms as the page's fixture records them:
//   "velmRooms": the four stored rooms behind the shape control (ov::kStoredRooms) in shape
//     order, each {"dims", "source", "listener" (metres: x across, y depth, z height),
//     "reflectivity", "objects" ([x, y, gain] of the three reflectors)};
//   "velmShapeTaps": for each shape of kVelmTapShapes, {"shape", "taps"}: the 49 early taps the
//     engine plays at that shape (ov::imageSourceTaps), each [timeLeftMs, timeRightMs,
//     leftFromLeft, leftFromRight, rightFromLeft, rightFromRight, filterMix].
// Every number is the shortest decimal of the engine's double. The page's room plan restates
// the rooms and computes the taps; both are checked against these rows.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ui_fixture {

struct VelmRoomRow {
    std::array<double, 3> dims;
    std::array<double, 3> source;
    std::array<double, 3> listener;
    double reflectivity;
    std::array<std::array<double, 3>, 3> objects;  // x, y, gain
};

struct VelmShapeTaps {
    double shape;
    std::vector<std::array<double, 7>> taps;
};

// The shapes whose taps are recorded: between two rooms, and at the last room.
inline constexpr std::array<double, 2> kVelmTapShapes = {0.5, 1.0};

std::vector<VelmRoomRow> engineVelmRooms();
std::vector<VelmShapeTaps> engineVelmShapeTaps();

// Appends the rows as a JSON array, one object per line (a tap bank's taps one per line), each
// line starting with indent and the closing bracket two spaces less indented.
void appendVelmRooms(std::string& out, const std::vector<VelmRoomRow>& rows, std::string_view indent);
void appendVelmShapeTaps(std::string& out, const std::vector<VelmShapeTaps>& banks, std::string_view indent);

}  // namespace ui_fixture

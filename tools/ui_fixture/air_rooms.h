// The cabinet's five air rooms (ov::cab_detail::kAirRooms and their names) as the page's
// fixture records them: one object per room in `cab_room_shape` order with its "name", "dims",
// "cab" and "mic" (metres, x across, y depth, z height) and "reflect", each number the
// shortest decimal of the engine's double. The page's room plan restates this table and is
// checked against it row for row.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ui_fixture {

struct AirRoomRow {
    std::string name;
    std::array<double, 3> dims;
    std::array<double, 3> cab;
    std::array<double, 3> mic;
    double reflect;
};

std::vector<AirRoomRow> engineAirRooms();

// Appends the rows as a JSON array of objects, one per line, each line starting with indent and
// the closing bracket two spaces less indented.
void appendAirRooms(std::string& out, const std::vector<AirRoomRow>& rows, std::string_view indent);

}  // namespace ui_fixture

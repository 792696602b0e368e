/*
 * Copies the engine's cabinet room table into plain rows and prints rows as JSON text. The two
 * steps share only AirRoomRow, so the printer works on whatever rows it is handed.
 */
#include "air_rooms.h"

#include "fx/cabinet/air_room.h"
#include "json_number.h"
#include "JsonString.h"

namespace ui_fixture {

std::vector<AirRoomRow> engineAirRooms() {
    std::vector<AirRoomRow> rows;
    for (int32_t k = 0; k < ov::cab_detail::kAirRoomCount; ++k) {
        const ov::AirRoom& r = ov::cab_detail::kAirRooms[k];
        rows.push_back({ov::cab_detail::kAirRoomNames[k],
                        {r.dims[0], r.dims[1], r.dims[2]},
                        {r.cab[0], r.cab[1], r.cab[2]},
                        {r.mic[0], r.mic[1], r.mic[2]},
                        r.reflect});
    }
    return rows;
}

void appendAirRooms(std::string& out, const std::vector<AirRoomRow>& rows, std::string_view indent) {
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        out += "{\"name\":";
        orvane::appendJsonString(out, rows[i].name);
        out += ",\"dims\":";
        appendNumberList(out, rows[i].dims);
        out += ",\"cab\":";
        appendNumberList(out, rows[i].cab);
        out += ",\"mic\":";
        appendNumberList(out, rows[i].mic);
        out += ",\"reflect\":";
        appendShortestNumber(out, rows[i].reflect);
        out += '}';
    }
    // The closing bracket drops two characters of indent: four spaces become two. For an indent
    // under two characters the unsigned subtraction would wrap and substr would return the whole
    // indent, hence the zero. Empty rows still give brackets on separate lines.
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture

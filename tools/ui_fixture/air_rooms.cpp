#include "air_rooms.h"

#include <charconv>

#include "fx/cabinet/air_room.h"
#include "json_string.h"

namespace ui_fixture {

namespace {

void appendNumber(std::string& out, double v) {
    char digits[32];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void appendTriple(std::string& out, const std::array<double, 3>& v) {
    out += '[';
    for (size_t a = 0; a < 3; ++a) {
        if (a > 0) out += ',';
        appendNumber(out, v[a]);
    }
    out += ']';
}

}  // namespace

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
        appendJsonString(out, rows[i].name);
        out += ",\"dims\":";
        appendTriple(out, rows[i].dims);
        out += ",\"cab\":";
        appendTriple(out, rows[i].cab);
        out += ",\"mic\":";
        appendTriple(out, rows[i].mic);
        out += ",\"reflect\":";
        appendNumber(out, rows[i].reflect);
        out += '}';
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture

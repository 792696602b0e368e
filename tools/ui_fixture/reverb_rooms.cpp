/*
 * Collects the engine's stored rooms and its computed early taps as plain rows, and writes such
 * rows as JSON. The two engine functions gather the data and the two append functions format it.
 * They share no state, so the writers take rows from any source.
 */
#include "reverb_rooms.h"

#include "fx/reverb/image_source_taps.h"
#include "fx/reverb/room_shape.h"
#include "json_number.h"

namespace ui_fixture {

namespace {

// Drops two characters for the closing bracket: an indent of four spaces gives two, and one
// shorter than two gives an empty view instead of wrapping the unsigned size.
std::string_view outdent(std::string_view indent) {
    return indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
}

}  // namespace

std::vector<VelmRoomRow> engineVelmRooms() {
    std::vector<VelmRoomRow> rows;
    for (int32_t k = 0; k < ov::kStoredRoomCount; ++k) {
        // Each stored room is a flat row of doubles read by position, so a change to the table's
        // column order must be matched here.
        const double* v = ov::kStoredRooms[k];
        VelmRoomRow row{};
        row.dims = {v[0], v[1], v[2]};
        row.source = {v[3], v[4], v[5]};
        row.listener = {v[6], v[7], v[8]};
        row.reflectivity = v[9];
        // Three values per object, starting at column 10: o = 2 reads columns 16, 17 and 18, so a
        // row needs at least 19 values.
        for (size_t o = 0; o < 3; ++o) row.objects[o] = {v[10 + 3 * o], v[11 + 3 * o], v[12 + 3 * o]};
        rows.push_back(row);
    }
    return rows;
}

std::vector<VelmShapeTaps> engineVelmShapeTaps() {
    std::vector<VelmShapeTaps> banks;
    for (double shape : kVelmTapShapes) {
        VelmShapeTaps bank{shape, {}};
        // The seven values are stored by position, without names, so this order is the order in
        // which they appear in the JSON.
        for (const ov::EarlyTap& t : ov::imageSourceTaps(ov::roomShapeAt(shape)))
            bank.taps.push_back({t.timeLeftMs, t.timeRightMs, t.leftFromLeft, t.leftFromRight, t.rightFromLeft,
                                 t.rightFromRight, t.filterMix});
        banks.push_back(std::move(bank));
    }
    return banks;
}

void appendVelmRooms(std::string& out, const std::vector<VelmRoomRow>& rows, std::string_view indent) {
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        const VelmRoomRow& r = rows[i];
        // The separator goes before each row, so there is no trailing comma, and empty rows still
        // give a valid empty array.
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        out += "{\"dims\":";
        appendNumberList(out, r.dims);
        out += ",\"source\":";
        appendNumberList(out, r.source);
        out += ",\"listener\":";
        appendNumberList(out, r.listener);
        out += ",\"reflectivity\":";
        appendShortestNumber(out, r.reflectivity);
        out += ",\"objects\":[";
        for (size_t o = 0; o < r.objects.size(); ++o) {
            if (o > 0) out += ',';
            appendNumberList(out, r.objects[o]);
        }
        out += "]}";
    }
    out += '\n';
    out += outdent(indent);
    out += ']';
}

void appendVelmShapeTaps(std::string& out, const std::vector<VelmShapeTaps>& banks, std::string_view indent) {
    // Taps sit one level below their bank: with an indent of four, taps start at six, the bank's
    // "]}" at four and the final bracket at two.
    const std::string inner = std::string(indent) + "  ";
    out += '[';
    for (size_t i = 0; i < banks.size(); ++i) {
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        out += "{\"shape\":";
        appendShortestNumber(out, banks[i].shape);
        out += ",\"taps\":[";
        for (size_t t = 0; t < banks[i].taps.size(); ++t) {
            out += t > 0 ? ",\n" : "\n";
            out += inner;
            appendNumberList(out, banks[i].taps[t]);
        }
        out += '\n';
        out += indent;
        out += "]}";
    }
    out += '\n';
    out += outdent(indent);
    out += ']';
}

}  // namespace ui_fixture

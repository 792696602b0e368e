/*
 * Copies the engine's slot table into rows that own their strings, then writes rows as JSON
 * objects with the text escaped.
 */
#include "fx_slots.h"

#include <cstdint>

#include "JsonString.h"
#include "ov_api.h"

namespace ui_fixture {

std::vector<FxSlotRow> engineFxSlots() {
    std::vector<FxSlotRow> rows;
    const int32_t count = ov_fx_slot_count();
    // Rows are pushed in index order, and the JSON array keeps that order.
    for (int32_t i = 0; i < count; ++i) rows.push_back({ov_fx_slot_id(i), ov_fx_slot_name(i), ov_fx_slot_pos_param(i)});
    return rows;
}

void appendFxSlots(std::string& out, const std::vector<FxSlotRow>& rows, std::string_view indent) {
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        // The comma precedes each row after the first, so none trails the last; an empty table
        // leaves just the brackets around a line break.
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        out += "{\"id\":";
        orvane::appendJsonString(out, rows[i].id);
        out += ",\"name\":";
        orvane::appendJsonString(out, rows[i].name);
        out += ",\"posParam\":";
        orvane::appendJsonString(out, rows[i].posParam);
        out += '}';
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture

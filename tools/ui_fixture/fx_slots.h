// The engine's effect slot table as the page's fixture records it: one row per slot type in
// the engine's slot order, with the slot's id, its name and the parameter that holds its
// chain position. The page checks its list of chain positions against these rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui_fixture {

struct FxSlotRow {
    std::string id;
    std::string name;
    std::string posParam;
};

// The rows as the engine reports them (ov_fx_slot_count, ov_fx_slot_id, ov_fx_slot_name,
// ov_fx_slot_pos_param).
std::vector<FxSlotRow> engineFxSlots();

// Appends the rows as a JSON array of {"id", "name", "posParam"} objects, one per line, each
// line starting with indent and the closing bracket two spaces less indented.
void appendFxSlots(std::string& out, const std::vector<FxSlotRow>& rows, std::string_view indent);

}  // namespace ui_fixture

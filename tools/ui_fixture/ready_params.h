// The ready payload's parameter list, as the editor hands it to the page: one object per
// registry entry in registry order, written key by key as "id", "name", "min", "max",
// "def", "unit", then "choices" and "marks" only when the entry has them, then "value".
// The registry's own "value" (the temporary engine's) is never forwarded.
#pragma once

#include <string>
#include <string_view>

#include "json_reader.h"

namespace ui_fixture {

// Appends one payload entry built from a registry entry, with valueText (a JSON number)
// as its "value". Returns false with error set when the entry lacks a field of the
// registry's shape.
bool appendReadyParam(std::string& out, const JsonValue& entry, std::string_view valueText, std::string& error);

// The whole list for a registry document with every "value" at the entry's default, one
// entry per line, each line starting with indent and the closing bracket two spaces
// less indented. Returns false with error set when the
// document is not an array of registry entries.
bool readyParamsAtDefaults(const JsonValue& registry, std::string_view indent, std::string& out, std::string& error);

}  // namespace ui_fixture

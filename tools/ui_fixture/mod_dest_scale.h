// The engine's per-destination depth scale (ov::kModDestScale) as the page's fixture records
// it: one number per modulation destination in destination order, each written as the
// shortest decimal that reads back as the same 32-bit float. The page checks its own copy of
// the scales, which its depth readouts use, against these numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui_fixture {

// The scales as the engine holds them, destination 0 first.
std::vector<float> engineModDestScale();

// Appends values as a JSON array of numbers, ten to a line (line n holds entries 10n..10n+9),
// each line starting with indent and the closing bracket two spaces less indented. A value
// that is not finite is written as null.
void appendFloatRows(std::string& out, const std::vector<float>& values, std::string_view indent);

// The same layout for whole numbers.
void appendIntRows(std::string& out, const std::vector<int>& values, std::string_view indent);

}  // namespace ui_fixture

// The voice's feedback saturation curve (ov::feedbackSaturation) as the page's fixture records
// it: for each of the five modes in "feedback_sat" order, the curve's value at
// x = -3, -2.75, ..., +3 (25 points, kFbSatCurveStep apart), each the shortest decimal that
// reads back as the engine's 32-bit float. The page's picture of the curve is checked against
// these rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui_fixture {

inline constexpr float kFbSatCurveFrom = -3.0f;
inline constexpr float kFbSatCurveStep = 0.25f;
inline constexpr int kFbSatCurvePoints = 25;

// One row per mode, kFbSatCurvePoints values each.
std::vector<std::vector<float>> engineFbSatCurve();

// Appends the rows as a JSON array of arrays, one row per line, each line starting with
// indent and the closing bracket two spaces less indented.
void appendFbSatCurve(std::string& out, const std::vector<std::vector<float>>& rows, std::string_view indent);

}  // namespace ui_fixture

/*
 * Samples the engine's feedback saturation function over a fixed grid of inputs, one row per mode,
 * and writes such rows as JSON text. The writer takes its row count and row lengths from the
 * vectors it is given, not from the grid constants.
 */
#include "fb_sat_curve.h"

#include <charconv>
#include <cmath>

#include "dsp/feedback_saturation.h"

namespace ui_fixture {

std::vector<std::vector<float>> engineFbSatCurve() {
    std::vector<std::vector<float>> rows;
    for (int32_t mode = 0; mode < ov::kFeedbackSatModes; ++mode) {
        std::vector<float> row;
        // x comes from the index instead of a running sum, so rounding cannot build up: i = 12
        // gives -3 + 0.25 * 12 = 0.
        for (int i = 0; i < kFbSatCurvePoints; ++i)
            row.push_back(ov::feedbackSaturation(mode, kFbSatCurveFrom + kFbSatCurveStep * static_cast<float>(i)));
        rows.push_back(row);
    }
    return rows;
}

void appendFbSatCurve(std::string& out, const std::vector<std::vector<float>>& rows, std::string_view indent) {
    out += '[';
    for (size_t r = 0; r < rows.size(); ++r) {
        out += r > 0 ? ",\n" : "\n";
        out += indent;
        out += '[';
        for (size_t i = 0; i < rows[r].size(); ++i) {
            if (i > 0) out += ',';
            const float v = rows[r][i];
            if (!std::isfinite(v)) {  // JSON holds no infinity or NaN: the page's comparison fails on null
                out += "null";
                continue;
            }
            char digits[32];
            const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, v);
            out.append(digits, written.ptr);
        }
        out += ']';
    }
    out += '\n';
    // Without the size test, an indent shorter than two characters would wrap the unsigned
    // subtraction and keep the whole indent.
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture

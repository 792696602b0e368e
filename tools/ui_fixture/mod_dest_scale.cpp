#include "mod_dest_scale.h"

#include <charconv>
#include <cmath>

#include "voice/mod_routing.h"

namespace ui_fixture {

namespace {

constexpr size_t kValuesPerLine = 10;

// One JSON array, ten values to a line; token writes one value.
template <typename T, typename Token>
void appendRows(std::string& out, const std::vector<T>& values, std::string_view indent, Token token) {
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        if (i % kValuesPerLine == 0) {
            out += '\n';
            out += indent;
        }
        token(values[i]);
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

template <typename T>
void appendShortest(std::string& out, T value) {
    char digits[32];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

}  // namespace

std::vector<float> engineModDestScale() {
    return std::vector<float>(ov::kModDestScale, ov::kModDestScale + ov::kModDestinationCount);
}

void appendFloatRows(std::string& out, const std::vector<float>& values, std::string_view indent) {
    appendRows(out, values, indent, [&out](float v) {
        // JSON has no infinity or NaN; null keeps the document readable and fails the page's
        // comparison instead of its parser.
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        // Shortest round-trip form of the float itself, not of its double widening, so
        // 0.06666667f is written "0.06666667" rather than "0.06666667014360428".
        appendShortest(out, v);
    });
}

void appendIntRows(std::string& out, const std::vector<int>& values, std::string_view indent) {
    appendRows(out, values, indent, [&out](int v) { appendShortest(out, v); });
}

}  // namespace ui_fixture

/*
 * Measures the filter response of two slots on the caller's engine and appends each answer as JSON
 * on its own line. The engine fills fixed stack buffers, which the answer builder then turns into
 * the object to write.
 */
#include "filter_answers.h"

#include <array>

#include "editor/FilterResponseAnswer.h"
#include "editor/PageScripts.h"
#include "ov_api.h"

namespace ui_fixture {

namespace {

// The sizes the editor measures with: the curve's capacity and the status record's length.
constexpr int kCurveCapacity = 512;
constexpr int kStatusCount = 10;

std::string answerJson(OvEngine* engine, int slot) {
    std::array<float, kCurveCapacity> db{};
    std::array<float, kStatusCount> status{};
    const int n = ov_filter_response_points();
    // The engine chooses the point count, so it is checked before db is filled: 513 points would
    // overrun the buffer and give null instead.
    if (n < 2 || n > kCurveCapacity) return "null";
    const int measured = ov_filter_response_ex(engine, slot - 1, db.data(), n, status.data(), kStatusCount);
    const juce::String json =
        pagescript::toJson(filterResponseAnswer(slot, db.data(), n, measured, status.data(), kStatusCount));
    return json.toStdString();
}

}  // namespace

void appendFilterAnswers(OvEngine* engine, std::string& out, std::string_view indent) {
    out += '[';
    for (int slot = 1; slot <= 2; ++slot) {
        if (slot > 1) out += ',';
        out += '\n';
        out += indent;
        out += answerJson(engine, slot);
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture

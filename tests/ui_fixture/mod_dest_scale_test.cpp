// The page fixture's depth-scale section: every destination's scale, written so that each
// number reads back as the engine's own 32-bit float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "json_reader.h"
#include "mod_dest_scale.h"
#include "voice/mod_routing.h"

using ui_fixture::JsonValue;

TEST(ModDestScale, TheSectionReadsBackAsTheEnginesFloatsOnePerDestination) {
    const std::vector<float> scales = ui_fixture::engineModDestScale();
    ASSERT_EQ(scales.size(), static_cast<size_t>(ov::kModDestinationCount));
    std::string section;
    ui_fixture::appendFloatRows(section, scales, "    ");
    JsonValue parsed;
    std::string error;
    ASSERT_TRUE(ui_fixture::parseJson(section, parsed, error)) << error;
    ASSERT_EQ(parsed.items.size(), scales.size());
    for (size_t d = 0; d < scales.size(); ++d) {
        const JsonValue& v = parsed.items[d];
        ASSERT_EQ(v.kind, JsonValue::Kind::Number) << d;
        EXPECT_TRUE(std::isfinite(scales[d]) && scales[d] > 0.0f) << d;
        // Parsed as a float, the written digits give back the very value the engine uses.
        EXPECT_EQ(std::strtof(v.text.c_str(), nullptr), scales[d]) << d << ": " << v.text;
        EXPECT_LE(v.text.size(), 12u) << d << ": the shortest form, not a widened double";
    }
}

TEST(ModDestScale, TenToALineInTheShortestFormAndNullForWhatJsonCannotHold) {
    std::vector<float> values(11, 1.0f);
    values[1] = 0.06666667f;
    values[2] = 98.666664f;
    values[3] = 8.0f;
    values[10] = std::nanf("");
    std::string out;
    ui_fixture::appendFloatRows(out, values, "    ");
    EXPECT_EQ(out,
              "[\n"
              "    1,0.06666667,98.666664,8,1,1,1,1,1,1,\n"
              "    null\n"
              "  ]");
    std::string empty;
    ui_fixture::appendFloatRows(empty, {}, "  ");
    EXPECT_EQ(empty, "[\n]");
}

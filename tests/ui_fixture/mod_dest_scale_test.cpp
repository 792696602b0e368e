// The page fixture's depth-scale section: every destination's scale, written so that each
// number reads back as the engine's own 32-bit float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mod_dest_scale.h"
#include "patches/PatchJson.h"
#include "voice/mod_routing.h"

namespace mod_dest_scale_test {

TEST(ModDestScale, TheSectionReadsBackAsTheEnginesFloatsOnePerDestination) {
    const std::vector<float> scales = ui_fixture::engineModDestScale();
    ASSERT_EQ(scales.size(), static_cast<size_t>(ov::kModDestinationCount));
    std::string section;
    ui_fixture::appendFloatRows(section, scales, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    ASSERT_EQ(static_cast<size_t>(parsed.size()), scales.size());
    // The numbers' texts: the section between its brackets, split at the commas.
    std::vector<std::string> texts;
    std::string token;
    for (const char c : section.substr(1, section.size() - 2)) {
        if (c == ',') {
            texts.push_back(token);
            token.clear();
        } else if (c != '\n' && c != ' ') {
            token += c;
        }
    }
    texts.push_back(token);
    ASSERT_EQ(texts.size(), scales.size());
    for (size_t d = 0; d < scales.size(); ++d) {
        const juce::var& v = parsed[static_cast<int>(d)];
        ASSERT_TRUE(v.isDouble() || v.isInt()) << d;
        EXPECT_TRUE(std::isfinite(scales[d]) && scales[d] > 0.0f) << d;
        // Parsed as a float, the written digits give back the very value the engine uses.
        EXPECT_EQ(std::strtof(texts[d].c_str(), nullptr), scales[d]) << d << ": " << texts[d];
        EXPECT_EQ(static_cast<float>(static_cast<double>(v)), scales[d]) << d;
        EXPECT_LE(texts[d].size(), 12u) << d << ": the shortest form, not a widened double";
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

}  // namespace mod_dest_scale_test

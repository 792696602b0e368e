// The page fixture's global-destination section: the engine's 110 bus destinations, each
// once and ascending, written ten to a line as whole numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mod_dest_global.h"
#include "mod_dest_scale.h"
#include "patches/PatchJson.h"
#include "voice/mod_routing.h"

namespace mod_dest_global_test {

TEST(ModDestGlobal, TheSectionListsEachBusDestinationOnceAscending) {
    const std::vector<int> globals = ui_fixture::engineGlobalDestinations();
    ASSERT_EQ(globals.size(), 110u);
    // The list must open with the engine's first global destination; together with the strict
    // ascent checked below, nothing in it can lie before that one.
    EXPECT_EQ(globals.front(), ov::kFirstGlobalDest);
    std::string section;
    ui_fixture::appendIntRows(section, globals, "    ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    ASSERT_EQ(static_cast<size_t>(parsed.size()), globals.size());
    // Starts below the valid destinations, so the first entry passes the same comparison as the
    // rest.
    int previous = -1;
    for (size_t i = 0; i < globals.size(); ++i) {
        const juce::var& v = parsed[static_cast<int>(i)];
        // The type is checked before the cast, which would otherwise quietly turn a fractional
        // number into a whole one.
        ASSERT_TRUE(v.isInt()) << i;
        const int d = static_cast<int>(v);
        EXPECT_EQ(d, globals[i]) << i;
        // Strictly greater proves order and uniqueness at once, since a repeated destination would
        // equal previous.
        EXPECT_GT(d, previous) << i;
        EXPECT_TRUE(ov::isGlobalDestination(d)) << d;
        previous = d;
    }
}

TEST(ModDestGlobal, WholeNumbersTakeTheRowLayout) {
    std::string out;
    // Eleven values force one break: ten fill the first line, whose comma stays at its end, and
    // 209 stands alone without a trailing comma.
    ui_fixture::appendIntRows(out, {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 209}, "    ");
    EXPECT_EQ(out,
              "[\n"
              "    42,43,44,45,46,47,48,49,50,51,\n"
              "    209\n"
              "  ]");
}

}  // namespace mod_dest_global_test

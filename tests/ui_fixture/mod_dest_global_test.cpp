// The page fixture's global-destination section: the engine's 110 bus destinations, each
// once and ascending, written ten to a line as whole numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "json_reader.h"
#include "mod_dest_global.h"
#include "mod_dest_scale.h"
#include "voice/mod_routing.h"

using ui_fixture::JsonValue;

TEST(ModDestGlobal, TheSectionListsEachBusDestinationOnceAscending) {
    const std::vector<int> globals = ui_fixture::engineGlobalDestinations();
    ASSERT_EQ(globals.size(), 110u);
    EXPECT_EQ(globals.front(), ov::kFirstGlobalDest);
    std::string section;
    ui_fixture::appendIntRows(section, globals, "    ");
    JsonValue parsed;
    std::string error;
    ASSERT_TRUE(ui_fixture::parseJson(section, parsed, error)) << error;
    ASSERT_EQ(parsed.items.size(), globals.size());
    int previous = -1;
    for (size_t i = 0; i < globals.size(); ++i) {
        const int d = std::atoi(parsed.items[i].text.c_str());
        EXPECT_EQ(d, globals[i]) << i;
        EXPECT_GT(d, previous) << i;
        EXPECT_TRUE(ov::isGlobalDestination(d)) << d;
        previous = d;
    }
}

TEST(ModDestGlobal, WholeNumbersTakeTheRowLayout) {
    std::string out;
    ui_fixture::appendIntRows(out, {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 209}, "    ");
    EXPECT_EQ(out,
              "[\n"
              "    42,43,44,45,46,47,48,49,50,51,\n"
              "    209\n"
              "  ]");
}

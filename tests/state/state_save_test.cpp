// The saved blob, byte for byte: the framework's wrapper, the root and its
// version, every parameter, the route list in slot order and the patch
// element only for a named patch.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "state_test_support.h"

namespace state_save_test {

namespace {

using namespace statetest;
using pluginstate::StateSnapshot;

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OrvaneState formatVersion=\"9\">";
constexpr const char* kParams =
    "<PARAMETERS><PARAM id=\"cutoff\" value=\"440.5\"/><PARAM id=\"poly\" value=\"16\"/>"
    "<PARAM id=\"divide\" value=\"1\"/></PARAMETERS>";

StateSnapshot smallSnapshot() {
    StateSnapshot s;
    s.values = {440.5f, 16.0f, 1.0f};
    return s;
}

TEST(StateSave, WrapperHeaderLengthAndTerminator) {
    StateSnapshot s = smallSnapshot();
    s.routes[7] = {true, 3, 100};
    s.identity = {"p-1", "Lead", true};
    const Bytes blob = save(smallCatalogue(), s);
    ASSERT_GT(blob.size(), 9u);
    EXPECT_EQ((Bytes{blob.begin(), blob.begin() + 4}), (Bytes{0x56, 0x43, 0x32, 0x21}));
    const uint32_t length = blob[4] | (blob[5] << 8) | (blob[6] << 16) | (static_cast<uint32_t>(blob[7]) << 24);
    EXPECT_EQ(length, blob.size() - 9);
    EXPECT_EQ(blob.back(), 0);
}

// The whole document for each shape of route table and identity.
TEST(StateSave, DocumentLayout) {
    struct Row {
        const char* name;
        std::vector<StoredRoute> routes;
        PatchIdentity identity;
        std::string tail;  // after PARAMETERS
    };
    const Row rows[] = {
        {"no routes: empty ModRoutes, no Patch", {}, {}, "<ModRoutes/></OrvaneState>"},
        {"routes in slot order",
         {{5, 9, 204}, {2, 0, 0}, {63, 49, 215}},
         {},
         "<ModRoutes><Route slot=\"2\" source=\"0\" destination=\"0\"/>"
         "<Route slot=\"5\" source=\"9\" destination=\"204\"/>"
         "<Route slot=\"63\" source=\"49\" destination=\"215\"/></ModRoutes></OrvaneState>"},
        {"id without a name writes no Patch", {}, {"abc", "", true}, "<ModRoutes/></OrvaneState>"},
        {"a name writes Patch, even with an empty id",
         {},
         {"", "Bass", false},
         "<ModRoutes/><Patch id=\"\" name=\"Bass\" edited=\"0\"/></OrvaneState>"},
        {"edited patch",
         {},
         {"lib/Pad 1", "Pad", true},
         "<ModRoutes/><Patch id=\"lib/Pad 1\" name=\"Pad\" edited=\"1\"/></OrvaneState>"},
        {"markup and non-ASCII in texts are escaped",
         {},
         {"a&b", juce::String::fromUTF8("<\"Br\xC3\xBC" "ck\"> 'x'"), false},
         "<ModRoutes/><Patch id=\"a&amp;b\" name=\"&lt;&quot;Br&#252;ck&quot;&gt; 'x'\" edited=\"0\"/></OrvaneState>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StateSnapshot s = smallSnapshot();
        for (const StoredRoute& r : row.routes) s.routes[static_cast<size_t>(r.slot)] = {true, r.source, r.destination};
        s.identity = row.identity;
        EXPECT_EQ(xmlTextOf(save(smallCatalogue(), s)), std::string(kHead) + kParams + row.tail);
    }
}

// Values are written as the shortest text that reads back as the same float;
// JUCE's own double writer keeps 15 digits at large and tiny magnitudes,
// which is not enough for every float widened to double.
TEST(StateSave, ValueTextIsShortestExactForm) {
    const pluginstate::ParamCatalogue wide = {{"x", -FLT_MAX, FLT_MAX, 0.0f, 0.0f}};
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {
        {0.1f, "0.1"},           {20000.0f, "20000"},      {-0.0f, "-0"},
        {5.011878f, "5.011878"}, {1.0e-7f, "1e-07"},       {1.2345678e-6f, "1.2345678e-06"},
        {98765.43f, "98765.43"}, {3.4028235e38f, "3.4028235e+38"}, {1.0000001f, "1.0000001"},
        {1.4e-45f, "1e-45"},
    };
    for (const Row& row : rows) {
        StateSnapshot s;
        s.values = {row.value};
        EXPECT_EQ(xmlTextOf(save(wide, s)),
                  std::string(kHead) + "<PARAMETERS><PARAM id=\"x\" value=\"" + row.text +
                      "\"/></PARAMETERS><ModRoutes/></OrvaneState>")
            << row.text;
    }
}

TEST(StateSave, MissingOrNonFiniteValuesAreWrittenAsTheDefault) {
    StateSnapshot s;
    s.values = {std::nanf(""), INFINITY};  // "divide" has no value at all
    EXPECT_EQ(xmlTextOf(save(smallCatalogue(), s)),
              std::string(kHead) +
                  "<PARAMETERS><PARAM id=\"cutoff\" value=\"1000\"/><PARAM id=\"poly\" value=\"8\"/>"
                  "<PARAM id=\"divide\" value=\"0\"/></PARAMETERS><ModRoutes/></OrvaneState>");
}

}  // namespace

}  // namespace state_save_test

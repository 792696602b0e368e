// Resolving a scale through a keyboard map into the 128-key table, and the scale+map loader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tuning/scala_tuning.h"
#include "tuning_test_support.h"

namespace scala_tuning_test {

namespace {

using tuning_test::equalHz;
using tuning_test::isEmptyTable;
using tuning_test::kC4Hz;
using tuning_test::scl;

struct Loaded {
    bool ok;
    ov::NoteFrequencyTable table;
    ov::TuningResult result;
};

Loaded load(const std::string& scale, const std::string& map = "") {
    Loaded l{};
    l.ok = ov::loadScala(scale.data(), scale.size(), map.empty() ? nullptr : map.data(), map.size(), &l.table,
                         &l.result);
    return l;
}

const std::string kJust12 =
    scl("12", {"16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8", "2/1"});

TEST(ScalaTuning, DefaultMapStepsOneDegreePerKeyFromC4) {
    const Loaded l = load(kJust12);
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_TRUE(l.table.resolved);
    EXPECT_FALSE(l.table.isDefault);
    EXPECT_EQ(l.result.message, nullptr);
    EXPECT_EQ(l.table.hz[60], kC4Hz);
    struct Row {
        int key;
        double ratio;  // to key 60
    };
    const Row rows[] = {{61, 16.0 / 15.0}, {64, 5.0 / 4.0}, {67, 1.5},          {72, 2.0},
                        {76, 2.5},         {48, 0.5},       {59, 15.0 / 16.0},  {0, 1.0 / 32.0},
                        {127, 32.0 * 1.5}};
    for (const Row& r : rows) EXPECT_NEAR(l.table.hz[r.key] / kC4Hz, r.ratio, 1e-12) << r.key;
    EXPECT_EQ(l.result.outsideKeys, 0);
    EXPECT_EQ(l.result.unmappedKeys, 0);
    EXPECT_EQ(l.result.degrees, 12);
    EXPECT_EQ(l.result.mapEntries, 0);
}

TEST(ScalaTuning, MapPlacesDegreesReferenceAndRange) {
    // 12-key map with position 1 unmapped, A4 = 440 Hz, only keys 36..96 retuned.
    const std::string map = "12\n36\n96\n60\n69\n440.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";
    const Loaded l = load(kJust12, map);
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_EQ(l.table.hz[69], 440.0);
    EXPECT_NEAR(l.table.hz[60], 440.0 * 3.0 / 5.0, 1e-9);  // 5/3 below A
    EXPECT_NEAR(l.table.hz[64], 440.0 * 3.0 / 5.0 * 1.25, 1e-9);
    // The unmapped position takes the frequency of the key below.
    EXPECT_EQ(l.table.hz[61], l.table.hz[60]);
    EXPECT_EQ(l.table.hz[73], l.table.hz[72]);
    // Outside 36..96: 12-tone equal temperament at A = 440 Hz.
    for (int key : {0, 35, 97, 127}) EXPECT_DOUBLE_EQ(l.table.hz[key], equalHz(key)) << key;
    EXPECT_EQ(l.result.outsideKeys, 36 + 31);
    EXPECT_EQ(l.result.unmappedKeys, 5);  // keys 37, 49, 61, 73, 85
    EXPECT_EQ(l.result.mapEntries, 12);
}

TEST(ScalaTuning, OpenKeysFillUpwardThenDownward) {
    // Map of 4 positions, only position 2 mapped: below the lowest mapped key, keys fill downward.
    const std::string map = "4\n0\n127\n60\n62\n300.0\n1\nx\nx\n0\nx\n";
    const Loaded l = load(scl("1", {"100.0"}), map);
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_EQ(l.table.hz[62], 300.0);
    EXPECT_EQ(l.table.hz[63], 300.0);
    EXPECT_EQ(l.table.hz[65], 300.0);
    EXPECT_NEAR(l.table.hz[66], 300.0 * std::exp2(100.0 / 1200.0), 1e-9);  // next period, one degree up
    EXPECT_NEAR(l.table.hz[58], 300.0 * std::exp2(-100.0 / 1200.0), 1e-9);
    EXPECT_EQ(l.table.hz[0], l.table.hz[2]);  // keys 0 and 1 have no mapped key below them
    EXPECT_EQ(l.result.unmappedKeys, 96);
}

TEST(ScalaTuning, OctaveDegreeSetsTheMapPeriod) {
    const std::string edo12 =
        scl("12", {"100.0", "200.0", "300.0", "400.0", "500.0", "600.0", "700.0", "800.0", "900.0", "1000.0",
                   "1100.0", "1200.0"});
    struct Row {
        const char* octaveDegree;
        int key;
        double cents;  // above key 60
    };
    const Row rows[] = {{"2", 61, 200.0}, {"2", 66, 1200.0}, {"-1", 61, -100.0}, {"-1", 48, 1200.0}, {"0", 61, 1200.0}};
    for (const Row& r : rows) {
        const std::string map = std::string("1\n0\n127\n60\n60\n100.0\n") + r.octaveDegree + "\n0\n";
        const Loaded l = load(edo12, map);
        ASSERT_TRUE(l.ok) << l.result.message;
        EXPECT_NEAR(l.table.hz[r.key], 100.0 * std::exp2(r.cents / 1200.0), 1e-9) << r.octaveDegree << " " << r.key;
    }
}

TEST(ScalaTuning, ReportsEveryRefusal) {
    struct Row {
        std::string scale;
        std::string map;
        const char* message;
    };
    const Row rows[] = {
        {"", "", "empty file"},  // the scale's own refusal is the result
        {kJust12, "12\n0\n127\n60\n", "keyboard map has fewer than seven header values"},
        {kJust12, "12\n0\n127\n60\n61\n440.0\n12\n0\nx\n", "the reference note is unmapped"},
        // One degree of 1e6 cents: key 62 is two periods (2e6 cents) from the reference.
        {scl("1", {"1000000.0"}), "", "resolved pitch out of range"},
        // 15000 cents per key down from 1e-300 Hz at key 63 underflows to 0 at key 0.
        {scl("1", {"15000.0"}), "0\n0\n127\n63\n63\n1e-300\n0\n", "resolved a non-finite or non-positive frequency"},
        // 1000 cents per key reaches about 9e-316 Hz at key 0: subnormal, refused like zero.
        {scl("1", {"1000.0"}), "0\n0\n127\n60\n60\n1e-300\n0\n", "resolved a non-finite or non-positive frequency"},
    };
    for (const Row& r : rows) {
        Loaded l{};
        l.table.hz[5] = 123.0;  // a stale value must not survive a failure
        l.table.resolved = true;
        l.ok = ov::loadScala(r.scale.data(), r.scale.size(), r.map.empty() ? nullptr : r.map.data(), r.map.size(),
                             &l.table, &l.result);
        EXPECT_FALSE(l.ok) << r.message;
        EXPECT_FALSE(l.result.ok);
        ASSERT_NE(l.result.message, nullptr) << r.message;
        EXPECT_STREQ(l.result.message, r.message);
        EXPECT_TRUE(isEmptyTable(l.table)) << r.message;
    }

    ov::NoteFrequencyTable table;
    ov::TuningResult result{};
    ov::ScalaScale invalidScale;
    EXPECT_FALSE(ov::resolveTuning(invalidScale, ov::KeyboardMap{}, &table, &result));
    EXPECT_STREQ(result.message, "no scale");
    ov::ScalaScale scale = invalidScale;
    scale.count = 1;
    scale.cents[1] = 1200.0;
    scale.valid = true;
    ov::KeyboardMap map;
    map.valid = false;
    EXPECT_FALSE(ov::resolveTuning(scale, map, &table, &result));
    EXPECT_STREQ(result.message, "no keyboard map");
    map = ov::KeyboardMap{};
    map.middleNote = 200;  // a hand-made record out of range is refused, not indexed
    EXPECT_FALSE(ov::resolveTuning(scale, map, &table, &result));
    EXPECT_STREQ(result.message, "no keyboard map");
}

TEST(ScalaTuning, EmptyMapTextMeansTheDefaultMap) {
    const std::string map = "garbage";
    Loaded l{};
    l.ok = ov::loadScala(kJust12.data(), kJust12.size(), map.data(), 0, &l.table, &l.result);
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_EQ(l.table.hz[60], kC4Hz);
}

}  // namespace

}  // namespace scala_tuning_test

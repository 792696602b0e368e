// The eleven built-in tunings: their names, texts, resolved intervals around key 60, the equal
// divisions and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tuning/builtin_scales.h"
#include "tuning_test_support.h"

namespace builtin_scales_test {

namespace {

using tuning_test::isEmptyTable;
using tuning_test::kC4Hz;

// Built-in tunings are loaded by index and their resolved frequencies compared with known
// intervals above or below key 60, which stands for degree 0. Scales stored as Scala text are also
// parsed directly, to check their pitches before they are mapped to keys, and the equal divisions
// are also built directly with ov::makeEdoScale. The indices are written out in the rows, so
// inserting or reordering a scale means changing the rows here as well. The last test plants stale
// values to show that a refused index clears both the table and the record.
TEST(BuiltinScales, ResolveWithTheirCharacteristicIntervals) {
    struct Row {
        int index;
        const char* name;
        int degrees;
        int key;
        double ratio;  // key's frequency over key 60's
    };
    // The distance from key 60 is the scale degree, and the pattern repeats after the last one.
    // Key 79 is 60 + 19, a full octave in 19-EDO. Scale 8 has 13 degrees and repeats at 3/1
    // instead of 2/1, so key 73 is 3 times key 60 and key 47 a third of it.
    const Row rows[] = {
        {0, "JUST", 12, 64, 5.0 / 4.0},
        {1, "PYTHAG", 12, 67, 3.0 / 2.0},
        {1, "PYTHAG", 12, 68, 6561.0 / 4096.0},
        {2, "MEANTONE", 12, 64, 5.0 / 4.0},
        {2, "MEANTONE", 12, 67, std::exp2(696.57843 / 1200.0)},
        {3, "WERCK 3", 12, 65, 4.0 / 3.0},
        {3, "WERCK 3", 12, 68, 128.0 / 81.0},
        {4, "KIRN 3", 12, 61, 135.0 / 128.0},
        {4, "KIRN 3", 12, 62, std::exp2(193.15686 / 1200.0)},
        {5, "19-EDO", 19, 61, std::exp2(1.0 / 19.0)},
        {5, "19-EDO", 19, 79, 2.0},
        {6, "24-EDO", 24, 61, std::exp2(1.0 / 24.0)},
        {6, "24-EDO", 24, 84, 2.0},
        {7, "31-EDO", 31, 91, 2.0},
        {8, "BOHLEN-P", 13, 73, 3.0},
        {8, "BOHLEN-P", 13, 61, 27.0 / 25.0},
        {8, "BOHLEN-P", 13, 47, 1.0 / 3.0},
        {9, "SLENDRO", 5, 65, 2.0},
        {9, "SLENDRO", 5, 62, 4.0 / 3.0},
        {10, "PELOG", 7, 63, 21.0 / 16.0},
        {10, "PELOG", 7, 67, 2.0},
    };
    for (const Row& r : rows) {
        ov::NoteFrequencyTable table;
        ov::TuningResult result{};
        ASSERT_TRUE(ov::loadBuiltinScale(r.index, &table, &result)) << r.name << ": " << result.message;
        EXPECT_STREQ(ov::builtinScaleName(r.index), r.name);
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(table.resolved);
        EXPECT_FALSE(table.isDefault);
        EXPECT_EQ(result.degrees, r.degrees) << r.name;
        EXPECT_EQ(result.declared, r.degrees) << r.name;
        // Exact equality is meant: key 60 is the anchor and must not pick up rounding from the
        // scale's own cents.
        EXPECT_EQ(table.hz[60], kC4Hz) << r.name;  // every built-in keeps C4 of equal temperament
        EXPECT_NEAR(table.hz[r.key] / table.hz[60], r.ratio, 1e-12) << r.name << " key " << r.key;
        for (double f : table.hz) EXPECT_TRUE(std::isfinite(f) && f > 0.0) << r.name;
    }
}

// The pitch lists of the text scales, as published (ratios n/d or cents).
TEST(BuiltinScales, TextScalesHoldTheirPublishedPitches) {
    struct Row {
        int index;
        std::vector<const char*> pitches;
    };
    // Scales 5 to 7 are equal divisions and have no pitch list to compare.
    const Row rows[] = {
        {0, {"16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8", "2/1"}},
        {1, {"2187/2048", "9/8", "32/27", "81/64", "4/3", "729/512", "3/2", "6561/4096", "27/16", "16/9", "243/128",
             "2/1"}},
        {2, {"76.04900", "193.15686", "310.26471", "5/4", "503.42157", "579.47057", "696.57843", "25/16", "889.73529",
             "1006.84314", "1082.89214", "2/1"}},
        {3, {"256/243", "192.18000", "32/27", "390.22500", "4/3", "1024/729", "696.09000", "128/81", "888.26999",
             "16/9", "1092.18000", "2/1"}},
        {4, {"135/128", "193.15686", "32/27", "5/4", "4/3", "45/32", "696.57843", "405/256", "889.73529", "16/9",
             "15/8", "2/1"}},
        {8, {"27/25", "25/21", "9/7", "7/5", "75/49", "5/3", "9/5", "49/25", "15/7", "7/3", "63/25", "25/9", "3/1"}},
        {9, {"8/7", "4/3", "14/9", "16/9", "2/1"}},
        {10, {"8/7", "6/5", "21/16", "3/2", "8/5", "7/4", "2/1"}},
    };
    for (const Row& r : rows) {
        ov::ScalaScale scale;
        ov::TuningResult result{};
        // Parsing the text directly, without loadBuiltinScale, checks the cents of each degree
        // apart from key mapping and frequency arithmetic.
        ASSERT_TRUE(ov::parseScalaText(ov::kBuiltinScales[r.index].scalaText, &scale, &result));
        // This has to stop the test on a mismatch, since the loop below indexes the scale by the
        // expected number of pitches.
        ASSERT_EQ(scale.count, static_cast<int32_t>(r.pitches.size())) << ov::kBuiltinScales[r.index].name;
        for (size_t k = 0; k < r.pitches.size(); ++k) {
            const char* p = r.pitches[k];
            const char* slash = std::strchr(p, '/');
            const double cents =
                slash != nullptr ? 1200.0 * std::log2(std::atof(p) / std::atof(slash + 1)) : std::atof(p);
            // The list starts at degree 1, hence k + 1. For "3/2" atof stops at the slash and
            // reads 3, then 2 behind it, which gives 1200 * log2(1.5), about 701.955 cents.
            EXPECT_NEAR(scale.cents[k + 1], cents, 1e-9) << ov::kBuiltinScales[r.index].name << " degree " << k + 1;
        }
    }
}

TEST(BuiltinScales, EqualDivisionsHitTheOctaveExactly) {
    ov::NoteFrequencyTable table;
    ov::TuningResult result{};
    ASSERT_TRUE(ov::loadBuiltinScale(5, &table, &result));
    EXPECT_DOUBLE_EQ(table.hz[61], kC4Hz * std::pow(2.0, 1.0 / 19.0));
    // Keys 79 and 41 are 19 steps above and below key 60. The octave must be exact in both
    // directions, while a single step is allowed a few units of rounding.
    EXPECT_EQ(table.hz[79], 2.0 * table.hz[60]);
    EXPECT_EQ(table.hz[41], 0.5 * table.hz[60]);

    struct Row {
        int32_t n;
        bool valid;
    };
    // The valid range is 1 to 1024, with both ends and their outer neighbours tried.
    for (Row r : {Row{0, false}, Row{-19, false}, Row{1025, false}, Row{1, true}, Row{31, true}, Row{1024, true}}) {
        const ov::ScalaScale s = ov::makeEdoScale(r.n);
        EXPECT_EQ(s.valid, r.valid) << r.n;
        if (!r.valid) {
            EXPECT_EQ(s.count, 0);
            continue;
        }
        EXPECT_EQ(s.count, r.n);
        EXPECT_EQ(s.cents[0], 0.0);
        // 1200 / 31 has no exact binary form, so adding up 31 steps could miss 1200; the last
        // degree has to be exact all the same.
        EXPECT_EQ(s.cents[r.n], 1200.0);
        EXPECT_DOUBLE_EQ(s.cents[1], 1200.0 / r.n);
    }
}

TEST(BuiltinScales, TextsHaveTheOrdinaryScalaLayout) {
    for (int32_t i = 0; i < ov::kBuiltinScaleCount; ++i) {
        const ov::BuiltinScale& b = ov::kBuiltinScales[i];
        // An entry without text must carry a positive number of divisions, or there would be
        // nothing to build it from.
        if (b.scalaText == nullptr) {
            EXPECT_GT(b.edoCount, 0) << b.name;
            continue;
        }
        const char* t = b.scalaText;
        // File-name comment, empty comment, description, count with a leading space, empty comment.
        EXPECT_EQ(std::strncmp(t, "! ", 2), 0) << b.name;
        EXPECT_NE(std::strstr(t, ".scl\n!\n"), nullptr) << b.name;
        ov::ScalaScale scale;
        ov::TuningResult result{};
        ASSERT_TRUE(ov::parseScalaText(t, &scale, &result)) << b.name << ": " << result.message;
        EXPECT_EQ(result.declared, scale.count);
        // Together the two bounds allow descriptions of 11 to 63 characters.
        EXPECT_GT(std::strlen(scale.description), 10u) << b.name;
        EXPECT_LT(std::strlen(scale.description), 64u);
        // Every pitch line starts with a space; cents carry five decimals.
        const char* count = std::strchr(std::strchr(std::strchr(t, '\n') + 1, '\n') + 1, '\n') + 1;
        // Three line ends have been passed to get here, so this is the fourth line, the one with
        // the number of pitches.
        EXPECT_EQ(count[0], ' ') << b.name;
        // The pitches begin after the first empty comment behind the count. Each text must end in
        // a newline: on a last line without one, strchr would return null and the step would form
        // an invalid pointer.
        for (const char* line = std::strstr(count, "\n!\n") + 3; *line != '\0'; line = std::strchr(line, '\n') + 1) {
            EXPECT_EQ(line[0], ' ') << b.name;
            const char* dot = std::strchr(line, '.');
            const char* eol = std::strchr(line, '\n');
            // strchr searches to the end of the whole text, so for a ratio such as "2/1" it can
            // find a dot on a later line; comparing with the line end rules that out.
            if (dot != nullptr && dot < eol) {
                // The distance covers the dot and five digits, as in "76.04900".
                EXPECT_EQ(eol - dot, 6) << b.name;
            }
        }
    }
}

TEST(BuiltinScales, RefusesIndicesOutsideTheTable) {
    // 11 is the first index past the table, whose last entry is 10.
    for (int32_t index : {11, -1, 1000, INT32_MIN}) {
        ov::NoteFrequencyTable table;
        // The table and the record both start out dirty, so the checks below cannot pass just
        // because nothing was written.
        table.hz[0] = 99.0;
        ov::TuningResult result{};
        result.ok = true;
        result.degrees = 7;
        EXPECT_FALSE(ov::loadBuiltinScale(index, &table, &result)) << index;
        EXPECT_STREQ(result.message, "no such built-in scale");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.degrees, 0);  // the record is cleared first
        EXPECT_TRUE(isEmptyTable(table));
        EXPECT_EQ(ov::builtinScaleName(index), nullptr);
    }
}

}  // namespace

}  // namespace builtin_scales_test

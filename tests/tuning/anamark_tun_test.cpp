// The AnaMark tuning reader: the three sections and which one wins, the functional expressions,
// header and key matching, skipped lines, and the three refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tuning/anamark_tun.h"
#include "tuning_test_support.h"

namespace anamark_tun_test {

namespace {

using tuning_test::equalHz;
using tuning_test::isEmptyTable;

// Small AnaMark texts go through load(), or straight to ov::loadTun where null has to be passed,
// and the resulting table of 128 keys is compared with frequencies worked out here as base *
// 2^(cents / 1200). The record filled beside the table tells which sections were seen, how many
// keys were set and why a text was refused. Each test builds its own text and table, so their
// order does not matter. This constant is key 0 of equal temperament with key 69 at 440 Hz, or 440
// * 2^(-69/12): the zero point of the cents in [Tuning].
constexpr double kKeyZeroHz = 8.175798915643707;

struct Loaded {
    bool ok;
    ov::NoteFrequencyTable table;
    ov::TuningResult result;
};

// Value-initialised, so the record starts at zero for each text. The text is passed as a C string
// without a length, and a null pointer cannot be expressed here, which is why the refusal test
// calls ov::loadTun itself.
Loaded load(const std::string& text) {
    Loaded l{};
    l.ok = ov::loadTun(text.c_str(), &l.table, &l.result);
    return l;
}

// The listed keys are skipped, not required to differ, so the caller has to check them itself.
void expectEqualTemperamentExcept(const ov::NoteFrequencyTable& t, std::initializer_list<int> changed) {
    for (int key = 0; key < 128; ++key) {
        bool skip = false;
        for (int c : changed) skip = skip || c == key;
        if (!skip) {
            // A ratio gives the same relative tolerance at key 0, near 8 Hz, as at key 127, near
            // 12.5 kHz.
            EXPECT_NEAR(t.hz[key] / equalHz(key), 1.0, 1e-12) << key;
        }
    }
}

TEST(AnamarkTun, TuningSectionUsesTheFixedBase) {
    // Cents count from key 0, so 6900 leaves key 69 at 440 Hz, while 7050 puts key 70 50 cents
    // above its usual 7000, about 479.8 Hz.
    const Loaded l = load("[Tuning]\nnote 69 = 6900\nnote 70 = 7050 ; a quarter tone up\n");
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_TRUE(l.table.resolved);
    EXPECT_FALSE(l.table.isDefault);
    EXPECT_NEAR(l.table.hz[69], 440.0, 1e-9);
    EXPECT_NEAR(l.table.hz[70], kKeyZeroHz * std::exp2(7050.0 / 1200.0), 1e-9);
    // Key 71 and up must stay equal-tempered too: unlike [Exact Tuning], this section does not
    // repeat above its highest key.
    expectEqualTemperamentExcept(l.table, {70});
    EXPECT_EQ(l.result.degrees, 2);
    EXPECT_TRUE(l.result.sawTuning);
    EXPECT_FALSE(l.result.periodExtended);
}

TEST(AnamarkTun, ExactTuningRepeatsAboveTheHighestKey) {
    const double just[13] = {0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224,
                             701.955, 813.686, 884.359, 1017.596, 1088.269, 1200.0};
    std::string text = "[Exact Tuning]\nBaseFreq = 261.63\n";
    // std::to_string writes six decimals, so the three-decimal cents reach the parser without
    // losing digits.
    for (int k = 0; k <= 12; ++k) text += "note " + std::to_string(k) + " = " + std::to_string(just[k]) + "\n";
    const Loaded l = load(text);
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_TRUE(l.result.periodExtended);
    EXPECT_EQ(l.result.degrees, 13);
    for (int key = 0; key < 128; ++key) {
        // Key 12 holds the period of 1200 cents. Key 127 is 10 * 12 + 7, so it reads 12000 +
        // 701.955 cents.
        const double cents = 1200.0 * (key / 12) + just[key % 12];
        EXPECT_NEAR(l.table.hz[key] / (261.63 * std::exp2(cents / 1200.0)), 1.0, 1e-9) << key;
    }
}

// The period is cents(h) of the highest key h given; key h keeps its own value
// even when key 0 is not at 0 cents, and key h + k reads cents(h) + cents(k).
TEST(AnamarkTun, ExactTuningRepeatsFromAKeyZeroAboveZeroCents) {
    const Loaded l = load("[Exact Tuning]\nBaseFreq = 100\nnote 0 = 50\nnote 1 = 150\nnote 2 = 1250\n");
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_TRUE(l.result.periodExtended);
    EXPECT_EQ(l.result.degrees, 3);
    struct Row {
        int key;
        double cents;
    };
    // With h = 2 and a period of 1250, key 5 = 2 + 3 builds on the already repeated key 3: 1250 +
    // 1400 = 2650. Key 2 stays at 1250; adding key 0's 50 cents would wrongly give 1300.
    const Row rows[] = {{0, 50}, {1, 150}, {2, 1250}, {3, 1250 + 150}, {4, 1250 + 1250}, {5, 1250 + 1400}, {6, 3750}};
    for (const Row& r : rows) EXPECT_NEAR(l.table.hz[r.key] / (100.0 * std::exp2(r.cents / 1200.0)), 1.0, 1e-12) << r.key;
    EXPECT_NEAR(l.table.hz[127] / (100.0 * std::exp2((1250.0 * 63 + 150.0) / 1200.0)), 1.0, 1e-12);  // 127 = 2 x 63 + 1
}

TEST(AnamarkTun, FunctionalSectionEvaluatesExpressions) {
    struct Row {
        const char* lines;  // after the header
        int key;
        double hz;
    };
    const double a4 = 440.0;
    // Terms apply from left to right to a running frequency: 440 * 3 / 2 is 660 Hz, and %
    // multiplies by 2^(n / 1200), so % -1200 halves it. "#=69" refers to a key by number, "#>-1"
    // to one relative to the note's own key, and "#250" is a plain frequency. InitEqual moves the
    // equal-tempered start values: with 440 Hz at 69.5, key 69 lies half a key lower, near 427.5
    // Hz.
    const Row rows[] = {
        // Relative reference: one key down, raised by 100 cents.
        {"note 60 = #250\nnote 61 = \"#>-1 % 100\"", 61, 250.0 * std::exp2(100.0 / 1200.0)},
        {"note 62 = #=69 *3 /2", 62, a4 * 1.5},
        {"note 62 = \"#=69 + 10\"", 62, a4 + 10.0},
        {"note 62 = #=69 /0", 62, a4},                          // a zero divisor counts as 1
        {"note 62 = #=69 *abc %1200", 62, 2.0 * a4},            // an unreadable term is skipped
        {"note 62 = #>500", 62, equalHz(127)},                  // references are limited to 0..127
        {"note 62 = #>-500", 62, equalHz(0)},
        {"note 62 = # = 69 * 1e0 % -1.2e3", 62, a4 / 2.0},
        {"note 62 = %1200", 62, 2.0 * equalHz(62)},             // the base starts as the key's own value
        {"InitEqual = (60, 440)\nnote 61 = #>-1", 61, 440.0},
        {"InitEqual = 60\nnote 0 = #=60", 0, 440.0},            // a missing frequency is 440
        {"InitEqual = (60)\nnote 0 = #=69", 0, 440.0},          // "60)" does not read: note 69
        {"InitEqual = (60, 0)\nnote 0 = #=69", 0, 440.0},       // frequency 0: line ignored
        {"InitEqual = (57, 220)\nnote 0 = #=69", 0, 440.0},
        {"InitEqual = (69.5, 440)\nnote 0 = #=69", 0, 440.0 * std::exp2(-0.5 / 12.0)},
    };
    for (const Row& r : rows) {
        const Loaded l = load(std::string("[Functional Tuning]\n") + r.lines + "\n");
        ASSERT_TRUE(l.ok) << r.lines << ": " << l.result.message;
        EXPECT_NEAR(l.table.hz[r.key] / r.hz, 1.0, 1e-12) << r.lines;
        EXPECT_TRUE(l.result.sawFunctionalTuning);
    }
}

TEST(AnamarkTun, FirstSectionWithNotesWins) {
    // Functional beats exact beats plain tuning; a section without notes does not count.
    Loaded l = load("[Tuning]\nnote 60 = 6100\n[Exact Tuning]\nnote 60 = 100\n[Functional Tuning]\nnote 60 = #1000\n");
    ASSERT_TRUE(l.ok);
    // Exact equality works because 1000 is taken straight from the text, with no power of two in
    // between.
    EXPECT_EQ(l.table.hz[60], 1000.0);
    EXPECT_EQ(l.result.degrees, 1);

    l = load("[Tuning]\nnote 60 = 6100\n[Exact Tuning]\nBaseFreq = 100\nnote 0 = 0\n[Functional Tuning]\n");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.table.hz[0], 100.0);
    // Key 0 at 0 cents gives no usable period length, so the keys above keep steps of 100 cents:
    // 6000 cents over 100 Hz is 3200 Hz.
    EXPECT_NEAR(l.table.hz[60], 100.0 * std::exp2(5.0), 1e-9);  // key 0 is the highest: no repeat
    EXPECT_TRUE(l.result.periodExtended);

    l = load("[Tuning]\nnote 60 = 6100\n[Exact Tuning]\nBaseFreq = 100\n");
    ASSERT_TRUE(l.ok);
    // 6100 cents over the fixed base is equal-tempered key 61, about 277 Hz. Had the base of 100
    // Hz leaked in, key 60 would read about 3390 Hz.
    EXPECT_NEAR(l.table.hz[60], equalHz(61), 1e-9);  // BaseFreq does not apply to [Tuning]
}

TEST(AnamarkTun, MatchesHeadersAndKeysLoosely) {
    // Keys outside 0..127, values with trailing letters, missing values and broken key numbers
    // drop just their own line. That leaves 61 as the highest key, with a period of 1300 cents.
    Loaded l = load(
        "; comment line\n"
        "note 69 = 0\n"  // before any header: ignored
        "[ SCALE begin ]\nformatversion = 200.9\n"
        "[Info]\nnote 60 = 0\n"
        "[Assignment]\n[Mapping]\n"
        "[EXACT TUNING]\nbasefreq = 100\nNOTE 60 = 1200\nNote61=1300\n"
        "note 128 = 100\nnote -1 = 100\nnote 62 = 1400x\nnote 63 =\nnote = 5\nnote 6 4 = 5\nnote 0 = 0\n"
        "[Scale Begin]\n[Exact Tuning]\nnote 1 = 9999\n");  // a second scale ends the parse
    ASSERT_TRUE(l.ok) << l.result.message;
    EXPECT_EQ(l.result.formatVersion, 200);
    EXPECT_TRUE(l.result.sawAssignment);
    EXPECT_TRUE(l.result.sawMapping);
    EXPECT_TRUE(l.result.sawExactTuning);
    EXPECT_FALSE(l.result.sawTuning);
    EXPECT_EQ(l.result.degrees, 3);  // keys 0, 60, 61
    EXPECT_NEAR(l.table.hz[60], 200.0, 1e-9);
    EXPECT_NEAR(l.table.hz[61], 100.0 * std::exp2(1300.0 / 1200.0), 1e-9);
    // A lenient reading of "1400x" would also give 1400 cents here, so it is the count of 3
    // degrees above that proves the line was skipped.
    EXPECT_NEAR(l.table.hz[62], 100.0 * std::exp2(1300.0 / 1200.0 + 100.0 / 1200.0), 1e-9);  // repeat above 61
    // Key 1 is not given in the first scale and keeps its default of 100 cents; 9999 would mean
    // the second scale had been read.
    EXPECT_NEAR(l.table.hz[1], 100.0 * std::exp2(100.0 / 1200.0), 1e-9);

    struct Row {
        const char* key;
        const char* name;
        bool match;
    };
    const Row rows[] = {
        {"Exact Tuning", "ExactTuning", true},   {"EXACTTUNING", "exact tuning", true},
        {" base\tfreq ", "BaseFreq", true},      {"BaseFreqs", "BaseFreq", false},
        {"", "", true},                          {"Tuning", "ExactTuning", false},
        // Only the first 31 characters count.
        {"abcdefghijklmnopqrstuvwxyz01234XYZ", "abcdefghijklmnopqrstuvwxyz01234", true},
    };
    for (const Row& r : rows) {
        // A named copy keeps the characters alive while matchTunKey reads the range between the
        // two pointers.
        const std::string key = r.key;
        EXPECT_EQ(ov::matchTunKey(key.data(), key.data() + key.size(), r.name), r.match) << r.key << " / " << r.name;
    }
}

TEST(AnamarkTun, ReportsEveryRefusal) {
    struct Row {
        const char* text;
        const char* message;
    };
    // The frequencies fail in different ways: -999999999 cents underflows to 0, 1e300 cents
    // overflows to infinity, and key 5, near 10.9 Hz, minus 1000 is negative. The last product,
    // 1e-310, lies below the smallest normal double and is refused as well.
    const Row rows[] = {
        {nullptr, "no text"},
        {"", "no [Tuning], [Exact Tuning] or [Functional Tuning] section"},
        {"[Exact Tuning]\nBaseFreq = 261.63\n", "no [Tuning], [Exact Tuning] or [Functional Tuning] section"},
        {"[Info]\nnote 60 = 100\n[Mapping]\n", "no [Tuning], [Exact Tuning] or [Functional Tuning] section"},
        {"[Tuning]\nnote 0 = -999999999\n", "resolved a non-finite or non-positive frequency"},
        {"[Tuning]\nnote 127 = 1e300\n", "resolved a non-finite or non-positive frequency"},
        {"[Functional Tuning]\nnote 5 = +-1000\n", "resolved a non-finite or non-positive frequency"},
        {"[Functional Tuning]\nnote 5 = #1e-300 *1e-10\n", "resolved a non-finite or non-positive frequency"},
    };
    for (const Row& r : rows) {
        Loaded l{};
        // A stale value is planted so that the emptiness check below proves a refusal clears the
        // table.
        l.table.hz[3] = 5.0;
        l.ok = ov::loadTun(r.text, &l.table, &l.result);
        EXPECT_FALSE(l.ok) << r.message;
        ASSERT_NE(l.result.message, nullptr);
        EXPECT_STREQ(l.result.message, r.message) << (r.text ? r.text : "(null)");
        EXPECT_TRUE(isEmptyTable(l.table));
    }
}

}  // namespace

}  // namespace anamark_tun_test

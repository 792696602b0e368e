// The Scala scale parser: layout rules, pitch forms, every refusal, and degree arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tuning/scala_scale.h"
#include "tuning_test_support.h"

namespace scala_scale_test {

namespace {

using tuning_test::scl;

struct Parsed {
    bool ok;
    ov::ScalaScale scale;
    ov::TuningResult result;
};

Parsed parse(const std::string& text) {
    Parsed p{};
    // Exact-size heap copy, so a read past the length is visible to the address sanitizer.
    std::vector<char> buffer(text.begin(), text.end());
    p.ok = ov::parseScala(buffer.empty() ? "" : buffer.data(), buffer.size(), &p.scale, &p.result);
    return p;
}

TEST(ScalaScale, ReadsEachPitchForm) {
    struct Row {
        const char* token;
        double cents;
        bool sawCents, sawRatio;
    };
    const Row rows[] = {
        {"3/2", 1200.0 * std::log2(1.5), false, true},
        {"701.955", 701.955, true, false},
        {"3", 1200.0 * std::log2(3.0), false, false},
        {"-100.0", -100.0, true, false},
        {"1.5e2", 150.0, true, false},
        {"1000000.0", 1000000.0, true, false},
        {"1/1", 0.0, false, true},
        {"3/2 a fifth", 1200.0 * std::log2(1.5), false, true},  // only the first token counts
        {"2000000000/1", 1200.0 * std::log2(1e9), false, true},  // ratio terms capped at 1e9
    };
    for (const Row& r : rows) {
        const Parsed p = parse(scl("1", {r.token}));
        ASSERT_TRUE(p.ok) << r.token << ": " << (p.result.message ? p.result.message : "");
        EXPECT_EQ(p.scale.count, 1);
        EXPECT_NEAR(p.scale.cents[1], r.cents, 1e-9) << r.token;
        EXPECT_EQ(p.result.sawCents, r.sawCents) << r.token;
        EXPECT_EQ(p.result.sawRatio, r.sawRatio) << r.token;
    }
}

TEST(ScalaScale, ReportsEveryRefusal) {
    struct Row {
        std::string text;
        const char* message;
    };
    const Row rows[] = {
        {"", "empty file"},
        {"! only\n!comments\n", "no description line"},
        {"! c\ndesc\n! c\n   \n\n", "no note count line"},
        {"desc\n12.0\n", "note count is not a number"},
        {"desc\n-12\n", "note count is not a number"},
        {"desc\ntwelve\n", "note count is not a number"},
        {"desc\n0\n", "scale declares no degrees"},
        {"desc\n1025\n", "scale has too many degrees"},
        {scl("1", {"3.0/2"}), "malformed cents value"},
        {scl("1", {"1.2.3"}), "malformed cents value"},
        {scl("1", {"100.0c"}), "malformed cents value"},
        {scl("1", {"3/x"}), "malformed ratio"},
        {scl("1", {"/2"}), "malformed ratio"},
        {scl("1", {"3/"}), "malformed ratio"},
        {scl("1", {"3/2/5"}), "malformed ratio"},
        {scl("1", {"-3/2"}), "malformed ratio"},
        {scl("1", {"0/1"}), "ratio must be positive"},
        {scl("1", {"3/0"}), "ratio must be positive"},
        {scl("1", {"0"}), "ratio must be positive"},
        {scl("1", {"abc"}), "pitch is neither cents nor a ratio"},
        {scl("1", {"-3"}), "pitch is neither cents nor a ratio"},
        {scl("1", {"1000000.1"}), "pitch value out of range"},
        {scl("1", {"-2e6."}), "malformed cents value"},
        {scl("1", {"-2000000.0"}), "pitch value out of range"},
        {scl("12", {"100.0", "200.0", "300.0", "400.0", "500.0", "600.0", "700.0", "800.0", "900.0", "1000.0",
                    "1100.0"}),
         "fewer pitch lines than the file declares"},
    };
    for (const Row& r : rows) {
        const Parsed p = parse(r.text);
        EXPECT_FALSE(p.ok) << r.text;
        EXPECT_FALSE(p.result.ok);
        ASSERT_NE(p.result.message, nullptr) << r.text;
        EXPECT_STREQ(p.result.message, r.message) << r.text;
        // A failed parse leaves an empty, invalid scale.
        EXPECT_FALSE(p.scale.valid);
        EXPECT_EQ(p.scale.count, 0);
        EXPECT_EQ(p.scale.cents[1], 0.0);
        EXPECT_EQ(p.scale.description[0], '\0');
    }
}

TEST(ScalaScale, RefusesMissingAndOversizedText) {
    ov::ScalaScale scale;
    ov::TuningResult result{};
    EXPECT_FALSE(ov::parseScala(nullptr, 10, &scale, &result));
    EXPECT_STREQ(result.message, "no text");

    // One byte over the limit is refused before any of it is read as a scale.
    std::vector<char> big(ov::kMaxTuningTextBytes + 1, ' ');
    result = {};
    EXPECT_FALSE(ov::parseScala(big.data(), big.size(), &scale, &result));
    EXPECT_STREQ(result.message, "file too large");

    // Unterminated text: measuring stops after limit + 1 bytes (the buffer holds exactly that).
    std::vector<char> unterminated(ov::kMaxTuningTextBytes + 1, 'a');
    result = {};
    EXPECT_FALSE(ov::parseScalaText(unterminated.data(), &scale, &result));
    EXPECT_STREQ(result.message, "file too large");

    result = {};
    EXPECT_FALSE(ov::parseScalaText(nullptr, &scale, &result));
    EXPECT_STREQ(result.message, "no text");

    const std::string ok = scl("1", {"2/1"});
    EXPECT_TRUE(ov::parseScalaText(ok.c_str(), &scale, &result));
}

TEST(ScalaScale, CountsDegreesAndIgnoresExtraLines) {
    // Count line with trailing words; a thirteenth pitch after twelve is ignored.
    Parsed p = parse(
        "! x.scl\nDesc\n12 notes in this scale\n 100.0\n 200.0\n 300.0\n 400.0\n 500.0\n 600.0\n 700.0\n"
        " 800.0\n 900.0\n 1000.0\n 1100.0\n 2/1\n 3/1\n");
    ASSERT_TRUE(p.ok) << p.result.message;
    EXPECT_EQ(p.scale.count, 12);
    EXPECT_EQ(p.result.degrees, 12);
    EXPECT_EQ(p.result.declared, 12);
    EXPECT_EQ(p.scale.cents[0], 0.0);
    EXPECT_DOUBLE_EQ(p.scale.cents[12], 1200.0);
    EXPECT_TRUE(p.result.sawCents);
    EXPECT_TRUE(p.result.sawRatio);

    // The declared count is reported, capped at 1e9, even when refused.
    p = parse("desc\n99999999999999\n");
    EXPECT_STREQ(p.result.message, "scale has too many degrees");
    EXPECT_EQ(p.result.declared, 1000000000);

    // 1024 degrees is the most a scale holds.
    std::string big = "desc\n1024\n";
    for (int k = 1; k <= 1024; ++k) big += std::to_string(k) + ".0\n";
    p = parse(big);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.scale.count, 1024);
    EXPECT_EQ(p.scale.cents[1024], 1024.0);
}

TEST(ScalaScale, FollowsTheLineRules) {
    // A blank first line is the (empty) description; the next value line is the count.
    Parsed p = parse("\n 2\n 3/2\n 2/1\n");
    ASSERT_TRUE(p.ok) << p.result.message;
    EXPECT_STREQ(p.scale.description, "");
    EXPECT_EQ(p.scale.count, 2);

    // CR LF endings, comments and blank lines between pitches, NUL as white space in the body.
    const std::string body("! c\r\nDesc\r\n! c\r\n 2\r\n\r\n! between\r\n\0 3/2\0\r\n  \t\r\n2/1", 49);
    p = parse(body);
    ASSERT_TRUE(p.ok) << p.result.message;
    EXPECT_STREQ(p.scale.description, "Desc");
    EXPECT_NEAR(p.scale.cents[1], 1200.0 * std::log2(1.5), 1e-9);
    EXPECT_DOUBLE_EQ(p.scale.cents[2], 1200.0);

    // The length is honoured: a pitch beyond it does not exist.
    const std::string cut = scl("2", {"3/2", "2/1"});
    std::vector<char> buffer(cut.begin(), cut.end() - 5);
    ov::ScalaScale scale;
    ov::TuningResult result{};
    EXPECT_FALSE(ov::parseScala(buffer.data(), buffer.size(), &scale, &result));
    EXPECT_STREQ(result.message, "fewer pitch lines than the file declares");
}

TEST(ScalaScale, CleansTheDescription) {
    struct Row {
        std::string line;
        std::string description;
    };
    const Row rows[] = {
        {"   Meantone  \t", "Meantone"},
        {std::string("a\tb\x01" "c\x7f" "d\xe9", 8), "a b c d "},
        {std::string(100, 'x'), std::string(63, 'x')},
        {"  " + std::string(70, 'y') + "  ", std::string(63, 'y')},
    };
    for (const Row& r : rows) {
        const Parsed p = parse("! f.scl\n" + r.line + "\n 1\n 2/1\n");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(std::string(p.scale.description), r.description);
    }
}

TEST(ScalaScale, DegreeCentsRepeatByPeriod) {
    // A 3-degree scale with a 1900-cent period (not an octave).
    const Parsed p = parse(scl("3", {"300.0", "700.0", "1900.0"}));
    ASSERT_TRUE(p.ok);
    struct Row {
        int64_t index;
        double cents;
    };
    const Row rows[] = {{0, 0.0},     {1, 300.0},    {2, 700.0},     {3, 1900.0},   {4, 2200.0},
                        {6, 3800.0},  {-1, -1200.0}, {-2, -1600.0},  {-3, -1900.0}, {-4, -3800.0 + 700.0},
                        {3000000000LL, 1900.0 * 1e9}};
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(ov::scaleDegreeCents(p.scale, r.index), r.cents) << r.index;

    ov::ScalaScale empty;
    EXPECT_EQ(ov::scaleDegreeCents(empty, 5), 0.0);
}

}  // namespace

}  // namespace scala_scale_test

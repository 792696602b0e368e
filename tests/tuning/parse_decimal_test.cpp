// The locale-independent number reader behind every tuning text: grammar, exactness, limits,
// and that it stops at the span it was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tuning/parse_decimal.h"

namespace parse_decimal_test {

namespace {

struct Case {
    const char* text;
    bool ok;
    double value;       // expected value when ok
    int consumed;       // characters up to the end of the number
};

TEST(ParseDecimal, ReadsTheGrammar) {
    const Case cases[] = {
        {"701.955", true, 701.955, 7},
        {"  -100.0", true, -100.0, 8},
        {"\t+5", true, 5.0, 3},
        {".5", true, 0.5, 2},
        {"5.", true, 5.0, 2},
        {"1e3", true, 1000.0, 3},
        {"1E-2", true, 0.01, 4},
        {"2e", true, 2.0, 1},       // an exponent without digits is left unread
        {"2e+", true, 2.0, 1},
        {"440abc", true, 440.0, 3},
        {"0x10", true, 0.0, 1},     // no hexadecimal
        {"007", true, 7.0, 3},
        {"0e-500", true, 0.0, 6},   // zero reads whatever its exponent
        {"261.6255653005986", true, 261.6255653005986, 17},
        {".", false, 0, 0},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"e5", false, 0, 0},
        {"inf", false, 0, 0},
        {"nan", false, 0, 0},
        {"1e301", false, 0, 0},           // decimal exponent beyond 300
        {"1e-301", false, 0, 0},
        {"1e99999999999", false, 0, 0},   // exponent digits capped, still out of range
        {"9999999999999999999e300", false, 0, 0},    // exponent in range, product not finite
    };
    for (const Case& c : cases) {
        const char* begin = c.text;
        const char* end = begin + std::strlen(begin);
        double v = -12345.0;
        const char* numberEnd = nullptr;
        const bool ok = ov::parseDecimal(begin, end, &v, &numberEnd);
        ASSERT_EQ(ok, c.ok) << '"' << c.text << '"';
        if (!c.ok) continue;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(numberEnd - begin, c.consumed) << c.text;
    }
}

TEST(ParseDecimal, KeepsNineteenSignificantDigits) {
    struct Row {
        const char* text;
        double value;
    };
    const Row rows[] = {
        // 23 integer digits: the last four only raise the exponent.
        {"12345678901234567890123", 1234567890123456789e4},
        // Fraction digits beyond the 19th are dropped.
        {"0.12345678901234567899999", 0.1234567890123456789},
        // Leading zeros are not significant.
        {"0.000000000000000000000012345", 1.2345e-23},
        {"1e-300", 1e-300},
        {"1e300", 1e300},  // beyond 10^22 the power is built in steps: a few units in the last place
        {"9e300", 9e300},
        {"1000e298", 1e301},  // the limit is on the mantissa's exponent, not the written one
    };
    for (const Row& r : rows) {
        double v = 0.0;
        ASSERT_TRUE(ov::parseDecimal(r.text, r.text + std::strlen(r.text), &v, nullptr)) << r.text;
        EXPECT_NEAR(v / r.value, 1.0, 1e-14) << r.text;
    }
}

TEST(ParseDecimal, NeverReadsPastTheGivenEnd) {
    const std::string text = "123456";
    double v = 0.0;
    const char* numberEnd = nullptr;
    ASSERT_TRUE(ov::parseDecimal(text.data(), text.data() + 3, &v, &numberEnd));
    EXPECT_EQ(v, 123.0);
    EXPECT_EQ(numberEnd, text.data() + 3);
    // An exponent cut by the end of the span stays unread.
    const std::string exp = "5e7";
    ASSERT_TRUE(ov::parseDecimal(exp.data(), exp.data() + 2, &v, &numberEnd));
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(numberEnd, exp.data() + 1);
    EXPECT_FALSE(ov::parseDecimal(text.data(), text.data(), &v, &numberEnd));
    EXPECT_FALSE(ov::parseDecimal(nullptr, nullptr, &v, &numberEnd));
}

}  // namespace

}  // namespace parse_decimal_test

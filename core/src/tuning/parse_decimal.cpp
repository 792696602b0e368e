/*
 * Reads one decimal number from a character range that need not be null-terminated, without
 * depending on the C locale. The digits are gathered into a 64-bit integer and a power of ten,
 * which are combined into a double at the end. Reading stops at the first character that does not
 * belong, and that position is reported, so callers decide whether trailing text is an error.
 */
#include "tuning/parse_decimal.h"

#include <cmath>
#include <cstdint>

namespace ov {

namespace {

// Powers of ten up to 1e22 are exact in a double, so the table itself adds no error.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits in 64 unsigned bits
constexpr int64_t kExponentDigitCap = 100000;
constexpr int64_t kMaxDecimalExponent = 300;

bool isWhite(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// On failure *value is left as it was. numberEnd may be null; otherwise it is set even when the
// number is refused.
bool parseDecimal(const char* begin, const char* end, double* value, const char** numberEnd) {
    const char* p = begin;
    if (numberEnd != nullptr) *numberEnd = p;
    if (p == nullptr || end == nullptr || p >= end || value == nullptr) return false;

    while (p < end && isWhite(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    uint64_t mantissa = 0;
    int significant = 0;
    int64_t exponent = 0;
    bool anyDigit = false;
    while (p < end && isDigit(*p)) {
        anyDigit = true;
        const int d = *p - '0';
        if (significant < kMaxSignificantDigits) {
            if (mantissa != 0 || d != 0) {  // leading zeros are not significant
                mantissa = mantissa * 10 + static_cast<uint64_t>(d);
                ++significant;
            }
        } else {
            // Whole digits beyond the cap are dropped but still scale: a 20-digit number keeps 19
            // digits and gets exponent 1.
            ++exponent;
        }
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            anyDigit = true;
            const int d = *p - '0';
            if (significant < kMaxSignificantDigits) {
                if (mantissa != 0 || d != 0) {
                    mantissa = mantissa * 10 + static_cast<uint64_t>(d);
                    ++significant;
                }
                // For "0.05" both decimals lower the exponent but only the 5 enters the mantissa:
                // 5 * 10^-2.
                --exponent;
            }
            ++p;
        }
    }
    if (!anyDigit) {
        if (numberEnd != nullptr) *numberEnd = p;
        return false;
    }

    if (p < end && (*p == 'e' || *p == 'E')) {
        // Looks ahead without moving p, so in "5e" the number is 5 and ends before the "e".
        const char* q = p + 1;
        bool exponentNegative = false;
        if (q < end && (*q == '+' || *q == '-')) {
            exponentNegative = *q == '-';
            ++q;
        }
        if (q < end && isDigit(*q)) {
            int64_t e = 0;
            while (q < end && isDigit(*q)) {
                e = e * 10 + (*q - '0');
                if (e > kExponentDigitCap) e = kExponentDigitCap;
                ++q;
            }
            exponent += exponentNegative ? -e : e;
            p = q;
        }
    }
    if (numberEnd != nullptr) *numberEnd = p;

    // Checked before the exponent limit, so "0e999" is zero and not an error.
    if (mantissa == 0) {
        *value = negative ? -0.0 : 0.0;
        return true;
    }
    if (exponent < -kMaxDecimalExponent || exponent > kMaxDecimalExponent) return false;

    double v = static_cast<double>(mantissa);
    int64_t e = exponent;
    if (e >= 0) {
        while (e > 22) {
            v *= kPow10[22];
            e -= 22;
        }
        v *= kPow10[e];
    } else {
        // Divides because negative powers of ten are inexact in a double: 5 / 10 gives exactly
        // 0.5. An exponent of -50 is taken in steps of 22, 22 and 6.
        while (e < -22) {
            v /= kPow10[22];
            e += 22;
        }
        v /= kPow10[-e];
    }
    // The exponent limit alone is not enough: 19 digits with exponent 300 exceed the range of a
    // double.
    if (!std::isfinite(v)) return false;
    *value = negative ? -v : v;
    return true;
}

}  // namespace ov

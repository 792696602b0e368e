// appendFixed: writes a number with a fixed count of decimals into the
// hand-built scripts of the display frames, where the framework's JSON writer
// would cost several times the text and the time.
//
// Rules, so that the page always gets a plain JSON number:
// - a non-finite value is written as "0";
// - a negative value gets "-" first (so -0.00001 at 4 decimals is "-0.0000");
// - the magnitude is capped at 1e12 and rounded half up at the last decimal,
//   computed in double: v = floor(min(|x|, 1e12) * 10^decimals + 0.5);
// - the integer part is written in decimal ("0" at least) and, for 1 to 5
//   decimals, "." and exactly that many digits, trailing zeros kept.
// decimals outside 0..5 are clamped. No allocation beyond the string's growth.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace orvane {

inline void appendFixed(std::string& text, double x, int decimals) {
    static constexpr uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000};
    if (!std::isfinite(x)) {
        text += '0';
        return;
    }
    if (x < 0.0) {
        text += '-';
        x = -x;
    }
    decimals = std::clamp(decimals, 0, 5);
    const uint64_t scale = kScales[decimals];
    const uint64_t v = static_cast<uint64_t>(std::floor(std::min(x, 1e12) * static_cast<double>(scale) + 0.5));

    char digits[24];
    int n = 0;
    uint64_t whole = v / scale;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) text += digits[--n];

    if (decimals == 0) return;
    text += '.';
    uint64_t fraction = v % scale;
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    text.append(digits, static_cast<size_t>(decimals));
}

// "[" + the count values, each with appendFixed, joined by "," + "]".
inline void appendFixedList(std::string& text, const float* values, int count, int decimals) {
    text += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        appendFixed(text, values[i], decimals);
    }
    text += ']';
}

}  // namespace orvane

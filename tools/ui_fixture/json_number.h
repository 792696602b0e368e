// Numbers as the fixture writes them: the shortest decimal that reads back as the same double,
// and a fixed-size list of them as a JSON array without spaces.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <string>

namespace ui_fixture {

inline void appendShortestNumber(std::string& out, double v) {
    char digits[32];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

template <std::size_t N>
void appendNumberList(std::string& out, const std::array<double, N>& v) {
    out += '[';
    for (std::size_t a = 0; a < N; ++a) {
        if (a > 0) out += ',';
        appendShortestNumber(out, v[a]);
    }
    out += ']';
}

}  // namespace ui_fixture

#pragma once
// Line and token rules shared by the Scala scale and keyboard-map parsers.
//
// Lines end at "\n", and a "\r" just before it is dropped; the text after the last "\n" is a line
// only when it is not empty. White space is the space and the characters 9..13; in the body of a
// scale and in a keyboard map a NUL counts as white too (nulIsWhite). A comment line is one whose
// first non-white character is "!"; a blank line holds only white space. A line's value is its
// first token: from the first non-white character to the next white space or NUL.
// Everything works on [begin, end) spans of the caller's text: no copies, no allocation, no reads
// outside the given length.
#include <cstddef>
#include <cstdint>

namespace ov {

// The longest scale or keyboard-map text accepted (1 MiB).
constexpr size_t kMaxTuningTextBytes = 1048576;

struct TextSpan {
    const char* begin = nullptr;
    const char* end = nullptr;

    bool empty() const { return begin == end; }
    size_t size() const { return static_cast<size_t>(end - begin); }
};

inline bool isScalaWhite(char c, bool nulIsWhite) {
    return c == ' ' || (c >= 9 && c <= 13) || (nulIsWhite && c == '\0');
}

// Walks the lines of [text, text + length) front to back.
class ScalaLineReader {
public:
    ScalaLineReader(const char* text, size_t length) : p_(text), end_(text + length) {}

    bool next(TextSpan* line) {
        if (p_ >= end_) return false;
        const char* start = p_;
        while (p_ < end_ && *p_ != '\n') ++p_;
        const char* stop = p_;
        if (p_ < end_) {
            ++p_;  // past "\n"
            if (stop > start && stop[-1] == '\r') --stop;
        }
        line->begin = start;
        line->end = stop;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// First non-white character of the line, or its end.
inline const char* skipScalaWhite(TextSpan line, bool nulIsWhite) {
    const char* p = line.begin;
    while (p < line.end && isScalaWhite(*p, nulIsWhite)) ++p;
    return p;
}

inline bool isScalaComment(TextSpan line, bool nulIsWhite) {
    const char* p = skipScalaWhite(line, nulIsWhite);
    return p < line.end && *p == '!';
}

// Neither a comment nor blank: a line that carries a value.
inline bool isScalaValueLine(TextSpan line, bool nulIsWhite) {
    const char* p = skipScalaWhite(line, nulIsWhite);
    return p < line.end && *p != '!';
}

inline TextSpan firstScalaToken(TextSpan line, bool nulIsWhite) {
    TextSpan token;
    token.begin = skipScalaWhite(line, nulIsWhite);
    const char* p = token.begin;
    while (p < line.end && !isScalaWhite(*p, true)) ++p;
    token.end = p;
    return token;
}

// A token of decimal digits only (at least one), accumulated with the value capped at cap.
inline bool readScalaDigits(TextSpan token, int64_t cap, int64_t* value) {
    if (token.empty()) return false;
    int64_t v = 0;
    for (const char* p = token.begin; p < token.end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > cap) v = cap;
    }
    *value = v;
    return true;
}

}  // namespace ov

/*
 * Parses the text of a Scala scale file into pitches in cents and looks up the pitch of a degree.
 * parseScala takes the lines in a fixed order: description, declared count, then that many
 * pitches; a fault in any of these steps clears the scale and leaves a message in the result.
 * Pitches sit at indexes 1 to count, and the last one is the period by which the scale repeats.
 * scaleDegreeCents relies on that layout to extend the scale in both directions.
 */
#include "tuning/scala_scale.h"

#include <cmath>
#include <cstring>

#include "tuning/parse_decimal.h"
#include "tuning/scala_text.h"

namespace ov {

namespace {

constexpr int64_t kRatioTermCap = 1000000000;  // 1e9: numerators, denominators, whole numbers
constexpr int64_t kDeclaredCap = 1000000000;
constexpr double kMaxPitchCents = 1000000.0;

bool fail(ScalaScale* scale, TuningResult* result, const char* message) {
    scale->clear();
    result->ok = false;
    result->message = message;
    return false;
}

bool contains(TextSpan token, char c) {
    for (const char* p = token.begin; p < token.end; ++p) {
        if (*p == c) return true;
    }
    return false;
}

// Trimmed, at most 63 characters kept, anything outside printable ASCII shown as a space. The
// description line is read before the body, where a NUL is an ordinary (unprintable) character.
void copyDescription(TextSpan line, char* out) {
    const char* b = line.begin;
    const char* e = line.end;
    while (b < e && isScalaWhite(*b, false)) ++b;
    while (e > b && isScalaWhite(e[-1], false)) --e;
    size_t n = 0;
    // Testing n + 1 keeps the last byte free for the terminating null.
    for (const char* p = b; p < e && n + 1 < static_cast<size_t>(ScalaScale::kDescriptionSize); ++p, ++n) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out[n] = (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ';
    }
    out[n] = '\0';
}

// One pitch token in cents; returns the message of its failure, or null.
const char* readPitch(TextSpan token, double* cents, TuningResult* result) {
    // A point decides for cents before a slash is looked for. So "2." is 2 cents, "2" is the ratio
    // 2/1 or 1200 cents, and "3.5/2" is refused because the number stops at the slash.
    if (contains(token, '.')) {
        const char* numberEnd = nullptr;
        if (!parseDecimal(token.begin, token.end, cents, &numberEnd) || numberEnd != token.end) {
            return "malformed cents value";
        }
        result->sawCents = true;
    } else if (contains(token, '/')) {
        const char* slash = token.begin;
        while (*slash != '/') ++slash;
        int64_t numerator = 0;
        int64_t denominator = 0;
        if (!readScalaDigits({token.begin, slash}, kRatioTermCap, &numerator) ||
            !readScalaDigits({slash + 1, token.end}, kRatioTermCap, &denominator)) {
            return "malformed ratio";
        }
        // Tested before the division and the logarithm, which need positive terms. A ratio below 1
        // is allowed: 1/2 gives -1200 cents, while 3/2 gives about 701.955.
        if (numerator < 1 || denominator < 1) return "ratio must be positive";
        *cents = 1200.0 * std::log2(static_cast<double>(numerator) / static_cast<double>(denominator));
        result->sawRatio = true;
    } else {
        int64_t whole = 0;
        if (!readScalaDigits(token, kRatioTermCap, &whole)) return "pitch is neither cents nor a ratio";
        if (whole < 1) return "ratio must be positive";
        *cents = 1200.0 * std::log2(static_cast<double>(whole));
    }
    if (!std::isfinite(*cents) || std::fabs(*cents) > kMaxPitchCents) return "pitch value out of range";
    return nullptr;
}

}  // namespace

bool parseScala(const char* text, size_t length, ScalaScale* scale, TuningResult* result) {
    if (scale == nullptr || result == nullptr) return false;
    scale->clear();
    result->ok = false;
    result->message = nullptr;
    result->degrees = 0;
    result->declared = 0;
    result->sawCents = false;
    result->sawRatio = false;

    if (text == nullptr) return fail(scale, result, "no text");
    if (length == 0) return fail(scale, result, "empty file");
    if (length > kMaxTuningTextBytes) return fail(scale, result, "file too large");

    ScalaLineReader lines(text, length);
    TextSpan line;

    // The description is the first line that is not a comment; a blank one gives an empty text.
    bool found = false;
    while (lines.next(&line)) {
        if (!isScalaComment(line, false)) {
            found = true;
            break;
        }
    }
    if (!found) return fail(scale, result, "no description line");
    copyDescription(line, scale->description);

    found = false;
    while (lines.next(&line)) {
        if (isScalaValueLine(line, true)) {
            found = true;
            break;
        }
    }
    if (!found) return fail(scale, result, "no note count line");
    int64_t declared = 0;
    if (!readScalaDigits(firstScalaToken(line, true), kDeclaredCap, &declared)) {
        return fail(scale, result, "note count is not a number");
    }
    // Stored before the limits are checked, so the result shows the declared count even when it is
    // refused.
    result->declared = static_cast<int32_t>(declared);
    if (declared < 1) return fail(scale, result, "scale declares no degrees");
    // Bounds the index that the pitch loop below writes to.
    if (declared > ScalaScale::kMaxDegrees) return fail(scale, result, "scale has too many degrees");

    int32_t read = 0;
    // The count is tested first, so the loop stops right after the last declared pitch and further
    // lines are ignored.
    while (read < declared && lines.next(&line)) {
        if (!isScalaValueLine(line, true)) continue;
        double cents = 0.0;
        if (const char* message = readPitch(firstScalaToken(line, true), &cents, result)) {
            return fail(scale, result, message);
        }
        // Incremented first, so pitches start at index 1. The starting note, at 0 cents, is not
        // listed in the file, and scaleDegreeCents supplies it without reading index 0.
        scale->cents[++read] = cents;
    }
    if (read < declared) return fail(scale, result, "fewer pitch lines than the file declares");

    scale->count = read;
    scale->valid = true;
    result->degrees = read;
    result->ok = true;
    return true;
}

bool parseScalaText(const char* text, ScalaScale* scale, TuningResult* result) {
    size_t length = 0;
    if (text != nullptr) {
        // Looks one byte past the size limit and no further. If no null turns up, the length is
        // the limit plus one and parseScala answers "file too large". A null text keeps length 0
        // but is reported as "no text", since that test comes first.
        const void* nul = std::memchr(text, '\0', kMaxTuningTextBytes + 1);
        length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : kMaxTuningTextBytes + 1;
    }
    return parseScala(text, length, scale, result);
}

// Gives the pitch relative to degree 0, for negative indexes too. A scale whose count is out of
// range gives 0.
double scaleDegreeCents(const ScalaScale& scale, int64_t degreeIndex) {
    const int64_t n = scale.count;
    if (n < 1 || n > ScalaScale::kMaxDegrees) return 0.0;
    int64_t periods = degreeIndex / n;
    // C++ division rounds towards zero, so a negative remainder needs one period less. With 12
    // degrees, index -1 gives period -1 and degree 11, so the result is cents[11] - cents[12];
    // index -12 divides evenly and stays at period -1.
    if (degreeIndex % n != 0 && degreeIndex < 0) --periods;  // floor division
    const int64_t degree = degreeIndex - periods * n;
    return static_cast<double>(periods) * scale.cents[n] + (degree == 0 ? 0.0 : scale.cents[degree]);
}

}  // namespace ov

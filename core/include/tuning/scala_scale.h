#pragma once
// A Scala scale: degree 0 at 0 cents and `count` further pitches in cents above it; the last one
// is the period at which the scale repeats (usually the octave). Parsed from ".scl" text or built
// as an equal division, then resolved onto the keys through a keyboard map (scala_tuning.h).
//
// Text layout read by parseScala: comment lines ("!" first), one description line (the first
// non-comment line, may be blank), the degree count, then one pitch per line, each the line's
// first token: cents when it contains "." (701.955, -100.0), a ratio n/d (3/2), or a whole
// number n meaning n/1. Lines after the last declared pitch are ignored.
// Limits: 1048576 bytes of text, 1..1024 degrees, pitches within +-1000000 cents, ratio terms
// capped at 1e9. One pass over the text, no allocation; the record is about 8 KiB.
#include <cstddef>
#include <cstdint>

#include "tuning/scala_text.h"
#include "tuning/tuning_result.h"

namespace ov {

struct ScalaScale {
    static constexpr int32_t kMaxDegrees = 1024;
    static constexpr int32_t kDescriptionSize = 64;

    int32_t count = 0;                   // degrees, 1..1024 when valid
    double cents[kMaxDegrees + 1] = {};  // cents[k] = degree k above degree 0; cents[0] is 0
    char description[kDescriptionSize] = {};  // printable ASCII, NUL-terminated, shown nowhere
    bool valid = false;

    void clear() { *this = ScalaScale{}; }
};

// Parses length bytes of scale text. Clears *scale first, so a failure leaves it empty and
// invalid. Writes ok, message, degrees, declared, sawCents and sawRatio of *result; on failure
// message is one of: "no text", "empty file", "file too large", "no description line",
// "no note count line", "note count is not a number", "scale declares no degrees",
// "scale has too many degrees", "malformed cents value", "malformed ratio",
// "ratio must be positive", "pitch is neither cents nor a ratio", "pitch value out of range",
// "fewer pitch lines than the file declares".
bool parseScala(const char* text, size_t length, ScalaScale* scale, TuningResult* result);

// Same for NUL-terminated text; measuring stops after kMaxTuningTextBytes + 1 bytes, so an
// unterminated or over-long text is refused as too large without reading further.
bool parseScalaText(const char* text, ScalaScale* scale, TuningResult* result);

// Cents of degree index i (any integer, negative below degree 0): with N degrees,
// floor(i / N) periods plus the pitch of degree i mod N. 0 for a scale without degrees.
double scaleDegreeCents(const ScalaScale& scale, int64_t degreeIndex);

}  // namespace ov

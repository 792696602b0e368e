#pragma once
// Locale-independent reader of one decimal number, shared by the tuning-text parsers.
//
// Grammar, read from [begin, end): leading white space (space, 9..13), an optional sign, digits
// with an optional "." and fraction (at least one digit in all), then an optional exponent
// "e"/"E" with optional sign and at least one digit (without a digit the "e" is left unread).
// The first 19 significant digits are accumulated exactly in 64 bits; further integer digits only
// raise the decimal exponent and further fraction digits are dropped. The exponent's digits are
// capped at 100000 while read. A non-zero mantissa needs a decimal exponent in -300..300 and a
// finite result; zero always reads. Hexadecimal, "inf" and "nan" spellings are not numbers.
// Exact for up to 15 significant digits and |exponent| <= 22 (one correctly rounded multiply or
// divide by a power of ten); beyond that a few units in the last place.
// Cost: one pass over the digits, no allocation; never reads outside [begin, end).

namespace ov {

// Returns true and writes *value when a number starts at begin (after white space). *numberEnd
// (may be null) receives the first character after the number, also on failure; callers decide
// whether the number had to fill the whole token.
bool parseDecimal(const char* begin, const char* end, double* value, const char** numberEnd);

}  // namespace ov

/*
 * Turns tuning text made of bracketed sections and "key = value" lines into one frequency in Hz
 * per key. loadTun walks the text once, line by line, and collects what it reads in a TunState,
 * which holds three candidate tunings side by side, each starting as 12-tone equal temperament.
 * Only after the walk does it choose one: functional before exact before plain, whatever order the
 * sections came in. The chosen frequencies are checked in a local array before they are copied to
 * the table. Within the functional section line order matters, since each formula reads the
 * frequencies as they stand at that moment.
 */
#include "tuning/anamark_tun.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "tuning/parse_decimal.h"

namespace ov {

namespace {

constexpr int32_t kKeys = NoteFrequencyTable::kKeys;
constexpr int kMaxNameChars = 31;
constexpr int kMaxNumberChars = 63;
constexpr int32_t kNoteDigitCap = 100000;
constexpr double kKeyZeroHz = 8.175798915643707;  // key 0 of 12-tone equal temperament at A = 440 Hz

enum class Section { None, ScaleBegin, Info, Assignment, Tuning, ExactTuning, FunctionalTuning, Mapping, Ignored };

bool isTunWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// White space removed, A-Z folded, at most 31 characters kept; returns the length.
int normaliseName(const char* begin, const char* end, char* out) {
    // The output has no terminating null; callers work from the returned length. White space is
    // dropped before it counts towards the cap. A null end means that begin is a null-terminated
    // string.
    int n = 0;
    for (const char* p = begin; (end == nullptr ? *p != '\0' : p < end) && n < kMaxNameChars; ++p) {
        if (!isTunWhite(*p)) out[n++] = foldCase(*p);
    }
    return n;
}

// A key "note" + optional white space + digits to the key's end, naming key 0..127.
bool readNoteKey(const char* begin, const char* end, int32_t* key) {
    const char* note = "note";
    const char* p = begin;
    for (int i = 0; i < 4; ++i, ++p) {
        if (p >= end || foldCase(*p) != note[i]) return false;
    }
    while (p < end && isTunWhite(*p)) ++p;
    if (p >= end) return false;
    int32_t value = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        // Stops a long run of digits before it overflows: value is at most 100000 when the loop
        // goes on, so the next step reaches at most 1000009. Leading zeros do not raise it, so
        // "note 007" is key 7.
        if (value > kNoteDigitCap) return false;
    }
    if (value > kKeys - 1) return false;
    *key = value;
    return true;
}

// A number from the first 63 characters of [begin, end), followed by nothing but white space.
bool readTunNumber(const char* begin, const char* end, double* value) {
    if (begin >= end) return false;
    if (end - begin > kMaxNumberChars) end = begin + kMaxNumberChars;
    const char* numberEnd = nullptr;
    if (!parseDecimal(begin, end, value, &numberEnd)) return false;
    // Trailing text refuses the number: "440 Hz" fails, while "440" followed by spaces gives 440.
    for (const char* p = numberEnd; p < end; ++p) {
        if (!isTunWhite(*p)) return false;
    }
    return std::isfinite(*value);
}

Section sectionOf(const char* begin, const char* end) {
    struct Header {
        const char* name;
        Section section;
    };
    static constexpr Header kHeaders[] = {
        {"ScaleBegin", Section::ScaleBegin},
        {"ScaleEnd", Section::Ignored},
        {"Info", Section::Info},
        {"Assignment", Section::Assignment},
        {"Tuning", Section::Tuning},
        {"ExactTuning", Section::ExactTuning},
        {"FunctionalTuning", Section::FunctionalTuning},
        {"Mapping", Section::Mapping},
    };
    // Names are compared whole, so "[Exact Tuning]" cannot be taken for Tuning. A header that
    // matches nothing becomes Ignored, as ScaleEnd does, and its lines are dropped until the next
    // header.
    for (const Header& h : kHeaders) {
        if (matchTunKey(begin, end, h.name)) return h.section;
    }
    return Section::Ignored;
}

// Working values for one load, kept apart by section so that the choice can wait until the end of
// the text. The Set arrays mark the keys a line has given, which tells a given value from a
// default and counts a repeated key once.
struct TunState {
    double tuningCents[kKeys];
    double exactCents[kKeys];
    double functionalHz[kKeys];
    bool tuningSet[kKeys] = {};
    bool exactSet[kKeys] = {};
    bool functionalSet[kKeys] = {};
    // The frequency of 0 cents in the exact section. BaseFreq replaces it; the plain section does
    // not use it.
    double baseHz = kKeyZeroHz;
    // Stays -1 until an exact key is read; loadTun extends the exact scale upwards from this key.
    int32_t highestExact = -1;

    TunState() {
        // Keys the text leaves out keep these values: 100 cents per key, or in Hz key 69 = 440 and
        // key 81 = 880.
        for (int32_t k = 0; k < kKeys; ++k) {
            tuningCents[k] = 100.0 * k;
            exactCents[k] = 100.0 * k;
            functionalHz[k] = 440.0 * std::exp2((k - 69) / 12.0);
        }
    }
};

// InitEqual = (note, Hz): 12-tone equal temperament through that key and frequency. A note that
// does not read is 69; a frequency that does not read or is missing is 440; a frequency of 0 or
// below drops the line.
void applyInitEqual(const char* begin, const char* end, TunState* s) {
    while (begin < end && (*begin == '(' || isTunWhite(*begin))) ++begin;
    // For "(60, 260)" the note is the text up to the comma and the frequency the text from there
    // to the bracket. Key 72 then gets 260 * 2^((72 - 60) / 12) = 520.
    const char* comma = begin;
    while (comma < end && *comma != ',') ++comma;
    double note = 69.0;
    if (!readTunNumber(begin, comma, &note)) note = 69.0;
    double hz = 440.0;
    if (comma < end) {
        const char* freqBegin = comma + 1;
        const char* freqEnd = freqBegin;
        while (freqEnd < end && *freqEnd != ')') ++freqEnd;
        double value = 0.0;
        if (readTunNumber(freqBegin, freqEnd, &value)) {
            if (value <= 0.0) return;
            hz = value;
        }
    }
    // Overwrites every key, so a note line keeps its effect only if it comes after this one.
    // functionalSet is left alone: InitEqual by itself does not make loadTun choose the functional
    // section.
    for (int32_t k = 0; k < kKeys; ++k) s->functionalHz[k] = hz * std::exp2((k - note) / 12.0);
}

// note N = expression: terms "#" base, "%" cents, "*" multiplier, "/" divisor, "+" offset, each a
// number or a key reference ("=" absolute, ">" relative to N) to a frequency computed so far.
// The key sounds 2^(cents / 1200) * (multiplier / divisor * base) + offset.
void applyFunctionalNote(int32_t key, const char* begin, const char* end, TunState* s) {
    // Strips one pair of surrounding quotes; the length test keeps a lone quote from serving as
    // both ends.
    if (end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    // Without a "#" term the key's present frequency is the base, so "%50" alone raises it by 50
    // cents. A repeated operator keeps its last value. Example for key 76 with key 69 at 440:
    // "#=69 *3 /2" gives 3 / 2 * 440 = 660 Hz.
    double base = s->functionalHz[key];
    double cents = 0.0;
    double multiplier = 1.0;
    double divisor = 1.0;
    double offset = 0.0;
    const char* p = begin;
    while (p < end) {
        const char op = *p++;
        // Characters that start no term are stepped over one at a time, so separators between
        // terms need no handling of their own.
        if (op != '#' && op != '%' && op != '*' && op != '+' && op != '/') continue;
        while (p < end && isTunWhite(*p)) ++p;
        char reference = 0;
        if (p < end && (*p == '=' || *p == '>')) reference = *p++;
        while (p < end && isTunWhite(*p)) ++p;
        // The number's extent: sign, digits and points, exponent with sign and digits.
        const char* numberBegin = p;
        // A sign is taken only here or after the exponent letter, so in "#440+5" the plus ends the
        // first number and starts the offset term.
        if (p < end && (*p == '+' || *p == '-')) ++p;
        while (p < end && ((*p >= '0' && *p <= '9') || *p == '.')) ++p;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            while (p < end && *p >= '0' && *p <= '9') ++p;
        }
        double value = 0.0;
        const char* numberEnd = nullptr;
        // A term whose number does not read in full is skipped, and the default or earlier value
        // stays.
        if (!parseDecimal(numberBegin, p, &value, &numberEnd) || numberEnd != p) continue;
        if (reference != 0) {
            // The key is worked out in doubles and clamped before the cast, so a huge number
            // cannot overflow the conversion. For key 60, ">-12" is key 48; for key 5 it comes to
            // -7 and becomes key 0.
            double target = std::trunc(value) + (reference == '>' ? key : 0);
            if (target < 0.0) target = 0.0;
            if (target > kKeys - 1) target = kKeys - 1;
            value = s->functionalHz[static_cast<int32_t>(target)];
        }
        switch (op) {
            case '#': base = value; break;
            case '%': cents = value; break;
            case '*': multiplier = value; break;
            case '+': offset = value; break;
            default: divisor = value; break;
        }
    }
    // A zero divisor counts as 1, which avoids a division by zero below.
    if (divisor == 0.0) divisor = 1.0;
    s->functionalHz[key] = std::exp2(cents / 1200.0) * (multiplier / divisor * base) + offset;
    // Set even if no term was read; the key then keeps its frequency but counts towards the
    // degrees.
    s->functionalSet[key] = true;
}

int32_t countSet(const bool* set) {
    int32_t n = 0;
    for (int32_t k = 0; k < kKeys; ++k) n += set[k] ? 1 : 0;
    return n;
}

bool fail(NoteFrequencyTable* table, TuningResult* result, const char* message) {
    table->clear();
    result->ok = false;
    result->message = message;
    return false;
}

}  // namespace

// Compares a stretch of text with a null-terminated name, ignoring case and white space, so "exact
// tuning" equals "ExactTuning". The names this file passes are shorter than the 31-character cap,
// so a key cut at the cap cannot match one of them.
bool matchTunKey(const char* keyBegin, const char* keyEnd, const char* name) {
    if (keyBegin == nullptr || keyEnd == nullptr || name == nullptr) return false;
    char a[kMaxNameChars];
    char b[kMaxNameChars];
    const int na = normaliseName(keyBegin, keyEnd, a);
    const int nb = normaliseName(name, nullptr, b);
    if (na != nb) return false;
    for (int i = 0; i < na; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Without a table or a result there is nowhere to report, so that case only returns false. Any
// other failure clears the table and leaves a message in the result.
bool loadTun(const char* text, NoteFrequencyTable* table, TuningResult* result) {
    if (table == nullptr || result == nullptr) return false;
    result->ok = false;
    result->message = nullptr;
    result->degrees = 0;
    result->formatVersion = 0;
    result->sawTuning = false;
    result->sawExactTuning = false;
    result->sawFunctionalTuning = false;
    result->sawMapping = false;
    result->sawAssignment = false;
    result->periodExtended = false;
    if (text == nullptr) return fail(table, result, "no text");

    TunState s;
    Section section = Section::None;
    int scaleBegins = 0;
    const char* p = text;
    bool secondScale = false;
    while (*p != '\0' && !secondScale) {
        const char* begin = p;
        while (*p != '\0' && *p != '\n') ++p;
        const char* end = p;
        if (*p == '\n') ++p;

        // The comment is cut off before anything else is looked at, so a line holding only a
        // comment ends up empty and is skipped. The trimming that follows also removes the
        // carriage return of a CRLF line ending.
        for (const char* c = begin; c < end; ++c) {
            if (*c == ';') {
                end = c;
                break;
            }
        }
        while (begin < end && isTunWhite(*begin)) ++begin;
        while (end > begin && isTunWhite(end[-1])) --end;
        if (begin == end) continue;

        if (*begin == '[') {
            // A header without "]" runs to the end of the line.
            const char* close = begin + 1;
            while (close < end && *close != ']') ++close;
            section = sectionOf(begin + 1, close);
            switch (section) {
                case Section::ScaleBegin:
                    // The second ScaleBegin ends the loop, so later sections set neither flags nor
                    // values. Text without any ScaleBegin is read all the same.
                    secondScale = ++scaleBegins > 1;  // only the first scale of a file is read
                    break;
                case Section::Assignment: result->sawAssignment = true; break;
                case Section::Tuning: result->sawTuning = true; break;
                case Section::ExactTuning: result->sawExactTuning = true; break;
                case Section::FunctionalTuning: result->sawFunctionalTuning = true; break;
                case Section::Mapping: result->sawMapping = true; break;
                default: break;
            }
            continue;
        }

        const char* equals = begin;
        while (equals < end && *equals != '=') ++equals;
        if (equals == end) continue;
        const char* keyEnd = equals;
        while (keyEnd > begin && isTunWhite(keyEnd[-1])) --keyEnd;
        const char* valueBegin = equals + 1;
        while (valueBegin < end && isTunWhite(*valueBegin)) ++valueBegin;
        const char* valueEnd = end;

        int32_t key = -1;
        // An out-of-range key such as "note 200" is not a note here; it matches no other name
        // below either and is dropped.
        const bool isNote = readNoteKey(begin, keyEnd, &key);
        double value = 0.0;
        switch (section) {
            case Section::ScaleBegin:
                if (matchTunKey(begin, keyEnd, "FormatVersion") && readTunNumber(valueBegin, valueEnd, &value)) {
                    // Clamped first: a hostile value must not overflow the conversion.
                    value = std::fmax(std::fmin(value, static_cast<double>(INT32_MAX)), static_cast<double>(INT32_MIN));
                    result->formatVersion = static_cast<int32_t>(value);
                }
                break;
            case Section::Tuning:
                if (isNote && readTunNumber(valueBegin, valueEnd, &value)) {
                    s.tuningCents[key] = value;
                    s.tuningSet[key] = true;
                }
                break;
            case Section::ExactTuning:
                if (isNote) {
                    if (readTunNumber(valueBegin, valueEnd, &value)) {
                        s.exactCents[key] = value;
                        s.exactSet[key] = true;
                        if (key > s.highestExact) s.highestExact = key;
                    }
                } else if (matchTunKey(begin, keyEnd, "BaseFreq") && readTunNumber(valueBegin, valueEnd, &value) &&
                           value > 0.0) {
                    s.baseHz = value;
                }
                break;
            case Section::FunctionalTuning:
                if (isNote) {
                    applyFunctionalNote(key, valueBegin, valueEnd, &s);
                } else if (matchTunKey(begin, keyEnd, "InitEqual")) {
                    applyInitEqual(valueBegin, valueEnd, &s);
                }
                break;
            default: break;
        }
    }

    double hz[kKeys];
    const int32_t functionalNotes = countSet(s.functionalSet);
    const int32_t exactNotes = countSet(s.exactSet);
    // The functional and exact sections need at least one key of their own; a header alone falls
    // through to the next choice. [Tuning] needs only its header, and without keys it yields equal
    // temperament with 0 degrees.
    if (result->sawFunctionalTuning && functionalNotes > 0) {
        for (int32_t k = 0; k < kKeys; ++k) hz[k] = s.functionalHz[k];
        result->degrees = functionalNotes;
    } else if (result->sawExactTuning && exactNotes > 0) {
        // The keys above the highest one given repeat the scale, one period of cents(h) at a
        // time; built upward, so each period rests on the one below.
        const int32_t h = s.highestExact;
        // With h = 12, cents(12) = 1200 and cents(7) = 702, key 19 gets 1902, and key 25 builds on
        // key 13, filled earlier in this loop. h = 0 is left out because k - h would be k itself,
        // and above the last key there is nothing to fill.
        if (h >= 1 && h <= kKeys - 2) {
            for (int32_t k = h + 1; k < kKeys; ++k) s.exactCents[k] = s.exactCents[h] + s.exactCents[k - h];
        }
        result->periodExtended = true;
        for (int32_t k = 0; k < kKeys; ++k) hz[k] = s.baseHz * std::exp2(s.exactCents[k] / 1200.0);
        result->degrees = exactNotes;
    } else if (result->sawTuning) {
        for (int32_t k = 0; k < kKeys; ++k) hz[k] = kKeyZeroHz * std::exp2(s.tuningCents[k] / 1200.0);
        result->degrees = countSet(s.tuningSet);
    } else {
        return fail(table, result, "no [Tuning], [Exact Tuning] or [Functional Tuning] section");
    }

    // Finite and a normal positive number: a subnormal Hz value would only carry denormals into
    // the oscillators.
    for (int32_t k = 0; k < kKeys; ++k) {
        // The second test also catches zero and negative values, which a "+" offset in a formula
        // can produce.
        if (!std::isfinite(hz[k]) || hz[k] < DBL_MIN) {
            return fail(table, result, "resolved a non-finite or non-positive frequency");
        }
    }
    // Reached only when every key has passed the check, so no partly resolved tuning is stored.
    for (int32_t k = 0; k < kKeys; ++k) table->hz[k] = hz[k];
    table->isDefault = false;
    table->resolved = true;
    result->ok = true;
    return true;
}

}  // namespace ov

// libFuzzer entry for the patch-file reader (see CMakeLists.txt here). Any
// broken invariant stops the run with a trap, which libFuzzer reports with the
// input that caused it.
#include "patches/PatchFileReader.h"
#include "patches/PatchJson.h"
#include "patches/PatchRules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Feeds each input to the patch parser and checks the outcome. A refused input must carry one of
// the known error texts. An accepted one is written back as single-line JSON, which must pass a
// small strict parser here, match the recorded byte count, and parse again to an equal document.
// The strict parser's functions share one cursor, passed by reference and moved forward over
// NUL-terminated text; after a false result its position means nothing.
bool hasKnownRefusal(const juce::String& error)
{
    for (const auto* prefix : { "empty file", "read back empty (", "not JSON: ", "not a JSON object", "larger than 4 MB" })
        if (error.startsWith(prefix))
            return true;
    return false;
}

// Strict JSON as a browser reads it: no raw control characters in strings,
// only the standard escapes, plain numbers.
bool strictJson(const char*& s, int depth);

void space(const char*& s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
        ++s;
}

// Expects the cursor on the opening quote and leaves it just past the closing one.
bool strictString(const char*& s)
{
    for (++s;;) {
        // Unsigned, since UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // refused below as control characters.
        const auto c = static_cast<unsigned char>(*s++);
        if (c == '"')
            return true;
        // Also catches the terminating NUL, so an unclosed string ends here.
        if (c < 0x20)
            return false;
        if (c == '\\') {
            const char e = *s++;
            if (e == 'u') {
                // A NUL is no hex digit, so a cut-off escape fails before the cursor can pass the
                // end.
                for (int i = 0; i < 4; ++i, ++s)
                    if (juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(*s)) < 0)
                        return false;
            } else if (e == 0 || juce::String("\"\\/bfnrt").indexOfChar(static_cast<juce::juce_wchar>(e)) < 0) {
                return false;
            }
        }
    }
}

bool strictJson(const char*& s, int depth)
{
    // Bounds the recursion; the outermost value is at depth 0.
    if (depth > 1000)
        return false;
    space(s);
    if (*s == '"')
        return strictString(s);
    if (*s == '{' || *s == '[') {
        const char close = *s == '{' ? '}' : ']';
        ++s;
        space(s);
        // Empty containers are accepted only here, so the loop can demand a value after each
        // comma: "[1,]" fails.
        if (*s == close)
            return ++s, true;
        for (;;) {
            if (close == '}') {
                if (*s != '"' || !strictString(s))
                    return false;
                space(s);
                if (*s++ != ':')
                    return false;
            }
            if (!strictJson(s, depth + 1))
                return false;
            space(s);
            if (*s == ',') {
                ++s;
                // The key test at the top of the loop looks for a quote without skipping blanks
                // itself.
                space(s);
                continue;
            }
            return *s++ == close;
        }
    }
    for (const auto* word : { "true", "false", "null" })
        if (juce::String(s).startsWith(word))
            return s += juce::String(word).length(), true;
    const char* start = s;
    if (*s == '-')
        ++s;
    // A leading zero stands alone: in "01" the cursor stops at the 1, which the caller then
    // refuses.
    if (*s == '0')
        ++s;
    else
        while (*s >= '0' && *s <= '9')
            ++s;
    if (*s == '.')
        for (++s; *s >= '0' && *s <= '9'; ++s) {
        }
    if (*s == 'e' || *s == 'E') {
        ++s;
        if (*s == '+' || *s == '-')
            ++s;
        while (*s >= '0' && *s <= '9')
            ++s;
    }
    // Refuses text where nothing was consumed, and numbers cut short such as "-", "1." or "1e+".
    return s != start && s[-1] >= '0' && s[-1] <= '9';
}

// Same document: structure, member order, strings, integers and
// floating-point values exact.
bool sameJson(const juce::var& a, const juce::var& b)
{
    if (a.isDouble() || b.isDouble()) {
        const double x = a, y = b;
        // A non-finite number may come back as null, so a void on either side counts as a match.
        if (!std::isfinite(x) || !std::isfinite(y))
            return a.isVoid() || b.isVoid() || x == y;
        // A double that returns as an integer fails even at equal value; signbit separates -0.0
        // from 0.0, which compare equal.
        return a.isDouble() == b.isDouble() && x == y && std::signbit(x) == std::signbit(y);
    }
    if (auto* oa = a.getDynamicObject()) {
        auto* ob = b.getDynamicObject();
        if (ob == nullptr || oa->getProperties().size() != ob->getProperties().size())
            return false;
        // Compared by index, so the same members in another order differ.
        for (int i = 0; i < oa->getProperties().size(); ++i)
            if (toSingleLineJson(oa->getProperties().getName(i).toString())
                    != toSingleLineJson(ob->getProperties().getName(i).toString())
                || !sameJson(oa->getProperties().getValueAt(i), ob->getProperties().getValueAt(i)))
                return false;
        return true;
    }
    if (auto* xa = a.getArray()) {
        auto* xb = b.getArray();
        if (xb == nullptr || xa->size() != xb->size())
            return false;
        for (int i = 0; i < xa->size(); ++i)
            if (!sameJson(xa->getReference(i), xb->getReference(i)))
                return false;
        return true;
    }
    // Strings as written: JUCE reads an escaped surrogate pair as two code
    // points and writes them back as the same pair, so only the text compares.
    return a.isVoid() == b.isVoid() && a.isBool() == b.isBool() && a.isString() == b.isString()
           && toSingleLineJson(a) == toSingleLineJson(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PatchEntry entry;
    entry.file = "fuzz.json";
    entry.size = static_cast<juce::int64>(size);
    parsePatchBytes(entry, data, size);
    if (!entry.ok) {
        if (!hasKnownRefusal(entry.error))
            __builtin_trap();
        return 0;
    }
    const auto text = toSingleLineJson(entry.patch);
    const char* p = text.toRawUTF8();
    juce::var again;
    // The order matters: strictJson moves p to the end of the value, and only then can the next
    // test show that nothing but blanks follows.
    const bool good = entry.patch.getDynamicObject() != nullptr && isValidPatchId(entry.id)
                      && entry.patch["id"].toString() == entry.id
                      && static_cast<int>(text.getNumBytesAsUTF8()) == entry.jsonBytes && strictJson(p, 0)
                      && (space(p), *p == 0)
                      && parseJsonBytes(text.toRawUTF8(), text.getNumBytesAsUTF8(), again).wasOk()
                      && sameJson(again, entry.patch);
    if (!good)
        __builtin_trap();
    return 0;
}

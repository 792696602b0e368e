#include "patches/PatchJson.h"

#include <limits>

namespace {

// JUCE's number reader accumulates the integer part in a signed 64-bit value
// and the exponent in a signed int without overflow checks; these bounds keep
// both inside their types.
constexpr int kMaxIntegerDigits = 18;
constexpr int kMaxExponentDigits = 9;

bool isJsonSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Walks the text the way JUCE's parser will, outside and inside strings, and
// refuses what would hurt it: nesting beyond kMaxJsonDepth, numbers whose
// digits overflow its accumulators, and a minus sign not followed by a digit
// (its number reader would then step past the end of the text). For a text
// that opens with an object or array it also refuses anything but white space
// after the closing bracket.
juce::Result scanStructure(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n && isJsonSpace(s[i]))
        ++i;
    const bool topIsContainer = i < n && (s[i] == '{' || s[i] == '[');
    int depth = 0;
    bool ended = false;
    unsigned char quote = 0;
    for (; i < n; ++i) {
        const unsigned char c = s[i];
        if (quote != 0) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (ended) {
            if (!isJsonSpace(c))
                return juce::Result::fail("unexpected text after the end of the value");
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '{':
        case '[':
            if (++depth > kMaxJsonDepth)
                return juce::Result::fail("nested deeper than " + juce::String(kMaxJsonDepth) + " levels");
            break;
        case '}':
        case ']':
            if (depth > 0 && --depth == 0 && topIsContainer)
                ended = true;
            break;
        case '-': {
            size_t j = i + 1;
            while (j < n && isJsonSpace(s[j]))
                ++j;
            if (j >= n || !isDigit(s[j]))
                return juce::Result::fail("a minus sign must be followed by a digit");
            break;
        }
        default:
            if (isDigit(c)) {
                size_t j = i;
                while (j < n && isDigit(s[j]))
                    ++j;
                if (j - i > static_cast<size_t>(kMaxIntegerDigits))
                    return juce::Result::fail("a number has more than " + juce::String(kMaxIntegerDigits)
                                              + " integer digits");
                if (j < n && s[j] == '.')
                    for (++j; j < n && isDigit(s[j]); ++j) {
                    }
                if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                    ++j;
                    if (j < n && (s[j] == '+' || s[j] == '-'))
                        ++j;
                    while (j < n && s[j] == '0')
                        ++j;
                    const size_t first = j;
                    while (j < n && isDigit(s[j]))
                        ++j;
                    if (j - first > static_cast<size_t>(kMaxExponentDigits))
                        return juce::Result::fail("a number's exponent has more than "
                                                  + juce::String(kMaxExponentDigits) + " digits");
                }
                i = j - 1;
            }
            break;
        }
    }
    return juce::Result::ok();
}

// JUCE writes U+0007 as "\a", which JSON does not know; every other escape it
// writes is standard. Rewrites those escapes as "\u0007".
juce::String repairEscapes(const juce::String& text)
{
    if (!text.contains("\\a"))
        return text;
    juce::MemoryOutputStream out;
    bool inString = false;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p) {
        const char c = *p;
        if (inString && c == '\\') {
            const char next = p[1];
            if (next == 'a') {
                out << "\\u0007";
            } else {
                out.writeByte(c);
                if (next != 0)
                    out.writeByte(next);
            }
            if (next != 0)
                ++p;
            continue;
        }
        if (c == '"')
            inString = !inString;
        out.writeByte(c);
    }
    return out.toUTF8();
}

} // namespace

bool isCleanUtf8(const void* data, size_t numBytes)
{
    const auto* s = static_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < numBytes) {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        juce::uint32 cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (numBytes - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = s[i + static_cast<size_t>(k)];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

juce::Result parseJsonBytes(const void* data, size_t numBytes, juce::var& out)
{
    out = juce::var();
    const auto* s = static_cast<const unsigned char*>(data);
    if (numBytes >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        s += 3;
        numBytes -= 3;
    }
    if (numBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return juce::Result::fail("the text is too long");
    if (!isCleanUtf8(s, numBytes))
        return juce::Result::fail("the text is not UTF-8");
    if (auto r = scanStructure(s, numBytes); r.failed())
        return r;

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(s), static_cast<int>(numBytes));
    const auto first = text.trimStart();
    if (first.startsWithChar('{') || first.startsWithChar('['))
        return juce::JSON::parse(text, out);

    // JUCE's parser only takes an object or an array at the top; any other
    // value is read as the single element of an array around it.
    juce::var wrapped;
    if (auto r = juce::JSON::parse("[" + text + "]", wrapped); r.failed())
        return r;
    if (wrapped.size() != 1)
        return juce::Result::fail("expected one value");
    out = wrapped[0];
    return juce::Result::ok();
}

juce::String toSingleLineJson(const juce::var& value)
{
    return repairEscapes(juce::JSON::toString(value, true, 15));
}

juce::String toMultiLineJson(const juce::var& value)
{
    return repairEscapes(juce::JSON::toString(value, false, 15).removeCharacters("\r"));
}

juce::var shallowCopyObject(const juce::var& object)
{
    if (auto* o = object.getDynamicObject())
        return juce::var(new juce::DynamicObject(*o));
    return juce::var(new juce::DynamicObject());
}

void setMember(juce::var& object, const juce::Identifier& key, const juce::var& value)
{
    if (auto* o = object.getDynamicObject())
        o->setProperty(key, value);
}

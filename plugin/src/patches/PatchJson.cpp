#include "patches/PatchJson.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bounds on a number's integer digits (kept inside a signed 64-bit value) and
// its exponent's digits.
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

bool readDouble(const char* b, const char* e, double& v);

// The numbers of a text, read exactly. JUCE's own number reader rounds some
// decimal texts to a neighbouring double ("0.07e-3" to 6.9999999999999994e-05),
// so the scan reads each number itself with std::from_chars and hands JUCE's
// parser its position in this list instead (1 for the first, as an integer,
// which that parser reads exactly and negates after a minus sign); restore()
// then puts the values in their places.
struct NumberTable {
    std::vector<juce::var> values;

    // Reads one number token (digits, an optional fraction, an optional
    // exponent, no sign). An integer becomes an int, or an int64 past 31 bits,
    // as JUCE's reader makes it; anything else a double.
    bool add(const unsigned char* first, const unsigned char* last, bool integer)
    {
        const auto* b = reinterpret_cast<const char*>(first);
        const auto* e = reinterpret_cast<const char*>(last);
        if (integer) {
            juce::int64 v = 0;
            const auto [end, ec] = std::from_chars(b, e, v);
            if (ec != std::errc() || end != e)
                return false;
            values.push_back((v >> 31) != 0 ? juce::var(v) : juce::var(static_cast<int>(v)));
            return true;
        }
        double v = 0.0;
        // Too small for a double reads as zero, too large as infinity (written back as null).
        if (!readDouble(b, e, v))
            return false;
        values.push_back(v);
        return true;
    }

    // Replaces every position JUCE's parser read with the number it stands for.
    bool restore(juce::var& v) const
    {
        if (v.isInt() || v.isInt64()) {
            const auto position = static_cast<juce::int64>(v);
            const auto index = (position < 0 ? -position : position) - 1;
            if (index < 0 || index >= static_cast<juce::int64>(values.size()))
                return false;
            const juce::var& n = values[static_cast<size_t>(index)];
            if (position > 0)
                v = n;
            else if (n.isDouble())
                v = -static_cast<double>(n);
            else if (n.isInt64())
                v = -static_cast<juce::int64>(n);
            else
                v = -static_cast<int>(n);
            return true;
        }
        if (auto* array = v.getArray()) {
            for (auto& item : *array)
                if (!restore(item))
                    return false;
            return true;
        }
        if (auto* object = v.getDynamicObject()) {
            auto& properties = object->getProperties();
            for (int i = 0; i < properties.size(); ++i)
                if (!restore(*properties.getVarPointerAt(i)))
                    return false;
        }
        return true;
    }
};

// The UTF-16 unit of a "\uXXXX" escape whose backslash is at s[i], or -1 when
// there is no such escape there.
int escapedUnit(const unsigned char* s, size_t n, size_t i)
{
    if (i + 6 > n || s[i] != '\\' || s[i + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const unsigned char c = s[k];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

void appendUtf8(std::string& out, juce::uint32 cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A character outside the basic plane is escaped as a UTF-16 pair
// ("\ud83c\udfb9", as our own writer and every browser write it), which
// JUCE's parser would read as two separate surrogate characters. The pair is
// written out as the one character's UTF-8 bytes instead, and a lone half of a
// pair, which stands for no character, as U+FFFD. Returns the number of bytes
// of `s` consumed from the backslash at s[i]; 0 when the escape is no surrogate.
size_t rewriteSurrogateEscape(const unsigned char* s, size_t n, size_t i, std::string& rewritten)
{
    const int unit = escapedUnit(s, n, i);
    if (unit < 0xD800 || unit > 0xDFFF)
        return 0;
    const int low = unit <= 0xDBFF ? escapedUnit(s, n, i + 6) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(rewritten, 0x10000u + (static_cast<juce::uint32>(unit - 0xD800) << 10)
                                  + static_cast<juce::uint32>(low - 0xDC00));
        return 12;
    }
    appendUtf8(rewritten, 0xFFFD);
    return 6;
}

// "line:column" of the byte at `offset`, both counted from 1, columns in
// characters, as the framework's parser states the place of its errors.
juce::String positionOf(const unsigned char* s, size_t offset)
{
    int line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (s[i] == '\n') {
            ++line;
            column = 1;
        } else if ((s[i] & 0xC0) != 0x80) {
            ++column;
        }
    }
    return juce::String(line) + ":" + juce::String(column);
}

bool endsNumber(unsigned char c)
{
    return isJsonSpace(c) || c == ',' || c == ']' || c == '}';
}

// One JSON number from s[i] (a digit, or a minus sign before one): an
// optional minus, 0 or digits not starting with 0, an optional fraction of
// at least one digit, an optional exponent of at least one digit, then white
// space, ',', ']', '}' or the end of the text. Anything else (800.0.5, 5e1e2,
// 1., .5, 007, 1e, - 1, 12abc) is no number. Returns the end of the number's
// text, its digits (without the minus sign) in [first, end); or an error.
juce::Result readNumber(const unsigned char* s, size_t n, size_t i, size_t& first, size_t& end, bool& integer)
{
    auto fail = [&](const juce::String& why) {
        return juce::Result::fail(positionOf(s, i) + ": error: " + why);
    };
    first = s[i] == '-' ? i + 1 : i;
    if (first >= n || !isDigit(s[first]))
        return fail("a minus sign must be followed by a digit");
    size_t j = first;
    while (j < n && isDigit(s[j]))
        ++j;
    bool wellFormed = !(s[first] == '0' && j - first > 1);
    if (j - first > static_cast<size_t>(kMaxIntegerDigits))
        return fail("a number has more than " + juce::String(kMaxIntegerDigits) + " integer digits");
    integer = true;
    if (j < n && s[j] == '.') {
        integer = false;
        const size_t fraction = ++j;
        while (j < n && isDigit(s[j]))
            ++j;
        wellFormed = wellFormed && j > fraction;
    }
    if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        integer = false;
        ++j;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        const size_t exponent = j;
        while (j < n && s[j] == '0')
            ++j;
        const size_t significant = j;
        while (j < n && isDigit(s[j]))
            ++j;
        wellFormed = wellFormed && j > exponent;
        if (j - significant > static_cast<size_t>(kMaxExponentDigits))
            return fail("a number's exponent has more than " + juce::String(kMaxExponentDigits) + " digits");
    }
    if (!wellFormed || (j < n && !endsNumber(s[j]))) {
        // The whole run of text the number stands in, for the message.
        size_t k = j;
        while (k < n && !endsNumber(s[k]) && k - i < 40)
            ++k;
        return fail("a number is malformed ("
                    + juce::String::fromUTF8(reinterpret_cast<const char*>(s + i), static_cast<int>(k - i)) + ")");
    }
    end = j;
    return juce::Result::ok();
}

// Walks the text the way JUCE's parser will, outside and inside strings, and
// refuses what would hurt it or what it would read wrongly: nesting beyond
// kMaxJsonDepth (which would exhaust the worker's stack), anything in a
// number's place that is not a JSON number (JUCE's reader takes a second "."
// or "e" into a number, and its positions below would be glued together),
// integer parts or exponents absurdly long, and anything but white space
// after the value (JUCE stops reading after it). Each refusal says where, as
// "line:column: error: ...". Writes the text with each number replaced by its
// position in `numbers`, and each escaped UTF-16 pair by its character, to
// `rewritten`.
juce::Result scanStructure(const unsigned char* s, size_t n, std::string& rewritten, NumberTable& numbers)
{
    rewritten.clear();
    rewritten.reserve(n);
    size_t i = 0;
    while (i < n && isJsonSpace(s[i]))
        ++i;
    rewritten.append(reinterpret_cast<const char*>(s), i);
    auto fail = [&](size_t at, const juce::String& why) {
        return juce::Result::fail(positionOf(s, at) + ": error: " + why);
    };
    // The value is over once its top level closes: a container's bracket, a
    // string's quote, a number's last digit, a word's last letter.
    int depth = 0;
    bool ended = false;
    unsigned char quote = 0;
    for (; i < n; ++i) {
        const unsigned char c = s[i];
        if (quote != 0) {
            if (c == '\\') {
                if (const size_t used = rewriteSurrogateEscape(s, n, i, rewritten); used > 0) {
                    i += used - 1;
                    continue;
                }
                rewritten.push_back(static_cast<char>(c));
                if (++i < n)
                    rewritten.push_back(static_cast<char>(s[i]));
                continue;
            }
            rewritten.push_back(static_cast<char>(c));
            if (c == quote) {
                quote = 0;
                ended = depth == 0;
            }
            continue;
        }
        if (ended) {
            if (!isJsonSpace(c))
                return fail(i, "unexpected text after the end of the value");
            rewritten.push_back(static_cast<char>(c));
            continue;
        }
        if (isDigit(c) || c == '-') {
            size_t first = 0, end = 0;
            bool integer = true;
            if (auto r = readNumber(s, n, i, first, end, integer); r.failed())
                return r;
            if (!numbers.add(s + first, s + end, integer))
                return fail(i, "a number is malformed");
            if (c == '-')
                rewritten.push_back('-');
            rewritten += std::to_string(numbers.values.size());
            ended = depth == 0;
            i = end - 1;
            continue;
        }
        if (c == '.' || c == '+')
            return fail(i, "a number must begin with a digit or a minus sign");
        if (depth == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            // A word at the top (true, false, null; the parser judges which).
            for (; i < n && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z')); ++i)
                rewritten.push_back(static_cast<char>(s[i]));
            --i;
            ended = true;
            continue;
        }
        rewritten.push_back(static_cast<char>(c));
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '{':
        case '[':
            if (++depth > kMaxJsonDepth)
                return fail(i, "nested deeper than " + juce::String(kMaxJsonDepth) + " levels");
            break;
        case '}':
        case ']':
            if (depth > 0 && --depth == 0)
                ended = true;
            break;
        default:
            break;
        }
    }
    return juce::Result::ok();
}

// The shortest text that reads back to the same double, with ".0" added to a
// whole number so that it reads back as a real number again; null when not
// finite. `text` holds at least 40 bytes; returns the length.
size_t numberText(double d, char* text)
{
    if (std::isfinite(d)) {
        const auto [end, ec] = std::to_chars(text, text + 32, d);
        if (ec == std::errc()) {
            size_t n = static_cast<size_t>(end - text);
            if (std::string_view(text, n).find_first_of(".e") == std::string_view::npos) {
                text[n++] = '.';
                text[n++] = '0';
            }
            return n;
        }
    }
    std::memcpy(text, "null", 4);
    return 4;
}

void writeNumber(juce::MemoryOutputStream& out, double d)
{
    char text[40];
    out.write(text, numberText(d, text));
}

// A number's text as a double, as the table above reads it (too small reads
// as zero, too large as infinity).
bool readDouble(const char* b, const char* e, double& v)
{
    auto [end, ec] = std::from_chars(b, e, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range && end == e) {
        const std::string_view text(b, static_cast<size_t>(e - b));
        const auto exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        ec = std::errc();
    }
    return ec == std::errc() && end == e;
}

// A string as JSON, with the escapes JUCE's writer uses (everything outside
// printable ASCII as \u escapes, UTF-16 pairs above U+FFFF), all of them
// standard.
void writeString(juce::MemoryOutputStream& out, const juce::String& text)
{
    auto escaped = [&](unsigned value) { out << "\\u" << juce::String::toHexString(static_cast<int>(value)).paddedLeft('0', 4); };
    out << '"';
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const auto c = static_cast<juce::uint32>(p.getAndAdvance());
        switch (c) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\b': out << "\\b"; break;
        case '\f': out << "\\f"; break;
        case '\t': out << "\\t"; break;
        case '\r': out << "\\r"; break;
        case '\n': out << "\\n"; break;
        default:
            if (c >= 32 && c < 127) {
                out << static_cast<char>(c);
            } else if (c > 0xFFFF) {
                escaped(0xD800 + ((c - 0x10000) >> 10));
                escaped(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                escaped(c);
            }
            break;
        }
    }
    out << '"';
}

constexpr int kIndentSize = 2;

// JUCE's layout (", " between items on one line; two spaces per level and a
// line per item otherwise), with exact numbers and strict JSON throughout:
// what JSON cannot hold (undefined, methods, binary data) is written as null.
void writeJson(juce::MemoryOutputStream& out, const juce::var& v, int indent, bool oneLine)
{
    auto items = [&](char open, char close, int count, auto&& writeItem) {
        out << open;
        if (count > 0) {
            if (!oneLine)
                out << '\n';
            for (int i = 0; i < count; ++i) {
                if (!oneLine)
                    out.writeRepeatedByte(' ', static_cast<size_t>(indent + kIndentSize));
                writeItem(i);
                if (i < count - 1)
                    out << (oneLine ? ", " : ",\n");
                else if (!oneLine)
                    out << '\n';
            }
            if (!oneLine)
                out.writeRepeatedByte(' ', static_cast<size_t>(indent));
        }
        out << close;
    };
    if (v.isString()) {
        writeString(out, v.toString());
    } else if (v.isBool()) {
        out << (static_cast<bool>(v) ? "true" : "false");
    } else if (v.isInt()) {
        out << static_cast<int>(v);
    } else if (v.isInt64()) {
        out << static_cast<juce::int64>(v);
    } else if (v.isDouble()) {
        writeNumber(out, static_cast<double>(v));
    } else if (const auto* array = v.getArray()) {
        items('[', ']', array->size(), [&](int i) { writeJson(out, array->getReference(i), indent + kIndentSize, oneLine); });
    } else if (auto* object = v.getDynamicObject()) {
        const auto& properties = object->getProperties();
        items('{', '}', properties.size(), [&](int i) {
            writeString(out, properties.getName(i).toString());
            out << ": ";
            writeJson(out, properties.getValueAt(i), indent + kIndentSize, oneLine);
        });
    } else {
        out << "null";
    }
}

juce::String toJson(const juce::var& value, bool oneLine)
{
    juce::MemoryOutputStream out;
    writeJson(out, value, 0, oneLine);
    return out.toUTF8();
}

// Checks one plain JSON value and writes its single-line form (as writeJson
// writes what parseJsonBytes makes of it) to `out`, or only counts its bytes
// when `out` is null. The text is already known to be clean UTF-8. Anything
// outside plain JSON answers false: control characters in strings, escapes
// other than JSON's own (and "\u0000", which the reader refuses, and half of
// a UTF-16 pair alone, which it reads as U+FFFD), other white space, a
// trailing comma, a repeated key, an empty key, nesting past kMaxJsonDepth, a
// number parseJsonBytes would refuse.
class PlainWalker {
public:
    PlainWalker(const unsigned char* s, size_t n) : s_(s), n_(n) {}

    void space(size_t& pos) const
    {
        while (pos < n_ && (s_[pos] == ' ' || s_[pos] == '\t' || s_[pos] == '\n' || s_[pos] == '\r'))
            ++pos;
    }

    bool value(size_t& pos, juce::MemoryOutputStream* out, size_t& bytes, int depth)
    {
        if (pos >= n_)
            return false;
        const unsigned char c = s_[pos];
        if (c == '"')
            return string(pos, out, bytes, nullptr);
        if (c == '{' || c == '[')
            return container(pos, out, bytes, depth + 1);
        if (c == '-' || isDigit(c))
            return number(pos, out, bytes);
        for (const char* word : { "true", "false", "null" }) {
            const size_t length = std::strlen(word);
            if (n_ - pos >= length && std::memcmp(s_ + pos, word, length) == 0) {
                put(out, bytes, word, length);
                pos += length;
                return true;
            }
        }
        return false;
    }

    // A string from its opening quote; its bytes, unescaped, go to `raw` when given.
    bool string(size_t& pos, juce::MemoryOutputStream* out, size_t& bytes, std::string* raw)
    {
        put(out, bytes, "\"", 1);
        for (size_t i = pos + 1; i < n_;) {
            const unsigned char c = s_[i];
            if (c == '"') {
                put(out, bytes, "\"", 1);
                pos = i + 1;
                return true;
            }
            if (c < 0x20)
                return false;
            juce::uint32 cp = c;
            size_t length = 1;
            if (c == '\\') {
                length = escape(i, cp);
                if (length == 0)
                    return false;
            } else if (c >= 0x80) {
                length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (i + length > n_)
                    return false;
                cp = c & (length == 4 ? 0x07u : length == 3 ? 0x0Fu : 0x1Fu);
                for (size_t k = 1; k < length; ++k)
                    cp = (cp << 6) | (s_[i + k] & 0x3Fu);
            }
            if (raw != nullptr)
                appendUtf8(*raw, cp);
            character(out, bytes, cp);
            i += length;
        }
        return false;
    }

private:
    // The character of the escape at s_[i] (a backslash) in `cp`, and the
    // length of its text; 0 when it is none of JSON's, "\u0000", or half of a
    // UTF-16 pair alone.
    size_t escape(size_t i, juce::uint32& cp) const
    {
        if (i + 1 >= n_)
            return 0;
        static const char shortForms[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
        for (const char* f = shortForms; *f != 0; f += 2) {
            if (static_cast<unsigned char>(f[0]) == s_[i + 1]) {
                cp = static_cast<unsigned char>(f[1]);
                return 2;
            }
        }
        const int unit = escapedUnit(s_, n_, i);
        if (unit <= 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return 0;
        if (unit < 0xD800 || unit > 0xDBFF) {
            cp = static_cast<juce::uint32>(unit);
            return 6;
        }
        const int low = escapedUnit(s_, n_, i + 6);
        if (low < 0xDC00 || low > 0xDFFF)
            return 0;
        cp = 0x10000u + (static_cast<juce::uint32>(unit - 0xD800) << 10) + static_cast<juce::uint32>(low - 0xDC00);
        return 12;
    }

    // One character of a string as writeString writes it.
    static void character(juce::MemoryOutputStream* out, size_t& bytes, juce::uint32 cp)
    {
        if (cp >= 32 && cp < 127 && cp != '"' && cp != '\\') {
            const char text = static_cast<char>(cp);
            put(out, bytes, &text, 1);
            return;
        }
        static const char shortForms[] = "\"\"\\\\\bb\ff\tt\rr\nn";
        for (const char* f = shortForms; *f != 0; f += 2) {
            if (static_cast<unsigned char>(f[0]) == cp) {
                const char text[2] = { '\\', f[1] };
                put(out, bytes, text, 2);
                return;
            }
        }
        if (cp > 0xFFFF) {
            escaped(out, bytes, 0xD800 + ((cp - 0x10000) >> 10));
            escaped(out, bytes, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            escaped(out, bytes, cp);
        }
    }

    static void put(juce::MemoryOutputStream* out, size_t& bytes, const char* text, size_t length)
    {
        if (out != nullptr)
            out->write(text, length);
        bytes += length;
    }

    static void escaped(juce::MemoryOutputStream* out, size_t& bytes, juce::uint32 unit)
    {
        static const char digits[] = "0123456789abcdef";
        const char text[6] = { '\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15],
                               digits[unit & 15] };
        put(out, bytes, text, 6);
    }

    bool number(size_t& pos, juce::MemoryOutputStream* out, size_t& bytes)
    {
        size_t first = 0, end = 0;
        bool integer = true;
        if (readNumber(s_, n_, pos, first, end, integer).failed())
            return false;
        const bool negative = s_[pos] == '-';
        const auto* b = reinterpret_cast<const char*>(s_ + first);
        const auto* e = reinterpret_cast<const char*>(s_ + end);
        char text[40];
        size_t length = 0;
        if (integer) {
            juce::int64 v = 0;
            const auto [stop, ec] = std::from_chars(b, e, v);
            if (ec != std::errc() || stop != e)
                return false;
            const auto written = std::to_chars(text, text + sizeof text, negative ? -v : v);
            length = static_cast<size_t>(written.ptr - text);
        } else {
            double v = 0.0;
            if (!readDouble(b, e, v))
                return false;
            length = numberText(negative ? -v : v, text);
        }
        put(out, bytes, text, length);
        pos = end;
        return true;
    }

    bool container(size_t& pos, juce::MemoryOutputStream* out, size_t& bytes, int depth)
    {
        if (depth > kMaxJsonDepth)
            return false;
        const bool isObject = s_[pos] == '{';
        const unsigned char close = isObject ? '}' : ']';
        put(out, bytes, isObject ? "{" : "[", 1);
        ++pos;
        space(pos);
        if (pos < n_ && s_[pos] == close) {
            ++pos;
            put(out, bytes, isObject ? "}" : "]", 1);
            return true;
        }
        // The keys of this object go on one stack shared by every level, so
        // that a walk over many small objects allocates no list for each.
        const size_t base = keys_.size();
        for (bool firstItem = true;; firstItem = false) {
            if (!firstItem)
                put(out, bytes, ", ", 2);
            if (isObject) {
                std::string key;
                if (pos >= n_ || s_[pos] != '"' || !string(pos, out, bytes, &key) || key.empty())
                    return false;
                keys_.push_back(std::move(key));
                space(pos);
                if (pos >= n_ || s_[pos] != ':')
                    return false;
                ++pos;
                put(out, bytes, ": ", 2);
                space(pos);
            }
            if (!value(pos, out, bytes, depth))
                return false;
            space(pos);
            if (pos < n_ && s_[pos] == ',') {
                ++pos;
                space(pos);
                if (pos < n_ && s_[pos] == close)
                    return false;  // a trailing comma: the framework's reader takes it, JSON does not
                continue;
            }
            if (pos < n_ && s_[pos] == close)
                break;
            return false;
        }
        ++pos;
        put(out, bytes, isObject ? "}" : "]", 1);
        // A repeated key keeps the first one's place with the last one's value
        // in the framework's reader: not plain.
        const auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
        std::sort(first, keys_.end());
        const bool unique = std::adjacent_find(first, keys_.end()) == keys_.end();
        keys_.resize(base);
        return unique;
    }

    const unsigned char* s_;
    size_t n_;
    std::vector<std::string> keys_;
};

size_t byteOrderMark(const unsigned char* s, size_t n)
{
    return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
}

} // namespace

bool splitPlainObject(const void* data, size_t numBytes, std::vector<PlainMember>& members)
{
    members.clear();
    const auto* s = static_cast<const unsigned char*>(data);
    size_t pos = byteOrderMark(s, numBytes);
    if (numBytes > static_cast<size_t>(std::numeric_limits<int>::max()) || !isCleanUtf8(s + pos, numBytes - pos))
        return false;
    PlainWalker walker(s, numBytes);
    walker.space(pos);
    if (pos >= numBytes || s[pos] != '{')
        return false;
    ++pos;
    walker.space(pos);
    std::vector<std::string> keys;
    if (pos < numBytes && s[pos] == '}') {
        ++pos;
    } else {
        for (;;) {
            PlainMember member;
            std::string key;
            if (pos >= numBytes || s[pos] != '"' || !walker.string(pos, nullptr, member.keyBytes, &key) || key.empty())
                return false;
            walker.space(pos);
            if (pos >= numBytes || s[pos] != ':')
                return false;
            ++pos;
            walker.space(pos);
            member.begin = pos;
            if (!walker.value(pos, nullptr, member.valueBytes, 1))
                return false;
            member.end = pos;
            member.key = juce::String::fromUTF8(key.data(), static_cast<int>(key.size()));
            keys.push_back(std::move(key));
            members.push_back(std::move(member));
            walker.space(pos);
            if (pos < numBytes && s[pos] == ',') {
                ++pos;
                walker.space(pos);
                if (pos < numBytes && s[pos] == '}')
                    return false;
                continue;
            }
            if (pos < numBytes && s[pos] == '}') {
                ++pos;
                break;
            }
            return false;
        }
    }
    walker.space(pos);
    std::sort(keys.begin(), keys.end());
    return pos == numBytes && std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

void writePlainValue(const void* data, const PlainMember& member, juce::MemoryOutputStream& out)
{
    PlainWalker walker(static_cast<const unsigned char*>(data), member.end);
    size_t pos = member.begin, bytes = 0;
    walker.value(pos, &out, bytes, 1);
}

void writeSingleLineJson(juce::MemoryOutputStream& out, const juce::var& value)
{
    writeJson(out, value, 0, true);
}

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
    std::string rewritten;
    NumberTable numbers;
    if (auto r = scanStructure(s, numBytes, rewritten, numbers); r.failed())
        return r;

    const auto text = juce::String::fromUTF8(rewritten.data(), static_cast<int>(rewritten.size()));
    const auto first = text.trimStart();
    juce::var parsed;
    if (first.startsWithChar('{') || first.startsWithChar('[')) {
        if (auto r = juce::JSON::parse(text, parsed); r.failed())
            return r;
    } else {
        // JUCE's parser only takes an object or an array at the top; any other
        // value is read as the single element of an array around it.
        juce::var wrapped;
        if (auto r = juce::JSON::parse("[" + text + "]", wrapped); r.failed())
            return r;
        if (wrapped.size() != 1)
            return juce::Result::fail("expected one value");
        parsed = wrapped[0];
    }
    if (!numbers.restore(parsed))
        return juce::Result::fail("a number is out of place");
    out = parsed;
    return juce::Result::ok();
}

juce::String toSingleLineJson(const juce::var& value)
{
    return toJson(value, true);
}

juce::String toMultiLineJson(const juce::var& value)
{
    return toJson(value, false);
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

juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* obj = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        obj->setProperty(key, value);
    return juce::var(obj);
}

juce::var nullIfEmpty(const juce::String& text)
{
    return text.isEmpty() ? juce::var() : juce::var(text);
}

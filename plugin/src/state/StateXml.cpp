/*
 * Parses XML text into a tree of XmlNode by recursive descent and converts attribute text to and
 * from numbers. parseXml checks size and encoding, then gives the text to one Parser whose cursor
 * only moves forward: document passes what precedes the root, element reads a start tag, and
 * content calls element again for each child. The first failure records its message and returns
 * false through every level, after which parseXml discards the partial tree. The number functions
 * are independent of the parser and keep no state.
 */
#include "state/StateXml.h"

#include "patches/PatchJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace pluginstate {
namespace {

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every byte from 0x80 up counts as a name character, so multi-byte names pass without decoding.
// The parameter must be unsigned: as a signed char such a byte would be negative and fail the
// comparison.
bool isNameStart(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) noexcept {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point up to 0x10FFFF that is no surrogate; reference() replaces others
// beforehand. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string_view trim(std::string_view s) noexcept {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Good for one document, since the cursor and the element count are never reset. It keeps a view
// of the text and a reference to the limits, so both must outlive it.
class Parser {
public:
    Parser(std::string_view text, const XmlLimits& limits) : s_(text), limits_(limits) {}

    bool document(XmlNode& root) {
        // The mark is not white space to skipMisc, so leaving it in place would end in "no root
        // element".
        if (startsWith("\xEF\xBB\xBF")) p_ += 3;
        if (!skipMisc()) return false;
        // skipMisc has already consumed comments, so "<!" here can only open a declaration.
        // Testing it before the plain "<" gives it its own message.
        if (startsWith("<!")) return fail("document type declarations are not accepted");
        if (!startsWith("<")) return fail("no root element");
        if (!element(root, 1)) return false;
        if (!skipMisc()) return false;
        if (p_ != s_.size()) return fail("text after the root element");
        return true;
    }

    std::string error;

private:
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    // substr throws when p_ lies beyond the end, which would terminate in a noexcept function;
    // hence p_ must never exceed s_.size(). Near the end the comparison is merely shorter and
    // yields false.
    bool startsWith(std::string_view x) const noexcept { return s_.substr(p_).substr(0, x.size()) == x; }
    bool skipSpace() noexcept {
        const size_t from = p_;
        while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
        return p_ != from;
    }
    // Moves past the next `terminator`; false when there is none.
    bool skipPast(std::string_view terminator) noexcept {
        const size_t at = s_.find(terminator, p_);
        if (at == std::string_view::npos) return false;
        p_ = at + terminator.size();
        return true;
    }
    // White space, comments and processing instructions.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                // Stepping over the opener first keeps its own dashes from serving as the
                // terminator, as in "<!-->".
                p_ += 4;
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (startsWith("<?")) {
                p_ += 2;
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else {
                return true;
            }
        }
    }
    // On failure the cursor stays put and no message is set; the caller words the error for its
    // context.
    bool name(std::string& out) {
        const size_t from = p_;
        if (p_ >= s_.size() || !isNameStart(static_cast<unsigned char>(s_[p_]))) return false;
        while (p_ < s_.size() && isNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        out.assign(s_.substr(from, p_ - from));
        return true;
    }

    // p_ at '&'.
    bool reference(std::string& out) {
        const size_t semicolon = s_.find(';', p_);
        // The distance includes the '&', so at most 11 characters may stand between it and the
        // semicolon. The longest plain forms, such as "#x10FFFF", need 8.
        if (semicolon == std::string_view::npos || semicolon - p_ > 12) return fail("malformed entity reference");
        const std::string_view body = s_.substr(p_ + 1, semicolon - p_ - 1);
        p_ = semicolon + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, c] : kNamed) {
            if (body == entity) {
                out += c;
                return true;
            }
        }
        if (body.size() < 2 || body[0] != '#') return fail("unknown entity &" + std::string(body) + ";");
        // Example: "&#x41;" has the body "#x41", so the digits are "41" in base 16 and cp becomes
        // 65, 'A'.
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        // Parsing into an unsigned type refuses a minus sign, and a number beyond 32 bits sets ec.
        // Comparing end with the end of the digits refuses trailing characters.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            return fail("malformed character reference");
        // A code point no text can hold reads as the replacement character.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        appendUtf8(out, cp);
        return true;
    }

    // Appends to out, alternating between plain runs and references. The other kind of quote is
    // ordinary text inside the value.
    bool attributeValue(std::string& out) {
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return fail("attribute value not quoted");
        const char quote = s_[p_++];
        for (;;) {
            if (p_ >= s_.size()) return fail("unterminated attribute value");
            const char c = s_[p_];
            if (c == quote) {
                ++p_;
                return true;
            }
            if (c == '<') return fail("'<' in an attribute value");
            if (c == '&') {
                // The decoded character goes straight to out and is not scanned again, so "&lt;"
                // is accepted where a bare '<' is not, and "&amp;lt;" yields the text "&lt;".
                if (!reference(out)) return false;
                continue;
            }
            const size_t from = p_;
            while (p_ < s_.size() && s_[p_] != quote && s_[p_] != '&' && s_[p_] != '<') ++p_;
            out.append(s_.substr(from, p_ - from));
        }
    }

    // p_ at '<' of a start tag.
    bool element(XmlNode& node, int depth) {
        // Checked before any recursion into children, so this bounds the call depth of element and
        // content together. The root has depth 1.
        if (depth > limits_.maxDepth) return fail("elements nested deeper than " + std::to_string(limits_.maxDepth));
        if (++elements_ > limits_.maxElements)
            return fail("more than " + std::to_string(limits_.maxElements) + " elements");
        ++p_;
        if (!name(node.tag)) return fail("tag name missing");
        for (;;) {
            // White space is optional before ">" and "/>" but required before an attribute, so
            // a="1"b="2" is refused.
            const bool spaced = skipSpace();
            if (startsWith("/>")) {
                p_ += 2;
                return true;
            }
            if (startsWith(">")) {
                ++p_;
                return content(node, depth);
            }
            std::string attName;
            if (!spaced || !name(attName)) return fail("malformed start tag <" + node.tag + ">");
            skipSpace();
            if (!startsWith("=")) return fail("expected '=' after attribute " + attName);
            ++p_;
            skipSpace();
            std::string value;
            if (!attributeValue(value)) return false;
            // Each new name is compared with all earlier ones; the attribute cap below keeps that
            // work bounded per element.
            if (node.attribute(attName) != nullptr) return fail("duplicate attribute " + attName);
            if (node.attributes.size() >= limits_.maxAttributes)
                return fail("too many attributes in <" + node.tag + ">");
            node.attributes.emplace_back(std::move(attName), std::move(value));
        }
    }

    // After the start tag's '>': children, skipped text, up to the end tag.
    bool content(XmlNode& node, int depth) {
        for (;;) {
            if (p_ >= s_.size()) return fail("unterminated element <" + node.tag + ">");
            // Text is passed over undecoded up to the next '<', so a stray '&' or unknown entity
            // there raises no error.
            if (s_[p_] != '<') {
                p_ = s_.find('<', p_);
                if (p_ == std::string_view::npos) return fail("unterminated element <" + node.tag + ">");
                continue;
            }
            if (startsWith("</")) {
                p_ += 2;
                std::string endName;
                if (!name(endName) || endName != node.tag) return fail("mismatched end tag in <" + node.tag + ">");
                skipSpace();
                if (!startsWith(">")) return fail("malformed end tag </" + node.tag + ">");
                ++p_;
                return true;
            }
            // Comments and CDATA must be tested before the general "<!" branch, which would refuse
            // both. Skipping CDATA as a whole also keeps any '<' inside it from being read as a
            // tag.
            if (startsWith("<!--")) {
                p_ += 4;
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (startsWith("<![CDATA[")) {
                p_ += 9;
                if (!skipPast("]]>")) return fail("unterminated CDATA section");
            } else if (startsWith("<?")) {
                p_ += 2;
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else if (startsWith("<!")) {
                return fail("unexpected markup in <" + node.tag + ">");
            } else {
                // The child is parsed in place. The reference stays valid because the recursion
                // appends only to the child's own vectors, not to this one.
                node.children.emplace_back();
                if (!element(node.children.back(), depth + 1)) return false;
            }
        }
    }

    std::string_view s_;
    const XmlLimits& limits_;
    size_t p_ = 0;
    // Counts elements over the whole document, not per parent.
    size_t elements_ = 0;
};

}  // namespace

const std::string* XmlNode::attribute(std::string_view name) const noexcept {
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

// A replaced attribute keeps its position. Appending may reallocate the vector and invalidate
// pointers obtained earlier from attribute().
void XmlNode::setAttribute(std::string_view name, std::string value) {
    for (auto& [key, old] : attributes) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    attributes.emplace_back(std::string(name), std::move(value));
}

// The pointer refers into children and is valid only until that vector changes.
XmlNode* XmlNode::firstChild(std::string_view childTag) noexcept {
    for (XmlNode& c : children)
        if (c.tag == childTag) return &c;
    return nullptr;
}

const XmlNode* XmlNode::firstChild(std::string_view childTag) const noexcept {
    for (const XmlNode& c : children)
        if (c.tag == childTag) return &c;
    return nullptr;
}

bool parseXml(std::string_view text, XmlNode& root, std::string& error, const XmlLimits& limits) {
    root = XmlNode{};
    // Tested first, so the encoding check and the parser never run over an oversized text.
    if (text.size() > limits.maxBytes) {
        error = "more than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    if (!isCleanUtf8(text.data(), text.size())) {
        error = "not UTF-8 text";
        return false;
    }
    Parser parser(text, limits);
    if (!parser.document(root)) {
        error = parser.error;
        root = XmlNode{};
        return false;
    }
    error.clear();
    return true;
}

// Leaves out untouched on failure, so a caller can preset a default.
bool readFiniteReal(std::string_view text, double& out) noexcept {
    text = trim(text);
    // from_chars accepts a leading minus but no plus, so the plus is removed here. The second test
    // refuses "+-5", which would otherwise read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    }
    if (text.empty()) return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The isfinite test is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

int32_t readInteger(std::string_view text) noexcept {
    constexpr int64_t kMax = INT32_MAX;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    int64_t magnitude = 0;
    // Clamping at 2^31 after every digit keeps the 64-bit product from overflowing however long
    // the text is. The limit is one above INT32_MAX so that "-2147483648" is read exactly, while
    // "2147483648" becomes 2147483647 below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMax + 1);
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(std::min(magnitude, kMax));
}

std::string formatReal(double value) {
    char buffer[40];
    // to_chars writes no terminating zero, so the string is built from the range up to end.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Separate from the double form because the shortest text depends on the type: 0.1f gives "0.1"
// here, but "0.10000000149011612" once widened to double.
std::string formatReal(float value) {
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace pluginstate

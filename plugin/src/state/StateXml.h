// StateXml: the strict, bounded XML reader the plug-in state is parsed with,
// its element record, and the exact number forms of state attributes.
//
// The state arrives from the host and may be anything, so the reader accepts
// only the XML the state writer produces (and every older writer produced):
// a declaration, comments and processing instructions around one root;
// elements with single- or double-quoted attributes; the five predefined
// entities and numeric character references. It refuses document type
// declarations (no entity can expand), bytes that are not UTF-8, duplicate
// attributes, mismatched end tags and anything after the root element, and
// it bounds the input size, the nesting depth (so neither parsing nor
// destruction can exhaust the stack), the element count and the attributes
// per element. Text and CDATA content is skipped: the state carries none.
// Tag and attribute names compare exactly, case included.
//
// Cost: one pass over the text, linear in its length; the tree holds the
// elements and attributes as std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pluginstate {

struct XmlNode {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;  // document order, names unique
    std::vector<XmlNode> children;                                // child elements in order

    // The attribute's decoded text, or null when absent.
    const std::string* attribute(std::string_view name) const noexcept;
    // Replaces the attribute's text, or appends the attribute.
    void setAttribute(std::string_view name, std::string value);
    // The first child element with exactly this tag, or null.
    XmlNode* firstChild(std::string_view childTag) noexcept;
    const XmlNode* firstChild(std::string_view childTag) const noexcept;
};

struct XmlLimits {
    size_t maxBytes = size_t{4} << 20;  // a full state is about 40 KB
    int maxDepth = 16;                  // the state nests three levels
    size_t maxElements = size_t{1} << 16;
    size_t maxAttributes = 64;          // per element
};

// Parses `text` (UTF-8, an optional byte-order mark skipped) into `root`.
// On failure returns false with `error` saying why; `root` is then empty.
bool parseXml(std::string_view text, XmlNode& root, std::string& error, const XmlLimits& limits = {});

// Attribute numbers.
// A decimal real (optional sign, digits, point, exponent) that is finite;
// surrounding ASCII white space is allowed, nothing else around the number.
bool readFiniteReal(std::string_view text, double& out) noexcept;
// An integer attribute as the framework's XML element reads one, so that a
// state any earlier writer stored reads the same: leading white space, an
// optional minus, then the decimal digits up to the first other character
// ("8.5" reads 8, "12abc" 12); text without leading digits reads 0 ("x",
// "+5", ""). Where the framework wraps a number beyond 32 bits around, this
// saturates at the nearest 32-bit value.
int32_t readInteger(std::string_view text) noexcept;

// The shortest decimal text that reads back as exactly the same value.
std::string formatReal(double value);
std::string formatReal(float value);

}  // namespace pluginstate

// The registry as one JSON array, the single description from which the host
// parameters and the editor's controls are built. The text is byte-exact:
// fixed key order, no whitespace, numbers as floats widened to double and
// printed with %.9g (enough digits to round-trip a float).
#include <cmath>
#include <cstdio>

#include "params/params.h"

namespace {

void appendLabelArray(std::string& out, const char* key, const char* const* labels, int32_t count) {
    out += key;
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0) out += ',';
        out += '"';
        appendEscapedLabel(out, labels[k]);
        out += '"';
    }
    out += ']';
}

// JSON has no NaN or infinity. The store refuses NaN writes, but a reader
// must never emit an invalid document, so any non-finite number is written
// as 0.
double finiteOrZero(float x) {
    return std::isfinite(x) ? static_cast<double>(x) : 0.0;
}

}  // namespace

void appendEscapedLabel(std::string& out, const char* label) {
    if (label == nullptr) return;
    for (const char* p = label; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

std::string Params::toJson() const {
    std::string out;
    out.reserve(static_cast<size_t>(count()) * 128 + 2);
    out += '[';
    bool wroteOne = false;
    char head[512];
    for (int32_t i = 0; i < count(); ++i) {
        const ParamDef& d = specs_[static_cast<size_t>(i)];
        const int n = std::snprintf(head, sizeof head,
                                    "%s{\"id\":\"%s\",\"name\":\"%s\",\"min\":%.9g,\"max\":%.9g,\"def\":%.9g,"
                                    "\"value\":%.9g,\"unit\":\"%s\"",
                                    wroteOne ? "," : "", d.id ? d.id : "", d.name ? d.name : "",
                                    finiteOrZero(d.min), finiteOrZero(d.max), finiteOrZero(d.def),
                                    finiteOrZero(get(i)), d.unit ? d.unit : "");
        // A head that does not fit (or fails to format) leaves the whole
        // parameter out, and the separator state with it.
        if (n < 1 || n > 511) continue;
        out.append(head, static_cast<size_t>(n));
        wroteOne = true;
        if (d.choices != nullptr && d.choiceCount > 0) appendLabelArray(out, ",\"choices\":[", d.choices, d.choiceCount);
        if (d.marks != nullptr && d.markCount > 0) appendLabelArray(out, ",\"marks\":[", d.marks, d.markCount);
        out += '}';
    }
    out += ']';
    return out;
}

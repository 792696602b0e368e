/*
 * Parses JSON text into a tree of JsonValue by recursive descent, and writes strings back out as
 * JSON literals. A Reader moves one cursor forward through the text: value picks a routine by the
 * first character, and array and object call value again one level deeper. The routine that meets
 * a problem records it and returns false, its callers pass the false up, and document joins the
 * problem to the cursor position as the error message. After a failure the output still holds
 * whatever was parsed before it.
 */
#include "json_reader.h"

#include <cstdio>

namespace ui_fixture {

namespace {

// Bounds the recursion, and so the stack. The outermost value has depth 0 and depth 64 is
// accepted: a number may sit inside 64 arrays, but not inside 65.
constexpr int kMaxDepth = 64;

// Holds a view of the text, so the text must outlive the Reader. The cursor is not rewound, so
// each document needs a new Reader.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool document(JsonValue& out, std::string& error) {
        skipSpace();
        if (!value(out, 0)) return fail(error);
        skipSpace();
        if (pos_ != text_.size()) {
            problem_ = "text after the document";
            return fail(error);
        }
        return true;
    }

private:
    // The offset is where the cursor stopped: "[1 2]" reports byte 3, the 2 found where a comma or
    // bracket was due.
    bool fail(std::string& error) const {
        error = problem_ + " at byte " + std::to_string(pos_);
        return false;
    }

    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Near the end substr gives a shorter view, so a cut-off "tru" compares unequal. What follows
    // the word is left to the caller, which rejects the x in "truex".
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            problem_ = "unknown literal";
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // Expects the cursor on the first character, with white space already skipped, and a fresh
    // out, because array and object append to what it holds.
    bool value(JsonValue& out, int depth) {
        if (depth > kMaxDepth) {
            problem_ = "nesting too deep";
            return false;
        }
        if (pos_ >= text_.size()) {
            problem_ = "unexpected end";
            return false;
        }
        const char c = text_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.kind = JsonValue::Kind::Bool;
            out.boolean = c == 't';
            return literal(out.boolean ? "true" : "false");
        }
        if (c == 'n') {
            out.kind = JsonValue::Kind::Null;
            return literal("null");
        }
        // Stray characters land here too: in "[1,]" the bracket reaches number, which finds no
        // digit and reports a missing value.
        return number(out);
    }

    bool digits() {
        const size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    // JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(JsonValue& out) {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        // A leading zero ends the integer part, so "012" stops after the 0 and the caller rejects
        // the 1.
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            problem_ = "expected a value";
            return false;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) {
                problem_ = "expected digits after the decimal point";
                return false;
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) {
                problem_ = "expected exponent digits";
                return false;
            }
        }
        out.kind = JsonValue::Kind::Number;
        // The token is not converted, so no range applies: "1e999" is accepted as text.
        out.text.assign(text_.substr(start, pos_ - start));
        return true;
    }

    // Splits the code point into groups of six bits, lowest in the last byte: 0x20AC becomes E2 82
    // AC. The caller has already joined or rejected surrogates.
    static void appendUtf8(std::string& out, unsigned long cp) {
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

    bool hex4(unsigned long& cp) {
        // Checking for all four digits here lets the loop read without a test at each step.
        if (pos_ + 4 > text_.size()) {
            problem_ = "short \\u escape";
            return false;
        }
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<unsigned long>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned long>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned long>(h - 'A' + 10);
            else {
                problem_ = "bad hex digit in \\u escape";
                return false;
            }
        }
        return true;
    }

    // Starts on the opening quote and ends just past the closing one; it serves both string values
    // and member names.
    bool string(std::string& out) {
        ++pos_;  // opening quote
        out.clear();
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) {
                problem_ = "control character in a string";
                return false;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned long cp = 0;
                    if (!hex4(cp)) return false;
                    // A high surrogate takes the low surrogate that must follow it.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned long low = 0;
                        if (text_.substr(pos_, 2) != "\\u") {
                            problem_ = "unpaired surrogate";
                            return false;
                        }
                        pos_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            problem_ = "unpaired surrogate";
                            return false;
                        }
                        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        problem_ = "unpaired surrogate";
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    problem_ = "unknown escape";
                    return false;
            }
        }
        problem_ = "unterminated string";
        return false;
    }

    bool array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Array;
        ++pos_;
        skipSpace();
        // The empty array is settled before the loop, which demands an element on every turn and
        // so refuses a trailing comma.
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            // The element is parsed in place. Deeper calls grow the element's own lists, not this
            // one, so the reference stays valid.
            out.items.emplace_back();
            skipSpace();
            if (!value(out.items.back(), depth + 1)) return false;
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            problem_ = "expected ',' or ']'";
            return false;
        }
    }

    bool object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Object;
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                problem_ = "expected a member name";
                return false;
            }
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') {
                problem_ = "expected ':'";
                return false;
            }
            ++pos_;
            skipSpace();
            // Duplicate names are not merged: each stays as its own member, in document order.
            out.members.emplace_back(std::move(key), JsonValue{});
            if (!value(out.members.back().second, depth + 1)) return false;
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            problem_ = "expected ',' or '}'";
            return false;
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string problem_;
};

}  // namespace

// Searches from the front, so the first of several equal names wins. The pointer refers into this
// value and lasts until members changes.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (const auto& [name, member] : members) {
        if (name == key) return &member;
    }
    return nullptr;
}

bool parseJson(std::string_view text, JsonValue& out, std::string& error) {
    // Clears earlier content, since the parser appends to items and members.
    out = JsonValue{};
    Reader reader(text);
    return reader.document(out, error);
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        // Where char is signed, UTF-8 bytes are negative and would pass the test for control
        // characters below; the cast prevents that.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
                    out += esc;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace ui_fixture

// A small JSON reader for the documents the engine writes (the registry). Objects keep
// their members in document order and numbers keep their source text, so a value read
// here can be written back digit for digit. Strings are decoded to UTF-8. Cost: one pass
// over the text, one allocation per string and container.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui_fixture {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number's source token, or a string's decoded text
    std::vector<JsonValue> items;  // array elements
    std::vector<std::pair<std::string, JsonValue>> members;  // object members, in order

    // The member named key, or null when this is not an object or has no such member.
    const JsonValue* find(std::string_view key) const;
};

// Parses one JSON document (surrounding white space allowed). Returns false and sets
// error (with the byte offset) on malformed input, nesting deeper than 64 levels or
// trailing text.
bool parseJson(std::string_view text, JsonValue& out, std::string& error);

// Appends s as a JSON string literal: quotes, backslashes and control characters are
// escaped, everything else (UTF-8 included) is written as is.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace ui_fixture

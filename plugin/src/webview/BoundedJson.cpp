#include "webview/BoundedJson.h"

#include "frame.h"

namespace orvane {

int jsonNestingDepth(const char* text, std::size_t size, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::optional<juce::var> parseBoundedJson(const char* text, std::size_t size)
{
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    if (ov_utf8_text_valid(text, size) == 0)
        return std::nullopt;
    if (jsonNestingDepth(text, size, kMaxJsonDepth) > kMaxJsonDepth)
        return std::nullopt;

    const juce::String json = juce::String::fromUTF8(text, static_cast<int>(size));
    const juce::String trimmed = json.trimStart();
    if (trimmed.startsWithChar('{') || trimmed.startsWithChar('[')) {
        juce::var value;
        if (juce::JSON::parse(json, value).failed())
            return std::nullopt;
        return value;
    }
    // A scalar: the framework's scalar parser reports failure as a void var,
    // which a valid "null" also gives; anything else void is an error.
    juce::var value = juce::JSON::fromString(json);
    if (value.isVoid() && trimmed.trimEnd() != "null")
        return std::nullopt;
    return value;
}

}  // namespace orvane

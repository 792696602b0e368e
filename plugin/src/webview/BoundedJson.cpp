/*
 * Parses JSON text through the patch reader's checks, giving nullopt when they fail.
 */
#include "webview/BoundedJson.h"

namespace orvane {

std::optional<juce::var> parseBoundedJson(const char* text, std::size_t size)
{
    juce::var value;
    if (parseJsonBytes(text, size, value).failed())
        return std::nullopt;
    return value;
}

}  // namespace orvane

/*
 * Reads a page event in two gates, a bounded JSON parse and then a check of the id; the payload
 * passes through unchecked, whatever its type.
 */
#include "webview/PageEvent.h"

#include "webview/BoundedJson.h"

namespace orvane {

std::optional<PageEvent> parsePageEvent(const char* text, std::size_t size)
{
    const auto message = parseBoundedJson(text, size);
    if (!message || !message->isObject())
        return std::nullopt;
    const juce::var& eventId = (*message)["eventId"];
    if (!eventId.isString() || eventId.toString().isEmpty())
        return std::nullopt;
    return PageEvent{ eventId.toString(), (*message)["payload"] };
}

}  // namespace orvane

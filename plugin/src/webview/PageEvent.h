// PageEvent: one event a page emitted with
// window.__JUCE__.backend.emitEvent(eventId, object). The page side sends it
// as the JSON text {"eventId": string, "payload": object}; a missing payload
// (the page passed undefined) reads as a void var.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace orvane {

struct PageEvent {
    juce::String eventId;
    juce::var payload;
};

// Nothing for text that is not such an object (bad JSON, too deep, no
// string eventId, an empty eventId).
std::optional<PageEvent> parsePageEvent(const char* text, std::size_t size);

}  // namespace orvane

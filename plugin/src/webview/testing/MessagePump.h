// pumpMessagesUntil: runs the framework's message loop on the calling
// (message) thread until a condition holds or the time runs out. It sleeps
// in the loop's poll between messages, so a reply is handled the moment it
// arrives (the framework's timed dispatch loop naps a millisecond at a time).
// True when the condition held.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace orvane {

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace orvane

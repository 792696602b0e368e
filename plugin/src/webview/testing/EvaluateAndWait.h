// evaluateAndWait: evaluates a script in a view and runs the message loop
// (pumpMessagesUntil) until the script's answer comes back. ScriptAnswer is
// an answer in a form a test can keep and compare.
#pragma once

#include "webview/WebBrowserComponent.h"

#include <optional>

namespace orvane {

struct ScriptAnswer {
    bool isValue = false;
    juce::var value;               // the script's value, when isValue
    EvaluationResult::Error error; // what went wrong, otherwise

    static ScriptAnswer from(const EvaluationResult& result);
};

// Nothing when no answer came within the time.
std::optional<ScriptAnswer> evaluateAndWait(WebBrowserComponent& view, const juce::String& script, int timeoutMs);

}  // namespace orvane

/*
 * Turns the asynchronous script callback into a blocking call: the callback fills a shared slot
 * while the caller pumps messages until that slot has a value.
 */
#include "webview/testing/EvaluateAndWait.h"

#include "webview/testing/MessagePump.h"

#include <memory>

namespace orvane {

ScriptAnswer ScriptAnswer::from(const EvaluationResult& result)
{
    ScriptAnswer answer;
    if (const auto* value = result.getResult()) {
        answer.isValue = true;
        answer.value = *value;
    } else {
        // Dereferenced unchecked, so a result without a value must carry an error.
        answer.error = *result.getError();
    }
    return answer;
}

std::optional<ScriptAnswer> evaluateAndWait(WebBrowserComponent& view, const juce::String& script, int timeoutMs)
{
    // Shared with the callback, which may still come after a time-out.
    auto answer = std::make_shared<std::optional<ScriptAnswer>>();
    view.evaluateJavascript(script, [answer](EvaluationResult result) { *answer = ScriptAnswer::from(result); });
    // The pump tests this condition before the clock, so an answer delivered by its last dispatch
    // counts even past the deadline.
    if (!pumpMessagesUntil([answer] { return answer->has_value(); }, timeoutMs))
        return std::nullopt;
    return *answer;
}

}  // namespace orvane

/*
 * Builds the JavaScript text that calls the page's bridge object, and the JSON text or arrays such
 * calls carry; nothing here runs a script. Arguments are pasted in verbatim, so a caller passes
 * text that is already a JavaScript expression.
 */
#include "editor/PageScripts.h"

#include <cmath>

namespace pagescript {

juce::String call(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + "(" + argument + ");";
}

juce::String guardedCall(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + " && window.orvaneFromHost." + method + "(" +
           argument + ");";
}

// The function wrapper makes true or false the script's value; what the page's own ready() returns
// is dropped.
juce::String ready(const juce::String& payloadJson) {
    return "(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready(" + payloadJson +
           "); return true; } return false; })();";
}

juce::String toJson(const juce::var& value) { return juce::JSON::toString(value, true, 15); }

juce::var numberArray(const float* values, int count) {
    juce::Array<juce::var> list;
    list.ensureStorageAllocated(count);
    for (int i = 0; i < count; ++i) {
        const double v = static_cast<double>(values[i]);
        list.add(std::isfinite(v) ? v : 0.0);
    }
    return list;
}

}  // namespace pagescript

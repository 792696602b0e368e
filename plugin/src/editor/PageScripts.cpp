#include "editor/PageScripts.h"

namespace pagescript {

juce::String call(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + "(" + argument + ");";
}

juce::String guardedCall(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + " && window.orvaneFromHost." + method + "(" +
           argument + ");";
}

juce::String ready(const juce::String& payloadJson) {
    return "(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready(" + payloadJson +
           "); return true; } return false; })();";
}

juce::String toJson(const juce::var& value) { return juce::JSON::toString(value, true, 15); }

}  // namespace pagescript

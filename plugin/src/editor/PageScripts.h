// PageScripts: the script forms in which the editor calls the page's bridge
// object (window.orvaneFromHost), and the one-line JSON every var-built push
// writes. The pushes and the ready payload both use them; neither uses the
// other's code for it.
#pragma once

#include <juce_core/juce_core.h>

namespace pagescript {

// window.orvaneFromHost.<method>(<argument>), when the bridge object exists.
juce::String call(const juce::String& method, const juce::String& argument);
// The same, when the bridge object has that method as well.
juce::String guardedCall(const juce::String& method, const juce::String& argument);
// Hands the page the ready payload; the script's value is true when the
// bridge object was there to take it.
juce::String ready(const juce::String& payloadJson);
// One-line JSON of a framework value.
juce::String toJson(const juce::var& value);
// An array of count numbers for toJson. A value that is not finite becomes 0,
// as in the hand-written frames (the writer would put null where the page
// reads a number).
juce::var numberArray(const float* values, int count);

}  // namespace pagescript

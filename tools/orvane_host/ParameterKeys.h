// How --set names a host parameter and the value it sets.
//
// A key is a host index ("78"), a parameter's id as the plug-in stores it in
// its state ("filter_model", the registry's id) or its name as a host shows
// it ("Filter Model", any case). A key that names nothing gets the ids and
// names closest to it, for the error line.
//
// A value is the text the plug-in would show. For a parameter with a list of
// named values (a choice: "LADDER", "1-POLE", ...) it may also be such a name
// in any case, or the value's position in the list ("3"), and a text that is
// none of these is refused with the list. A parameter that shows numbers
// takes a finite decimal number ("800", "-3.5", "1e3"), optionally followed
// by its unit ("800 Hz"); any other text ("abc", "8OO", "0x10", "nan", "")
// is refused with its range, where the plug-in's own reading would take it
// for 0 (or NaN). A number outside the range is the plug-in's to bring
// inside, as a host's would be. The switches shown as "Off" and "On" take
// the plug-in's own reading of the text.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvanehost {

// The plug-in's parameter ids in host order, from the state it saves (which
// stores its parameters in host order); empty when that state holds none.
juce::StringArray parameterIds(juce::AudioPluginInstance& plugin);

// The host parameter the key names, or null with error set to one line.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::StringArray& ids,
                                             const juce::String& key, juce::String& error);

// The normalised value for text, or false with error set to one line.
bool valueForText(juce::AudioProcessorParameter& parameter, const juce::String& text, float& normalised,
                  juce::String& error);

}  // namespace orvanehost

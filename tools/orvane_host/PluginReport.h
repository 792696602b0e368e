// What a host sees of a loaded plug-in, printed one fact per line as
// "key: value", so scripts can check it line by line.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvanehost {

// Identity, MIDI, tail, programs, parameter counts, buses, and which of a
// few bus layouts the plug-in accepts.
void printPluginInfo(const juce::PluginDescription& description, juce::AudioPluginInstance& plugin);

// One line per host parameter: index, name, automatable, label, steps,
// current and default value as the plug-in shows them, then its id (ids[i],
// when there is one).
void printParameters(juce::AudioPluginInstance& plugin, const juce::StringArray& ids);

}  // namespace orvanehost

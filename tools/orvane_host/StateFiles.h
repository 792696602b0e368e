// State files as a VST3 host keeps them. What a host stores for a plug-in is
// its component state: the bytes IComponent::getState writes (for a plug-in
// built on the framework, the plug-in's own state followed by the wrapper's
// private data). The framework's hosting side wraps that, and the edit
// controller's state, in its own "VST3PluginState" document; these functions
// move between the two forms, so the tool reads and writes component states
// and the plug-in restores them through IComponent::setState as in a host.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvanehost {

// XML in these files is parsed by the framework's reader only after the
// plug-in's own bounded reader (StateXml.h) took it: text nested deeper than
// that reader's bound, or not well-formed, is not parsed, so no file can
// exhaust the stack. A component state whose XML is refused that way is left
// to the plug-in, which refuses it too.

// False with why (one line) for a file that begins as the framework host's
// form but whose XML the bounded reader refuses; such a file is neither the
// host's form nor a component state, and is not restored.
bool readableState(const juce::MemoryBlock& file, juce::String& why);

// Restores a state file into the plug-in: the framework host's own form as
// it is, anything else as the plug-in's component state. True when the
// plug-in's component took the state whole (IComponent::setState answered
// kResultOk); false when it refused part or all of it, and kept what it took.
bool restoreState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file);

// The plug-in's component state, as a host would store it.
juce::MemoryBlock saveComponentState(juce::AudioPluginInstance& plugin);

// The component state inside a state file (the file itself unless it is the
// framework host's form).
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& file);

// The plug-in state inside a component state, one fact per line, each line
// starting "state <tag> ": a summary (root element, format version, counts),
// then "param ID=VALUE" per stored parameter, "route SLOT: SOURCE -> DEST"
// per route and the "patch" identity, with the stored texts unchanged, so
// two states can be compared line by line.
void printStateSummary(const char* tag, const juce::MemoryBlock& componentState);

// The ids of the parameters a component state stores, in their stored order.
juce::StringArray storedParameterIds(const juce::MemoryBlock& componentState);

}  // namespace orvanehost

// A patch snapshot applied to the plug-in as a host would restore a saved
// song: every value by parameter id and the modulation routes, the form the
// editor's page expands a stored patch into before it sets the instrument.
//
// File (JSON):
//   { "values": { "<parameter id>": <number>, ... },
//     "routes": [ { "slot": 0..63, "source": 0..49, "destination": 0..215 }, ... ] }
// Other keys ("format", "report" ...) are ignored. A value is the plain value
// as the registry ranges it (a choice is its index); the route depths are the
// values "mod<slot+1>_depth". A parameter the snapshot does not name takes its
// default, and every route slot the snapshot does not name is cleared, so a
// snapshot sets the whole instrument as the page's patch load does.
//
// The snapshot reaches the plug-in as its own saved state: the state the
// plug-in saves now, with the values and routes replaced, restored through the
// component state as a host restores one.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace orvanehost {

struct SnapshotRoute {
    int slot = 0;
    int source = 0;
    int destination = 0;
};

struct Snapshot {
    std::vector<std::pair<juce::String, double>> values;  // in the file's order
    std::vector<SnapshotRoute> routes;
};

// Reads and checks a snapshot file against the plug-in's parameter ids: false
// with one line in error for a file that cannot be read, is not JSON, lacks
// "values", holds an id the plug-in does not have, a value that is not a
// finite number, or a route that is not three whole numbers in range (or
// repeats a slot).
bool loadSnapshot(const juce::File& file, const juce::StringArray& parameterIds, Snapshot& out, juce::String& error);

// Sets the plug-in to the snapshot: false with error when the plug-in saves
// no state this can edit.
bool applySnapshot(juce::AudioPluginInstance& plugin, const Snapshot& snapshot, juce::String& error);

}  // namespace orvanehost

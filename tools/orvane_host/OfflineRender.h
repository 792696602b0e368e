// Offline rendering through a loaded plug-in: the MIDI sequence is played in
// blocks as a host would (events at their sample positions, a play head at a
// fixed tempo), the output is collected, measured and written as a 32-bit
// float WAV file.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace orvanehost {

struct RenderSettings {
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 1.5;  // rendered after the last MIDI event (or endSeconds when later)
    double endSeconds = 0.0;   // the source's own end, when it has one (a MIDI file's end of track)
    double bpm = 120.0;
};

// The longest render the host makes (the whole render is held in memory).
inline constexpr double kMaxRenderSeconds = 3600.0;

// The seconds a render of this sequence lasts: its end and the tail.
double renderSeconds(const juce::MidiMessageSequence& sequence, const RenderSettings& settings);

struct RenderStats {
    int channels = 0;
    int64_t samples = 0;
    double seconds = 0.0;
    float peak = 0.0f;       // largest finite magnitude
    double rms = 0.0;        // over every finite sample of every channel
    int64_t nonFinite = 0;   // NaN or infinite samples
};

// Prepares the plug-in, plays the sequence (times in seconds) into out and
// releases it. The plug-in keeps its current bus layout. Blocks are of the
// settings' size, cut shorter (down to no samples) where the events need it,
// so that every event reaches the plug-in at its own sample and in the
// sequence's order, none left out (EventsPerBlock.h). Each event goes into
// its block in constant time, so a render costs time in proportion to its
// blocks and events, however many events share one block.
RenderStats render(juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& sequence,
                   const RenderSettings& settings, juce::AudioBuffer<float>& out);

// Writes audio to file as a 32-bit float WAV, complete or not at all (every
// byte checked on its way to the disk, and synced, before the file takes its
// name): false with error set ("cannot write PATH (the disk is full; ...)")
// leaves any older file of that name as it was, and no file of its own. A
// link is written through (its target replaced, the link kept); a pipe or a
// character device is written into, every byte or false; a folder, a block
// device or a socket is refused (writeOutputFile).
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);

}  // namespace orvanehost

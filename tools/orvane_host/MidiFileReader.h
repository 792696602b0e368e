// A standard MIDI file read into the events a host may send a plug-in, by the
// file format's own rules: every chunk and every system-exclusive and meta
// event by its stored length, so that nothing a message holds can shift how
// the rest of the file is read (the framework's reader scans a system-
// exclusive message for its end byte and, on a data byte of 0x80 or more,
// takes the rest of it for further events).
//
// What is played: channel messages (running status included), and
// system-exclusive messages that are whole (F0, data bytes below 0x80, F7).
// What is read and not played: meta events (tempo changes time the file;
// the end of a track marks its length) and other chunk types.
// A message a host may not send is left out with a warning naming its
// track, time, place in the file and bytes, and why: a system-exclusive
// message with a data byte of 0x80 or more or without its end byte (a
// message divided into packets), an escaped (F7) event, a channel message
// with a byte of 0x80 or more where a data byte belongs, a tempo event that
// is not three bytes or is zero. A file whose structure cannot be followed
// is refused with the reason and where: no header, an unknown format, a
// division of 0 or an unknown frame rate, a chunk or event running past its
// end, a delta time or length of more than four bytes, a data byte with no
// status before it, a byte that starts no event a file may hold, fewer
// tracks than the header announces, bytes after the last chunk.
//
// Times: ticks become seconds through the tempo map of all tracks (120 bpm
// until the first tempo event), or through the SMPTE frame rate and ticks
// per frame. The tracks are merged in time order. Among the events at one
// time, a note-off that ends a note sounding before then comes first (a note
// ended and struck again at once sounds again, whichever the file writes
// first), and so does one that ends no note; one that can only end a note
// struck at that time (its note-on before it in the file: a note of no
// length) stays after that note-on, so the plug-in gets the two at the same
// sample, in that order, and the note is struck and ended at once; the rest
// keep their order, an earlier track's events first. A note struck again
// while it sounds gets a note-off just before the new strike, as the
// framework's reader leaves it. Cost: the file is read whole (at most 200 MB); time grows with its
// size as n log n (the sorts), however many tracks or events at one time.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace orvanehost {

struct MidiFileEvents {
    juce::MidiMessageSequence sequence;  // the events to play, times in seconds
    double endSeconds = 0.0;             // the file's length: its last track end or event
    juce::StringArray warnings;          // one line per message left out
};

// Reads a file's bytes; false with error set (nothing else meaningful) when
// its structure cannot be followed.
bool readMidiFile(const void* data, size_t size, MidiFileEvents& out, juce::String& error);

// Reads a file from disk, as readMidiFile; error also says when it cannot be read.
bool loadMidiFile(const juce::File& file, MidiFileEvents& out, juce::String& error);

}  // namespace orvanehost

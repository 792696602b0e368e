// Where a render cuts its blocks, and which events each block passes.
//
// The framework's VST3 hosting hands a plug-in a block's note events (and
// the other events it has a VST3 event for) at their sample positions, but a
// controller, pitch bend or channel pressure (becomesParameterChange) goes
// through the plug-in's MIDI mapping as a parameter change: the parameter's
// last value in the block, at its first sample, ahead of every note event.
// Left in one block with others, a move would take effect at the wrong time
// and in the wrong order: a pedal lifted and pressed again in one block
// would never be lifted (the note it held sounding on), an all-notes-off
// after a note-on would come before it and not end it, and whether it did
// would hang on the block size. The framework also passes at most
// kMaxEventsPerBlock events in one block and drops the rest without a word.
//
// The host chooses its block sizes, so it cuts them where the events need:
//
// - A block ends just before a move that is not at its first sample, so that
//   every move sits at offset 0, where the framework puts it.
// - At one sample, a block's moves are followed by its note events (the
//   plug-in gets them in that order), and the framework passes the moves of
//   one block in the order of the plug-in's parameter list: the controllers
//   of channel 1 by number, then its channel pressure and pitch bend, then
//   those of channel 2 and so on (parameterOrder). A move that would come out
//   of the file's order there (one after a note event at that sample, or one
//   that does not follow the block's last move in that order, a second move
//   of the same controller among them, such as a pedal lifted and pressed
//   again at one tick) ends the block: what came before goes in a block of no
//   samples, which the framework and the plug-in take as any other (its
//   events and parameter changes processed, no audio), and the move starts
//   the next.
// - A block holds at most kMaxEventsPerBlock events; where more fall in it,
//   it ends before the first that does not fit (at that event's sample, in a
//   block of no samples where they all fall at one), and the rest follow in
//   the next blocks.
//
// So every event reaches the plug-in at its own sample, in the sequence's
// order, none left out and none late, whatever the block size. Otherwise a
// block ends where the render asks (OfflineRender.cpp: at the next multiple
// of the block size), so a sequence without moves, and without more events in
// a block than it holds, is played in the very blocks it always was (the
// same samples out).
//
// Cost: each event is looked at once, or twice when a block ends at its
// sample after it (it is then the first of the next); a burst of n moves of
// one controller at one sample takes n blocks of no samples, each a call of
// the plug-in.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvanehost {

// The most events the framework's VST3 hosting passes a plug-in in one block.
inline constexpr int kMaxEventsPerBlock = 2048;

// True for a message the framework's VST3 hosting turns into a parameter
// change through the plug-in's MIDI mapping: a controller (the channel-mode
// messages 120 to 127 among them), channel pressure or pitch bend.
bool becomesParameterChange(const juce::MidiMessage& m);

// The place of such a message's parameter in the plug-in's parameter list,
// relative to the others (the framework's wrapper lists 130 a channel: the
// 128 controllers, channel pressure, pitch bend); the framework passes one
// block's changes in this order.
int parameterOrder(const juce::MidiMessage& m);

class EventsPerBlock {
public:
    using Events = std::vector<std::pair<const juce::MidiMessage*, int>>;

    // `sequence` (times in seconds) must outlive this.
    EventsPerBlock(const juce::MidiMessageSequence& sequence, double sampleRate,
                   int maxPerBlock = kMaxEventsPerBlock);

    // Cuts the block that starts at sample `start` (blocks asked in order,
    // each starting where the one before ended), at most `room` samples long
    // (room >= 1): returns its length, 0 to room. events() are its events,
    // each with its position in the block (from 0, below the length; 0 in a
    // block of no samples), in the sequence's order. An event at or past
    // start + room waits for a later block.
    int next(int64_t start, int room);
    const Events& events() const { return events_; }

private:
    const juce::MidiMessageSequence& sequence_;
    const double rate_;
    const int max_;
    int next_ = 0;  // the sequence's first event not yet passed
    Events events_;
};

}  // namespace orvanehost

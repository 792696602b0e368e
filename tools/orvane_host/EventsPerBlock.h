// Which events of a sequence a render passes the plug-in with each block.
//
// The framework's VST3 hosting passes a plug-in at most kMaxEventsPerBlock
// events in one block and silently drops the rest (the VST3 host checker
// allows no more); a controller it turns into a parameter change through the
// plug-in's MIDI mapping still counts among them. A block the sequence fills
// past that is therefore thinned here, on purpose and in the open, so that
// the events the framework would drop are never the ones that end sound:
//
// - Events that end sound are always passed: note-offs (a note-on of
//   velocity 0 included), the release of the sustain, sostenuto or soft
//   pedal (controller 64, 66 or 67 below 64) and the channel-mode messages
//   (controllers 120 to 127: all-sound-off, reset-all-controllers,
//   all-notes-off and the rest). Leaving one out can hold a note to the end
//   of the render; leaving out a controller move, a strike or a pitch bend
//   in a burst of thousands at one time loses far less.
// - The other events fill what room is left, in time order (the ones the
//   framework itself would have passed); those past it are left out and
//   counted by kind. They are not carried on to later blocks: a burst of
//   10^6 controller moves would then hold back everything after it by
//   seconds.
// - Should the events that end sound alone overflow a block (only a file
//   that piles up thousands of them at one time does), the block passes
//   nothing else, and those past its room are carried to the start of the
//   next block, never dropped. A note-off in such a block that ends nothing
//   (no note-on of its note is open on any channel: outside MPE the plug-in
//   ends a note whatever the channel of its note-off, so another channel's
//   open note-on keeps it) is left out and counted as such. Without this, a
//   file striking one note 10^6 times at once would fill the blocks after
//   it with note-offs of a note that never sounded, crowding out the notes
//   that follow.
//
// Passed events keep their time order within the block (carried ones come
// first, at its start). The counts are of the sequence's own events: an
// event marked in hostEvents (a note-off the MIDI file reader put in) is
// passed or left out like the others but never counted.
//
// Cost: each event is looked at twice in its block (a count, then the pick),
// and a carried one once more per block it waits; memory is the carried
// events and a table of 16 x 128 counts.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvanehost {

// The most events the framework's VST3 hosting passes a plug-in in one block.
inline constexpr int kMaxEventsPerBlock = 2048;

// What a render did not pass as it was, of the sequence's own events.
struct EventsNotPassed {
    // The kinds an event left out is counted under, in the order a warning
    // names them when their counts tie.
    enum Kind { noteOns, controllers, pitchBends, channelPressure, keyPressure, programChanges, systemExclusive,
                endedNoteOffs, others, kKinds };
    static const char* name(Kind kind);

    int64_t leftOut = 0;                   // all kinds together
    std::array<int64_t, kKinds> byKind{};  // by kind
    double firstLeftOutSeconds = 0.0;      // the time of the first left out
    int64_t late = 0;                      // events that end sound passed in a later block than their own
    double mostLateSeconds = 0.0;          // the longest any of them waited
    int64_t pastEnd = 0;                   // ... still waiting when the render ended, never passed

    bool any() const { return leftOut > 0 || late > 0 || pastEnd > 0; }
};

// True for an event that ends sound (see above).
bool endsSound(const juce::MidiMessage& m);

class EventsPerBlock {
public:
    // `sequence` (times in seconds) and `hostEvents` must outlive this.
    EventsPerBlock(const juce::MidiMessageSequence& sequence, const std::vector<bool>& hostEvents, double sampleRate,
                   int maxPerBlock = kMaxEventsPerBlock);

    // The events to pass with the block of n samples from sample `start`
    // (blocks asked in order, without gaps), each with its position in the
    // block, in time order. Valid until the next call.
    const std::vector<std::pair<const juce::MidiMessage*, int>>& block(int64_t start, int n);

    // Counts the events still carried: called once the render's last block is done.
    void finish();

    const EventsNotPassed& notPassed() const { return notPassed_; }

private:
    struct Carried {
        juce::MidiMessage message;  // its time stamp the time it was due, in seconds
        bool host = false;
    };

    bool isHost(int index) const;
    void leaveOut(const juce::MidiMessage& m, bool host, bool endedNoteOff);
    void pass(const juce::MidiMessage& m, int position);
    void passCarried(const Carried& c, int64_t blockStart);
    bool endsANoteStillOpen(const juce::MidiMessage& m) const;
    void noteCounts(const juce::MidiMessage& m);

    const juce::MidiMessageSequence& sequence_;
    const std::vector<bool>& hostEvents_;
    const double rate_;
    const int max_;
    int next_ = 0;                 // the sequence's first event not yet looked at
    std::vector<Carried> carried_;  // events that end sound, waiting for this block
    std::vector<Carried> carryOn_;  // ... and those of this block that wait for the next
    std::vector<std::pair<const juce::MidiMessage*, int>> passed_;
    // Note-ons passed and not yet ended by a note-off of their channel and note.
    std::array<std::array<int64_t, 128>, 16> open_{};
    std::array<int64_t, 128> openByNote_{};
    EventsNotPassed notPassed_;
};

// The warning a render's events not passed call for ("3000 MIDI events left
// out (controllers 2953, note-ons 47), the first at 0.000 s: ..."), or an
// empty text when every event was passed in its own block.
juce::String notPassedWarning(const EventsNotPassed& notPassed, int blockSize, int maxPerBlock = kMaxEventsPerBlock);

}  // namespace orvanehost

#include "EventsPerBlock.h"

#include <algorithm>
#include <cmath>

namespace orvanehost {

const char* EventsNotPassed::name(Kind kind) {
    switch (kind) {
        case noteOns: return "note-ons";
        case controllers: return "controllers";
        case pitchBends: return "pitch bends";
        case channelPressure: return "channel pressure";
        case keyPressure: return "key pressure";
        case programChanges: return "program changes";
        case systemExclusive: return "system-exclusive";
        case endedNoteOffs: return "note-offs of notes already ended";
        case others: return "others";
        case kKinds: break;
    }
    return "";
}

bool endsSound(const juce::MidiMessage& m) {
    if (m.isNoteOff(true)) return true;
    if (!m.isController()) return false;
    const int controller = m.getControllerNumber();
    const bool pedal = controller == 64 || controller == 66 || controller == 67;
    return (pedal && m.getControllerValue() < 64) || controller >= 120;
}

namespace {

EventsNotPassed::Kind kindOf(const juce::MidiMessage& m) {
    if (m.isNoteOn()) return EventsNotPassed::noteOns;
    if (m.isController()) return EventsNotPassed::controllers;
    if (m.isPitchWheel()) return EventsNotPassed::pitchBends;
    if (m.isChannelPressure()) return EventsNotPassed::channelPressure;
    if (m.isAftertouch()) return EventsNotPassed::keyPressure;
    if (m.isProgramChange()) return EventsNotPassed::programChanges;
    if (m.isSysEx()) return EventsNotPassed::systemExclusive;
    return EventsNotPassed::others;
}

}  // namespace

EventsPerBlock::EventsPerBlock(const juce::MidiMessageSequence& sequence, const std::vector<bool>& hostEvents,
                               double sampleRate, int maxPerBlock)
    : sequence_(sequence), hostEvents_(hostEvents), rate_(sampleRate), max_(std::max(1, maxPerBlock)) {
    passed_.reserve(static_cast<size_t>(max_));
}

bool EventsPerBlock::isHost(int index) const {
    return static_cast<size_t>(index) < hostEvents_.size() && hostEvents_[static_cast<size_t>(index)];
}

void EventsPerBlock::leaveOut(const juce::MidiMessage& m, bool host, bool endedNoteOff) {
    if (host) return;
    if (notPassed_.leftOut++ == 0) notPassed_.firstLeftOutSeconds = m.getTimeStamp();
    ++notPassed_.byKind[endedNoteOff ? EventsNotPassed::endedNoteOffs : kindOf(m)];
}

void EventsPerBlock::pass(const juce::MidiMessage& m, int position) {
    passed_.emplace_back(&m, position);
    noteCounts(m);
}

// A carried event was counted when it was first put off; here only how late it is.
void EventsPerBlock::passCarried(const Carried& c, int64_t blockStart) {
    passed_.emplace_back(&c.message, 0);
    if (c.host) return;
    ++notPassed_.late;
    notPassed_.mostLateSeconds =
        std::max(notPassed_.mostLateSeconds, static_cast<double>(blockStart) / rate_ - c.message.getTimeStamp());
}

// A note-off ends something while a note-on of its note is open on any
// channel: a mono engine ends a note whatever the channel of its note-off.
bool EventsPerBlock::endsANoteStillOpen(const juce::MidiMessage& m) const {
    return !m.isNoteOff(true) || openByNote_[static_cast<size_t>(m.getNoteNumber() & 0x7f)] > 0;
}

void EventsPerBlock::noteCounts(const juce::MidiMessage& m) {
    const bool on = m.isNoteOn(), off = m.isNoteOff(true);
    if (!on && !off) return;
    const auto channel = static_cast<size_t>((m.getChannel() - 1) & 0x0f);
    const auto note = static_cast<size_t>(m.getNoteNumber() & 0x7f);
    int64_t& open = open_[channel][note];
    if (on) {
        ++open;
        ++openByNote_[note];
    } else if (open > 0) {
        // Only its own channel's note is surely ended; another channel's
        // stays open, so that the note-offs after it are still passed.
        --open;
        --openByNote_[note];
    }
}

const std::vector<std::pair<const juce::MidiMessage*, int>>& EventsPerBlock::block(int64_t start, int n) {
    passed_.clear();
    carried_.swap(carryOn_);
    carryOn_.clear();

    // The block's own events, and how many of them, with those carried in, end sound.
    const int first = next_;
    int endingSound = static_cast<int>(carried_.size());
    const auto positionOf = [&](const juce::MidiMessage& m) {
        return static_cast<int64_t>(std::llround(m.getTimeStamp() * rate_)) - start;
    };
    for (; next_ < sequence_.getNumEvents(); ++next_) {
        const juce::MidiMessage& m = sequence_.getEventPointer(next_)->message;
        if (positionOf(m) >= n) break;
        if (endsSound(m)) ++endingSound;
    }
    const auto own = [&](int i) -> const juce::MidiMessage& { return sequence_.getEventPointer(i)->message; };
    const auto place = [&](const juce::MidiMessage& m) { return static_cast<int>(std::max<int64_t>(0, positionOf(m))); };

    if (endingSound <= max_) {
        // All that end sound fit: the others fill the room left, in time order.
        int room = max_ - endingSound;
        for (const Carried& c : carried_) passCarried(c, start);
        for (int i = first; i < next_; ++i) {
            const juce::MidiMessage& m = own(i);
            if (endsSound(m)) {
                pass(m, place(m));
            } else if (room > 0) {
                --room;
                pass(m, place(m));
            } else {
                leaveOut(m, isHost(i), false);
            }
        }
        return passed_;
    }

    // Those that end sound overflow the block: nothing else is passed, those
    // carried in go first, a note-off that ends nothing is left out, and what
    // does not fit waits for the next block (its note counted as ended now,
    // so that a second note-off of it, later in this block, ends nothing).
    int room = max_;
    for (const Carried& c : carried_) {
        if (room > 0) {
            --room;
            passCarried(c, start);
        } else {
            carryOn_.push_back(c);
        }
    }
    for (int i = first; i < next_; ++i) {
        const juce::MidiMessage& m = own(i);
        if (!endsSound(m) || !endsANoteStillOpen(m)) {
            leaveOut(m, isHost(i), endsSound(m));
        } else if (room > 0) {
            --room;
            pass(m, place(m));
        } else {
            noteCounts(m);
            carryOn_.push_back({m, isHost(i)});
        }
    }
    return passed_;
}

void EventsPerBlock::finish() {
    for (const Carried& c : carryOn_)
        if (!c.host) ++notPassed_.pastEnd;
    carryOn_.clear();
}

juce::String notPassedWarning(const EventsNotPassed& notPassed, int blockSize, int maxPerBlock) {
    if (!notPassed.any()) return {};
    juce::StringArray parts;
    if (notPassed.leftOut > 0) {
        std::array<int, EventsNotPassed::kKinds> order{};
        for (int k = 0; k < EventsNotPassed::kKinds; ++k) order[static_cast<size_t>(k)] = k;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return notPassed.byKind[static_cast<size_t>(a)] > notPassed.byKind[static_cast<size_t>(b)];
        });
        juce::StringArray kinds;
        for (const int k : order)
            if (const int64_t count = notPassed.byKind[static_cast<size_t>(k)]; count > 0)
                kinds.add(juce::String(EventsNotPassed::name(static_cast<EventsNotPassed::Kind>(k))) + " " +
                          juce::String(count));
        parts.add(juce::String(notPassed.leftOut) + (notPassed.leftOut == 1 ? " MIDI event" : " MIDI events") +
                  " left out (" + kinds.joinIntoString(", ") + "), the first at " +
                  juce::String(notPassed.firstLeftOutSeconds, 3) + " s");
    }
    const auto endingSound = [](int64_t count) {
        return juce::String(count) + (count == 1 ? " event that ends sound" : " events that end sound");
    };
    if (notPassed.late > 0)
        parts.add(endingSound(notPassed.late) + " passed in a later block, up to " +
                  juce::String(notPassed.mostLateSeconds, 3) + " s late");
    if (notPassed.pastEnd > 0) parts.add(endingSound(notPassed.pastEnd) + " still waiting at the render's end, not passed");
    return parts.joinIntoString("; ") + ": more than " + juce::String(maxPerBlock) + " fell in one block of " +
           juce::String(blockSize) +
           " samples, and a VST3 host passes a plug-in no more at once; note-offs, pedal releases and "
           "all-notes-off are always kept, ahead of other events";
}

}  // namespace orvanehost

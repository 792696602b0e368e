#include "EventsPerBlock.h"

#include <algorithm>
#include <cmath>

namespace orvanehost {

bool becomesParameterChange(const juce::MidiMessage& m) {
    return m.isController() || m.isChannelPressure() || m.isPitchWheel();
}

int parameterOrder(const juce::MidiMessage& m) {
    constexpr int kChannelPressure = 128, kPitchBend = 129, kPerChannel = 130;
    const int number = m.isController()          ? m.getControllerNumber()
                       : m.isChannelPressure() ? kChannelPressure
                                               : kPitchBend;
    return (m.getChannel() - 1) * kPerChannel + number;
}

EventsPerBlock::EventsPerBlock(const juce::MidiMessageSequence& sequence, double sampleRate, int maxPerBlock)
    : sequence_(sequence), rate_(sampleRate), max_(std::max(1, maxPerBlock)) {
    events_.reserve(static_cast<size_t>(max_));
}

int EventsPerBlock::next(int64_t start, int room) {
    events_.clear();
    const auto positionOf = [&](const juce::MidiMessage& m) {
        return std::max<int64_t>(0, static_cast<int64_t>(std::llround(m.getTimeStamp() * rate_)) - start);
    };
    // The block at its first sample: whether a note event (any event not a
    // move) is there yet, and the order of the last move there.
    bool eventAtFirst = false;
    int lastMove = -1;
    // The first of the block's events at the sample of its last, by index in
    // the sequence and in the block.
    int firstAtLast = next_;
    size_t firstAtLastInBlock = 0;
    int64_t lastPosition = -1;

    for (; next_ < sequence_.getNumEvents(); ++next_) {
        const juce::MidiMessage& m = sequence_.getEventPointer(next_)->message;
        const int64_t at = positionOf(m);
        if (at >= room) break;
        const bool move = becomesParameterChange(m);
        const bool full = static_cast<int>(events_.size()) >= max_;
        if (at > 0 && (move || full)) {
            // The block ends at this event's sample; those of its events at
            // that sample go on to the next block with it, so that each event
            // a block with samples holds lies inside it.
            if (lastPosition == at) {
                next_ = firstAtLast;
                events_.resize(firstAtLastInBlock);
            }
            return static_cast<int>(at);
        }
        if (at == 0 && (full || (move && (eventAtFirst || parameterOrder(m) <= lastMove))))
            return 0;  // a block of no samples, with what comes first at this sample
        if (at == 0) {
            if (move)
                lastMove = parameterOrder(m);
            else
                eventAtFirst = true;
        }
        if (at != lastPosition) {
            lastPosition = at;
            firstAtLast = next_;
            firstAtLastInBlock = events_.size();
        }
        events_.emplace_back(&m, static_cast<int>(at));
    }
    return room;
}

}  // namespace orvanehost

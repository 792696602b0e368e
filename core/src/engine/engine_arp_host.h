// Private to the engine's sources: the adapter through which the
// arpeggiator pair reaches the engine.
#pragma once

#include "engine/engine.h"

namespace ov {

// What the arpeggiator pair needs of the engine while it cuts a block and
// dispatches its note events.
struct Engine::ArpHost {
    Engine& e;
    const float* input;
    float* left;
    float* right;

    void arpDispatchAt(int32_t pos) {
        e.seconds_ = static_cast<double>(e.sampleClock_ + static_cast<uint64_t>(pos)) / e.clockRate_;
    }
    // Arpeggiator notes always take the channel-aware entries: a note's channel matters
    // whenever an MPE zone exists.
    void arpNoteOn(int32_t note, float velocity, int32_t channel) {
        e.synth_.noteOnChannel(note, velocity, channel);
        e.refreshMpeExpression();
    }
    void arpNoteOff(int32_t note, int32_t channel) { e.synth_.noteOffChannel(note, channel); }
    void arpSources(float mod, float velocity, float gate) { e.synth_.setArpSources(mod, velocity, gate); }
    void arpRender(int32_t pos, int32_t n) {
        e.synth_.render(input ? input + pos : nullptr, left + pos, right ? right + pos : nullptr, n);
    }
    // The keys down, in first-press order, from the engine's key table.
    int32_t arpHeldKeys(ArpKey* out) {
        int32_t notes[128];
        const int32_t count = e.heldNotesInOrder(notes);
        for (int32_t i = 0; i < count; ++i) {
            const KeyRecord& k = e.keyTable_[notes[i]];
            out[i] = ArpKey{notes[i], k.downs, k.velocity, k.channel};
        }
        return count;
    }
    // An arpeggiator starts: the voices let go of the pedal and of every note.
    void arpVoicesReleaseAll() {
        if (e.synth_.sustain()) e.synth_.setSustain(false);
        e.synth_.allNotesOff();
    }
    // Both stopped: the keys still down play on the voices, under the engine's pedal.
    void arpVoicesTakeBack() {
        e.returnNotesToVoices();
        if (e.sustainPedal_) e.synth_.setSustain(true);
    }
};

}  // namespace ov

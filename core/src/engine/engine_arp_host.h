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
    // Note events reach the voices once voice allocation is in place.
    void arpNoteOn(int32_t, float, int32_t) {}
    void arpNoteOff(int32_t, int32_t) {}
    void arpSources(float, float, float) {}
    void arpRender(int32_t pos, int32_t n) {
        e.synth_.render(input ? input + pos : nullptr, left + pos, right ? right + pos : nullptr, n);
    }
    // The engine's key table arrives with voice allocation: no keys yet.
    int32_t arpHeldKeys(ArpKey*) { return 0; }
    void arpVoicesReleaseAll() {}
    void arpVoicesTakeBack() {}
};

}  // namespace ov

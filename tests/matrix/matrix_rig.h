// A prepared voice wired to its own route table, with helpers to set and clear route slots
// the way the engine does (route change, then the voice's route-change handler).
#pragma once
#include <memory>

#include "voice/mod_matrix.h"
#include "voice/mod_route_slots.h"
#include "voice/voice.h"

namespace matrixtest {

struct Rig {
    ov::ModMatrix matrix;
    ov::ModRouteSlots slots;
    std::unique_ptr<ov::Voice> voice = std::make_unique<ov::Voice>();

    explicit Rig(double rate = 48000.0) {
        voice->prepare(rate);
        voice->setRouteTable(&matrix);
        voice->onRoutesChanged();
    }
    ov::Voice& v() { return *voice; }

    void route(int32_t slot, int source, int destination, float depth) {
        slots.set(matrix, slot, static_cast<uint16_t>(source), static_cast<uint16_t>(destination), depth);
        voice->onRoutesChanged();
    }
    void clear(int32_t slot) {
        if (slots.clear(matrix, slot)) voice->onRoutesChanged();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) voice->tick();
    }
};

}  // namespace matrixtest

// The engine's 64 user route slots over the modulation matrix, and the voices' scope tap.
#include "engine/engine.h"
#include "voice/mod_snapshot.h"

namespace ov {

bool Engine::setModRoute(int32_t slot, uint16_t source, uint16_t destination) {
    bool touched = false;
    const bool placed = placeModRoute(slot, source, destination, touched);
    if (touched) routesTouched();
    return placed;
}

bool Engine::placeModRoute(int32_t slot, uint16_t source, uint16_t destination, bool& touched) {
    if (!ModRouteSlots::accepts(slot, source, destination)) return false;
    touched = true;
    const ModRouteSlots::SetResult result =
        routeSlots_.set(synth_.modMatrix(), slot, source, destination, params_.get(pModDepth_[slot]));
    return result == ModRouteSlots::SetResult::Placed;
}

// The voices and the global destinations take the new table, and the next pull is forced.
void Engine::routesTouched() {
    resetModDestinations();
    lastPulledChange_ = ~uint64_t{0};
}

void Engine::clearModRoute(int32_t slot) {
    if (!routeSlots_.clear(synth_.modMatrix(), slot)) return;
    resetModDestinations();
    lastPulledChange_ = ~uint64_t{0};
}

// The voices apply a new tap when their patches are applied, in the parameter pull; the
// pull is forced so that happens at the next render even when no parameter moved.
bool Engine::setScopeSource(int32_t choice) {
    const bool names = synth_.setScopeSource(choice);
    lastPulledChange_ = ~uint64_t{0};
    return names;
}

int32_t Engine::modSnapshot(float* out) {
    ModSnapshot snapshot;
    synth_.readModSnapshot(snapshot);
    return flattenModSnapshot(snapshot, out);
}

}  // namespace ov

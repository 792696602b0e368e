// The engine's 64 user route slots over the modulation matrix, and the voices' scope tap.
#include "engine/engine.h"
#include "voice/mod_snapshot.h"

namespace ov {

bool Engine::setModRoute(int32_t slot, uint16_t source, uint16_t destination) {
    if (!ModRouteSlots::accepts(slot, source, destination)) return false;
    const ModRouteSlots::SetResult result =
        routeSlots_.set(synth_.modMatrix(), slot, source, destination, params_.get(pModDepth_[slot]));
    resetModDestinations();
    lastPulledChange_ = ~uint64_t{0};
    return result == ModRouteSlots::SetResult::Placed;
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

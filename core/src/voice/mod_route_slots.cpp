/*
 * Ties a fixed set of slots to routes in a ModMatrix by remembering each slot's route id, with 0
 * for an empty slot. The matrix is passed in on each call, so a slot's later calls must use the
 * matrix that issued its id.
 */
#include "voice/mod_route_slots.h"

namespace ov {

bool ModRouteSlots::accepts(int32_t slot, int32_t source, int32_t destination) {
    if (slot < 0 || slot >= kSlotCount) return false;
    if (source < 0 || source >= kModSourceCount || isRetiredSource(source)) return false;
    if (destination < 0 || destination >= kModDestinationCount || isRetiredDestination(destination)) return false;
    return true;
}

ModRouteSlots::SetResult ModRouteSlots::set(ModMatrix& matrix, int32_t slot, uint16_t source, uint16_t destination,
                                            float depth) {
    // Checked before anything is removed, so a refused request leaves the slot's present route in
    // place.
    if (!accepts(slot, source, destination)) return SetResult::Refused;
    if (ids_[slot] != 0) {
        // Removing first frees a place, so replacing a route works even when the matrix is full.
        matrix.removeRoute(ids_[slot]);
        ids_[slot] = 0;
    }
    ids_[slot] = matrix.addRoute(source, destination, depth);
    return ids_[slot] != 0 ? SetResult::Placed : SetResult::Dropped;
}

bool ModRouteSlots::clear(ModMatrix& matrix, int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || ids_[slot] == 0) return false;
    matrix.removeRoute(ids_[slot]);
    ids_[slot] = 0;
    return true;
}

void ModRouteSlots::applyDepth(ModMatrix& matrix, int32_t slot, float depth) const {
    const int32_t id = routeId(slot);
    if (id != 0) matrix.setRouteDepth(id, depth);
}

}  // namespace ov

#pragma once
// ov::ModRouteSlots: the 64 route slots the player works with, each holding the id of its
// route in the shared ov::ModMatrix (0 = empty), and the rules for setting and clearing a
// slot. Slot k's depth is the registry parameter "mod<k+1>_depth"; the caller reads it and
// passes it in. After every set or clear that reports a change, the caller runs its
// route-change hook (every voice's onRoutesChanged, the global accumulator, a full pull).
//
// No allocation; O(64) per call. Audio thread only (the thread that renders).
#include <cstdint>

#include "voice/mod_matrix.h"

namespace ov {

class ModRouteSlots {
public:
    static constexpr int32_t kSlotCount = kModRouteSlotCount;

    enum class SetResult {
        Refused,  // invalid slot, source or destination: nothing changed, no hook
        Placed,   // the slot holds the new route
        Dropped,  // valid, but the matrix was full: the slot ends up empty; the hook still runs
    };

    // A route may use sources 0..49 except the retired 13 and destinations 0..215 except the
    // retired 177..180; the slot must be 0..63.
    static bool accepts(int32_t slot, int32_t source, int32_t destination);

    // Removes the slot's current route, then adds (source, destination, depth) to the matrix
    // and stores its id in the slot. depth is the slot's depth parameter (0 if not finite).
    SetResult set(ModMatrix& matrix, int32_t slot, uint16_t source, uint16_t destination, float depth);
    // Removes the slot's route; true when there was one (the hook is due), false for an
    // empty or out-of-range slot (nothing changed).
    bool clear(ModMatrix& matrix, int32_t slot);
    // The parameter pull: the route in this slot (if any) takes depth, 0 when not finite.
    void applyDepth(ModMatrix& matrix, int32_t slot, float depth) const;

    // Route id of a slot; 0 when empty or out of range.
    int32_t routeId(int32_t slot) const { return slot >= 0 && slot < kSlotCount ? ids_[slot] : 0; }

private:
    int32_t ids_[kSlotCount] = {};
};

}  // namespace ov

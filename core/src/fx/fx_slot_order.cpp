/*
 * Keeps the order in which the effect slots run, together with the lists and flags derived from
 * it. New orders arrive as a permutation or as sort keys per slot type; both pass the same check
 * before replacing the current order, and the derived fields are then rebuilt.
 */
#include "fx/fx_slot_order.h"

namespace ov {

// Insertion sort of slot types by key, in place. The strict comparison leaves equal keys in their
// incoming order: keys {2, 0, 1} turn 0, 1, 2 into 1, 2, 0.
void sortSlots(int32_t* begin, int32_t* end, const float* keys) {
    for (int32_t* it = begin + 1; it < end; ++it) {
        const int32_t moving = *it;
        const float key = keys[moving];
        int32_t* hole = it;
        while (hole > begin && keys[*(hole - 1)] > key) {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = moving;
    }
}

bool isSlotPermutation(const int32_t order[kFxSlotCount]) {
    bool seen[kFxSlotCount] = {};
    for (int32_t i = 0; i < kFxSlotCount; ++i) {
        const int32_t t = order[i];
        // The range test must come first, as it guards the index into seen.
        if (t < 0 || t >= kFxSlotCount || seen[t]) return false;
        seen[t] = true;
    }
    return true;
}

// Only the relative size of the positions matters; ties fall back to ascending slot type.
bool FxSlotOrder::adoptPositions(const float positions[kFxSlotCount]) {
    int32_t candidate[kFxSlotCount];
    for (int32_t t = 0; t < kFxSlotCount; ++t) candidate[t] = t;
    sortSlots(candidate, candidate + kFxSlotCount, positions);
    return adopt(candidate);
}

// A rejected candidate leaves the order and its derived fields untouched.
bool FxSlotOrder::adopt(const int32_t candidate[kFxSlotCount]) {
    if (!isSlotPermutation(candidate)) return false;
    for (int32_t i = 0; i < kFxSlotCount; ++i) order[i] = candidate[i];
    split();
    return true;
}

void FxSlotOrder::split() {
    int32_t mono = 0;
    int32_t stereo = 0;
    firstStereo = kNoStereoSlot;
    int32_t cabAt = 0;
    int32_t compAt = 0;
    for (int32_t i = 0; i < kFxSlotCount; ++i) {
        const int32_t t = order[i];
        if (t < kMonoSlots) {
            monoOrder[mono++] = t;
        } else {
            // Stereo types are stored rebased to start at 0, while firstStereo is a position in
            // the whole chain.
            stereoOrder[stereo++] = t - kMonoSlots;
            if (firstStereo == kNoStereoSlot) firstStereo = i;
        }
        if (t == slotIndex(FxSlotType::Cab)) cabAt = i;
        if (t == slotIndex(FxSlotType::Comp)) compAt = i;
    }
    stereoCab = firstStereo < cabAt;
    stereoComp = firstStereo < compAt;
}

int32_t FxSlotOrder::positionOf(int32_t type) const {
    for (int32_t i = 0; i < kFxSlotCount; ++i)
        if (order[i] == type) return i;
    return kNoStereoSlot;
}

}  // namespace ov

#pragma once
// The running order of the effects chain's eleven slot types, set by the player through the
// `*_pos` parameters (0..10 each, a place in the line; 0 is not a bypass).
//
// Slot types, in the order of the position and bus parameters: 0 Stomp, 1 Amp, 2 Cab, 3 Comp,
// 4 EQ, 5 Wah, 6 Fat (the mono family), 7 the retired Ensemble position (passes through; the
// ensemble runs as a mode of the Modulation slot), 8 Tape, 9 Reverb, 10 Modulation (the stereo
// family, dispatched by their stereo id = type - 7).
//
// The order is always a permutation of 0..10; the split lists and flags are always derived from
// it by split() and never written on their own. Construction holds the order the registry
// defaults produce: Wah, Stomp, Amp, Cab, Comp, EQ, Fat, Modulation, Ensemble, Tape, Reverb.
// Cost: the sort is 11-element insertion, run once per parameter pull.
#include <cstdint>

#include "fx/fx_slot_vocabulary.h"

namespace ov {

enum class FxSlotType : int32_t {
    Stomp = 0,
    Amp = 1,
    Cab = 2,
    Comp = 3,
    Eq = 4,
    Wah = 5,
    Fat = 6,
    EnsemblePosition = 7,
    Tape = 8,
    Reverb = 9,
    Modulation = 10,
};

inline constexpr int32_t kMonoSlots = 7;
inline constexpr int32_t kStereoSlots = kFxSlotCount - kMonoSlots;
// The first-stereo position when no stereo-family slot exists (never with a valid order).
inline constexpr int32_t kNoStereoSlot = kFxSlotCount;

inline constexpr int32_t slotIndex(FxSlotType t) { return static_cast<int32_t>(t); }

// Stable insertion sort of slot indices by keys[index], ascending: an element moves left only
// past elements whose key is strictly greater, so equal keys keep the lower index first (and a
// NaN key, which compares false, stays where it is).
void sortSlots(int32_t* begin, int32_t* end, const float* keys);

// True when order[0..10] holds every value 0..10 exactly once.
bool isSlotPermutation(const int32_t order[kFxSlotCount]);

struct FxSlotOrder {
    int32_t order[kFxSlotCount] = {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9};
    int32_t monoOrder[kMonoSlots] = {5, 0, 1, 2, 3, 4, 6};   // mono types in running order
    int32_t stereoOrder[kStereoSlots] = {3, 0, 1, 2};        // stereo ids in running order
    int32_t firstStereo = 7;  // position in order of the first stereo-family slot
    bool stereoCab = false;   // the Cab runs after the first stereo slot (as a pair)
    bool stereoComp = false;  // the Comp runs after the first stereo slot

    // Sorts the types 0..10 by their positions (indexed by type) and adopts the result when it
    // is a permutation; returns whether it was adopted.
    bool adoptPositions(const float positions[kFxSlotCount]);
    // Adopts a candidate order when it is a permutation of 0..10 and re-derives the split;
    // otherwise leaves everything unchanged and returns false.
    bool adopt(const int32_t candidate[kFxSlotCount]);
    // Derives monoOrder, stereoOrder, firstStereo, stereoCab and stereoComp from order.
    void split();
    // Position in order of a slot type (0..10).
    int32_t positionOf(int32_t type) const;
};

}  // namespace ov

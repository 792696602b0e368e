// The fixed vocabulary of the effects chain's eleven slot types (in `*_pos`
// order) that the editor reads instead of hard-coding it: ids, names,
// position parameters and the three auxiliary meter readings per slot.
#pragma once

#include <cstdint>

namespace ov {

inline constexpr int32_t kFxSlotCount = 11;

// Aux kinds: 0 none, 1 linear level (shown in dB), 2..5 passed through as
// measured, the kind naming the unit for the page.
struct FxSlotVocabulary {
    const char* id;
    const char* name;
    const char* posParam;
    const char* auxLabel[3];
    int32_t auxKind[3];
};

extern const FxSlotVocabulary kFxSlotVocabulary[kFxSlotCount];

inline constexpr float kFxFloorDb = -120.0f;
inline constexpr float kFxOverDb = 0.0f;
inline constexpr float kFxSpecFloorDb = -100.0f;
inline constexpr float kFxSpecLoHz = 20.0f;
inline constexpr float kFxSpecHiHz = 20000.0f;

}  // namespace ov

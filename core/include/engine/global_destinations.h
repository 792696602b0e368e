#pragma once
// The global modulation destinations: settings of the effects chain and of the character
// stages, which exist once per instrument, so a route into them is applied once per block
// from the sources' mean over the sounding voices (ov::VoiceManager::sumGlobalModulation).
//
// Each row names the destination, the registry parameter its base value b comes from, the law
// that turns b and the summed modulation m into a value, the clamp applied before the value
// is stored, and the store itself. Laws: Add gives b + m; Ratio gives b x 2^m, with 2^m
// computed in double precision and rounded to single precision before the product (m is in
// octaves, so times, frequencies and drives move by musical ratios). Rows whose target has a
// setter of its own (which clamps) carry the open clamp -inf..inf. A value that is not finite
// after its clamp (a NaN modulation, an infinity through an open clamp) is replaced by the base.
//
// The engine walks the rows in table order (engine_global_mod.cpp). The seven EQ destinations
// form one group, applied between the character stages (row kRowsBeforeEqGroup - 1) and the
// stomp's input level; six destinations of retired parameters are accepted by the matrix and
// move nothing. Rows + EQ group + inert destinations are exactly the 110 global destinations.
#include <cstdint>
#include <limits>

#include "params/param_indices.h"
#include "voice/mod_routing.h"

namespace ov {

class FxChain;
class VoiceManager;
struct FxPullSettings;

// What a row's store moves: the effects' settings records (the per-channel ones are handed to
// their left and right instances once all rows ran), the chain's own settings and the voices.
struct GlobalModTargets {
    static constexpr uint32_t kStompRecords = 1u, kAmpRecords = 2u, kCabRecords = 4u;
    FxPullSettings& settings;
    FxChain& fx;
    VoiceManager& synth;
    uint32_t changedChannelRecords = 0;  // kStompRecords | kAmpRecords | kCabRecords
    bool tapeChanged = false;            // the tape delay's record is to be handed over
};

enum class GlobalLaw : uint8_t { Add, Ratio };

inline constexpr float kNoClamp = std::numeric_limits<float>::infinity();

struct GlobalDestinationRow {
    uint16_t destination;
    int32_t ParamIndices::*base;
    GlobalLaw law;
    float lo;  // clamp, before the value is stored
    float hi;
    // Stores value (clamped, finite); unclamped is the value before the clamp (the stored value
    // when that is not finite), which a few targets take as well (the voices' warmth, the
    // ensemble's depth, feedback and spread).
    void (*store)(GlobalModTargets& targets, float value, float unclamped);
};

inline constexpr int32_t kGlobalDestinationRowCount = 97;
inline constexpr int32_t kRowsBeforeEqGroup = 21;
extern const GlobalDestinationRow kGlobalDestinationRows[kGlobalDestinationRowCount];

// The EQ group, in the order both EQs take the values: low shelf (frequency, gain), mid peak
// (frequency, gain, Q), high shelf (frequency, gain). The bands' own setters clamp.
struct EqGroupRow {
    uint16_t destination;
    int32_t ParamIndices::*base;
    GlobalLaw law;
};
inline constexpr int32_t kEqGroupSize = 7;
inline constexpr EqGroupRow kEqGroupRows[kEqGroupSize] = {
    {kDestEqLowFreq, &ParamIndices::pEqLowFreq_, GlobalLaw::Ratio},
    {kDestEqLowGain, &ParamIndices::pEqLowGain_, GlobalLaw::Add},
    {kDestEqMidFreq, &ParamIndices::pEqMidFreq_, GlobalLaw::Ratio},
    {kDestEqMidGain, &ParamIndices::pEqMidGain_, GlobalLaw::Add},
    {kDestEqMidQ, &ParamIndices::pEqMidQ_, GlobalLaw::Add},
    {kDestEqHighFreq, &ParamIndices::pEqHighFreq_, GlobalLaw::Ratio},
    {kDestEqHighGain, &ParamIndices::pEqHighGain_, GlobalLaw::Add},
};

// Ens Rate, Ens Depth, Ens Mix, Ens Feedback, Ens Spread and Wah Voice: their parameters are
// retired (folded into the modulation effect and the wah model), so routes into them do nothing.
inline constexpr uint16_t kInertGlobalDestinations[6] = {kDestEnsRate,     kDestEnsDepth,  kDestEnsMix,
                                                         kDestEnsFeedback, kDestEnsSpread, kDestWahVoice};

// The law applied to base b and modulation m (not clamped).
float globalLawValue(GlobalLaw law, float base, float modulation);

}  // namespace ov

// The cabinet's microphone: `cab_mic` (STOCK, DYNAMIC, CONDENSER, RIBBON), `cab_mic_pos` 0..4
// (Cap, Cap Edge, Cone, Cone Edge, Off-Axis; values in between are places in between) and
// `cab_mic_dist` 0..1 (2 to 12 inches in front of the cone) become a chain of at most five
// biquads and a broadband gain, each biquad in a fixed role:
//   0 proximity: a low shelf for the bass lost with distance (0 dB at the closest distance,
//     -6.53 dB at 80.1 Hz at the farthest, 160.2 Hz for the RIBBON's stronger proximity effect);
//   1 off-axis: a low-pass for the highs lost when the microphone points away from the dust cap
//     (about 7060 Hz at Cap Edge, 3300 Hz at Cone Edge, 3476 Hz at Off-Axis, close up);
//   2..4 the microphone's own voicing sections.
// The level across the cone (0, -0.5, -1.5, -3 dB at Cap..Cone Edge, -1 dB at Off-Axis) is the
// broadband gain. STOCK at Cap, distance 0 is the identity. Out-of-range inputs clamp.
#pragma once

#include <cstdint>

#include "fx/cabinet/cabinet_filter_designs.h"

namespace ov {

inline constexpr int32_t kMaxMicSlots = 5;
inline constexpr int32_t kMicModels = 4;

enum MicRole : int32_t { kMicProximityRole = 0, kMicOffAxisRole = 1, kMicVoicingRole = 2 };

struct MicChain {
    BiquadCoefficients biquads[kMaxMicSlots];
    int32_t roles[kMaxMicSlots] = {};  // increasing
    int32_t count = 0;
    double gain = 1.0;
    bool identity = true;  // no biquad and gain 1
};

// Where the microphone sits and what that does, before any filter is designed.
struct MicPlacement {
    double proximityHz = 20.0;  // corner of the proximity shelf
    double proximityDb = 0.0;   // its gain (0 at distance 0)
    double angleRad = 0.0;      // off the dust cap's axis, seen from the microphone
    double offAxisHz = 0.0;     // corner of the off-axis loss (0 when the angle is 0)
    double levelDb = 0.0;       // broadband level across the cone
};

MicPlacement micPlacement(int32_t mic, double position, double distance);
MicChain buildMicChain(int32_t mic, double position, double distance, double rate);

}  // namespace ov

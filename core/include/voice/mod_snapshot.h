#pragma once
// ov::ModSnapshot: what the modulation is doing right now, for the editor's animation: the
// display voice's 50 source values, the current modulation of each of the 216 destinations
// (in the destination's own unit), which destinations something modulates, the stages and
// progress of Env 1..3 and the displayed phases of LFO 1..3. The synth section builds one
// per block on the audio thread and hands it over through an ov::TripleBuffer; the editor's
// thread copies the newest one and flattens it into the 493-float mod frame:
//
//   0          voiceIndex (-1 when there is no voice)
//   1          1 when the display voice sounds, else 0
//   2 .. 51    sources[0..49]
//   52 .. 267  destinations[0..215]
//   268 .. 483 routed[0..215] as 1 or 0
//   484 .. 486 envStage[0..2] (0 idle, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release)
//   487 .. 489 envProgress[0..2] (0..1 within the stage)
//   490 .. 492 lfoPhase[0..2] (0..1, the phase plus the voice's phase offset, wrapped once)
//
// Building costs one pass over 216 destinations and 50 sources; nothing allocates.
#include <cstdint>

#include "voice/mod_routing.h"

namespace ov {

class ModMatrix;
class Voice;

struct ModSnapshot {
    int32_t voiceIndex = -1;
    uint8_t voiceSounding = 0;
    float sources[kModSourceCount] = {};
    float destinations[kModDestinationCount] = {};
    uint8_t routed[kModDestinationCount] = {};
    float envStage[3] = {};
    float envProgress[3] = {};
    float lfoPhase[3] = {};
};

// Where the destination values and the routed flags begin in the mod frame.
inline constexpr int32_t kModFrameDestinations = 2 + kModSourceCount;
inline constexpr int32_t kModFrameRouted = kModFrameDestinations + kModDestinationCount;
inline constexpr int32_t kModFrameSize = 2 + kModSourceCount + 2 * kModDestinationCount + 3 * 3;
static_assert(kModFrameSize == 493);
static_assert(kModFrameDestinations == 52 && kModFrameRouted == 268);

// Writes the 493 floats of the frame into out; returns 493. Flags become exactly 1 or 0,
// the voice index its float value, everything else is copied unchanged.
int32_t flattenModSnapshot(const ModSnapshot& snapshot, float* out);

// Fills a cleared record: the global destinations (those in the matrix's global mask from 42
// up) from the synth section's global accumulator, routed when a global route targets them;
// then, for voiceIndex >= 0, the display voice's part (sounding flag, sources, per-voice
// destinations, envelope telemetry, LFO phases). voice may be null only with voiceIndex < 0.
void buildModSnapshot(ModSnapshot& out, const ModMatrix& matrix, const float* globalDestinations, const Voice* voice,
                      int32_t voiceIndex, bool sounding);

}  // namespace ov

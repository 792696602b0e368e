// Render quality tiers and the rules that pick them. Tiers 0..4: ECO,
// STUDIO LITE, STUDIO, MASTER LITE, MASTER. One global tier decides whether
// the voices run at the host rate or twice it and is the default of the
// per-module tiers (filters, shapers, stomp, amp); older patches' choices
// (`engine_quality`, `solver`, `solver2`) win when they were set more
// recently, decided by the registry's set stamps. Reads only; O(1).
#pragma once

#include <cstdint>

#include "params/param_indices.h"
#include "params/params.h"

namespace ov::render_quality {

inline constexpr int32_t kTierCount = 5;

// Choice and whole-number reads: value + 0.5 truncated toward zero, clamped.
int32_t readChoice(const Params& params, int32_t index, int32_t maxValue);

// The global tier: `engine_quality` (LIVE = 0, STUDIO = 2) when its stamp is
// newer than `render_quality`'s, else `render_quality`.
int32_t effectiveQuality(const Params& params, const ParamIndices& ix);

// Filter slot 0 or 1: the legacy solver choice (used as a tier number) when it
// was set after `engine_quality`, `render_quality` and the slot's own quality;
// else the slot's quality, FOLLOW meaning the global tier.
int32_t filterQuality(const Params& params, const ParamIndices& ix, int32_t slot);

// A six-choice per-module quality (FOLLOW, then tiers 0..4).
int32_t followQuality(const Params& params, const ParamIndices& ix, int32_t qualityIndex);

// The largest set stamp of the nine quality parameters.
uint64_t latestQualityStamp(const Params& params, const ParamIndices& ix);

// The internal oversampling factor of a tier at a host rate: ECO runs at the
// host rate, MASTER always doubles, the tiers between double below 96 kHz.
int32_t factorFor(int32_t tier, double hostRate);

}  // namespace ov::render_quality

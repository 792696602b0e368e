/*
 * Forces reverb settings into their permitted ranges. One table pairs each listed field with its
 * limits, and clampSettings walks it, so a new numeric field needs a row there and no further
 * code. The integer model is limited separately.
 */
#include "fx/reverb/reverb_settings.h"

#include <algorithm>
#include <cmath>

namespace ov {

using S = ReverbSettings;

// The array size and the rows must change together: a size larger than the number of rows leaves
// null member pointers at the end, which clampSettings would follow.
const ReverbFieldRange kReverbFieldRanges[kReverbFieldCount] = {
    {&S::predelayMs, 0.0, 250.0},       {&S::tempoBpm, 40.0, 240.0},
    {&S::predelaySync, 0.0, 1.0},       {&S::predelayBeats, 0.0625, 2.0},
    {&S::decaySeconds, 0.2, 20.0},      {&S::size, 0.5, 2.0},
    {&S::damping, 0.0, 1.0},            {&S::tone, -1.0, 1.0},
    {&S::diffusion, 0.0, 1.0},          {&S::earlyLate, 0.0, 1.0},
    {&S::earlyBypass, 0.0, 1.0},        {&S::bassDecay, 0.25, 2.0},
    {&S::trebleDecay, 0.25, 2.0},       {&S::crossoverHz, 100.0, 4000.0},
    {&S::lowCutHz, 20.0, 1000.0},       {&S::highCutHz, 1000.0, 20000.0},
    {&S::modDepth, 0.0, 1.0},           {&S::modRateHz, 0.05, 3.0},
    {&S::randomness, 0.0, 1.0},         {&S::shimmer, 0.0, 1.0},
    {&S::shimPitch, 1.0, 12.0},         {&S::shimPitch2, -12.0, 12.0},
    {&S::shimToneHz, 1000.0, 12000.0},  {&S::shimDelayMs, 0.0, 500.0},
    {&S::shimSync, 0.0, 1.0},           {&S::shimBeats, 0.0625, 2.0},
    {&S::shimJitter, 0.0, 1.0},         {&S::shimScale, 0.0, 4.0},
    {&S::freeze, 0.0, 1.0},             {&S::width, 0.0, 1.5},
    {&S::driveDb, 0.0, 24.0},           {&S::mix, 0.0, 1.0},
    {&S::wetGainDb, -12.0, 12.0},       {&S::clarity, 0.0, 1.0},
    {&S::clarityMode, 0.0, 2.0},        {&S::duckDb, 0.0, 24.0},
    {&S::duckThresholdDb, -60.0, 0.0},  {&S::duckAttackMs, 1.0, 500.0},
    {&S::duckReleaseMs, 50.0, 2000.0},  {&S::duckSpectral, 0.0, 1.0},
    {&S::duckFreqHz, 500.0, 12000.0},   {&S::duckTailOnly, 0.0, 1.0},
    {&S::externalKey, 0.0, 1.0},        {&S::outputDb, -24.0, 12.0},
    {&S::shape, 0.0, 1.0},
};

void clampSettings(ReverbSettings& s, const ReverbSettings& previous) {
    static const ReverbSettings constructed{};
    for (const ReverbFieldRange& r : kReverbFieldRanges) {
        double v = s.*r.field;
        // NaN and infinity fall back to the previous value, then to the default. An infinite decay
        // therefore keeps the earlier one, while a finite 50 s becomes 20 s. The fallback is
        // clamped too, so previous need not be in range.
        if (!std::isfinite(v)) v = previous.*r.field;
        if (!std::isfinite(v)) v = constructed.*r.field;
        s.*r.field = std::clamp(v, r.low, r.high);
    }
    s.model = std::clamp(s.model, 0, kReverbModelCount - 1);
}

}  // namespace ov

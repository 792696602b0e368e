// The two voice modulation sources the effects chain drives, taken once at the start of every
// kernel call: "Wah Follower" (the wah's slow envelope) and "ModFx LFO" (the modulation
// effect's primary LFO, or the ensemble's while the modulation slot runs in ENSEMBLE mode).
// Each reads 0 while the effects master switch is off or its effect is bypassed, so a voice
// never follows an effect that is not heard.
#pragma once

#include <cstdint>

namespace ov {

class FxChain;

// What the block start reads from the chain.
struct EffectSourceTaps {
    bool masterOn = false;
    bool wahOff = true;
    float wahEnvelope = 0.0f;
    bool modulationOff = true;
    int32_t modulationMode = 0;
    double modulationLfo = 0.0;
    double ensembleLfo = 0.0;
};

struct EffectSources {
    float wahFollower = 0.0f;
    float modFxLfo = 0.0f;
};

EffectSourceTaps tapEffectSources(FxChain& fx);
EffectSources effectSources(const EffectSourceTaps& taps);

}  // namespace ov

// ov::VoiceParamApplier: envelope times and trigger flags, velocity amounts, envelope
// character (personality, punch, loop, hold, singing), the ramps, slews, CV amps and the
// sample-and-hold.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

float envClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

void VoiceParamApplier::applyEnvelopeStages(Voice& v) const {
    // Base times clamped (attack 0.0005..16 s, decay and release 0.001..32 s, sustain 0..1)
    // and pushed with their present modulation.
    for (int e = 0; e < 3; ++e) v.setEnvAdsr(e, in_.env[e][0], in_.env[e][1], in_.env[e][2], in_.env[e][3]);
    v.setLfoRateMode(0, rnd(read(ix_.pLfoTuneMode_[0])), read(ix_.pLfoTuneAmt_[0]));
}

void VoiceParamApplier::applyVelocityAndEnvCharacter(Voice& v) const {
    // Stored only: they act at the next note start or velocity application.
    for (int e = 0; e < 3; ++e) {
        v.setVelEnvLevel(e, envClamped(in_.velEnvLevel[e], 0.0f, 1.0f));
        v.setVelEnvRate(e, envClamped(in_.velEnvRate[e], -4.0f, 4.0f));
    }
    for (int r = 0; r < 2; ++r) v.setVelocityRampAmount(r, envClamped(in_.velRampLevel[r], 0.0f, 1.0f));
    v.setVelocityCutoff(envClamped(in_.velCutoff, -10.0f, 10.0f));

    for (int e = 0; e < 3; ++e) {
        Adsr& env = v.env_[e];
        env.setSnap(in_.envPersonality[e] != 0);
        v.setEnvPunch(e, in_.envPunch[e]);  // keeps the raw punch as its base
        env.setLoop(in_.envLoop[e]);
        v.bases_.envHold[e] = in_.envHold[e];
        env.setHold(std::max(in_.envHold[e], 0.0f));
    }

    const bool sing = read(ix_.pBendSing_) >= 0.5f;
    for (int e = 0; e < 3; ++e) v.env_[e].setSing(sing);
}

void VoiceParamApplier::applyModulators(Voice& v) const {
    for (int n = 0; n < 2; ++n) {
        const float up = read(ix_.pRampUp_[n]);
        const float hold = read(ix_.pRampHold_[n]);
        const float down = read(ix_.pRampDown_[n]);
        const float rest = read(ix_.pRampRest_[n]);
        v.bases_.rampUp[n] = up;
        v.bases_.rampHold[n] = hold;
        v.bases_.rampDown[n] = down;
        v.bases_.rampRest[n] = rest;
        Ramp& ramp = v.ramp_[n];
        ramp.setUpTime(up);  // clamps, recomputes both increments
        ramp.setHold(hold);
        ramp.setFall(down);
        ramp.setRest(rest);

        v.storeDynamicSelector(kSelLag1Input + n, sourceSelector(read(ix_.pSlewSource_[n])));
        Slew& lag = v.lag_[n];
        lag.setExponential(read(ix_.pSlewMode_[n]) >= 0.5f);
        const float rise = read(ix_.pSlewRise_[n]);
        const float fall = read(ix_.pSlewFall_[n]);
        v.bases_.lagRise[n] = rise;
        v.bases_.lagFall[n] = fall;
        // Zero (or below, or NaN) follows at once; at most an hour.
        lag.setRiseTime(rise > 0.0f ? std::min(static_cast<double>(rise), 3600.0) : 0.0);
        lag.setFallTime(fall > 0.0f ? std::min(static_cast<double>(fall), 3600.0) : 0.0);

        v.storeDynamicSelector(kSelCvAmp1Input + 2 * n, sourceSelector(read(ix_.pVcaSrc_[n])));
        Vca& amp = v.cvAmp_[n];
        amp.setResponse(read(ix_.pVcaResponse_[n]) >= 0.5f ? 1 : 0);
        const float offset = read(ix_.pVcaOffset_[n]);
        v.bases_.cvAmpGain[n] = offset;
        amp.setOffset(offset);
        amp.setExpRangeDb(envClamped(read(ix_.pVcaExpRange_[n]), 6.0f, 120.0f));
        amp.setCvFeed(read(ix_.pVcaCvFt_[n]));
    }

    v.storeDynamicSelector(kSelSampleHoldInput, sourceSelector(read(ix_.pShInput_)));
    const int32_t clock = rnd(read(ix_.pShClock_)) - 1;  // INTERNAL gives -1
    const int32_t trigger = clock >= 0 && clock < Voice::kModSourceCount ? clock : -1;
    v.sampleHold_.setExternalClock(trigger >= 0);
    v.storeDynamicSelector(kSelSampleHoldTrigger, trigger);
    const float rate = read(ix_.pShRate_);
    v.bases_.sampleHoldRateHz = rate;
    v.sampleHold_.setRate(std::max(static_cast<double>(rate), 0.0));
    const float droop = read(ix_.pShDroop_);
    v.bases_.sampleHoldDroop = droop;
    v.sampleHold_.setDroop(std::isfinite(droop) && droop > 0.0f ? std::min(droop, 1.0e6f) : 0.0f);
}

}  // namespace ov

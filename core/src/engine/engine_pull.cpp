// The parameter pull: the one place where registry values become engine
// state. It returns at once unless the registry's change counter moved; past
// that gate it re-reads every parameter it owns and pushes the converted
// values in a fixed order. Receivers compare before rebuilding, so re-sending
// an unchanged value is cheap and idempotent.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/render_quality.h"
#include "engine_arp_host.h"

namespace ov {
namespace {

int32_t rounded(float v) { return static_cast<int32_t>(v + 0.5f); }

// 0 when not finite, else clamped.
float finiteClamped(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

}  // namespace

void Engine::applyParams() {
    const uint64_t counter = params_.changeCounter();
    if (counter == lastPulledChange_) return;

    pullSynthSection();

    // Tempo and arpeggiators: settings, then the run-state transitions.
    {
        const ArpRunChange change = arps_.pullSettings(params_, indices());
        ArpHost host{*this, nullptr, nullptr, nullptr};
        arps_.switchRunState(change, sustainPedal_, host);
    }

    // MPE zones and bend ranges.
    pullMpe();

    // Route depths: each slot's depth parameter into its route.
    for (int32_t slot = 0; slot < kModRouteSlotCount; ++slot)
        routeSlots_.applyDepth(synth_.modMatrix(), slot, param(pModDepth_[slot]));

    applyTuningScale();
    pullEffects();

    // Voices playing in an MPE zone take the bend range and expression afresh.
    if (mpe_.anyEnabled()) refreshMpeExpression();

    lastPulledChange_ = params_.changeCounter();
}

// VCA outputs, pans and the side-chain settings of the synth section.
void Engine::pullSynthSection() {
    synth_.setVca2On(param(pOutbLevel_) != 0.0f);
    synth_.setOutPan(0, finiteClamped(param(pOutaPan_), -1.0f, 1.0f));
    synth_.setOutPan(1, finiteClamped(param(pOutbPan_), -1.0f, 1.0f));
    synth_.setOutBusB(0, rounded(param(pOutaFxBus_)) == 1);
    synth_.setOutBusB(1, rounded(param(pOutbFxBus_)) == 1);
    synth_.setVoicePan(finiteClamped(param(pVoicePan_), -1.0f, 1.0f));
    synth_.setVoiceSpread(finiteClamped(param(pVoiceSpread_), 0.0f, 1.0f));

    int32_t route = rounded(param(pExtRoute_));
    if (route < 0 || route > 3) route = 0;
    synth_.setExtRoute(static_cast<ExtRoute>(route));
    const float dB = param(pExtGain_);
    float gain = dB == 0.0f ? 1.0f : std::pow(10.0f, dB / 20.0f);
    if (!std::isfinite(gain)) gain = 1.0f;
    synth_.setExtGain(std::clamp(gain, 0.0f, 256.0f));

    int32_t followInput = rounded(param(pEnvFollowInput_));
    if (followInput < 0 || followInput > 2) followInput = 0;
    synth_.setFollower(std::clamp(param(pEnvFollowAttack_), 0.0001f, 4.0f),
                       std::clamp(param(pEnvFollowRelease_), 0.0001f, 8.0f),
                       std::clamp(param(pEnvFollowOptical_), 0.0f, 1.0f), followInput);
    synth_.setBodyContact(param(pBendContact_) > 0.0f);

    // --- Voice allocation: polyphony, stack, steal policy, voice mode, note priority, release
    // tails, divide, re-pedal and the unison tuning. Poly, stack and divide re-apply the limits
    // only when they change; a voice mode change away from DUO clears the second pitches.
    synth_.setPoly(rounded(param(pPoly_)));
    synth_.setStack(rounded(param(pStack_)));
    synth_.setStealPolicy(rounded(param(pStealPolicy_)));
    synth_.setVoiceMode(static_cast<uint16_t>(rounded(param(pVoiceMode_))));
    synth_.setNotePriority(rounded(param(pNotePriority_)));
    synth_.setReleasePoly(rounded(param(pReleasePoly_)));
    synth_.setDivide(param(pDivide_) >= 0.5f);
    synth_.setRepedal(param(pRepedal_) >= 0.5f);
    double stackTune[VoiceManager::kMaxStack];
    for (int32_t k = 0; k < VoiceManager::kMaxStack; ++k) stackTune[k] = param(pStackTune_[k]);
    synth_.setStackTune(stackTune);
}

// --- MPE: the parameters' bend ranges (kept by zones whose range came by RPN), and the zone
// layout from `mpe_zone` and `mpe_members`, applied only when it changed.
void Engine::pullMpe() {
    mpe_.setDefaultBendRanges(param(pPitchBendRange_), param(pMpeBendRange_));
    const int32_t zone = rounded(param(pMpeZone_));
    const int32_t members = rounded(param(pMpeMembers_));
    if (zone == mpeLayoutZone_ && members == mpeLayoutMembers_) return;
    mpeLayoutZone_ = zone;
    mpeLayoutMembers_ = members;
    if (zone == 1) {
        mpe_.configureZone(true, 0);
        mpe_.configureZone(false, members);
    } else if (zone == 2) {
        mpe_.configureZone(false, 0);
        mpe_.configureZone(true, members);
    } else {
        mpe_.configureZone(false, 0);
        mpe_.configureZone(true, 0);
    }
    applyMpeConfig();
}

// The effects chain's frame settings: bus flags, master switch, slot order,
// room width, character stage and output gain. The effects' own settings
// arrive with the effects.
void Engine::pullEffects() {
    FxChain& fx = synth_.fx();
    const int32_t bus[kFxSlotCount] = {pStompFxBus_, pAmpFxBus_, pCabFxBus_,  pCompFxBus_,  pEqFxBus_,   pWahFxBus_,
                                       pFatFxBus_,   -1,         pTapeFxBus_, pPlateFxBus_, pModfxFxBus_};
    for (int32_t t = 0; t < kFxSlotCount; ++t)
        if (bus[t] >= 0) fx.setBusB(t, rounded(param(bus[t])) == 1);
    fx.setMasterOn(param(pFxOn_) >= 0.5f);
    fx.setRoomWidth(param(pCabRoomWidth_));
    const float positions[kFxSlotCount] = {param(pStompPos_), param(pAmpPos_),  param(pCabPos_),  param(pCompPos_),
                                           param(pEqPos_),    param(pWahPos_),  param(pFatPos_),  param(pEnsPos_),
                                           param(pTapePos_),  param(pPlatePos_), param(pModfxPos_)};
    fx.setSlotPositions(positions);
    fx.setCharacterAir(param(pCharacterAir_));
    fx.setCharacterWarmth(param(pCharacterWarmth_));
    fx.setCharacterWidth(param(pCharacterWidth_));
    fx.setOutputGain(param(pFxOut_));

    // The switches that decide whether a slot holds a tail.
    const int32_t modMode = std::clamp(rounded(param(pModfxMode_)), 0, 3);
    fx.tape().setOff(param(pTapeOn_) < 0.5f);
    fx.plate().setOff(param(pPlateOn_) < 0.5f);
    fx.plate().setMix(param(pPlateMix_));
    fx.modulation().setOff(param(pModfxOn_) < 0.5f);
    fx.modulation().setMode(modMode);
    fx.ensemble().setOff(!(param(pModfxOn_) >= 0.5f && modMode == 3));
}

void Engine::applyRenderModes() {
    const uint64_t m = render_quality::latestQualityStamp(params_, indices());
    const int32_t tier = render_quality::effectiveQuality(params_, indices());
    bool factorChanged = false;
    if (tier != synth_.qualityTier() && synth_.setQuality(tier)) {
        factorChanged = true;
        lastPulledChange_ = ~uint64_t{0};
        applyParams();
    }
    if (m == lastQualityStamp_ && !factorChanged) return;
    // Per-module tiers (filters, shapers, amplifier, stomp, fat stage) are
    // handed to those modules here as they arrive.
    lastQualityStamp_ = m;
}

}  // namespace ov

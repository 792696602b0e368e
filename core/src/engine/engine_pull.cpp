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
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

int32_t rounded(float v) { return static_cast<int32_t>(v + 0.5f); }

// 0 when not finite, else clamped.
float finiteClamped(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

}  // namespace

void Engine::applyParams() {
    const uint64_t counter = params_.changeCounter();
    if (counter == lastPulledChange_) return;
    // A forced pull (prepare, a route change, re-prepared voices) gives the voices everything.
    const bool forced = lastPulledChange_ == ~uint64_t{0};
    ++pullCount_;

    updateNoiseOutPatched();

    // VCA outputs into the voice manager: output B runs while its level is not 0.
    synth_.setVca2On(param(pOutbLevel_) != 0.0f);
    synth_.setOutPan(0, finiteClamped(param(pOutaPan_), -1.0f, 1.0f));
    synth_.setOutPan(1, finiteClamped(param(pOutbPan_), -1.0f, 1.0f));
    synth_.setOutBusB(0, rounded(param(pOutaFxBus_)) == 1);
    synth_.setOutBusB(1, rounded(param(pOutbFxBus_)) == 1);

    // Tempo and arpeggiators: settings, then the run-state transitions.
    {
        const ArpRunChange change = arps_.pullSettings(params_, indices());
        ArpHost host{*this, nullptr, nullptr, nullptr};
        arps_.switchRunState(change, sustainPedal_, host);
    }

    // MPE zones and bend ranges.
    pullMpe();

    // The voice section into every voice.
    pullVoices(forced);

    pullSynthSection();

    // Route depths: each slot's depth parameter into its route.
    for (int32_t slot = 0; slot < kModRouteSlotCount; ++slot)
        routeSlots_.applyDepth(synth_.modMatrix(), slot, param(pModDepth_[slot]));

    pullEffects();

    // Voices playing in an MPE zone take the bend range and expression afresh.
    if (mpe_.anyEnabled()) refreshMpeExpression();

    lastPulledChange_ = params_.changeCounter();
}

void Engine::updateNoiseOutPatched() {
    constexpr int32_t kNoiseJackChoice = 18;   // "Noise" after "OFF" / "INTERNAL"
    constexpr int32_t kNoisePatchChoice = 13;  // "NOISE" among the audio patch sources
    constexpr uint16_t kNoiseSource = 17;
    bool inUse = false;
    for (int32_t i : modJackParamIndices_)
        if (rounded(param(i)) == kNoiseJackChoice) inUse = true;
    for (int32_t i : audioJackParamIndices_)
        if (rounded(param(i)) == kNoisePatchChoice) inUse = true;
    const ModMatrix& matrix = synth_.modMatrix();
    for (int32_t r = 0; r < matrix.count() && !inUse; ++r)
        if (matrix.route(r).source == kNoiseSource) inUse = true;
    noiseSourceInUse_ = inUse;
}

// Steps 2, 6 and 7 of the pull: the shared per-voice values (with the analog-character and
// capacitor-failure adjustments, slope records, trigger flags and patch-point choices), the
// oscillator spread for monophonic play, and the application to every voice in pool order.
// The pass records the registry values it reads; when none of them moved since (and neither
// did the noise demand or the MPE zones, nor was the pull forced), applying the same inputs
// again would leave every voice as it is, and the pass is skipped: moving an effect, the
// mapper or an arpeggiator setting does not touch the 64 voices.
void Engine::pullVoices(bool forced) {
    const bool mpe = mpe_.anyEnabled();
    if (skipVoicePasses_ && !forced && voicePassNoise_ == noiseSourceInUse_ && voicePassMpe_ == mpe &&
        voiceReads_.unchanged(params_)) {
        ++voicePassesSkipped_;
        return;
    }
    voicePassNoise_ = noiseSourceInUse_;
    voicePassMpe_ = mpe;
    voiceReads_.begin();

    VoicePullInputs in;

    // Analog character: one knob drags the circuit imperfections toward their worst case.
    double slop = param(pSlop_), pitchRand = param(pPitchRand_), filterDrift = param(pFilterDrift_);
    double character = param(pCharacterAnalog_), jitter = param(pOscJitter_), grit = param(pOscGrit_);
    double sag = param(pOscSag_), curve = param(pOscCurve_);
    double resetUs = param(pOscResetUs_), resetTrim = param(pOscResetTrim_);
    const double a = param(pAnalogLarger_);
    if (a > 0.0) {
        slop += (50.0 - slop) * (0.56 * a);
        pitchRand += (50.0 - pitchRand) * (0.24 * a);
        filterDrift += (1.0 - filterDrift) * (0.75 * a);
        character += (1.0 - character) * a;
        jitter += (1.0 - jitter) * (0.55 * a);
        grit += (1.0 - grit) * (0.5 * a);
        sag += (1.0 - sag) * (0.7 * a);
        curve += ((curve >= 0.0 ? 1.0 : -1.0) - curve) * (0.6 * a);
        resetUs += (100.0 - resetUs) * (0.38 * a);
        resetTrim -= resetTrim * (0.55 * a);
    }
    // A failing timing capacitor: more sag and jitter, a slower, untrimmed reset.
    const double b = param(pBendCapFail_);
    if (b > 0.0) {
        sag = std::max(0.6 * b, static_cast<double>(static_cast<float>(sag)));
        jitter = std::max(0.35 * b, static_cast<double>(static_cast<float>(jitter)));
        resetTrim = (1.0 - b) * resetTrim;
        resetUs = resetUs + 60.0 * b;
    }
    in.slop = static_cast<float>(slop);
    in.pitchRand = static_cast<float>(pitchRand);
    in.filterDrift = static_cast<float>(filterDrift);
    in.characterAnalog = static_cast<float>(character);
    in.oscJitter = static_cast<float>(jitter);
    in.oscGrit = static_cast<float>(grit);
    in.oscSag = static_cast<float>(sag);
    in.oscCurve = static_cast<float>(curve);
    in.oscResetUs = resetUs;
    in.oscResetTrim = resetTrim;

    in.tempo = param(pTempo_);
    in.pitchBendRange = param(pPitchBendRange_);
    in.mpeActive = mpe;
    in.warmthModulated = globalModActive(kDestToneSaturation);
    in.feedback = param(pFeedback_);
    in.feedbackSat = std::clamp(rounded(param(pFeedbackSat_)), 0, 4);
    in.extLevel = param(pExtLevel_);
    const int32_t shapeCurve = rounded(param(pShapeCurve_));
    in.shapeCurve = shapeCurve >= 0 && shapeCurve <= 2 ? shapeCurve : 3;
    in.shapeDrive = param(pShapeDrive_);
    in.shapeMix = param(pShapeMix_);

    const int32_t model[2] = {pFilterModel_, pFilter2Model_};
    const int32_t cutoff[2] = {pCutoff_, pCutoff2_};
    const int32_t reso[2] = {pReso_, pReso2_};
    const int32_t drive[2] = {pDrive_, pDrive2_};
    const int32_t morph[2] = {pFilterMorph_, pFilter2Morph_};
    const int32_t keyTrack[2] = {pFilterKeyTrack_, pFilter2KeyTrack_};
    const int32_t envToCutoff[2] = {pEnvToCutoff_, pFilter2EnvToCutoff_};
    const int32_t envSrc[2] = {pFilterEnvSrc_, pFilter2EnvSrc_};
    const int32_t slope[2] = {pFilterSlope_, pFilter2Slope_};
    for (int s = 0; s < 2; ++s) {
        in.filterModel[s] = std::clamp(rounded(param(model[s])), 0, 13);
        in.cutoff[s] = param(cutoff[s]);
        in.reso[s] = param(reso[s]);
        in.drive[s] = param(drive[s]);
        in.morph[s] = param(morph[s]);
        in.keyTrack[s] = param(keyTrack[s]);
        in.envToCutoff[s] = param(envToCutoff[s]);
        in.filterEnvSrc[s] = rounded(param(envSrc[s])) - 1;
        in.slope[s] = filterSlopeFromChoice(rounded(param(slope[s])));
    }
    in.filterBalance = param(pFilterBalance_);
    const int32_t routing = rounded(param(pFilterRouting_));
    in.filterRouting = routing >= 0 && routing <= 2 ? routing : 3;

    const int32_t env[3][4] = {{pEnvA_, pEnvD_, pEnvS_, pEnvR_},
                               {pEnv2A_, pEnv2D_, pEnv2S_, pEnv2R_},
                               {pEnv3A_, pEnv3D_, pEnv3S_, pEnv3R_}};
    const int32_t trigger[3] = {pEnvTrigger_, pEnv2Trigger_, pEnv3Trigger_};
    const int32_t personality[3] = {pEnvPersonality_, pEnv2Personality_, pEnv3Personality_};
    const int32_t punch[3] = {pEnvPunch_, pEnv2Punch_, pEnv3Punch_};
    const int32_t loop[3] = {pEnvLoop_, pEnv2Loop_, pEnv3Loop_};
    const int32_t hold[3] = {pEnvHold_, pEnv2Hold_, pEnv3Hold_};
    const int32_t velLevel[3] = {pVelEnv1Level_, pVelEnv2Level_, pVelEnv3Level_};
    const int32_t velRate[3] = {pVelEnv1Rate_, pVelEnv2Rate_, pVelEnv3Rate_};
    const bool poly = rounded(param(pVoiceMode_)) == 0;
    for (int e = 0; e < 3; ++e) {
        for (int k = 0; k < 4; ++k) in.env[e][k] = param(env[e][k]);
        // MONO, or PATCH while the voice mode is not POLY.
        const int32_t t = rounded(param(trigger[e]));
        in.envMonoTrigger[e] = t == 1 || (t == 2 && !poly);
        in.envPersonality[e] = rounded(param(personality[e]));
        in.envPunch[e] = param(punch[e]);
        in.envLoop[e] = param(loop[e]) >= 0.5f;
        in.envHold[e] = param(hold[e]);
        in.velEnvLevel[e] = param(velLevel[e]);
        in.velEnvRate[e] = param(velRate[e]);
    }
    in.velRampLevel[0] = param(pVelRamp1Level_);
    in.velRampLevel[1] = param(pVelRamp2Level_);
    in.velCutoff = param(pVelCutoff_);
    in.vcaLevel[0] = param(pOutaLevel_);
    in.vcaLevel[1] = param(pOutbLevel_);
    in.vcaEnv[0] = rounded(param(pOutaEnv_));
    in.vcaEnv[1] = rounded(param(pOutbEnv_));
    in.lfoDrift[0] = param(pLfoDrift_) >= 0.5f;
    in.lfoDrift[1] = param(pLfo2Drift_) >= 0.5f;

    // Patch points: while the values are the ones the voices refused, keep the wiring as it is.
    const int32_t jacks = std::min<int32_t>(static_cast<int32_t>(audioJackParamIndices_.size()), VoicePullInputs::kPatchPoints);
    for (int32_t k = 0; k < jacks; ++k) in.patchRaw[k] = param(audioJackParamIndices_[static_cast<size_t>(k)]);
    bool stillRefused = true;
    for (int32_t k = 0; k < VoicePullInputs::kPatchPoints; ++k)
        if (!(in.patchRaw[k] == rejectedPatchValues_[k])) stillRefused = false;
    if (!stillRefused) {
        std::fill(std::begin(rejectedPatchValues_), std::end(rejectedPatchValues_), -1.0f);
        for (int32_t k = 0; k < VoicePullInputs::kPatchPoints; ++k) in.patchSelect[k] = rounded(in.patchRaw[k]) - 1;
    }

    // Oscillator spread: in monophonic play the audible oscillators fan out across the field.
    float spread[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t mode = rounded(param(pVoiceMode_));
    const bool countsPoly = mode == 0 || (mode == 3 && mpe_.anyEnabled());
    const int32_t polyCount = std::min(std::clamp(rounded(param(pPoly_)), 1, 32), 64);
    if (!(countsPoly && polyCount > 1)) {
        int32_t audible[4];
        int32_t n = 0;
        for (int32_t k = 0; k < 4; ++k)
            if (param(pOscLevel_[k]) > 0.0f) audible[n++] = k;
        const float amount = param(pVoiceSpread_);
        if (amount > 0.0f && n >= 2) {
            in.stackSpreadActive = true;
            for (int32_t j = 0; j < n; ++j)
                spread[audible[j]] = (2.0f * static_cast<float>(j) / static_cast<float>(n - 1) - 1.0f) * amount;
        }
    }
    in.stackSpread = spread;

    in.noiseSourceInUse = noiseSourceInUse_;
    in.clockSeconds = &seconds_;
    in.rejectedPatchValues = rejectedPatchValues_;

    VoiceParamApplier apply(in, *this);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) apply(synth_.voice(i));

    uint16_t mask = 0;
    for (int32_t k = 0; k < VoicePullInputs::kPatchPoints; ++k) {
        const auto bit = static_cast<uint16_t>(1u << k);
        if (stillRefused) {
            if (rounded(in.patchRaw[k]) >= 1) mask = static_cast<uint16_t>(mask | bit);
        } else if (in.patchSelect[k] >= 0 && (apply.rejectedMask() & bit) != 0) {
            mask = static_cast<uint16_t>(mask | bit);
        }
    }
    rejectedPatchMask_ = mask;
    voiceReads_.end();
}

// Voice pan and spread, the side-chain settings and the voice-manager settings.
void Engine::pullSynthSection() {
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
    // The mapper: mode, step count and its 128 values (-1..1).
    {
        MapperTable& mapper = synth_.mapper();
        const int32_t mode = rounded(param(pMapMode_));
        mapper.mode = static_cast<uint16_t>(mode >= 0 && mode < 4 ? mode : 0);
        mapper.count = std::clamp(rounded(param(pMapSteps_)), 2, MapperTable::kCapacity);
        for (int32_t k = 0; k < MapperTable::kCapacity; ++k) mapper.values[k] = finiteClamped(param(pMapV_[k]), -1.0f, 1.0f);
    }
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

// Step 9: the effects chain's bus flags and master switch, the tuning, then the effects'
// settings (engine_fx_pull.cpp), with the combiner pushed to the voices on the way.
void Engine::pullEffects() {
    FxChain& fx = synth_.fx();
    const int32_t bus[kFxSlotCount] = {pStompFxBus_, pAmpFxBus_, pCabFxBus_,  pCompFxBus_,  pEqFxBus_,   pWahFxBus_,
                                       pFatFxBus_,   -1,         pTapeFxBus_, pPlateFxBus_, pModfxFxBus_};
    for (int32_t t = 0; t < kFxSlotCount; ++t)
        if (bus[t] >= 0) fx.setBusB(t, rounded(param(bus[t])) == 1);
    fxSettings_.wasIdle = fx.fullyOff();
    fxSettings_.masterOn = param(pFxOn_) >= 0.5f;
    fx.setMasterOn(fxSettings_.masterOn);

    applyTuningScale();
    pullTranspose();

    pullEffectSettings();
}

// Global transpose (octaves and semitones, each rounded half away from zero) and fine tune.
void Engine::pullTranspose() {
    auto awayFromZero = [](float v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int32_t>(std::clamp(v < 0.0f ? v - 0.5f : v + 0.5f, -1.0e6f, 1.0e6f));
    };
    const int32_t transpose = 12 * awayFromZero(param(pTuningOctaves_)) + awayFromZero(param(pTuningSemis_));
    synth_.setTranspose(transpose, static_cast<double>(param(pTuningCents_)));
}

void Engine::applyRenderModes() {
    migrateLegacyQuality();
    const uint64_t m = render_quality::latestQualityStamp(params_, indices());
    const int32_t tier = render_quality::effectiveQuality(params_, indices());
    bool factorChanged = false;
    if (tier != synth_.qualityTier() && synth_.setQuality(tier)) {
        // The voices were re-prepared for the new rate: everything they hold
        // from the registry and the performance is given to them again.
        factorChanged = true;
        lastPulledChange_ = ~uint64_t{0};
        applyParams();
        pushPerformanceState();
    }
    if (m == lastQualityStamp_ && !factorChanged) return;
    applyQualityTiers(tier);
    lastQualityStamp_ = m;
}

// The per-module tiers (each 0..4). They read the parameters, not the section's tier, so
// while a factor change waits for silence they already follow the new tier.
void Engine::applyQualityTiers(int32_t tier) {
    using render_quality::followQuality;
    const ParamIndices& ix = indices();
    const int32_t filter1 = render_quality::filterQuality(params_, ix, 0);
    const int32_t filter2 = render_quality::filterQuality(params_, ix, 1);
    const int32_t shaper = followQuality(params_, ix, pShaperQuality_);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) {
        Voice& v = synth_.voice(i);
        v.setFilterQuality(filter1, filter2);
        v.setShaperQuality(shaper);
    }

    FxChain& fx = synth_.fx();
    const auto amp = static_cast<uint8_t>(followQuality(params_, ix, pAmpQuality_));
    const auto stomp = static_cast<uint8_t>(followQuality(params_, ix, pStompQuality_));
    for (int32_t ch = 0; ch < 2; ++ch) {
        if (fx.amp(ch).qualityTier() != amp) fx.amp(ch).setQualityTier(amp);
        if (fx.stomp(ch).qualityTier() != stomp) fx.stomp(ch).setQualityTier(stomp);
    }
    // The fat stage oversamples its SQUASH clipper above ECO; its histories
    // belong to the old rate and are dropped on a switch.
    const bool oversample = tier != 0;
    if (fx.fat().oversample() != oversample) {
        fx.fat().setOversample(oversample);
        fx.fat().resetOversampling();
    }
}

}  // namespace ov

// The effects half of the parameter pull: the effect parameters of the registry become the
// effects' settings records (fx/fx_pull_settings.h) and the chain's own settings, in a fixed
// order. Steps that restart an effect's state run only on a real change; everything else is
// re-sent on every pull and must be harmless when unchanged.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"

namespace ov {
namespace {

// Nearest whole number for values from 0 up: 2.4 gives 2 and 2.5 gives 3.
int32_t rounded(float v) { return static_cast<int32_t>(v + 0.5f); }
// Unlike rounded, this keeps the fraction; a NaN fails both comparisons and is returned as it
// came.
float clamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

// What the pull knows before either channel is filled.
struct ChannelPullContext {
    bool chainWasOff;  // master off and its fade finished before this pull applied `fx_on`
    bool irChanged;    // `cab_ir` rounded moved since the previous pull
    int32_t ir;        // `cab_ir` rounded
};

// One channel's stomp, EQ, amplifier and cabinet. The amp model comes before its tone controls
// because the tone stack is set up for the model.
void pullChannel(const Engine& e, const ChannelPullContext& ctx, FxChannelSettings& c) {
    // Both channels read the same parameters, but each compares them with its own record from the
    // previous pull. A change counter rises only when its setting differs from that record, so a
    // pull that moves nothing hands the effect the same counts.
    const ParamIndices& ix = e.indices();
    auto p = [&e](int32_t index) { return e.param(index); };

    StompSettings& st = c.stomp;
    st.off = p(ix.pStompOn_) < 0.5f;
    // Follows the chain's state and not a parameter: it rises on each pull that finds the chain
    // idle, even when no stomp setting moved.
    if (ctx.chainWasOff) ++st.primeClears;

    EqSettings& eq = c.eq;
    eq.off = p(ix.pEqOn_) < 0.5f;
    // The EQ values are passed on as the registry holds them, with no clamp at this step.
    eq.lowFreq = p(ix.pEqLowFreq_);
    eq.lowGain = p(ix.pEqLowGain_);
    eq.midFreq = p(ix.pEqMidFreq_);
    eq.midGain = p(ix.pEqMidGain_);
    eq.midQ = p(ix.pEqMidQ_);
    eq.highFreq = p(ix.pEqHighFreq_);
    eq.highGain = p(ix.pEqHighGain_);

    // A new circuit or variant restarts the change ramp; only a new circuit is set up again.
    const int32_t circuit = rounded(p(ix.pStompCircuit_));
    if (circuit != st.circuit) {
        st.circuit = circuit;
        // The number as chosen stays in circuit for the comparison, and the circuit to run goes
        // into circuitModel. A number outside kScream to kFace runs as kRat, yet moving between
        // two such numbers still counts as a change.
        st.circuitModel = circuit >= StompSettings::kScream && circuit <= StompSettings::kFace ? circuit
                                                                                                : StompSettings::kRat;
        ++st.circuitChanges;
    }
    // Clamped before the comparison, so a value of 5 after a 2 is still 2 and raises no change.
    const int32_t variant = std::clamp(rounded(p(ix.pStompVariant_)), 0, 2);
    if (variant != st.variant) {
        st.variant = variant;
        ++st.variantChanges;
    }
    st.setInput(clamped(p(ix.pStompInput_), -96.0f, 24.0f));
    st.drive = clamped(p(ix.pStompDrive_), 0.02f, 100.0f);
    st.tone = clamped(p(ix.pStompTone_), 0.0f, 1.0f);
    st.cleanup = clamped(p(ix.pStompCleanup_), 0.0f, 1.0f);
    st.setOutput(clamped(p(ix.pStompOutput_), -24.0f, 12.0f));
    st.mix = clamped(p(ix.pStompMix_), 0.0f, 1.0f);

    AmpSettings& a = c.amp;
    // As with the variant, the clamped model is compared, so values past either end do not count
    // as new models.
    const int32_t model = std::clamp(rounded(p(ix.pAmpModel_)), 0, 9);
    if (model != a.model) {
        a.model = model;
        ++a.modelChanges;
    }
    a.off = p(ix.pAmpOn_) < 0.5f;
    // The input trim's range is the amplifier's own: -60..0 dB.
    a.setInput(clamped(p(ix.pAmpInput_), -60.0f, 0.0f));
    a.drive = clamped(p(ix.pAmpDrive_), 0.0f, 1.0f);
    a.bass = clamped(p(ix.pAmpBass_), 0.0f, 1.0f);
    a.mid = clamped(p(ix.pAmpMid_), 0.0f, 1.0f);
    a.treble = clamped(p(ix.pAmpTreble_), 0.0f, 1.0f);
    a.presence = clamped(p(ix.pAmpPresence_), 0.0f, 1.0f);
    a.sag = clamped(p(ix.pAmpSag_), 0.0f, 1.0f);
    a.level = clamped(p(ix.pAmpLevel_), 0.0f, 8.0f);

    CabSettings& cab = c.cab;
    cab.off = p(ix.pCabOn_) < 0.5f;
    // The kernel is requested only on the pull where the choice moved, for both channels alike.
    if (ctx.irChanged) {
        // The change was judged on the unclamped number, the request carries the clamped one:
        // going from 9 to 12 asks for kernel 9 again.
        cab.ir = std::clamp(ctx.ir, 0, 9);
        ++cab.irRequests;
    }
    cab.level = clamped(p(ix.pCabLevel_), 0.0f, 4.0f);
    cab.size = clamped(p(ix.pCabSize_), 0.25f, 4.0f);
    cab.sizeReso = clamped(p(ix.pCabSizeReso_), 0.0f, 1.0f);
    // Air is compared after clamping and has its own count, while level, size and the microphone
    // and room values around it are simply overwritten.
    const float air = clamped(p(ix.pCabAir_), 0.0f, 2.0f);
    if (air != cab.air) {
        cab.air = air;
        ++cab.airChanges;
    }
    cab.mic = std::clamp(rounded(p(ix.pCabMic_)), 0, 3);
    cab.micPos = clamped(p(ix.pCabMicPos_), 0.0f, 4.0f);
    cab.micDist = clamped(p(ix.pCabMicDist_), 0.0f, 1.0f);
    cab.roomSize = clamped(p(ix.pCabRoomSize_), 0.5f, 3.0f);
    cab.roomShape = clamped(p(ix.pCabRoomShape_), 0.0f, 1.0f);
}

}  // namespace

void Engine::pullEffectSettings() {
    // fxSettings_ outlives the pull and is the memory against which changes are detected. Each
    // record is filled completely before setSettings hands it over, so an effect is not given a
    // mix of old and new values.
    FxChain& fx = synth_.fx();
    FxPullSettings& s = fxSettings_;

    // Stomp, amplifier, cabinet and EQ per channel, left then right, from the same parameters:
    // the cabinet's impulse response changes only when the choice moved.
    const int32_t ir = rounded(param(pCabIr_));
    // Compare first, then store, or the change would be lost. prepare() puts cabIrApplied_ back to
    // 0, so the next pull requests a kernel again for any choice except 0.
    s.cabIrChanged = ir != cabIrApplied_;
    cabIrApplied_ = ir;
    s.cabIr = ir;
    // Taken once before the loop, because cabIrApplied_ already holds the new choice and the right
    // channel could no longer find the change by itself.
    const ChannelPullContext context{s.wasIdle, s.cabIrChanged, ir};
    for (int32_t ch = 0; ch < FxPullSettings::kChannels; ++ch) {
        FxChannelSettings& c = s.channel[ch];
        pullChannel(*this, context, c);
        fx.stomp(ch).setSettings(c.stomp);
        fx.eq(ch).setSettings(c.eq);
        fx.amp(ch).setSettings(c.amp);
        fx.cab(ch).setSettings(c.cab);
    }

    // The room width belongs to the chain as a whole and so is set outside the channel loop.
    fx.setRoomWidth(clamped(param(pCabRoomWidth_), 0.0f, 1.0f));

    // Wah.
    WahSettings& w = s.wah;
    w.bypassed = param(pWahOn_) < 0.5f;
    w.mode = std::clamp(rounded(param(pWahMode_)), 0, 1);
    w.pedal = param(pWahPedal_);
    w.setInput(clamped(param(pWahInput_), -24.0f, 24.0f));
    w.sens = clamped(param(pWahSens_), -1.0f, 1.0f);
    w.attackMs = clamped(param(pWahAttack_), 1.0f, 4000.0f);
    w.releaseMs = clamped(param(pWahRelease_), 10.0f, 4000.0f);
    w.mix = clamped(param(pWahMix_), 0.0f, 1.0f);
    w.level = param(pWahLevel_);
    w.response = std::clamp(rounded(param(pWahResponse_)), 0, 2);
    w.reso = param(pWahReso_);
    w.sweepLow = param(pWahSweepLow_);
    w.sweepHigh = param(pWahSweepHigh_);
    // Only the model is counted as a change; the other wah values are overwritten on each pull.
    const int32_t wahModel = std::clamp(rounded(param(pWahModel_)), 0, 16);
    if (wahModel != w.model) {
        w.model = wahModel;
        ++w.modelChanges;
    }
    fx.wah().setSettings(w);

    // Fat stage.
    FatSettings& f = s.fat;
    f.bypassed = param(pFatOn_) < 0.5f;
    // A mode beyond the range settles on the nearest end, 0 or 3, and is compared in that form.
    const int32_t fatMode = std::clamp(rounded(param(pFatMode_)), 0, 3);
    if (fatMode != f.mode) {
        f.mode = fatMode;
        ++f.modeChanges;
    }
    f.drive = clamped(param(pFatDrive_), 0.0f, 1.0f);
    f.color = clamped(param(pFatColor_), -1.0f, 1.0f);
    f.shape = clamped(param(pFatShape_), 0.0f, 1.0f);
    f.density = clamped(param(pFatDensity_), 0.0f, 1.0f);
    f.body = clamped(param(pFatBody_), 0.0f, 1.0f);
    f.transient = clamped(param(pFatTransient_), -1.0f, 1.0f);
    f.setMix(clamped(param(pFatMix_), 0.0f, 1.0f));
    f.outDb = clamped(param(pFatOut_), -12.0f, 12.0f);
    // Computed from the clamped decibel value, so outDb and outGain describe the same level.
    f.outGain = fxDbToGain(f.outDb);
    // Switching auto gain either on or off counts as a restart; leaving it alone does not.
    const bool autoGain = param(pFatAuto_) >= 0.5f;
    if (autoGain != f.autoGain) {
        f.autoGain = autoGain;
        ++f.autoGainRestarts;
    }
    fx.fat().setSettings(f);

    pullCombiner();

    // Compressor.
    CompSettings& c = s.comp;
    c.bypassed = param(pCompOn_) < 0.5f;
    const int32_t compModel = rounded(param(pCompModel_));
    // An unknown model falls back to 0 instead of the nearest end: 5 becomes 0, where a clamp
    // would give 2.
    c.model = compModel >= 0 && compModel < 3 ? compModel : 0;
    c.thresholdDb = param(pCompThresh_);
    // A ratio of 1 means no compression, so the lower limit keeps the stage from expanding.
    c.ratio = clamped(param(pCompRatio_), 1.0f, 20.0f);
    c.attack = param(pCompAttack_);
    c.release = param(pCompRelease_);
    c.setMakeup(clamped(param(pCompMakeup_), -12.0f, 24.0f));
    c.mix = clamped(param(pCompMix_), 0.0f, 1.0f);
    c.multiband = param(pCompMultiband_) >= 0.5f;
    c.multibandDepth = param(pCompMbDepth_);
    // Band order is low, mid, high.
    c.bandGainDb[0] = clamped(param(pCompMbLow_), -24.0f, 24.0f);
    c.bandGainDb[1] = clamped(param(pCompMbMid_), -24.0f, 24.0f);
    c.bandGainDb[2] = clamped(param(pCompMbHigh_), -24.0f, 24.0f);
    c.setSaturation(clamped(param(pCompSat_), 0.0f, 1.0f));
    c.autoMakeup = param(pCompAutoMakeup_) >= 0.5f;
    fx.comp().setSettings(c);

    // Slot order: stable sort of the types by their position keys; kept only as a permutation.
    const float positions[kFxSlotCount] = {param(pStompPos_), param(pAmpPos_),  param(pCabPos_),  param(pCompPos_),
                                           param(pEqPos_),    param(pWahPos_),  param(pFatPos_),  param(pEnsPos_),
                                           param(pTapePos_),  param(pPlatePos_), param(pModfxPos_)};
    // The place in the array stands for the effect type, so its order must agree with the chain's
    // slot numbering. Because the sort is stable, equal keys keep the array's order: amplifier and
    // cabinet both at 2 leave the amplifier first.
    fx.setSlotPositions(positions);

    // Modulation effect, and the ensemble it becomes in ENSEMBLE mode.
    ModulationSettings& m = s.modulation;
    const bool modOn = param(pModfxOn_) >= 0.5f;
    // This follows the switch alone. In mode 3 the modulation effect therefore stays marked as on
    // while the ensemble is enabled beside it.
    m.bypassed = !modOn;
    const int32_t modMode = std::clamp(rounded(param(pModfxMode_)), 0, 3);
    if (modMode != m.mode) {
        m.mode = modMode;
        ++m.modeChanges;
    }
    m.rate = param(pModfxRate_);
    m.depth = clamped(param(pModfxDepth_), 0.0f, 1.0f);
    m.feedback = clamped(param(pModfxFeedback_), -1.0f, 1.0f);
    m.mix = clamped(param(pModfxMix_), 0.0f, 1.0f);
    m.spread = param(pModfxSpread_);
    // Stages, like mode and shape, are clamped choices with a count each, so moving one does not
    // report a change of the others.
    const int32_t stages = std::clamp(rounded(param(pModfxStages_)), 0, 3);
    if (stages != m.stages) {
        m.stages = stages;
        ++m.stageChanges;
    }
    const int32_t shape = std::clamp(rounded(param(pModfxLfoShape_)), 0, 8);
    if (shape != m.lfoShape) {
        m.lfoShape = shape;
        ++m.shapeChanges;
    }
    fx.modulation().setSettings(m);

    EnsembleSettings& e = s.ensemble;
    // The ensemble has no switch of its own: it runs only with the modulation switch on and mode 3
    // chosen, and otherwise its record is still filled but marked bypassed.
    e.bypassed = !(modOn && modMode == 3);
    e.rate = param(pModfxRate_);
    e.depth = param(pModfxDepth_);
    e.mix = clamped(param(pModfxMix_), 0.0f, 1.0f);
    // The modulation effect takes feedback with its sign, the ensemble only its size: -0.6 arrives
    // here as 0.6.
    e.feedback = clamped(std::fabs(param(pModfxFeedback_)), 0.0f, 1.0f);
    e.spread = param(pModfxSpread_);
    e.lfoShape = shape;
    fx.ensemble().setSettings(e);

    // Tape delay.
    TapeSettings& t = s.tape;
    const int32_t tapeMode = std::clamp(rounded(param(pTapeMode_)), 0, 3);
    if (tapeMode != t.mode) {
        t.mode = tapeMode;
        ++t.modeChanges;
    }
    t.sync = param(pTapeSync_) >= 0.5f;
    // Must be clamped before the kNoteBeats lookup below, which uses it as an index.
    t.note = std::clamp(rounded(param(pTapeNote_)), 0, 13);
    t.tempo = std::clamp(static_cast<double>(param(pTempo_)), 20.0, 999.0);
    // Milliseconds per beat times the note's length in beats. At 120 BPM a beat is 500 ms, so a
    // one-beat note gives 500 ms, while four beats would be 2000 ms and are held to 1500. It is
    // computed even with sync off, so the value is current when sync is switched on.
    t.syncedTimeMs = std::clamp(60000.0 / t.tempo * TapeSettings::kNoteBeats[t.note], 20.0, 1500.0);
    const bool tapeOff = param(pTapeOn_) < 0.5f;
    // A clear is requested only on the step from on to off, which is why the test comes before
    // bypassed is overwritten. Further pulls with the delay off request nothing.
    if (tapeOff && !t.bypassed) ++t.clearRequests;
    t.bypassed = tapeOff;
    t.timeMs = clamped(param(pTapeTime_), 20.0f, 1500.0f);
    t.feedback = clamped(param(pTapeFeedback_), 0.0f, 0.92f);
    t.mix = clamped(param(pTapeMix_), 0.0f, 1.0f);
    t.speed = param(pTapeSpeed_);
    t.drive = param(pTapeDrive_);
    t.wow = param(pTapeWow_);
    t.flutter = param(pTapeFlutter_);
    t.pingpong = param(pTapePingpong_);
    t.spread = clamped(param(pTapeSpread_), -0.5f, 0.5f);
    const float duckThreshold = clamped(param(pTapeDuckThresh_), -60.0f, 0.0f);
    const float duckAttack = clamped(param(pTapeDuckAttack_), 1.0f, 200.0f);
    const float duckRelease = clamped(param(pTapeDuckRelease_), 20.0f, 2000.0f);
    // The three ducking values are compared as a group, so moving two of them in one pull counts
    // once. The duck amount below is outside the group and does not raise the count.
    if (duckThreshold != t.duckThresholdDb || duckAttack != t.duckAttackMs || duckRelease != t.duckReleaseMs) {
        t.duckThresholdDb = duckThreshold;
        t.duckAttackMs = duckAttack;
        t.duckReleaseMs = duckRelease;
        ++t.duckChanges;
    }
    t.duck = clamped(param(pTapeDuck_), 0.0f, 1.0f);
    t.setDiffusion(clamped(param(pTapeDiffusion_), 0.0f, 1.0f));
    fx.tape().setSettings(t);

    // Reverb slot: the engine's settings are committed only when one of them moved (the mix
    // and the switch the slot compares itself).
    PlateSettings& p = s.plate;
    p.bypassed = param(pPlateOn_) < 0.5f;
    bool commit = false;
    const float classic[3] = {param(pPlateDecay_), param(pPlateSize_), param(pPlateDamping_)};
    float* const held[3] = {&p.decay, &p.size, &p.damping};
    // held[k] must point to the field that classic[k] feeds. Each value is stored even after an
    // earlier one has set commit, or the next pull would find a stale difference and commit again.
    for (int k = 0; k < 3; ++k) {
        commit |= classic[k] != *held[k];
        *held[k] = classic[k];
    }
    // Compared after clamping, so movement beyond the limits does not cause a commit.
    const float diffusion = clamped(param(pPlateDiffusion_), 0.0f, 1.0f);
    commit |= diffusion != p.diffusion;
    p.diffusion = diffusion;
    p.mix = param(pPlateMix_);
    const float width = clamped(param(pPlateWidth_), 0.0f, 1.0f);
    commit |= width != p.width;
    p.width = width;
    const int32_t velmMode = std::clamp(rounded(param(pPlateVelmMode_)), 0, 9);
    commit |= velmMode != p.velmMode;
    p.velmMode = velmMode;
    // A tempo move commits whether or not any of the reverb's synced settings is in use.
    const double tempo = param(pTempo_);
    commit |= tempo != p.tempo;
    p.tempo = tempo;
    // The position in this list is the index into p.velm, so entries cannot be reordered on their
    // own. The list must also have kVelmCount entries: a missing one would be filled with 0 and
    // read parameter 0.
    const int32_t velm[PlateSettings::kVelmCount] = {
        pPlateVelmPredelay_,     pPlateVelmPredelaySync_, pPlateVelmPredelayNote_, pPlateVelmTone_,
        pPlateVelmEarlyLate_,    pPlateVelmEarlyBypass_,  pPlateVelmBassDecay_,    pPlateVelmTrebleDecay_,
        pPlateVelmCrossover_,    pPlateVelmLowCut_,       pPlateVelmHighCut_,      pPlateVelmModDepth_,
        pPlateVelmModRate_,      pPlateVelmRandomness_,   pPlateVelmShimmer_,      pPlateVelmShimPitch_,
        pPlateVelmShimPitch2_,   pPlateVelmShimTone_,     pPlateVelmShimDelay_,    pPlateVelmShimSync_,
        pPlateVelmShimNote_,     pPlateVelmShimJitter_,   pPlateVelmShimScale_,    pPlateVelmFreeze_,
        pPlateVelmDrive_,        pPlateVelmWetGain_,      pPlateVelmClarity_,      pPlateVelmClarityMode_,
        pPlateVelmDuck_,         pPlateVelmDuckThresh_,   pPlateVelmDuckAttack_,   pPlateVelmDuckRelease_,
        pPlateVelmDuckSpectral_, pPlateVelmDuckFreq_,     pPlateVelmDuckTail_,     pPlateVelmOutput_,
        pPlateVelmShape_};
    for (int k = 0; k < PlateSettings::kVelmCount; ++k) {
        const float v = param(velm[k]);
        // Compared as float, the parameter's own type, so a value stored on one pull is found
        // equal on the next.
        if (v != static_cast<float>(p.velm[k])) {
            p.velm[k] = v;
            commit = true;
        }
    }
    // One commit covers the whole pull, however many settings moved.
    if (commit) ++p.commits;
    fx.plate().setSettings(p);

    // Character stages of both buses, then the chain's output gain.
    s.character.air = clamped(param(pCharacterAir_), 0.0f, 1.0f);
    s.character.warmth = clamped(param(pCharacterWarmth_), 0.0f, 1.0f);
    s.character.width = clamped(param(pCharacterWidth_), 0.0f, 1.0f);
    fx.setCharacterAir(s.character.air);
    fx.setCharacterWarmth(s.character.warmth);
    fx.setCharacterWidth(s.character.width);
    s.outputGain = clamped(param(pFxOut_), 0.0f, 4.0f);
    fx.setOutputGain(s.outputGain);
}

// The combiner's settings go to every voice between the fat stage and the compressor.
void Engine::pullCombiner() {
    // As with the compressor model, an unknown mode becomes 0 and not the nearest valid one.
    int32_t mode = rounded(param(pCombMode_));
    if (mode < 0 || mode >= 7) mode = 0;
    // Choice 0 means no source and the rest are shifted down by one: 1 gives source 0, 50 gives
    // 49, and 51 or more gives -1 like choice 0.
    auto source = [](float v) {
        const int32_t s = rounded(v) - 1;
        return s >= 0 && s <= 49 ? s : -1;
    };
    const int32_t a = source(param(pCombA_));
    const int32_t b = source(param(pCombB_));
    const float attenA = param(pCombAttenA_);
    const float attenB = param(pCombAttenB_);
    const float blend = param(pCombBlend_);
    // All voices receive the settings, sounding or not, so none is left with older ones when it
    // next plays.
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).setCombiner(mode, a, b, attenA, attenB, blend);
}

}  // namespace ov

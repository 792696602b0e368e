// The registry index of every engine parameter, filled once by the
// declaration pass and read everywhere else instead of looking identifiers up.
//
// A member is named p + the identifier in CamelCase + _ (`filter_morph` ->
// pFilterMorph_). Numbered families are arrays in family order, element 0 for
// the first member (`osc1_wave` -> pOscWave_[0], `arp_step_action_0` ->
// pArpStepAction_[0], `lfo_tune_mode` -> pLfoTuneMode_[0]); the options that
// Filter 1 and Filter 2 share under the prefixes `filter_` / `filter2_` are
// [2] arrays, [0] for Filter 1. Every member is -1 until declareParams runs.
//
// The struct holds nothing but the 897 indices (int32_t each), so its size is
// 897 * 4 bytes.
#pragma once

#include <cstdint>

#include "params/params.h"

namespace ov {

// Ties named members to positions in a Params registry, one int32_t per parameter; values, ranges
// and labels are not kept here. Two steps must run in order: construction leaves the members at
// -1, then declareParams replaces them with the positions the registry hands back. Members are
// grouped by the part of the synth they address, which is not the registry order: `modfx_fx_bus`
// comes last at 896, yet pModfxFxBus_ sits in the middle of the struct. So reach a parameter
// through its member, not by arithmetic on a neighbour's index or address.
struct ParamIndices {
    // The scalars below carry their own `= -1`, but the arrays have no initialiser, so the
    // constructor must fill them element by element. An array forgotten there would hold
    // indeterminate values, or 0 in a static object, and 0 is a valid index (`osc1_wave`), so an
    // undeclared parameter would pass for a real one. A -1 is recognisable, but must not be used
    // as a subscript.
    ParamIndices();

    // Declares all 897 parameters into params, in registry order (index 0
    // `osc1_wave` .. 896 `modfx_fx_bus`), and records each returned index.
    // Formatted identifiers and names go to the engine's intern pool.
    // Start-up work on the message thread; allocates.
    void declareParams(Params& params);

    // --- Oscillators and noise ------------------------------------------
    int32_t pOscWave_[4];
    // The same subscript means the same oscillator across these arrays: oscillator 3 has its pulse
    // width at pOscPw_[2] and its level at pOscLevel_[2].
    int32_t pOscOct_[4];
    int32_t pOscSemi_[4];
    int32_t pOscFine_[4];
    int32_t pOscPw_[4];
    int32_t pOscLevel_[4];
    int32_t pOscFreqMode_[4];
    int32_t pOscFreqAmt_[4];
    int32_t pOscModMode_[4];
    int32_t pOscModAmt_[4];
    // A loop over four oscillators has to stop at i = 2 for this array. pOscSync_[3] is out of
    // bounds, and the integer stored next is pOscFm_[0], so a mistake may look like a plausible
    // index instead of failing.
    int32_t pOscSync_[3];  // osc 4 has no neighbour to sync to
    int32_t pOscFm_[4];    // [3] = osc4_fm, declared apart from the others
    int32_t pOscPwm_[4];
    int32_t pOscPwDepth_[4];
    int32_t pOscPwMode_[4];
    int32_t pOscPwDc_[4];
    int32_t pOscPhaseMode_[4];
    int32_t pOscFmIn_[4];
    int32_t pOscCore_[4];
    int32_t pOscRolloff_[4];
    int32_t pOscModel_[4];
    int32_t pOscWtWave_[4];
    int32_t pOscTuneMode_[4];
    int32_t pOscTuneAmt_[4];
    // From here to the end of the group there is one index per parameter and nothing to subscript
    // by oscillator.
    int32_t pNoiseType_ = -1;
    int32_t pNoiseLevel_ = -1;
    int32_t pOscResetUs_ = -1;
    int32_t pOscResetTrim_ = -1;
    int32_t pOscJitter_ = -1;
    int32_t pOscGrit_ = -1;
    int32_t pOscSag_ = -1;
    int32_t pOscCurve_ = -1;

    // --- Shapers, feedback, external input, combiner, ring modulator ------
    int32_t pShapeCurve_ = -1;
    int32_t pShapeDrive_ = -1;
    int32_t pShapeMix_ = -1;
    // Shaper 1 carries no number in its members while shaper 2 does, but the patch points further
    // down write pShape1In_ for the first. Shaper 2 alone has a position parameter, so the two
    // sets differ in length: three members against four.
    int32_t pShape2Curve_ = -1;
    int32_t pShape2Drive_ = -1;
    int32_t pShape2Mix_ = -1;
    int32_t pShape2Pos_ = -1;
    int32_t pFeedback_ = -1;
    int32_t pFeedbackSat_ = -1;
    int32_t pExtRoute_ = -1;
    int32_t pExtGain_ = -1;
    int32_t pExtLevel_ = -1;
    // The pComb members belong to the combiner; they have nothing to do with the COMB spectrum of
    // the wavetable set.
    int32_t pCombMode_ = -1;
    int32_t pCombA_ = -1;
    int32_t pCombB_ = -1;
    int32_t pCombAttenA_ = -1;
    int32_t pCombAttenB_ = -1;
    int32_t pCombBlend_ = -1;
    int32_t pRingMix_ = -1;
    int32_t pRingMode_ = -1;
    int32_t pRingAmBlend_ = -1;
    int32_t pRingImbalance_ = -1;
    int32_t pRingDiodeVb_ = -1;
    int32_t pRingDiodeVl_ = -1;
    int32_t pRingDiodeH_ = -1;
    int32_t pRingXfmrHz_ = -1;
    int32_t pRingCarrier_ = -1;

    // --- Circuit bending ----------------------------------------------------
    int32_t pBendCrosstalk_ = -1;
    int32_t pBendGlitch_ = -1;
    int32_t pBendCapFail_ = -1;
    int32_t pBendClock_ = -1;
    int32_t pBendSing_ = -1;
    int32_t pBendStarve_ = -1;
    int32_t pBendContact_ = -1;
    int32_t pBendContactNode_ = -1;
    int32_t pBendPull_ = -1;
    int32_t pBendBridge_ = -1;
    int32_t pBendFeedback_ = -1;

    // --- Audio patch points (kAudioSource selectors) ------------------------
    int32_t pShape1In_ = -1;
    // These selectors must be declared with the kAudioSource array itself. The engine recognises
    // an audio jack by comparing label pointers, so a selector given a separate array with
    // identical text would not be found.
    int32_t pFilter1In_ = -1;
    int32_t pFilter2In_ = -1;
    int32_t pShape2In_ = -1;
    int32_t pVcaIn_ = -1;  // output amplifier 1
    int32_t pOutbIn_ = -1;

    // --- Filters --------------------------------------------------------------
    int32_t pFilterModel_ = -1;
    // The 2 of the second filter follows the identifier and so moves about: pFilter2Model_ but
    // pCutoff2_, pReso2_ and pSolver2_. Code that takes a filter number must choose between two
    // members here, as there is no array to subscript.
    int32_t pFilter2Model_ = -1;
    int32_t pCutoff_ = -1;
    int32_t pCutoff2_ = -1;
    int32_t pReso_ = -1;
    int32_t pReso2_ = -1;
    int32_t pDrive_ = -1;
    int32_t pDrive2_ = -1;
    int32_t pSolver_ = -1;
    int32_t pSolver2_ = -1;
    int32_t pFilterMorph_ = -1;
    int32_t pFilter2Morph_ = -1;
    int32_t pFilterSlope_ = -1;
    int32_t pFilter2Slope_ = -1;
    int32_t pEnvToCutoff_ = -1;
    int32_t pFilter2EnvToCutoff_ = -1;
    int32_t pLfoToCutoff_ = -1;
    int32_t pLfo2ToCutoff_ = -1;
    int32_t pVelCutoff_ = -1;
    int32_t pFilterEnvSrc_ = -1;
    int32_t pFilter2EnvSrc_ = -1;
    int32_t pFilterRouting_ = -1;
    int32_t pFilterBalance_ = -1;
    int32_t pFilterDrift_ = -1;
    // This per-filter pair is two scalars, although the per-model options further down are [2]
    // arrays. A helper that subscripts those by filter number still needs a branch for this one.
    int32_t pFilterCemSlope_ = -1;
    int32_t pFilter2CemSlope_ = -1;
    int32_t pFilterKeyTrack_ = -1;
    int32_t pFilter2KeyTrack_ = -1;
    // Per-model options, [0] `filter_...`, [1] `filter2_...`.
    int32_t pFilterXpanderMode_[2];
    int32_t pFilterThickness_[2];
    int32_t pFilterDriveChar_[2];
    int32_t pFilterLpgMode_[2];
    // Not to be confused with pFilter1In_ and pFilter2In_, which select an audio source; this pair
    // is one of the per-model options.
    int32_t pFilterInput_[2];
    int32_t pFilterWaspResponse_[2];
    int32_t pFilterWaspVariant_[2];
    int32_t pFilterVowel_[2];
    int32_t pFilterSkRevision_[2];
    int32_t pFilterSkResponse_[2];

    // --- Envelopes --------------------------------------------------------------
    int32_t pEnvA_ = -1;
    int32_t pEnvD_ = -1;
    int32_t pEnvS_ = -1;
    int32_t pEnvR_ = -1;
    int32_t pEnv2A_ = -1;
    int32_t pEnv2D_ = -1;
    int32_t pEnv2S_ = -1;
    int32_t pEnv2R_ = -1;
    int32_t pEnv3A_ = -1;
    int32_t pEnv3D_ = -1;
    int32_t pEnv3S_ = -1;
    int32_t pEnv3R_ = -1;
    int32_t pEnvPersonality_ = -1;
    int32_t pEnvPunch_ = -1;
    int32_t pEnvLoop_ = -1;
    int32_t pEnvHold_ = -1;
    int32_t pEnv2Personality_ = -1;
    int32_t pEnv2Punch_ = -1;
    int32_t pEnv2Loop_ = -1;
    int32_t pEnv2Hold_ = -1;
    int32_t pEnv3Personality_ = -1;
    int32_t pEnv3Punch_ = -1;
    int32_t pEnv3Loop_ = -1;
    int32_t pEnv3Hold_ = -1;
    int32_t pEnvTrigger_ = -1;
    int32_t pEnv2Trigger_ = -1;
    int32_t pEnv3Trigger_ = -1;
    // The velocity members number the first envelope, whose own members do not: pVelEnv1Level_
    // goes with pEnvA_, and pVelEnv2Level_ with pEnv2A_.
    int32_t pVelEnv1Level_ = -1;
    int32_t pVelEnv2Level_ = -1;
    int32_t pVelEnv3Level_ = -1;
    int32_t pVelEnv1Rate_ = -1;
    int32_t pVelEnv2Rate_ = -1;
    int32_t pVelEnv3Rate_ = -1;
    int32_t pVelRamp1Level_ = -1;
    int32_t pVelRamp2Level_ = -1;

    // --- Envelope follower --------------------------------------------------------
    int32_t pEnvFollowAttack_ = -1;
    int32_t pEnvFollowRelease_ = -1;
    int32_t pEnvFollowOptical_ = -1;
    int32_t pEnvFollowInput_ = -1;

    // --- CV amplifiers and output amplifiers ----------------------------------------
    int32_t pVcaSrc_[2];
    // Subscripts pick one of the two CV amplifiers. pVcaIn_ shares the prefix but feeds output
    // amplifier 1, so it belongs with the pOuta members and not with element 0 here.
    int32_t pVcaCv_[2];
    int32_t pVcaResponse_[2];
    int32_t pVcaOffset_[2];
    int32_t pVcaExpRange_[2];
    int32_t pVcaCvFt_[2];
    int32_t pOutaLevel_ = -1;
    int32_t pOutaPan_ = -1;
    int32_t pOutaEnv_ = -1;
    int32_t pOutaPanSrc_ = -1;
    int32_t pOutaPanDepth_ = -1;
    // Repeats the five pOuta members in the same order for the second output amplifier. The bus
    // selectors of both amplifiers are kept with the effects rack.
    int32_t pOutbLevel_ = -1;
    int32_t pOutbPan_ = -1;
    int32_t pOutbEnv_ = -1;
    int32_t pOutbPanSrc_ = -1;
    int32_t pOutbPanDepth_ = -1;

    // --- LFOs (LFO 1 `lfo_`, LFO 2 `lfo2_`, LFO 3 `lfo3_`) -----------------------------
    int32_t pLfoRate_ = -1;
    int32_t pLfoFreqMode_ = -1;
    int32_t pLfoFreqAmt_ = -1;
    int32_t pLfoModMode_ = -1;
    int32_t pLfoModAmt_ = -1;
    int32_t pLfoShape_ = -1;
    int32_t pLfoSmooth_ = -1;
    int32_t pLfoPhaseMode_ = -1;
    int32_t pLfoSpread_ = -1;
    int32_t pLfoDrift_ = -1;
    int32_t pLfoAnalog_ = -1;
    int32_t pLfoKeyTrack_ = -1;
    int32_t pLfoPhase_ = -1;
    // LFO 2 repeats the 13 members of LFO 1 in the same order.
    int32_t pLfo2Rate_ = -1;
    int32_t pLfo2FreqMode_ = -1;
    int32_t pLfo2FreqAmt_ = -1;
    int32_t pLfo2ModMode_ = -1;
    int32_t pLfo2ModAmt_ = -1;
    int32_t pLfo2Shape_ = -1;
    int32_t pLfo2Smooth_ = -1;
    int32_t pLfo2PhaseMode_ = -1;
    int32_t pLfo2Spread_ = -1;
    int32_t pLfo2Drift_ = -1;
    int32_t pLfo2Analog_ = -1;
    int32_t pLfo2KeyTrack_ = -1;
    int32_t pLfo2Phase_ = -1;
    // LFO 3 has only eight of the 13: there is no member for its rate, frequency mode and amount,
    // or modulation mode and amount. Code shared by the three LFOs needs a separate path for
    // these, while the two tune arrays below do cover LFO 3.
    int32_t pLfo3Shape_ = -1;
    int32_t pLfo3Smooth_ = -1;
    int32_t pLfo3PhaseMode_ = -1;
    int32_t pLfo3Spread_ = -1;
    int32_t pLfo3Drift_ = -1;
    int32_t pLfo3Analog_ = -1;
    int32_t pLfo3KeyTrack_ = -1;
    int32_t pLfo3Phase_ = -1;
    int32_t pLfoTuneMode_[3];  // [0] `lfo_tune_mode`, [1] `lfo2_...`, [2] `lfo3_...`
    int32_t pLfoTuneAmt_[3];

    // --- Modulation sources and route depths -----------------------------------------
    int32_t pModDepth_[64];  // depth of route slot i
    // A route slot has only its depth in the registry; source and destination go through
    // ov_set_mod_route and have no index here. Master pitch differs in having both its depth and
    // its source as parameters.
    int32_t pMasterPitchDepth_ = -1;
    int32_t pMasterPitchSrc_ = -1;
    int32_t pRampUp_[2];
    int32_t pRampHold_[2];
    int32_t pRampDown_[2];
    int32_t pRampRest_[2];
    int32_t pShInput_ = -1;
    // Lists of the jack kind put one label before the 50 sources, so value v stands for source v -
    // 1: 1 is "LFO 1" (source 0), 50 is "LFO 3" (source 49). At 0 this list reads "INTERNAL" where
    // kJack reads "OFF", which is one reason the two arrays cannot be merged.
    int32_t pShClock_ = -1;
    int32_t pShRate_ = -1;
    int32_t pShDroop_ = -1;
    int32_t pSlewSource_[2];
    int32_t pSlewMode_[2];
    int32_t pSlewRise_[2];
    int32_t pSlewFall_[2];
    int32_t pMacro_[4];
    int32_t pMapMode_ = -1;
    int32_t pMapSteps_ = -1;
    int32_t pMapSource_ = -1;
    // The largest family: 128 consecutive members, though a map entry's registry position should
    // still be read from its element.
    int32_t pMapV_[128];
    int32_t pSpareSrc_ = -1;
    int32_t pSpareLevel_ = -1;

    // --- Voices, performance, tuning, quality ---------------------------------------------
    int32_t pVolume_ = -1;
    int32_t pPoly_ = -1;
    int32_t pVoicePan_ = -1;
    int32_t pVoiceSpread_ = -1;
    int32_t pStack_ = -1;
    int32_t pStackTune_[8];
    int32_t pStealPolicy_ = -1;
    int32_t pVoiceMode_ = -1;
    int32_t pNotePriority_ = -1;
    int32_t pGlideMode_ = -1;
    int32_t pGlideLaw_ = -1;
    int32_t pGlideTime_ = -1;
    int32_t pReleasePoly_ = -1;
    int32_t pDivide_ = -1;
    int32_t pRepedal_ = -1;
    int32_t pPitchRand_ = -1;
    int32_t pSlop_ = -1;
    int32_t pTempo_ = -1;
    int32_t pTempoSource_ = -1;
    int32_t pPitchBendRange_ = -1;
    int32_t pMpeZone_ = -1;
    int32_t pMpeMembers_ = -1;
    int32_t pMpeBendRange_ = -1;
    // Tunings loaded through ov_load_scl, ov_load_tun or ov_set_tuning_table arrive outside the
    // registry, so they have no index here.
    int32_t pTuningScale_ = -1;
    int32_t pTuningOctaves_ = -1;
    int32_t pTuningSemis_ = -1;
    int32_t pTuningCents_ = -1;
    int32_t pAnalogLarger_ = -1;
    int32_t pEngineQuality_ = -1;
    int32_t pRenderQuality_ = -1;
    // A selector using kQualityOverride has "FOLLOW" at 0 and the render tiers after it, so its
    // value is one above the matching kRenderQuality value: tier 2 is stored as 3. Subtract one
    // before comparing the two.
    int32_t pFilter1Quality_ = -1;
    int32_t pFilter2Quality_ = -1;
    int32_t pShaperQuality_ = -1;
    int32_t pStompQuality_ = -1;
    int32_t pAmpQuality_ = -1;

    // --- Arpeggiators A (`arp_`) and B (`arp_b_`) and the step sequencer ---------------------
    int32_t pArpOn_ = -1;
    int32_t pArpMode_ = -1;
    int32_t pArpRate_ = -1;
    int32_t pArpRateMode_ = -1;
    int32_t pArpHz_ = -1;
    int32_t pArpOctaves_ = -1;
    int32_t pArpOctMode_ = -1;
    int32_t pArpGate_ = -1;
    int32_t pArpSwing_ = -1;
    int32_t pArpRatchet_ = -1;
    int32_t pArpChance_ = -1;
    int32_t pArpSteps_ = -1;
    int32_t pArpLatch_ = -1;
    int32_t pArpGrace_ = -1;
    // Arpeggiator B mirrors the 14 members of A in the same order. The dual mode, split key and
    // the two sequencer settings that follow exist once.
    int32_t pArpBOn_ = -1;
    int32_t pArpBMode_ = -1;
    int32_t pArpBRate_ = -1;
    int32_t pArpBRateMode_ = -1;
    int32_t pArpBHz_ = -1;
    int32_t pArpBOctaves_ = -1;
    int32_t pArpBOctMode_ = -1;
    int32_t pArpBGate_ = -1;
    int32_t pArpBSwing_ = -1;
    int32_t pArpBRatchet_ = -1;
    int32_t pArpBChance_ = -1;
    int32_t pArpBSteps_ = -1;
    int32_t pArpBLatch_ = -1;
    int32_t pArpBGrace_ = -1;
    int32_t pArpDualMode_ = -1;
    int32_t pArpSplitKey_ = -1;
    int32_t pArpSeqMode_ = -1;
    int32_t pArpSeqLength_ = -1;
    // Here the identifiers count from 0 as well, so `arp_step_action_0` is element 0, whereas
    // `osc1_wave` is element 0 of its family. One step is spread over the seven arrays at the same
    // subscript.
    int32_t pArpStepAction_[16];  // step s (0-based) of the sequencer
    int32_t pArpStepSemi_[16];
    int32_t pArpStepVel_[16];
    int32_t pArpStepGate_[16];
    int32_t pArpStepRatchet_[16];
    int32_t pArpStepProb_[16];
    int32_t pArpStepMod_[16];

    // --- Effects rack: switch, output, order, buses, character ------------------------------
    int32_t pFxOn_ = -1;
    int32_t pFxOut_ = -1;
    int32_t pWahPos_ = -1;
    int32_t pStompPos_ = -1;
    int32_t pAmpPos_ = -1;
    int32_t pCabPos_ = -1;
    int32_t pCompPos_ = -1;
    int32_t pEqPos_ = -1;
    int32_t pFatPos_ = -1;
    int32_t pModfxPos_ = -1;
    int32_t pEnsPos_ = -1;
    int32_t pTapePos_ = -1;
    int32_t pPlatePos_ = -1;
    // Twelve selectors: two output amplifiers and ten effects. The ensemble has a position above
    // but no bus, and the order differs from that of the positions (wah comes first there, after
    // the EQ here), so pair the two lists by name.
    int32_t pOutaFxBus_ = -1;
    int32_t pOutbFxBus_ = -1;
    int32_t pStompFxBus_ = -1;
    int32_t pAmpFxBus_ = -1;
    int32_t pCabFxBus_ = -1;
    int32_t pCompFxBus_ = -1;
    int32_t pEqFxBus_ = -1;
    int32_t pWahFxBus_ = -1;
    int32_t pFatFxBus_ = -1;
    int32_t pTapeFxBus_ = -1;
    int32_t pPlateFxBus_ = -1;
    int32_t pModfxFxBus_ = -1;
    int32_t pCharacterAir_ = -1;
    int32_t pCharacterWarmth_ = -1;
    int32_t pCharacterAnalog_ = -1;
    int32_t pCharacterWidth_ = -1;

    // --- Stomp box --------------------------------------------------------------------------
    int32_t pStompOn_ = -1;
    // An effect's own switch and settings are grouped by effect from here on; its place in the
    // chain and its bus are in the rack group above.
    int32_t pStompCircuit_ = -1;
    int32_t pStompVariant_ = -1;
    int32_t pStompDrive_ = -1;
    int32_t pStompTone_ = -1;
    int32_t pStompMix_ = -1;
    int32_t pStompInput_ = -1;
    int32_t pStompOutput_ = -1;
    int32_t pStompCleanup_ = -1;

    // --- Amplifier ----------------------------------------------------------------------------
    int32_t pAmpOn_ = -1;
    int32_t pAmpModel_ = -1;
    int32_t pAmpInput_ = -1;
    int32_t pAmpDrive_ = -1;
    int32_t pAmpBass_ = -1;
    int32_t pAmpMid_ = -1;
    int32_t pAmpTreble_ = -1;
    int32_t pAmpPresence_ = -1;
    int32_t pAmpSag_ = -1;
    int32_t pAmpLevel_ = -1;
    int32_t pAmpTremRate_ = -1;
    int32_t pAmpTremDepth_ = -1;

    // --- Cabinet ---------------------------------------------------------------------------------
    int32_t pCabOn_ = -1;
    int32_t pCabIr_ = -1;
    int32_t pCabLevel_ = -1;
    int32_t pCabSize_ = -1;
    int32_t pCabSizeReso_ = -1;
    int32_t pCabSizeModSrc_ = -1;
    int32_t pCabSizeModDepth_ = -1;
    int32_t pCabAir_ = -1;
    int32_t pCabMic_ = -1;
    // The position is continuous. The five kMicPositionName labels only mark points along it, so
    // the value must not be treated as an index into them.
    int32_t pCabMicPos_ = -1;
    int32_t pCabMicDist_ = -1;
    int32_t pCabRoomWidth_ = -1;
    int32_t pCabRoomSize_ = -1;
    int32_t pCabRoomShape_ = -1;

    // --- Compressor -------------------------------------------------------------------------------
    int32_t pCompOn_ = -1;
    int32_t pCompModel_ = -1;
    int32_t pCompThresh_ = -1;
    int32_t pCompRatio_ = -1;
    int32_t pCompAttack_ = -1;
    int32_t pCompRelease_ = -1;
    int32_t pCompMakeup_ = -1;
    int32_t pCompMix_ = -1;
    int32_t pCompMultiband_ = -1;
    int32_t pCompMbDepth_ = -1;
    int32_t pCompMbLow_ = -1;
    int32_t pCompMbMid_ = -1;
    int32_t pCompMbHigh_ = -1;
    int32_t pCompSat_ = -1;
    int32_t pCompAutoMakeup_ = -1;

    // --- EQ ------------------------------------------------------------------------------------------
    int32_t pEqOn_ = -1;
    int32_t pEqLowFreq_ = -1;
    int32_t pEqLowGain_ = -1;
    int32_t pEqMidFreq_ = -1;
    int32_t pEqMidGain_ = -1;
    int32_t pEqMidQ_ = -1;
    int32_t pEqHighFreq_ = -1;
    int32_t pEqHighGain_ = -1;

    // --- Ensemble and modulation effect ------------------------------------------------------------
    int32_t pEnsOn_ = -1;
    int32_t pEnsRate_ = -1;
    int32_t pEnsDepth_ = -1;
    int32_t pEnsMix_ = -1;
    int32_t pEnsFeedback_ = -1;
    int32_t pEnsSpread_ = -1;
    int32_t pModfxOn_ = -1;
    int32_t pModfxMode_ = -1;
    int32_t pModfxRate_ = -1;
    int32_t pModfxDepth_ = -1;
    int32_t pModfxFeedback_ = -1;
    int32_t pModfxMix_ = -1;
    int32_t pModfxSpread_ = -1;
    int32_t pModfxStages_ = -1;
    // Shares the nine kLfoShape labels with the LFOs, so a shape appended to that list shows up in
    // both places.
    int32_t pModfxLfoShape_ = -1;

    // --- Wah ----------------------------------------------------------------------------------------
    int32_t pWahOn_ = -1;
    int32_t pWahMode_ = -1;
    int32_t pWahModel_ = -1;
    int32_t pWahResponse_ = -1;
    int32_t pWahReso_ = -1;
    int32_t pWahPedal_ = -1;
    int32_t pWahVoice_ = -1;
    int32_t pWahSens_ = -1;
    int32_t pWahAttack_ = -1;
    int32_t pWahRelease_ = -1;
    int32_t pWahSweepLow_ = -1;
    int32_t pWahSweepHigh_ = -1;
    int32_t pWahInput_ = -1;
    int32_t pWahMix_ = -1;
    int32_t pWahLevel_ = -1;

    // --- Fat saturation ---------------------------------------------------------------------------------
    int32_t pFatOn_ = -1;
    int32_t pFatMode_ = -1;
    int32_t pFatDrive_ = -1;
    int32_t pFatColor_ = -1;
    int32_t pFatShape_ = -1;
    int32_t pFatDensity_ = -1;
    int32_t pFatTransient_ = -1;
    int32_t pFatBody_ = -1;
    int32_t pFatMix_ = -1;
    int32_t pFatOut_ = -1;
    int32_t pFatAuto_ = -1;

    // --- Delay (`tape_`) -----------------------------------------------------------------------------------
    int32_t pTapeOn_ = -1;
    // The delay keeps the `tape_` prefix whichever mode is chosen; its bus and position are
    // pTapeFxBus_ and pTapePos_.
    int32_t pTapeMode_ = -1;
    int32_t pTapeTime_ = -1;
    int32_t pTapeSync_ = -1;
    int32_t pTapeNote_ = -1;
    int32_t pTapeFeedback_ = -1;
    int32_t pTapeMix_ = -1;
    int32_t pTapeSpeed_ = -1;
    int32_t pTapeDrive_ = -1;
    int32_t pTapeWow_ = -1;
    int32_t pTapeFlutter_ = -1;
    int32_t pTapePingpong_ = -1;
    int32_t pTapeSpread_ = -1;
    int32_t pTapeDuck_ = -1;
    int32_t pTapeDuckThresh_ = -1;
    int32_t pTapeDuckAttack_ = -1;
    int32_t pTapeDuckRelease_ = -1;
    int32_t pTapeDiffusion_ = -1;

    // --- Reverb (`plate_`, Velm model `plate_velm_`) -------------------------------------------------------
    int32_t pPlateOn_ = -1;
    int32_t pPlateDecay_ = -1;
    int32_t pPlateSize_ = -1;
    int32_t pPlateDamping_ = -1;
    int32_t pPlateDiffusion_ = -1;
    int32_t pPlateMix_ = -1;
    int32_t pPlateWidth_ = -1;
    // Named after its identifier `reverb_model`, without the plate prefix of its neighbours. The
    // Velm members below have their indices whatever model is selected, since declaration does not
    // depend on parameter values.
    int32_t pReverbModel_ = -1;
    int32_t pPlateVelmMode_ = -1;
    int32_t pPlateVelmPredelay_ = -1;
    int32_t pPlateVelmPredelaySync_ = -1;
    int32_t pPlateVelmPredelayNote_ = -1;
    int32_t pPlateVelmTone_ = -1;
    int32_t pPlateVelmEarlyLate_ = -1;
    int32_t pPlateVelmEarlyBypass_ = -1;
    int32_t pPlateVelmBassDecay_ = -1;
    int32_t pPlateVelmTrebleDecay_ = -1;
    int32_t pPlateVelmCrossover_ = -1;
    int32_t pPlateVelmLowCut_ = -1;
    int32_t pPlateVelmHighCut_ = -1;
    int32_t pPlateVelmModDepth_ = -1;
    int32_t pPlateVelmModRate_ = -1;
    int32_t pPlateVelmRandomness_ = -1;
    int32_t pPlateVelmShimmer_ = -1;
    int32_t pPlateVelmShimPitch_ = -1;
    int32_t pPlateVelmShimPitch2_ = -1;
    int32_t pPlateVelmShimTone_ = -1;
    int32_t pPlateVelmShimDelay_ = -1;
    int32_t pPlateVelmShimSync_ = -1;
    int32_t pPlateVelmShimNote_ = -1;
    int32_t pPlateVelmShimJitter_ = -1;
    int32_t pPlateVelmShimScale_ = -1;
    int32_t pPlateVelmFreeze_ = -1;
    int32_t pPlateVelmDrive_ = -1;
    int32_t pPlateVelmWetGain_ = -1;
    int32_t pPlateVelmClarity_ = -1;
    int32_t pPlateVelmClarityMode_ = -1;
    int32_t pPlateVelmDuck_ = -1;
    int32_t pPlateVelmDuckThresh_ = -1;
    int32_t pPlateVelmDuckAttack_ = -1;
    int32_t pPlateVelmDuckRelease_ = -1;
    int32_t pPlateVelmDuckSpectral_ = -1;
    int32_t pPlateVelmDuckFreq_ = -1;
    int32_t pPlateVelmDuckTail_ = -1;
    int32_t pPlateVelmOutput_ = -1;
    // Last in the struct, not in the registry. A new parameter needs both a member and a
    // declaration, and moves the total of 897 that the comments above state; arrays count by
    // element, so a [4] family adds four indices and 16 bytes.
    int32_t pPlateVelmShape_ = -1;
};

}  // namespace ov

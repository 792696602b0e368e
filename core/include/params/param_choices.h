// The label lists of the parameter registry's selectors.
//
// A selector's value is the index of its label, so the order of every list is
// part of stored patches: append, never reorder. Each array is sized so that
// Params::addChoice deduces the label count from the type.
//
// kJack, kShClock and kAudioSource are told apart by array identity: the
// engine finds its modulation-jack and audio-jack selectors by comparing a
// parameter's label pointer with them. Only the selectors that really are jacks
// may point at them, and they stay distinct arrays even where labels agree.
#pragma once

namespace param_choices {

// --- Modulation sources and jacks ---------------------------------------
extern const char* const kModSource[50];    // the 50 modulation sources, "LFO 1" .. "LFO 3"
extern const char* const kJack[51];         // "OFF", then the 50 sources
extern const char* const kShClock[51];      // "INTERNAL", then the 50 sources
extern const char* const kAudioSource[18];  // audio patch points: "NORM", "MIX", .. "LFO 3"

// --- Shared small lists --------------------------------------------------
extern const char* const kOffOn[2];      // "OFF", "ON"
extern const char* const kFreeSync[2];   // "FREE", "SYNC"
extern const char* const kLinearExp[2];  // "LINEAR", "EXP"

// --- Oscillators (frequency, modulation and tune modes shared with LFOs) --
extern const char* const kOscWave[4];
extern const char* const kOscWtWave[12];
extern const char* const kFreqMode[5];  // "SEMI" .. "SYNC"
extern const char* const kModMode[4];   // "CENTS" .. "MTPLY"
extern const char* const kTuneMode[6];  // "PITCH" .. "BEAT OFFSET"
extern const char* const kOscSync[3];
extern const char* const kPwMode[2];
extern const char* const kOscPhaseMode[2];
extern const char* const kOscCore[2];
extern const char* const kOscModel[2];
extern const char* const kNoiseType[4];

// --- Mixing, shaping, patch points ---------------------------------------
extern const char* const kShapeCurve[4];
extern const char* const kShapePos[3];
extern const char* const kExtRoute[4];
extern const char* const kCombMode[7];
extern const char* const kBendContactNode[3];
extern const char* const kRingMode[2];
extern const char* const kFeedbackSat[5];

// --- Filters (one list each, shared by Filter 1 and Filter 2) -------------
extern const char* const kSolver[4];
extern const char* const kFilterModel[14];
extern const char* const kFilterRouting[4];
extern const char* const kFilterSlope[10];
extern const char* const kFilterXpanderMode[15];
extern const char* const kFilterDriveChar[5];
extern const char* const kFilterLpgMode[3];
extern const char* const kFilterWaspResponse[4];
extern const char* const kFilterWaspVariant[2];
extern const char* const kFilterSkRevision[2];
extern const char* const kFilterSkResponse[2];
extern const char* const kFilterCemSlope[2];

// --- Envelopes, amplifiers, follower --------------------------------------
extern const char* const kEnvPersonality[2];
extern const char* const kEnvTrigger[3];
extern const char* const kEnvFollowInput[3];

// --- LFOs -----------------------------------------------------------------
extern const char* const kLfoShape[9];  // also the modulation effect's LFO
extern const char* const kLfoPhaseMode[2];

// --- Modulation sources ---------------------------------------------------
extern const char* const kMapMode[4];

// --- Voice, tuning, quality -----------------------------------------------
extern const char* const kStealPolicy[4];
extern const char* const kVoiceMode[4];
extern const char* const kNotePriority[3];
extern const char* const kGlideMode[3];
extern const char* const kGlideLaw[2];
extern const char* const kTempoSource[2];
extern const char* const kMpeZone[3];
extern const char* const kTuningScale[13];
extern const char* const kEngineQuality[2];
extern const char* const kRenderQuality[5];
extern const char* const kQualityOverride[6];  // "FOLLOW", then the render tiers

// --- Arpeggiators and sequencer -------------------------------------------
extern const char* const kArpMode[13];
extern const char* const kArpRate[6];
extern const char* const kArpRatchet[5];
extern const char* const kArpOctMode[3];
extern const char* const kArpSteps[17];
extern const char* const kArpRateMode[2];
extern const char* const kArpDualMode[4];
extern const char* const kSeqMode[3];
extern const char* const kStepAction[4];
extern const char* const kStepRatchet[4];

// --- Effects rack -----------------------------------------------------------
extern const char* const kFxBus[2];

// --- Stomp, amplifier, cabinet ----------------------------------------------
extern const char* const kStompCircuit[6];
extern const char* const kStompVariant[3];
extern const char* const kAmpModel[10];
extern const char* const kCabIr[10];
extern const char* const kCabSizeModSource[5];
extern const char* const kCabMic[4];
extern const char* const kMicPositionName[5];  // marks of the continuous mic position

// --- Wah, fat, compressor, modulation effect --------------------------------
extern const char* const kCompModel[3];
extern const char* const kModFxMode[4];
extern const char* const kModFxStages[4];
extern const char* const kWahMode[2];
extern const char* const kWahModel[17];
extern const char* const kWahResponse[3];
extern const char* const kFatMode[4];

// --- Delay and reverb ---------------------------------------------------------
extern const char* const kDelayMode[4];
extern const char* const kDelayNote[14];
extern const char* const kReverbModel[4];
extern const char* const kVelmMode[10];
extern const char* const kVelmShimScale[5];
extern const char* const kVelmClarityMode[3];

}  // namespace param_choices

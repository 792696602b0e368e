// The rows of the global modulation destinations (engine/global_destinations.h): base
// parameter, law, clamp and store, in the order the engine applies them.
#include "engine/global_destinations.h"

#include <cmath>

#include "engine/voice_manager.h"
#include "fx/fx_chain.h"
#include "fx/fx_pull_settings.h"
#include "voice/voice.h"

namespace ov {

// Gives the destination's value before any limit. Every law other than Add takes the ratio path,
// where modulation counts in octaves: a base of 4 with modulation 1 gives 8, and with -1 gives 2.
// Zero modulation returns the base under both laws, and a base of 0 stays 0 under a finite ratio,
// so a ratio route cannot lift it.
float globalLawValue(GlobalLaw law, float base, float modulation) {
    if (law == GlobalLaw::Add) return base + modulation;
    // The power is computed in double and narrowed before the product, so the multiplication
    // itself is a float one: base 20 with modulation 0.5 is 20 * 1.41421, about 28.28.
    return base * static_cast<float>(std::exp2(static_cast<double>(modulation)));
}

namespace {

using Targets = GlobalModTargets;
using Store = void (*)(Targets&, float, float);
using P = ParamIndices;
constexpr GlobalLaw kAdd = GlobalLaw::Add;
constexpr GlobalLaw kRatio = GlobalLaw::Ratio;
// Rows write an open range as the pair -kOpen, kOpen, so the value has to mean "no limit" when
// negated as well.
constexpr float kOpen = kNoClamp;

// The left and right records of a paired effect, marked to be handed to their instances.
auto& channels(Targets& t, uint32_t records) {
    // The bits are or-ed in, so a stomp row followed by an amp row leaves both marked. The mark is
    // made on every call, even when the value stored afterwards equals the old one.
    t.changedChannelRecords |= records;
    return t.settings.channel;
}

// One field of a record, stored as it comes.
template <typename Record, Record FxPullSettings::*Effect, float Record::*Field>
void storeField(Targets& t, float v, float) {
    // The effect and the field are template arguments, so each pair becomes its own plain function
    // that fits Store without any captured state. The third argument, the value before the clamp,
    // is ignored, and nothing is marked or counted as changed.
    t.settings.*Effect.*Field = v;
}
// A constant holding a function pointer, not a function: only the field is left to name, and the
// table entry is still fixed at compile time.
template <float WahSettings::*F>
constexpr Store wah = &storeField<WahSettings, &FxPullSettings::wah, F>;
template <float FatSettings::*F>
constexpr Store fat = &storeField<FatSettings, &FxPullSettings::fat, F>;
template <float CompSettings::*F>
constexpr Store comp = &storeField<CompSettings, &FxPullSettings::comp, F>;
// A function of its own instead of a storeField alias, because a tape store must also raise the
// changed flag.
template <float TapeSettings::*F>
void tape(Targets& t, float v, float) {
    t.settings.tape.*F = v;
    // Raised even when the value is the same as before. No row lowers it again, so several tape
    // rows in one pass share one flag.
    t.tapeChanged = true;
}

// Both instances of a paired effect.
template <float StompSettings::*F>
void stomp(Targets& t, float v, float) {
    // The range expression is evaluated once, so the records are marked once, before the loop
    // writes the same value into each of them.
    for (FxChannelSettings& c : channels(t, Targets::kStompRecords)) c.stomp.*F = v;
}
template <float AmpSettings::*F>
void amp(Targets& t, float v, float) {
    for (FxChannelSettings& c : channels(t, Targets::kAmpRecords)) c.amp.*F = v;
}
template <float CabSettings::*F>
void cab(Targets& t, float v, float) {
    for (FxChannelSettings& c : channels(t, Targets::kCabRecords)) c.cab.*F = v;
}

// The reverb slot's own settings: stored into the slot and its pending settings, then committed.
template <float PlateSettings::*F>
void plateCommitted(Targets& t, float v, float) {
    PlateSettings& p = t.settings.plate;
    p.*F = v;
    // Counts every call, including one that stores an unchanged value, and each row counts
    // separately: applying decay and then size advances the counter by two.
    ++p.commits;
}

// Slots of PlateSettings::velm (the reverb engine's settings, in the pull's parameter order).
enum VelmSlot : int {
    // The values are positions in the velm array, not a running count, so the gaps (1, 2 and 5,
    // for example) must stay when a name is added. The enum is unscoped so that a name can serve
    // directly as the int template argument and as the array index.
    kVelmPredelay = 0,
    kVelmTone = 3,
    kVelmEarlyLate = 4,
    kVelmBassDecay = 6,
    kVelmTrebleDecay = 7,
    kVelmCrossover = 8,
    kVelmLowCut = 9,
    kVelmHighCut = 10,
    kVelmModDepth = 11,
    kVelmModRate = 12,
    kVelmRandomness = 13,
    kVelmShimmer = 14,
    kVelmShimPitch = 15,
    kVelmShimPitch2 = 16,
    kVelmShimTone = 17,
    kVelmShimDelay = 18,
    kVelmShimJitter = 21,
    kVelmDrive = 24,
    kVelmWetGain = 25,
    kVelmClarity = 26,
    kVelmDuck = 28,
    kVelmDuckThresh = 29,
    kVelmDuckAttack = 30,
    kVelmDuckRelease = 31,
    kVelmDuckSpectral = 32,
    kVelmDuckFreq = 33,
    kVelmOutput = 35,
    kVelmShape = 36,
};

// A reverb-engine setting: compared with the pending one as a 32-bit float, and stored
// (double) and committed only when it differs, so a steady modulation commits once.
template <int Slot>
void velm(Targets& t, float v, float) {
    PlateSettings& p = t.settings.plate;
    // The pending value is narrowed before comparing because it may hold a double no float can
    // equal. A pending 0.1 differs from 0.1f widened to double, yet narrows to exactly 0.1f, so
    // the same setting is recognised and nothing is committed.
    if (v == static_cast<float>(p.velm[Slot])) return;
    // Widening a float to double is exact, so the next call with the same value matches at the
    // check above and returns early.
    p.velm[Slot] = v;
    ++p.commits;
}

// Reads the mode out of the settings at each call, so the current mode has to be stored there
// before the modulation slot's rows are applied.
bool ensembleMode(const Targets& t) { return t.settings.modulation.mode == Modulation::kEnsembleMode; }

// The gains are elements of one array, which a pointer to a float member cannot name, so
// storeField does not fit and the band index is the template argument instead.
template <int Band>
void compBand(Targets& t, float v, float) {
    t.settings.comp.bandGainDb[Band] = v;
}

}  // namespace

// Each row holds the destination, base parameter, law, lower and upper limit, and store function.
// For stomp drive, base 2 with modulation 3 gives 2 * 8 = 16, inside 0.02..100; modulation 6 gives
// 128, which the limit brings to 100. Stores receive the limited value first and the raw one
// second. An extra row beyond the declared count fails to compile, but a missing one compiles and
// leaves an empty row at the end.
const GlobalDestinationRow kGlobalDestinationRows[kGlobalDestinationRowCount] = {
    {kDestStompDrive, &P::pStompDrive_, kRatio, 0.02f, 100.0f, stomp<&StompSettings::drive>},
    {kDestStompMix, &P::pStompMix_, kAdd, 0.0f, 1.0f, stomp<&StompSettings::mix>},
    {kDestAmpDrive, &P::pAmpDrive_, kAdd, 0.0f, 1.0f, amp<&AmpSettings::drive>},
    {kDestAmpFxLevel, &P::pAmpLevel_, kAdd, 0.0f, 8.0f, amp<&AmpSettings::level>},
    {kDestCabSize, &P::pCabSize_, kRatio, 0.25f, 4.0f, cab<&CabSettings::size>},
    {kDestCompMix, &P::pCompMix_, kAdd, 0.0f, 1.0f, comp<&CompSettings::mix>},
    {kDestTapeTime, &P::pTapeTime_, kAdd, 20.0f, 1500.0f, tape<&TapeSettings::timeMs>},
    {kDestTapeFeedback, &P::pTapeFeedback_, kAdd, 0.0f, 0.92f, tape<&TapeSettings::feedback>},
    {kDestTapeMix, &P::pTapeMix_, kAdd, 0.0f, 1.0f, tape<&TapeSettings::mix>},
    {kDestPlateDecay, &P::pPlateDecay_, kAdd, 0.15f, 10.0f, plateCommitted<&PlateSettings::decay>},
    {kDestPlateSize, &P::pPlateSize_, kAdd, 0.75f, 1.5f, plateCommitted<&PlateSettings::size>},
    {kDestPlateMix, &P::pPlateMix_, kAdd, -kOpen, kOpen,
     [](Targets& t, float v, float) {
         // Written to the settings and also handed straight to the running plate, with no commit
         // counted, unlike decay and size above.
         t.settings.plate.mix = v;
         t.fx.plate().setMix(v);
     }},
    {kDestFxOut, &P::pFxOut_, kAdd, 0.0f, 4.0f,
     [](Targets& t, float v, float) {
         t.settings.outputGain = v;
         t.fx.setOutputGain(v);
     }},
    {kDestWahPedal, &P::pWahPedal_, kAdd, 0.0f, 1.0f, wah<&WahSettings::pedal>},
    {kDestWahSens, &P::pWahSens_, kAdd, -1.0f, 1.0f, wah<&WahSettings::sens>},
    {kDestWahInput, &P::pWahInput_, kAdd, -24.0f, 24.0f,
     [](Targets& t, float v, float) { t.settings.wah.setInput(v); }},
    {kDestDelayDuck, &P::pTapeDuck_, kAdd, 0.0f, 1.0f, tape<&TapeSettings::duck>},
    {kDestDelayDiffusion, &P::pTapeDiffusion_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float) {
         // Diffusion goes through a setter, so the tape template cannot serve, and the changed
         // flag has to be raised by hand here.
         t.settings.tape.setDiffusion(v);
         t.tapeChanged = true;
     }},
    // The character stages recompute their air shelf and saturator only when the value moved.
    {kDestToneAir, &P::pCharacterAir_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float) {
         t.settings.character.air = v;
         t.fx.setCharacterAir(v);
     }},
    {kDestToneSaturation, &P::pCharacterWarmth_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float unclamped) {
         t.settings.character.warmth = v;
         t.fx.setCharacterWarmth(v);
         // The voices get the raw sum while the chain gets the limited one: base 0.8 plus 0.5
         // sends 1.0 to the chain and 1.3 to each voice. Ascending order matters, since each voice
         // is given its predecessor, which has already taken the new amount by then; voice 0 has
         // none and gets null.
         for (int32_t i = 0; i < t.synth.voiceCount(); ++i)
             t.synth.voice(i).setCharacterWarmth(unclamped, i > 0 ? &t.synth.voice(i - 1) : nullptr);
     }},
    {kDestToneWidth, &P::pCharacterWidth_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float) {
         t.settings.character.width = v;
         t.fx.setCharacterWidth(v);
     }},

    // (The EQ group runs here.)

    {kDestStompInput, &P::pStompInput_, kAdd, -96.0f, 24.0f,
     [](Targets& t, float v, float) {
         // The trim passes through each record's setter instead of a plain field store; channels()
         // still marks the stomp records.
         for (FxChannelSettings& c : channels(t, Targets::kStompRecords)) c.stomp.setInput(v);
     }},
    {kDestStompTone, &P::pStompTone_, kAdd, 0.0f, 1.0f, stomp<&StompSettings::tone>},
    {kDestStompCleanup, &P::pStompCleanup_, kAdd, 0.0f, 1.0f, stomp<&StompSettings::cleanup>},
    {kDestStompOutput, &P::pStompOutput_, kAdd, -24.0f, 12.0f,
     [](Targets& t, float v, float) {
         for (FxChannelSettings& c : channels(t, Targets::kStompRecords)) c.stomp.setOutput(v);
     }},
    // The amplifier's input trim takes -60..0 dB, like the pull's.
    {kDestAmpInput, &P::pAmpInput_, kAdd, -60.0f, 0.0f,
     [](Targets& t, float v, float) {
         for (FxChannelSettings& c : channels(t, Targets::kAmpRecords)) c.amp.setInput(v);
     }},
    {kDestAmpBass, &P::pAmpBass_, kAdd, 0.0f, 1.0f, amp<&AmpSettings::bass>},
    {kDestAmpMid, &P::pAmpMid_, kAdd, 0.0f, 1.0f, amp<&AmpSettings::mid>},
    {kDestAmpTreble, &P::pAmpTreble_, kAdd, 0.0f, 1.0f, amp<&AmpSettings::treble>},
    {kDestAmpSag, &P::pAmpSag_, kAdd, 0.0f, 1.0f, amp<&AmpSettings::sag>},
    {kDestCabLevel, &P::pCabLevel_, kAdd, 0.0f, 4.0f, cab<&CabSettings::level>},
    {kDestCabReso, &P::pCabSizeReso_, kAdd, 0.0f, 1.0f, cab<&CabSettings::sizeReso>},
    // A new air amount restarts the air room's settling, as the pull does.
    {kDestCabRoom, &P::pCabAir_, kAdd, 0.0f, 2.0f,
     [](Targets& t, float v, float) {
         // The cab records are marked here even if both turn out to hold this value already.
         for (FxChannelSettings& c : channels(t, Targets::kCabRecords)) {
             // Checked per record, so only a record whose air really moves is counted. Without the
             // check, a steady modulation would restart the settling each time the row is applied.
             if (v == c.cab.air) continue;
             c.cab.air = v;
             ++c.cab.airChanges;
         }
     }},
    {kDestCabMicDist, &P::pCabMicDist_, kAdd, 0.0f, 1.0f, cab<&CabSettings::micDist>},
    {kDestCompThreshold, &P::pCompThresh_, kAdd, -kOpen, kOpen, comp<&CompSettings::thresholdDb>},
    {kDestCompRatio, &P::pCompRatio_, kAdd, 1.0f, 20.0f, comp<&CompSettings::ratio>},
    {kDestCompAttack, &P::pCompAttack_, kRatio, 0.05f, 100.0f, comp<&CompSettings::attack>},
    {kDestCompRelease, &P::pCompRelease_, kRatio, 5.0f, 2000.0f, comp<&CompSettings::release>},
    {kDestCompMakeup, &P::pCompMakeup_, kAdd, -12.0f, 24.0f,
     [](Targets& t, float v, float) { t.settings.comp.setMakeup(v); }},
    {kDestCompDepth, &P::pCompMbDepth_, kAdd, -kOpen, kOpen, comp<&CompSettings::multibandDepth>},
    {kDestCompLow, &P::pCompMbLow_, kAdd, -24.0f, 24.0f, compBand<0>},
    {kDestCompMid, &P::pCompMbMid_, kAdd, -24.0f, 24.0f, compBand<1>},
    {kDestCompHigh, &P::pCompMbHigh_, kAdd, -24.0f, 24.0f, compBand<2>},
    // In ENSEMBLE mode the modulation slot's settings also reach the ensemble, each the way
    // the pull hands them over.
    {kDestModFxRate, &P::pModfxRate_, kRatio, -kOpen, kOpen,
     [](Targets& t, float v, float) {
         t.settings.modulation.rate = v;
         // In the other modes the ensemble record keeps whatever it last held.
         if (ensembleMode(t)) t.settings.ensemble.rate = v;
     }},
    {kDestModFxDepth, &P::pModfxDepth_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float unclamped) {
         t.settings.modulation.depth = v;
         // The ensemble takes the raw depth: base 0.7 plus 0.6 stores 1.0 for the modulation slot
         // and 1.3 for the ensemble.
         if (ensembleMode(t)) t.settings.ensemble.depth = unclamped;
     }},
    {kDestModFxFeedback, &P::pModfxFeedback_, kAdd, -1.0f, 1.0f,
     [](Targets& t, float v, float unclamped) {
         t.settings.modulation.feedback = v;
         if (!ensembleMode(t)) return;
         // The ensemble takes only the magnitude, capped at 1: a sum of -0.4 leaves -0.4 in the
         // modulation slot and 0.4 here, and -1.3 gives -1 and 1.
         const float amount = std::fabs(unclamped);
         t.settings.ensemble.feedback = amount > 1.0f ? 1.0f : amount;
     }},
    {kDestModFxMix, &P::pModfxMix_, kAdd, 0.0f, 1.0f,
     [](Targets& t, float v, float) {
         t.settings.modulation.mix = v;
         if (ensembleMode(t)) t.settings.ensemble.mix = v;
     }},
    {kDestModFxSpread, &P::pModfxSpread_, kAdd, -kOpen, kOpen,
     [](Targets& t, float v, float) {
         t.settings.modulation.spread = v;
         // The row itself is open, so the ensemble's 0..1 range is applied here: a spread of -0.2
         // stays -0.2 for the modulation slot and becomes 0 for the ensemble, and 1.4 becomes 1.
         if (ensembleMode(t)) t.settings.ensemble.spread = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
     }},
    {kDestTapeSpeed, &P::pTapeSpeed_, kRatio, 3.75f, 15.0f, tape<&TapeSettings::speed>},
    {kDestTapeDrive, &P::pTapeDrive_, kRatio, 0.25f, 6.0f, tape<&TapeSettings::drive>},
    {kDestTapeWow, &P::pTapeWow_, kAdd, -kOpen, kOpen, tape<&TapeSettings::wow>},
    {kDestTapeFlutter, &P::pTapeFlutter_, kAdd, -kOpen, kOpen, tape<&TapeSettings::flutter>},
    {kDestTapePingPong, &P::pTapePingpong_, kAdd, 0.0f, 1.0f, tape<&TapeSettings::pingpong>},
    {kDestTapeSpread, &P::pTapeSpread_, kAdd, -0.5f, 0.5f, tape<&TapeSettings::spread>},
    {kDestPlateDamping, &P::pPlateDamping_, kAdd, 0.0f, 1.0f, plateCommitted<&PlateSettings::damping>},
    {kDestPlateDiffusion, &P::pPlateDiffusion_, kAdd, 0.0f, 1.0f, plateCommitted<&PlateSettings::diffusion>},
    {kDestPlateWidth, &P::pPlateWidth_, kAdd, 0.0f, 1.0f, plateCommitted<&PlateSettings::width>},
    {kDestWahAttack, &P::pWahAttack_, kRatio, 1.0f, 4000.0f, wah<&WahSettings::attackMs>},
    {kDestWahRelease, &P::pWahRelease_, kRatio, 10.0f, 4000.0f, wah<&WahSettings::releaseMs>},
    {kDestWahMix, &P::pWahMix_, kAdd, 0.0f, 1.0f, wah<&WahSettings::mix>},
    {kDestWahLevel, &P::pWahLevel_, kAdd, -kOpen, kOpen, wah<&WahSettings::level>},
    // The reverb engine's settings: unclamped here, the reverb owns their ranges.
    {kDestVelmPreDelay, &P::pPlateVelmPredelay_, kAdd, -kOpen, kOpen, velm<kVelmPredelay>},
    {kDestVelmShimmer, &P::pPlateVelmShimmer_, kAdd, -kOpen, kOpen, velm<kVelmShimmer>},
    {kDestVelmDrive, &P::pPlateVelmDrive_, kAdd, -kOpen, kOpen, velm<kVelmDrive>},
    {kDestVelmTone, &P::pPlateVelmTone_, kAdd, -kOpen, kOpen, velm<kVelmTone>},
    {kDestVelmEarlyLate, &P::pPlateVelmEarlyLate_, kAdd, -kOpen, kOpen, velm<kVelmEarlyLate>},
    {kDestVelmBassDecay, &P::pPlateVelmBassDecay_, kRatio, -kOpen, kOpen, velm<kVelmBassDecay>},
    {kDestVelmCrossover, &P::pPlateVelmCrossover_, kRatio, -kOpen, kOpen, velm<kVelmCrossover>},
    {kDestVelmTrebleDecay, &P::pPlateVelmTrebleDecay_, kRatio, -kOpen, kOpen, velm<kVelmTrebleDecay>},
    {kDestVelmLowCut, &P::pPlateVelmLowCut_, kRatio, -kOpen, kOpen, velm<kVelmLowCut>},
    {kDestVelmHighCut, &P::pPlateVelmHighCut_, kRatio, -kOpen, kOpen, velm<kVelmHighCut>},
    {kDestVelmShimmerPitch, &P::pPlateVelmShimPitch_, kAdd, -kOpen, kOpen, velm<kVelmShimPitch>},
    {kDestVelmShimmerPitch2, &P::pPlateVelmShimPitch2_, kAdd, -kOpen, kOpen, velm<kVelmShimPitch2>},
    {kDestVelmShimmerTone, &P::pPlateVelmShimTone_, kRatio, -kOpen, kOpen, velm<kVelmShimTone>},
    {kDestVelmShimmerJitter, &P::pPlateVelmShimJitter_, kAdd, -kOpen, kOpen, velm<kVelmShimJitter>},
    {kDestVelmShimmerDelay, &P::pPlateVelmShimDelay_, kAdd, -kOpen, kOpen, velm<kVelmShimDelay>},
    {kDestVelmModDepth, &P::pPlateVelmModDepth_, kAdd, -kOpen, kOpen, velm<kVelmModDepth>},
    {kDestVelmModRate, &P::pPlateVelmModRate_, kRatio, -kOpen, kOpen, velm<kVelmModRate>},
    {kDestVelmRandomness, &P::pPlateVelmRandomness_, kAdd, -kOpen, kOpen, velm<kVelmRandomness>},
    {kDestVelmClarity, &P::pPlateVelmClarity_, kAdd, -kOpen, kOpen, velm<kVelmClarity>},
    {kDestVelmDucking, &P::pPlateVelmDuck_, kAdd, -kOpen, kOpen, velm<kVelmDuck>},
    {kDestVelmDuckThreshold, &P::pPlateVelmDuckThresh_, kAdd, -kOpen, kOpen, velm<kVelmDuckThresh>},
    {kDestVelmDuckAttack, &P::pPlateVelmDuckAttack_, kRatio, -kOpen, kOpen, velm<kVelmDuckAttack>},
    {kDestVelmDuckRelease, &P::pPlateVelmDuckRelease_, kRatio, -kOpen, kOpen, velm<kVelmDuckRelease>},
    {kDestVelmDuckSpectral, &P::pPlateVelmDuckSpectral_, kAdd, -kOpen, kOpen, velm<kVelmDuckSpectral>},
    {kDestVelmDuckFrequency, &P::pPlateVelmDuckFreq_, kRatio, -kOpen, kOpen, velm<kVelmDuckFreq>},
    {kDestVelmWetGain, &P::pPlateVelmWetGain_, kAdd, -kOpen, kOpen, velm<kVelmWetGain>},
    {kDestVelmOutput, &P::pPlateVelmOutput_, kAdd, -kOpen, kOpen, velm<kVelmOutput>},
    {kDestFatDrive, &P::pFatDrive_, kAdd, 0.0f, 1.0f, fat<&FatSettings::drive>},
    {kDestFatColor, &P::pFatColor_, kAdd, -1.0f, 1.0f, fat<&FatSettings::color>},
    {kDestFatDensity, &P::pFatDensity_, kAdd, 0.0f, 1.0f, fat<&FatSettings::density>},
    // With its equal-power dry/wet pair, as the pull derives it.
    {kDestFatMix, &P::pFatMix_, kAdd, 0.0f, 1.0f, [](Targets& t, float v, float) { t.settings.fat.setMix(v); }},
    {kDestVelmRoomShape, &P::pPlateVelmShape_, kAdd, -kOpen, kOpen, velm<kVelmShape>},
    // The requested shape; a running room glides to it (no room runs in this cabinet yet).
    {kDestCabRoomShape, &P::pCabRoomShape_, kAdd, 0.0f, 1.0f, cab<&CabSettings::roomShape>},
    {kDestWahReso, &P::pWahReso_, kAdd, -kOpen, kOpen, wah<&WahSettings::reso>},
    {kDestWahLow, &P::pWahSweepLow_, kAdd, -1.0f, 2.0f, wah<&WahSettings::sweepLow>},
    {kDestWahHigh, &P::pWahSweepHigh_, kAdd, -2.0f, 2.0f, wah<&WahSettings::sweepHigh>},
};

}  // namespace ov

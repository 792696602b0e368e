#pragma once
// The numbering of the modulation matrix: 50 modulation sources, 216 destinations, which
// destinations are global (moved once per block for the whole instrument instead of in each
// voice) and the depth scale of every destination. These numbers are stable identifiers
// shared by the engine, the processor's route table, saved state and the editor: never
// renumber them.
//
// A route's depth runs -15..15; its scaled depth is depth x kModDestScale[destination], so a
// full-depth route from a source at 1 moves the destination across its whole span in the
// destination's own unit (octaves for cutoffs and ratio-law times, semitones for pitches,
// plain 0..1 for levels). Per sample a voice adds source x scaled depth into its
// accumulator for every per-voice route.
//
// Retired: source 13 (Ramp 2) and destinations 177..180 (its stages) exist in the numbering
// but no route may use them.
#include <cstdint>

namespace ov {

inline constexpr int kModSourceCount = 50;
inline constexpr int kModDestinationCount = 216;
inline constexpr int kModRouteSlotCount = 64;
// Global destinations all lie at or above this one.
inline constexpr int kFirstGlobalDest = 42;
// Words of the 512-bit destination masks.
inline constexpr int kModMaskWords = 8;

enum ModSource : uint16_t {
    kSrcLfo1 = 0,
    kSrcEnv1 = 1,
    kSrcEnv2 = 2,
    kSrcVelocity = 3,
    kSrcKeyFollow = 4,
    kSrcRandomNote = 5,
    kSrcStackIndex = 6,
    kSrcPitchBend = 7,
    kSrcModWheel = 8,
    kSrcAftertouch = 9,
    kSrcEnv3 = 10,
    kSrcEnvFollower = 11,
    kSrcRamp1 = 12,
    kSrcRamp2 = 13,
    kSrcSampleHold = 14,
    kSrcLag1 = 15,
    kSrcLag2 = 16,
    kSrcNoise = 17,
    kSrcCvAmp1 = 18,
    kSrcCvAmp2 = 19,
    kSrcLfo2 = 20,
    kSrcMapper = 21,
    kSrcMacro1 = 22,
    kSrcMacro2 = 23,
    kSrcMacro3 = 24,
    kSrcMacro4 = 25,
    kSrcKeyFollow2 = 26,
    kSrcTimbre = 27,
    kSrcAlternate = 28,
    kSrcGate = 29,
    kSrcDrift = 30,
    kSrcCombiner = 31,
    kSrcOsc1 = 32,
    kSrcOsc2 = 33,
    kSrcOsc3 = 34,
    kSrcOsc4 = 35,
    kSrcMix = 36,
    kSrcRing = 37,
    kSrcShape1 = 38,
    kSrcShape2 = 39,
    kSrcFilt1 = 40,
    kSrcFilt2 = 41,
    kSrcExt = 42,
    kSrcArpMod = 43,
    kSrcArpVel = 44,
    kSrcArpGate = 45,
    kSrcWahFollower = 46,
    kSrcModFxLfo = 47,
    kSrcSustainPedal = 48,
    kSrcLfo3 = 49,
};

enum ModDestination : uint16_t {
    kDestCutoff = 0,
    kDestOsc1Pw = 1,
    kDestOsc2Pw = 2,
    kDestOsc3Pw = 3,
    kDestOsc4Pw = 4,
    kDestOsc1Fm = 5,
    kDestOsc2Fm = 6,
    kDestOsc3Fm = 7,
    kDestPan = 8,
    kDestCutoff2 = 9,
    kDestAmpLevel = 10,
    kDestOsc1Pitch = 11,
    kDestOsc2Pitch = 12,
    kDestOsc3Pitch = 13,
    kDestOsc4Pitch = 14,
    kDestResonance = 15,
    kDestResonance2 = 16,
    kDestFilterDrive = 17,
    kDestFilter2Drive = 18,
    kDestFilterMorph = 19,
    kDestFilter2Morph = 20,
    kDestFilterBalance = 21,
    kDestShape1Drive = 22,
    kDestShape1Mix = 23,
    kDestShape2Drive = 24,
    kDestShape2Mix = 25,
    kDestOsc1Level = 26,
    kDestOsc2Level = 27,
    kDestOsc3Level = 28,
    kDestOsc4Level = 29,
    kDestEnv1Attack = 30,
    kDestEnv1Decay = 31,
    kDestEnv1Sustain = 32,
    kDestEnv1Release = 33,
    kDestEnv2Attack = 34,
    kDestEnv2Decay = 35,
    kDestEnv2Sustain = 36,
    kDestEnv2Release = 37,
    kDestEnv3Attack = 38,
    kDestEnv3Decay = 39,
    kDestEnv3Sustain = 40,
    kDestEnv3Release = 41,
    kDestStompDrive = 42,
    kDestStompMix = 43,
    kDestAmpDrive = 44,
    kDestAmpFxLevel = 45,
    kDestCabSize = 46,
    kDestCompMix = 47,
    kDestEnsRate = 48,
    kDestEnsDepth = 49,
    kDestEnsMix = 50,
    kDestTapeTime = 51,
    kDestTapeFeedback = 52,
    kDestTapeMix = 53,
    kDestPlateDecay = 54,
    kDestPlateSize = 55,
    kDestPlateMix = 56,
    kDestFxOut = 57,
    kDestWahPedal = 58,
    kDestWahSens = 59,
    kDestLfo1Rate = 60,
    kDestLfo2Rate = 61,
    kDestCvAmp1Gain = 62,
    kDestCvAmp2Gain = 63,
    kDestRingMix = 64,
    kDestCombBlend = 65,
    kDestSampleHoldRate = 66,
    kDestVowel = 67,
    kDestVowel2 = 68,
    kDestEnvToCutoff = 69,
    kDestEnvToCutoff2 = 70,
    kDestOsc4Fm = 71,
    kDestNoiseLevel = 72,
    kDestFeedback = 73,
    kDestExtLevel = 74,
    kDestSpareLevel = 75,
    kDestEqLowFreq = 76,
    kDestEqLowGain = 77,
    kDestEqMidFreq = 78,
    kDestEqMidGain = 79,
    kDestEqMidQ = 80,
    kDestEqHighFreq = 81,
    kDestEqHighGain = 82,
    kDestStompInput = 83,
    kDestStompTone = 84,
    kDestStompCleanup = 85,
    kDestStompOutput = 86,
    kDestAmpInput = 87,
    kDestAmpBass = 88,
    kDestAmpMid = 89,
    kDestAmpTreble = 90,
    kDestAmpSag = 91,
    kDestCabLevel = 92,
    kDestCabReso = 93,
    kDestCabRoom = 94,
    kDestCabMicDist = 95,
    kDestCompThreshold = 96,
    kDestCompRatio = 97,
    kDestCompAttack = 98,
    kDestCompRelease = 99,
    kDestCompMakeup = 100,
    kDestCompDepth = 101,
    kDestCompLow = 102,
    kDestCompMid = 103,
    kDestCompHigh = 104,
    kDestModFxRate = 105,
    kDestModFxDepth = 106,
    kDestModFxFeedback = 107,
    kDestModFxMix = 108,
    kDestModFxSpread = 109,
    kDestEnsFeedback = 110,
    kDestEnsSpread = 111,
    kDestTapeSpeed = 112,
    kDestTapeDrive = 113,
    kDestTapeWow = 114,
    kDestTapeFlutter = 115,
    kDestTapePingPong = 116,
    kDestTapeSpread = 117,
    kDestPlateDamping = 118,
    kDestPlateDiffusion = 119,
    kDestPlateWidth = 120,
    kDestWahVoice = 121,
    kDestWahAttack = 122,
    kDestWahRelease = 123,
    kDestWahMix = 124,
    kDestWahLevel = 125,
    kDestVelmPreDelay = 126,
    kDestVelmShimmer = 127,
    kDestVelmDrive = 128,
    kDestVelmTone = 129,
    kDestVelmEarlyLate = 130,
    kDestVelmBassDecay = 131,
    kDestVelmCrossover = 132,
    kDestVelmTrebleDecay = 133,
    kDestVelmLowCut = 134,
    kDestVelmHighCut = 135,
    kDestVelmShimmerPitch = 136,
    kDestVelmShimmerPitch2 = 137,
    kDestVelmShimmerTone = 138,
    kDestVelmShimmerJitter = 139,
    kDestVelmShimmerDelay = 140,
    kDestVelmModDepth = 141,
    kDestVelmModRate = 142,
    kDestVelmRandomness = 143,
    kDestVelmClarity = 144,
    kDestVelmDucking = 145,
    kDestVelmDuckThreshold = 146,
    kDestVelmDuckAttack = 147,
    kDestVelmDuckRelease = 148,
    kDestVelmDuckSpectral = 149,
    kDestVelmDuckFrequency = 150,
    kDestVelmWetGain = 151,
    kDestVelmOutput = 152,
    kDestEnv1Punch = 153,
    kDestEnv1Hold = 154,
    kDestEnv2Punch = 155,
    kDestEnv2Hold = 156,
    kDestEnv3Punch = 157,
    kDestEnv3Hold = 158,
    kDestOsc1PwmDepth = 159,
    kDestOsc1PwAmount = 160,
    kDestOsc2PwmDepth = 161,
    kDestOsc2PwAmount = 162,
    kDestOsc3PwmDepth = 163,
    kDestOsc3PwAmount = 164,
    kDestOsc4PwmDepth = 165,
    kDestOsc4PwAmount = 166,
    kDestLfo1Smooth = 167,
    kDestLfo1Analog = 168,
    kDestLfo1Spread = 169,
    kDestLfo2Smooth = 170,
    kDestLfo2Analog = 171,
    kDestLfo2Spread = 172,
    kDestRamp1Up = 173,
    kDestRamp1Hold = 174,
    kDestRamp1Down = 175,
    kDestRamp1Rest = 176,
    kDestRamp2Up = 177,
    kDestRamp2Hold = 178,
    kDestRamp2Down = 179,
    kDestRamp2Rest = 180,
    kDestLag1Rise = 181,
    kDestLag1Fall = 182,
    kDestLag2Rise = 183,
    kDestLag2Fall = 184,
    kDestSampleHoldDroop = 185,
    kDestRingAmBlend = 186,
    kDestRingImbalance = 187,
    kDestRingTransformer = 188,
    kDestCombAAmount = 189,
    kDestCombBAmount = 190,
    kDestToneAir = 191,
    kDestToneSaturation = 192,
    kDestToneWidth = 193,
    kDestVca2Volume = 194,
    kDestFatDrive = 195,
    kDestFatColor = 196,
    kDestFatDensity = 197,
    kDestFatMix = 198,
    kDestVelmRoomShape = 199,
    kDestCabRoomShape = 200,
    kDestWahReso = 201,
    kDestWahLow = 202,
    kDestWahHigh = 203,
    kDestVca1Pan = 204,
    kDestVca2Pan = 205,
    kDestCvAmp1Cv = 206,
    kDestCvAmp2Cv = 207,
    kDestPitch = 208,
    kDestWahInput = 209,
    kDestDelayDuck = 210,
    kDestDelayDiffusion = 211,
    kDestLfo3Rate = 212,
    kDestLfo3Smooth = 213,
    kDestLfo3Analog = 214,
    kDestLfo3Spread = 215,
};

// Sources 32..42 (Osc 1 .. Ext) are audio-rate: read from the voice graph's signal buffer,
// one sample late.
inline constexpr uint64_t kAudioModSourceMask = ((uint64_t{1} << 11) - 1) << kSrcOsc1;

inline constexpr bool isRetiredSource(int source) { return source == kSrcRamp2; }
inline constexpr bool isRetiredDestination(int destination) {
    return destination >= kDestRamp2Up && destination <= kDestRamp2Rest;
}

namespace detail {
constexpr void setBits(uint64_t (&mask)[kModMaskWords], int first, int last) {
    for (int d = first; d <= last; ++d) mask[d >> 6] |= uint64_t{1} << (d & 63);
}
struct GlobalDestMask {
    uint64_t words[kModMaskWords] = {};
    constexpr GlobalDestMask() {
        setBits(words, 42, 59);    // stomp, amplifier, cabinet, compressor, ensemble, tape, plate, wah
        setBits(words, 76, 152);   // EQ .. reverb
        setBits(words, 191, 193);  // character stage
        setBits(words, 195, 203);  // fat stage, room shapes, wah tone
        setBits(words, 209, 211);  // wah input, delay ducking and diffusion
    }
};
inline constexpr GlobalDestMask kGlobalDestMaskWords{};
}  // namespace detail

// The 110 global destinations as a 512-bit set (bit d of word d / 64): the effects chain's
// settings, applied once per block by global modulation. Every other destination is per voice.
inline constexpr const uint64_t (&kGlobalDestMask)[kModMaskWords] = detail::kGlobalDestMaskWords.words;

inline constexpr bool isGlobalDestination(int destination) {
    return destination >= 0 && destination < 512 &&
           ((kGlobalDestMask[destination >> 6] >> (destination & 63)) & 1u) != 0;
}

// Depth scale per destination (span / 15 of each destination, stored as 32-bit floats).
extern const float kModDestScale[kModDestinationCount];

}  // namespace ov

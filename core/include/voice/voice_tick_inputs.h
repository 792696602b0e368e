#pragma once
// Plain records a voice's per-sample tick reads but does not own:
//   ov::VoiceTickSettings   settings the parameter application writes once per block (drift,
//                           circuit bends, output levels, feedback curve, cutoff terms);
//   ov::DestinationBases    the knob values that modulated settings start from and return to
//                           when their modulation stops (the parameter application writes the
//                           knob value into the module and here);
//   ov::VoicePerformance    performance values the engine writes (wheel, pressure, macros,
//                           the arpeggiator's values);
//   ov::VoiceSharedInputs   engine signals every voice reads through pointers.
// Units are the parameters' own: cents, seconds, octaves, plain 0..1 levels.
#include <cstdint>

namespace ov {

// The voice's 13 per-sample module source selectors (each a ModSource, -1 = none), in the
// order of its selector array: the modules outside the graph read them every sample while
// any is set.
enum VoiceSelector : int {
    kSelSampleHoldInput = 0,
    kSelSampleHoldTrigger,
    kSelLag1Input,
    kSelLag2Input,
    kSelCvAmp1Input,
    kSelCvAmp1Cv,
    kSelCvAmp2Input,
    kSelCvAmp2Cv,
    kSelCombinerA,
    kSelCombinerB,
    kSelRingCarrier,
    kSelSpare,
    kSelMapperInput,
    kVoiceSelectorCount
};

struct VoiceTickSettings {
    float slopCents = 0.0f;                    // analog drift of the oscillators, 0..50 cents
    bool lfoDrift[3] = {false, false, false};  // the LFOs' rate drift switches
    float filterDrift = 0.0f;                  // 0..1; the cutoff drift walk is scaled by 0.3 x this
    float lfo2ToCutoff = 0.0f;                 // octaves of cutoff per unit of LFO 2, -10..10
    float filterKeyTrack[2] = {0.0f, 0.0f};    // octaves of cutoff per octave of key, per slot
    float outALevel = 1.0f;                    // VCA 1 volume, 0..4
    float outBLevel = 0.0f;                    // VCA 2 volume, 0..4
    int32_t feedbackCurve = 0;                 // 0 MIXER, 1 TAPE, 2 TUBE, 3 DIODE, 4 FOLD
    int32_t shape2Placement = 1;               // 0 PRE, 1 POST, 2 FBACK
    float crosstalk = 0.0f;                    // bend_crosstalk: mixer bleed, keeps silent inputs live
    float pull = 0.0f;                         // bend_pull, 0..1
    float bridge = 0.0f;                       // bend_bridge, 0..1
    float glitch = 0.0f;                       // bend_glitch, 0..1
    float starve = 0.0f;                       // bend_starve, 0..1
    float starveGain = 1.0f;                   // output level factor 1 - 0.6 x starve
    float starveCutoffOctaves = 0.0f;          // -1.5 x starve
    float contact = 0.0f;                      // bend_contact, 0..1
    float contactOutputCoef = 0.0f;            // VCA term per unit of hum
    float contactPitchCoef = 0.0f;             // cents per unit of hum
    float contactFilterCoef = 0.0f;            // octaves per unit of hum
};

// Defaults are the registry's defaults of the parameters behind each value.
struct DestinationBases {
    float resonance[2] = {0.6f, 0.6f};
    float filterDrive[2] = {1.0f, 1.0f};
    float filterMorph[2] = {0.0f, 0.0f};
    float filterBalance = 0.5f;
    float shaperDrive[2] = {1.0f, 1.0f};
    float shaperMix[2] = {0.0f, 0.0f};
    // Mixer channels: 0..3 oscillators, 4 noise tap (its level lives in the noise), 5 feedback
    // return, 6 external input, 7 spare channel.
    float mixerLevel[8] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    float pulseWidth[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float pwmDepth[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pwAmount[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double fmIndex[4] = {0.0, 0.0, 0.0, 0.0};
    double lfoRateHz[3] = {1.0, 0.0, 0.0};  // rate knobs; the pitch refresh resolves the laws
    float lfoSmooth[3] = {0.0f, 0.0f, 0.0f};
    float lfoAnalog[3] = {0.0f, 0.0f, 0.0f};
    float lfoSpread[3] = {0.0f, 0.0f, 0.0f};
    float cvAmpGain[2] = {0.0f, 0.0f};
    float ringMix = 0.0f;
    float combBlend = 0.5f;
    float combAmount[2] = {1.0f, 1.0f};
    double sampleHoldRateHz = 0.0;
    float sampleHoldDroop = 0.0f;
    float vowel[2] = {0.0f, 0.0f};
    float envToCutoff[2] = {2.0f, 2.0f};
    float noiseLevel = 0.0f;
    float envPunch[3] = {0.0f, 0.0f, 0.0f};
    float envHold[3] = {0.0f, 0.0f, 0.0f};
    float rampUp[2] = {0.1f, 0.1f};
    float rampHold[2] = {0.0f, 0.0f};
    float rampDown[2] = {0.3f, 0.3f};
    float rampRest[2] = {20.0f, 20.0f};
    float lagRise[2] = {0.0f, 0.0f};  // seconds
    float lagFall[2] = {0.0f, 0.0f};
    float ringAmBlend = 0.0f;
    float ringImbalance = 1.0f;
    float ringTransformerHz = 20.0f;
};

struct VoicePerformance {
    float modWheel = 0.0f;   // 0..1
    float aftertouch = 0.0f;
    float timbre = 0.0f;     // controller 74 from its centre, -1..1
    float macros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float alternate = 1.0f;  // +-1, flipped per note by the voice allocation
    bool sustain = false;
    float arpMod = 0.0f;
    float arpVel = 1.0f;
    float arpGate = 0.0f;
    float stackPosition = 0.0f;  // k / n for stack voice k of n
};

struct VoiceSharedInputs {
    const float* envFollower = nullptr;  // the external input's envelope follower
    const float* wahFollower = nullptr;
    const float* modFxLfo = nullptr;
    const float* humSine = nullptr;      // the body-contact hum, one sine for all voices
};

}  // namespace ov

#pragma once
// ov::VoiceParamApplier: carries the registry's voice section into one voice. The parameter
// pull reads the values every voice shares (some of them derived: the analog-character and
// capacitor-failure adjustments, slope records, envelope trigger flags, patch-point choices)
// into one ov::VoicePullInputs record, builds one applier over it and calls it for every
// voice of the pool in pool order. Everything else the applier reads itself from the
// registry through the engine's cached indices (a missing index reads 0).
//
// Per call the work runs in a fixed order, because later steps rely on earlier ones: stack
// spread; tempo, bend range and master pitch; the four oscillators, sync and FM; noise,
// feedback and external level; the oscillators' analog settings; Shape 1; filters; envelope
// times, LFO 1 rate mode, envelope-to-cutoff depths and sources, slopes, trigger flags;
// crosstalk, saturation, glitch, clock bend, cable feedback; patch points, VCAs and the
// rewiring; drift, velocity amounts, envelope character and the circuit bends; ramps, slews,
// CV amps, sample-and-hold, ring modulator, spare source, noise demand; LFOs; Shape 2,
// oscillator phase modes, glide, macros, mapper source; and last the voice's dynamic routing.
//
// Knob values that per-sample modulation starts from are written both into their module and,
// unclamped, into the voice's ov::DestinationBases. Costly refreshes (variance roll, stereo
// spread, mixer saturation, filter model, rewiring) run only on a real change, and a value a
// route or a global route moves at the moment (pulse width, FM index, LFO rate and spread,
// the warmth) gets only its base: the tick or the block's modulation step writes it. So
// applying the same inputs twice leaves the voice as the first call left it, whatever the
// voice did in between, and the pull may skip a pass whose inputs did not move.
//
// Cost: a few hundred registry reads and setter calls per voice; no allocation, no lock.
// Audio thread, inside the pull.
#include <cstdint>

#include "engine/engine.h"

namespace ov {

class Voice;
struct ParamIndices;

// A filter slope: 1..4 poles, high-pass or band-pass flavour.
struct FilterSlope {
    int32_t poles = 4;
    bool highpass = false;
    bool bandpass = false;
};

// The slope choice 0..9: "LP 6" .. "HP 24" are poles 1..4 in two flavours (4..7 high-pass),
// 8 "BP 12" and 9 "BP 24" band-pass with 2 and 4 poles.
inline FilterSlope filterSlopeFromChoice(int32_t m) {
    if (m == 8 || m == 9) return FilterSlope{m == 8 ? 2 : 4, false, true};
    return FilterSlope{(m & 3) + 1, m >= 4 && m <= 7, false};
}

// The values the pull prepares once for every voice of one pass. Levels and amounts are the
// parameters' floats as stored unless noted.
struct VoicePullInputs {
    static constexpr int kPatchPoints = 10;

    bool stackSpreadActive = false;
    const float* stackSpread = nullptr;  // 4 positions -1..1, or null
    double tempo = 120.0;                // bpm
    float pitchBendRange = 2.0f;         // semitones, raw
    bool mpeActive = false;              // an MPE zone is on: the bend ranges are its own
    bool warmthModulated = false;        // a global route moves the warmth: its value is the route's
    float feedback = 0.0f;
    int32_t feedbackSat = 0;  // 0..4
    float extLevel = 0.0f;
    double oscResetUs = 0.0;    // adjusted by the analog and capacitor-failure steps
    double oscResetTrim = 0.0;  // adjusted
    float oscJitter = 0.0f;     // adjusted
    float oscGrit = 0.0f;       // adjusted
    float oscSag = 0.0f;        // adjusted
    float oscCurve = 0.0f;      // adjusted
    int32_t shapeCurve = 0;     // 0..3
    float shapeDrive = 1.0f;
    float shapeMix = 0.0f;
    float characterAnalog = 0.0f;  // adjusted
    // Filter slots 1 and 2.
    int32_t filterModel[2] = {0, 0};  // 0..13
    double cutoff[2] = {1000.0, 1000.0};
    float reso[2] = {0.0f, 0.0f};
    float drive[2] = {1.0f, 1.0f};
    float morph[2] = {0.0f, 0.0f};
    float keyTrack[2] = {0.0f, 0.0f};
    float filterBalance = 0.5f;
    int32_t patchSelect[kPatchPoints] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // choice - 1
    int32_t filterRouting = 0;  // 0..3
    float env[3][4] = {};       // attack, decay, sustain, release of Env 1..3
    float envToCutoff[2] = {0.0f, 0.0f};
    int32_t filterEnvSrc[2] = {-1, -1};
    FilterSlope slope[2];
    bool envMonoTrigger[3] = {false, false, false};
    float vcaLevel[2] = {1.0f, 0.0f};
    int32_t vcaEnv[2] = {1, 1};
    float patchRaw[kPatchPoints] = {};
    float pitchRand = 0.0f;     // adjusted
    float slop = 0.0f;          // adjusted
    float filterDrift = 0.0f;   // adjusted
    bool lfoDrift[2] = {false, false};
    float velEnvLevel[3] = {0.0f, 0.0f, 0.0f};
    float velEnvRate[3] = {0.0f, 0.0f, 0.0f};
    float velRampLevel[2] = {0.0f, 0.0f};
    float velCutoff = 0.0f;
    int32_t envPersonality[3] = {0, 0, 0};
    float envPunch[3] = {0.0f, 0.0f, 0.0f};
    bool envLoop[3] = {false, false, false};
    float envHold[3] = {0.0f, 0.0f, 0.0f};

    // Engine state the applier reads or writes.
    bool noiseSourceInUse = false;
    const double* clockSeconds = nullptr;     // the engine's running time
    float* rejectedPatchValues = nullptr;     // the engine's memory of a refused patch (10)
};

class VoiceParamApplier {
public:
    VoiceParamApplier(const VoicePullInputs& inputs, const Engine& engine);
    VoiceParamApplier(const VoiceParamApplier&) = delete;
    VoiceParamApplier& operator=(const VoiceParamApplier&) = delete;

    void operator()(Voice& v);

    // Patch points (bit k) some voice refused during this pass.
    uint16_t rejectedMask() const { return rejectedMask_; }

    // Integer conversion of a registry value: v + 0.5 truncated toward zero; NaN and
    // out-of-range values give the most negative 32-bit integer.
    static int32_t rnd(float v);
    // Source selector: "OFF" then the 50 sources -> -1 or 0..49.
    static int32_t sourceSelector(float v);
    // Nearest integer, ties away from zero (2.5 -> 3, -2.5 -> -3); 0 when not finite.
    static int32_t nearestAway(float v);
    // Hertz-mode frequency of a tune amount: sign(x) x 0.01 x (e^(ln(1 + 2e6) |x| / 50) - 1),
    // |x| at most 50: 0 -> 0 Hz, 50 -> 20000 Hz.
    static double hzFromTuneAmount(float amount);

private:
    float read(int32_t index) const { return engine_.param(index); }

    void applyStackSpread(Voice& v) const;
    void applyPitch(Voice& v) const;
    void applyOscillators(Voice& v) const;
    void applyNoiseAndFeedback(Voice& v) const;
    void applyOscAnalog(Voice& v) const;
    void applyShape1(Voice& v) const;
    void applyFilters(Voice& v) const;
    void applyRouting(Voice& v, int32_t filter2Select) const;
    void applyEnvelopeStages(Voice& v) const;
    void applyFilterEnvAndSlopes(Voice& v) const;
    void applyMixerCharacterAndBends(Voice& v) const;
    void applyPatchPointsAndVcas(Voice& v);
    void applyDrift(Voice& v) const;
    void applyVelocityAndEnvCharacter(Voice& v) const;
    void applyBends(Voice& v) const;
    void applyModulators(Voice& v) const;
    void applyRingAndSpare(Voice& v) const;
    void applyLfos(Voice& v) const;
    void applyShape2(Voice& v) const;
    void applyPhaseModesGlideMacrosMapper(Voice& v) const;
    void applyGlide(Voice& v) const;

    const VoicePullInputs& in_;
    const Engine& engine_;
    const ParamIndices& ix_;
    uint16_t rejectedMask_ = 0;
    const Voice* previous_ = nullptr;  // the voice applied last in this pass
};

}  // namespace ov

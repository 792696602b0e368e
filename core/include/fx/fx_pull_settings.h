#pragma once
// Plain settings records of the effects, as the parameter pull converts them from the
// registry: clamped values, derived gains (linear from dB, equal-power pairs), synced delay
// times, and counters that advance on the changes that restart an effect's state (mode
// switches, model switches, stage changes, automatic-gain restarts). The effect classes read
// their record when they process; a counter that moved tells them to clear what the change
// invalidates. The pull writes the unmodulated base; global modulation then moves the routed
// fields in place, once per block, and puts the base back when its modulation ends.
//
// Units: dB where the name says Db, milliseconds (Ms), Hz, beats per minute; amounts 0..1.
#include <cmath>
#include <cstdint>

namespace ov {

// Linear gain of a level in dB.
inline float fxDbToGain(float dB) { return std::pow(10.0f, dB / 20.0f); }

struct WahSettings {
    bool bypassed = true;
    int32_t mode = 0;      // 0..1
    float pedal = 0.0f;    // raw, the wah's own setter clamps
    float inputDb = 0.0f;  // -24..24
    float inputGain = 1.0f;
    void setInput(float dB) {
        inputDb = dB;
        inputGain = fxDbToGain(dB);
    }
    float sens = 0.0f;          // -1..1
    float attackMs = 1.0f;      // 1..4000
    float releaseMs = 10.0f;    // 10..4000
    float mix = 1.0f;           // 0..1
    float level = 0.0f;         // raw
    int32_t response = 0;       // 0..2
    float reso = 0.0f;          // raw
    float sweepLow = 0.0f;      // raw
    float sweepHigh = 0.0f;     // raw
    int32_t model = 0;          // 0..16
    uint32_t modelChanges = 0;  // advances when the model changes
};

struct FatSettings {
    bool bypassed = true;
    int32_t mode = 0;  // 0..3
    float drive = 0.0f;
    float color = 0.0f;  // -1..1
    float shape = 0.0f;
    float density = 0.0f;
    float body = 0.0f;
    float transient = 0.0f;  // -1..1
    float mix = 1.0f;
    float dryGain = 0.0f;  // cos(mix x pi/2)
    float wetGain = 1.0f;  // sin(mix x pi/2)
    // The mix and its equal-power dry/wet pair.
    void setMix(float m) {
        constexpr double kHalfPi = 1.57079632679489661923;
        mix = m;
        dryGain = static_cast<float>(std::cos(m * kHalfPi));
        wetGain = static_cast<float>(std::sin(m * kHalfPi));
    }
    float outDb = 0.0f;    // -12..12
    float outGain = 1.0f;
    bool autoGain = false;
    uint32_t modeChanges = 0;      // clear filters and look-ahead
    uint32_t autoGainRestarts = 0; // gain 1, follower 0
};

struct CompSettings {
    bool bypassed = true;
    int32_t model = 0;  // 0..2
    float thresholdDb = 0.0f;  // raw
    float ratio = 1.0f;        // 1..20
    float attack = 0.0f;       // raw
    float release = 0.0f;      // raw
    float makeupDb = 0.0f;     // -12..24
    float makeupGain = 1.0f;
    void setMakeup(float dB) {
        makeupDb = dB;
        makeupGain = std::pow(10.0f, 0.05f * dB);
    }
    float mix = 1.0f;
    bool multiband = false;
    float multibandDepth = 0.0f;  // raw
    float bandGainDb[3] = {0.0f, 0.0f, 0.0f};  // -24..24 (low, mid, high)
    float sat = 0.0f;               // 0..1
    float satDrive = 0.0f;          // 3 x sat
    float satNormalisation = 1.0f;  // 1 / (3 x sat), 1 at sat 0
    // The amount and its drive; the saturator's gain at full drive is undone so that the knob
    // changes colour, not level.
    void setSaturation(float s) {
        sat = s;
        satDrive = 3.0f * s;
        satNormalisation = s == 0.0f ? 1.0f : 1.0f / (3.0f * s);
    }
    bool autoMakeup = false;
};

struct ModulationSettings {
    bool bypassed = true;
    int32_t mode = 0;  // 0..3, 3 ENSEMBLE
    float rate = 0.0f;  // raw
    float depth = 0.0f;
    float feedback = 0.0f;  // -1..1
    float mix = 0.0f;
    float spread = 0.0f;  // raw
    int32_t stages = 0;    // 0..3
    int32_t lfoShape = 0;  // 0..8
    uint32_t modeChanges = 0;   // clear both delay lines
    uint32_t stageChanges = 0;  // clear the all-pass states
    uint32_t shapeChanges = 0;  // LFOs take the new shape
};

struct EnsembleSettings {
    bool bypassed = true;
    float rate = 0.0f;
    float depth = 0.0f;
    float mix = 0.0f;
    float feedback = 0.0f;  // |modfx_feedback|, 0..1
    float spread = 0.0f;
    int32_t lfoShape = 0;  // 0..8, the modulation slot's shape
};

struct TapeSettings {
    // Note lengths of the sync choices, in quarter notes.
    static constexpr double kNoteBeats[14] = {0.0625, 0.125,     1.0 / 6.0, 0.25, 1.0 / 3.0, 0.375, 0.5,
                                              2.0 / 3.0, 0.75, 1.0, 4.0 / 3.0, 1.5, 2.0, 3.0};
    bool bypassed = true;
    int32_t mode = 0;  // 0..3
    bool sync = false;
    int32_t note = 9;  // 0..13, "1/4"
    double tempo = 120.0;        // 20..999 bpm
    double syncedTimeMs = 500.0; // 20..1500
    float timeMs = 20.0f;        // 20..1500
    float feedback = 0.0f;       // 0..0.92
    float mix = 0.0f;
    float speed = 0.0f, drive = 0.0f, wow = 0.0f, flutter = 0.0f, pingpong = 0.0f;  // raw
    float spread = 0.0f;            // -0.5..0.5
    float duckThresholdDb = 0.0f;   // -60..0
    float duckAttackMs = 1.0f;      // 1..200
    float duckReleaseMs = 20.0f;    // 20..2000
    float duck = 0.0f;
    float diffusion = 0.0f;
    float diffusionGain = 0.0f;  // 0.72 x diffusion
    void setDiffusion(float d) {
        diffusion = d;
        diffusionGain = 0.72f * d;
    }
    uint32_t modeChanges = 0;    // reset both heads
    uint32_t clearRequests = 0;  // became bypassed: clear the tape
    uint32_t duckChanges = 0;    // ducking coefficients
};

struct PlateSettings {
    static constexpr int kVelmCount = 37;
    bool bypassed = true;
    float decay = 0.0f, size = 0.0f, damping = 0.0f;  // raw
    float diffusion = 0.0f;  // 0..1
    float mix = 0.0f;        // raw
    float width = 0.0f;      // 0..1
    int32_t velmMode = 0;    // 0..9
    double tempo = 120.0;
    double velm[kVelmCount] = {};  // the reverb engine's settings, unclamped, in parameter order
    uint32_t commits = 0;          // advances on every commit of pending settings
};

// --- Per-channel effects: stomp, amplifier, cabinet, EQ ----------------------------------
// The pull fills one record of each for the left/mono instance and one for the right; both
// read the same parameters, so the two channels always hold the same values. Every record is
// handed to its effect instance on every pull (setSettings); the instance compares what it
// held with what it gets and rebuilds only what moved.

struct StompSettings {
    // The circuits; any stored circuit value other than these six runs RAT.
    static constexpr int32_t kScream = 0, kMuff = 1, kRat = 2, kOpMuff = 3, kKlon = 4, kFace = 5;
    bool off = true;
    int32_t circuit = kScream;  // rounded, unclamped: the value a change is compared with
    int32_t circuitModel = kScream;  // the circuit that runs
    int32_t variant = 1;        // 0..2
    float inputDb = 0.0f;       // -96..24
    float inputGain = 1.0f;
    void setInput(float dB) {
        inputDb = dB;
        inputGain = fxDbToGain(dB);
    }
    float drive = 1.0f;         // 0.02..100, also the drive smoother's target
    float tone = 0.5f;          // 0..1, also the tone smoother's target
    float cleanup = 0.0f;       // 0..1, also the cleanup smoother's target
    float outputDb = 0.0f;      // -24..12
    float outputGain = 1.0f;
    void setOutput(float dB) {
        outputDb = dB;
        outputGain = fxDbToGain(dB);
    }
    float mix = 1.0f;           // 0..1, no smoother
    uint32_t circuitChanges = 0;  // change ramp restarts, the new circuit is set up
    uint32_t variantChanges = 0;  // change ramp restarts
    // Pulls made while the rack was fully off: the next processed sample snaps every smoother
    // to its target and rebuilds the circuit state.
    uint32_t primeClears = 0;
};

struct AmpSettings {
    bool off = true;
    int32_t model = 0;       // 0..9
    float inputDb = -36.0f;  // -60..0
    float inputGain = 0.015848932f;
    void setInput(float dB) {
        inputDb = dB;
        inputGain = fxDbToGain(dB);
    }
    float drive = 0.5f;      // 0..1
    float bass = 0.5f;       // 0..1, the tone stack
    float mid = 0.5f;
    float treble = 0.5f;
    float presence = 0.0f;   // 0..1, the presence shelf
    float sag = 0.5f;        // 0..1
    float level = 1.0f;      // 0..8, linear
    uint32_t modelChanges = 0;  // model record attached, stages rebuilt, circuit and tone-stack state cleared
};

struct CabSettings {
    bool off = true;
    int32_t ir = 0;            // 0..9, the built-in response last requested
    float level = 1.0f;        // 0..4, linear
    float size = 1.0f;         // 0.25..4
    float sizeReso = 0.0f;     // 0..1
    float air = 0.0f;          // 0..2
    int32_t mic = 0;           // 0..3
    float micPos = 0.0f;       // 0..4
    float micDist = 0.0f;      // 0..1
    float roomSize = 1.0f;     // 0.5..3, requested (the room glides to it once built)
    float roomShape = 0.0f;    // 0..1, requested
    uint32_t irRequests = 0;   // a new kernel is to be served
    uint32_t airChanges = 0;   // the room's quiet marks cleared: it reports a tail until it settles
};

struct EqSettings {
    // Raw values: the bands' own setters clamp and redesign on change.
    bool off = true;
    float lowFreq = 120.0f;  // Hz
    float lowGain = 0.0f;    // dB
    float midFreq = 1000.0f;
    float midGain = 0.0f;
    float midQ = 0.7f;
    float highFreq = 6000.0f;
    float highGain = 0.0f;
};

struct FxChannelSettings {
    StompSettings stomp;
    AmpSettings amp;
    CabSettings cab;
    EqSettings eq;
};

struct CharacterSettings {
    float air = 0.0f;
    float warmth = 0.0f;
    float width = 0.0f;
};

struct FxPullSettings {
    static constexpr int32_t kChannels = 2;  // left/mono, right
    FxChannelSettings channel[kChannels];
    WahSettings wah;
    FatSettings fat;
    CompSettings comp;
    ModulationSettings modulation;
    EnsembleSettings ensemble;
    TapeSettings tape;
    PlateSettings plate;
    CharacterSettings character;
    float outputGain = 1.0f;  // 0..4
    bool masterOn = true;
    bool wasIdle = false;     // master off with its fade finished before this pull applied `fx_on`
    int32_t cabIr = 0;
    bool cabIrChanged = false;
};

}  // namespace ov

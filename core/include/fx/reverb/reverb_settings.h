#pragma once
// ov::ReverbSettings: the reverb engine's settings record, 45 doubles and the algorithm index,
// in this order. The reverb slot fills it from the registry; the engine trusts none of it and
// clamps every record it takes (clampSettings). The member initialisers are the slot's
// constructed values, so a default record is what a new slot hands its first engine.
//
// Units as the names say (ms, s, Hz, dB, semitones, beats, bpm); switches read >= 0.5 as on;
// amounts 0..1. The ranges are the table kReverbFieldRanges below.
#include <cstdint>

namespace ov {

struct ReverbSettings {
    double predelayMs = 24.0;         // 0..250
    double tempoBpm = 120.0;          // 40..240, for synced times
    double predelaySync = 0.0;        // >= 0.5: pre-delay = 60000 / tempo x predelayBeats ms
    double predelayBeats = 0.25;      // 0.0625..2
    double decaySeconds = 6.0;        // 0.2..20, to -60 dB at decay multiplier 1
    double size = 1.35;               // 0.5..2, line lengths and size-following taps
    double damping = 0.4;             // 0..1, in-loop high damping
    double tone = 0.0;                // -1..1, bass against treble decay
    double diffusion = 0.5;           // 0..1, allpass coefficient
    double earlyLate = 0.75;          // 0..1, equal-power early field against tail
    double earlyBypass = 0.0;         // >= 0.5: early field removed
    double bassDecay = 1.0;           // 0.25..2, decay multiplier below the crossover
    double trebleDecay = 1.0;         // 0.25..2, above it
    double crossoverHz = 800.0;       // 100..4000
    double lowCutHz = 20.0;           // 20..1000, wet high-pass, off at exactly 20
    double highCutHz = 20000.0;       // 1000..20000, wet low-pass, off at exactly 20000
    double modDepth = 0.35;           // 0..1
    double modRateHz = 0.5;           // 0.05..3
    double randomness = 0.5;          // 0..1: sine LFO (0) to random walk (1)
    double shimmer = 0.0;             // 0..1, shimmer feedback
    double shimPitch = 12.0;          // 1..12 semitones, voice 1
    double shimPitch2 = 0.0;          // -12..12 semitones, voice 2; 0 = voice 2 off
    double shimToneHz = 7000.0;       // 1000..12000, shimmer low-pass
    double shimDelayMs = 0.0;         // 0..500
    double shimSync = 0.0;            // >= 0.5: shimmer delay = 60000 / tempo x shimBeats ms
    double shimBeats = 0.5;           // 0.0625..2
    double shimJitter = 0.5;          // 0..1, grain position jitter
    double shimScale = 0.0;           // 0..4, interval snapping scale
    double freeze = 0.0;              // >= 0.5: tank locked
    double width = 1.0;               // 0..1.5, wet stereo width
    double driveDb = 0.0;             // 0..24, input saturation
    double mix = 0.35;                // 0..1, equal-power dry/wet
    double wetGainDb = 0.0;           // -12..12
    double clarity = 0.0;             // 0..1, decay contraction while the source is loud
    double clarityMode = 0.0;         // 0..2: NATURAL, VOCAL, DIALOGUE
    double duckDb = 0.0;              // 0..24, largest wet reduction
    double duckThresholdDb = -24.0;   // -60..0
    double duckAttackMs = 8.0;        // 1..500
    double duckReleaseMs = 400.0;     // 50..2000
    double duckSpectral = 0.0;        // 0..1, share of the low band spared by ducking
    double duckFreqHz = 5000.0;       // 500..12000
    double duckTailOnly = 0.0;        // >= 0.5: early field added after ducking
    double externalKey = 0.0;         // >= 0.5 with key buffers: the detector hears them
    double outputDb = 0.0;            // -24..12, final gain of dry and wet
    double shape = 0.0;               // 0..1, room-shape morph
    int32_t model = 0;                // 0..9, the algorithm
};

struct ReverbFieldRange {
    double ReverbSettings::*field;
    double low;
    double high;
};

inline constexpr int32_t kReverbFieldCount = 45;
inline constexpr int32_t kReverbModelCount = 10;

// Every double field with its range, in record order.
extern const ReverbFieldRange kReverbFieldRanges[kReverbFieldCount];

// Clamps every field of s to its range and the model to 0..9. A field that is not finite takes
// the value it has in `previous` (the engine passes its live record, a new engine the record's
// constructed values), so a NaN from an unclamped source never reaches the tank.
void clampSettings(ReverbSettings& s, const ReverbSettings& previous);

}  // namespace ov

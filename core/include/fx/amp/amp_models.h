#pragma once
// The amplifier's ten preamp circuits as constant records, in `amp_model` order: "CLEAN",
// "CRUNCH", "CHIME", "HI-GAIN", "SCOOP", "WARM", "ROAR", "TUBE", "BASS", "BASS XL". A record
// holds the tone network's parts, the stages' bias, resistors, tube sets and coupling, the
// supply with its sag and bias shift, the global feedback, the drive span, the output scale and
// the loudness curve that keeps the models' levels close. Ohms, farads, volts, seconds, Hz.
// A 0 marks an absent element (no coupling high-pass, no feedback, no bias shift).
#include <cstdint>

namespace ov {

inline constexpr int32_t kAmpModelCount = 10;
inline constexpr int32_t kAmpStages = 3;

// One loudness-curve entry {a, p, q}: ((x^p + (a/f)^p) / ((a/f)^p + 1))^(q/p).
struct AmpLoudnessTerm {
    double a;
    double p;
    double q;
};

struct AmpModel {
    const char* name;
    // The passive three-knob tone stack: C1 with the treble pot R1, C2 with the bass pot R2, C3
    // with the middle pot R3, R4 the slope resistor.
    double toneC1, toneC2, toneC3, toneR1, toneR2, toneR3, toneR4;
    bool midIsPot;         // false: R3 is fixed, in parallel with the bass pot's rest
    bool toneAfterPreamp;  // else between the first and second stage
    double toneGain;       // insertion gain of the between-stage stack
    int32_t extraKind;     // 0 none, 1 after the between-stage stack, 2 after the second stage
    double extra[4];       // R, Cx, Ra, Rb
    int32_t stageCount;    // 2 or 3
    double bias[kAmpStages];
    double cathodeResistor[kAmpStages];
    double plateLoad[kAmpStages];
    double couplingHz[2];  // high-passes after stage 1 and stage 2
    double interstageGain[2];
    double supplyVolts;
    double sagSeconds;
    double sagOhms;
    double biasShiftSeconds;
    double biasShiftOhms;
    double feedback;       // global negative feedback amount (sign set by the inverting stages)
    double feedbackHz;     // its low-pass corner
    double driveLow;       // the drive span: grid drive at amp_drive 0 and 1
    double driveHigh;
    double outputScale;
    double nextLoad[kAmpStages];  // the following grid's load, in parallel with the plate load
    double gridResistor[kAmpStages];
    bool cathodeOutput[kAmpStages];
    int32_t gridDcMode[kAmpStages];  // 0 AC-coupled, 1 previous plate, 2 solved for the bias
    int32_t tube[kAmpStages];
    double outputHighPassHz;
    double bassNetwork[11];  // the bass models' active network (0: none)
    double midBell[4];       // frequency, Q, cut and boost in dB (0: none)
    AmpLoudnessTerm loudness[2];
};

extern const AmpModel kAmpModels[kAmpModelCount];

// Model index clamped to 0..9.
int32_t ampModelIndex(int32_t model);

// The drive span's value at drive t: low + (high - low) t.
double ampDriveSpan(const AmpModel& m, double drive);

// The loudness curve of model m (clamped) at input gain x and drive t.
double ampDriveCorrection(int32_t model, double x, double drive);

}  // namespace ov

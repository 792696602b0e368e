#pragma once
// ov::Modulation: the modulation slot of the effects chain (stereo slot list). Modes:
//   0 CHORUS, 1 FLANGER, 2 PHASER  run on two ov::ModulationLine (left, right; mono runs the
//                                  left), see fx/modulation/modulation_line.h;
//   3 ENSEMBLE                     the slot passes audio untouched and the chain runs
//                                  ov::Ensemble in its place.
// LFO: with the shape SINE an internal phase gives the left line sin and -sin, the right line the
// same rotated ahead by spread x 90 degrees; with any other shape four ov::Lfo run (left pair at
// phase offsets 0 and 0.5, right pair at spread / 4 and spread / 4 + 0.5; for the random and
// chaotic shapes the right pair is blended from the left one by spread). The internal phase
// always advances (it is the meter's "LFO phase"); the first LFO value is lfoOutput(), the
// voices' "ModFx LFO" source.
// Depth, mix and feedback move towards their settings with 10 ms one-poles; a safety limiter
// (fx/modulation/safety_limiter.h) holds the wet peak to 4.9.
//
// Settings arrive through setSettings (the pull, and again after global modulation), once per
// block; rate (0.02..10 Hz), depth, feedback, mix and spread (0..1) are clamped here, a NaN keeps
// the value held. The record's counters restart state: a mode change clears both lines, a stage
// change the all-pass states, a shape change hands every ov::Lfo the new shape.
//
// While off or in ENSEMBLE mode nothing advances in process; idleTick moves the smoothers and the
// LFOs while the chain sleeps. drained() tells the chain's sleep test that nothing rings.
// Memory: two lines of 2048 floats at 48 kHz (4096 at 96 kHz), allocated in prepare only.
// Cost: see bench/bench_modulation.cpp.
#include <cstdint>

#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"
#include "fx/modulation/modulation_line.h"
#include "fx/modulation/safety_limiter.h"
#include "modules/lfo.h"

namespace ov {

class Modulation {
public:
    static constexpr int32_t kChorus = 0, kFlanger = 1, kPhaser = 2, kEnsembleMode = 3;
    static constexpr int32_t kLfoCount = 4;
    static constexpr uint32_t kLfoSeeds[kLfoCount] = {0x6d0df301u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu};
    static constexpr double kSmoothingSeconds = 0.01;

    // Sizes the lines, derives the coefficients, seeds and places the four LFOs; then reset().
    void prepare(double sampleRate);
    // Lines cleared, internal phase 0, LFOs reset, smoothers at their targets, limiter at 1.
    void reset();

    // --- Settings ----------------------------------------------------------------------------
    void setSettings(const ModulationSettings& s);
    void setOff(bool off) { off_ = off; }
    void setMode(int32_t mode);  // 0..3; a change clears both lines
    void setRate(float hz);      // 0.02..10
    void setDepth(float depth);  // 0..1
    void setFeedback(float feedback);  // -1..1
    void setMix(float mix);      // 0..1
    void setSpread(float spread);  // 0..1, also the right LFOs' phase offsets
    void setStages(int32_t index);  // 0..3 = 4, 6, 8, 12 stages; a change clears the all-passes
    void setLfoShape(int32_t shape);  // 0..8

    // --- Processing --------------------------------------------------------------------------
    float processMono(float x);
    void processStereo(float& l, float& r);
    void idleTick();
    // True when idleTick changes nothing: off, or the ensemble's mode (which has its own effect).
    // Otherwise its sweep keeps turning while the chain sleeps.
    bool idleSettled() const { return off_ || mode_ == kEnsembleMode; }

    // --- State -------------------------------------------------------------------------------
    bool drained() const { return limiter_.gain == 1.0 && lines_[0].drained() && lines_[1].drained(); }
    double lfoOutput() const { return lfoOut_; }
    int32_t mode() const { return mode_; }
    bool isOff() const { return off_; }
    double sampleRate() const { return sampleRate_; }
    float rateHz() const { return rateHz_; }
    float depth() const { return depth_; }
    float feedback() const { return feedback_; }
    float mix() const { return mix_; }
    float spread() const { return spread_; }
    int32_t stages() const { return ModulationLine::kStageCounts[stagesIndex_]; }
    int32_t lfoShape() const { return lfoShape_; }
    double lfoPhase() const { return phase_; }
    double limiterGain() const { return limiter_.gain; }
    double smoothedDepth() const { return depthNow_; }
    double smoothedMix() const { return mixNow_; }
    double smoothedFeedback() const { return feedbackNow_; }
    const ModulationLine& line(int32_t side) const { return lines_[side & 1]; }
    const Lfo& lfo(int32_t k) const { return lfos_[k]; }
    // The left line's read delay in ms (0 in PHASER mode).
    double currentDelayMs() const;

    // --- Meter readings ----------------------------------------------------------------------
    // aux[0] "LFO phase", aux[1] "wet level" (the period's wet peak), aux[2] "delay" (ms); the
    // period's accumulators are cleared.
    void takeMeterReadings(float aux[3]);

private:
    struct LfoValues {
        double m1, m2, m3, m4;
    };
    LfoValues nextLfoValues();
    void stepSmoothers();
    double lineStep(ModulationLine& line, double a, double p, double q);
    void meter(float wetPeak);

    ModulationLine lines_[2];
    Lfo lfos_[kLfoCount];
    SafetyLimiter limiter_;
    double sampleRate_ = kFxDefaultRate;
    int32_t mode_ = kChorus;
    int32_t stagesIndex_ = 0;
    int32_t lfoShape_ = Lfo::kSine;
    bool off_ = true;
    float rateHz_ = 0.5f;
    float depth_ = 0.5f, feedback_ = 0.0f, mix_ = 0.5f, spread_ = 1.0f;
    // Smoothed in double: a float one-pole stalls up to 1e-5 short of its target, where the
    // 1e-12 snap can never catch it.
    double depthNow_ = 0.5, feedbackNow_ = 0.0, mixNow_ = 0.5;
    double smoothing_ = 0.0;
    double spreadCos_ = 0.0, spreadSin_ = 1.0;
    double phase_ = 0.0;
    double lfoOut_ = 0.0;
    uint32_t modeChanges_ = 0, stageChanges_ = 0, shapeChanges_ = 0;
    // Meters of the period.
    float wetPeak_ = 0.0f;
    uint32_t meterCount_ = 0;
    double meterSumSquares_ = 0.0;
};

}  // namespace ov

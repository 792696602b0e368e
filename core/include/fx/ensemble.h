#pragma once
// ov::Ensemble: the three-voice string ensemble that runs in the modulation slot's place while
// that slot is in ENSEMBLE mode (the chain's own ensemble position passes audio through). Each
// voice is a modelled bucket-brigade delay (fx/modulation/bucket_brigade_voice.h) swept by its
// own LFO: a sine at phase i / 3 for shape SINE, else the voice's ov::Lfo (seed
// (i x 2135587861) xor 0x9e3779b9, phase offset i / 3). The wet sum of the three voices is
// divided by 3 and by the depth law (table below), which undoes the law's scaling of the
// brigade's noise and clock bleed; spread pans voice 0 left and voice 2 right of the centred
// voice 1 (equal power, normalised to the centre).
//
// Depth law (piecewise linear; 0.8811 at or below 0):
//   depth 0      0.05   0.1    0.2    0.3    0.4    0.6    0.8    1.0
//   law   0.8811 0.8542 0.8011 0.6858 0.5743 0.4751 0.3737 0.4996 0.5912
//
// Settings arrive through setSettings (the pull, and again after global modulation) once per
// block: rate 0.02..10 Hz, depth, mix, feedback and spread 0..1 (clamped here; a NaN keeps the
// held value), the LFO shape 0..8. While off the processes leave the signal alone. Silence in
// gives the brigade's low noise floor and clock bleed, never digital silence, so an ensemble
// that is on keeps the chain awake.
// Work: the sine LFOs' motion runs ahead of the signal in steps (BucketBrigadeVoice::stepSineRun),
// and the three voices' signal halves run as lanes (fx/modulation/brigade_lanes.h), a stereo run
// handing them a stretch of samples per call; all give the bits of each voice stepped alone.
// Memory: three lines of ceil(0.0230769 x rate) + 8 floats, allocated in prepare only.
// Cost: see bench/bench_modulation.cpp.
#include <cstdint>

#include "dsp/fir_dot.h"
#include "dsp/force_inline.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"
#include "fx/modulation/brigade_lanes.h"
#include "fx/modulation/bucket_brigade_voice.h"
#include "modules/lfo.h"

namespace ov {

class Ensemble {
public:
    static constexpr int32_t kVoices = 3;
    static constexpr int32_t kLawPoints = 9;
    static constexpr double kLawDepth[kLawPoints] = {0.0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.6, 0.8, 1.0};
    static constexpr double kLawValue[kLawPoints] = {0.8811, 0.8542, 0.8011, 0.6858, 0.5743,
                                                     0.4751, 0.3737, 0.4996, 0.5912};

    // The depth law at `depth` (0.8811 at or below 0, 0.5912 at or above 1).
    static double depthLaw(double depth);
    // Seed of voice i's ov::Lfo, and its random start value (the LFO's stream value 0).
    static uint32_t lfoSeed(int32_t voice);

    // Sizes and clears the voices, seeds and places the LFOs; then the pans and reset().
    void prepare(double sampleRate);
    // Every voice cleared and back at its LFO phase and noise start; the LFOs reset.
    void reset();

    // --- Settings ----------------------------------------------------------------------------
    void setSettings(const EnsembleSettings& s);
    void setOff(bool off) { off_ = off; }
    void setRate(float hz);       // 0.02..10
    void setDepth(float depth);   // 0..1; the law and the normaliser follow
    void setMix(float mix);       // 0..1
    void setFeedback(float feedback);  // 0..1
    void setSpread(float spread);  // 0..1, then the pans
    void setLfoShape(int32_t shape);  // 0..8
    // Whether the AVX form may run where the processor has it (the default); the same output.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }

    // --- Processing --------------------------------------------------------------------------
    float processMono(float x);
    void processStereo(float& l, float& r);
    // processStereo over n samples in place.
    void processStereoRun(float* l, float* r, int32_t n);

    // --- State -------------------------------------------------------------------------------
    // Voice 0's last LFO value (the voices' "ModFx LFO" source in ENSEMBLE mode).
    double lfoOutput() const { return voices_[0].lfoValue(); }
    double lfoPhase() const { return voices_[0].phase(); }
    bool isOff() const { return off_; }
    double sampleRate() const { return sampleRate_; }
    float rateHz() const { return rateHz_; }
    float depth() const { return depth_; }
    float mix() const { return mix_; }
    float feedback() const { return feedback_; }
    float spread() const { return spread_; }
    int32_t lfoShape() const { return lfoShape_; }
    double lawValue() const { return lawValue_; }
    double normGain() const { return normGain_; }
    double panLeft(int32_t voice) const { return panL_[voice]; }
    double panRight(int32_t voice) const { return panR_[voice]; }
    const BucketBrigadeVoice& voice(int32_t i) const { return voices_[i]; }
    const Lfo& lfo(int32_t i) const { return lfos_[i]; }
    // The first voice's delay now, in ms.
    double currentDelayMs() const { return voices_[0].delaySamples() * 1000.0 / sampleRate_; }

    // --- Meter readings ----------------------------------------------------------------------
    // aux[0] "LFO phase" (voice 0), aux[1] "wet level" (the period's wet peak), aux[2] "delay"
    // (ms); the period's accumulators are cleared.
    void takeMeterReadings(float aux[3]);

private:
    // Samples of the sine LFO's motion stepped ahead of the signal at a time.
    static constexpr int32_t kAhead = BucketBrigadeVoice::MotionRun::kLength;

    void updateSpread();
    // Drops the motion stepped ahead (a setting it used changed; the voices stand where the
    // signal is, so the next run starts from there).
    void dropAhead() { aheadAt_ = aheadCount_ = 0; }
    // Steps the three sine LFOs and the voices' motion kAhead samples on from where the voices stand.
    void stepAhead();
    // The three voices' outputs for one input sample.
    void runVoices(double x, double y[kVoices]);
    // The next sample's motions from the voices' ov::Lfo (any shape but SINE); the voices take them.
    OV_FORCE_INLINE BrigadeLanes::Motions lfoMotions();
    // The voices take the sine run's motion of the last sample run (none once it was dropped).
    void adoptAhead();
    // The stereo output of one frame from the voices' outputs y.
    void mixFrame(float& l, float& r, const double* y);
    void meter(double wetPeak);

    BucketBrigadeVoice voices_[kVoices];
    // The voices' signal halves, lane by lane (the voices' own signal states are not used).
    BrigadeLanes lanes_;
    Lfo lfos_[kVoices];
    // The sine LFO's run ahead: each sample's motion and LFO phase after it, per voice.
    BucketBrigadeVoice::MotionRun ahead_[kVoices];
    // The run's motions as the signal half takes them, sample by sample, lane by lane.
    BrigadeLanes::Motions aheadMotions_[kAhead];
    bool avx_ = useAvx(true);
    int32_t aheadAt_ = 0;
    int32_t aheadCount_ = 0;
    int32_t lfoShape_ = Lfo::kSine;
    bool off_ = true;
    float rateHz_ = 0.6f;
    float depth_ = 0.6f;
    float mix_ = 0.5f;
    float feedback_ = 0.0f;
    float spread_ = 1.0f;
    double sampleRate_ = kFxDefaultRate;
    double lawValue_ = 0.8811;
    double normGain_ = 1.0 / 0.8811;
    double panL_[kVoices] = {1.0, 1.0, 1.0};
    double panR_[kVoices] = {1.0, 1.0, 1.0};
    // Meters of the period.
    double wetPeak_ = 0.0;
};

}  // namespace ov

#pragma once
// ov::Lfo: the low-frequency oscillator of the voice (LFO 1 in the graph, LFOs 2 and 3 ticked
// by the voice) and of the modulation and ensemble effects. Output -1..1. 0 in, 1 out.
//
// Shapes (the lfo_shape labels, 0..8):
//   0 SINE     sin(2 pi w)          w = the phase warped by the analog duty (identity at 0.5)
//   1 TRI      4w - 1 rising, 3 - 4w falling
//   2 SAW UP   2p - 1,  3 SAW DN 1 - 2p, 4 SQUARE +1 below the duty, -1 above;
//              the edges are band-limited by a two-sample polynomial step while the phase
//              step is below 0.5 cycle
//   5 RANDOM   a new value of the instance's random stream at every cycle wrap
//   6 DRUNK    a walk of steps up to +-0.5 per cycle, reflected at +-1
//   7 LORENZ   x of the Lorenz attractor, 0.7517 time units per cycle, x 0.05
//   8 ROSSLER  x of the Roessler attractor, 5.8561 time units per cycle, (x - 1.1638) / 10.45
// RANDOM and DRUNK can be smoothed (a full swing takes `smooth` cycles). The analog amount
// (0..1) gives the periodic shapes a per-seed duty skew of up to +-5 % and a slew and one-pole
// smoothing of 2 ms x amount. The random stream, the duty skew and the chaotic starting points
// all derive from the seed with the splitmix64 finaliser, so an instance is reproducible after
// every reset.
//
// Phase: `phase` is the running phase 0..1; `phaseOffset` (the voice's LFO spread) shifts only
// what is output. The phase advances by rateScale x rate / sampleRate per sample.
// Control rate: tickControlRate advances a slow, plain SINE (no analog amount, at most 1/128
// cycle per 8 samples) by interpolating one sine pair per 8 samples, within 3.1e-4 of process;
// every other case runs process. The update countdown restarts the 8-sample segment: any change
// of rate, rate scale, phase, offset or shape sets it to 8, as does every process.
//
// Deferred output: while the owner reads the output only through lastOutput (nothing reads the
// process port), setDeferred(true) lets process advance a periodic shape without the analog
// stage (SINE .. SQUARE at analog 0) and leave its evaluation until lastOutput asks; the port
// then receives 0. Any change that would alter that evaluation (shape, duty, reset) settles the
// pending value first, so lastOutput returns bit for bit what process would have stored.
// Construction: 48000 Hz, 1 Hz, rate scale 1, SINE, phase and offset 0, duty 0.5 / 0.5, seed 0,
// countdown 8, frequency law {3, 0, 0, 0} (not in use), not deferred.
// Cost: a sine or a few flops per sample; a chaotic shape up to 8 RK4 steps (at most 8 only at
// very high rates, usually 1); tickControlRate a multiply-add on 7 of 8 samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "modules/chaos_integrators.h"
#include "modules/module.h"

namespace ov {

class Lfo final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    enum Shape : int32_t { kSine = 0, kTri, kSawUp, kSawDown, kSquare, kRandom, kDrunk, kLorenz, kRossler };
    static constexpr int32_t kShapeCount = 9;
    static constexpr int32_t kUpdateSamples = 8;
    // Largest phase advance (cycles) of one control-rate segment: keeps the straight-line
    // interpolation of the sine within (2 pi / 128)^2 / 8 = 3.01e-4.
    static constexpr double kControlRateMaxSegment = 1.0 / 128.0;
    static constexpr double kControlRateTolerance = 3.1e-4;

    // The LFO's own two-step frequency law, applied by the voice; {3, 0, 0, 0} is "not in use".
    struct FreqLaw {
        int32_t freqMode = 3;
        float freqAmount = 0.0f;
        int32_t detuneMode = 0;
        float detuneAmount = 0.0f;
    };

    Lfo() = default;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override { return &run; }

    // One sample at control cost (see above); returns the output also stored as lastOutput.
    float tickControlRate();

    // --- Settings ----------------------------------------------------------------------------
    void setRate(double hz) {  // non-finite reads as 0; a change restarts the countdown
        const double v = std::isfinite(hz) ? hz : 0.0;
        if (v == rate_) return;
        rate_ = v;
        updateIncrement();
        updateCountdown_ = kUpdateSamples;
    }
    void setRateScale(double scale) {  // the voice's drift walk; a change restarts the countdown
        const double v = std::isfinite(scale) ? scale : 1.0;
        if (v == rateScale_) return;
        rateScale_ = v;
        updateIncrement();
        updateCountdown_ = kUpdateSamples;
    }
    void setShape(int32_t shape);      // 0..8, others read as SINE; a change restarts the countdown
    void setPhase(double phase);       // wrapped into 0..1; restarts the countdown
    void setPhaseOffset(double offset);  // wrapped into 0..1; a change restarts the countdown
    void setSmooth(float smooth);      // 0..1: RANDOM/DRUNK full swing over `smooth` cycles
    void setAnalog(float amount);      // 0..1, then updateAnalog
    void setUpdateCountdown(int32_t samples) { updateCountdown_ = samples; }
    void setDeferred(bool on) { deferred_ = on; }
    void setFreqLaw(const FreqLaw& law) {
        freqLaw_ = law;
        freqLawInUse_ = !(law.freqMode == 3 && law.freqAmount == 0.0f && law.detuneMode == 0 && law.detuneAmount == 0.0f);
    }
    // New seed: restarts the random stream, re-places the attractors and re-derives the duty.
    void seed(uint32_t seed);
    // Duty skew, slew and smoothing from the analog amount, the seed and the rate.
    void updateAnalog();
    // Places both attractors at the seed's points of their stored orbits.
    void reseedChaos();

    // Value n of the instance's random stream, in [-1, 1).
    double streamValue(uint32_t n) const;

    double sampleRate() const { return sampleRate_; }
    double rate() const { return rate_; }
    double rateScale() const { return rateScale_; }
    int32_t shape() const { return shape_; }
    double phase() const { return phase_; }
    double phaseOffset() const { return phaseOffset_; }
    double duty() const { return duty_; }
    double dutyRest() const { return dutyRest_; }
    int32_t updateCountdown() const { return updateCountdown_; }
    float lastOutput() const {
        if (pending_) settle();
        return lastOutput_;
    }
    bool deferred() const { return deferred_; }
    float smooth() const { return smooth_; }
    float analog() const { return analog_; }
    uint32_t seedValue() const { return seed_; }
    uint32_t drawCounter() const { return drawCounter_; }
    double randomTarget() const { return randomTarget_; }
    const ChaosState& lorenz() const { return lorenz_; }
    const ChaosState& rossler() const { return rossler_; }
    const FreqLaw& freqLaw() const { return freqLaw_; }
    bool freqLawInUse() const { return freqLawInUse_; }  // the pitch refresh asks every sample

private:
    // A run of process: while the output is deferred, only the phase steps.
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);
    // The helpers marked inline are defined in lfo.cpp, their only caller.
    double draw();
    inline double warp(double x) const;
    double slewRandom(double inc);
    double evaluate(double p, double inc, bool wrapped);
    double periodicValue(double p, double inc) const;  // SINE .. SQUARE: no state
    void settle() const;                                // evaluates a deferred output
    double advanceChaos(ChaosState& s, double inc, bool lorenz);
    inline double outputPhase() const;
    // The phase step per sample, kept by the setters of what it reads (process and the
    // control-rate tick read it every sample; the rate and its scale hold between moves).
    double phaseIncrement() const { return increment_; }
    void updateIncrement() { increment_ = rateScale_ * rate_ / sampleRate_; }
    inline bool advancePhase(double inc);

    double sampleRate_ = kDefaultRate;
    double rate_ = 1.0;
    double phase_ = 0.0;
    double rateScale_ = 1.0;
    double increment_ = 1.0 / kDefaultRate;  // rateScale_ x rate_ / sampleRate_
    int32_t shape_ = kSine;
    // The output, or (while pending_) the phase and step it is to be evaluated at.
    mutable float lastOutput_ = 0.0f;
    mutable bool pending_ = false;
    bool deferred_ = false;
    double pendingPhase_ = 0.0;
    double pendingInc_ = 0.0;
    int32_t updateCountdown_ = kUpdateSamples;
    float smooth_ = 0.0f;
    double smoothRate_ = 0.0;
    uint32_t seed_ = 0;
    uint32_t drawCounter_ = 0;
    double randomTarget_ = 0.0;
    double randomOutput_ = 0.0;
    float analog_ = 0.0f;
    double duty_ = 0.5;
    double dutyRest_ = 0.5;
    double analogSlew_ = 0.0;
    double analogCoef_ = 0.0;
    double analogSlewState_ = 0.0;
    double analogSmoothState_ = 0.0;
    ChaosState lorenz_;
    ChaosState rossler_;
    double phaseOffset_ = 0.0;
    FreqLaw freqLaw_;
    bool freqLawInUse_ = false;  // freqLaw_ is not {3, 0, 0, 0} (a NaN amount counts as in use)
    // Control-rate segment: the interpolated sine and its step per sample.
    double segmentValue_ = 0.0;
    double segmentSlope_ = 0.0;
};

}  // namespace ov

#pragma once
// ov::OscVA: the virtual-analog oscillator core. A phase runs from 0 to 1 and wraps (RAMP core)
// or the waveform turns around at a midpoint m near 0.5 (TRIANGLE core); SIN, TRI, SAW and PLS
// are drawn from it. Every jump of the waveform and every change of its slope is band-limited
// by adding a step or ramp residual (modules/blep_residuals.h) at the event's fractional time,
// so the output is the naive waveform delayed by 16 samples plus the corrections: a fixed
// latency of 16 samples for every waveform.
//
// Ports: in 0 FM (linear, through zero: increment x (1 + fm x fmDepth)); in 1 sync (0, or the
// fractional time in (0, 1] of the master's wrap in this sample). out 0 audio (about -1..1);
// out 1 sync (the fractional time of this oscillator's forward wrap in this sample, else 0).
// 2 in, 2 out. Construction: SAW, 440 Hz, 96000 Hz, pulse width 0.5.
//
// Analog character: a comparator reset time (microseconds) that lengthens each period, with a
// trim that pre-compensates the pitch; timing jitter and reset noise ("grit") on the saw's
// reset; a slow random pitch wander ("sag"); a bent ramp ("curve"); pull towards a neighbour's
// phase; hard and soft sync; an output slew limiter ("rolloff", fraction of 40 us).
// Randomness comes from the oscillator's seed and a draw counter that reset() restarts, so a
// note renders identically every time.
//
// Cost per sample: a few dozen flops; each event adds 32 interpolated table reads. No
// allocation, no locks. Settings change between samples.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "modules/blep_residuals.h"
#include "modules/module.h"
#include "modules/step_jitter.h"

namespace ov {

class OscVA : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;
    enum Wave : int32_t { kWaveSin = 0, kWaveTri = 1, kWaveSaw = 2, kWavePulse = 3 };
    enum Core : int32_t { kCoreRamp = 0, kCoreTriangle = 1 };
    enum Sync : int32_t { kSyncOff = 0, kSyncHard = 1, kSyncSoft = 2 };
    enum PhaseMode : int32_t { kPhaseKey = 0, kPhaseFree = 1 };
    enum PwMode : int32_t { kPwDiff = 0, kPwSum = 1 };
    static constexpr int32_t kDetuneMultiply = 3;  // MTPLY detune law; amount 0 stops the phase

    OscVA();

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 2;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 2; }
    void process(const float* in, float* out) override;

    // Samples 0 .. n - 1 of a run: FM and sync in, audio to out[i] and the sync output to
    // out[kRunLength + i], as process gives them sample by sample.
    void processRun(const float* fm, const float* sync, float* out, int32_t n);

    // --- Settings (clamped to their ranges) ------------------------------------------------
    void setWave(int32_t wave);             // 0..3
    // The setters the voice calls every sample are inline.
    // Any finite value; non-finite reads 0. A frequency the same bit for bit as the one stored
    // leaves the core as it is (everything it derives from the frequency is the same).
    void setFrequency(double hz) {
        const double f = std::isfinite(hz) ? hz : 0.0;
        if (std::bit_cast<uint64_t>(f) == std::bit_cast<uint64_t>(frequency_)) return;
        frequency_ = f;
        frequencyDirty_ = true;
    }
    void setFreqLaw(int32_t mode, float amount);    // first step of the voice's Freq/Detune law (the core ignores it)
    void setDetuneLaw(int32_t mode, float amount);  // only MTPLY with amount 0 matters here
    void setResetTimeUs(double us);         // 0..100
    void setResetTrim(double trim);         // 0..1
    void setJitter(float amount);           // 0..1
    void setGrit(float amount);             // 0..1
    void setSag(float amount);              // 0..1
    void setCurve(float amount);            // -1..1
    void setCore(int32_t core);             // 0 RAMP, 1 TRIANGLE
    void setCoreBias(double midpoint);      // TRIANGLE turnaround, 0.2..0.8
    void setRolloff(float amount);          // 0..1, then updateRolloff
    void setFmDepth(double depth) { fmDepth_ = std::isfinite(depth) ? depth : 0.0; }  // unclamped, finite
    void setPull(double amount);            // 0..0.25
    void setPullPhase(double phase) { pullPhase_ = std::isfinite(phase) ? phase : 0.0; }  // the neighbour's phase, 0..1
    void setPulseWidth(float pw) {  // 0..1 (the slot narrows it to 0.05..0.95)
        pw_ = std::isfinite(pw) ? std::clamp(pw, 0.0f, 1.0f) : 0.5f;
        pulseWidthDirty_ = true;
    }
    // A width the caller has already brought into 0..1 (what setPulseWidth stores for it).
    // The shape is rebuilt only for a width that differs bit for bit from the one stored (the
    // same width builds the same shape).
    void setPulseWidthInRange(float pw) {
        if (std::bit_cast<uint32_t>(pw) == std::bit_cast<uint32_t>(pw_)) return;
        pw_ = pw;
        pulseWidthDirty_ = true;
    }
    void setPwDepth(float depth);           // 0..1
    void setPwMode(int32_t mode);           // 0 DIFF, 1 SUM
    void setPwDc(float amount);             // 0..1
    void setSeed(uint32_t seed);
    void setSyncMode(int32_t mode);         // 0 OFF, 1 HARD, 2 SOFT
    void setPhaseMode(int32_t mode);        // 0 KEY, 1 FREE
    void setPhase(double phase);            // wrapped into [0, 1)
    void setDirection(double direction);    // +1 or -1

    // Output slew limiter coefficients from rolloff and the rate: T = rolloff x 40 us,
    // maxSlope = 2 / (rate T), g = 1 - exp(-ln 9 / (T rate)), k = g / maxSlope; all 0 when
    // rolloff is 0.
    void updateRolloff();

    // --- Event kernels -------------------------------------------------------------------
    // Adds a band-limited step (jump of `amplitude`) or ramp (slope change of `amplitude` per
    // sample) at `fraction` of this sample's advance.
    void addStep(double amplitude, double fraction);
    void addRamp(double amplitude, double fraction);
    // Next value of the oscillator's random stream, in [-1, 1); advances the counter.
    float nextRandom();
    // x plus the reset noise nextRandom x grit x 0.02 when grit > 0, else x (no draw).
    double addGrit(double x);
    // The TRIANGLE core's resting midpoint from the seed: 0.5 +- 2.5..5 %, within 0.2..0.8.
    double triangleMidpoint() const { return baseMidpoint_; }
    // A per-voice core bias drawn from the seed (0.5 +- 2.5..5 %); the seed does not advance.
    double drawCoreBias() const;

    // --- State -----------------------------------------------------------------------------
    int32_t wave() const { return wave_; }
    double frequency() const { return frequency_; }
    double sampleRate() const { return sampleRate_; }
    int32_t core() const { return core_; }
    double phase() const { return phase_; }
    double direction() const { return direction_; }
    double syncOut() const { return syncOut_; }
    double midpoint() const { return midpoint_; }
    double jitterOffset() const { return jitterOffset_; }
    float pulseWidth() const { return pw_; }
    float pwDepth() const { return pwDepth_; }
    int32_t pwMode() const { return pwMode_; }
    float pwDc() const { return pwDc_; }
    int32_t syncMode() const { return syncMode_; }
    int32_t phaseMode() const { return phaseMode_; }
    double fmDepth() const { return fmDepth_; }
    double resetTimeUs() const { return resetTimeUs_; }
    double resetTrim() const { return resetTrim_; }
    float jitter() const { return jitter_; }
    float grit() const { return rng_.amount; }
    float sag() const { return sag_; }
    float curve() const { return curve_; }
    float rolloff() const { return rolloff_; }
    double maxSlope() const { return maxSlope_; }
    double rolloffK() const { return rolloffK_; }
    double rolloffG() const { return rolloffG_; }
    double pull() const { return pull_; }
    uint32_t seed() const { return rng_.seed; }
    uint32_t counter() const { return rng_.counter; }
    int32_t detuneMode() const { return detuneMode_; }
    float detuneAmount() const { return detuneAmount_; }
    int32_t freqMode() const { return freqMode_; }
    float freqAmount() const { return freqAmount_; }
    // Frequency after the reset-time law (the pitch the core really plays, before FM).
    double effectiveFrequency() const;

protected:
    // The rolloff stage on one core output (the slot applies it to the VA core only). The
    // per-sample helpers marked inline are defined in osc_va.cpp, their only caller.
    inline double applyRolloff(double y);
    // One sample of the core (no rolloff): returns the audio and leaves the sync output in
    // syncOut(); inline in process, its only caller.
    inline double tickCore(double fm, double sync);
    // A run's samples on the tick's plain path (no FM, pull, sag, sync or rolloff; forward).
    inline bool runsPlain() const;
    template <class Value>
    inline void runPlain(float* out, int32_t i, int32_t n, Value wave);
    inline void runPlainSaw(float* out, int32_t i, int32_t n);

private:
    // One breakpoint of the waveform over a cycle: at `position` the value jumps by `jump`
    // and the slope (per unit phase) changes by `slope`, both read moving forward. The wrap
    // is the breakpoint at position 0. `grit` marks the events that get reset noise when
    // crossed forward (1 on the step, 2 on the ramp).
    struct Breakpoint {
        double position;
        double jump;
        double slope;
        int32_t grit;
    };
    static constexpr int kMaxBreakpoints = 5;

    // The waveform in force for this sample, derived from the settings and the running
    // state (midpoint, jitter offset).
    enum class Shape : int32_t {
        kSine, kSineWarp, kTri, kTriSum, kSaw, kSawReset, kSawCurve, kSawCurveReset, kSawPw,
        kPulse, kTriCoreTri, kTriCoreSaw, kTriCorePulse
    };
    struct ShapeState {
        Shape shape = Shape::kSaw;
        double p = 0.5;      // pulse width
        double s = 0.0;      // pw depth
        double g = 0.0;      // signed pw depth (SUM +, DIFF -)
        double scale = 1.0;  // 1 / normalising divisor
        double dc = 0.0;
        double warpLo = 1.0, warpHi = 1.0;  // phase-distortion slopes (SIN)
        double rise = 1.0, fall = 0.0;      // reset-ramp fractions R and Q
        double c = 1.0;                     // curve slope at the ramp's ends
        double m = 0.5;                     // TRIANGLE midpoint
        double l = 0.0;                     // jitter offset
    };

    void refreshShape(double effectiveHz);  // shape and its breakpoints for this sample
    void refreshMoved(double effectiveHz);  // the same after only the frequency or the width moved
    void chooseShape(double effectiveHz);
    void chooseSaw(double effectiveHz);
    void warpSine();
    void scaleTriSum();
    void scaleSawPw();
    double value(double x) const;
    // value's body, inlined where a tick reads the sample's value.
    inline double valueInline(double x) const;
    double slope(double x) const;
    int breakpoints(Breakpoint* out) const;
    // breakpoints for a shape known at compile time (inlined where the caller knows it).
    template <Shape K>
    inline int breakpointsOf(Breakpoint* out) const;
    double curveH(double y) const;
    double curveSlope(double y) const;

    // Moves the phase from a at signed speed v (phase per sample) for `span` of the sample,
    // starting at fraction mu0, placing every event it crosses; returns the new phase.
    inline double move(double a, double v, double mu0, double span, bool reportWrap);
    inline void crossForward(double lo, double hi, double a, double v, double mu0);
    void crossBackward(double lo, double hi, double a, double v, double mu0);
    void emit(const Breakpoint& bp, bool forward, double mu, double speed);
    void forwardWrap(double mu, double speed);
    void reverseDirection(double p, double mu, double from, double to, double speed);
    void pulseWidthMotion();

    int32_t wave_ = kWaveSaw;
    double frequency_ = 440.0;
    int32_t freqMode_ = 0;
    float freqAmount_ = 0.0f;
    int32_t detuneMode_ = 0;
    float detuneAmount_ = 0.0f;
    double resetTimeUs_ = 0.0;
    double resetTrim_ = 1.0;
    float jitter_ = 0.0f;
    float sag_ = 0.0f;
    float curve_ = 0.0f;
    int32_t core_ = kCoreRamp;
    double midpoint_ = 0.5;
    double baseMidpoint_ = 0.5;
    float rolloff_ = 0.0f;
    double maxSlope_ = 0.0;
    double rolloffK_ = 0.0;
    double rolloffG_ = 0.0;
    double rolloffState_ = 0.0;
    double fmDepth_ = 0.0;
    double pull_ = 0.0;
    double pullPhase_ = 0.0;
    float pw_ = 0.5f;
    float pwDepth_ = 0.0f;
    int32_t pwMode_ = kPwDiff;
    float pwDc_ = 0.0f;
    double previousPw_ = 0.5;
    bool pwKnown_ = false;
    StepJitter rng_{};  // amount = grit; seed and draw counter of every random draw
    double sagCoefficient_ = 0.0;
    double sagState_ = 0.0;
    double jitterOffset_ = 0.0;
    double sampleRate_ = kDefaultRate;
    double phase_ = 0.0;
    double direction_ = 1.0;
    int32_t syncMode_ = kSyncOff;
    int32_t phaseMode_ = kPhaseKey;
    double syncOut_ = 0.0;
    double hz_ = 0.0;        // effectiveFrequency() as of the last shape rebuild
    double plainInc_ = 0.0;  // hz_ / sampleRate_: the phase step without FM or pull
    const ResidualTables* residuals_ = nullptr;
    ResidualRing ring_;
    ShapeState st_;
    Breakpoint bp_[kMaxBreakpoints] = {};
    int32_t bpCount_ = 1;
    // A setting moved: the shape and its breakpoints are rebuilt before the next sample.
    bool shapeDirty_ = true;
    // Only the frequency or the pulse width moved (the drift, the pitch routes and the PWM move
    // them nearly every sample): the frequency and the phase step are taken again, the shape
    // only where it reads the one that moved (as the last build found).
    bool frequencyDirty_ = true;
    bool pulseWidthDirty_ = true;
    bool shapeReadsHz_ = true;
    bool shapeReadsPw_ = true;
    bool dirty() const { return shapeDirty_ || frequencyDirty_ || pulseWidthDirty_; }
};

}  // namespace ov

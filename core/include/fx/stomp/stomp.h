#pragma once
// ov::Stomp: the pedal slot of the effects chain (two instances, left/mono and right, always
// given the same settings). The frame around six oversampled circuit models (fx/stomp/*.h):
// settings from the parameter pull, five smoothed controls, the change ramp, priming, the
// 70-sample dry path of the mix, the idle tick and the meter readings.
//
// Per sample (process): off or mix <= 0 passes the input bit for bit and unprimes the pedal.
// Otherwise: prime when needed; tick the smoothers; v = x x input gain; u = circuit(v); meters;
// the output jack's coupling; y = variant output scale x u x output gain, through the change
// ramp; the dry path is x delayed by 70 samples; the result is y at mix 1, else
// dry + (y - dry) x mix.
//
//   output jack   AC-coupled, as a pedal's output capacitor is: u minus its 5 Hz trapezoidal
//                 one-pole low-pass, for the circuits whose model ends without a capacitor in
//                 the signal path (SCREAM, MUFF, RAT, OPMUFF). Clipping a wave whose peaks are
//                 unequal leaves an offset in the circuit (a RAT at full drive on a filtered
//                 saw bass: about 0.02 of full scale); KLON and FACE block it in their own
//                 output networks. Cleared with the circuit's state.
//
//   smoothing     one-pole per control, 12 ms for input and output gain, 18 ms for drive, tone
//                 and cleanup; snaps onto the target within 1e-12
//   priming       the first processed sample after the pedal was off, at mix 0, reset, or
//                 unprimed by a pull made while the rack was fully off: snaps every smoother to
//                 its target (not on the very first prime after construction, which starts from
//                 the constructed values), clears the ramp's output and the dry ring, and resets
//                 the circuit's state
//   change ramp   a new circuit or variant restarts it: for max(1, lround(0.02 x rate)) samples
//                 the output follows the new circuit through a one-pole of 1 - exp(-1 /
//                 max(1, 0.003 x rate)) from where it was
//   circuits      0 SCREAM, 1 MUFF, 2 RAT, 3 OPMUFF, 4 KLON, 5 FACE; any other number runs RAT.
//                 A new circuit or a new variant also resets that circuit's state (FACE: to the
//                 variant's quiescent point).
//
// Settings arrive as the pull's whole record (setSettings, on every pull and after global
// modulation); the pedal reacts to the record's change counters and clamps every value again
// (drive >= 0.02, so no solver divides by zero; NaN reads as the range's low end). A NaN or
// infinite input sample is taken as 0 (and its magnitude is limited to 1e6), so neither the
// output nor any state ever holds a non-finite value.
//
// Meters (left instance, per meter period, cleared when read): the input level entering the
// circuit, the fraction of oversampled samples in which a clipping element conducted, and the
// circuit's own output peak.
//
// Latency 70 samples on both paths (the circuits' frames and rings are within a sample of it).
// Cost: see the circuits; the frame adds five smoother ticks and a ring per sample. Nothing
// allocates after construction.
#include <cstdint>

#include "fx/fx_pull_settings.h"
#include "fx/stomp/face.h"
#include "fx/stomp/klon.h"
#include "fx/stomp/muff.h"
#include "fx/stomp/op_muff.h"
#include "fx/stomp/rat.h"
#include "fx/stomp/scream.h"
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_math.h"
#include "fx/stomp/stomp_smoother.h"

namespace ov {

// The three aux values of the stomp slot for one meter period.
struct StompMeterReading {
    float inputLevel;   // peak after the input trim, entering the circuit (linear)
    float clipping;     // clipped / all evaluations of the clipping stage, 0..1
    float circuitPeak;  // peak of the circuit's own output (linear)
};

class Stomp {
public:
    static constexpr int32_t kDryDelay = 70;
    static constexpr double kGainSeconds = 0.012;
    static constexpr double kControlSeconds = 0.018;
    static constexpr double kRampSeconds = 0.02;
    static constexpr double kRampTimeConstant = 0.003;
    static constexpr double kInputLimit = 1e6;

    // The smoothed controls, in the order of smoother().
    enum Control : int32_t { kInputGain = 0, kOutputGain, kDrive, kTone, kCleanup, kControlCount };

    // Rate (48000 when not above 0 or not finite), smoothing factors, every circuit's
    // coefficients and filters; then reset().
    void prepare(double sampleRate);
    // Clears the change ramp, the priming, the dry ring, the ramp's output, the meters and every
    // circuit's state. Settings and smoother positions stay.
    void reset();

    float process(float x);
    // process over a run: out[k] = process(in[k]) for k in 0..n-1 (out may be in). Once every
    // smoother has settled on its target the controls hold for the rest of the run, so the
    // smoothers are not ticked, and the circuit takes the run's samples in one call.
    void processRun(const float* in, float* out, int32_t n);
    // The left and right pedals, one sample each: the same as xl = l.process(xl) and
    // xr = r.process(xr). Two running SCREAMs, KLONs or RATs step their circuits as a pair (the
    // circuits' processPair); anything else runs one pedal after the other.
    static void processPair(Stomp& l, Stomp& r, float& xl, float& xr);
    // Per sample while the chain sleeps: primes when needed, ticks the smoothers, lets the change
    // ramp's output decay toward 0 and keeps FACE's fuzz pot on the smoothed drive.
    void idleTick();
    // True when one idleTick stands for any number of them: off or mixed out (it only drops the
    // priming), or primed with every smoother on its target and the change ramp over.
    bool idleSettled() const;

    // --- Settings from the parameter pull ------------------------------------------------
    void setSettings(const StompSettings& s);
    const StompSettings& settings() const { return settings_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    // `stomp_quality` as a tier 0..4: stored, not read (every tier processes alike).
    void setQualityTier(uint8_t tier) { quality_ = tier; }
    uint8_t qualityTier() const { return quality_; }

    // --- Readings ------------------------------------------------------------------------
    // The meter readings since the last call; clears them.
    StompMeterReading takeMeterReading();
    // Library functions instead of the tables (and counting their calls), for comparison. FACE's
    // quiescent points are solved again with the chosen functions (and its state reset to them).
    void setExactMath(bool exact, bool countCalls = false);
    uint64_t exactMathCalls() const { return math_.exactCalls(); }
    // The circuits' AVX forms where the processor has them (the default after prepare), or the
    // portable forms: the same bits either way; for the tests and benchmarks that compare them.
    void allowAvx(bool allowed);
    // FACE: the general 4x4 solver on every Newton step instead of block elimination.
    void setForceGeneralSolver(bool force) { face_.setForceGeneralSolver(force); }
    // KLON and FACE Newton statistics since the last clear.
    const StompSolverStats& solverStats() const { return stats_; }
    void clearSolverStats() { stats_ = {}; }
    const FaceOperatingPoint& faceOperatingPoint(int32_t variant) const { return face_.operatingPoint(variant); }

    double sampleRate() const { return sampleRate_; }
    int32_t circuit() const { return circuit_; }
    int32_t variant() const { return variant_; }
    float mix() const { return mix_; }
    bool primed() const { return primed_; }
    int32_t changeRampRemaining() const { return rampRemaining_; }
    const StompSmoother& smoother(Control c) const { return smoothers_[c]; }

private:
    // process in its three parts: the frame before the circuit (false when the pedal passes the
    // input as is), the circuit, and the frame after it.
    bool enter(float x, double& in, double& v);
    StompControls controls() const;
    float leave(double in, double v, double u);
    void prime();
    void tickSmoothers();
    bool smoothersSettled() const;
    // processRun's part once the controls hold: at most kHeldRun samples.
    void processHeld(const float* in, float* out, int32_t n);
    static constexpr int32_t kHeldRun = 256;
    void resetChangeRamp();
    void resetCircuit();
    double runCircuit(double v);
    double outputScale() const;
    // u through the output jack's coupling (as is for KLON and FACE).
    double coupleOutput(double u);
    static constexpr double kOutputCouplingHz = 5.0;

    double sampleRate_ = 48000.0;
    int32_t circuit_ = StompSettings::kScream;
    int32_t variant_ = 1;
    float mix_ = 1.0f;
    float inputDb_ = 0.0f;
    float outputDb_ = 0.0f;
    StompSmoother smoothers_[kControlCount];
    double wet_ = 0.0;  // the output after the change ramp
    TrapezoidLowpass outputCoupling_;  // what the output capacitor holds back
    double outputCouplingK_ = 0.0;
    double rampCoefficient_ = 1.0;
    int32_t rampRemaining_ = 0;
    bool primed_ = false;
    bool snapOnPrime_ = false;
    DelayRing<kDryDelay> dry_;
    bool off_ = true;
    uint8_t quality_ = 4;
    StompMath math_;

    // The change counters of the last record seen.
    uint32_t circuitChangesSeen_ = 0;
    uint32_t variantChangesSeen_ = 0;
    uint32_t primeClearsSeen_ = 0;
    StompSettings settings_;

    // Meter accumulators of the current period.
    float inputPeak_ = 0.0f;
    float circuitPeak_ = 0.0f;
    StompClipCounts clips_;
    StompSolverStats stats_;

    ScreamCircuit scream_;
    MuffCircuit muff_;
    RatCircuit rat_;
    OpMuffCircuit opMuff_;
    KlonCircuit klon_;
    FaceCircuit face_;
};

}  // namespace ov

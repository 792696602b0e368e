#pragma once
// "OPMUFF": the op-amp version of the fuzz: a soft input stage, an op-amp gain stage with its
// frequency-shaping network, a diode-pair stage, a slew-limited output op-amp and a tone control
// that sweeps from a low-pass node (tone 0) to a high-pass node (tone 1).
//
// 4x (2 x 48-tap phases, 95-tap decimators), no alignment ring. At the base rate, before the
// frame: the tone network's coefficients when the tone or variant moved, and the drive factor
// when the drive moved: the drive itself from 1 up; below 1, 0.35 (20/7)^q with
// q = log(max(drive, 0.02) / 0.02) / log 50 (0.35 at the lowest drive, 1 at drive 1).
// Per oversampled sample of the input (the drive does not scale it):
//   1. vi = rail tanh(5.892857142857143 x / rail), rail 3.8 / 4.0 / 4.2 V
//   2. the op-amp gain stage (OpMuffGainStage) -> y
//   3. the diode stage: drive current y x drive factor x input scale x 57.31707317073171 into a
//      node with unit conductance, the variant's capacitor and the diode pair (OpMuffDiodeLaw),
//      averaged diode current (AveragedDiodeNode)
//   4. the output op-amp: a one-pole at 17446.8 Hz slewing at most 500000 V/s
//   5. the tone network (ToneNetwork): the high leg takes the signal through 100 nF, has 1.2 k to
//      ground and joins the output through (1 - t) 10 k; the low leg takes it through 5.6 k, has
//      120 nF to ground and joins the output through t 10 k; the output has 100 k to ground (t =
//      tone clamped to [0.001, 0.999]). Its output is the circuit's: no output clipper.
// A sample counts as clipping when the input stage reaches 0.7071 of the rail, the gain stage's
// output does, or the diodes carry more current than the stage's unit conductance.
// Cost: the 4x frame plus up to 8 + 8 Newton steps (tanh, sinh/cosh table reads).
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"
#include "fx/stomp/stomp_solvers.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

class OpMuffCircuit {
public:
    static constexpr double kInputGain = 5.892857142857143;
    static constexpr double kDiodeDrive = 57.31707317073171;
    static constexpr double kOutputHz = 17446.808510638297;
    static constexpr double kOutputSlew = 500000.0;  // V/s
    static constexpr double kLowestDriveFactor = 0.35;

    void prepare(double rate);
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips);

    double outputScale(int32_t variant) const { return kOpMuffVariants[variant].outputScale; }
    // The oversampling frame's AVX form where the processor has it (prepare's choice), or the
    // portable one; both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }
    static double driveFactor(double drive);

    // The tone network's parts for a tone (clamped to [0.001, 0.999]).
    static ToneNetwork::Parts toneParts(double tone);

private:
    StompOversampler<95, 2> oversampler_;
    double rate4_ = 4.0 * 48000.0;
    OpMuffGainStage gain_;
    AveragedDiodeNode<OpMuffDiodeLaw> diode_;
    SlewedOpAmp output_;
    ToneNetwork tone_;
    double toneFor_ = -1.0;
    int32_t variantFor_ = -1;
    double driveFor_ = -1.0;
    double stageGain_ = 0.0;
    bool avx_ = false;  // the AVX form runs
};

}  // namespace ov

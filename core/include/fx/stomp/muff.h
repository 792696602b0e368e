#pragma once
// "MUFF": two cascaded diode-clipping stages and the passive mid-scooping tone stack.
//
// Input x variant input scale x drive, then 4x (2 x 48-tap phases, 95-tap decimators), no
// alignment ring (the frame alone is 70.5 samples). Per oversampled sample:
//   two identical stages in series, each one node (kilo-ohm, milliampere, millisiemens units)
//   with 47 nF (conductance 9.4e-5 x 4 x rate) and 4.7 k to ground and the asymmetric diode pair
//   (MuffDiodeLaw) to ground, driven by the previous stage's voltage as a current; solved with
//   the averaged diode current (AveragedDiodeNode)
//   the tone stack (ToneNetwork): the low leg R1 with C2 to ground, joined to the output through
//   t x pot; the high leg C1, joined through (1 - t) x pot; R2 from the output to ground; t =
//   tone clamped to [0.001, 0.999]; recomputed only when the tone or the variant moved
//   3 x the tone stack's output through the 3 V adaaTanh
// A sample counts as clipping when either stage's diodes carry more current than its 4.7 k.
// Cost: the 4x frame plus up to 8 Newton steps per stage (two exponential table reads each).
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"
#include "fx/stomp/stomp_solvers.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

class MuffCircuit {
public:
    static constexpr double kRailVolts = 3.0;
    static constexpr double kStageShuntG = 1.0 / 4.7;  // millisiemens
    static constexpr double kStageCapG = 9.4e-5;       // x the 4x rate

    void prepare(double rate);
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips);

    double outputScale(int32_t variant) const { return kMuffVariants[variant].outputScale; }
    // The oversampling frame's AVX form where the processor has it (prepare's choice), or the
    // portable one; both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }

private:
    StompOversampler<95, 2> oversampler_;
    double rate4_ = 4.0 * 48000.0;
    double stageCapG_ = 0.0;
    AveragedDiodeNode<MuffDiodeLaw> stage1_;
    AveragedDiodeNode<MuffDiodeLaw> stage2_;
    ToneNetwork tone_;
    double toneFor_ = -1.0;
    int32_t variantFor_ = -1;
    double railPrevious_ = 0.0;
    bool avx_ = false;  // the AVX form runs
};

}  // namespace ov

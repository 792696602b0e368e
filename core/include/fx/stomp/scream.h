#pragma once
// "SCREAM": the overdrive whose op-amp has an antiparallel diode pair in its feedback, followed
// by a treble-boost tone stage.
//
// 16x (four 2x stages of 2 x 32-tap phases and 63-tap decimators), per oversampled sample:
//   hp = x - lp(x)         input high-pass at the variant's corner (720.5 / 720.5 / 330 Hz),
//                          trapezoidal one-pole at 16 x rate
//   m:  I(m) + m G + m Gc - q = hp   feedback node (stomp_solvers.h), G = 1 / max(drive x
//                          variant drive scale, 0.02), Gc = 4.794e-7 x 16 x rate
//   y = adaaTanh(x + m)    the non-inverting op-amp's output into its 3 V rail
// then at the base rate the tone stage: lp2 = one-pole low-pass at 3000 / 4100 / 5200 Hz,
// out = lp2 + (u - lp2)(1 + boost) tone (boost 0.55 / 0.78 / 0.92), and a 13-sample ring that
// brings the circuit to the dry path's 70 samples.
// A sample counts as clipping when the diode current exceeds the feedback resistor's.
// Cost: the 16x frame plus, per oversampled sample, one Halley step and one sinh/cosh table read
// (up to 8 Newton steps, one read each, where the node moves far in one sample).
#include "dsp/force_inline.h"
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"
#include "fx/stomp/stomp_solvers.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

class ScreamCircuit {
public:
    static constexpr int32_t kAlignment = 13;
    static constexpr double kRailVolts = 3.0;
    static constexpr double kCapG = 4.794e-7;  // feedback capacitor, x the 16x rate

    // Coefficients for every variant at the rate, filter design, reset.
    void prepare(double rate);
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips);
    // process over a run with the controls held: y[k] = process(x[k], c, math, clips) for k in
    // 0..n-1, with the reciprocal drive and the variant's coefficients taken once (y may be x).
    void processRun(const double* x, double* y, int32_t n, const StompControls& c, StompMath& math,
                    StompClipCounts& clips);
    // process for two circuits (a pedal pair's left and right) with one sample each: the same
    // results as a.process(xa, ...) and b.process(xb, ...). Where both read the tables and the
    // processor has SSE2, the two 16x cores step together as the two lanes of vector registers
    // (the input high-pass, the feedback node's Newton solve and the rail clipper), each lane in
    // the one-circuit operations and order, the rail one fast sample behind the node (AVX frames);
    // the resampling stages stay each circuit's own.
    static void processPair(ScreamCircuit& a, ScreamCircuit& b, double& xa, double& xb, const StompControls& ca,
                            const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                            StompClipCounts& clipsB);

    double outputScale(int32_t variant) const { return kScreamVariants[variant].outputScale; }

    // The 16x frame's AVX form where the processor has it (prepare's choice), or the portable
    // one; both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }

private:
    // The circuit's core at one 16x sample up to the rail: the input high-pass and the feedback
    // node (reciprocal drive g, capacitor capG); returns the rail's input.
    template <class Math>
    static double railInputOf(double s, double highpassK, double g, double capG, TrapezoidLowpass& lowpass,
                              ScreamFeedback& feedback, Math& math, StompClipCounts& clips);
    // The circuit's core at one 16x sample: railInputOf, then the rail.
    template <class Math>
    static double coreSample(double s, double highpassK, double g, double capG, TrapezoidLowpass& lowpass,
                             ScreamFeedback& feedback, AdaaTanhClipper& rail, Math& math, StompClipCounts& clips);
    // The 16x frame with the circuit's core, reading its curves through math.
    template <class Math>
    double oversampled(double x, double highpassK, Math& math, StompClipCounts& clips);
#if defined(OV_WIDE_AVX)
    // oversampled on the tables with the frame and the core compiled for AVX: the same results.
    OV_AVX_FUNCTION double oversampledAvx(double x, double highpassK, StompClipCounts& clips);
#endif
#if defined(OV_DOUBLE_LANES)
    // processPair's two cores, a in the low lane and b in the high one, over one base-rate sample
    // through frame.operator()<kSlots>(lead, finish) (the oversamplers' staggered pair frame),
    // with their state in locals.
    template <class Frame>
    static void pairCores(ScreamCircuit& a, ScreamCircuit& b, __m128d highpassK, StompClipCounts& clipsA,
                          StompClipCounts& clipsB, Frame&& frame);
#if defined(OV_WIDE_AVX)
    // pairCores through the AVX frames, the cores flattened into this AVX function: ua and ub
    // are the two frames' outputs.
    OV_AVX_FUNCTION static void oversampledPairAvx(ScreamCircuit& a, ScreamCircuit& b, double xa, double xb,
                                                   __m128d highpassK, double& ua, double& ub,
                                                   StompClipCounts& clipsA, StompClipCounts& clipsB);
#endif
#endif
    bool avx_ = false;  // the AVX form runs

    // Takes c's drive for the samples to come (the feedback conductance); returns the variant's
    // input high-pass coefficient.
    double takeDrive(const StompControls& c);
    // The base-rate tone stage and alignment ring after the 16x frame: the variant's low-pass
    // coefficient toneK and treble gain 1 + boost, at the tone control's amount.
    OV_FORCE_INLINE double toneStep(double u, double toneK, double gain, double amount) {
        const double low = tone_.process(u, toneK);
        return ring_.process(low + (u - low) * gain * amount);
    }
    double tone(double u, const StompControls& c) {
        return toneStep(u, toneK_[c.variant], 1.0 + kScreamVariants[c.variant].toneBoost, c.tone);
    }

    StompOversampler<63, 4> oversampler_;
    double highpassK_[kStompVariants] = {};
    double toneK_[kStompVariants] = {};
    double capG_ = 0.0;
    double feedbackG_ = 1.0;  // the reciprocal drive gain of the current sample
    TrapezoidLowpass inputLowpass_;
    ScreamFeedback feedback_;
    AdaaTanhClipper rail_{kRailVolts};
    TrapezoidLowpass tone_;
    DelayRing<kAlignment> ring_;
};

}  // namespace ov

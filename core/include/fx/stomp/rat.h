#pragma once
// "RAT": a high-gain op-amp into a diode clipper and the passive "filter" control. Any circuit
// number outside the six runs RAT.
//
// Input x variant drive scale x drive, then 16x (2 x 32-tap phases, 63-tap decimators); per
// oversampled sample:
//   op-amp   a one-pole at the variant's bandwidth (13.5 / 21 / 27 kHz) whose output moves by at
//            most the slew limit (220000 / 420000 / 720000 V/s)
//   diodes   adaaTanh at the variant's clipping level (1.06 / 1.2 / 1.82 V); the sample counts as
//            clipping when the clipped value reaches 0.7071 of the level
//   filter   a one-pole low-pass at f = f0 (f1 / f0)^tone, f0 the variant's open corner
//            (27.5 / 32 / 34 kHz) and f1 its dark one (475 / 475 / 520 Hz), clamped to
//            [5, 0.45 x 16 x rate]; recomputed only when the tone or the variant moved
// then a 13-sample ring.
// On the tables (the normal mode) the clipper keeps the log cosh of its previous input from the
// sample that read it, so it reads the table once per sample; the values are the same as reading
// both. Cost: the 16x frame plus two tanh and one log-cosh table reads per oversampled sample.
#include "fx/stomp/stomp_controls.h"
#include "fx/stomp/stomp_filters.h"
#include "fx/stomp/stomp_oversampler.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

class RatCircuit {
public:
    static constexpr int32_t kAlignment = 13;

    void prepare(double rate);
    void reset();
    double process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips);
    // process for two circuits (a pedal pair's left and right) with one sample each: the same
    // results as a.process(xa, ...) and b.process(xb, ...). Where both read the tables and the
    // processor has SSE2, the two 16x cores (op-amp, clipper, filter) step together as the two
    // lanes of vector registers, each lane in the one-circuit operations and order.
    static void processPair(RatCircuit& a, RatCircuit& b, double& xa, double& xb, const StompControls& ca,
                            const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                            StompClipCounts& clipsB);

    double outputScale(int32_t variant) const { return kRatVariants[variant].outputScale; }
    // The 16x frame's AVX form where the processor has it (prepare's choice), or the portable
    // one; both give the same bits.
    void allowAvx(bool allowed) { avx_ = useAvx(allowed); }
    // The filter's corner for a variant and tone (before the clamp).
    static double filterHz(int32_t variant, double tone);

private:
    // The controls' coefficients for this sample; returns the frame's input.
    double enter(double x, const StompControls& c);
    // On the tables: the clipper's previous log cosh for the level.
    void readClipCache(double level, const StompTableMath& tables);
    // On the tables, one 16x sample: the op-amp, the clipper at level (inverse its reciprocal)
    // with its previous input and that input's log cosh, the filter.
    static double coreSample(double s, SlewedOpAmp& opAmp, double& clipPrevious, double& clipPreviousLogCosh,
                             TrapezoidLowpass& filter, double filterK, double level, double inverse,
                             const StompTableMath& tables, StompClipCounts& clips);
#if defined(OV_WIDE_AVX)
    // The table mode's 16x frame compiled for AVX: the sixteen fast samples made first, the core
    // over them with its state in registers, then taken down; the same results.
    OV_AVX_FUNCTION double oversampledAvx(double in, double level, StompClipCounts& clips);
#endif
    bool avx_ = false;  // the AVX form runs

    StompOversampler<63, 4> oversampler_;
    double rate16_ = 16.0 * 48000.0;
    double opAmpK_[kStompVariants] = {};
    double slewStep_[kStompVariants] = {};
    SlewedOpAmp opAmp_;
    double clipPrevious_ = 0.0;
    double clipPreviousLogCosh_ = 0.0;  // log cosh(clipPrevious_ / clipCacheLevel_), on the tables
    double clipCacheLevel_ = -1.0;      // the level it was read for; -1: not read
    TrapezoidLowpass filter_;
    double filterK_ = 0.0;
    double filterTone_ = -1.0;  // the tone and variant filterK_ was computed for
    int32_t filterVariant_ = -1;
    DelayRing<kAlignment> ring_;
};

}  // namespace ov

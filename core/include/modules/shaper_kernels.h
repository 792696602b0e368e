#pragma once
// The waveshaper's curve kernels: one driven input sample in, one shaped sample out, with the
// curve applied at 4x or 8x the shaper's rate through antiderivative anti-aliasing (ADAA) and
// the oversampled paths delayed to nearly the same latency, so a change of quality family can
// crossfade between them without a comb.
//
// ShaperKernels holds the kernels' settings (curve, drive, fold gain), their running state and
// the heap block of 31-tap 2x stages. ov::Shaper owns one: its process() calls processMode()
// with its current quality (and, during a family change, its previous quality) and does the dry
// mix and the crossfade; its prepare() calls prepare(), its reset() reset(), its quality setter
// enterFamily() when the change crosses between qualities 0-2 and 3-4. The object owns its
// stages and is not copied (the voice graph refers to the shaper by address).
//
// Selection by quality (0 ECO .. 4 MASTER) and curve:
//   quality 0-2: TUBE, TAPE, DIODE, FOLD at 4x, first-order ADAA, exact antiderivatives
//   quality 3-4: TUBE and DIODE at 4x with second-order ADAA; TAPE at 8x first order with the
//                tabulated log cosh; FOLD at the base rate, first order
//   any other curve: the input unchanged.
// TUBE, TAPE and DIODE are driven by `drive` (1..100), FOLD by 3 atan(drive/42).
//
// Latency in samples of the shaper's rate. A 31-tap up stage delays by 7.5 samples of its input
// rate, a down stage by 7 of its output rate (it keeps the later sample of each pair), so the
// 4x chain takes 21.75 and the 8x chain 25.375:
//   4x first order  21.75 + 4 (delay) + 1/8 (ADAA)                           = 25.875
//   4x second order 21.75 + 3 (delay) + 1/2 (all-pass) + 1/4 (compensation)
//                   + 1/4 (ADAA)                                             = 25.75
//   8x TAPE         25.375 + 1/16 (ADAA)                                     = 25.4375
//   FOLD, qualities 3-4: 1/2 (ADAA at the base rate, no stages)
// The stage-less FOLD path is the exception to the alignment: a family change on FOLD
// crossfades between signals 25 samples apart.
//
// Cost per sample: 4x kernels six 16-tap and three 31-tap dot products and 4 curve steps; the
// 8x TAPE kernel fourteen 16-tap and seven 31-tap dot products and 8 table lookups; FOLD at the
// base rate one step. The dot products take the wide order (eight partial sums as vector lanes,
// dsp/fir_dot.h), in their AVX form on processors that have it (the same sums, so the same
// bits, in half the instructions): every voice runs two shapers, and the dependent chain made
// these stages the costliest part of a voice with its shapers in use. Nothing allocates after construction; prepare() designs the stages (off the audio
// thread) and makes sure the shaper curve table exists.
#include <cstdint>
#include <memory>

#include "fx/half_band_oversampler.h"

namespace ov {

// The shaper's oversampling stages, one heap block per shaper.
struct ShaperStages {
    using Up = HalfbandInterpolator<31, WideFirDot>;
    using Down = HalfbandDecimator<31, WideFirDot>;
    Up up8[3];  // 8x chain (TAPE, qualities 3-4); [0] runs at the base rate
    Down down8[3];  // [0] delivers the base-rate sample
    Up up4[2];  // 4x chain of qualities 0-2
    Down down4[2];
    Up up4b[2];  // 4x chain of the second-order kernels
    Down down4b[2];
};

class ShaperKernels {
public:
    // ADAA steps closer than this fall back to the curve at the midpoint.
    static constexpr double kTolerance = 1e-6;
    static constexpr std::int32_t kTube = 0;
    static constexpr std::int32_t kTape = 1;
    static constexpr std::int32_t kDiode = 2;
    static constexpr std::int32_t kFold = 3;

    ShaperKernels();
    ShaperKernels(const ShaperKernels&) = delete;
    ShaperKernels& operator=(const ShaperKernels&) = delete;

    // Designs every stage (31-tap Kaiser, cutoff 0.19, beta 9), builds the shaper curve table,
    // derives the fold gain from the drive, then reset().
    void prepare();
    // Clears all kernel state, both output delays and all stage histories (taps stay).
    void reset();

    // drive = clamp(x, 1, 100) (1 for NaN); fold gain 3 atan(drive / 42).
    void setDrive(float x);
    // Switching curves re-derives the cached antiderivatives for the new curve, so the first
    // step after the change is a true divided difference of one function.
    void setCurve(std::int32_t curve);

    // Called when the quality moves into the family of `quality` (0-2 or 3-4): clears that
    // family's kernel state and stages and fills its output delay with lastOut, so the entering
    // path starts where the shaper's output was.
    void enterFamily(int quality, double lastOut);

    // The kernel that quality and curve select, for one input sample.
    double processMode(int quality, double x);
    // y = processMode(quality, x) here and my = mirror.processMode(mirrorQuality, mx) there, for
    // a mirror fed the negation of x (mx = -x; a flushed 0 counts). When both take the
    // second-order 4x DIODE kernel the mirror's 4x samples are the negation of these (each product
    // and each rounding of the sum is negated with them, and an exact 0 is +0 either way), so
    // its up stages only record their inputs and the dot products run once. Otherwise, or when
    // mx is not -x, the two kernels run apart. Either way the bits of the separate calls.
    void processMirrored(int quality, double x, ShaperKernels& mirror, int mirrorQuality, double mx, double& y,
                         double& my);
    // Whether processMirrored shares the up stages for these qualities and inputs.
    bool sharesWith(const ShaperKernels& mirror, int quality, int mirrorQuality, double x, double mx) const;
    // The shared path for `pairs` (1 or 2) pairs that each share (sharesWith): kernels[2p] is fed
    // x[p] and kernels[2p + 1], its mirror, mx[p]; their results go to y[2p] and y[2p + 1]. All
    // kernels' steps are taken in turn, each kernel's own in their order.
    static void mirroredDiode(ShaperKernels* const* kernels, const double* x, const double* mx, double* y, int pairs);

    double tube4x(double x);
    double tape4x(double x);
    double diode4x(double x);
    double fold4x(double x);
    double tape8xTable(double x);
    double fold1x(double x);
    double tube4xAdaa2(double x);
    double diode4xAdaa2(double x);

    // One second-order ADAA step on the driven value v, second-order state only.
    double adaa2AsymAlgebraic(double v);
    double adaa2AsymRational(double v);

    // Whether the stages may take their AVX form (on by default where the processor has it;
    // off, the portable form, which gives the same bits).
    void allowAvx(bool on);
    bool avx() const { return avx_; }

    std::int32_t curve() const { return curve_; }
    float drive() const { return drive_; }
    double foldGain() const { return foldGain_; }

private:
    // First-order ADAA state: previous driven input, F there, whether F is cached.
    struct Adaa1State {
        double x = 0.0;
        double ad = 0.0;
        bool valid = false;
    };

    template <class Ad1, class Curve>
    static double adaa1Step(Adaa1State& s, double v, Ad1 ad1, Curve curve);
    template <class Ad2, class Ad1, class Curve>
    double adaa2Step(double v, Ad2 ad2, Ad1 ad1, Curve curve);
    template <class Step>
    double firstOrder4x(double x, double gain, Step step);
    template <class Ad2, class Ad1, class Curve>
    double secondOrder4x(double x, Ad2 ad2, Ad1 ad1, Curve curve);
    // secondOrder4x after the up stages, from the four 4x samples in buf.
    template <class Ad2, class Ad1, class Curve>
    double secondOrderFrom4x(float* buf, Ad2 ad2, Ad1 ad1, Curve curve);
    // One 4x sample through the second-order curve and the compensation filter.
    template <class Ad2, class Ad1, class Curve>
    float secondOrderStep(float s, Ad2 ad2, Ad1 ad1, Curve curve);
    // The down stages, the delay and the all-pass after the four steps.
    double secondOrderDown(float* buf);
    void refreshSecondOrderCache();
#if defined(OV_WIDE_AVX)
    // processMode's kernels of qualities 3-4 with the AVX stages, compiled for AVX as one piece.
    OV_AVX_FUNCTION double processHighAvx(double x);
#endif

    double foldGain_ = 0.0;
    std::int32_t curve_ = kTube;
    float drive_ = 1.0f;
    Adaa1State base_;  // 8x TAPE and base-rate FOLD
    Adaa1State mid_;   // 4x first-order kernels
    double delay4_[4] = {};
    std::int32_t delay4Pos_ = 0;
    double x1b_ = 0.0;  // second-order state: previous two driven inputs and F2 at them
    double x2b_ = 0.0;
    double ad2x1_ = 0.0;
    double ad2x2_ = 0.0;
    bool ad2Primed_ = false;
    // The last step's divided difference over (x1, v), which is the next step's over (x2, x1)
    // while d1Carried_ holds (cleared by priming, a flushed input, the small-span branch and a
    // curve change).
    double d1Carry_ = 0.0;
    bool d1Carried_ = false;
    double comp1_ = 0.0;  // compensation filter: previous two second-order results
    double comp2_ = 0.0;
    double delay3_[3] = {};
    std::int32_t delay3Pos_ = 0;
    double apIn1_ = 0.0;  // half-sample all-pass
    double apOut1_ = 0.0;
    std::unique_ptr<ShaperStages> stages_;
    bool avx_ = false;  // the stages take their AVX form (set once, from the processor)
};

}  // namespace ov

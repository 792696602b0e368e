#pragma once
// A cascade of k 2x resampling stages each way, for the effects that run a nonlinear core above
// the base rate: k interpolator stages up to 2^k samples per input, then k decimator stages back
// down to one.
//
// Every interpolator, and the outer decimator (2x down to the base rate), is the N-tap
// Kaiser-windowed sinc low-pass of fx/half_band_oversampler.h (unit DC gain; the interpolator as
// its two (N + 1) / 2-tap phases, the decimator as the N taps), designed for a cutoff fraction of
// the doubled rate and a beta, so the core sees exactly the samples the long stages make. The
// inner decimators (from 4x down to 2x and above) only need to keep the band that reaches the
// output, a quarter of their rate or less, clear of aliases, so they run shorter true half-band
// low-passes (fx/sparse_half_band.h, cutoff 0.25, Kaiser beta 12, every other tap zero):
//
//   outer N   inner decimator lengths (4x, 8x, 16x)   taps computed
//   63, 95    35, 23, 19                              18, 12, 10 (+ the centre)
//   65        37, 25, 21                              18, 12, 10 (+ the centre)
//
// Each inner decimator's output is held back by (N - N_s) / 4 samples of its output rate (the
// decimator reads that much older windows from longer rings), so every level delays exactly as
// the long stage did. With the core a wire, the cascade differs from the all-long one by at most
// -90 dB of a sine below 0.45 of the base rate (the long stages' own pass-band ripple is of that
// size); their stop-band depth is about 100 dB.
//
// Delay through the cascade: (N - 2)(1 - 2^-k) base-rate samples (each 2x stage delays by
// (N - 1) / 2 samples of its fast side, each decimator keeps the later sample of its pair):
// 57.1875 for 63 taps at 16x, 59.0625 for 65 taps at 16x, 69.75 for 95 taps at 4x, 81.375 for
// 95 taps at 8x.
// The filters run in single precision (the wide dot-product order of dsp/fir_dot.h). Cost per
// base-rate sample: (2^k - 1) interpolator calls of two phase dot products, one N-tap decimator
// dot product and (2^k - 2) short ones. Nothing allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "fx/half_band_oversampler.h"
#include "fx/sparse_half_band.h"

namespace ov {

// The inner half-band length at a level (1 for 2x to 4x, 2 for 4x to 8x, 3 for 8x to 16x) of a
// cascade whose outer design has N taps.
constexpr int innerHalfbandLength(int outer, int level) {
    if (outer == 65) return level == 1 ? 37 : level == 2 ? 25 : 21;
    return level == 1 ? 35 : level == 2 ? 23 : 19;  // 63 and 95
}

namespace cascade_detail {

// One level's interpolator and decimator, and the levels below it.
template <int N, int Level, int Stages>
struct Levels {
    static constexpr bool kOuter = Level == 0;
    static constexpr int kLength = kOuter ? N : innerHalfbandLength(N, Level);
    static_assert(kOuter || (N - kLength) % 4 == 0, "an inner level's delay must be made up in whole output samples");
    // Output samples of this level's make-up delay: half the high-rate samples the shorter
    // decimator saves.
    static constexpr int kMakeUp = (N - kLength) / 4;

    using Down =
        std::conditional_t<kOuter, HalfbandDecimator<N, WideFirDot>,
                           SparseHalfbandDecimator<kLength, kMakeUp, (1 << Level)>>;

    HalfbandInterpolator<N, WideFirDot> up;
    Down down;  // with the make-up delay
    Levels<N, Level + 1, Stages> below;

    void design(const std::array<float, static_cast<std::size_t>(N)>& outer, double beta) {
        HalfbandOversampler::splitPhases(up, outer);
        if constexpr (kOuter) {
            down.setTaps(outer);
        } else {
            down.design(beta);
        }
        below.design(outer, beta);
    }
    void reset() {
        up.reset();
        down.reset();
        below.reset();
    }

    float decimate(float even, float odd) { return down.process(even, odd); }

    // One sample at this level's input rate up to its 2^(Stages - Level) samples at the top.
    void upsample(float x, float*& out) {
        const HalfbandPair p = up.process(x);
        below.upsample(p.even, out);
        below.upsample(p.odd, out);
    }
    float downsample(const float*& in) {
        const float even = below.downsample(in);
        const float odd = below.downsample(in);
        return decimate(even, odd);
    }
    template <class Core>
    float descend(float x, Core& core) {
        const HalfbandPair p = up.process(x);
        const float even = below.descend(p.even, core);
        const float odd = below.descend(p.odd, core);
        return decimate(even, odd);
    }
    // This level's interpolator calls per base-rate sample, and whether its phase length is a
    // multiple of them: its index then starts every base-rate sample at a multiple of them (each
    // of the cascade's entry points makes a whole base-rate sample's calls), so a run of them
    // never wraps it.
    static constexpr int32_t kCalls = 1 << Level;
    static constexpr bool kWholeRuns = HalfbandInterpolator<N, WideFirDot>::kPhaseTaps % kCalls == 0;

    // The interpolators' indices moved on past one base-rate sample's runs (upsampleRunAvx).
    void endUpsampleRun() {
        if constexpr (kWholeRuns) up.endRun(kCalls);
        below.endUpsampleRun();
    }

#if defined(OV_WIDE_AVX)
    // upsample and downsample with the filters' AVX forms (the same bits).
    // upsample for call J of this level in the base-rate sample: the levels whose calls make
    // whole runs read and write at their index plus the call's place, the index moved on once by
    // endUpsampleRun afterwards; the others step theirs each call.
    template <int32_t J>
    OV_AVX_FUNCTION void upsampleRunAvx(float x, float*& out) {
        HalfbandPair p;
        if constexpr (kWholeRuns) {
            p = up.template processAvxInRun<J>(x);
        } else {
            p = up.processAvx(x);
        }
        below.template upsampleRunAvx<2 * J>(p.even, out);
        below.template upsampleRunAvx<2 * J + 1>(p.odd, out);
    }
    // downsample for call J of this level in the base-rate sample: the inner decimators as calls
    // of a run (their indices moved on once by endDownsampleRun afterwards), the outer one as it
    // is (one call).
    template <int32_t J>
    OV_AVX_FUNCTION float decimateInRunAvx(float even, float odd) {
        if constexpr (kOuter) {
            return down.processAvx(even, odd);
        } else {
            return down.template processAvxInRun<J>(even, odd);
        }
    }
    template <int32_t J>
    OV_AVX_FUNCTION float downsampleRunAvx(const float*& in) {
        const float even = below.template downsampleRunAvx<2 * J>(in);
        const float odd = below.template downsampleRunAvx<2 * J + 1>(in);
        return decimateInRunAvx<J>(even, odd);
    }
    template <int32_t J, class Core>
    OV_AVX_FUNCTION float downsampleRunAvx(const float*& in, Core& core) {
        const float even = below.template downsampleRunAvx<2 * J>(in, core);
        const float odd = below.template downsampleRunAvx<2 * J + 1>(in, core);
        return decimateInRunAvx<J>(even, odd);
    }
    // downsampleRunAvx with the core for two cascades side by side: core(sa, sb, ya, yb) takes
    // both cascades' fast samples of one instant, and each cascade's decimators run as their
    // pairs are ready, each in its own order.
    template <int32_t J, class Core>
    OV_AVX_FUNCTION static void downsamplePairRunAvx(Levels& a, Levels& b, const float*& inA, const float*& inB,
                                                     Core& core, float& ya, float& yb) {
        float evenA, evenB, oddA, oddB;
        decltype(below)::template downsamplePairRunAvx<2 * J>(a.below, b.below, inA, inB, core, evenA, evenB);
        decltype(below)::template downsamplePairRunAvx<2 * J + 1>(a.below, b.below, inA, inB, core, oddA, oddB);
        ya = a.template decimateInRunAvx<J>(evenA, oddA);
        yb = b.template decimateInRunAvx<J>(evenB, oddB);
    }
#endif
    // The inner decimators' indices moved on past one base-rate sample's runs.
    void endDownsampleRun() {
        if constexpr (!kOuter) down.endRun();
        below.endDownsampleRun();
    }

    // descend for two cascades side by side: each keeps its own filters and order, and the core
    // sees both cascades' samples of one instant in one call.
    template <class Core>
    static void descendPair(Levels& a, Levels& b, float xa, float xb, Core& core, float& ya, float& yb) {
        const HalfbandPair pa = a.up.process(xa);
        const HalfbandPair pb = b.up.process(xb);
        float evenA, evenB, oddA, oddB;
        decltype(below)::descendPair(a.below, b.below, pa.even, pb.even, core, evenA, evenB);
        decltype(below)::descendPair(a.below, b.below, pa.odd, pb.odd, core, oddA, oddB);
        ya = a.decimate(evenA, oddA);
        yb = b.decimate(evenB, oddB);
    }
};

// The top rate: the samples themselves.
template <int N, int Stages>
struct Levels<N, Stages, Stages> {
    void design(const std::array<float, static_cast<std::size_t>(N)>&, double) {}
    void reset() {}
    void endUpsampleRun() {}
    void endDownsampleRun() {}
    void upsample(float x, float*& out) { *out++ = x; }
    float downsample(const float*& in) { return *in++; }
    template <class Core>
    float descend(float x, Core& core) {
        return static_cast<float>(core(static_cast<double>(x)));
    }
#if defined(OV_WIDE_AVX)
    template <int32_t J>
    OV_AVX_FUNCTION void upsampleRunAvx(float x, float*& out) {
        *out++ = x;
    }
    template <int32_t J>
    OV_AVX_FUNCTION float downsampleRunAvx(const float*& in) {
        return *in++;
    }
    template <int32_t J, class Core>
    OV_AVX_FUNCTION float downsampleRunAvx(const float*& in, Core& core) {
        return static_cast<float>(core(static_cast<double>(*in++)));
    }
    template <int32_t J, class Core>
    OV_AVX_FUNCTION static void downsamplePairRunAvx(Levels&, Levels&, const float*& inA, const float*& inB,
                                                     Core& core, float& ya, float& yb) {
        core(*inA++, *inB++, ya, yb);
    }
#endif
    template <class Core>
    static void descendPair(Levels&, Levels&, float xa, float xb, Core& core, float& ya, float& yb) {
        double da, db;
        core(static_cast<double>(xa), static_cast<double>(xb), da, db);
        ya = static_cast<float>(da);
        yb = static_cast<float>(db);
    }
};

}  // namespace cascade_detail

template <int N, int Stages>
class CascadeOversampler {
public:
    static constexpr int32_t kTaps = N;
    static constexpr int32_t kStages = Stages;
    static constexpr int32_t kFactor = 1 << Stages;
    static constexpr double kInnerBeta = 12.0;

    // Designs every stage (the histories are not touched).
    void design(double cutoff, double beta) {
        levels_.design(designKaiserSinc<static_cast<std::size_t>(N)>(cutoff, beta), kInnerBeta);
    }

    void reset() {
        levels_.reset();
    }

    // One base-rate sample up to kFactor samples in time order.
    void upsample(float x, float out[kFactor]) {
        if constexpr (Stages == 0) {
            out[0] = x;
        } else {
            float* at = out;
            levels_.upsample(x, at);
        }
    }

    // kFactor fast samples back down to one base-rate sample.
    float downsample(const float fast[kFactor]) {
        if constexpr (Stages == 0) {
            return fast[0];
        } else {
            const float* at = fast;
            return levels_.downsample(at);
        }
    }

    // One base-rate sample through the cascade; core(double) -> double runs kFactor times.
    // Depth first: each interpolator pair is taken down to the core and each decimator runs as
    // soon as its pair is ready, so the filter work sits between the core calls, where the
    // processor overlaps it with the core's dependent chain (a core with a Newton loop is bound
    // by latency). Every stage still sees its samples in time order and the core runs in time
    // order, so the result is the same as upsample, core kFactor times, downsample. (Once the
    // stages no longer wait on their own stores, a core that keeps its state in registers over a
    // loop of the kFactor samples between upsample and downsample is faster still: the SCREAM's
    // AVX frame.)
    template <class Core>
    double process(double x, Core&& core) {
        if constexpr (Stages == 0) {
            return static_cast<float>(core(static_cast<double>(static_cast<float>(x))));
        } else {
            return levels_.descend(static_cast<float>(x), core);
        }
    }

#if defined(OV_WIDE_AVX)
    // upsample and downsample with the filters' AVX forms (the same bits), for a caller compiled
    // for AVX on a processor that has it (hasWideLanes()).
    OV_AVX_FUNCTION void upsampleAvx(float x, float out[kFactor]) {
        float* at = out;
        levels_.template upsampleRunAvx<0>(x, at);
        levels_.endUpsampleRun();
    }
    OV_AVX_FUNCTION float downsampleAvx(const float fast[kFactor]) {
        const float* at = fast;
        const float y = levels_.template downsampleRunAvx<0>(at);
        levels_.endDownsampleRun();
        return y;
    }
    // downsampleAvx with core(double) -> double run on each fast sample as the decimators take
    // it, in time order: each decimator runs as soon as its pair is ready, so its work sits
    // between the core's samples (the same results as the core over the kFactor samples, then
    // downsampleAvx).
    template <class Core>
    OV_AVX_FUNCTION float downsampleAvx(const float fast[kFactor], Core& core) {
        const float* at = fast;
        const float y = levels_.template downsampleRunAvx<0>(at, core);
        levels_.endDownsampleRun();
        return y;
    }
    // downsampleAvx with the core for two cascades: core(sa, sb, ya, yb) on both cascades' fast
    // samples of each instant in time order, each cascade's decimators run as their pairs are
    // ready (the same results as the core over the kFactor samples, then each downsampleAvx).
    template <class Core>
    OV_AVX_FUNCTION static void downsamplePairAvx(CascadeOversampler& a, CascadeOversampler& b,
                                                  const float fastA[kFactor], const float fastB[kFactor], Core& core,
                                                  float& ya, float& yb) {
        const float* atA = fastA;
        const float* atB = fastB;
        cascade_detail::Levels<N, 0, Stages>::template downsamplePairRunAvx<0>(a.levels_, b.levels_, atA, atB, core, ya,
                                                                               yb);
        a.levels_.endDownsampleRun();
        b.levels_.endDownsampleRun();
    }
#endif

    // process for two cascades at once, a and b each with its own input and output: the same
    // results as a.process(xa, ...) and b.process(xb, ...), with core(sa, sb, ya, yb) taking the
    // two cascades' fast samples of one instant together (for a core that steps two circuits as
    // the lanes of vector registers).
    template <class Core>
    static void processPair(CascadeOversampler& a, CascadeOversampler& b, double xa, double xb, Core&& core,
                            double& ya, double& yb) {
        if constexpr (Stages == 0) {
            double da, db;
            core(static_cast<double>(static_cast<float>(xa)), static_cast<double>(static_cast<float>(xb)), da, db);
            ya = static_cast<float>(da);
            yb = static_cast<float>(db);
        } else {
            float fa, fb;
            cascade_detail::Levels<N, 0, Stages>::descendPair(a.levels_, b.levels_, static_cast<float>(xa),
                                                              static_cast<float>(xb), core, fa, fb);
            ya = fa;
            yb = fb;
        }
    }

private:
    cascade_detail::Levels<N, 0, Stages> levels_;
};

}  // namespace ov

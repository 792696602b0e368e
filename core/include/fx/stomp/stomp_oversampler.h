#pragma once
// The pedal circuits' oversampling frame: kStages cascaded 2x interpolator stages, the circuit's
// core once per oversampled sample in time order, and kStages 2x decimator stages back down.
// The interpolators and the outer decimator are the N-tap Kaiser-windowed sinc low-pass of
// fx/half_band_oversampler.h (cutoff 0.22 of the doubled rate, beta 9, unit DC gain): the
// interpolators as two (N + 1) / 2-tap phases, the decimators as the N taps. The inner
// decimators are the cascade's shorter half-band stages with the same delay
// (fx/cascade_oversampler.h).
//
//   N = 63, 4 stages: 16x, 2 x 32-tap phases, 63-tap outer decimator (SCREAM, RAT)
//   N = 65, 4 stages: 16x, 2 x 33-tap phases, 65-tap outer decimator (KLON, FACE)
//   N = 95, 2 stages: 4x, 2 x 48-tap phases, 95-tap outer decimator (MUFF, OPMUFF)
//
// Delay through the frame: (N - 2)(1 - 2^-k) base-rate samples (each 2x stage delays by
// (N - 1) / 2 samples of its fast side, and each decimator keeps the later sample of its pair):
// 57.1875 for 63 taps at 16x, 59.0625 for 65 taps, 69.75 for 95 taps at 4x. The 16x circuits
// add a whole-sample ring after the frame (13 and 11 samples) to sit within a sample of the
// dry path's 70.
// The cascade itself is fx/cascade_oversampler.h; the core sees doubles. Cost per base-rate
// sample: (2^k - 1) interpolator calls of two phase dot products and (2^k - 1) decimator calls,
// plus 2^k core calls. Nothing allocates.
#include <cstdint>
#include <utility>

#include "dsp/double_lanes.h"
#include "dsp/force_inline.h"
#include "fx/cascade_oversampler.h"

namespace ov {

template <int N, int Stages>
class StompOversampler : public CascadeOversampler<N, Stages> {
public:
    static constexpr double kCutoff = 0.22;
    static constexpr double kBeta = 9.0;

    // Designs every stage at the pedals' cutoff (the histories are not touched).
    void design() { CascadeOversampler<N, Stages>::design(kCutoff, kBeta); }

#if defined(OV_WIDE_AVX)
    // process compiled for AVX, for a processor that has it (useAvx): the fast samples made
    // first through the stages' AVX forms, core(double) -> double over them in time order
    // (flattened into this function, so it runs as AVX code too), then taken down. The same
    // results as process.
    template <class Core>
    OV_FLATTEN OV_AVX_FUNCTION double processAvx(double x, Core&& core) {
        constexpr int32_t kFactor = CascadeOversampler<N, Stages>::kFactor;
        float fast[kFactor];
        this->upsampleAvx(static_cast<float>(x), fast);
        for (float& s : fast) s = static_cast<float>(core(static_cast<double>(s)));
        return this->downsampleAvx(fast);
    }

    // processAvx for a core in two parts: lead(double s, int32_t k) takes fast sample k and
    // carries the core's dependent chain (the SCREAM's feedback node); finish(int32_t k) ->
    // double makes sample k's output from what lead left for it (the rail clipper). The leads
    // run kLeadAhead fast samples ahead of the finishes, each finish(k) before lead(k +
    // kLeadAhead) (so the core keeps what each lead leaves in kLeadAhead slots), and the
    // decimators take each output as it comes (downsampleAvx with the core). A finish and the
    // decimators after it thus come in program order after leads whose chain they do not wait
    // on: the processor runs them in the chain's wait instead of holding them ahead of the next
    // step of the chain. Every stage sees its samples in time order and each sample's lead runs
    // before its finish, with the same operations: the same results as processAvx with a core of
    // lead then finish.
    template <int32_t kLeadAhead, class Lead, class Finish>
    OV_FLATTEN OV_AVX_FUNCTION double processAvxStaggered(double x, Lead&& lead, Finish&& finish) {
        constexpr int32_t kFactor = CascadeOversampler<N, Stages>::kFactor;
        float fast[kFactor];
        this->upsampleAvx(static_cast<float>(x), fast);
        // The first leads written out (a loop kept as a loop ran its lead with k unknown, 5 %
        // slower).
        [&]<int32_t... K>(std::integer_sequence<int32_t, K...>) {
            (lead(static_cast<double>(fast[K]), K), ...);
        }(std::make_integer_sequence<int32_t, kLeadAhead>{});
        int32_t k = 0;
        auto core = [&](double) {
            const double y = finish(k);
            if (k + kLeadAhead < kFactor) lead(static_cast<double>(fast[k + kLeadAhead]), k + kLeadAhead);
            ++k;
            return y;
        };
        return this->downsampleAvx(fast, core);
    }
#endif

#if defined(OV_DOUBLE_LANES)
    // processPair for a core that takes the two frames' fast samples as the lanes of one register
    // (a low, b high) and returns their outputs the same way.
    // With avx (both circuits' choice, useAvx), the frames run processLanesAvx: the same results.
    template <class Core>
    static void processLanes(StompOversampler& a, StompOversampler& b, double xa, double xb, Core&& core, double& ya,
                             double& yb, bool avx) {
#if defined(OV_WIDE_AVX)
        if (avx) {
            processLanesAvx(a, b, xa, xb, core, ya, yb);
            return;
        }
#endif
        CascadeOversampler<N, Stages>::processPair(
            a, b, xa, xb,
            [&](double sa, double sb, double& oa, double& ob) {
                const __m128d y = core(_mm_set_pd(sb, sa));
                oa = lane0(y);
                ob = lane1(y);
            },
            ya, yb);
    }

    // processLanes for a core in two parts, as processAvxStaggered: lead(__m128d, int32_t k)
    // takes the two frames' fast samples k (a low lane, b high), finish(int32_t k) -> __m128d
    // returns their outputs. The same results as processLanes with a core of lead then finish
    // (which the portable frames run, one sample's lead and finish together at k = 0).
    template <int32_t kLeadAhead, class Lead, class Finish>
    static void processLanesStaggered(StompOversampler& a, StompOversampler& b, double xa, double xb, Lead&& lead,
                                      Finish&& finish, double& ya, double& yb, bool avx) {
#if defined(OV_WIDE_AVX)
        if (avx) {
            processLanesAvxStaggered<kLeadAhead>(a, b, xa, xb, lead, finish, ya, yb);
            return;
        }
#endif
        processLanes(
            a, b, xa, xb,
            [&](__m128d s) {
                lead(s, 0);
                return finish(0);
            },
            ya, yb, false);
    }

#if defined(OV_WIDE_AVX)
    // processLanes compiled for AVX, as processAvx: both frames' fast samples made first, the
    // core over them (flattened into this function) as the lanes of one register, then each
    // frame's taken down.
    template <class Core>
    OV_FLATTEN OV_AVX_FUNCTION static void processLanesAvx(StompOversampler& a, StompOversampler& b, double xa,
                                                                 double xb, Core& core, double& ya, double& yb) {
        constexpr int32_t kFactor = CascadeOversampler<N, Stages>::kFactor;
        float fastA[kFactor], fastB[kFactor];
        a.upsampleAvx(static_cast<float>(xa), fastA);
        b.upsampleAvx(static_cast<float>(xb), fastB);
        for (int32_t i = 0; i < kFactor; ++i) {
            const __m128d y = core(_mm_set_pd(static_cast<double>(fastB[i]), static_cast<double>(fastA[i])));
            fastA[i] = static_cast<float>(lane0(y));
            fastB[i] = static_cast<float>(lane1(y));
        }
        ya = a.downsampleAvx(fastA);
        yb = b.downsampleAvx(fastB);
    }

    // processLanesStaggered's AVX frames: both frames' fast samples made first, then the lead
    // and finish staggered over them as in processAvxStaggered, each frame's decimators taking
    // their outputs as they come.
    template <int32_t kLeadAhead, class Lead, class Finish>
    OV_FLATTEN OV_AVX_FUNCTION static void processLanesAvxStaggered(StompOversampler& a, StompOversampler& b,
                                                                          double xa, double xb, Lead& lead,
                                                                          Finish& finish, double& ya, double& yb) {
        constexpr int32_t kFactor = CascadeOversampler<N, Stages>::kFactor;
        float fastA[kFactor], fastB[kFactor];
        a.upsampleAvx(static_cast<float>(xa), fastA);
        b.upsampleAvx(static_cast<float>(xb), fastB);
        const auto leadAt = [&](int32_t k) {
            lead(_mm_set_pd(static_cast<double>(fastB[k]), static_cast<double>(fastA[k])), k);
        };
        [&]<int32_t... K>(std::integer_sequence<int32_t, K...>) {
            (leadAt(K), ...);
        }(std::make_integer_sequence<int32_t, kLeadAhead>{});
        int32_t k = 0;
        auto core = [&](float, float, float& oa, float& ob) {
            const __m128d y = finish(k);
            if (k + kLeadAhead < kFactor) leadAt(k + kLeadAhead);
            ++k;
            oa = static_cast<float>(lane0(y));
            ob = static_cast<float>(lane1(y));
        };
        float fa, fb;
        CascadeOversampler<N, Stages>::downsamplePairAvx(a, b, fastA, fastB, core, fa, fb);
        ya = fa;
        yb = fb;
    }
#endif
#endif
};

}  // namespace ov

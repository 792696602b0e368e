#pragma once
// A cascade of k 2x resampling stages each way, for the effects that run a nonlinear core above
// the base rate: k interpolator stages up to 2^k samples per input, then k decimator stages back
// down to one. Every stage is the same N-tap Kaiser-windowed sinc low-pass of
// fx/half_band_oversampler.h (unit DC gain; the interpolators as its two (N + 1) / 2-tap phases,
// the decimators as the N taps), designed for a cutoff fraction of the doubled rate and a beta.
//
// Delay through the cascade: (N - 2)(1 - 2^-k) base-rate samples (each 2x stage delays by
// (N - 1) / 2 samples of its fast side, and each decimator keeps the later sample of its pair):
// 81.375 for 95 taps at 8x.
// The filters run in single precision (the wide dot-product order of dsp/fir_dot.h). Cost per
// base-rate sample: (2^k - 1) interpolator calls of two phase dot products and (2^k - 1) decimator
// dot products. Nothing allocates.
#include <cstdint>
#include <utility>

#include "fx/half_band_oversampler.h"

namespace ov {

template <int N, int Stages>
class CascadeOversampler {
public:
    static constexpr int32_t kTaps = N;
    static constexpr int32_t kStages = Stages;
    static constexpr int32_t kFactor = 1 << Stages;

    // Designs every stage (the histories are not touched).
    void design(double cutoff, double beta) {
        const auto lowpass = designKaiserSinc<static_cast<std::size_t>(N)>(cutoff, beta);
        for (int32_t s = 0; s < Stages; ++s) {
            HalfbandOversampler::splitPhases(up_[s], lowpass);
            down_[s].setTaps(lowpass);
        }
    }

    void reset() {
        for (auto& s : up_) s.reset();
        for (auto& s : down_) s.reset();
    }

    // One base-rate sample up to kFactor samples in time order.
    void upsample(float x, float out[kFactor]) {
        float a[kFactor];
        float b[kFactor];
        float* in = a;
        float* next = b;
        in[0] = x;
        for (int32_t s = 0, n = 1; s < Stages; ++s, n *= 2) {
            float* dst = s + 1 == Stages ? out : next;
            for (int32_t i = 0; i < n; ++i) {
                const HalfbandPair p = up_[s].process(in[i]);
                dst[2 * i] = p.even;
                dst[2 * i + 1] = p.odd;
            }
            in = dst;
            next = in == a ? b : a;
        }
        if constexpr (Stages == 0) out[0] = x;
    }

    // kFactor fast samples (overwritten) back down to one base-rate sample.
    float downsample(float fast[kFactor]) {
        float* in = fast;
        for (int32_t s = 0, n = kFactor / 2; s < Stages; ++s, n /= 2)
            for (int32_t j = 0; j < n; ++j) in[j] = down_[s].process(in[2 * j], in[2 * j + 1]);
        return in[0];
    }

    // One base-rate sample through the cascade; core(double) -> double runs kFactor times.
    // Depth first: each interpolator pair is taken down to the core and each decimator runs as
    // soon as its pair is ready, so the filter work sits between the core calls, where the
    // processor overlaps it with the core's dependent chain (a core with a Newton loop is bound
    // by latency). Every stage still sees its samples in time order and the core runs in time
    // order, so the result is the same as upsample, core kFactor times, downsample.
    template <class Core>
    double process(double x, Core&& core) {
        return descend<0>(static_cast<float>(x), core);
    }

private:
    // One sample at 2^Level times the base rate through the stages below it and back.
    template <int32_t Level, class Core>
    float descend(float x, Core& core) {
        if constexpr (Level == Stages) {
            return static_cast<float>(core(static_cast<double>(x)));
        } else {
            const HalfbandPair p = up_[Level].process(x);
            const float even = descend<Level + 1>(p.even, core);
            const float odd = descend<Level + 1>(p.odd, core);
            return down_[Stages - 1 - Level].process(even, odd);
        }
    }

    HalfbandInterpolator<N, WideFirDot> up_[Stages];
    HalfbandDecimator<N, WideFirDot> down_[Stages];
};

}  // namespace ov

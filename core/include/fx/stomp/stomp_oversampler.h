#pragma once
// The pedal circuits' oversampling frame: kStages cascaded 2x interpolator stages, the circuit's
// core once per oversampled sample in time order, and kStages 2x decimator stages back down.
// Every stage is the N-tap Kaiser-windowed sinc low-pass of fx/half_band_oversampler.h (cutoff
// 0.22 of the doubled rate, beta 9, unit DC gain): the interpolators as two (N + 1) / 2-tap
// phases, the decimators as the N taps.
//
//   N = 63, 4 stages: 16x, 2 x 32-tap phases, 63-tap decimators (SCREAM, RAT)
//   N = 65, 4 stages: 16x, 2 x 33-tap phases, 65-tap decimators (KLON, FACE)
//   N = 95, 2 stages: 4x, 2 x 48-tap phases, 95-tap decimators (MUFF, OPMUFF)
//
// Delay through the frame: (N - 2)(1 - 2^-k) base-rate samples (each 2x stage delays by
// (N - 1) / 2 samples of its fast side, and each decimator keeps the later sample of its pair):
// 57.1875 for 63 taps at 16x, 59.0625 for 65 taps, 69.75 for 95 taps at 4x. The 16x circuits
// add a whole-sample ring after the frame (13 and 11 samples) to sit within a sample of the
// dry path's 70.
// The filters run in single precision (the shared stages, with the wide dot-product order); the
// core sees doubles. Cost per
// base-rate sample: (2^k - 1) interpolator calls of two phase dot products and (2^k - 1)
// decimator dot products, plus 2^k core calls. Nothing allocates.
#include <cstdint>
#include <utility>

#include "fx/half_band_oversampler.h"

namespace ov {

template <int N, int Stages>
class StompOversampler {
public:
    static constexpr int32_t kTaps = N;
    static constexpr int32_t kStages = Stages;
    static constexpr int32_t kFactor = 1 << Stages;
    static constexpr double kCutoff = 0.22;
    static constexpr double kBeta = 9.0;

    // Designs every stage (the histories are not touched).
    void design() {
        const auto lowpass = designKaiserSinc<static_cast<std::size_t>(N)>(kCutoff, kBeta);
        for (int32_t s = 0; s < Stages; ++s) {
            HalfbandOversampler::splitPhases(up_[s], lowpass);
            down_[s].setTaps(lowpass);
        }
    }

    void reset() {
        for (auto& s : up_) s.reset();
        for (auto& s : down_) s.reset();
    }

    // One base-rate sample through the frame; core(double) -> double runs kFactor times.
    template <class Core>
    double process(double x, Core&& core) {
        float a[kFactor];
        float b[kFactor];
        float* in = a;
        float* out = b;
        in[0] = static_cast<float>(x);
        for (int32_t s = 0, n = 1; s < Stages; ++s, n *= 2) {
            for (int32_t i = 0; i < n; ++i) {
                const HalfbandPair p = up_[s].process(in[i]);
                out[2 * i] = p.even;
                out[2 * i + 1] = p.odd;
            }
            std::swap(in, out);
        }
        for (int32_t i = 0; i < kFactor; ++i) in[i] = static_cast<float>(core(static_cast<double>(in[i])));
        for (int32_t s = 0, n = kFactor / 2; s < Stages; ++s, n /= 2) {
            for (int32_t j = 0; j < n; ++j) out[j] = down_[s].process(in[2 * j], in[2 * j + 1]);
            std::swap(in, out);
        }
        return in[0];
    }

private:
    HalfbandInterpolator<N, WideFirDot> up_[Stages];
    HalfbandDecimator<N, WideFirDot> down_[Stages];
};

}  // namespace ov

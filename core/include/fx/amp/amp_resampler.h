#pragma once
// ov::AmpResampler: the amplifier's 8x resampling pair, the cascade of fx/cascade_oversampler.h
// for 95 taps and three stages (the same stages, designs, make-up delays and sums, so the same
// samples bit for bit), split into its way up and its way down around the preamp's block of
// eight, with the stages' AVX forms (fx/half_band_oversampler.h, fx/sparse_half_band.h: one
// 256-bit register of partial sums, the new samples taken from registers) where the processor
// has AVX: the whole way up and the whole way down each run as one function compiled for AVX.
//
// Per base-rate sample: upsample runs the seven 95-tap interpolator calls (one at 1x, two at
// 2x, four at 4x), downsample the four 23-tap and two 35-tap half-band decimators and the one
// 95-tap decimator. The portable path (any other processor, or setWide(false)) calls the
// stages' own process. Nothing allocates.
#include <cstdint>

#include "dsp/fir_dot.h"
#include "dsp/force_inline.h"
#include "fx/half_band_oversampler.h"
#include "fx/sparse_half_band.h"

namespace ov {

class AmpResampler {
public:
    static constexpr int32_t kTaps = 95;
    static constexpr int32_t kFactor = 8;
    static constexpr double kInnerBeta = 12.0;

    AmpResampler();

    // Designs every stage for a cutoff fraction of the doubled rate and a Kaiser beta (the
    // histories are not touched).
    void design(double cutoff, double beta);
    void reset();

    // One base-rate sample up to eight in time order; eight back down to one.
    void upsample(float x, float (&out)[kFactor]);
    float downsample(const float (&fast)[kFactor]);

    // Whether the AVX path runs; setWide(true) takes it only where the processor has it.
    bool wide() const { return wide_; }
    void setWide(bool wide);

    // The way down taken piece by piece while the preamp makes the eight fast samples, for
    // code compiled for AVX that runs only when wide(): afterFastWide(fast, i, down) once
    // fast[i] is written, for i = 0..7 in order, makes the same calls in the same order as
    // downsample (each pair into the first decimator as soon as it is there), and after i = 7
    // down.out holds the sample downsample would return. Placed between the preamp's solves,
    // this work fills the time they wait on one another.
    struct DownPieces {
        float even = 0.0f;
        float level1[2] = {0.0f, 0.0f};
        float out = 0.0f;
    };
#if defined(OV_WIDE_AVX)
    OV_AVX_FUNCTION OV_FORCE_INLINE void afterFastWide(const float (&fast)[kFactor], int32_t i, DownPieces& down) {
        if ((i & 1) == 0) return;
        const float y = delay(makeUp2_, kMakeUp2, makeUpIndex2_, down2_.processAvx(fast[i - 1], fast[i]));
        if ((i & 2) == 0) {
            down.even = y;
            return;
        }
        const int32_t h = i >> 2;
        down.level1[h] = delay(makeUp1_, kMakeUp1, makeUpIndex1_, down1_.processAvx(down.even, y));
        if (h == 1) down.out = down0_.processAvx(down.level1[0], down.level1[1]);
    }

    // The way up taken piece by piece in the same way, for the next base-rate sample while the
    // preamp solves the current one: upPieceWide(x, i, up, out) for i = 0..6 in order makes the
    // seven interpolator calls of upsample(x, out) in its order, and after i = 6 out holds its
    // eight samples.
    struct UpPieces {
        HalfbandPair level0{0.0f, 0.0f};
        HalfbandPair level1{0.0f, 0.0f};
    };
    OV_AVX_FUNCTION OV_FORCE_INLINE void upPieceWide(float x, int32_t i, UpPieces& up, float (&out)[kFactor]) {
        if (i == 0) {
            up.level0 = up_[0].processAvx(x);
        } else if (i == 1 || i == 4) {
            up.level1 = up_[1].processAvx(i == 1 ? up.level0.even : up.level0.odd);
        } else if (i < 7) {
            // i = 2, 3, 5, 6: out[0..1], out[2..3], out[4..5], out[6..7].
            const int32_t at = i < 4 ? 2 * (i - 2) : 2 * (i - 3);
            const HalfbandPair p = up_[2].processAvx((i == 2 || i == 5) ? up.level1.even : up.level1.odd);
            out[at] = p.even;
            out[at + 1] = p.odd;
        }
    }
#endif

private:
    // The inner decimators (4x to 2x, 8x to 4x) and the output-rate delay each is followed by,
    // so that every level delays as the 95-tap stage would.
    static constexpr int32_t kInner1 = 35;
    static constexpr int32_t kInner2 = 23;
    static constexpr int32_t kMakeUp1 = (kTaps - kInner1) / 4;
    static constexpr int32_t kMakeUp2 = (kTaps - kInner2) / 4;
    using Interpolator = HalfbandInterpolator<kTaps, WideFirDot>;
    using Inner1 = SparseHalfbandDecimator<kInner1>;
    using Inner2 = SparseHalfbandDecimator<kInner2>;

    // Pushes y into a make-up delay and returns the sample it held.
    static float delay(float* line, int32_t length, int32_t& index, float y) {
        const float out = line[index];
        line[index] = y;
        index = index + 1 == length ? 0 : index + 1;
        return out;
    }
    float decimate2(float even, float odd) { return delay(makeUp2_, kMakeUp2, makeUpIndex2_, down2_.process(even, odd)); }
    float decimate1(float even, float odd) { return delay(makeUp1_, kMakeUp1, makeUpIndex1_, down1_.process(even, odd)); }

    void upsamplePortable(float x, float (&out)[kFactor]);
    float downsamplePortable(const float (&fast)[kFactor]);
    // Defined where the build has AVX forms (OV_WIDE_AVX), called only when wide_.
    void upsampleWide(float x, float (&out)[kFactor]);
    float downsampleWide(const float (&fast)[kFactor]);

    // Level 0 (1x to 2x), 1 (2x to 4x), 2 (4x to 8x): all the 95-tap design.
    Interpolator up_[3];
    HalfbandDecimator<kTaps, WideFirDot> down0_;
    Inner1 down1_;
    Inner2 down2_;
    float makeUp1_[kMakeUp1] = {};
    float makeUp2_[kMakeUp2] = {};
    int32_t makeUpIndex1_ = 0;
    int32_t makeUpIndex2_ = 0;
    bool wide_ = false;
};

}  // namespace ov

/*
 * Raises each input sample to eight fast samples through three doubling filters, and brings eight
 * fast samples back to one through three halving filters. Both directions choose between an AVX
 * body and a portable one by the same flag, and every filter carries history from call to call, so
 * blocks must arrive in time order. The filters need design() before their output means anything,
 * and reset() clears their histories without touching the taps.
 */
#include "fx/amp/amp_resampler.h"

#include "dsp/fir_design.h"
#include "dsp/fir_dot.h"

namespace ov {

AmpResampler::AmpResampler() { setWide(true); }

// wide_ holds what useAvx grants, which need not be what the caller asked for.
void AmpResampler::setWide(bool wide) { wide_ = useAvx(wide); }

void AmpResampler::design(double cutoff, double beta) {
    const auto outer = designKaiserSinc<static_cast<std::size_t>(kTaps)>(cutoff, beta);
    // All three doublers share the outer taps, but on the way down only the last halving, down0_,
    // uses them; the two faster ones get their own design.
    for (Interpolator& u : up_) HalfbandOversampler::splitPhases(u, outer);
    down0_.setTaps(outer);
    down1_.design(kInnerBeta);
    down2_.design(kInnerBeta);
}

void AmpResampler::reset() {
    for (Interpolator& u : up_) u.reset();
    down0_.reset();
    down1_.reset();
    down2_.reset();
    // The make-up lines and their indices are filter history too, so they restart together with
    // the filters.
    for (float& v : makeUp1_) v = 0.0f;
    for (float& v : makeUp2_) v = 0.0f;
    makeUpIndex1_ = 0;
    makeUpIndex2_ = 0;
}

void AmpResampler::upsample(float x, float (&out)[kFactor]) {
#if defined(OV_WIDE_AVX)
    if (wide_) {
        upsampleWide(x, out);
        return;
    }
#endif
    upsamplePortable(x, out);
}

float AmpResampler::downsample(const float (&fast)[kFactor]) {
#if defined(OV_WIDE_AVX)
    if (wide_) return downsampleWide(fast);
#endif
    return downsamplePortable(fast);
}

// Depth first, as the cascade runs: each level's pair goes down before the next input.
void AmpResampler::upsamplePortable(float x, float (&out)[kFactor]) {
    const HalfbandPair p0 = up_[0].process(x);
    const float level1[2] = {p0.even, p0.odd};
    int32_t at = 0;
    for (const float v1 : level1) {
        const HalfbandPair p1 = up_[1].process(v1);
        const float level2[2] = {p1.even, p1.odd};
        // With the second v1 and the first v2, at is 4, so this pair lands in out[4] and out[5].
        for (const float v2 : level2) {
            const HalfbandPair p2 = up_[2].process(v2);
            out[at++] = p2.even;
            out[at++] = p2.odd;
        }
    }
}

float AmpResampler::downsamplePortable(const float (&fast)[kFactor]) {
    float level1[2];
    for (int32_t h = 0; h < 2; ++h) {
        // The second half starts at fast[4], so h = 1 reads fast[4] to fast[7].
        const float* f = fast + 4 * h;
        const float even = decimate2(f[0], f[1]);
        const float odd = decimate2(f[2], f[3]);
        level1[h] = decimate1(even, odd);
    }
    return down0_.process(level1[0], level1[1]);
}

#if defined(OV_WIDE_AVX)
OV_AVX_FUNCTION void AmpResampler::upsampleWide(float x, float (&out)[kFactor]) {
    const HalfbandPair p0 = up_[0].processAvx(x);
    const float level1[2] = {p0.even, p0.odd};
    int32_t at = 0;
    for (const float v1 : level1) {
        const HalfbandPair p1 = up_[1].processAvx(v1);
        const float level2[2] = {p1.even, p1.odd};
        for (const float v2 : level2) {
            const HalfbandPair p2 = up_[2].processAvx(v2);
            out[at++] = p2.even;
            out[at++] = p2.odd;
        }
    }
}

OV_AVX_FUNCTION float AmpResampler::downsampleWide(const float (&fast)[kFactor]) {
    float level1[2];
    for (int32_t h = 0; h < 2; ++h) {
        const float* f = fast + 4 * h;
        // Even must run before odd: both push through the same down2_ history and the same make-up
        // line, so swapping them would reorder time.
        const float even = delay(makeUp2_, kMakeUp2, makeUpIndex2_, down2_.processAvx(f[0], f[1]));
        const float odd = delay(makeUp2_, kMakeUp2, makeUpIndex2_, down2_.processAvx(f[2], f[3]));
        level1[h] = delay(makeUp1_, kMakeUp1, makeUpIndex1_, down1_.processAvx(even, odd));
    }
    return down0_.processAvx(level1[0], level1[1]);
}
#endif

}  // namespace ov

/*
 * Designs a 63, 65 or 95 tap kernel from cutoff and beta and hands it to splitPhases together with
 * the interpolator stage of the same length.
 */
#include "fx/half_band_oversampler.h"

namespace ov {

void HalfbandOversampler::design(HalfbandInterpolator<63>& stage, double cutoff, double beta) {
    splitPhases(stage, designKaiserSinc63(cutoff, beta));
}

void HalfbandOversampler::design65(HalfbandInterpolator<65>& stage, double cutoff, double beta) {
    splitPhases(stage, designKaiserSinc65(cutoff, beta));
}

void HalfbandOversampler::design95(HalfbandInterpolator<95>& stage, double cutoff, double beta) {
    splitPhases(stage, designKaiserSinc95(cutoff, beta));
}

}  // namespace ov

/*
 * Adds the bin-by-bin product of two complex spectra onto a running sum, using the kernel width
 * the caller names.
 */
#include "fx/cabinet/spectrum_lanes.h"

#include "spectrum_lanes_x86.h"

namespace ov {

SpectrumLanes bestSpectrumLanes() {
#if defined(OV_WIDE_LANES)
    return hasWideLanes() ? SpectrumLanes::Wide : SpectrumLanes::Pairs;
#else
    return SpectrumLanes::Scalar;
#endif
}

bool spectrumLanesRun(SpectrumLanes lanes) {
    // Relies on the enumerators rising from Scalar through Pairs to Wide.
    return static_cast<int32_t>(lanes) <= static_cast<int32_t>(bestSpectrumLanes());
}

void accumulateSpectrumProduct(double* sum, const double* u, const double* h, int32_t bins, SpectrumLanes lanes) {
    int32_t b = 0;
#if defined(OV_WIDE_LANES)
    // Wide takes bins two at a time: of 5 bins it does 4 and the pair loop the last. Pass Wide
    // only where spectrumLanesRun() allows it.
    if (lanes == SpectrumLanes::Wide) b = spectrum_x86::accumulateWide(sum, u, h, bins);
    if (lanes != SpectrumLanes::Scalar)
        for (; b < bins; ++b) spectrum_x86::accumulatePair(sum + 2 * b, u + 2 * b, h + 2 * b);
#else
    (void)lanes;
#endif
    for (; b < bins; ++b) {
        double* s = sum + 2 * b;
        const double* x = u + 2 * b;
        const double* y = h + 2 * b;
        s[0] += x[0] * y[0] - x[1] * y[1];
        s[1] += x[0] * y[1] + x[1] * y[0];
    }
}

}  // namespace ov

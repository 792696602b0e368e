/*
 * Designs the Kaiser-windowed sinc taps used by the 2x resamplers.
 */
#include "filters/filter_resampler_2x.h"

#include "dsp/fir_design.h"

namespace ov {

std::array<float, kFilterResamplerTaps> designFilterResampler() { return designKaiserSinc23(0.2375, 9.0); }

}  // namespace ov

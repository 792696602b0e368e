/*
 * Runs the signal through two clipping stages, a tone network and a tanh limiter, in that order
 * and at four times the sample rate. process redesigns the tone network when tone or variant
 * changes, then hands the chain to the oversampler.
 */
#include "fx/stomp/muff.h"

#include <algorithm>

namespace ov {

void MuffCircuit::prepare(double rate) {
    rate4_ = 4.0 * rate;
    stageCapG_ = kStageCapG * rate4_;
    allowAvx(true);
    oversampler_.design();
    reset();
}

void MuffCircuit::reset() {
    oversampler_.reset();
    stage1_.reset();
    stage2_.reset();
    tone_.reset();
    // Together with variantFor_ = -1 this forces a redesign at the next sample, which prepare
    // needs after a rate change.
    toneFor_ = -1.0;
    variantFor_ = -1;
    railPrevious_ = 0.0;
}

double MuffCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const MuffVariant& variant = kMuffVariants[c.variant];
    if (!(c.tone == toneFor_) || c.variant != variantFor_) {
        // The clamp keeps both pot parts above zero ohm; tone 1 still leaves 0.1 % of the pot on
        // one side.
        const double t = std::clamp(c.tone, 0.001, 0.999);
        tone_.design({variant.r1Ohm, variant.c2Farad, t * variant.potOhm, variant.c1Farad, 0.0,
                      (1.0 - t) * variant.potOhm, variant.r2Ohm},
                     rate4_);
        toneFor_ = c.tone;
        variantFor_ = c.variant;
    }
    const auto core = [&](double s) {
        const double v1 = stage1_.solve(s, kStageShuntG, stageCapG_, math);
        const double v2 = stage2_.solve(v1, kStageShuntG, stageCapG_, math);
        clips.add(stage1_.conducting || stage2_.conducting);
        const double out = 3.0 * tone_.process(v2);
        const double y = math.adaaTanh(out, railPrevious_, kRailVolts);
        // The limiter works from two successive inputs, so the unlimited value is kept, not y.
        railPrevious_ = out;
        return y;
    };
    const double in = x * variant.inputScale * c.drive;
#if defined(OV_WIDE_AVX)
    if (avx_) return oversampler_.processAvx(in, core);
#endif
    return oversampler_.process(in, core);
}

}  // namespace ov

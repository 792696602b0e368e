#include "fx/stomp/rat.h"

#include <cmath>

namespace ov {

namespace {
constexpr double kClipMark = 0.7071067811865476;  // of the clipping level
}  // namespace

double RatCircuit::filterHz(int32_t variant, double tone) {
    const RatVariant& v = kRatVariants[variant];
    return std::pow(v.toneHzAtOne / v.toneHzAtZero, tone) * v.toneHzAtZero;
}

void RatCircuit::prepare(double rate) {
    rate16_ = 16.0 * rate;
    for (int32_t v = 0; v < kStompVariants; ++v) {
        opAmpK_[v] = onePoleCoefficient(kRatVariants[v].opAmpHz, rate16_);
        slewStep_[v] = kRatVariants[v].slewVoltsPerS / rate16_;
    }
    oversampler_.design();
    reset();
}

void RatCircuit::reset() {
    oversampler_.reset();
    opAmp_.reset();
    clipPrevious_ = 0.0;
    filter_ = {};
    filterTone_ = -1.0;
    filterVariant_ = -1;
    ring_.reset();
}

double RatCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const RatVariant& variant = kRatVariants[c.variant];
    if (!(c.tone == filterTone_) || c.variant != filterVariant_) {
        filterK_ = onePoleCoefficient(filterHz(c.variant, c.tone), rate16_);
        filterTone_ = c.tone;
        filterVariant_ = c.variant;
    }
    opAmp_.k = opAmpK_[c.variant];
    opAmp_.stepLimit = slewStep_[c.variant];
    const double level = variant.clipVolts;
    const double u = oversampler_.process(x * variant.driveScale * c.drive, [&](double s) {
        const double op = opAmp_.process(s, math);
        const double clipped = math.adaaTanh(op, clipPrevious_, level);
        clipPrevious_ = op;
        clips.add(std::fabs(clipped) >= kClipMark * level);
        return filter_.process(clipped, filterK_);
    });
    return ring_.process(u);
}

}  // namespace ov

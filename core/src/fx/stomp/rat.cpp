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
    clipCacheLevel_ = -1.0;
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
    const double in = x * variant.driveScale * c.drive;
    if (math.exact()) {
        clipCacheLevel_ = -1.0;
        return ring_.process(oversampler_.process(in, [&](double s) {
            const double op = opAmp_.process(s, math);
            const double clipped = math.adaaTanh(op, clipPrevious_, level);
            clipPrevious_ = op;
            clips.add(std::fabs(clipped) >= kClipMark * level);
            return filter_.process(clipped, filterK_);
        }));
    }
    // On the tables: adaaTanh's operations with the previous input's log cosh kept.
    const StompTableMath tables;
    const double inverse = 1.0 / level;
    if (!(clipCacheLevel_ == level)) {
        clipPreviousLogCosh_ = tables.logCosh(clipPrevious_ * inverse);
        clipCacheLevel_ = level;
    }
    return ring_.process(oversampler_.process(in, [&](double s) {
        const double op = opAmp_.process(s, tables);
        const double d = op - clipPrevious_;
        const double logCosh = tables.logCosh(op * inverse);
        const double clipped = std::fabs(d) > StompMath::kAdaaTolerance
                                   ? level * level * (logCosh - clipPreviousLogCosh_) / d
                                   : level * tables.tanh(0.5 * (op + clipPrevious_) * inverse);
        clipPrevious_ = op;
        clipPreviousLogCosh_ = logCosh;
        clips.add(std::fabs(clipped) >= kClipMark * level);
        return filter_.process(clipped, filterK_);
    }));
}

}  // namespace ov

#include "fx/stomp/scream.h"

#include <algorithm>

namespace ov {

void ScreamCircuit::prepare(double rate) {
    const double rate16 = 16.0 * rate;
    for (int32_t v = 0; v < kStompVariants; ++v) {
        highpassK_[v] = onePoleCoefficient(kScreamVariants[v].clipHighpassHz, rate16);
        toneK_[v] = onePoleCoefficient(kScreamVariants[v].toneHz, rate);
    }
    capG_ = kCapG * rate16;
    oversampler_.design();
    reset();
}

void ScreamCircuit::reset() {
    oversampler_.reset();
    inputLowpass_ = {};
    feedback_.reset();
    rail_.reset();
    tone_ = {};
    ring_.reset();
}

template <class Math>
double ScreamCircuit::oversampled(double x, double highpassK, Math& math, StompClipCounts& clips) {
    return oversampler_.process(x, [&](double s) {
        const double hp = s - inputLowpass_.process(s, highpassK);
        const double m = feedback_.solve(hp, feedbackG_, capG_, math);
        clips.add(feedback_.conducting);
        return rail_.process(s + m, math);
    });
}

double ScreamCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const ScreamVariant& variant = kScreamVariants[c.variant];
    feedbackG_ = 1.0 / std::max(variant.driveScale * c.drive, 0.02);
    const double highpassK = highpassK_[c.variant];
    // The table mode (the normal one) without the mode test in every read.
    StompTableMath tables;
    const double u = math.exact() ? oversampled(x, highpassK, math, clips) : oversampled(x, highpassK, tables, clips);
    const double low = tone_.process(u, toneK_[c.variant]);
    return ring_.process(low + (u - low) * (1.0 + variant.toneBoost) * c.tone);
}

}  // namespace ov

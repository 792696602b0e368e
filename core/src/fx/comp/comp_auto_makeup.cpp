/*
 * Works out a smoothed gain that brings the output's power back to the input's, held back so that
 * the output's peak stays under a ceiling.
 */
#include "fx/comp/comp_auto_makeup.h"

#include <algorithm>
#include <cmath>

#include "fx/comp/comp_gain_cell.h"

namespace ov {

void CompAutoMakeup::setTimes(double releaseMs, double sampleRate) {
    // Power is averaged over six release times, within 400 to 2000 ms: a release of 100 ms gives
    // 600 ms.
    powerCoef_ = static_cast<float>(dynamics::coefficient(std::clamp(6.0 * releaseMs, 400.0, 2000.0), sampleRate));
    gainCoef_ = static_cast<float>(dynamics::coefficient(20.0, sampleRate));
    peakDecay_ = static_cast<float>(std::exp(-1.0 / (0.5 * sampleRate)));
}

float CompAutoMakeup::update(float inPower, float outPower, float inPeak, float outPeak) {
    // Exact silence leaves powers, peaks and gain as they stand, so a pause doesn't move the
    // makeup.
    if (inPower == 0.0f) return gain_;
    inPower_ = cleanSample(inPower_ + (inPower - inPower_) * powerCoef_);
    outPower_ = cleanSample(outPower_ + (outPower - outPower_) * powerCoef_);
    if (++counter_ >= kTargetInterval) {
        counter_ = 0;
        if (inPower_ > 1e-8f)
            target_ = std::clamp(std::sqrt(inPower_ / std::max(outPower_, 1e-8f)), kMinGain, kMaxGain);
    }
    float g = gain_ + (target_ - gain_) * gainCoef_;
    inPeak_ = cleanSample(std::max(inPeak_ * peakDecay_, inPeak));
    outPeak_ = cleanSample(std::max(outPeak_ * peakDecay_, outPeak));
    // The ceiling is kCeiling or the input's own peak, whichever is larger. A cut lands at once;
    // the rise back goes through gainCoef_.
    const float ceiling = std::max(inPeak_, kCeiling);
    if (outPeak_ * g > ceiling) g = ceiling / std::max(outPeak_, 1e-6f);
    gain_ = std::isfinite(g) ? g : 1.0f;
    return gain_;
}

void CompAutoMakeup::reset() {
    inPower_ = 0.0f;
    outPower_ = 0.0f;
    inPeak_ = 0.0f;
    outPeak_ = 0.0f;
    target_ = 1.0f;
    gain_ = 1.0f;
    counter_ = 0;
}

}  // namespace ov

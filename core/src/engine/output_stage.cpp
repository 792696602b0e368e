#include "engine/output_stage.h"

#include <algorithm>
#include <cstddef>

#include "dsp/zero_scan.h"

namespace ov::output_stage {

float applyGainAndClip(float* samples, int32_t n, float gain, bool clip) {
    // A block of +0 (an idle engine's): every sample becomes the same value and raises no peak
    // (the gain times 0 is 0 in magnitude, or not a number, which is not above 0).
    if (n > 0 && allPositiveZero(samples, static_cast<std::size_t>(n))) {
        float y = gain * 0.0f;
        if (clip) y = softClip(y);
        std::fill(samples, samples + n, y);
        return 0.0f;
    }
    float pre = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float y = gain * samples[i];
        const float a = std::fabs(y);
        if (a > pre) pre = a;
        if (clip) y = softClip(y);
        samples[i] = y;
    }
    return pre;
}

float blockPeak(const float* samples, int32_t n) {
    if (n > 0 && allZero(samples, static_cast<std::size_t>(n))) return 0.0f;
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float a = std::fabs(samples[i]);
        if (a > peak) peak = a;
    }
    return peak;
}

void raisePeaks(OutputPeaks& peaks, float preL, float preR, float postL, float postR) {
    const float fresh[4] = {preL, preR, postL, postR};
    for (int k = 0; k < 4; ++k) peaks.raise(k, fresh[k]);
}

}  // namespace ov::output_stage

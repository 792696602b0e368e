#include "engine/output_stage.h"

namespace ov::output_stage {

float applyGainAndClip(float* samples, int32_t n, float gain, bool clip) {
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

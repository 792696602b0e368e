#include "engine/output_stage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "dsp/zero_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ov::output_stage {
namespace {

// The largest magnitude in the block, 0 at least; a NaN never counts.
float largestMagnitude(const float* samples, int32_t n) {
    float peak = 0.0f;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four running peaks, each taking a magnitude only when it is larger (so a NaN never counts,
    // as below); the largest of the four is the block's, whichever lane holds it.
    const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 lanes = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) lanes = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitudeBits), lanes);
    alignas(16) float four[4];
    _mm_store_ps(four, lanes);
    for (float a : four)
        if (a > peak) peak = a;
#endif
    for (; i < n; ++i) {
        const float a = std::fabs(samples[i]);
        if (a > peak) peak = a;
    }
    return peak;
}

// A block of +0 (an idle engine's) becomes one value throughout and raises no pre-clip peak
// (the gain times 0 is 0 in magnitude, or not a number, which is not above 0).
float silentValue(float gain, bool clip) {
    const float y = gain * 0.0f;
    return clip ? softClip(y) : y;
}

// applyGainAndClip past its check for a block of +0: the gain, the peak of the result, then
// the curve; each sample ends as it did in one pass.
float scaleAndClip(float* samples, int32_t n, float gain, bool clip) {
    for (int32_t i = 0; i < n; ++i) samples[i] = gain * samples[i];
    const float pre = largestMagnitude(samples, n);
    if (clip)
        for (int32_t i = 0; i < n; ++i) samples[i] = softClip(samples[i]);
    return pre;
}

}  // namespace

float applyGainAndClip(float* samples, int32_t n, float gain, bool clip) {
    if (n > 0 && allPositiveZero(samples, static_cast<std::size_t>(n))) {
        std::fill(samples, samples + n, silentValue(gain, clip));
        return 0.0f;
    }
    return scaleAndClip(samples, n, gain, clip);
}

float blockPeak(const float* samples, int32_t n) {
    if (n > 0 && allZero(samples, static_cast<std::size_t>(n))) return 0.0f;
    return largestMagnitude(samples, n);
}

ChannelPeaks finishChannel(float* samples, int32_t n, float gain, bool clip, bool knownPositiveZero) {
    if (n > 0 && (knownPositiveZero || allPositiveZero(samples, static_cast<std::size_t>(n)))) {
        const float y = silentValue(gain, clip);
        const bool positiveZero = std::bit_cast<uint32_t>(y) == 0u;
        if (!positiveZero) std::fill(samples, samples + n, y);
        // The largest magnitude of a block holding y throughout (a NaN never counts).
        const float a = std::fabs(y);
        return {0.0f, a > 0.0f ? a : 0.0f, positiveZero};
    }
    // The block was just found not to be +0 throughout; without the curve the result's largest
    // magnitude is the pre-clip peak already found.
    const float pre = scaleAndClip(samples, n, gain, clip);
    return {pre, clip ? blockPeak(samples, n) : pre, false};
}

void raisePeaks(OutputPeaks& peaks, float preL, float preR, float postL, float postR) {
    const float fresh[4] = {preL, preR, postL, postR};
    for (int k = 0; k < 4; ++k) peaks.raise(k, fresh[k]);
}

}  // namespace ov::output_stage

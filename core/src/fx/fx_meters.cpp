#include "fx/fx_meters.h"

#include <algorithm>
#include <cmath>

#include "fx/fx_rate.h"

namespace ov {

void FxMeters::prepare(double rate) {
    const double fs = effectRate(rate);
    sampleRate = static_cast<float>(fs);
    window = samplesFor(1.0 / 60.0, fs);
    const double periodSeconds = window / std::max(fs, 1.0);
    holdPeriods = static_cast<int32_t>(std::max(1L, std::lround(1.5 / periodSeconds)));
    overPeriods = holdPeriods;
    holdDecay = static_cast<float>(std::pow(10.0, -periodSeconds));
    generation = 0;
    reset();
    FxTelemetrySnapshot first;
    first.sampleRate = sampleRate;
    first.window = window;
    first.enabled = enabled ? 1 : 0;
    const FxSlotOrder shipped;
    for (int32_t i = 0; i < kFxSlotCount; ++i) first.slots[shipped.order[i]].position = i;
    exchange_.write(first);
}

void FxMeters::reset() {
    startPeriod();
    for (auto& a : aux) a[0] = a[1] = a[2] = 0.0f;
    headIn = headOut = 0.0f;
}

// Clears the period's accumulators: peaks, sums, stereo marks, every scope and feedback cell
// (starting at 0, so every column's envelope includes 0), the clocks; sleeping until an active
// sample arrives.
void FxMeters::startPeriod() {
    for (int32_t b = 0; b < kBoundaries; ++b) {
        peak[b][0] = peak[b][1] = 0.0f;
        sumSquares[b][0] = sumSquares[b][1] = 0.0f;
        stereo[b] = false;
    }
    for (int32_t c = 0; c < kScopeColumns; ++c) {
        for (int32_t b = 0; b < kBoundaries; ++b) scopeMin[c][b] = scopeMax[c][b] = 0.0f;
        feedbackMin[c][0] = feedbackMin[c][1] = feedbackMax[c][0] = feedbackMax[c][1] = 0.0f;
    }
    feedbackPeak[0] = feedbackPeak[1] = 0.0f;
    column = 0;
    columnPhase = 0;
    periodCount = 0;
    sleeping = true;
}

void FxMeters::capture(const int32_t order[kFxSlotCount], uint32_t bypassMask) {
    FxTelemetrySnapshot s;
    generation += 1;
    s.sampleRate = sampleRate;
    s.window = window;
    s.generation = generation;
    s.sleeping = sleeping ? 1 : 0;
    s.enabled = enabled ? 1 : 0;
    for (int32_t i = 0; i < kFxSlotCount; ++i) s.slots[order[i]].position = i;
    for (int32_t t = 0; t < kFxSlotCount; ++t) s.slots[t].bypassed = (bypassMask >> t) & 1u;
    if (enabled) {
        s.headIn = std::isfinite(headIn) ? headIn : 0.0f;
        s.headOut = std::isfinite(headOut) ? headOut : 0.0f;
        for (int32_t t = 0; t < kFxSlotCount; ++t)
            for (int32_t k = 0; k < 3; ++k) s.slots[t].aux[k] = aux[t][k];
    }
    exchange_.write(s);

    // The aux block and the head peaks are written fresh before the next capture.
    startPeriod();
}

}  // namespace ov

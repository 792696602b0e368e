#include "filters/filter_impulse_capture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov {

int32_t measureFilterImpulse(FilterProbe& probe, FilterResponseStatus& status) {
    return measureFilterImpulse(probe.bank(), probe, status);
}

int32_t measureFilterImpulse(FilterModel& bank, FilterProbe& probe, FilterResponseStatus& status) {
    double* ir = probe.impulseResponse().data();
    const int32_t W = probe.windowBlocks();
    const int32_t maxLength = std::min(probe.maxLength(), static_cast<int32_t>(probe.impulseResponse().size()));
    // The 2 W most recent block peaks, oldest first.
    double window[64] = {};
    double peak = 0.0, blockPeak = 0.0, level = 0.0;
    int32_t blocks = 0, lastPeakBlock = 0, length = 0;
    bool settled = false;

    for (int32_t k = 1; k <= maxLength; ++k) {
        const float in[2] = {k == 1 ? kFilterProbeImpulse : 0.0f, 0.0f};
        float out = 0.0f;
        bank.process(in, &out);
        const double y = out;
        if (!std::isfinite(y)) {
            status.flags |= FR_NON_FINITE;
            status.irLength = k - 1;
            return 0;
        }
        ir[k - 1] = y;
        length = k;
        peak = std::max(peak, std::fabs(y));
        blockPeak = std::max(blockPeak, std::fabs(y));
        if (k % FilterProbe::kBlock != 0) continue;

        std::copy(window + 1, window + 2 * W, window);
        window[2 * W - 1] = blockPeak;
        ++blocks;
        level = blockPeak;
        const double thisBlock = blockPeak;
        blockPeak = 0.0;
        if (k < 2 * FilterProbe::kBlock) continue;
        // A quiet block ends the capture only past the minimum length: a comb's first echo
        // may come thousands of samples after the impulse (50 ms at 20 Hz), and a response
        // cut before it would be measured flat and called settled.
        if (peak * 1e-5 > thisBlock && k >= probe.minLength()) {
            settled = true;
            break;
        }
        if (thisBlock >= peak) lastPeakBlock = blocks;
        if (blocks >= 2 * W && k >= probe.minLength() && blocks - lastPeakBlock >= 2 * W) {
            const double older = *std::max_element(window, window + W);
            const double newer = *std::max_element(window + W, window + 2 * W);
            level = newer;
            if (older * 0.7 > newer) continue;  // still decaying
            if (peak * 1e-4 > newer) {
                settled = true;
                break;
            }
            if (newer > peak * 0.1) break;  // stalled high: it rings on
        }
    }

    status.irLength = length;
    if (peak <= 0.0) {
        status.flags |= FR_NON_FINITE;
        return 0;
    }
    if (settled) return length;
    if (level > peak * 1e-4) {
        status.flags |= FR_NOT_SETTLED;
        if (level > peak * 0.1) status.flags |= FR_SELF_OSCILLATING;
        const int32_t q = length / 4;
        for (int32_t i = 0; i < q; ++i) ir[length - q + i] *= 0.5 * (1.0 + std::cos(std::numbers::pi * i / q));
    }
    return length;
}

}  // namespace ov

// The synth section's DC blocker on each mix signal: a one-pole high-pass
// y = (x - x1) + R y1 with R = exp(-10 pi / fs) (a 5 Hz corner). With the
// input at exact zero the tail decays by 0.99 per sample and snaps to an
// exact 0 below 1e-9, so silence becomes digital silence. State that is not
// finite is stored as 0, so a NaN burst cannot stick.
#pragma once

#include <cmath>

namespace ov {

struct DcBlocker {
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    static float poleFor(double rate) {
        const double fs = rate > 0.0 && std::isfinite(rate) ? rate : 48000.0;
        return static_cast<float>(std::exp(-10.0 * M_PI / fs));
    }

    float process(float x, float pole) {
        float y;
        if (x == 0.0f && previousInput == 0.0f) {
            y = 0.99f * previousOutput;
            if (y > -1e-9f && y < 1e-9f) y = 0.0f;
        } else {
            y = (x - previousInput) + pole * previousOutput;
            previousInput = std::isfinite(x) ? x : 0.0f;
        }
        previousOutput = std::isfinite(y) ? y : 0.0f;
        return y;
    }

    void reset() { previousInput = previousOutput = 0.0f; }
};

}  // namespace ov

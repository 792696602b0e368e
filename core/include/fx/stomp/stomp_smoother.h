#pragma once
// One smoothed pedal control: a one-pole that moves current toward target by the retain factor
// exp(-1 / max(1, rate x seconds)) per sample and snaps onto the target once the two are closer
// than 1e-12, or once a step no longer moves the value (with a slow smoother and a large target,
// such as a drive of 30, the remaining difference can stall above 1e-12 because the step is
// below the value's rounding), so a settled control always holds its target exactly.
// Cost: a multiply-add and two compares.
#include <algorithm>
#include <cmath>

namespace ov {

struct StompSmoother {
    static constexpr double kSnap = 1e-12;

    double current = 1.0;
    double target = 1.0;
    double retain = 0.0;

    void setTime(double seconds, double rate) { retain = std::exp(-1.0 / std::max(1.0, rate * seconds)); }
    void snap() { current = target; }
    double tick() {
        const double next = target + (current - target) * retain;
        current = (std::fabs(next - target) < kSnap || next == current) ? target : next;
        return current;
    }
};

}  // namespace ov

#pragma once
// The preamp's supply: its rail sags under the stages' plate current and, on two models, the
// grids' bias shifts with it. Once per base-rate sample, from the stages' mean current above
// their quiescent sum, c = max(0, mean - quiescent) (A):
//
//   rail      += (1 - sag x c x Rsag - rail) x (1 - exp(-1 / (rate x tau_sag))), kept in [0.2, 1]
//   biasShift += (-sag x c x Rshift - biasShift) x (1 - exp(-1 / (rate x tau_shift))), in [-3, 0] V
//
// sag is `amp_sag` (0..1; 0 keeps the rail at 1), Rsag and Rshift the model's sag and bias-shift
// resistances (ohm). The stages see supply voltage x rail. Cost: a few multiplies per sample.
#include <algorithm>
#include <cmath>

namespace ov {

struct SupplySag {
    static constexpr double kRailFloor = 0.2;
    static constexpr double kMaxBiasShift = -3.0;

    double rail = 1.0;       // fraction of the supply voltage
    double biasShift = 0.0;  // V, added to the fixed-bias stages' grid bias
    double railCoefficient = 0.0;
    double shiftCoefficient = 0.0;  // 0: the model has no bias shift
    double railOhms = 0.0;
    double shiftOhms = 0.0;

    static double follower(double seconds, double rate) {
        return seconds > 0.0 && rate > 0.0 ? 1.0 - std::exp(-1.0 / (rate * seconds)) : 0.0;
    }

    void reset() {
        rail = 1.0;
        biasShift = 0.0;
    }
    bool shifts() const { return shiftCoefficient > 0.0; }

    // std::clamp(r, kRailFloor, 1) for a finite r, else 1. The preamp's next solve waits on the
    // rail: one inside its bounds (the usual case) is taken as it is by a branch, not through
    // the compares and a select (nor std::clamp's reference, which the optimiser may pass
    // through memory).
    static double railWithin(double r) {
        if (__builtin_expect(r >= kRailFloor && r <= 1.0, 1)) return r;
        if (!std::isfinite(r)) return 1.0;
        return r < kRailFloor ? kRailFloor : 1.0;
    }

    // One base-rate step from the stages' mean current above the quiescent sum.
    void update(double excessCurrent, double sag) {
        const double c = excessCurrent > 0.0 ? excessCurrent : 0.0;
        const double r = rail + (1.0 - sag * c * railOhms - rail) * railCoefficient;
        rail = railWithin(r);
        if (shifts()) {
            const double b = biasShift + (-sag * c * shiftOhms - biasShift) * shiftCoefficient;
            biasShift = std::isfinite(b) ? std::clamp(b, kMaxBiasShift, 0.0) : 0.0;
        }
    }
};

}  // namespace ov

/*
 * Finds the resting plate voltage, cathode voltage and current of a triode stage by Newton
 * iteration on the tube law against its load line. A stage with a cathode resistor is solved for
 * its current, a grounded one for its plate voltage. Each iterate is clamped, so a poor step
 * cannot leave the physical range.
 */
#include "fx/amp/operating_point.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

constexpr double kMinRestPlateVolts = 0.5;

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// v kept in [lo, hi]; a non-finite v (or an empty range) gives lo.
double within(double v, double lo, double hi) {
    if (!(hi >= lo)) return lo;
    return v >= lo ? (v <= hi ? v : hi) : lo;
}

}  // namespace

double solveCathodeCurrent(const TriodeStage& s, double gridVolts, double supply) {
    supply = finiteOr(supply, 0.0);
    const double rk = s.cathodeResistance;
    const double rpk = s.plateResistance + rk;
    // The current at which the resistors would drop the whole supply: 300 V over 100 kohm gives 3
    // mA.
    const double maxCurrent = finiteOr(rpk > 0.0 && supply > 0.0 ? supply / rpk : 0.0, 0.0);
    double current = within(5e-4, 0.0, maxCurrent);
    for (int i = 0; i < 80; ++i) {
        const double vp = std::max(kMinRestPlateVolts, supply - current * rpk);
        const double vg = gridVolts - current * rk;
        const TriodeCurrent law = s.current(vg, vp);
        // On the floor vp no longer moves with the current, so its term leaves the derivative.
        const double plateSlope = vp > kMinRestPlateVolts ? law.dVp * rpk : 0.0;
        const double step = (current - law.current) / (1.0 + law.dVg * rk + plateSlope);
        current = within(current - step, 0.0, maxCurrent);
        // The negated test also stops on a NaN step, after within has already put the current at
        // 0.
        if (!(std::fabs(step) >= 1e-14)) break;
    }
    return within(current, 0.0, maxCurrent);
}

StageOperatingPoint solveOperatingPoint(const TriodeStage& s, double gridVolts, double supply) {
    // A supply that is not finite powers nothing: every node at its floor.
    supply = finiteOr(supply, 0.0);
    const double hi = 2.0 * supply;
    if (s.cathodeResistance > 0.0) {
        const double current = solveCathodeCurrent(s, gridVolts, supply);
        const double plate = within(supply - current * s.plateResistance, kMinRestPlateVolts, hi);
        return {plate, finiteOr(current * s.cathodeResistance, 0.0), current};
    }
    // From here gridVolts plays no part; the grid sits at fixedBias.
    double vp = within(0.6 * supply, kMinRestPlateVolts, hi);
    for (int i = 0; i < 60; ++i) {
        const TriodeCurrent law = s.current(s.fixedBias, vp);
        const double step = (s.plateResistance * law.current + vp - supply) / (s.plateResistance * law.dVp + 1.0);
        vp = within(vp - step, kMinRestPlateVolts, hi);
        if (!(std::fabs(step) >= 1e-13)) break;
    }
    const double current = s.current(s.fixedBias, vp).current;
    // std::max lets a NaN first argument through, so finiteOr has to come after it.
    return {vp, 0.0, finiteOr(std::max(current, 0.0), 0.0)};
}

}  // namespace ov

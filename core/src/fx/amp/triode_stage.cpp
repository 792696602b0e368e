#include "fx/amp/triode_stage.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "fx/amp/grid_current.h"
#include "fx/amp/grounded_pair.h"

namespace ov {

namespace {

constexpr int32_t kGridIterations = 8;
constexpr double kGridTolerance = 1e-9;
constexpr double kPlateTolerance = 1e-6;
constexpr double kCurrentTolerance = 1e-12;
using triode_detail::kMinPlateVolts;

}  // namespace

namespace triode_detail {

double solveGrid(double previous, double target, double rg) {
    double v = previous;
    for (int32_t i = 0; i < kGridIterations; ++i) {
        const GridCurrent g = gridCurrentOverStep(previous, v);
        const double step = (rg * g.current + v - target) / (rg * g.slope + 1.0);
        v -= step;
        if (!(std::fabs(step) >= kGridTolerance)) break;
    }
    return v;
}

StageOutput groundedPlate(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats) {
    const double hi = 2.0 * supply;
    double evaluatedAt = r;
    TriodeCurrent ip{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.plateIterations; ++i) {
        ip = s.current(s.gridVoltage, r);
        evaluatedAt = r;
        const double t = (s.plateResistance * ip.current + r - supply) / (s.plateResistance * ip.dVp + 1.0);
        r = std::clamp(r - t, kMinPlateVolts, hi);
        if (!(std::fabs(t) >= kPlateTolerance)) break;
    }
    return groundedFinish(s, r, evaluatedAt, ip, tier, stats);
}

}  // namespace triode_detail

StageOutput stageGrounded(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    if (s.cathodeResistance > 0.0) return stageCathode(s, drive, supply, tier, stats);
    return triode_detail::groundedPlate(s, triode_detail::groundedStart(s, drive, supply, tier), supply, tier, stats);
}

void stageGroundedPair(TriodeStage& a, double driveA, TriodeStage& b, double driveB, double supply,
                       const StageTier& tier, StageStats& stats, StageOutput& outA, StageOutput& outB) {
    GroundedPair(a, b, supply, tier).solve(driveA, driveB, stats, outA, outB);
}

StageOutput stageCathode(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    const double target = drive + s.gridDcOffset;
    const double previousGrid = s.gridVoltage;
    const double rk = s.cathodeResistance;
    const double rpk = s.plateResistance + rk;
    const double maxCurrent = supply > 0.0 ? supply / rpk : 0.0;
    double v = previousGrid;
    double ip = s.plateCurrent;
    TriodeCurrent law{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.cathodeIterations; ++i) {
        const GridCurrent g = gridCurrentOverStep(previousGrid, v);
        const double vpk = std::max(kMinPlateVolts, supply - ip * rpk);
        law = s.current(v, vpk);
        const double gridLoad = s.gridResistance * g.slope + 1.0;
        const double plateLoad = law.dVp * rpk + 1.0;
        const double residual = rk * ip + v + s.gridResistance * g.current - target;
        const double mismatch = ip - law.current;
        const double d = -law.dVg * rk - gridLoad * plateLoad;
        const double currentStep = (gridLoad * mismatch + residual * law.dVg) / d;
        const double gridStep = (residual * plateLoad - mismatch * rk) / d;
        ip = std::clamp(ip + currentStep, 0.0, maxCurrent);
        v += gridStep;
        if (!(std::fabs(currentStep) >= kCurrentTolerance) && !(std::fabs(gridStep) >= kGridTolerance)) break;
    }
    s.gridVoltage = cleanState(v);
    s.plateCurrent = std::isfinite(ip) ? cleanState(ip) : 0.0;
    stats.add(s.gridVoltage > kGridConductionVolts || s.plateCurrent <= 0.0);

    const double out = s.cathodeOutput ? s.plateCurrent * rk - s.quiescentCathode
                                       : supply - s.plateCurrent * s.plateResistance - s.quiescentPlate;
    return {std::isfinite(out) ? out : 0.0, s.plateCurrent};
}

}  // namespace ov

#include "fx/amp/triode_stage.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "fx/amp/grid_current.h"
#include "fx/amp/grounded_pair.h"

namespace ov {

namespace {

constexpr int32_t kGridIterations = 8;

}  // namespace

namespace triode_detail {

double solveGrid(double previous, double target, double rg) {
    double v = previous;
    const double atPrevious = gridCurrentIntegral(previous);
    for (int32_t i = 0; i < kGridIterations; ++i) {
        const double d = v - previous;
        double step;
        if (d > 1e-6 || d < -1e-6) {
            // The step (Rg q + v - a) / (Rg q' + 1) with the averaged current q = A / d (A the
            // integral's change over the step) and its slope q' = (i(v) - q) / d, both sides
            // multiplied by d^2: one division on the iteration's chain instead of three.
            const double area = gridCurrentIntegral(v) - atPrevious;
            const double d2 = d * d;
            step = (rg * area * d + (v - target) * d2) / (rg * (gridCurrent(v) * d - area) + d2);
        } else {
            const GridCurrent g = gridCurrentOverStep(previous, v);
            step = (rg * g.current + v - target) / (rg * g.slope + 1.0);
        }
        v -= step;
        if (!(std::fabs(step) >= kGridTolerance)) break;
    }
    return v;
}

StageOutput groundedPlate(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats) {
    return groundedPlateInline(s, r, supply, tier, stats);
}

StageOutput stageCathodeAnyRail(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    return stageCathodeSteps<false>(s, drive, supply, tier, stats);
}

StageOutput groundedPlateAnyRail(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats) {
    return groundedPlateSteps<false>(s, r, supply, tier, stats);
}

}  // namespace triode_detail

StageOutput stageGrounded(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    return stageGroundedInline(s, drive, supply, tier, stats);
}

void stageGroundedPair(TriodeStage& a, double driveA, TriodeStage& b, double driveB, double supply,
                       const StageTier& tier, StageStats& stats, StageOutput& outA, StageOutput& outB) {
    GroundedPair pair(a, b, supply, tier);
    pair.solve(driveA, driveB, stats, outA, outB);
    pair.flush(stats);
}

StageOutput stageCathode(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    return triode_detail::stageCathodeInline(s, drive, supply, tier, stats);
}

}  // namespace ov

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
    for (int32_t i = 0; i < kGridIterations; ++i) {
        const GridCurrent g = gridCurrentOverStep(previous, v);
        const double step = (rg * g.current + v - target) / (rg * g.slope + 1.0);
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

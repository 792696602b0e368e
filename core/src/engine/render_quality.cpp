/*
 * Turns the quality parameters into a tier, and a tier with the host rate into a factor of 1 or 2.
 * Between competing settings the higher stamp decides, so results depend on stamps as well as
 * values.
 */
#include "engine/render_quality.h"

#include <algorithm>

namespace ov::render_quality {

int32_t readChoice(const Params& params, int32_t index, int32_t maxValue) {
    const auto v = static_cast<int32_t>(params.get(index) + 0.5f);
    return std::clamp(v, 0, maxValue);
}

int32_t effectiveQuality(const Params& params, const ParamIndices& ix) {
    // On equal stamps pRenderQuality_ decides.
    if (params.stamp(ix.pEngineQuality_) > params.stamp(ix.pRenderQuality_))
        return params.get(ix.pEngineQuality_) < 0.5f ? 0 : 2;
    return readChoice(params, ix.pRenderQuality_, kTierCount - 1);
}

int32_t followQuality(const Params& params, const ParamIndices& ix, int32_t qualityIndex) {
    // There is one choice more than there are tiers: 0 follows the effective quality, and 3 means
    // tier 2.
    const int32_t q = readChoice(params, qualityIndex, kTierCount);
    return q == 0 ? effectiveQuality(params, ix) : q - 1;
}

int32_t filterQuality(const Params& params, const ParamIndices& ix, int32_t slot) {
    const int32_t s = std::clamp(slot, 0, 1);
    const int32_t solver = s == 0 ? ix.pSolver_ : ix.pSolver2_;
    const int32_t quality = s == 0 ? ix.pFilter1Quality_ : ix.pFilter2Quality_;
    const uint64_t solverStamp = params.stamp(solver);
    // The solver must be strictly newer than all three quality settings; on a tie they decide.
    if (solverStamp > params.stamp(ix.pEngineQuality_) && solverStamp > params.stamp(ix.pRenderQuality_) &&
        solverStamp > params.stamp(quality))
        return readChoice(params, solver, kTierCount - 1);
    return followQuality(params, ix, quality);
}

uint64_t latestQualityStamp(const Params& params, const ParamIndices& ix) {
    const int32_t order[] = {ix.pEngineQuality_,  ix.pRenderQuality_,  ix.pSolver_,
                             ix.pSolver2_,        ix.pFilter1Quality_, ix.pFilter2Quality_,
                             ix.pShaperQuality_,  ix.pStompQuality_,   ix.pAmpQuality_};
    uint64_t m = 0;
    for (int32_t i : order) m = std::max(m, params.stamp(i));
    return m;
}

int32_t factorFor(int32_t tier, double hostRate) {
    if (tier <= 0) return 1;
    if (tier >= 4) return 2;
    // Tiers 1 to 3 depend on the rate: 2 at 48000, 1 at 96000.
    return hostRate < 96000.0 ? 2 : 1;
}

}  // namespace ov::render_quality

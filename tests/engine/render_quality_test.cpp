// Quality tier rules: the most recently set of the related parameters wins.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/render_quality.h"

namespace render_quality_test {

namespace {

using namespace ov::render_quality;

// Exercises the tier rules as plain functions over a real engine's parameters, without rendering.
// Each test gets a fresh fixture and so starts from the defaults, and from there the order of the
// set calls matters as much as the values, because the rules compare how recently parameters were
// set.
class RenderQuality : public ::testing::Test {
protected:
    // Must stay the first member: members initialise in declaration order, and the two references
    // below are bound through this pointer.
    std::unique_ptr<ov::Engine> engine = std::make_unique<ov::Engine>();
    Params& p = engine->params();
    const ov::ParamIndices& ix = engine->indices();
};

TEST_F(RenderQuality, FactorPerTierAndHostRate) {
    struct Row {
        int32_t tier;
        double rate;
        int32_t factor;
    };
    // The factor depends on both columns: tier 2 doubles 48000 and 88200 but leaves 96000 alone,
    // while tier 4 still doubles 192000.
    const Row rows[] = {{2, 48000.0, 2}, {2, 96000.0, 1}, {2, 88200.0, 2}, {2, 192000.0, 1},
                        {0, 48000.0, 1}, {4, 192000.0, 2}, {3, 48000.0, 2}, {1, 96000.0, 1}};
    for (const Row& r : rows) EXPECT_EQ(factorFor(r.tier, r.rate), r.factor) << r.tier << " @ " << r.rate;
}

TEST_F(RenderQuality, LegacyGlobalChoiceWinsWhenNewer) {
    EXPECT_EQ(effectiveQuality(p, ix), 2);  // defaults: STUDIO
    p.set(ix.pRenderQuality_, 4.0f);
    EXPECT_EQ(effectiveQuality(p, ix), 4);
    p.set(ix.pEngineQuality_, 0.0f);  // LIVE, set later
    EXPECT_EQ(effectiveQuality(p, ix), 0);
    p.set(ix.pRenderQuality_, 3.0f);
    EXPECT_EQ(effectiveQuality(p, ix), 3);
    // The legacy value is mapped, not used directly as a tier: 1 gives tier 2, while 0 above gives
    // tier 0.
    p.set(ix.pEngineQuality_, 1.0f);  // STUDIO
    EXPECT_EQ(effectiveQuality(p, ix), 2);
}

TEST_F(RenderQuality, FilterTierFromSolverOrSlotQuality) {
    p.set(ix.pRenderQuality_, 4.0f);
    EXPECT_EQ(filterQuality(p, ix, 0), 4);  // FOLLOW
    p.set(ix.pSolver_, 3.0f);              // legacy "MASTER" is tier 3
    EXPECT_EQ(filterQuality(p, ix, 0), 3);
    EXPECT_EQ(filterQuality(p, ix, 1), 4);  // slot 2 unaffected
    // Slot choices sit one above the tier they select: 1 gives tier 0 here, and 5 gives tier 4 for
    // the amplifier below.
    p.set(ix.pFilter1Quality_, 1.0f);       // ECO, set after the solver
    EXPECT_EQ(filterQuality(p, ix, 0), 0);
    EXPECT_EQ(filterQuality(p, ix, 7), filterQuality(p, ix, 1));  // slot clamped
    p.set(ix.pAmpQuality_, 5.0f);
    EXPECT_EQ(followQuality(p, ix, ix.pAmpQuality_), 4);
    EXPECT_EQ(followQuality(p, ix, ix.pStompQuality_), 4);  // FOLLOW -> global
}

TEST_F(RenderQuality, LatestStampCoversAllNine) {
    const uint64_t before = latestQualityStamp(p, ix);
    p.set(ix.pCutoff_, 100.0f);
    EXPECT_EQ(latestQualityStamp(p, ix), before);
    for (int32_t index : {ix.pEngineQuality_, ix.pRenderQuality_, ix.pSolver_, ix.pSolver2_, ix.pFilter1Quality_,
                          ix.pFilter2Quality_, ix.pShaperQuality_, ix.pStompQuality_, ix.pAmpQuality_}) {
        // Each set is the newest so far, so a parameter missing from the stamp calculation would
        // leave the previous stamp in place and fail the comparison.
        p.set(index, 1.0f);
        EXPECT_EQ(latestQualityStamp(p, ix), p.stamp(index));
    }
}

}  // namespace

}  // namespace render_quality_test

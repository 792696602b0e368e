// The pull's gate: nothing happens while the registry is unchanged; a real change costs
// exactly one full pull; route edits and prepare force one; the quality parameters alone
// never do. And the full pull allocates nothing.
#include "support/allocation_counter.h"
#include "support/engine_rig.h"

namespace pull_gate_test {

namespace {

using ovtest::Rig;

TEST(PullGate, UnchangedValuesCauseNoPullAndAChangeCausesExactlyOne) {
    Rig rig;
    rig.render();
    const uint64_t base = rig.engine().pullCount();

    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), base) << "an idle block pulls";

    rig.set("cutoff", rig.get("cutoff"));  // same value: stamp moves, counter does not
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), base);

    rig.set("cutoff", 1234.0f);
    EXPECT_EQ(rig.engine().pullCount(), base) << "ov_set_param pulled by itself";
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), base + 1);
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), base + 1);
}

// A pull gives the voices their settings again only when a value they take moved: a mark
// left in a voice's bases survives a moved effect or mapper value, and is overwritten by a
// moved voice parameter or a forced pull.
TEST(PullGate, TheVoicesAreAppliedOnlyWhenWhatTheyTakeMoved) {
    struct Case {
        const char* what;
        void (*change)(Rig&);
        bool applied;
    };
    const Case cases[] = {
        {"an effect value", [](Rig& r) { r.set("modfx_feedback", 0.3f); }, false},
        {"a mapper value", [](Rig& r) { r.set("map_v20", 0.5f); }, false},
        {"the cutoff", [](Rig& r) { r.set("cutoff", 1234.0f); }, true},
        {"the filter balance itself", [](Rig& r) { r.set("filter_balance", 0.25f); }, true},
        {"a route edit forces a pull", [](Rig& r) { ov_set_mod_route(r.api(), 3, 0, 30); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.render();
        float& mark = rig.voice(5).destinationBases().filterBalance;
        mark = 123.0f;
        c.change(rig);
        rig.render();
        EXPECT_EQ(mark != 123.0f, c.applied);
        if (c.applied) {
            EXPECT_EQ(mark, rig.get("filter_balance"));
        }
    }
}

TEST(PullGate, RouteEditsAndPrepareForceOnePull) {
    Rig rig;
    rig.render();
    uint64_t n = rig.engine().pullCount();

    ASSERT_TRUE(ov_set_mod_route(rig.api(), 3, 0, 30));
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), n + 1);
    n = rig.engine().pullCount();

    ov_clear_mod_route(rig.api(), 3);
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), n + 1);
    n = rig.engine().pullCount();

    ov_prepare(rig.api(), 44100.0);
    EXPECT_GE(rig.engine().pullCount(), n + 1);
    n = rig.engine().pullCount();
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), n);
}

TEST(PullGate, QualityParametersNeverPullBySetParamAndPullOthersPullAtOnce) {
    // At 96 kHz every tier below MASTER runs at the host rate, so no row moves the oversampling
    // factor (which forces a pull of its own, below). The targets of the legacy aliases are off
    // their defaults, so `engine_quality` and the solvers migrate nothing.
    Rig rig(96000.0);
    rig.set("render_quality", 1.0f).set("filter1_quality", 2.0f).set("filter2_quality", 2.0f);
    rig.render();
    struct Row {
        const char* id;
        float value;
        uint64_t pulls;  // at once, and none in the blocks after
    };
    const Row rows[] = {{"engine_quality", 0.0f, 0}, {"render_quality", 3.0f, 0}, {"solver", 3.0f, 0},
                        {"solver2", 0.0f, 0},        {"shaper_quality", 2.0f, 0}, {"stomp_quality", 3.0f, 0},
                        {"amp_quality", 1.0f, 0},    {"filter1_quality", 4.0f, 0}, {"filter2_quality", 1.0f, 0},
                        {"cutoff", 700.0f, 1}};
    for (const Row& r : rows) {
        const int32_t index = rig.index(r.id);
        ASSERT_NE(rig.params().get(index), r.value) << r.id;
        const uint64_t n = rig.engine().pullCount();
        rig.engine().setParamAndPull(index, r.value);
        EXPECT_EQ(rig.params().get(index), r.value) << r.id;
        EXPECT_EQ(rig.engine().pullCount(), n + r.pulls) << r.id;
        rig.render();
        rig.render();
        EXPECT_EQ(rig.engine().pullCount(), n + r.pulls) << r.id << " pulled in a later block";
    }
    EXPECT_EQ(rig.engine().synth().qualityTier(), 3);
    EXPECT_DOUBLE_EQ(rig.voice(0).filterSlot1().bank().ladder().cutoff(), 700.0);
}

TEST(PullGate, AnOversamplingFactorChangeForcesOnePull) {
    Rig rig;  // 48 kHz: ECO runs at the host rate, the other tiers at twice it
    rig.render();
    struct Row {
        float tier;
        int32_t factor;
        uint64_t pulls;
    };
    const Row rows[] = {{1.0f, 2, 0}, {0.0f, 1, 1}, {0.0f, 1, 0}, {3.0f, 2, 1}, {4.0f, 2, 0}, {0.0f, 1, 1}};
    for (const Row& r : rows) {
        const uint64_t n = rig.engine().pullCount();
        rig.engine().setParamAndPull(rig.index("render_quality"), r.tier);
        rig.render();
        EXPECT_EQ(rig.engine().synth().factor(), r.factor) << r.tier;
        EXPECT_EQ(rig.engine().pullCount(), n + r.pulls) << r.tier;
        rig.render();
        EXPECT_EQ(rig.engine().pullCount(), n + r.pulls) << r.tier << " pulled again";
    }
}

TEST(PullGate, AFullPullAllocatesNothing) {
    Rig rig;
    ov_note_on(rig.api(), 60, 0.8f, 0);
    rig.render();
    // Touch a structural setting too, so rewiring and model changes run under the counter.
    const char* ids[] = {"cutoff", "filter_model", "osc2_fm_in", "filter_slope", "lfo_shape", "tuning_semis", "comp_sat",
                         "tape_note", "osc1_wave", "outb_level"};
    const float values[] = {321.0f, 3.0f, 2.0f, 9.0f, 6.0f, 3.0f, 0.5f, 4.0f, 1.0f, 0.5f};
    for (size_t k = 0; k < std::size(ids); ++k) rig.set(ids[k], values[k]);
    const uint64_t before = rig.engine().pullCount();
    const ovtest::AllocationScope allocations;
    rig.engine().applyParams();
    const std::size_t allocated = allocations.count();
    EXPECT_EQ(rig.engine().pullCount(), before + 1);
    EXPECT_EQ(allocated, 0u);
}

}  // namespace

}  // namespace pull_gate_test

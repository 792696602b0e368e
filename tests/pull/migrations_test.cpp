// Legacy parameters fold into their successors at the next block, once per setting, and the
// five shortcut pairs mirror into route slots.
#include "support/engine_rig.h"
#include "voice/mod_matrix.h"

namespace migrations_test {

namespace {

using ovtest::Rig;

// The route held by slot `slot`, or null.
const ov::ModRoute* routeAt(Rig& rig, int32_t slot, uint16_t destination) {
    // The search goes by destination and yields the first match in matrix order. The pointer
    // refers into the live matrix, so the tests look the route up again after each further render.
    const ov::ModMatrix& m = rig.engine().synth().modMatrix();
    for (int32_t r = 0; r < m.count(); ++r)
        if (m.route(r).destination == destination) return &m.route(r);
    (void)slot;
    return nullptr;
}

// Slots count from 0 but the parameter ids from 1: slot 0 reads mod1_depth, slot 1 reads
// mod2_depth.
std::string depthId(int32_t slot) { return "mod" + std::to_string(slot + 1) + "_depth"; }

TEST(LegacyEnsemble, TakesOverAnUntouchedModulationSlotAndSwapsThePositions) {
    Rig rig;
    rig.set("ens_rate", 0.7f).set("ens_depth", 0.4f).set("ens_feedback", 0.3f).set("ens_mix", 0.6f).set("ens_spread", 0.8f);
    // Both positions are read before the block runs, because the takeover exchanges them and the
    // old values are needed to prove it.
    const float ensPos = rig.get("ens_pos");
    const float modPos = rig.get("modfx_pos");
    rig.set("ens_on", 1.0f);
    rig.render();
    EXPECT_EQ(rig.get("modfx_on"), 1.0f);
    EXPECT_EQ(rig.get("modfx_mode"), 3.0f);
    EXPECT_FLOAT_EQ(rig.get("modfx_rate"), rig.get("ens_rate"));
    EXPECT_FLOAT_EQ(rig.get("modfx_depth"), 0.4f);
    EXPECT_FLOAT_EQ(rig.get("modfx_feedback"), 0.3f);
    EXPECT_FLOAT_EQ(rig.get("modfx_mix"), 0.6f);
    EXPECT_FLOAT_EQ(rig.get("modfx_spread"), 0.8f);
    EXPECT_EQ(rig.get("modfx_pos"), ensPos);
    EXPECT_EQ(rig.get("ens_pos"), modPos);
    EXPECT_EQ(rig.get("ens_on"), 0.0f);
    EXPECT_FALSE(rig.engine().fxSettings().ensemble.bypassed);

    // Its own reset does not trigger it again: a second block changes nothing.
    const uint64_t n = rig.engine().pullCount();
    rig.render();
    EXPECT_EQ(rig.engine().pullCount(), n);
}

TEST(LegacyEnsemble, IsDroppedWhenTheModulationSlotIsInUse) {
    Rig rig;
    rig.set("modfx_on", 1.0f).set("modfx_mode", 1.0f);
    // This block settles the slot as in use before the legacy switch arrives; without it both
    // changes would reach the same block.
    rig.render();
    rig.set("ens_on", 1.0f);
    rig.render();
    EXPECT_EQ(rig.get("modfx_mode"), 1.0f);
    // The switch is cleared although nothing was taken over, so a dropped request does not linger
    // until the slot is free.
    EXPECT_EQ(rig.get("ens_on"), 0.0f);
}

TEST(LegacyWahVoice, ResistanceBecomesResonanceOnTheVocalModelOnly) {
    struct Row {
        float ohms;
        float model;
        float reso;  // < 0: unchanged
    };
    // The model 0 rows pin a curve: a straight line from 22000 to 100000 would put 27000 near
    // 0.27, not 0.757628.
    const Row rows[] = {{22000.0f, 0.0f, 0.0f}, {100000.0f, 0.0f, 4.2f}, {27000.0f, 0.0f, 0.757628f}, {50000.0f, 1.0f, -1.0f}};
    for (const Row& r : rows) {
        Rig rig;
        rig.set("wah_model", r.model);
        // Read after the model is set and before the resistance, so a difference can only come
        // from the migration.
        const float before = rig.get("wah_reso");
        rig.set("wah_voice", r.ohms);
        rig.render();
        if (r.reso < 0.0f)
            EXPECT_EQ(rig.get("wah_reso"), before) << r.ohms;
        else
            EXPECT_NEAR(rig.get("wah_reso"), r.reso, 1e-5) << r.ohms;
        // The legacy value returns to its default in every row, even for model 1, where the
        // resonance ignores it.
        EXPECT_EQ(rig.get("wah_voice"), rig.def("wah_voice")) << r.ohms;
    }
}

TEST(ShortcutRoutes, VcaCvSourceCreatesAUnitRouteInTheLowestFreeSlot) {
    Rig rig;
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, 1, 30));  // slot 0 taken
    rig.set("vca1_cv", 1.0f);                             // LFO 1
    rig.render();
    const ov::ModRoute* r = routeAt(rig, 1, 206);
    ASSERT_NE(r, nullptr);
    // The shortcut's source 1 is the route's source 0.
    EXPECT_EQ(r->source, 0);
    // The parameter and the live route must agree within the same block, so the migration cannot
    // write only one of them.
    EXPECT_FLOAT_EQ(rig.get(depthId(1).c_str()), 15.0f);
    EXPECT_FLOAT_EQ(r->depth, 15.0f);
    EXPECT_EQ(rig.get("vca1_cv"), 0.0f);
}

TEST(ShortcutRoutes, CabinetSizeSourceMapsTheBusListAndNegatesItsDepth) {
    Rig rig;
    rig.set("cab_size_mod_depth", 1.0f).set("cab_size_mod_src", 2.0f);  // MOD WHEEL
    rig.render();
    const ov::ModRoute* r = routeAt(rig, 0, 46);
    ASSERT_NE(r, nullptr);
    // This list has its own mapping: 2 becomes route source 8, not 1 as subtracting one would
    // give.
    EXPECT_EQ(r->source, 8);
    EXPECT_NEAR(r->depth, -3.75f, 1e-5);
    EXPECT_EQ(rig.get("cab_size_mod_src"), rig.def("cab_size_mod_src"));
    EXPECT_EQ(rig.get("cab_size_mod_depth"), rig.def("cab_size_mod_depth"));
}

TEST(ShortcutRoutes, ADepthChangeAloneKeepsTheRoutesSource) {
    Rig rig;
    rig.set("outa_pan_src", 3.0f).set("outa_pan_depth", 0.5f);  // Env 2
    rig.render();
    const ov::ModRoute* r = routeAt(rig, 0, 204);
    ASSERT_NE(r, nullptr);
    // Copied by value, since the next render may change the route behind the pointer.
    const uint16_t source = r->source;
    rig.set("outa_pan_depth", 0.8f);
    rig.render();
    r = routeAt(rig, 0, 204);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->source, source);
    // Pan depths scale by 1 / 0.13333334, or 7.5, so 0.8 becomes 6.0.
    EXPECT_NEAR(r->depth, 0.8f / 0.13333334f, 1e-4);
}

TEST(ShortcutRoutes, SourceOffKeepsTheRouteSilentInItsSlot) {
    Rig rig;
    rig.set("outb_pan_src", 1.0f).set("outb_pan_depth", 0.4f);  // LFO 1
    rig.render();
    const ov::ModRoute* r = routeAt(rig, 0, 205);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->source, 0);
    // The same pan scale: 0.4 * 7.5 = 3.0.
    EXPECT_NEAR(rig.get(depthId(0).c_str()), 3.0f, 1e-4);
    rig.set("outb_pan_src", 2.0f);  // a new source alone re-points the same slot
    rig.render();
    r = routeAt(rig, 0, 205);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->source, 1);
    rig.set("outb_pan_src", 2.0f).set("outb_pan_depth", 0.0f);  // depth to 0: the slot goes quiet
    rig.render();
    r = routeAt(rig, 0, 205);
    // The route must still be found: zero depth silences it without freeing its slot.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(rig.get(depthId(0).c_str()), 0.0f);
    EXPECT_EQ(r->depth, 0.0f);
}

TEST(ShortcutRoutes, AFullRouteTableLeavesTheLegacyPairAlone) {
    Rig rig;
    for (int32_t s = 0; s < 64; ++s) ASSERT_TRUE(ov_set_mod_route(rig.api(), s, 1, 30)) << s;
    rig.set("vca2_cv", 4.0f);
    rig.render();
    // With no slot to move into, the setting keeps its value instead of being reset as in the
    // successful case.
    EXPECT_EQ(rig.get("vca2_cv"), 4.0f);
    EXPECT_EQ(routeAt(rig, 0, 207), nullptr);
}

TEST(LegacyQuality, SolverMasterSetsAnUntouchedFilterQuality) {
    Rig rig;
    rig.set("solver", 3.0f);
    rig.render();
    // The two scales differ: solver 3 lands on filter quality 5.
    EXPECT_EQ(rig.get("filter1_quality"), 5.0f);

    Rig chosen;
    chosen.set("filter2_quality", 2.0f);
    // The quality is moved off its default in an earlier block, so the solver change meets a value
    // already chosen and must leave it at 2.
    chosen.render();
    chosen.set("solver2", 3.0f);
    chosen.render();
    EXPECT_EQ(chosen.get("filter2_quality"), 2.0f);
}

}  // namespace

}  // namespace migrations_test

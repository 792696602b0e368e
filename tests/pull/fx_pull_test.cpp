// The effects half of the pull: settings records and the chain's own settings.
#include "support/engine_rig.h"

namespace fx_pull_test {

namespace {

using ovtest::Rig;

// Note 9 lasts one beat, note 6 half a beat and note 4 a third: at 90 bpm a beat is 666.7 ms, so
// note 4 gives 222.2 ms. At 20 bpm a beat would be 3000 ms, but the expected time is held to 1500
// ms.
TEST(FxPull, TapeSyncedTimeFollowsTempoAndNote) {
    struct Row {
        float bpm;
        float note;
        double ms;
    };
    const Row rows[] = {{120.0f, 9.0f, 500.0}, {20.0f, 9.0f, 1500.0}, {120.0f, 6.0f, 250.0}, {90.0f, 4.0f, 60000.0 / 90.0 / 3.0}};
    for (const Row& r : rows) {
        Rig rig;
        rig.set("tempo_source", 1.0f).set("tempo", r.bpm).set("tape_note", r.note);
        rig.render();
        EXPECT_NEAR(rig.engine().fxSettings().tape.syncedTimeMs, r.ms, 1e-6) << r.bpm << " " << r.note;
    }
}

// Both points fit 1 / (1 + amount). The second one runs on the same engine, so the factor must
// also return to exactly neutral once the saturation goes back to 0.
TEST(FxPull, CompressorSaturationNormalisation) {
    Rig rig;
    rig.set("comp_sat", 0.5f);
    rig.render();
    EXPECT_FLOAT_EQ(rig.engine().fxSettings().comp.satNormalisation, 1.0f / 1.5f);
    rig.set("comp_sat", 0.0f);
    rig.render();
    EXPECT_FLOAT_EQ(rig.engine().fxSettings().comp.satNormalisation, 1.0f);
}

// Reads the values back from the compressor itself, so a record that is filled but not handed over
// fails here. Each row gets a fresh engine, and thus does not depend on the rows before it.
TEST(FxPull, CompressorTakesItsRecordOnEveryPull) {
    struct Row {
        const char* id;
        float value;
        float (*read)(const ov::Comp&);
        float expected;
    };
    const Row rows[] = {
        {"comp_on", 1.0f, [](const ov::Comp& c) { return float(!c.isOff()); }, 1.0f},
        {"comp_model", 2.0f, [](const ov::Comp& c) { return float(c.model()); }, 2.0f},
        {"comp_thresh", -30.0f, [](const ov::Comp& c) { return c.thresholdDb(); }, -30.0f},
        {"comp_ratio", 6.0f, [](const ov::Comp& c) { return c.ratio(); }, 6.0f},
        {"comp_attack", 3.0f, [](const ov::Comp& c) { return c.attackMs(); }, 3.0f},
        {"comp_release", 700.0f, [](const ov::Comp& c) { return c.releaseMs(); }, 700.0f},
        {"comp_makeup", 6.0f, [](const ov::Comp& c) { return c.makeupDb(); }, 6.0f},
        {"comp_mix", 0.4f, [](const ov::Comp& c) { return c.mix(); }, 0.4f},
        {"comp_multiband", 1.0f, [](const ov::Comp& c) { return float(c.multiband()); }, 1.0f},
        {"comp_mb_depth", 0.3f, [](const ov::Comp& c) { return c.detector(1).depth(); }, 0.3f},
        {"comp_mb_low", -5.0f, [](const ov::Comp& c) { return c.detector(1).bandGainDb(0); }, -5.0f},
        {"comp_mb_high", 7.0f, [](const ov::Comp& c) { return c.detector(0).bandGainDb(2); }, 7.0f},
        {"comp_sat", 0.5f, [](const ov::Comp& c) { return c.saturation().amount(); }, 0.5f},
        {"comp_auto_makeup", 0.0f, [](const ov::Comp& c) { return float(c.autoMakeup()); }, 0.0f},
    };
    for (const Row& r : rows) {
        Rig rig;
        rig.set(r.id, r.value);
        rig.render();
        // An exact comparison works because these values must pass through without any conversion
        // or scaling.
        EXPECT_EQ(r.read(rig.engine().synth().fx().comp()), r.expected) << r.id;
    }
}

// The mode decides as well as the switch: modfx_on stays 1 throughout, yet leaving mode 3 bypasses
// the ensemble again.
TEST(FxPull, EnsembleModeUnbypassesOnlyTheEnsemble) {
    Rig rig;
    rig.set("modfx_on", 1.0f).set("modfx_mode", 3.0f).set("modfx_feedback", -0.7f);
    rig.render();
    const ov::FxPullSettings& s = rig.engine().fxSettings();
    EXPECT_FALSE(s.ensemble.bypassed);
    // The ensemble receives the feedback without its sign: -0.7 arrives as 0.7.
    EXPECT_FLOAT_EQ(s.ensemble.feedback, 0.7f);
    EXPECT_FALSE(rig.engine().synth().fx().ensemble().isOff());
    rig.set("modfx_mode", 1.0f);
    rig.render();
    EXPECT_TRUE(rig.engine().fxSettings().ensemble.bypassed);
}

TEST(FxPull, RestartsOnlyOnRealChanges) {
    Rig rig;
    rig.render();
    const ov::FxPullSettings& s = rig.engine().fxSettings();
    // Copied by value after the first render, because s refers to the live records and would move
    // along with the counts.
    const uint32_t commits = s.plate.commits;
    const uint32_t tapeModes = s.tape.modeChanges;
    rig.set("cutoff", 333.0f);  // an unrelated change re-sends every effect setting
    rig.render();
    EXPECT_EQ(s.plate.commits, commits);
    EXPECT_EQ(s.tape.modeChanges, tapeModes);
    // Picks a value that differs from the current one whatever the default is: 0 becomes 0.5,
    // anything else becomes 0. Writing back the same value would not count as a change.
    rig.set("plate_velm_tone", rig.get("plate_velm_tone") == 0.0f ? 0.5f : 0.0f);
    rig.render();
    EXPECT_EQ(s.plate.commits, commits + 1);
    rig.set("tape_mode", 2.0f);
    rig.render();
    EXPECT_EQ(s.tape.modeChanges, tapeModes + 1);
}

// With all positions equal, only the tie-break decides, and it must leave the slots in ascending
// type order.
TEST(FxPull, EqualPositionKeysKeepSlotTypeOrder) {
    Rig rig;
    const char* pos[] = {"stomp_pos", "amp_pos", "cab_pos", "comp_pos", "eq_pos", "wah_pos", "fat_pos", "ens_pos",
                         "tape_pos", "plate_pos", "modfx_pos"};
    for (const char* id : pos) rig.set(id, 3.0f);
    rig.render();
    const ov::FxSlotOrder& order = rig.engine().synth().fx().slotOrder();
    // The bound matches the eleven keys above; a slot added to the chain needs its key there and a
    // higher bound here.
    for (int32_t k = 0; k < 11; ++k) EXPECT_EQ(order.order[k], k) << k;
}

}  // namespace

}  // namespace fx_pull_test

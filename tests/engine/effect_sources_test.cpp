// The voices' "Wah Follower" and "ModFx LFO" sources, taken from the effects
// at each block start: the gating by the master switch and bypass flags, the
// ENSEMBLE choice, and the taps reading the chain as the pull sets it.
#include <gtest/gtest.h>

#include "engine/effect_sources.h"
#include "support/engine_rig.h"

namespace effect_sources_test {

namespace {

using ovtest::Rig;

TEST(EffectSources, GatedByMasterSwitchAndBypass) {
    ov::EffectSourceTaps on;
    on.masterOn = true;
    on.wahOff = false;
    on.wahEnvelope = 0.3f;
    on.modulationOff = false;
    on.modulationMode = 1;
    on.modulationLfo = -0.25;
    on.ensembleLfo = 0.1;

    struct Row {
        const char* what;
        ov::EffectSourceTaps taps;
        float wah, lfo;
    };
    auto with = [&](auto change) {
        ov::EffectSourceTaps t = on;
        change(t);
        return t;
    };
    const Row rows[] = {
        {"both running", on, 0.3f, -0.25f},
        {"master off", with([](auto& t) { t.masterOn = false; }), 0.0f, 0.0f},
        {"wah bypassed", with([](auto& t) { t.wahOff = true; }), 0.0f, -0.25f},
        {"modulation bypassed", with([](auto& t) { t.modulationOff = true; }), 0.3f, 0.0f},
        {"ENSEMBLE mode", with([](auto& t) { t.modulationMode = 3; }), 0.3f, static_cast<float>(0.1)},
        {"ENSEMBLE bypassed", with([](auto& t) { t.modulationMode = 3, t.modulationOff = true; }), 0.3f, 0.0f},
    };
    for (const Row& r : rows) {
        const ov::EffectSources s = ov::effectSources(r.taps);
        EXPECT_EQ(s.wahFollower, r.wah) << r.what;
        EXPECT_EQ(s.modFxLfo, r.lfo) << r.what;
    }
}

TEST(EffectSources, TapsReadTheChainAsThePullSetsIt) {
    Rig rig;
    rig.set("wah_on", 1.0f);
    rig.set("modfx_on", 1.0f);
    rig.set("modfx_mode", 3.0f);
    float out[16];
    ov_render_io(rig.api(), nullptr, out, 16);
    ov::EffectSourceTaps t = ov::tapEffectSources(rig.engine().synth().fx());
    EXPECT_TRUE(t.masterOn);
    EXPECT_FALSE(t.wahOff);
    EXPECT_FALSE(t.modulationOff);
    EXPECT_EQ(t.modulationMode, 3);

    rig.set("fx_on", 0.0f);
    rig.set("wah_on", 0.0f);
    ov_render_io(rig.api(), nullptr, out, 16);
    t = ov::tapEffectSources(rig.engine().synth().fx());
    EXPECT_FALSE(t.masterOn);
    EXPECT_TRUE(t.wahOff);
}

}  // namespace

}  // namespace effect_sources_test

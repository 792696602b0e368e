// Engine-side conversions of the pull: the oscillator spread of monophonic play, the mapper,
// envelope trigger flags and the noise demand.
#include "support/engine_rig.h"

namespace synth_section_pull_test {

namespace {

using ovtest::Rig;

TEST(SynthSectionPull, MonophonicPlaySpreadsTheAudibleOscillators) {
    Rig rig;
    rig.set("voice_mode", 1.0f).set("voice_spread", 1.0f);
    rig.set("osc1_level", 1.0f).set("osc2_level", 0.0f).set("osc3_level", 0.5f).set("osc4_level", 0.5f);
    rig.render();
    const ov::Voice& v = rig.voice(0);
    EXPECT_TRUE(v.oscSpreadActive());
    // Oscillator 2 is silent, so the three audible ones share the range from -1 to 1 evenly: -1, 0
    // and 1 for oscillators 1, 3 and 4. The silent one reads 0.
    const float expected[4] = {-1.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v.oscSpreadPosition(k), expected[k]) << k;

    // voice_spread and the levels stay as they were, so the change to polyphonic play alone must
    // turn the spread off and return the positions to 0.
    rig.set("voice_mode", 0.0f).set("poly", 8.0f);
    rig.render();
    EXPECT_FALSE(rig.voice(0).oscSpreadActive());
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(rig.voice(0).oscSpreadPosition(k), 0.0f) << k;
}

TEST(SynthSectionPull, MapperTakesModeStepsAndValues) {
    Rig rig;
    rig.set("map_steps", 5.0f).set("map_v3", -0.5f).set("map_mode", 2.0f);
    rig.render();
    const ov::MapperTable& m = rig.engine().synth().mapper();
    EXPECT_EQ(m.count, 5);
    EXPECT_EQ(m.mode, 2);
    // The parameter ids count steps from 1 and the table from 0, so map_v3 lands in values[2].
    EXPECT_FLOAT_EQ(m.values[2], -0.5f);
}

TEST(SynthSectionPull, NoiseSelectedAnywhereTakesTheNoiseOffTheMixer) {
    Rig rig;
    rig.render();
    EXPECT_FALSE(rig.engine().noiseSourceInUse());
    EXPECT_FLOAT_EQ(rig.voice(0).mixer().gain(4), 1.0f);
    rig.set("sh_input", 18.0f);  // "Noise"
    rig.render();
    EXPECT_TRUE(rig.engine().noiseSourceInUse());
    EXPECT_FLOAT_EQ(rig.voice(0).mixer().gain(4), 0.0f);
    // The selector is cleared before the next render, so the route has to raise the noise demand
    // by itself.
    rig.set("sh_input", 0.0f);
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 5, 17, 30));  // a route from the noise source
    rig.render();
    EXPECT_TRUE(rig.engine().noiseSourceInUse());
}

}  // namespace

}  // namespace synth_section_pull_test

// The pitch bend stage's glitch: random dropouts of a held note, counted from the sound.
//
// Each voice sample at glitch g starts a dropout with the chance 0.00018 g^2 (when none is
// running) and holds it for 384 samples plus a share that grows with g, about 3,984 samples
// on average at g = 1. A dropout fades the voice out and back in, so a held note falls
// nearly silent for at least 384 samples each time. The voices run at twice a 48 kHz host's
// rate, so at g = 1 one dropout starts about every 5,556 voice samples of sound and the
// cycle is about 9,540 voice samples: some 10 dropouts a second. The voices' draws are
// seeded by their index, so the counts below are fixed; the bands around them say what the
// rate is meant to be, so that a change of the draws still passes while dropouts that stop,
// double or appear at glitch 0 fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/engine_rig.h"

namespace glitch_dropouts_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;

// Dropouts in a held note's output: the stretches where the level, taken as the peak of each
// 64-sample window, falls below a tenth of the held level after having been above half of it.
int countDropouts(const std::vector<float>& x, float heldPeak) {
    constexpr size_t kWindow = 64;
    int dropouts = 0;
    bool sounding = true;
    for (size_t at = 0; at + kWindow <= x.size(); at += kWindow) {
        float peak = 0.0f;
        for (size_t i = at; i < at + kWindow; ++i) peak = std::max(peak, std::fabs(x[i]));
        if (sounding && peak < 0.1f * heldPeak) {
            ++dropouts;
            sounding = false;
        } else if (!sounding && peak > 0.5f * heldPeak) {
            sounding = true;
        }
    }
    return dropouts;
}

TEST(GlitchDropouts, AHeldNoteDropsOutAtTheRateItsGlitchSets) {
    constexpr double kSeconds = 10.0;
    struct Row {
        float glitch;
        int lowest, highest;  // dropouts in kSeconds of a held note
    };
    // Expected at g = 1: 10 s x 96,000 / 9,540 ~ 100. At g = 0.5 the chance is a quarter
    // (one every ~22,200 voice samples) and the hold ~834 samples: ~42.
    const Row rows[] = {{1.0f, 70, 140}, {0.5f, 25, 65}, {0.0f, 0, 0}};
    for (const Row& row : rows) {
        Rig rig;
        // A held saw, full sustain, straight to the output: no effect smears a dropout.
        rig.set("env_s", 1.0f).set("bend_glitch", row.glitch);
        rig.render();
        ov_note_on(rig.api(), 57, 0.9f, 0);
        const std::vector<float> held = rig.renderSeconds(kSeconds);
        ASSERT_TRUE(std::all_of(held.begin(), held.end(), [](float v) { return std::isfinite(v); }));

        // The held level: the loudest sample once the attack is over (a dropout only lowers it).
        const std::vector<float> settled(held.begin() + static_cast<long>(0.05 * kRate), held.end());
        float heldPeak = 0.0f;
        for (float v : settled) heldPeak = std::max(heldPeak, std::fabs(v));
        ASSERT_GT(heldPeak, 0.01f) << "glitch " << row.glitch;

        const int dropouts = countDropouts(settled, heldPeak);
        EXPECT_GE(dropouts, row.lowest) << "glitch " << row.glitch;
        EXPECT_LE(dropouts, row.highest) << "glitch " << row.glitch;
    }
}

}  // namespace

}  // namespace glitch_dropouts_test

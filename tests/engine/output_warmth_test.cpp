// The output stage's warmth: the bus-A character stage's per-channel output
// saturator runs on the effects chain's output before the volume, and not at
// all while the warmth is 0.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "dsp/tone_measure.h"
#include "engine/output_stage.h"
#include "fx/character_stage.h"
#include "support/engine_rig.h"

namespace output_warmth_test {

namespace {

using ovtest::Rig;

constexpr int32_t kBlock = 512;
constexpr float kGain = 1.0f * ov::output_stage::kBusHeadroom;  // default volume

std::vector<float> sine(float amplitude) { return tone::sine(kBlock, 440.0 / ovtest::kRate, amplitude); }

// The external input goes to the effects only, every slot off: the chain's
// output is its bus-A character stage's input stage.
Rig fxInputRig(float warmth) {
    Rig rig;
    rig.set("ext_route", 2.0f);
    rig.set("character_warmth", warmth);
    return rig;
}

TEST(OutputWarmth, ZeroWarmthLeavesTheOutputStageBitTransparent) {
    Rig rig = fxInputRig(0.0f);
    const std::vector<float> in = sine(0.8f);
    std::vector<float> mono(kBlock), l(kBlock), r(kBlock);
    ov_render_io(rig.api(), in.data(), mono.data(), kBlock);
    ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), kBlock);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(mono[i], kGain * in[i]) << i;
        ASSERT_EQ(l[i], kGain * in[i]) << i;
        ASSERT_EQ(r[i], kGain * in[i]) << i;
    }
}

// Reference: a character stage set alike, its input stage then its output
// saturator of the channel, then the volume. Each engine channel has its own
// saturator state, so left and right match the one-channel reference.
TEST(OutputWarmth, WarmthSaturatesEachChannelBeforeTheVolume) {
    for (float warmth : {0.3f, 1.0f}) {
        ov::CharacterStage ref;
        ref.prepare(48000.0);
        ref.setWarmth(warmth);
        const std::vector<float> in = sine(0.8f);
        std::vector<float> expected(kBlock);
        for (size_t i = 0; i < in.size(); ++i)
            expected[i] = kGain * ref.outputSaturator(0).process(ref.processMono(in[i]));

        Rig mono = fxInputRig(warmth);
        Rig stereo = fxInputRig(warmth);
        std::vector<float> m(kBlock), l(kBlock), r(kBlock);
        ov_render_io(mono.api(), in.data(), m.data(), kBlock);
        ov_render_io_stereo(stereo.api(), in.data(), l.data(), r.data(), kBlock);
        float deviation = 0.0f;
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(m[i], expected[i]) << warmth << " @ " << i;
            ASSERT_EQ(l[i], expected[i]) << warmth << " @ " << i;
            ASSERT_EQ(r[i], expected[i]) << warmth << " @ " << i;
            deviation = std::max(deviation, std::fabs(m[i] - kGain * in[i]));
        }
        // Saturated twice (chain input and output), the sine is audibly bent.
        EXPECT_GT(deviation, 0.01f * kGain) << warmth;
    }
}

// Moving the warmth while a note sounds reshapes the clip curve between two
// samples; the clipper's anti-aliasing step must then not divide the new
// curve's antiderivative against the old one's (that gave a +50 dB click).
// With the output clip off nothing hides a spike: the peak after the move
// stays near the peak before it.
TEST(OutputWarmth, MovingTheWarmthDuringANoteDoesNotClick) {
    for (const auto& [from, to] : {std::pair{0.9f, 0.3f}, std::pair{0.3f, 0.9f}, std::pair{1.0f, 0.05f}}) {
        Rig rig;
        ov_set_output_clip(rig.api(), 0);
        rig.set("character_warmth", from);
        ov_note_on(rig.api(), 60, 1.0f, 0);
        const std::vector<float> before = rig.render(1185);
        rig.set("character_warmth", to);
        const std::vector<float> after = rig.render(4800);
        float peakBefore = 0.0f, peakAfter = 0.0f;
        for (float v : before) peakBefore = std::max(peakBefore, std::fabs(v));
        for (float v : after) peakAfter = std::max(peakAfter, std::fabs(v));
        ASSERT_GT(peakBefore, 0.01f) << from;
        EXPECT_LT(peakAfter, 2.0f * peakBefore) << from << " -> " << to;
    }
}

}  // namespace

}  // namespace output_warmth_test

// The tape delay through the engine's API: the external input routed into the effects, the
// delay switched on by its parameters, its repeats measured in what ov_render_io delivers; and
// a route from LFO 1 into Tape Time, which sweeps the repeats one block behind the LFO.
#include <cmath>
#include <numbers>

#include "support/engine_rig.h"
#include "voice/mod_routing.h"

namespace tape_render_test {

namespace {

using ovtest::kBlock;
using ovtest::kRate;
using ovtest::Rig;

// An engine whose only signal is the external input, into a clean digital delay (drive 0.25
// puts the loop's damping above 20 kHz, where it is off).
void digitalDelay(Rig& rig, float timeMs, float feedback) {
    rig.set("ext_route", 2.0f)  // FX
        .set("tape_on", 1.0f)
        .set("tape_mode", 1.0f)  // "DIGITAL"
        .set("tape_wow", 0.0f)   // no chorus
        .set("tape_pingpong", 0.0f)
        .set("tape_drive", 0.25f)
        .set("tape_time", timeMs)
        .set("tape_feedback", feedback);
}

size_t loudest(const std::vector<float>& x, size_t first, size_t last) {
    size_t at = first;
    for (size_t i = first; i < last; ++i)
        if (std::fabs(x[i]) > std::fabs(x[at])) at = i;
    return at;
}

TEST(TapeRender, DigitalDelayRepeatsAnImpulseAtTheTapeTime) {
    for (const bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        Rig rig;
        digitalDelay(rig, 250.0f, 0.5f);
        std::vector<float> in(36096, 0.0f), l(in.size()), r(in.size());  // 141 blocks of 256
        in[0] = 0.5f;
        for (size_t pos = 0; pos < in.size(); pos += 256) {
            if (stereo) ov_render_io_stereo(rig.api(), in.data() + pos, l.data() + pos, r.data() + pos, 256);
            else ov_render_io(rig.api(), in.data() + pos, l.data() + pos, 256);
        }
        // 250 ms = 12000 samples, the second repeat at half the level.
        const size_t first = loudest(l, 1, 18000), second = loudest(l, 18000, 30000);
        EXPECT_EQ(first, 12000u);
        EXPECT_EQ(second, 24000u);
        EXPECT_NEAR(l[second] / l[first], 0.5f, 0.01f);
        if (stereo) {
            EXPECT_EQ(loudest(r, 1, 18000), 12000u);
        }
    }
}

TEST(TapeRender, LfoRoutedIntoTapeTimeSweepsTheRepeatsOneBlockLate) {
    Rig rig;
    digitalDelay(rig, 300.0f, 0.0f);
    rig.set("osc1_level", 0.0f)  // the voice only drives the LFO
        .set("lfo_rate", 0.5f)
        .set("mod1_depth", 1.0f);  // about +-99 ms
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcLfo1, ov::kDestTapeTime));
    ov_note_on(rig.api(), 60, 1.0f, 0);
    const ov::ModMatrix& matrix = rig.engine().synth().modMatrix();
    const float depth = matrix.route(matrix.perVoiceCount()).scaledDepth;
    ASSERT_GT(depth, 90.0f);

    // A short raised-cosine burst every 0.25 s for 3 s.
    constexpr int32_t kBlocks = 3 * 48000 / kBlock;
    constexpr size_t kEvery = 12000, kBurst = 48;
    std::vector<float> in(static_cast<size_t>(kBlocks * kBlock), 0.0f), out(in.size());
    for (size_t start = 0; start + kBurst < in.size(); start += kEvery)
        for (size_t k = 0; k < kBurst; ++k)
            in[start + k] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (k + 0.5) / kBurst));

    const ov::TapeDelay& tape = rig.engine().synth().fx().tape();
    std::vector<double> timeMs(static_cast<size_t>(kBlocks));
    std::vector<float> lfo(static_cast<size_t>(kBlocks));
    int32_t voice = -1;
    for (int32_t b = 0; b < kBlocks; ++b) {
        const size_t at = static_cast<size_t>(b * kBlock);
        ov_render_io(rig.api(), in.data() + at, out.data() + at, kBlock);
        if (voice < 0)
            for (int32_t i = 0; i < rig.voiceCount(); ++i)
                if (rig.engine().synth().isVoiceSounding(i)) voice = i;
        ASSERT_GE(voice, 0);
        timeMs[static_cast<size_t>(b)] = tape.timeMs();
        lfo[static_cast<size_t>(b)] = rig.voice(voice).sources()[ov::kSrcLfo1];
    }
    // Each block's time is the base plus the LFO as the voice left it at the end of the block
    // before (one voice: the mean is its own value).
    for (size_t b = 1; b < timeMs.size(); ++b)
        ASSERT_FLOAT_EQ(static_cast<float>(timeMs[b]), 300.0f + lfo[b - 1] * depth) << "block " << b;

    // Every repeat's centroid lands at its burst's time plus the delay of the block it is read in.
    double lowest = 1e9, highest = 0.0;
    for (size_t start = kEvery; start + 2 * kEvery <= in.size(); start += kEvery) {
        double energy = 0.0, moment = 0.0;
        for (size_t i = start + 9000; i < start + 20000; ++i) {  // 187..417 ms after the burst
            energy += static_cast<double>(out[i]) * out[i];
            moment += static_cast<double>(i) * out[i] * out[i];
        }
        ASSERT_GT(energy, 1e-3) << "no repeat of the burst at " << start;
        const double centre = moment / energy;
        const double delayMs = (centre - (start + 0.5 * kBurst - 0.5)) / kRate * 1000.0;
        const double expected = timeMs[static_cast<size_t>(centre) / kBlock];
        EXPECT_NEAR(delayMs, expected, 1.0) << "burst at " << start;
        lowest = std::min(lowest, delayMs);
        highest = std::max(highest, delayMs);
    }
    EXPECT_GT(highest - lowest, 150.0);  // the sweep is heard
}

}  // namespace

}  // namespace tape_render_test

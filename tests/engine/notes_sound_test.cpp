// The main road's end: a played note sounds through the ov_ API at its pitch,
// stays finite, and falls silent after its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/engine_rig.h"
#include "voice/mod_routing.h"
#include "voice/mod_snapshot.h"

namespace notes_sound_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;

struct Measured {
    double hz = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

// Pitch from rising zero crossings (interpolated), over a settled stretch.
Measured measure(const std::vector<float>& x, double rate) {
    Measured m;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (!std::isfinite(x[i])) m.finite = false;
        m.peak = std::max(m.peak, std::fabs(x[i]));
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings > 1) m.hz = (crossings - 1) * rate / (last - first);
    return m;
}

TEST(NotesSound, ANoteSoundsAtItsPitchAndFallsSilentAfterRelease) {
    struct Row {
        double rate;
        int note;
        double hz;
    };
    const Row rows[] = {{48000.0, 57, 220.0}, {48000.0, 69, 440.0}, {96000.0, 45, 110.0}, {44100.0, 64, 329.6276}};
    for (const Row& row : rows) {
        Rig rig(row.rate);
        OvEngine* e = rig.api();
        ASSERT_NE(e, nullptr);
        const int n = static_cast<int>(row.rate);  // one second
        std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
        ov_note_on(e, row.note, 0.9f, 0);
        EXPECT_GE(ov_active_voices(e), 1);
        for (int pos = 0; pos < n; pos += 512)
            ov_render_io_stereo(e, nullptr, l.data() + pos, r.data() + pos, std::min(512, n - pos));
        const std::vector<float> settled(l.begin() + n / 4, l.end());
        const Measured m = measure(settled, row.rate);
        EXPECT_TRUE(m.finite) << row.note;
        EXPECT_GT(m.peak, 0.01f) << row.note;
        EXPECT_NEAR(m.hz, row.hz, row.hz * 0.01) << row.note << " @ " << row.rate;

        ov_note_off(e, row.note, 0);
        for (int b = 0; b < 4; ++b)
            for (int pos = 0; pos < n; pos += 512)
                ov_render_io_stereo(e, nullptr, l.data() + pos, r.data() + pos, std::min(512, n - pos));
        EXPECT_EQ(ov_active_voices(e), 0) << row.note;
        float tail = 0.0f;
        for (float v : l) tail = std::max(tail, std::fabs(v));
        EXPECT_LT(tail, 1e-6f) << row.note;
    }
}

// The frame's display voice is the newest voice: its index, whether it sounds, and its own
// source values and route sums. Before the first block there is no voice at all.
TEST(NotesSound, LiveModulationFrameFollowsTheNewestVoice) {
    constexpr int kVoice = 0, kSounding = 1, kSources = 2;
    constexpr int kDestinations = ov::kModFrameDestinations, kRouted = ov::kModFrameRouted;
    Rig rig;
    OvEngine* e = rig.api();
    ASSERT_NE(e, nullptr);
    std::vector<float> frame(static_cast<size_t>(ov_mod_snapshot_size()), 7.0f);
    ASSERT_EQ(ov_mod_snapshot(e, frame.data(), static_cast<int32_t>(frame.size())), 493);
    EXPECT_EQ(frame[kVoice], -1.0f);
    EXPECT_EQ(frame[kSounding], 0.0f);

    rig.set("mod1_depth", 15.0f);
    ASSERT_TRUE(ov_set_mod_route(e, 0, ov::kSrcKeyFollow, ov::kDestPan));
    EXPECT_FALSE(ov_set_mod_route(e, 64, ov::kSrcKeyFollow, ov::kDestPan));
    std::vector<float> l(256), r(256);
    auto block = [&] { ov_render_io_stereo(e, nullptr, l.data(), r.data(), 256); };

    struct Step {
        int note;
        float velocity;
        int voice;  // the first idle voice in pool order
    };
    const Step steps[] = {{57, 1.0f, 0}, {69, 0.5f, 1}};
    for (const Step& step : steps) {
        ov_note_on(e, step.note, step.velocity, 0);
        block();
        ASSERT_EQ(ov_mod_snapshot(e, frame.data(), static_cast<int32_t>(frame.size())), 493);
        for (float v : frame) ASSERT_TRUE(std::isfinite(v));
        const float keyFollow = static_cast<float>(step.note - 69) / 12.0f;
        EXPECT_EQ(frame[kVoice], static_cast<float>(step.voice)) << step.note;
        EXPECT_EQ(frame[kVoice], static_cast<float>(rig.engine().synth().newestVoice())) << step.note;
        EXPECT_EQ(frame[kSounding], 1.0f) << step.note;
        EXPECT_FLOAT_EQ(frame[kSources + ov::kSrcKeyFollow], keyFollow) << step.note;
        EXPECT_FLOAT_EQ(frame[kSources + ov::kSrcVelocity], step.velocity) << step.note;
        EXPECT_EQ(frame[kRouted + ov::kDestPan], 1.0f) << step.note;
        EXPECT_EQ(frame[kRouted + ov::kDestResonance], 0.0f) << step.note;
        // Pan moves by its span of 2 at full depth: a key-follow of -1 pans by -2.
        EXPECT_FLOAT_EQ(frame[kDestinations + ov::kDestPan], keyFollow * 2.0f) << step.note;
    }

    // Once everything is silent the frame keeps the newest voice, no longer sounding.
    ov_note_off(e, 57, 0);
    ov_note_off(e, 69, 0);
    for (int b = 0; b < 4 * 48000 / 256 && ov_active_voices(e) > 0; ++b) block();
    ASSERT_EQ(ov_active_voices(e), 0);
    block();
    ASSERT_EQ(ov_mod_snapshot(e, frame.data(), static_cast<int32_t>(frame.size())), 493);
    EXPECT_EQ(frame[kVoice], 1.0f);
    EXPECT_EQ(frame[kSounding], 0.0f);
    ov_clear_mod_route(e, 0);
}

// A short phrase through the ov_ functions at 48 kHz with the default patch (a short release,
// so the notes stand apart): every note sounds at its pitch within a level window, and every
// release falls to silence with its voice freed before the next note.
TEST(NotesSound, APhrasePlaysEachNoteAtItsPitchAndLevelWithSilenceBetween) {
    constexpr int kHeld = 14400;  // 300 ms
    constexpr int kGap = 12000;   // 250 ms
    struct Note {
        int note;
        double hz;
    };
    const Note phrase[] = {{57, 220.0}, {64, 329.6276}, {60, 261.6256}, {69, 440.0}};
    Rig rig;
    OvEngine* e = rig.api();
    ASSERT_NE(e, nullptr);
    rig.set("env_r", 0.02f);
    std::vector<float> l(kHeld + kGap), r(kHeld + kGap);
    auto render = [&](int from, int to) {
        for (int pos = from; pos < to; pos += 256)
            ov_render_io_stereo(e, nullptr, l.data() + pos, r.data() + pos, std::min(256, to - pos));
    };
    double levels[4] = {};
    for (size_t k = 0; k < 4; ++k) {
        const Note& n = phrase[k];
        ov_note_on(e, n.note, 0.8f, 0);
        render(0, kHeld);
        ov_note_off(e, n.note, 0);
        render(kHeld, kHeld + kGap);

        // Pitch and level over the held part after the attack.
        const std::vector<float> settled(l.begin() + kHeld / 5, l.begin() + kHeld);
        const Measured m = measure(settled, kRate);
        EXPECT_TRUE(m.finite) << n.note;
        EXPECT_NEAR(m.hz, n.hz, n.hz * 0.005) << n.note;
        double power = 0.0;
        for (float v : settled) power += static_cast<double>(v) * v;
        levels[k] = std::sqrt(power / static_cast<double>(settled.size()));
        EXPECT_GT(levels[k], 0.02) << n.note;
        EXPECT_LT(m.peak, 0.5f) << n.note;

        // The release has ended: the voice is free and the last 50 ms are silent.
        EXPECT_EQ(ov_active_voices(e), 0) << n.note;
        float tail = 0.0f;
        for (int i = kHeld + kGap - 2400; i < kHeld + kGap; ++i)
            tail = std::max({tail, std::fabs(l[static_cast<size_t>(i)]), std::fabs(r[static_cast<size_t>(i)])});
        EXPECT_LT(tail, 1e-6f) << n.note;
    }
    // Equal velocities give the notes of the phrase one level.
    const double mean = (levels[0] + levels[1] + levels[2] + levels[3]) / 4.0;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(levels[k], mean, 0.2 * mean) << phrase[k].note;
}

}  // namespace

}  // namespace notes_sound_test

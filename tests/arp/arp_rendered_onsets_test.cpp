// The arpeggiator heard from outside: a chord held through the ov_ API with the
// arpeggiator on comes out of ov_render_io as separate notes whose onsets and
// ends, found in the rendered samples, sit on the step grid; and the state
// frame is copied only into a buffer with room for all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/engine_rig.h"

namespace arp_rendered_onsets_test {

namespace {

using ovtest::Rig;

// A gated tone: the shortest attack and release and full sustain, so the
// output is silent between notes and each note starts and stops sharply.
Rig& gatedTone(Rig& rig) {
    rig.set("env_a", 0.0005f).set("env_d", 0.001f).set("env_s", 1.0f).set("env_r", 0.001f);
    ov_set_tempo(rig.api(), 120.0);
    return rig;
}

void holdChord(Rig& rig) {
    for (int note : {60, 64, 67}) ov_note_on(rig.api(), note, 0.8f, 0);
}

std::vector<float> render(Rig& rig, int length, int block) {
    std::vector<float> out(static_cast<size_t>(length));
    for (int pos = 0; pos < length; pos += block)
        ov_render_io(rig.api(), nullptr, out.data() + pos, std::min(block, length - pos));
    return out;
}

struct Note {
    int onset;  // first sample above the threshold after silence
    int end;    // last sample above the threshold before silence
};

// Splits a render into notes: a note begins where |x| first exceeds 5 % of
// the render's peak and ends at the last such sample followed by a quiet gap.
std::vector<Note> findNotes(const std::vector<float>& x) {
    constexpr int kGap = 400;
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    const float threshold = 0.05f * peak;
    std::vector<Note> notes;
    int last = -kGap - 1;
    for (int i = 0; i < static_cast<int>(x.size()); ++i) {
        if (!(std::fabs(x[static_cast<size_t>(i)]) > threshold)) continue;
        if (i - last > kGap) notes.push_back({i, i});
        notes.back().end = i;
        last = i;
    }
    return notes;
}

TEST(ArpRenderedOnsets, HeldChordIsHeardOnTheStepGrid) {
    // A chord played straight, without the arpeggiator, shows the output's
    // latency: the decimation filter, the oscillator's residual delay and the
    // attack. An arpeggiated note due at sample t must sound at t plus that.
    Rig plain;
    holdChord(gatedTone(plain));
    const std::vector<Note> direct = findNotes(render(plain, 2000, 256));
    ASSERT_EQ(direct.size(), 1u);
    const int latency = direct[0].onset;
    EXPECT_LT(latency, 96);  // under 2 ms

    // 120 bpm, 1/16, 48 kHz: steps every 6000 samples, each note held for
    // 0.8 of a step, whatever the block size.
    constexpr int kStep = 6000, kHeld = 4800, kLength = 4 * kStep;
    // The last sample above the threshold falls on a crest of the decaying
    // wave, so a note's measured end moves by up to one period (183 samples
    // for C4) beyond its release.
    constexpr int kEndSpread = 200;
    for (int block : {256, 97, 4096, 1}) {
        Rig rig;
        gatedTone(rig).set("arp_on", 1.0f);  // UP, 1/16, gate 0.8
        holdChord(rig);
        const std::vector<float> out = render(rig, kLength, block);
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
        const std::vector<Note> notes = findNotes(out);
        ASSERT_EQ(notes.size(), 4u) << block;  // C E G, then C again
        for (size_t k = 0; k < notes.size(); ++k) {
            const int due = static_cast<int>(k) * kStep + latency;
            EXPECT_NEAR(notes[k].onset, due, 3) << "block " << block << " note " << k;
            if (k + 1 < notes.size()) {  // the last note is cut by the end of the render
                EXPECT_GE(notes[k].end - notes[k].onset, kHeld) << "block " << block << " note " << k;
                EXPECT_LE(notes[k].end - notes[k].onset, kHeld + kEndSpread) << "block " << block << " note " << k;
            }
        }
    }
}

TEST(ArpRenderedOnsets, StateFrameIsCopiedOnlyWhole) {
    Rig rig;
    gatedTone(rig).set("arp_on", 1.0f);
    holdChord(rig);
    render(rig, 256, 256);

    // No frame value is ever -9: counts, notes (or -1), flags and 0..1 levels.
    constexpr float kUnwritten = -9.0f;
    std::vector<float> frame(100, kUnwritten);
    ASSERT_EQ(ov_arp_state_size(), 84);
    EXPECT_EQ(ov_arp_state(rig.api(), frame.data(), 83), 0);
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], kUnwritten) << i;

    EXPECT_EQ(ov_arp_state(rig.api(), frame.data(), 100), 84);
    for (size_t i = 0; i < 84; ++i) EXPECT_NE(frame[i], kUnwritten) << i;
    for (size_t i = 84; i < frame.size(); ++i) EXPECT_EQ(frame[i], kUnwritten) << i;
    // And what was written is the playing arpeggiator: running, three held
    // notes, the first step sounding, pattern and chord lists in place.
    EXPECT_EQ(frame[0], 20.0f);
    EXPECT_EQ(frame[1], 32.0f);
    EXPECT_EQ(frame[2], 1.0f);
    EXPECT_EQ(frame[6], 0.0f);
    EXPECT_EQ(frame[7], 3.0f);
    const float held[] = {60.0f, 64.0f, 67.0f};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(frame[20 + k], held[k]) << k;  // UP over one octave
        EXPECT_EQ(frame[52 + k], held[k]) << k;
    }
    EXPECT_EQ(frame[52 + 3], -1.0f);
}

}  // namespace

}  // namespace arp_rendered_onsets_test

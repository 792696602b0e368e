// The synth section's set of sounding voices, kept from the voices' own reports instead of a
// look at all 64 every block: after every key event, setting change, render, reset and
// re-prepare it must say exactly what a look at every voice says, and the snapshot's display
// voice must be the one the look finds.
#include <bit>

#include "voice_rig.h"
#include "voice/mod_snapshot.h"

namespace sounding_set_test {

namespace {

using voicetest::Rig;

enum class Op { On, Off, Set, Render, Advance, AllNotesOff, SoundOff, Prepare };

struct Step {
    Op op;
    int32_t note = 0;           // On, Off; blocks for Render; samples for Advance
    const char* id = nullptr;   // Set
    float value = 0.0f;         // Set; the rate for Prepare
    int32_t sounding = -1;      // voices that must sound after the step (-1: not checked)
};

uint64_t scanSounding(Rig& rig) {
    uint64_t bits = 0;
    for (int32_t i = 0; i < rig.vm().voiceCount(); ++i)
        if (rig.vm().isVoiceSounding(i)) bits |= uint64_t{1} << i;
    return bits;
}

void render(Rig& rig, int32_t blocks) {
    float left[256], right[256];
    for (int32_t b = 0; b < blocks; ++b) ov_render_io_stereo(rig.h(), nullptr, left, right, 256);
}

TEST(SoundingSet, KeptSetEqualsALookAtEveryVoice) {
    const Step on60{Op::On, 60}, on64{Op::On, 64}, on67{Op::On, 67}, on72{Op::On, 72};
    const Step off60{Op::Off, 60}, off64{Op::Off, 64}, off67{Op::Off, 67};
    const Step block{Op::Render, 1};
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"starts, then the releases end while rendering",
         {{Op::Set, 0, "env_r", 0.01f}, on60, on64, block, on67, off60, block, off64, off67,
          {.op = Op::Render, .note = 20, .sounding = 0}}},
        {"a steal restarts a sounding voice",
         {{Op::Set, 0, "poly", 2.0f}, {Op::Set, 0, "release_poly", 0.0f}, on60, on64, block, on67, block, on72,
          {.op = Op::Render, .note = 1, .sounding = 2}}},
        {"stacked voices start and a lower polyphony releases the oldest",
         {{Op::Set, 0, "stack", 3.0f}, {Op::Set, 0, "env_r", 0.005f}, on60, on64, block, {Op::Set, 0, "poly", 3.0f},
          block, {.op = Op::Render, .note = 10, .sounding = 3}}},
        {"envelopes run out without a render, then a block",
         {{Op::Set, 0, "env_r", 0.002f}, on60, on64, block, off60, off64, {.op = Op::Advance, .note = 48000, .sounding = 0}, block}},
        {"all notes off and all sound off",
         {on60, on64, on67, block, {Op::AllNotesOff}, block, on72, block, {.op = Op::SoundOff, .sounding = 0}, block, on60,
          block}},
        {"mono re-gates one voice, legato glides it",
         {{Op::Set, 0, "voice_mode", 1.0f}, on60, block, on64, block, off64, block, {Op::Set, 0, "voice_mode", 2.0f},
          on67, block, off67, off60, {Op::Render, 40}}},
        // Env 1 ends while Env 2 still releases: the voice is silent until VCA 1 takes Env 2.
        {"a VCA linked to a running Env 2 makes a voice sound again",
         {{Op::Set, 0, "env_r", 0.001f}, {Op::Set, 0, "env2_s", 1.0f}, {Op::Set, 0, "env2_r", 30.0f}, on60, block,
          off60, {.op = Op::Render, .note = 4, .sounding = 0}, {Op::Set, 0, "outa_env", 2.0f},
          {.op = Op::Render, .note = 1, .sounding = 1}, {Op::Set, 0, "outa_env", 1.0f},
          {.op = Op::Render, .note = 1, .sounding = 0}}},
        {"re-prepared at another rate while notes sound",
         {on60, on64, block, {.op = Op::Prepare, .value = 44100.0f, .sounding = 0}, block, on67, block}},
        {"the render quality changes between notes",
         {on60, block, off60, {Op::Render, 30}, {Op::Set, 0, "render_quality", 0.0f}, block, on64, block}},
    };
    for (const Row& row : rows) {
        Rig rig;
        for (size_t k = 0; k < row.steps.size(); ++k) {
            const Step& s = row.steps[k];
            const std::string where = std::string(row.name) + ", step " + std::to_string(k);
            // Checked after the step, and after every block of a render (a voice that stops inside
            // the block must leave the kept set with the block).
            auto check = [&] {
                const uint64_t scan = scanSounding(rig);
                EXPECT_EQ(rig.vm().soundingMask(), scan) << where;
                EXPECT_EQ(rig.vm().soundingMarks() & scan, scan) << where;  // the marks cover every sounding voice
                EXPECT_EQ(ov_active_voices(rig.h()), std::popcount(scan)) << where;
                if (s.op == Op::Render || s.op == Op::SoundOff || s.op == Op::Prepare) {
                    EXPECT_EQ(rig.vm().soundingMarks(), scan) << where << ": pruned";
                }
                if (s.op == Op::Render) {
                    ov::ModSnapshot snapshot;
                    rig.vm().readModSnapshot(snapshot);
                    bool sounding = false;
                    EXPECT_EQ(snapshot.voiceIndex, rig.vm().newestVoice(&sounding)) << where;
                    EXPECT_EQ(snapshot.voiceSounding != 0, sounding) << where;
                }
                return scan;
            };
            switch (s.op) {
                case Op::On: rig.on(s.note); break;
                case Op::Off: rig.off(s.note); break;
                case Op::Set: rig.set(s.id, s.value); break;
                case Op::Render:
                    for (int32_t b = 1; b < s.note; ++b) {
                        render(rig, 1);
                        check();
                    }
                    render(rig, 1);
                    break;
                case Op::Advance: rig.advance(s.note); break;
                case Op::AllNotesOff: rig.vm().allNotesOff(); break;
                case Op::SoundOff: rig.vm().allSoundOff(); break;
                case Op::Prepare: ov_prepare(rig.h(), s.value); break;
            }
            const uint64_t scan = check();
            if (s.sounding >= 0) {
                EXPECT_EQ(std::popcount(scan), s.sounding) << where;
            }
        }
        // Every row starts and stops something, so no row passes on an empty set alone.
        EXPECT_NE(rig.vm().newestVoice(), -1) << row.name;
    }
}

}  // namespace

}  // namespace sounding_set_test

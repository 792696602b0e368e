// With an arpeggiator on, a held chord is played note by note at its step
// times: C4 E4 G4 at 120 bpm, 1/16 steps, 48 kHz start at 0, 6000 and 12000.
#include <gtest/gtest.h>

#include <vector>

#include "support/engine_rig.h"
#include "voice/voice.h"

namespace arp_through_api_test {

namespace {

TEST(ArpThroughApi, HeldChordStartsNotesAtTheStepTimes) {
    ovtest::Rig rig;
    OvEngine* e = rig.api();
    rig.set("arp_on", 1.0f);
    ov_set_tempo(e, 120.0);
    float l[1], r[1];
    // The note-on entry applies pending parameters first, so the keys go to
    // the arpeggiator, whose clock starts with the engine's.
    for (int note : {60, 64, 67}) ov_note_on(e, note, 0.8f, 0);

    // Render one sample at a time and record when a voice starts a new note.
    struct Onset {
        int sample;
        int note;
    };
    std::vector<Onset> onsets;
    uint64_t newest = 0;
    for (int i = 0; i < 13000; ++i) {
        ov_render_io_stereo(e, nullptr, l, r, 1);
        for (int32_t v = 0; v < rig.voiceCount(); ++v) {
            const ov::Voice& voice = rig.voice(v);
            if (voice.startStamp() > newest) {
                newest = voice.startStamp();
                onsets.push_back({i, voice.note()});
            }
        }
    }
    // A step due exactly at a block's end is dispatched with that block, so
    // with one-sample blocks the note of step k starts in the call rendering
    // sample 6000 k - 1 and sounds from sample 6000 k on.
    ASSERT_EQ(onsets.size(), 3u);
    EXPECT_EQ(onsets[0].sample, 0);
    EXPECT_EQ(onsets[1].sample, 6000 - 1);
    EXPECT_EQ(onsets[2].sample, 12000 - 1);
    EXPECT_EQ(onsets[0].note, 60);
    EXPECT_EQ(onsets[1].note, 64);
    EXPECT_EQ(onsets[2].note, 67);
}

}  // namespace

}  // namespace arp_through_api_test

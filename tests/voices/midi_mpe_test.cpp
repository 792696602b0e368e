// Controllers, pitch bend, channel and polyphonic pressure, and MPE: zone layout by message
// and by parameter, bend sensitivity by RPN, and how each voice's bend, pressure and timbre
// follow its channel.
#include <cmath>

#include "engine/mpe_config.h"
#include "voice_rig.h"

namespace midi_mpe_test {

namespace {

using voicetest::Rig;

// The voice's pitch offset from its note in cents (bend, MPE offset), from its frequencies.
double pitchCents(const ov::Voice& v) { return 1200.0 * std::log2(v.keyHz() / v.baseHz()); }

// Selects a registered parameter on one channel: controller 101 carries the high byte, 100 the low
// one. It changes no value itself; the caller follows with data entry on the same channel,
// controller 6 and, for the fine part, 38. Parameter 0/0 is bend sensitivity, 0/6 the MPE
// configuration.
void rpn(Rig& rig, int32_t channel, int32_t msb, int32_t lsb) {
    rig.cc(101, msb, channel);
    rig.cc(100, lsb, channel);
}

// The rows run in order on one held voice and their effects add up, so a row states both values
// even when its message touches one or neither. Reordering rows changes what they must expect.
TEST(Controllers, ControllerMapWithoutMpe) {
    struct Row {
        int32_t channel, controller, value;
        // What the call returns: 1 for a message that was taken, 0 for one that was not.
        int32_t result;
        float modWheel, timbre;
    };
    // Timbre is (value - 64) / 64: 0 gives -1, 64 gives 0 and 127 gives 63/64 = 0.984375. A value
    // of 500 counts as 127. Channels 5 and 16 work like 0 for the mod wheel, while controller 7
    // and numbers outside 0 to 127 return 0 and leave both values alone.
    const Row rows[] = {
        {0, 74, 0, 1, 0.0f, -1.0f},        {0, 74, 64, 1, 0.0f, 0.0f},       {0, 74, 127, 1, 0.0f, 0.984375f},
        {0, 74, 500, 1, 0.0f, 0.984375f},  {0, 1, 127, 1, 1.0f, 0.984375f},  {5, 1, 0, 1, 0.0f, 0.984375f},
        {16, 1, 127, 1, 1.0f, 0.984375f},  {0, 7, 100, 0, 1.0f, 0.984375f},  {0, 128, 1, 0, 1.0f, 0.984375f},
        {0, -1, 1, 0, 1.0f, 0.984375f},    {0, 1000, 1, 0, 1.0f, 0.984375f},
    };
    Rig rig;
    rig.on(60);
    const ov::Voice& v = rig.voice(rig.heldVoicesOf(60).at(0));
    for (const Row& row : rows) {
        EXPECT_EQ(rig.cc(row.controller, row.value, row.channel), row.result) << row.controller << "=" << row.value;
        EXPECT_FLOAT_EQ(v.performance().modWheel, row.modWheel) << row.controller << "=" << row.value;
        EXPECT_FLOAT_EQ(v.performance().timbre, row.timbre) << row.controller << "=" << row.value;
    }
}

TEST(Controllers, AllNotesOffReleasesAndAllSoundOffSilencesAtOnce) {
    Rig rig;
    rig.on(60);
    rig.on(64);
    EXPECT_EQ(rig.cc(123, 0), 1);
    // Both notes are in their release, not cut off, and the engine's record of key 60 has no press
    // left.
    EXPECT_EQ(rig.releasingCount(60) + rig.releasingCount(64), 2);
    EXPECT_TRUE(rig.vm().heldKeys().empty());
    EXPECT_EQ(rig.engine->keyRecord(60).downs, 0);

    rig.on(67);
    // With the pedal down, controller 120 must still silence the voices. The count of zero also
    // covers the tails of 60 and 64 left from the first half.
    rig.cc(64, 127);
    EXPECT_EQ(rig.cc(120, 0), 1);
    EXPECT_EQ(ov_active_voices(rig.h()), 0);
    EXPECT_TRUE(rig.vm().heldKeys().empty());
    EXPECT_EQ(rig.engine->keyRecord(67).downs, 0);
    EXPECT_EQ(rig.engine->keyRecord(67).channel, -1);
}

TEST(Controllers, BendAndPressureWithoutMpeReachEveryVoice) {
    struct Row {
        int32_t bend;
        float expected;
    };
    // The bend is (value - 8192) / 8192, so the top value 16383 falls just short of 1.
    // Out-of-range input is clamped first: 20000 acts as 16383 and -7 as 0.
    const Row rows[] = {{16383, 8191.0f / 8192.0f}, {8192, 0.0f}, {0, -1.0f}, {20000, 8191.0f / 8192.0f}, {-7, -1.0f}};
    Rig rig;
    rig.on(60);
    rig.on(64);
    for (const Row& row : rows) {
        // Sent on channel 3 while the notes were struck on the rig's default channel: without MPE
        // the channel makes no difference.
        ov_midi_pitch_bend(rig.h(), 3, row.bend);
        for (int32_t note : {60, 64})
            EXPECT_FLOAT_EQ(rig.voice(rig.heldVoicesOf(note)[0]).pitchBend(), row.expected) << row.bend;
    }
    // The last row left the bend at -1, so full bend is sent again before measuring cents.
    ov_midi_pitch_bend(rig.h(), 0, 16383);
    // Bend range 2 semitones: full bend is 200 cents (8191/8192 of it).
    EXPECT_NEAR(pitchCents(rig.voice(rig.heldVoicesOf(60)[0])), 200.0 * 8191.0 / 8192.0, 1e-6);

    ov_midi_channel_pressure(rig.h(), 0, 127);
    for (int32_t note : {60, 64}) EXPECT_FLOAT_EQ(rig.voice(rig.heldVoicesOf(note)[0]).performance().aftertouch, 1.0f);
    // Polyphonic pressure replaces the value on the voice of note 60 alone; note 64 keeps the 1.0
    // from the channel pressure.
    ov_midi_poly_pressure(rig.h(), 0, 60, 0);
    ov_midi_poly_pressure(rig.h(), 0, 188, 0);  // no such note: nothing
    EXPECT_FLOAT_EQ(rig.voice(rig.heldVoicesOf(60)[0]).performance().aftertouch, 0.0f);
    EXPECT_FLOAT_EQ(rig.voice(rig.heldVoicesOf(64)[0]).performance().aftertouch, 1.0f);
}

// Drives MpeConfig directly, without an engine, to pin down the answer for each pairing of channel
// role and controller.
TEST(MpeZones, ControllerResultsByChannelRole) {
    ov::MpeConfig mpe;
    mpe.configureZone(false, 5);  // lower zone: master 0, members 1..5
    struct Row {
        int32_t channel, controller;
        int32_t result;
    };
    // Members have mod wheel, pedal and all-notes-off ignored, but controller 10 passes as
    // ordinary. Controller 74 is expression on the master and members, and ordinary on channel 9
    // outside the zone. Parameter selection is taken on channel 9 too. Channels 16 and -1 do not
    // exist, and data entry on channel 7 has no parameter selected there, so these are not MPE.
    const Row rows[] = {
        {2, 1, ov::MpeConfig::kIgnored},    {2, 64, ov::MpeConfig::kIgnored},  {2, 123, ov::MpeConfig::kIgnored},
        {2, 10, ov::MpeConfig::kNotMpe},    {2, 74, ov::MpeConfig::kExpression}, {0, 74, ov::MpeConfig::kExpression},
        {0, 1, ov::MpeConfig::kNotMpe},     {9, 74, ov::MpeConfig::kNotMpe},   {9, 64, ov::MpeConfig::kNotMpe},
        {2, 101, ov::MpeConfig::kTaken},    {9, 100, ov::MpeConfig::kTaken},   {16, 101, ov::MpeConfig::kNotMpe},
        {-1, 74, ov::MpeConfig::kNotMpe},   {7, 6, ov::MpeConfig::kNotMpe},    {7, 38, ov::MpeConfig::kNotMpe},
    };
    for (const Row& row : rows) {
        // Starts as true so that the check below proves the call writes it; none of these messages
        // alters the zone layout.
        bool changed = true;
        EXPECT_EQ(mpe.handleController(row.channel, row.controller, 64, changed), row.result)
            << "channel " << row.channel << " cc " << row.controller;
        EXPECT_FALSE(changed);
    }
    EXPECT_EQ(mpe.channelRole(5), ov::MpeConfig::kLowerMember);
    EXPECT_EQ(mpe.channelRole(6), ov::MpeConfig::kOutside);
}

TEST(MpeZones, ConfigurationMessagesLayOutZonesAndReleaseEveryNote) {
    Rig rig;
    rig.on(60);
    rpn(rig, 0, 0, 6);
    // Data entry after the selection gives the member count: 15 members on channels 1 to 15 under
    // master 0. Changing the layout releases the note held from before.
    EXPECT_EQ(rig.cc(6, 15, 0), 1);
    EXPECT_EQ(rig.releasingCount(60), 1);
    EXPECT_TRUE(rig.vm().mpeActive());
    EXPECT_EQ(rig.engine->mpe().lowerZone().memberCount, 15);

    // An upper zone of 5 leaves the lower zone the 9 channels between them.
    rpn(rig, 15, 0, 6);
    // The upper zone's master is channel 15 and its members count down from 14, so five of them
    // take 14 to 10 and the lower zone shrinks to 1 to 9.
    rig.cc(6, 5, 15);
    const ov::MpeConfig& mpe = rig.engine->mpe();
    EXPECT_EQ(mpe.lowerZone().memberCount, 9);
    EXPECT_EQ(mpe.upperZone().memberCount, 5);
    EXPECT_EQ(mpe.channelRole(9), ov::MpeConfig::kLowerMember);
    EXPECT_EQ(mpe.channelRole(10), ov::MpeConfig::kUpperMember);
    EXPECT_EQ(mpe.channelRole(15), ov::MpeConfig::kUpperMaster);

    // The message on a channel that is no zone's master is taken and has no effect.
    rpn(rig, 3, 0, 6);
    EXPECT_EQ(rig.cc(6, 2, 3), 1);
    EXPECT_EQ(mpe.lowerZone().memberCount, 9);

    // Removing both zones ends MPE.
    rpn(rig, 0, 0, 6);
    // A member count of zero removes the zone.
    rig.cc(6, 0, 0);
    rpn(rig, 15, 0, 6);
    rig.cc(6, 0, 15);
    EXPECT_FALSE(rig.vm().mpeActive());
}

TEST(MpeZones, ParametersLayOutTheZones) {
    Rig rig;
    // Value 2 chooses the upper zone alone; the tests that set 1 get the lower one.
    rig.set("mpe_zone", 2);
    rig.set("mpe_members", 5);
    rig.on(60);
    EXPECT_FALSE(rig.engine->mpe().lowerZone().enabled);
    EXPECT_TRUE(rig.engine->mpe().upperZone().enabled);
    EXPECT_EQ(rig.engine->mpe().upperZone().memberCount, 5);
    EXPECT_TRUE(rig.vm().mpeActive());
}

TEST(MpeExpression, MemberAndMasterBendsSetEachVoicesPitchOffset) {
    Rig rig;
    rig.set("mpe_zone", 1);  // lower zone, 15 members, member range 48, master range 2
    rig.on(60, 1.0f, 2);
    rig.on(64, 1.0f, 3);
    const ov::Voice& a = rig.voice(rig.heldVoicesOf(60).at(0));
    const ov::Voice& b = rig.voice(rig.heldVoicesOf(64).at(0));
    EXPECT_EQ(rig.vm().allocState(rig.heldVoicesOf(60)[0]).mpeChannel, 2);

    ov_midi_pitch_bend(rig.h(), 2, 16383);
    // 48 semitones are 4800 cents, scaled by 8191/8192 to about 4799.41. The voice on channel 3
    // must not move.
    EXPECT_NEAR(pitchCents(a), 4800.0 * 8191.0 / 8192.0, 1e-6);
    EXPECT_NEAR(pitchCents(b), 0.0, 1e-9);

    // The master channel moves the whole zone on the master range.
    ov_midi_pitch_bend(rig.h(), 0, 16383);
    // Member and master bends add, each over its own range: 4800 + 200 cents, scaled to about
    // 4999.39. The other voice gets the master's part only.
    EXPECT_NEAR(pitchCents(a), (4800.0 + 200.0) * 8191.0 / 8192.0, 1e-6);
    EXPECT_NEAR(pitchCents(b), 200.0 * 8191.0 / 8192.0, 1e-6);
}

TEST(MpeExpression, RpnBendSensitivityStaysWithItsZone) {
    Rig rig;
    rig.set("mpe_zone", 1);
    rig.on(60, 1.0f, 1);
    rpn(rig, 1, 0, 0);
    // Controller 6 sets whole semitones and 38 adds cents: 12 and 50 make 12.5.
    EXPECT_EQ(rig.cc(6, 12, 1), 1);
    EXPECT_EQ(rig.cc(38, 50, 1), 1);
    EXPECT_FLOAT_EQ(rig.engine->mpe().lowerZone().memberBendRange, 12.5f);
    // A range set by message outlives a later change of the parameter for the member range. No
    // message set the master range, so that one follows its parameter to 7.
    rig.set("mpe_bend_range", 24);
    rig.set("pitch_bend_range", 7);
    rig.on(62, 1.0f, 2);
    EXPECT_FLOAT_EQ(rig.engine->mpe().lowerZone().memberBendRange, 12.5f);
    EXPECT_FLOAT_EQ(rig.engine->mpe().lowerZone().masterBendRange, 7.0f);
    // The range was sent on channel 1 but applies to channel 2, since it belongs to the zone. A
    // bend of 0 is -1, over 12.5 semitones -1250 cents.
    ov_midi_pitch_bend(rig.h(), 2, 0);
    EXPECT_NEAR(pitchCents(rig.voice(rig.heldVoicesOf(62).at(0))), -1250.0, 1e-6);
}

TEST(MpeExpression, ReleasedVoiceKeepsItsLastExpression) {
    Rig rig;
    rig.set("mpe_zone", 1);
    rig.on(60, 1.0f, 2);
    const int32_t v = rig.heldVoicesOf(60).at(0);
    ov_midi_channel_pressure(rig.h(), 2, 127);
    rig.cc(74, 0, 2);
    ov_midi_pitch_bend(rig.h(), 2, 0);
    // Taken before the release, to compare with after the channel has moved on.
    const double cents = pitchCents(rig.voice(v));
    EXPECT_NEAR(cents, -4800.0, 1e-6);
    EXPECT_FLOAT_EQ(rig.voice(v).performance().aftertouch, 1.0f);
    EXPECT_FLOAT_EQ(rig.voice(v).performance().timbre, -1.0f);

    rig.off(60, 2);
    ASSERT_TRUE(rig.releasing(v));
    EXPECT_TRUE(rig.vm().allocState(v).mpeReleased);
    // Moves pressure, timbre and bend on the same channel back to neutral. A voice still following
    // its channel would now read 0, 0 and 0 cents.
    ov_midi_channel_pressure(rig.h(), 2, 0);
    rig.cc(74, 64, 2);
    ov_midi_pitch_bend(rig.h(), 2, 8192);
    EXPECT_FLOAT_EQ(rig.voice(v).performance().aftertouch, 1.0f);
    EXPECT_FLOAT_EQ(rig.voice(v).performance().timbre, -1.0f);
    EXPECT_NEAR(pitchCents(rig.voice(v)), cents, 1e-6);
}

TEST(MpeExpression, PolyPressureAndMemberControllers) {
    Rig rig;
    rig.set("mpe_zone", 1);
    rig.on(60, 1.0f, 2);
    rig.on(60, 1.0f, 3);  // the same note on a second finger
    const std::vector<int32_t> v = rig.heldVoicesOf(60);
    // Two voices, because the same note on two member channels counts as two notes.
    ASSERT_EQ(v.size(), 2u);
    ov_midi_poly_pressure(rig.h(), 2, 60, 127);  // a member channel: ignored
    for (int32_t i : v) EXPECT_FLOAT_EQ(rig.voice(i).performance().aftertouch, 0.0f);
    ov_midi_poly_pressure(rig.h(), 0, 60, 127);  // the master channel: every voice of the note
    for (int32_t i : v) EXPECT_FLOAT_EQ(rig.voice(i).performance().aftertouch, 1.0f);

    // A member channel's mod wheel is taken and dropped.
    EXPECT_EQ(rig.cc(1, 127, 2), 1);
    EXPECT_FLOAT_EQ(rig.voice(v[0]).performance().modWheel, 0.0f);
}

TEST(MpeExpression, NoteOffReleasesOnlyItsChannelEvenWithThePedalDown) {
    Rig rig;
    rig.set("mpe_zone", 1);
    rig.on(60, 1.0f, 2);
    rig.on(60, 1.0f, 3);
    EXPECT_EQ(rig.cc(64, 127, 0), 1);  // the pedal on the master channel
    // The pedal does not hold this note: under MPE the release goes through at once, and to the
    // voice of channel 2 alone. Key 60 stays in the held keys until channel 3 lets go as well.
    rig.off(60, 2);
    EXPECT_EQ(rig.heldCount(60), 1);
    EXPECT_EQ(rig.vm().allocState(rig.heldVoicesOf(60)[0]).mpeChannel, 3);
    EXPECT_EQ(rig.keyList(rig.vm().heldKeys()), std::vector<int32_t>{60});
    rig.off(60, 3);
    EXPECT_EQ(rig.heldCount(60), 0);
    EXPECT_TRUE(rig.vm().heldKeys().empty());
}

TEST(MpeExpression, ChannelsOutsideTheZonesBendOnlyTheirOwnVoices) {
    Rig rig;
    rig.set("mpe_zone", 2);
    rig.set("mpe_members", 5);  // upper zone: members 10..14, master 15
    rig.on(60, 1.0f, 3);
    rig.on(64, 1.0f, 4);
    const ov::Voice& a = rig.voice(rig.heldVoicesOf(60).at(0));
    const ov::Voice& b = rig.voice(rig.heldVoicesOf(64).at(0));
    // Channel 3 lies outside the upper zone, so its bend uses the ordinary range of 2 semitones
    // and not the member range of 48. Unlike with MPE off, it does not reach the voice on channel
    // 4.
    ov_midi_pitch_bend(rig.h(), 3, 16383);
    EXPECT_FLOAT_EQ(a.pitchBend(), 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ(b.pitchBend(), 0.0f);
    // Outside the zones the voice bends over the ordinary bend range.
    EXPECT_NEAR(pitchCents(a), 200.0 * 8191.0 / 8192.0, 1e-6);
    // Controller 7 on a channel outside the zones is handled as without MPE: not taken, so the
    // result is 0.
    EXPECT_EQ(rig.cc(7, 100, 3), 0);
}

}  // namespace

}  // namespace midi_mpe_test

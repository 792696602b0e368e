// The per-channel effects through the pull: stomp, amplifier, cabinet and EQ settings, the same
// on both channels and held by both channels' effect instances, and the state restarts that
// follow only real changes.
#include <cmath>

#include "support/engine_rig.h"

namespace fx_channel_pull_test {

namespace {

using ovtest::Rig;
using Field = double (*)(const ov::FxChannelSettings&);
using Counter = uint32_t (*)(const ov::FxChannelSettings&);

// The records as the effect instances of one channel hold them.
ov::FxChannelSettings heldBy(ov::FxChain& fx, int32_t ch) {
    // The braces fill the record by position, so the four calls must stay in the order stomp, amp,
    // cab, eq. The result is a snapshot returned by value: it does not follow later renders, and
    // the tests have to call this again after each one.
    return {fx.stomp(ch).settings(), fx.amp(ch).settings(), fx.cab(ch).settings(), fx.eq(ch).settings()};
}

// Decibels to a linear amplitude factor, the unit in which the gain fields hold their values:
// dB(-24) is 10^-1.2, about 0.063, and dB(12) is about 3.98.
double dB(double x) { return std::pow(10.0, x / 20.0); }

TEST(FxChannelPull, EveryParameterReachesItsFieldOnBothChannels) {
    struct Row {
        const char* id;
        float value;
        // A lambda without captures converts to this plain function pointer. Each one casts to
        // double, so flags, integers and floats go through the same comparison.
        Field field;
        // Given in the field's own unit, not the parameter's: amp_input at -60 dB is expected as
        // the factor 0.001.
        double expected;
    };
    // Applied in order on one engine; every expected value differs from the field's value
    // before its row (checked below), so each row shows its parameter arriving.
    const Row rows[] = {
        {"stomp_on", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.off); }, 0.0},
        {"stomp_on", 0.49f, [](const ov::FxChannelSettings& c) { return double(c.stomp.off); }, 1.0},
        {"stomp_circuit", 2.4f, [](const ov::FxChannelSettings& c) { return double(c.stomp.circuit); }, 2.0},
        {"stomp_circuit", 4.6f, [](const ov::FxChannelSettings& c) { return double(c.stomp.circuitModel); }, 5.0},
        {"stomp_circuit", 2.6f, [](const ov::FxChannelSettings& c) { return double(c.stomp.circuitModel); }, 3.0},
        {"stomp_variant", 1.6f, [](const ov::FxChannelSettings& c) { return double(c.stomp.variant); }, 2.0},
        {"stomp_variant", 0.4f, [](const ov::FxChannelSettings& c) { return double(c.stomp.variant); }, 0.0},
        {"stomp_input", -96.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.inputGain); }, dB(-96.0)},
        {"stomp_input", 24.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.inputDb); }, 24.0},
        {"stomp_drive", 0.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.drive); }, 0.02},
        {"stomp_drive", 100.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.drive); }, 100.0},
        {"stomp_tone", 0.25f, [](const ov::FxChannelSettings& c) { return double(c.stomp.tone); }, 0.25},
        {"stomp_cleanup", 0.75f, [](const ov::FxChannelSettings& c) { return double(c.stomp.cleanup); }, 0.75},
        {"stomp_output", -24.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.outputGain); }, dB(-24.0)},
        {"stomp_output", 12.0f, [](const ov::FxChannelSettings& c) { return double(c.stomp.outputGain); }, dB(12.0)},
        {"stomp_mix", 0.3f, [](const ov::FxChannelSettings& c) { return double(c.stomp.mix); }, 0.3},
        {"eq_on", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.off); }, 0.0},
        {"eq_low_freq", 20.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.lowFreq); }, 20.0},
        {"eq_low_gain", -15.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.lowGain); }, -15.0},
        {"eq_mid_freq", 8000.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.midFreq); }, 8000.0},
        {"eq_mid_gain", 15.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.midGain); }, 15.0},
        {"eq_mid_q", 4.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.midQ); }, 4.0},
        {"eq_high_freq", 16000.0f, [](const ov::FxChannelSettings& c) { return double(c.eq.highFreq); }, 16000.0},
        {"eq_high_gain", -7.5f, [](const ov::FxChannelSettings& c) { return double(c.eq.highGain); }, -7.5},
        {"amp_model", 8.6f, [](const ov::FxChannelSettings& c) { return double(c.amp.model); }, 9.0},
        {"amp_on", 0.5f, [](const ov::FxChannelSettings& c) { return double(c.amp.off); }, 0.0},
        {"amp_input", -60.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.inputGain); }, 0.001},
        {"amp_input", 0.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.inputGain); }, 1.0},
        {"amp_drive", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.drive); }, 1.0},
        {"amp_bass", 0.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.bass); }, 0.0},
        {"amp_mid", 0.9f, [](const ov::FxChannelSettings& c) { return double(c.amp.mid); }, 0.9},
        {"amp_treble", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.treble); }, 1.0},
        {"amp_presence", 0.7f, [](const ov::FxChannelSettings& c) { return double(c.amp.presence); }, 0.7},
        {"amp_sag", 0.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.sag); }, 0.0},
        {"amp_level", 8.0f, [](const ov::FxChannelSettings& c) { return double(c.amp.level); }, 8.0},
        {"cab_on", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.off); }, 0.0},
        {"cab_ir", 6.6f, [](const ov::FxChannelSettings& c) { return double(c.cab.ir); }, 7.0},
        {"cab_level", 4.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.level); }, 4.0},
        {"cab_size", 0.25f, [](const ov::FxChannelSettings& c) { return double(c.cab.size); }, 0.25},
        {"cab_size", 4.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.size); }, 4.0},
        {"cab_size_reso", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.sizeReso); }, 1.0},
        {"cab_air", 2.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.air); }, 2.0},
        {"cab_mic", 2.5f, [](const ov::FxChannelSettings& c) { return double(c.cab.mic); }, 3.0},
        {"cab_mic_pos", 4.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.micPos); }, 4.0},
        {"cab_mic_dist", 0.5f, [](const ov::FxChannelSettings& c) { return double(c.cab.micDist); }, 0.5},
        {"cab_room_size", 0.5f, [](const ov::FxChannelSettings& c) { return double(c.cab.roomSize); }, 0.5},
        {"cab_room_size", 3.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.roomSize); }, 3.0},
        {"cab_room_shape", 1.0f, [](const ov::FxChannelSettings& c) { return double(c.cab.roomShape); }, 1.0},
    };
    Rig rig;
    // A first render lets the defaults be pulled, so the check before the first row compares
    // against what the engine really starts with.
    rig.render();
    ov::FxChain& fx = rig.engine().synth().fx();
    // A reference to the live records: after each render the loop reads the new values through it
    // without fetching them again.
    const ov::FxPullSettings& s = rig.engine().fxSettings();
    for (const Row& r : rows) {
        // The relative part absorbs float rounding: 0.3f differs from 0.3 by about 1.2e-8, well
        // inside 3e-7. The absolute part keeps a margin where the expected value is 0.
        const double tolerance = std::fabs(r.expected) * 1e-6 + 1e-9;
        // Without this a row could pass although its parameter goes nowhere, because the field
        // already held the value. It ends the test at once, since later rows build on the state
        // this one leaves. When adding or moving a row, check which value the previous row for the
        // same field left behind.
        ASSERT_GT(std::fabs(r.field(s.channel[0]) - r.expected), tolerance) << r.id << " " << r.value << " already set";
        rig.set(r.id, r.value);
        // The new value is looked for only after a render, because the pull runs there and not in
        // the setter.
        rig.render();
        for (int32_t ch = 0; ch < ov::FxPullSettings::kChannels; ++ch) {
            EXPECT_NEAR(r.field(s.channel[ch]), r.expected, tolerance) << r.id << " " << r.value << " channel " << ch;
            // Catches a record that is filled correctly but never handed to the effect of this
            // channel.
            EXPECT_NEAR(r.field(heldBy(fx, ch)), r.expected, tolerance)
                << r.id << " " << r.value << " held, channel " << ch;
        }
    }
    // The on switches reach the chain's slots through the records.
    for (int32_t ch = 0; ch < 2; ++ch) {
        // The last stomp_on row was 0.49, so the pedal ends off while the other three end on;
        // amp_on at exactly 0.5 counts as on.
        EXPECT_TRUE(fx.stomp(ch).isOff());
        EXPECT_FALSE(fx.amp(ch).isOff());
        EXPECT_FALSE(fx.cab(ch).isOff());
        EXPECT_FALSE(fx.eq(ch).isOff());
    }
}

// Every row is checked against all six counters, so a restart too many fails just as a missing one
// does. The counts are compared as differences from just before the row, which makes the test
// independent of how many restarts the start of the engine took.
TEST(FxChannelPull, StateRestartsFollowRealChangesOnly) {
    struct Named {
        const char* name;
        Counter count;
    };
    // The index in this array is what a row's moves refers to, so reordering the entries means
    // renumbering the rows. No row names index 2: with the rack on, the prime counter has to stand
    // still throughout.
    const Named counters[] = {
        {"circuit", [](const ov::FxChannelSettings& c) { return c.stomp.circuitChanges; }},
        {"variant", [](const ov::FxChannelSettings& c) { return c.stomp.variantChanges; }},
        {"prime", [](const ov::FxChannelSettings& c) { return c.stomp.primeClears; }},
        {"amp model", [](const ov::FxChannelSettings& c) { return c.amp.modelChanges; }},
        {"kernel", [](const ov::FxChannelSettings& c) { return c.cab.irRequests; }},
        {"air", [](const ov::FxChannelSettings& c) { return c.cab.airChanges; }},
    };
    struct Row {
        const char* id;
        float value;
        int32_t moves;  // the counter that advances by one, -1 for none
    };
    // The order matters, as each row is judged against the state left by those before it. 5.3 is
    // no change for cab_ir only because 5.0 came first, and the final 0.0 is a real one because
    // the kernel is still 5.
    const Row rows[] = {
        {"cutoff", 333.0f, -1},         // an unrelated change re-sends everything, restarts nothing
        {"stomp_circuit", 2.0f, 0},     // circuit (and ramp)
        {"stomp_circuit", 2.3f, -1},    // rounds to the circuit it has
        {"stomp_variant", 0.0f, 1},     // ramp only, the circuit stays set up
        {"stomp_drive", 50.0f, -1},
        {"amp_model", 4.0f, 3},
        {"amp_model", 4.2f, -1},
        {"amp_drive", 0.9f, -1},
        {"cab_ir", 5.0f, 4},
        {"cab_ir", 5.3f, -1},
        {"cab_level", 2.0f, -1},        // the IR-changed flag is gone on the next pull
        {"cab_air", 1.0f, 5},
        {"cab_mic", 2.0f, -1},
        {"cab_ir", 0.0f, 4},
    };
    Rig rig;
    rig.render();
    const ov::FxPullSettings& s = rig.engine().fxSettings();
    for (const Row& r : rows) {
        uint32_t before[std::size(counters)];
        // Channel 0 gives the baseline for both channels below, so the test also requires their
        // counters to stay equal to each other.
        for (size_t k = 0; k < std::size(counters); ++k) before[k] = counters[k].count(s.channel[0]);
        rig.set(r.id, r.value);
        rig.render();
        for (int32_t ch = 0; ch < ov::FxPullSettings::kChannels; ++ch)
            for (size_t k = 0; k < std::size(counters); ++k)
                EXPECT_EQ(counters[k].count(s.channel[ch]), before[k] + (static_cast<int32_t>(k) == r.moves ? 1u : 0u))
                    << r.id << " " << r.value << ": " << counters[k].name << ", channel " << ch;
    }
    // The last row went back to kernel 0, and the second channel must have followed with the value
    // as well as with the count.
    EXPECT_EQ(s.channel[1].cab.ir, 0);
}

// The count rises once for each pull that finds the rack fully off, so it goes start, start, start
// + 1, start + 2 and then stays. Changes of cutoff serve only to bring about a pull, as that
// parameter has no part in the rack.
TEST(FxChannelPull, PullsWhileTheRackIsFullyOffUnprimeTheStomp) {
    Rig rig;
    rig.render();
    const ov::FxPullSettings& s = rig.engine().fxSettings();
    // Captures the reference, so each call reads the current count.
    auto primes = [&s] { return s.channel[0].stomp.primeClears; };
    const uint32_t start = primes();

    rig.set("fx_on", 0.0f);
    rig.render(64);  // the switch is read before it is applied: the rack was on
    EXPECT_EQ(primes(), start);
    rig.set("cutoff", 500.0f);
    rig.render(64);  // the fade is still running
    EXPECT_EQ(primes(), start);
    // Long enough for the fade to finish. No parameter changes here, and the next check allows
    // only one more clear in total, so this render must not add one.
    rig.render(480);
    // The counts below mean something only from the fully off state, hence an assertion that stops
    // the test.
    ASSERT_TRUE(rig.engine().synth().fx().fullyOff());
    rig.set("cutoff", 600.0f);
    rig.render(64);
    // The first pull that starts with the rack fully off.
    EXPECT_EQ(primes(), start + 1);
    rig.set("fx_on", 1.0f);
    rig.render(64);  // the pull that switches it back on still saw it off
    EXPECT_EQ(primes(), start + 2);
    rig.set("cutoff", 700.0f);
    rig.render(64);
    // The rack was already on when this pull looked, so nothing is cleared.
    EXPECT_EQ(primes(), start + 2);
    EXPECT_EQ(s.channel[1].stomp.primeClears, primes());
    // The effect instance of the second channel holds the same count as the record, not just the
    // record itself.
    EXPECT_EQ(rig.engine().synth().fx().stomp(1).settings().primeClears, primes());
}

}  // namespace

}  // namespace fx_channel_pull_test

// The voice's note path, reset, prepare and setters: hard and legato starts, glide times and
// laws, pitch from a tuning table, bends, the frequency, detune and tune laws as table rows,
// velocity scaling, envelope-time setters, variance, links, determinism and robustness.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "tuning/note_frequency_table.h"
#include "voice/mapper_table.h"
#include "voice/pitch_laws.h"
#include "voice/voice.h"

namespace voice_note_test {

namespace {

// The seed goes in before prepare so that the random streams start from it. With the fixed default
// seed, a test renders the same values on each run.
std::unique_ptr<ov::Voice> preparedVoice(double rate = 48000.0, uint32_t seed = 7u) {
    auto v = std::make_unique<ov::Voice>();
    v->setVoiceSeed(seed);
    v->prepare(rate);
    return v;
}

// Oscillators are indexed from 0 but counted from 1 in the test names and messages, so oscillator
// 1 is index 0.
double osc1Hz(const ov::Voice& v) { return v.oscillator(0).frequency(); }

constexpr int32_t kGlideAlways = 1, kGlideLegato = 2, kLawTime = 0, kLawRate = 1;

// Under the time law the glide lasts the set time whatever the interval: 0.1 s at 48 kHz is 4800
// ticks, and each tick advances the progress by 1/4800.
TEST(VoiceGlide, AlwaysTimeLawOctaveLandsInExactly4800Samples) {
    auto v = preparedVoice();
    v->setGlide(kGlideAlways, kLawTime, 0.1);
    v->noteOn(69, 1.0f, 0.0, 1);
    EXPECT_DOUBLE_EQ(osc1Hz(*v), 440.0);
    v->noteOnLegato(81, 1.0f, 0.0, 2);
    const ov::GlideState& g = v->glide();
    ASSERT_TRUE(g.active);
    // The glide is held as an offset in cents from the new pitch that runs to zero. Going from 69
    // to 81, the old pitch lies 12 semitones below the target, hence -1200.
    EXPECT_NEAR(g.startCents, -1200.0, 1e-9);
    EXPECT_DOUBLE_EQ(g.step, 1.0 / 4800.0);
    EXPECT_NEAR(osc1Hz(*v), 440.0, 1e-9) << "the glide starts at the old pitch";
    for (int i = 0; i < 2400; ++i) v->tick();
    EXPECT_NEAR(osc1Hz(*v), 880.0 * std::exp2(-0.5), 0.01) << "half way in time is half way in cents";
    // This brings the total to 4799 ticks, so the next one must be the last. An off-by-one in the
    // step count shows up on one side of it or the other.
    for (int i = 2400; i < 4799; ++i) v->tick();
    EXPECT_TRUE(v->glide().active) << "one sample to go";
    v->tick();
    EXPECT_FALSE(v->glide().active);
    // The comparison is exact on purpose: the offset must end at zero itself, with no rounding
    // remainder left to detune the held note.
    EXPECT_EQ(v->glide().cents, 0.0);
    EXPECT_NEAR(osc1Hz(*v), 880.0, 1e-9);
}

// Under the rate law the set time is multiplied by the size of the interval in octaves. From 69 to
// 93 is two octaves, so 0.1 s becomes 0.2 s or 9600 ticks; down to 57 is one octave and takes
// 4800, as the direction does not count.
TEST(VoiceGlide, RateLawTakesTheTimePerOctave) {
    struct Row {
        int32_t to;
        int samples;
    };
    for (const Row r : {Row{81, 4800}, Row{93, 9600}, Row{57, 4800}}) {
        auto v = preparedVoice();
        v->setGlide(kGlideAlways, kLawRate, 0.1);
        v->noteOn(69, 1.0f, 0.0, 1);
        v->noteOnLegato(r.to, 1.0f, 0.0, 2);
        ASSERT_TRUE(v->glide().active);
        int n = 0;
        // The bound of 20000 ends the loop if a glide never finishes, so the test fails on the
        // count instead of hanging.
        while (v->glide().active && n < 20000) {
            v->tick();
            ++n;
        }
        EXPECT_EQ(n, r.samples) << r.to;
        EXPECT_NEAR(osc1Hz(*v), 440.0 * std::exp2((r.to - 69) / 12.0), 1e-9);
    }
}

// A glide needs a mode that allows it, a length of more than one sample and a non-zero interval.
// The rows take the first two conditions in turn, and the last case below covers the third.
TEST(VoiceGlide, WhenGlidesStart) {
    struct Row {
        const char* name;
        int32_t mode;
        double seconds;
        bool expectGlide;
    };
    const Row rows[] = {
        {"OFF", 0, 0.1, false},
        {"LEGATO: a legato start passes legato false", kGlideLegato, 0.1, false},
        {"one step or less does not start", kGlideAlways, 1.0 / 48000.0, false},
        {"just over one step starts", kGlideAlways, 1.01 / 48000.0, true},
    };
    for (const Row& r : rows) {
        auto v = preparedVoice();
        v->setGlide(r.mode, kLawTime, r.seconds);
        v->noteOn(60, 1.0f, 0.0, 1);
        v->noteOnLegato(67, 1.0f, 0.0, 2);
        EXPECT_EQ(v->glide().active, r.expectGlide) << r.name;
        if (!r.expectGlide) {
            // Without a glide the voice must already be at note 67, two semitones below A4 or
            // about 392 Hz, before any tick has run.
            EXPECT_NEAR(osc1Hz(*v), 440.0 * std::exp2(-2.0 / 12.0), 1e-9) << r.name << ": new pitch at once";
        }
    }
    // The same note again: a zero interval is no glide.
    auto v = preparedVoice();
    v->setGlide(kGlideAlways, kLawTime, 0.1);
    v->noteOn(60, 1.0f, 0.0, 1);
    v->noteOnLegato(60, 1.0f, 0.0, 2);
    EXPECT_FALSE(v->glide().active);
}

// A new glide must begin where the pitch is now, not at the previous note's target. Half way from
// 69 to 81 the voice sounds at 622.25 Hz, which is 600 cents above the new target 69, so the start
// offset is positive.
TEST(VoiceGlide, RetriggeredGlideStartsFromTheSoundingPitch) {
    auto v = preparedVoice();
    v->setGlide(kGlideAlways, kLawTime, 0.1);
    v->noteOn(69, 1.0f, 0.0, 1);
    v->noteOnLegato(81, 1.0f, 0.0, 2);
    for (int i = 0; i < 2400; ++i) v->tick();  // sounding 600 cents below A5
    v->noteOnLegato(69, 1.0f, 0.0, 3);
    EXPECT_NEAR(v->glide().startCents, 600.0, 1e-6);
    EXPECT_NEAR(osc1Hz(*v), 880.0 * std::exp2(-0.5), 0.01) << "no jump";
}

// The voice holds a second pitch with a glide state of its own. Oscillators at index 1 and 3 take
// it, while index 0 stays on the main key.
TEST(VoiceGlide, DuoPitchGlidesOnItsOwnAndOscillators2And4FollowIt) {
    auto v = preparedVoice();
    v->setGlide(kGlideLegato, kLawTime, 0.05);
    v->noteOn(57, 1.0f, 0.0, 1);
    v->glideToNote(64, 0.0, true);
    EXPECT_FALSE(v->duoGlide().active) << "the first upper key has nothing to glide from";
    EXPECT_NEAR(v->oscillator(1).frequency(), 440.0 * std::exp2(-5.0 / 12.0), 1e-9);
    EXPECT_NEAR(v->oscillator(3).frequency(), 440.0 * std::exp2(-5.0 / 12.0), 1e-9);
    EXPECT_NEAR(v->oscillator(0).frequency(), 220.0, 1e-9);
    // Key follow is measured in octaves from A4: note 64 is five semitones below 69, hence -5/12.
    EXPECT_NEAR(v->duoKeyFollow(), -5.0 / 12.0, 1e-7);
    // Now there is an upper key to leave, so the same call does start a glide: 64 lies an octave
    // below 76, which gives -1200 cents.
    v->glideToNote(76, 0.0, true);
    EXPECT_TRUE(v->duoGlide().active);
    EXPECT_NEAR(v->duoGlide().startCents, -1200.0, 1e-9);
    // Dropping the second pitch sends oscillator 2 back to the main key 57 at once, 220 Hz, and
    // the duo key follow falls back to the voice's own.
    v->clearDuo();
    EXPECT_FALSE(v->duoActive());
    EXPECT_NEAR(v->oscillator(1).frequency(), 220.0, 1e-9);
    EXPECT_EQ(v->duoKeyFollow(), v->keyFollow());
}

// Without a table, pitch is equal tempered from A4 = 440 Hz, and the second argument is an offset
// in semitones: 60 with 0.5 is 8.5 semitones below 69.
TEST(VoicePitch, NoteLawWithAndWithoutATuningTable) {
    auto v = preparedVoice();
    EXPECT_DOUBLE_EQ(v->noteHz(69, 0.0), 440.0);
    EXPECT_NEAR(v->noteHz(60, 0.5), 440.0 * std::exp2(-8.5 / 12.0), 1e-9);
    ov::NoteFrequencyTable table;
    // Entry k holds 100 + k Hz, so the result itself tells which entry was read.
    for (int k = 0; k < 128; ++k) table.hz[k] = 100.0 + k;
    // The voice keeps the pointer and reads through it later: the flags set below take effect
    // without another call to setTuningTable.
    v->setTuningTable(&table);
    EXPECT_DOUBLE_EQ(v->noteHz(69, 0.0), 440.0) << "an unresolved table is no table";
    table.resolved = true;
    table.isDefault = false;
    EXPECT_DOUBLE_EQ(v->noteHz(69, 0.0), 169.0);
    v->setTransposeAndFine(10, 0.0);
    // Transpose is added to the note first and the sum is then clamped to 0..127. Here 120 + 10 =
    // 130 reads entry 127, and -20 + 10 = -10 reads entry 0.
    EXPECT_DOUBLE_EQ(v->noteHz(120, 0.0), 227.0) << "note + transpose 130 reads entry 127";
    EXPECT_DOUBLE_EQ(v->noteHz(-20, 0.0), 100.0) << "below 0 reads entry 0";
    // 50 + 10 picks entry 60, which is 160 Hz, and 12 semitones of offset double it. The offset
    // does not move the lookup to another entry.
    EXPECT_DOUBLE_EQ(v->noteHz(50, 12.0), 2.0 * 160.0) << "the offset scales the entry";
    v->setTransposeAndFine(0, 1200.0);
    EXPECT_DOUBLE_EQ(v->noteHz(1, 0.0), 2.0 * 101.0) << "fine tuning in cents";
    v->noteOn(69, 1.0f, 0.0, 1);
    EXPECT_DOUBLE_EQ(osc1Hz(*v), 2.0 * 169.0);
    // Key follow is zero at note 69 even though the table and the fine tuning put the sound at 338
    // Hz: it goes by the key, not by the frequency.
    EXPECT_FLOAT_EQ(v->keyFollow(), 0.0f);
}

// Bend is held within -1..1 and multiplied by a range of at most 24 semitones. The setters refresh
// the oscillators themselves, so no tick is needed between a change and its check.
TEST(VoicePitch, BendRangeAndClamps) {
    auto v = preparedVoice();
    v->noteOn(69, 1.0f, 0.0, 1);
    v->setPitchBendRange(2.0f);
    v->setPitchBend(1.0f);
    EXPECT_NEAR(osc1Hz(*v), 440.0 * std::exp2(2.0 / 12.0), 1e-9);
    v->setPitchBend(-5.0f);
    EXPECT_EQ(v->pitchBend(), -1.0f);
    EXPECT_NEAR(osc1Hz(*v), 440.0 * std::exp2(-2.0 / 12.0), 1e-9);
    // The bend is still held at -1, so widening the range moves the pitch at once: 24 semitones
    // down from 440 Hz is 110 Hz.
    v->setPitchBendRange(48.0f);
    EXPECT_EQ(v->pitchBendRange(), 24.0f);
    EXPECT_NEAR(osc1Hz(*v), 110.0, 1e-9);
    // A NaN bend counts as no bend, so the note returns to 440 Hz.
    v->setPitchBend(std::nanf(""));
    EXPECT_NEAR(osc1Hz(*v), 440.0, 1e-9);
    // With the bend at zero, only these cents act: -1200 is one octave down. The new value is
    // followed by an explicit updatePitch.
    v->setMpeCents(-1200.0);
    v->updatePitch();
    EXPECT_NEAR(osc1Hz(*v), 220.0, 1e-9);
}

TEST(VoicePitch, OscillatorTuningTrioAndKeyCurve) {
    auto v = preparedVoice();
    // The arguments after the index are octave, semitones and cents, and they add up: -12 + 7 +
    // 0.5 is -4.5 semitones, about 339.3 Hz.
    v->setOscTuning(0, -1, 7, 50.0);
    v->setOscTuning(2, 1, 0, 0.0);
    v->noteOn(69, 1.0f, 0.0, 1);
    EXPECT_NEAR(v->oscillator(0).frequency(), 440.0 * std::exp2((-12.0 + 7.5) / 12.0), 1e-9);
    EXPECT_NEAR(v->oscillator(2).frequency(), 880.0, 1e-9);
    v->setKeyCurveAmount(1.0f);
    v->setNote(81, 0.0);
    EXPECT_NEAR(v->keyCurveCents(), -300.0, 1e-9) << "-0.25 x 1200 x one octave";
    // Oscillator 3 is tuned an octave up, so note 81 gives it 1760 Hz, and the key curve then
    // takes 300 cents off, leaving about 1480 Hz.
    EXPECT_NEAR(v->oscillator(2).frequency(), 1760.0 * std::exp2(-300.0 / 1200.0), 1e-9);
    v->setNote(69, 0.0);
    EXPECT_EQ(v->keyCurveCents(), 0.0) << "no detune at A4";
}

// Freq law, then detune law, on oscillator 1 at A4 (tempo 120).
TEST(VoicePitch, FrequencyAndDetuneLaws) {
    struct Row {
        const char* name;
        int32_t freqMode;
        float freqAmount;
        int32_t detuneMode;
        float detuneAmount;
        double hz;
    };
    // The rows fix the scale of each law. PARTIAL multiplies by amount + 1 and SUBHRM divides by
    // it; CENTS counts double; HZ5 adds a tenth of the amount in Hz; SYNC and BEATS use amount x
    // bpm / 240, so 10 at 120 bpm is 5 Hz. A negative MTPLY divides. The last row shows the order:
    // 440 becomes 880, and then 1 Hz is added.
    const Row rows[] = {
        {"SEMI 12", 0, 12.0f, 0, 0.0f, 880.0},
        {"SEMI 30 clamps to 24", 0, 30.0f, 0, 0.0f, 1760.0},
        {"PARTIAL 2", 1, 2.0f, 0, 0.0f, 1320.0},
        {"SUBHRM 1", 2, 1.0f, 0, 0.0f, 220.0},
        {"HERTZ 5", 3, 5.0f, 0, 0.0f, 5.0},
        {"SYNC 4 at 120 bpm", 4, 4.0f, 0, 0.0f, 2.0},
        {"CENTS 50: +100 cents", 0, 0.0f, 0, 50.0f, 440.0 * std::exp2(100.0 / 1200.0)},
        {"CENTS -80 clamps to -50", 0, 0.0f, 0, -80.0f, 440.0 * std::exp2(-100.0 / 1200.0)},
        {"HZ5 -50", 0, 0.0f, 1, -50.0f, 435.0},
        {"BEATS 10 at 120 bpm", 0, 0.0f, 2, 10.0f, 445.0},
        {"MTPLY 0 stops", 0, 0.0f, 3, 0.0f, 0.0},
        {"MTPLY 0.5", 0, 0.0f, 3, 0.5f, 220.0},
        {"MTPLY 3", 0, 0.0f, 3, 3.0f, 1320.0},
        {"MTPLY -4", 0, 0.0f, 3, -4.0f, 110.0},
        {"PARTIAL 1 then HZ5 10", 1, 1.0f, 1, 10.0f, 881.0},
    };
    for (const Row& r : rows) {
        auto v = preparedVoice();
        v->setTempo(120.0);
        v->setOscFreqLaw(0, r.freqMode, r.freqAmount);
        v->setOscDetuneLaw(0, r.detuneMode, r.detuneAmount);
        v->noteOn(69, 1.0f, 0.0, 1);
        EXPECT_NEAR(osc1Hz(*v), r.hz, 1e-9) << r.name;
        // The pitch before the laws stays available unchanged, so applying them again starts from
        // 440 Hz and cannot pile up.
        EXPECT_NEAR(v->oscPreLawHz(0), 440.0, 1e-9) << r.name;
        // The wavetable core is kept at the oscillator's frequency even though this test never
        // selects a model.
        EXPECT_EQ(v->oscillator(0).wavetable().frequency(), v->oscillator(0).frequency()) << "both cores";
    }
}

TEST(VoicePitch, OneStepTuneLaws) {
    struct Row {
        const char* name;
        int32_t mode;
        float amount;
        double hz;
    };
    // PART/SUB takes its direction from the sign: 1 doubles and -1 halves. HERTZ ignores the key
    // and runs along an exponential curve that reaches 20000 Hz at 50, and HZ OFFSET 10 adds 1 Hz.
    const Row rows[] = {
        {"PITCH 12", 0, 12.0f, 880.0},
        {"PART/SUB 1", 1, 1.0f, 880.0},
        {"PART/SUB -1", 1, -1.0f, 220.0},
        {"HERTZ 50", 2, 50.0f, 20000.0},
        {"HERTZ 0", 2, 0.0f, 0.0},
        {"HZ OFFSET 10", 3, 10.0f, 441.0},
        {"SYNC 8 at 120 bpm", 4, 8.0f, 4.0},
        {"BEAT OFFSET 2 at 120 bpm", 5, 2.0f, 441.0},
        {"PITCH 70 clamps to 50", 0, 70.0f, 440.0 * std::exp2(50.0 / 12.0)},
    };
    for (const Row& r : rows) {
        auto v = preparedVoice();
        v->setTempo(120.0);
        // Mode 3 with amount 0 multiplies by zero, so if the detune law were still applied, the
        // rows with a non-zero result would fail.
        v->setOscDetuneLaw(0, 3, 0.0f);  // ignored while the one-step law is in force
        v->setOscTuneLaw(0, r.mode, r.amount);
        v->noteOn(69, 1.0f, 0.0, 1);
        EXPECT_NEAR(osc1Hz(*v), r.hz, 1e-9) << r.name;
    }
    // The curve is 0.01 x (2000001^(a/50) - 1), mirrored for negative amounts. At 25 the power is
    // a square root, giving about 14.1 Hz.
    EXPECT_NEAR(ov::hertzFromAmount(-50.0), -20000.0, 1e-9);
    EXPECT_NEAR(ov::hertzFromAmount(25.0), 0.01 * (std::sqrt(2000001.0) - 1.0), 1e-9);
}

// The laws folded into one step each (what the pitch refresh applies every sample) give the
// laws' own results bit for bit: every mode, amounts at and beyond the clamps, NaN, and the
// tempo clamp.
TEST(VoicePitch, LawStepsGiveTheLawsBitForBit) {
    const float amounts[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -4.0f, 12.3f, 30.0f, -80.0f, std::nanf("")};
    const double pitches[] = {440.0, 0.013, 0.0, 17000.0};
    const double tempos[] = {120.0, 5.0, 1500.0};
    // Comparing bits tells 0.0 from -0.0, which == would not. NaN results are matched by kind,
    // since their payload bits carry no pitch.
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    // The range goes past both ends, so the step form must also agree with the laws on modes that
    // none of them defines.
    for (int32_t mode = -1; mode <= 6; ++mode) {
        for (const float a : amounts) {
            for (const double bpm : tempos) {
                // The hertz curve depends on the amount alone, so it is worked out once per amount
                // and handed to both the law and its step.
                const double fixedHz = ov::hertzFromAmount(a);
                const ov::PitchLawStep steps[3] = {ov::freqLawStep(mode, a, bpm), ov::detuneLawStep(mode, a, bpm),
                                                   ov::tuneLawStep(mode, a, fixedHz, bpm)};
                for (const double hz : pitches) {
                    const double laws[3] = {ov::freqLaw(mode, a, hz, bpm), ov::detuneLaw(mode, a, hz, bpm),
                                            ov::tuneLaw(mode, a, hz, fixedHz, bpm)};
                    for (int law = 0; law < 3; ++law)
                        ASSERT_TRUE(same(steps[law].apply(hz), laws[law]))
                            << "law " << law << " mode " << mode << " amount " << a << " bpm " << bpm << " hz " << hz;
                }
            }
        }
    }
}

// An LFO can take its rate from the key: 24 semitones below 440 Hz is 110 Hz. The second law is
// set while the note is held and must reach the LFO without a new start.
TEST(VoicePitch, LfoTuneLawFollowsTheKey) {
    auto v = preparedVoice();
    v->setLfoTuneLaw(2, 0, -24.0f);  // LFO 3 two octaves below the key
    v->noteOn(69, 1.0f, 0.0, 1);
    EXPECT_NEAR(v->lfoRateHz(2), 110.0, 1e-9);
    EXPECT_NEAR(v->lfo(2).rate(), 110.0, 1e-9);
    v->setLfoTuneLaw(0, 2, 50.0f);
    EXPECT_NEAR(v->lfo(0).rate(), 20000.0, 1e-6);
}

TEST(VoiceVelocity, RateAndLevelScaling) {
    auto v = preparedVoice();
    // With amount 1, full velocity shortens the envelope's times to a quarter and zero velocity
    // stretches them four times.
    v->setVelocityRateAmount(0, 1.0f);
    v->applyVelocity(1.0f);
    EXPECT_DOUBLE_EQ(v->envelope(0).timeScale(), 0.25);
    v->applyVelocity(0.0f);
    EXPECT_DOUBLE_EQ(v->envelope(0).timeScale(), 4.0);
    // The amount is capped at 4. At full velocity that alone would go below the floor, so the next
    // check sees 0.05.
    v->setVelocityRateAmount(0, 9.0f);
    EXPECT_EQ(v->velocityRateAmount(0), 4.0f);
    v->applyVelocity(1.0f);
    EXPECT_DOUBLE_EQ(v->envelope(0).timeScale(), 0.05) << "never below 0.05";
    v->setVelocityLevelAmount(1, 1.0f);
    // An amount between 0 and 1 blends from no effect to full scaling: 1 - 0.5 x (1 - 0.25) =
    // 0.625 at velocity 0.25. Envelope 2 above has amount 1 and simply gets 0.25.
    v->setVelocityLevelAmount(0, 0.5f);
    v->setVelocityRampAmount(0, 1.0f);
    // The cutoff amount is in octaves at full velocity, so 2 x 0.25 gives 0.5.
    v->setVelocityCutoff(2.0f);
    v->applyVelocity(0.25f);
    EXPECT_DOUBLE_EQ(v->envelope(1).gain(), 0.25);
    EXPECT_FLOAT_EQ(v->env1VelGain(), 0.625f);
    EXPECT_FLOAT_EQ(v->ramp1VelGain(), 0.25f);
    EXPECT_FLOAT_EQ(v->velCutoffOctaves(), 0.5f);
    v->setEnvTimeBend(0.5f);
    // A rate amount of zero takes velocity out, so the time scale checked below comes from the
    // bend alone.
    v->setVelocityRateAmount(2, 0.0f);
    v->applyVelocity(0.5f);
    EXPECT_DOUBLE_EQ(v->envelope(2).timeScale(), 2.0) << "the time bend's scale 1 + 2 x 0.5";
}

TEST(VoiceSetters, EnvelopeTimesAreClampedAndApplied) {
    auto v = preparedVoice();
    // Each argument lies outside its range: attack 0 is raised to 0.5 ms, decay 100 s cut to 32 s,
    // sustain 2 cut to 1 and release 0 raised to 1 ms. Both the stored base times and the envelope
    // must hold the clamped values.
    v->setEnvelopeTimes(1, 0.0f, 100.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(v->envelopeBaseTime(1, 0), 0.0005f);
    EXPECT_FLOAT_EQ(v->envelopeBaseTime(1, 1), 32.0f);
    EXPECT_FLOAT_EQ(v->envelopeBaseTime(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(v->envelopeBaseTime(1, 3), 0.001f);
    EXPECT_FLOAT_EQ(v->envelope(1).attack(), 0.0005f);
    EXPECT_FLOAT_EQ(v->envelope(1).decay(), 32.0f);
    EXPECT_FLOAT_EQ(v->envelope(1).sustain(), 1.0f);
    EXPECT_FLOAT_EQ(v->envelope(1).release(), 0.001f);
    // Only envelopes 0 to 2 exist. Calls with 3 and -1 must change nothing, so envelope 0 keeps
    // its attack of 0.01 s.
    v->setEnvelopeTimes(3, 1.0f, 1.0f, 1.0f, 1.0f);  // ignored
    v->setEnvelopeTimes(-1, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(v->envelopeBaseTime(0, 0), 0.01f);
}

// The requested value and the clamped one are tracked apart. A new request is recorded even when
// it clamps to the time already in force, but the envelope is then left as it was.
TEST(VoiceSetters, StageTimeWritesOnlyRealChanges) {
    auto v = preparedVoice();
    v->setEnvelopeStageTime(0, 0, 0.0001f);  // floored to 0.0005
    EXPECT_FLOAT_EQ(v->envelope(0).attack(), 0.0005f);
    v->envelope(0).noteOff();  // something the next write would disturb if it wrote
    const int32_t samples = v->envelope(0).attackSamples();
    v->setEnvelopeStageTime(0, 0, 0.0002f);  // a new value that floors to the same time
    EXPECT_FLOAT_EQ(v->envelopeAppliedTime(0, 0), 0.0002f);
    EXPECT_FLOAT_EQ(v->envelope(0).attack(), 0.0005f);
    EXPECT_EQ(v->envelope(0).attackSamples(), samples);
    // Stage 2 is the sustain level, not a time, so its upper limit is 1.
    v->setEnvelopeStageTime(0, 2, 3.0f);
    EXPECT_FLOAT_EQ(v->envelope(0).sustain(), 1.0f);
    v->setEnvelopeStageTime(0, 3, 0.5f);
    EXPECT_FLOAT_EQ(v->envelope(0).release(), 0.5f);
}

TEST(VoiceSetters, UnitVarianceIsPerVoiceAndBounded) {
    auto a = preparedVoice(48000.0, 1u);
    auto b = preparedVoice(48000.0, 2u);
    // With the amount at zero the three factors must be exactly 1, hence the plain equality.
    a->setUnitVarianceAmount(0.0f);
    a->setUnitVariance();
    EXPECT_EQ(a->varianceA(), 1.0);
    EXPECT_EQ(a->varianceB(), 1.0f);
    EXPECT_EQ(a->varianceC(), 1.0f);
    a->setUnitVarianceAmount(1.0f);
    b->setUnitVarianceAmount(1.0f);
    a->setUnitVariance();
    b->setUnitVariance();
    EXPECT_NE(a->varianceA(), b->varianceA());
    EXPECT_NE(a->varianceC(), b->varianceC());
    // The factors multiply around 1 with different spreads: at full amount A stays within 6
    // percent, B within 4 and C within 10.
    for (const auto* v : {a.get(), b.get()}) {
        EXPECT_LE(std::abs(v->varianceA() - 1.0), 0.06);
        EXPECT_LE(std::abs(v->varianceB() - 1.0f), 0.04f);
        EXPECT_LE(std::abs(v->varianceC() - 1.0f), 0.1f);
    }
    const double before = a->varianceA();
    // A fresh stamp changes the per-note draws, so an unchanged factor shows that the variance
    // does not depend on the note.
    a->noteOn(60, 1.0f, 0.0, 99);
    a->setUnitVariance();
    EXPECT_EQ(a->varianceA(), before) << "tolerances do not change between notes";
}

TEST(VoiceSetters, VcaLinksAndTheReleasingTest) {
    auto v = preparedVoice();
    EXPECT_FALSE(v->isReleasing()) << "idle Env 1, no links";
    // A link needs a non-zero depth. Source 10 stands for envelope index 2 and source 2 for index
    // 1, as the linkedEnvelope checks show.
    v->setVcaControl(1, 0.0f, 10, true);
    EXPECT_FALSE(v->envelopesLinked()) << "Env 3 with depth 0 links nothing";
    v->setVcaControl(1, 0.7f, 10, true);
    EXPECT_TRUE(v->envelopesLinked());
    EXPECT_EQ(v->linkedEnvelope(1), &v->envelope(2));
    v->setVcaControl(0, 1.0f, 2, true);
    EXPECT_EQ(v->linkedEnvelope(0), &v->envelope(1));

    v->noteOn(60, 1.0f, 0.0, 1);
    EXPECT_FALSE(v->isReleasing());
    // The envelopes are released one after another, because the voice counts as releasing only
    // when envelope 1 and the linked ones have all been let go.
    v->envelope(0).noteOff();
    EXPECT_FALSE(v->isReleasing()) << "the linked envelopes are still held";
    v->envelope(1).noteOff();
    v->envelope(2).noteOff();
    EXPECT_TRUE(v->isReleasing());
}

TEST(VoiceSetters, SourceMaskFollowsTheSelectors) {
    auto v = preparedVoice();
    EXPECT_FALSE(v->needsSourceTick());
    // Each source in use sets the bit of its own number. Selecting 12 and 36 gives two bits in the
    // patch mask, but only 36 falls in the audio-rate range.
    v->setDynamicSelector(ov::kSelLag1Input, 12);
    EXPECT_TRUE(v->dynamicRouting());
    EXPECT_TRUE(v->needsSourceTick());
    v->setMasterPitch(2.0, 36);
    EXPECT_TRUE(v->masterPitchActive());
    EXPECT_EQ(v->patchSourceMask(), (uint64_t{1} << 12) | (uint64_t{1} << 36));
    EXPECT_EQ(v->audioSourceMask(), uint64_t{1} << 36) << "only the audio-rate sources 32..42";
    // There are two ways to free a source: -1 clears a selector, and a depth of 0 switches the
    // master pitch route off although it still names source 36.
    v->setDynamicSelector(ov::kSelLag1Input, -1);
    v->setMasterPitch(0.0, 36);
    EXPECT_FALSE(v->needsSourceTick());
    EXPECT_EQ(v->patchSourceMask(), 0u);
}

TEST(VoiceSetters, SmallSettersClampAndIgnoreBadIndices) {
    auto v = preparedVoice();
    v->setNoiseInUse(true);
    EXPECT_EQ(v->mixer().gain(4), 0.0f);
    v->setNoiseInUse(false);
    EXPECT_EQ(v->mixer().gain(4), 1.0f);
    v->mixer().setGain(5, 0.5f);
    // Feedback level and makeup are cached, so this must be called after the mixer gain or the
    // curve changes. The level comes from mixer gain 5.
    v->updateFeedbackLevel();
    EXPECT_EQ(v->feedbackLevel(), 0.5f);
    EXPECT_EQ(v->feedbackMakeup(), 0.0f) << "MIXER curve: no makeup";
    v->tickSettings().feedbackCurve = 2;
    v->updateFeedbackLevel();
    EXPECT_EQ(v->feedbackMakeup(), 2.0f);
    v->setLfoAnalog(1, 3.0f);
    EXPECT_EQ(v->lfoAnalogBase(1), 3.0f) << "the base keeps the raw value";
    EXPECT_EQ(v->lfo(1).analog(), 1.0f);
    v->setEnvelopePunch(2, -4.0f);
    EXPECT_EQ(v->envelopePunchBase(2), -4.0f);
    EXPECT_EQ(v->envelope(2).punch(), -1.0f);
    // Nothing is checked after these three: the indices are out of range and the calls need only
    // return.
    v->setLfoAnalog(5, 0.5f);
    v->setEnvelopePunch(3, 0.5f);
    v->setVelocityLevelAmount(7, 0.5f);
    // Choices 0 to 8 pass through. Anything outside becomes 0 and not the nearest end, so 9 does
    // not turn into 8.
    EXPECT_EQ(ov::Voice::sanitizeChoice8(8), 8);
    EXPECT_EQ(ov::Voice::sanitizeChoice8(9), 0);
    EXPECT_EQ(ov::Voice::sanitizeChoice8(-1), 0);
    v->setOscResetUs(80.0);
    EXPECT_EQ(v->oscillator(3).resetTimeUs(), 80.0) << "no spread before a note";
    v->setLfoKeyTrack(2, 1.0f);
    // The mask 0x4001 looks at bits 0 and 14 only: key tracking on LFO 3 must set bit 14 and leave
    // bit 0 clear.
    EXPECT_EQ(v->routedGroupMask() & 0x4001, 0x4000);
}

// In phase mode 1 an oscillator starts where it would be had it run since clock zero: 0.37 x 440 =
// 162.8 cycles, so phase 0.8. Mode 0 starts from zero. The voice holds a pointer to the clock,
// which must outlive it.
TEST(VoiceNote, FreePhasesStartFromTheEngineClock) {
    auto v = preparedVoice();
    double clock = 0.37;
    v->setClock(&clock);
    v->oscillator(0).setPhaseMode(1);
    v->oscillator(1).setPhaseMode(0);
    v->noteOn(69, 1.0f, 0.0, 1);
    EXPECT_NEAR(v->oscillator(0).phase(), 0.8, 1e-9) << "frac(0.37 s x 440 Hz)";
    EXPECT_NEAR(v->oscillator(0).wavetable().phase(), 0.8, 1e-9);
    EXPECT_EQ(v->oscillator(1).phase(), 0.0) << "KEY restarts";
    v->setStartPhaseOffset(0.3);
    v->noteOn(69, 1.0f, 0.0, 2);
    // 0.8 + 0.3 = 1.1 wraps to 0.1. The offset applies in both phase modes, so the restarted
    // oscillator begins at 0.3.
    EXPECT_NEAR(v->oscillator(0).phase(), 0.1, 1e-9) << "offset added and wrapped";
    EXPECT_NEAR(v->oscillator(1).phase(), 0.3, 1e-9);
    v->setLfoPhaseMode(1, 0);
    v->setLfoPhase(1, 0.25f);
    v->noteOn(69, 1.0f, 0.0, 3);
    // The oscillators' start offset of 0.3 is still set, yet the LFO begins at its own 0.25.
    EXPECT_NEAR(v->lfo(1).phase(), 0.25, 1e-7) << "GATE: the phase setting";
}

TEST(VoiceNote, PerNoteRandomValuesComeFromTheStamp) {
    auto v = preparedVoice();
    v->setPitchRandAmount(50.0f);
    v->setOscResetUs(50.0);
    v->noteOn(60, 1.0f, 0.0, 12345);
    const double cents = v->pitchRandCents();
    EXPECT_LE(std::abs(cents), 50.0);
    EXPECT_NE(cents, 0.0);
    v->noteOn(60, 1.0f, 0.0, 12346);
    EXPECT_NE(v->pitchRandCents(), cents);
    // Returning to the first stamp after another note must bring back the same cents. A generator
    // that simply ran on from note to note would fail here.
    v->noteOn(60, 1.0f, 0.0, 12345);
    EXPECT_EQ(v->pitchRandCents(), cents);
    // Hard and soft starts alike spread the reset time by their own note's draw (a hard start
    // that kept the previous note's time until the next parameter change would play the note
    // differently depending on whether something else moved).
    const double hardRandom = v->noteRandom();
    EXPECT_NE(hardRandom, 0.0);
    // The reset time is spread by up to 15 percent per unit of the draw: a draw of 0.2 would give
    // 1.03 x 50 = 51.5 us.
    EXPECT_NEAR(v->oscillator(0).resetTimeUs(), (1.0 + 0.15 * hardRandom) * 50.0, 1e-9);
    v->noteOnLegato(62, 1.0f, 0.0, 777);
    EXPECT_NEAR(v->oscillator(0).resetTimeUs(), (1.0 + 0.15 * v->noteRandom()) * 50.0, 1e-9);
    EXPECT_NE(v->noteRandom(), hardRandom);
    EXPECT_EQ(v->startStamp(), 777u);
}

TEST(VoiceNote, MapperStepsPerNote) {
    auto v = preparedVoice();
    ov::MapperTable mapper;
    mapper.count = 3;
    mapper.values[0] = 0.1f;
    mapper.values[1] = 0.2f;
    mapper.values[2] = 0.3f;
    v->setMapper(&mapper);
    // Three entries and four starts: the last one wraps to the first entry. The note and stamp are
    // the same each time, so the step comes from the voice's own count.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.1f};
    for (float e : expected) {
        v->noteOn(60, 1.0f, 0.0, 1);
        EXPECT_EQ(v->mapperValue(), e);
    }
    // The table is read through the pointer, so the mode changed here applies from the next start.
    // The entry now follows from the note number.
    mapper.mode = 1;
    v->noteOn(65, 1.0f, 0.0, 2);
    EXPECT_EQ(v->mapperValue(), 0.3f) << "65 mod 3 = 2";
}

TEST(VoiceReset, PrepareAndResetAreDeterministic) {
    auto v = preparedVoice(0.0);
    EXPECT_EQ(v->glideRate(), 96000.0) << "prepare(0) uses 96 kHz";
    // The samples are compared exactly below, so the note, velocity and stamp are fixed too; a
    // different stamp would bring different random draws.
    auto run = [](ov::Voice& voice) {
        voice.noteOn(57, 0.9f, 0.0, 42);
        std::vector<float> y(3000);
        for (float& s : y) s = voice.tick();
        return y;
    };
    auto a = preparedVoice(48000.0, 3u);
    const std::vector<float> first = run(*a);
    a->reset();
    EXPECT_EQ(a->note(), -1);
    EXPECT_EQ(a->startStamp(), 0u);
    EXPECT_FALSE(a->glide().active);
    EXPECT_EQ(run(*a), first) << "a reset voice renders the same note identically";
    auto b = preparedVoice(48000.0, 3u);
    EXPECT_EQ(run(*b), first) << "the same seed, the same voice";
    // This compares pointers: two voices prepared at the same rate share one set of wavetables,
    // even across different oscillators.
    EXPECT_EQ(a->oscillator(0).wavetable().tables(), b->oscillator(3).wavetable().tables()) << "one table set per rate";
    // Two silent renders would also be equal, so the comparisons mean something only if at least
    // one sample is not zero.
    bool sound = false;
    for (float s : first) sound = sound || s != 0.0f;
    EXPECT_TRUE(sound);
}

TEST(VoiceReset, RandomStreamsDeriveFromThePoolIndexUnlessSeeded) {
    ov::Voice a, b, c;
    a.setPoolIndex(3);
    b.setPoolIndex(3);
    c.setPoolIndex(4);
    for (ov::Voice* v : {&a, &b, &c}) v->prepare(48000.0);
    EXPECT_EQ(a.lfo(0).seedValue(), b.lfo(0).seedValue());
    EXPECT_NE(a.lfo(0).seedValue(), c.lfo(0).seedValue());
    EXPECT_NE(a.oscillator(0).seed(), c.oscillator(0).seed());
    EXPECT_NE(a.oscillator(0).seed(), a.oscillator(1).seed()) << "each oscillator its own stream";
    // Seed 3 on the voice with pool index 4 gives the streams of pool index 3: both numbers feed
    // the same derivation, and a set seed takes precedence. The reset that follows restarts the
    // streams from it.
    c.setVoiceSeed(3u);
    c.reset();
    EXPECT_EQ(a.lfo(0).seedValue(), c.lfo(0).seedValue());
    EXPECT_EQ(a.oscillator(2).seed(), c.oscillator(2).seed());
}

// The voice must stay finite when ticked before any note, then with NaN or infinity in bend,
// cents, tuning and glide time together with an offset of 1e300.
TEST(VoiceReset, SurvivesSilenceBadValuesAndARateChange) {
    auto v = preparedVoice();
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(v->tick()));
    v->noteOn(69, 1.0f, 0.0, 1);
    v->setPitchBend(std::nanf(""));
    v->setMpeCents(std::nan(""));
    v->setOscTuning(0, 0, 0, INFINITY);
    v->setGlide(kGlideAlways, kLawRate, std::nan(""));
    v->noteOnLegato(200, 1.0f, 1e300, 2);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(v->tick()));
    // The bad settings are still in place when the rate changes, so the new note also shows that
    // they do no lasting harm.
    v->prepare(96000.0);
    v->noteOn(60, 0.5f, 0.0, 3);
    for (int i = 0; i < 2048; ++i) ASSERT_TRUE(std::isfinite(v->tick()));
}

}  // namespace

}  // namespace voice_note_test

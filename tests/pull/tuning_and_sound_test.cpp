// Measured through the C API: the global transpose, and settings a player hears (waveform,
// cutoff, attack, glide).
#include <algorithm>
#include <complex>

#include "support/engine_rig.h"

namespace tuning_and_sound_test {

namespace {

using ovtest::kRate;
using ovtest::measureHz;
using ovtest::Rig;
using ovtest::rmsDb;

// One plain sine oscillator, filter wide open, no glide, instant envelope.
Rig& plainSine(Rig& rig) {
    // Changes the rig in place and returns it, so a test can chain settings that override these,
    // as osc1_wave 2 does.
    rig.set("osc1_wave", 0.0f).set("osc1_level", 1.0f).set("osc2_level", 0.0f).set("osc3_level", 0.0f);
    rig.set("osc4_level", 0.0f).set("noise_level", 0.0f).set("cutoff", 20000.0f).set("env_a", 0.0f);
    rig.set("env_s", 1.0f).set("slop", 0.0f).set("pitch_rand", 0.0f);
    return rig;
}

// Energy of the harmonics 2..8 of f relative to the fundamental, in dB (a single DFT bin each).
double harmonicsDb(const std::vector<float>& x, double f) {
    // Correlates the buffer with one complex tone and returns the squared magnitude, hence the 10
    // log10 below. No window is applied, so f should fit whole cycles into the buffer: 220 Hz has
    // 22 in 4800 samples at 48 kHz, which keeps the harmonics from leaking into each other.
    auto bin = [&](double hz) {
        std::complex<double> acc;
        for (size_t i = 0; i < x.size(); ++i)
            acc += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(i) / kRate);
        return std::norm(acc);
    };
    double upper = 0.0;
    for (int h = 2; h <= 8; ++h) upper += bin(f * h);
    // The tiny addend keeps the logarithm finite when the upper bins sum to 0.
    return 10.0 * std::log10(upper / bin(f) + 1e-30);
}

TEST(Tuning, OctavesAndSemitonesTransposeEveryVoice) {
    Rig rig;
    plainSine(rig).set("tuning_octaves", -1.0f).set("tuning_semis", 5.0f);
    ov_note_on(rig.api(), 69, 1.0f, 0);
    const std::vector<float> out = rig.renderSeconds(0.5);
    // One octave down and 5 semitones up make -12 + 5 = -7 semitones, about 293.7 Hz.
    const double expected = 440.0 * std::exp2(-7.0 / 12.0);
    EXPECT_NEAR(measureHz(out, kRate, out.size() / 2), expected, expected * 0.002);
    EXPECT_EQ(rig.engine().synth().transpose(), -7);
}

TEST(Tuning, TransposeReachesASoundingNoteAtOnce) {
    Rig rig;
    plainSine(rig);
    ov_note_on(rig.api(), 69, 1.0f, 0);
    rig.renderSeconds(0.1);
    // No new note-on follows, so the 880 Hz must come from the note already sounding.
    rig.set("tuning_semis", 12.0f);
    const std::vector<float> out = rig.renderSeconds(0.3);
    EXPECT_NEAR(measureHz(out, kRate, out.size() / 2), 880.0, 880.0 * 0.002);
}

TEST(Sound, WaveformChangesTheSpectrum) {
    double sine = 0.0, saw = 0.0;
    for (float wave : {0.0f, 2.0f}) {
        Rig rig;
        plainSine(rig).set("osc1_wave", wave);
        ov_note_on(rig.api(), 57, 1.0f, 0);  // 220 Hz
        rig.renderSeconds(0.1);
        const std::vector<float> out = rig.render(4800);
        (wave == 0.0f ? sine : saw) = harmonicsDb(out, 220.0);
    }
    EXPECT_LT(sine, -30.0);
    // In an ideal saw, harmonics 2 to 8 sum to about -2.8 dB, well above this bound.
    EXPECT_GT(saw, -12.0);
}

TEST(Sound, LowCutoffDarkensASaw) {
    double open = 0.0, closed = 0.0;
    for (float cutoff : {20000.0f, 300.0f}) {
        Rig rig;
        // Envelope and key tracking are zeroed to hold the cutoff where it is set: 300 Hz lies
        // between the 220 Hz fundamental and its second harmonic at 440 Hz.
        plainSine(rig).set("osc1_wave", 2.0f).set("cutoff", cutoff).set("env_to_cutoff", 0.0f).set("filter_key_track", 0.0f);
        ov_note_on(rig.api(), 57, 1.0f, 0);
        rig.renderSeconds(0.1);
        const std::vector<float> out = rig.render(4800);
        (cutoff > 1000.0f ? open : closed) = harmonicsDb(out, 220.0);
    }
    EXPECT_LT(closed, open - 12.0);
}

TEST(Sound, SlowAttackRisesOverItsTime) {
    Rig rig;
    plainSine(rig).set("env_a", 0.5f);
    ov_note_on(rig.api(), 69, 1.0f, 0);
    const std::vector<float> out = rig.renderSeconds(0.6);
    const size_t ms = static_cast<size_t>(kRate / 1000.0);
    const double early = rmsDb(out, 20 * ms, 40 * ms);
    // By 560 ms the 0.5 s attack is over, while the early window covers only its first 4 to 8 %.
    const double late = rmsDb(out, 560 * ms, 590 * ms);
    EXPECT_GT(late - early, 12.0);
}

TEST(Sound, GlideSweepsThePitch) {
    Rig rig;
    plainSine(rig).set("glide_mode", 1.0f).set("glide_time", 0.4f).set("voice_mode", 1.0f);
    ov_note_on(rig.api(), 57, 1.0f, 0);
    rig.renderSeconds(0.2);
    ov_note_on(rig.api(), 69, 1.0f, 0);
    const std::vector<float> out = rig.renderSeconds(0.6);
    const size_t w = static_cast<size_t>(0.05 * kRate);
    auto hzAt = [&](double t) {
        const size_t from = static_cast<size_t>(t * kRate);
        return measureHz(std::vector<float>(out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(from + w)), kRate);
    };
    // The windows are 50 ms long, so the middle one is centred on 0.2 s, halfway through the 0.4 s
    // glide, and the last begins after the glide's end. A jump straight to 440 Hz would break the
    // bound on start.
    const double start = hzAt(0.0), middle = hzAt(0.175), end = hzAt(0.5);
    EXPECT_LT(start, 300.0);
    EXPECT_GT(middle, start * 1.2);
    EXPECT_LT(middle, 420.0);
    EXPECT_NEAR(end, 440.0, 440.0 * 0.003);
}

}  // namespace

}  // namespace tuning_and_sound_test

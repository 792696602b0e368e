// The 15-mode filter: every mode against the linearised loop stepped in time, the drive
// stage's gains and characters, the output clamp, and the low-pass modes' slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/xpander.h"
#include "params/param_choices.h"

namespace xpander_test {

namespace {

constexpr double kRate = 48000.0;

// The loop with its drive stage replaced by its slope at 0, stepped as the model steps it: the
// anti-aliased curve averages its argument over the sample (v = (u + previous u) / 2), four
// trapezoidal one-poles with G = g / (1 + g), u = (1 + k c) x - k y4, where c is the row's
// compensation. The implicit loop is solved exactly: y4 is affine in u.
class LinearXpander {
public:
    LinearXpander(double cutoff, double rate, double k, const float (&weight)[5], bool compensated, double gain)
        : k_(k), c_(compensated ? 1.0 + k : 1.0), gain_(gain) {
        const double phi = (std::numbers::pi - std::numbers::pi * cutoff / rate) / 4.0;
        const double fw = cutoff * std::tan(std::numbers::pi / 4.0) / std::tan(phi);
        const double g = std::tan(std::numbers::pi * fw / rate);
        G_ = g / (1.0 + g);
        for (int i = 0; i < 5; ++i) w_[i] = weight[i];
    }

    double step(double x) {
        const double G4 = G_ * G_ * G_ * G_;
        const double S = (1.0 - G_) * (G_ * G_ * G_ * s_[0] + G_ * G_ * s_[1] + G_ * s_[2] + s_[3]);
        const double u0 = c_ * x;
        const double y4 = (G4 * 0.5 * (u0 + uPrev_) + S) / (1.0 + 0.5 * k_ * G4);
        const double u = u0 - k_ * y4;
        const double v = 0.5 * (u + uPrev_);
        uPrev_ = u;
        double y[4], previous = v;
        for (int i = 0; i < 4; ++i) {
            y[i] = (1.0 - G_) * s_[i] + G_ * previous;
            s_[i] = 2.0 * y[i] - s_[i];
            previous = y[i];
        }
        return gain_ * (w_[0] * v + w_[1] * y[0] + w_[2] * y[1] + w_[3] * y[2] + w_[4] * y[3]);
    }

private:
    double k_, c_, gain_, G_ = 0.0, w_[5] = {};
    double s_[4] = {}, uPrev_ = 0.0;
};

TEST(Xpander, EveryModeMixesTheLoopAsItsRowSays) {
    struct Row {
        const char* label;
        float weight[5];
        bool compensated;
        float gain;
    };
    const Row rows[ov::kXpanderModeCount] = {
        {"LP 6", {0, 1, 0, 0, 0}, true, 1},         {"LP 12", {0, 0, 1, 0, 0}, true, 1},
        {"LP 18", {0, 0, 0, 1, 0}, true, 1},        {"LP 24", {0, 0, 0, 0, 1}, true, 1},
        {"HP 6", {1, -1, 0, 0, 0}, false, 1},       {"HP 12", {1, -2, 1, 0, 0}, false, 1},
        {"HP 18", {1, -3, 3, -1, 0}, false, 1},     {"BP 12", {0, 1, -1, 0, 0}, false, 1.638278f},
        {"BP 24", {0, 0, 1, -2, 1}, false, 3.315698f}, {"NOTCH", {1, -2, 2, 0, 0}, true, 1},
        {"PHASE", {1, -3, 6, -4, 0}, false, 1},     {"HP12+L", {0, 1, -2, 1, 0}, false, 2.39167f},
        {"HP18+L", {0, 1, -3, 3, -1}, false, 3.014196f}, {"NCH+L", {0, 1, -2, 2, 0}, true, 1},
        {"PHS+L", {0, 1, -3, 6, -4}, false, 0.994008f},
    };
    constexpr double cutoff = 1500.0;
    constexpr float resonance = 2.5f;
    // Small enough for tanh to be its slope (the cubic term is 1e-5 of the signal).
    const std::vector<float> x = tone::sine(1500, 900.0 / kRate, 1e-3);
    for (int m = 0; m < ov::kXpanderModeCount; ++m) {
        const Row& row = rows[m];
        EXPECT_STREQ(ov::kXpanderModes[m].label, row.label);
        EXPECT_STREQ(param_choices::kFilterXpanderMode[m], row.label) << "the mode choice's label";
        EXPECT_EQ(ov::kXpanderModes[m].gain, row.gain) << row.label;
        ov::Xpander model;
        model.prepare(kRate);
        model.setCutoff(cutoff);
        model.setResonance(resonance);
        model.setMode(m);
        EXPECT_EQ(model.inputGain(), row.compensated ? 1.0 + resonance : 1.0) << row.label;
        LinearXpander reference(cutoff, kRate, resonance, row.weight, row.compensated, row.gain);
        double worst = 0.0, peak = 0.0;
        for (float v : x) {
            const double expected = reference.step(v);
            worst = std::fmax(worst, std::fabs(bench::step(model, v) - expected));
            peak = std::fmax(peak, std::fabs(expected));
        }
        EXPECT_LT(worst, 2e-4 * peak) << row.label;
        EXPECT_GT(peak, 1e-4) << row.label;
    }
}

TEST(Xpander, CompensatedModesHoldTheirPassbandAsResonanceRises) {
    // The input is scaled by 1 + k (5.2 at the top), which the loop's feedback takes back at
    // low frequencies: "LP 24", "LP 6" and "NOTCH" pass low notes at the same level at any
    // resonance. "HP 6" is not compensated and keeps an input gain of 1.
    struct Case {
        int32_t mode;
        double inputGainAtTop;
    };
    const Case cases[] = {{3, 5.2}, {0, 5.2}, {9, 5.2}, {4, 1.0}};
    // Measured at 3.5, below the loop gain of 4 where the filter starts to ring.
    for (const Case& c : cases) {
        ov::Xpander model;
        model.prepare(kRate);
        model.setCutoff(2000.0);
        model.setMode(c.mode);
        const double open = bench::gainDb(model, kRate, 60.0, 0.01);
        model.setResonance(4.2f);
        EXPECT_NEAR(model.inputGain(), c.inputGainAtTop, 1e-6) << c.mode;
        if (c.inputGainAtTop == 1.0) continue;
        model.setResonance(3.5f);
        const double top = bench::gainDb(model, kRate, 60.0, 0.01);
        EXPECT_NEAR(top, open, 0.1) << c.mode;
        EXPECT_NEAR(open, 0.0, 0.1) << c.mode;
    }
}

TEST(Xpander, DriveSetsTheOutputGainByCharacter) {
    const double b = std::pow(100.0, 1.157);
    struct Case {
        float drive;
        int32_t character, mode;
        double outputGain, cleanGain;
    };
    const Case cases[] = {
        {0.5f, ov::Xpander::kTape, 3, 2.0, 1.0},    // below 1 only the character changes
        {0.5f, ov::Xpander::kTape, 7, 2.0 * 1.638278f, 1.0},
        {2.0f, ov::Xpander::kTape, 3, 1.0, 1.0 + 0.275 * (std::pow(2.0, 1.157) - 1.0) / (std::pow(2.0, 1.157) + 0.275)},
        {1.0f, ov::Xpander::kClean, 3, 1.0, 1.0},
        {100.0f, ov::Xpander::kClean, 3, 1.0 + (1.275 - 1.0) * (b - 1.0) / (b + (1.275 - 1.0)),
         1.0 + (1.275 - 1.0) * (b - 1.0) / (b + (1.275 - 1.0))},
        {100.0f, ov::Xpander::kFold, 8, 3.315698f, 1.0 + (1.275 - 1.0) * (b - 1.0) / (b + (1.275 - 1.0))},
    };
    for (const Case& c : cases) {
        ov::Xpander model;
        model.setMode(c.mode);
        model.setDriveChar(c.character);
        model.setDrive(c.drive);
        EXPECT_NEAR(model.cleanGain(), c.cleanGain, 1e-15) << c.drive;
        EXPECT_NEAR(model.outputGain(), c.outputGain, 1e-12) << c.drive << " " << c.character;
    }
    ov::Xpander clean;
    clean.setDrive(1.0f);
    EXPECT_EQ(clean.cleanGain(), 1.0) << "exactly";

    // On a small signal (where every character is its slope) drive 0.5 sounds as drive 1, and
    // drive 2 twice as loud.
    const std::vector<float> x = tone::sine(2000, 500.0 / kRate, 2e-3);
    auto render = [&x](float drive) {
        ov::Xpander m;
        m.prepare(kRate);
        m.setCutoff(1000.0);
        m.setResonance(1.0f);
        m.setDrive(drive);
        return bench::run(m, x);
    };
    const std::vector<float> unity = render(1.0f), half = render(0.5f), twice = render(2.0f);
    const float peak = bench::peak(unity);
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(half[i], unity[i], 1e-4f * peak) << i;
        ASSERT_NEAR(twice[i], 2.0f * unity[i], 1e-4f * peak) << i;
    }
}

std::vector<float> loudRender(ov::Xpander& m, int32_t character, int32_t mode = 3) {
    m.prepare(kRate);
    m.setCutoff(700.0);
    m.setResonance(3.5f);
    m.setDrive(6.0f);
    m.setMode(mode);
    m.setDriveChar(character);
    std::vector<float> y(3000);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = bench::step(m, static_cast<float>(2.0 * std::fmod(i * 97.0 / kRate, 1.0) - 1.0));
    return y;
}

TEST(Xpander, CharactersShapeTheSoundAndUnknownOnesRunTape) {
    ov::Xpander m;
    const std::vector<float> tape = loudRender(m, ov::Xpander::kTape);
    for (int32_t character : {ov::Xpander::kTube, ov::Xpander::kDiode, ov::Xpander::kFold, ov::Xpander::kClean}) {
        const std::vector<float> y = loudRender(m, character);
        EXPECT_NE(y, tape) << character;
        EXPECT_TRUE(bench::allFinite(y)) << character;
        EXPECT_GT(bench::peak(y), 0.05f) << character;
    }
    for (int32_t unknown : {7, -1, 5}) EXPECT_EQ(loudRender(m, unknown), tape) << unknown;

    // A reset leaves nothing of the previous character's cache: the first samples after it are
    // a fresh model's.
    for (int32_t character : {ov::Xpander::kTube, ov::Xpander::kFold, ov::Xpander::kClean}) {
        ov::Xpander used, fresh;
        loudRender(used, ov::Xpander::kTape);
        const std::vector<float> again = loudRender(used, character);
        EXPECT_EQ(again, loudRender(fresh, character)) << character;
    }
}

TEST(Xpander, OutputStaysBelowFiveInEveryModeAndCharacter) {
    // Driven hard, and at drive 0.1 with a loud input, where the output gain of 10 (times the
    // row's) would carry the saturated loop well past 5.
    float loudest = 0.0f;
    for (int32_t character = 0; character < 5; ++character) {
        for (int32_t mode = 0; mode < ov::kXpanderModeCount; ++mode) {
          for (float drive : {100.0f, 0.1f}) {
            ov::Xpander m;
            m.prepare(kRate);
            m.setCutoff(3000.0);
            m.setResonance(4.2f);
            m.setDrive(drive);
            m.setMode(mode);
            m.setDriveChar(character);
            const float level = drive < 1.0f ? 50.0f : 1.0f;
            std::vector<float> x(2000);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 29) % 2 ? level : -level;
            const std::vector<float> y = bench::run(m, x, 1.0f);
            ASSERT_TRUE(bench::allFinite(y)) << mode << " " << character;
            ASSERT_LE(bench::peak(y), ov::kScaledInputLimit) << mode << " " << character;
            loudest = std::fmax(loudest, bench::peak(y));
          }
        }
    }
    EXPECT_EQ(loudest, ov::kScaledInputLimit) << "the clamp is reached";
}

TEST(Xpander, OffsetsClampTheModulatedCutoff) {
    struct Case {
        double cutoff;
        float octaves;
        double expected;
    };
    const Case cases[] = {{20000.0, 10.0f, 0.45 * kRate}, {20.0, -10.0f, 20.0}, {1000.0, 1.0f, 2000.0}};
    for (const Case& c : cases) {
        ov::Xpander m;
        m.prepare(kRate);
        m.setCutoff(c.cutoff);
        bench::step(m, 0.1f, c.octaves);
        EXPECT_DOUBLE_EQ(m.modulatedCutoffHz(), c.expected) << c.cutoff << " " << c.octaves;
    }
}

// -3 dB point of `m` (set up, small signal) by bisection between 0.2 and 2 x the cutoff.
double cornerHz(ov::Xpander& m, double rate, double cutoff) {
    const double reference = bench::gainDb(m, rate, cutoff / 20.0, 1e-3, 0.05, 0.2);
    double lo = 0.2 * cutoff, hi = 2.0 * cutoff;
    for (int i = 0; i < 20; ++i) {
        const double mid = std::sqrt(lo * hi);
        (bench::gainDb(m, rate, mid, 1e-3, 0.05, 0.05) - reference > -3.0 ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
}

TEST(Xpander, LowPassModesFallBySixDecibelsPerPole) {
    // Small signal, resonance 0, cutoff 250 Hz: the slope between 2 and 4 kHz is 6 dB per pole.
    // The bilinear poles fall a little faster towards the top of the band, and the drive
    // stage's half-sample average adds its own small fall (-0.23 dB there at 48 kHz).
    for (double rate : {48000.0, 96000.0}) {
        for (int32_t poles = 1; poles <= 4; ++poles) {
            ov::Xpander m;
            m.prepare(rate);
            m.setCutoff(250.0);
            m.setMode(poles - 1);
            const double slope = bench::gainDb(m, rate, 4000.0, 1e-3) - bench::gainDb(m, rate, 2000.0, 1e-3);
            const double corner = cornerHz(m, rate, 250.0);
            std::printf("[ bench    ] 15-MODE LP %d at %.0f kHz: %.2f dB per octave (2 to 4 kHz), -3 dB at %.1f Hz "
                        "(cutoff 250 Hz)\n",
                        6 * poles, rate / 1000.0, slope, corner);
            EXPECT_NEAR(slope, -6.0 * poles, 0.25 * poles + 0.3) << poles;
            // Each pole is 3 dB down at the cutoff: n of them at sqrt(2^(1/n) - 1) of it.
            EXPECT_NEAR(corner, 250.0 * std::sqrt(std::pow(2.0, 1.0 / poles) - 1.0), 0.03 * 250.0) << poles;
        }
    }
}

TEST(Xpander, LowPass24RingsWhereItsLoopGainReachesOne) {
    // The poles' tuning takes the drive stage's half-sample delay into account, so the loop
    // turns half a circle at the cutoff: each pole lags by phi = (pi - pi fc / rate) / 4 there
    // and passes cos phi, and the drive stage's average passes cos(pi fc / rate). The filter
    // rings at the cutoff from k = 1 / (cos^4 phi cos(pi fc / rate)) on: 4 at low cutoffs, less
    // towards the top of the band (3.76 at 1 kHz at 48 kHz), where the raised poles give more.
    for (double rate : {48000.0, 96000.0}) {
        for (double cutoff : {300.0, 1000.0, 4000.0}) {
            const double w = std::numbers::pi * cutoff / rate;
            const double phi = (std::numbers::pi - w) / 4.0;
            const double expected = 1.0 / (std::pow(std::cos(phi), 4.0) * std::cos(w));
            ov::Xpander m;
            m.prepare(rate);
            m.setCutoff(cutoff);
            const bench::RingingOnset found = bench::findRingingOnset(m, rate, expected - 0.1, 4.2, 0.01);
            const double onset = found.resonance, hz = found.hz;
            const double cents = 1200.0 * std::log2(hz / cutoff);
            std::printf("[ bench    ] 15-MODE LP 24 at %.0f kHz, cutoff %.0f Hz: rings from resonance %.2f "
                        "(loop gain 1 at %.3f) at %.1f Hz (%+.0f cents)\n",
                        rate / 1000.0, cutoff, onset, expected, hz, cents);
            EXPECT_NEAR(onset, expected, 0.03) << rate << " " << cutoff;
            EXPECT_NEAR(cents, 0.0, 15.0) << rate << " " << cutoff;
        }
    }
}

}  // namespace

}  // namespace xpander_test

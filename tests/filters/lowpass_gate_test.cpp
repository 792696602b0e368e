// The low-pass gate: the vactrol cell (settled at reset, attack and release), the calibrated
// network (-3 dB at the cutoff when fully lit), the level make-up, the three modes, and
// robustness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/lowpass_gate.h"

namespace lowpass_gate_test {

namespace {

struct PreparedGate {
    ov::LowpassGate gate;
    explicit PreparedGate(double rate, int32_t mode = ov::LowpassGate::kBoth, double cutoff = 1000.0) {
        gate.setMode(mode);
        gate.prepare(rate);
        gate.setCutoff(cutoff);
    }
};

TEST(LowpassGate, ResetSettlesTheCellAtTheGateLevel) {
    PreparedGate p(48000.0);
    EXPECT_DOUBLE_EQ(p.gate.current(), 0.001) << "gate 1 drives 1 mA";
    EXPECT_DOUBLE_EQ(p.gate.openness(), 1.0);
    bench::step(p.gate, 0.0f);
    EXPECT_NEAR(p.gate.openness(), 1.0, 1e-9) << "no attack from dark after a reset";

    // The current law: 1 mA x level x 1000^(level - 1).
    EXPECT_EQ(ov::LowpassGate::currentFor(0.0f), 0.0);
    EXPECT_EQ(ov::LowpassGate::currentFor(-1.0f), 0.0);
    EXPECT_NEAR(ov::LowpassGate::currentFor(0.5f), 0.001 * 0.5 / std::sqrt(1000.0), 1e-15);

    p.gate.setGate(0.3f);
    p.gate.reset();
    const double partOpen = p.gate.openness();
    EXPECT_GT(partOpen, 0.0);
    EXPECT_LT(partOpen, 1.0);
    p.gate.setGate(0.0f);
    p.gate.reset();
    EXPECT_EQ(p.gate.openness(), 0.0);
    EXPECT_EQ(p.gate.cellResistance(), 1e7) << "dark cell";

    // Each reset settles at its own gate, whichever gate the reset before settled at.
    for (float g : {0.3f, 1.0f, 0.3f, 0.3f}) {
        PreparedGate fresh(48000.0);
        fresh.gate.setGate(g);
        fresh.gate.reset();
        p.gate.setGate(g);
        p.gate.reset();
        EXPECT_EQ(p.gate.openness(), fresh.gate.openness()) << "gate " << g;
        EXPECT_EQ(p.gate.cellResistance(), fresh.gate.cellResistance()) << "gate " << g;
    }
    EXPECT_EQ(p.gate.openness(), partOpen);
}

TEST(LowpassGate, TheCellAttacksQuicklyAndReleasesSlowly) {
    constexpr double rate = 48000.0;
    PreparedGate p(rate);
    p.gate.setGate(0.0f);
    p.gate.reset();
    const std::vector<float> x = tone::sine(static_cast<std::size_t>(rate), 200.0 / rate, 0.5);

    // Gate on: time until the cell is 90 % open (openness is logarithmic in resistance).
    p.gate.setGate(1.0f);
    std::size_t attack = 0;
    while (p.gate.openness() < 0.9 && attack < x.size()) bench::step(p.gate, x[attack++]);
    // Gate off: time until it is half closed; the resistance only rises on the way.
    p.gate.setGate(0.0f);
    EXPECT_EQ(p.gate.current(), 0.0);
    std::size_t release = 0;
    double resistance = p.gate.cellResistance();
    bool rising = true;
    while (p.gate.openness() > 0.5 && release < 3 * x.size()) {
        bench::step(p.gate, x[release++ % x.size()]);
        rising = rising && p.gate.cellResistance() >= resistance;
        resistance = p.gate.cellResistance();
    }
    std::printf("[ bench    ] lpg cell: 90%% open after %.2f ms, half closed after %.1f ms\n", 1000.0 * attack / rate,
                1000.0 * release / rate);
    EXPECT_LT(attack, x.size()) << "it does open";
    EXPECT_LT(release, 3 * x.size()) << "it does close";
    EXPECT_LT(4 * attack, release) << "attack faster than release";
    EXPECT_TRUE(rising) << "the resistance rises monotonically towards dark";
    // One second after the gate went off the network is closed: the output has faded away.
    while (release < x.size()) bench::step(p.gate, x[release++]);
    EXPECT_LT(bench::peak(bench::run(p.gate, x)), 1e-3f);
}

TEST(LowpassGate, FullyLitItIsThreeDecibelsDownAtTheCutoff) {
    // Measured relative to the low-frequency gain (the network's DC loss is made up by the
    // compensation, up to its +12 dB limit). The calibration covers the network alone; the
    // anti-aliased input curve adds its half-sample average, cos(pi f / rate), on top.
    struct Case {
        double rate;
        int32_t mode;
        double cutoff;
    };
    const Case cases[] = {{48000.0, ov::LowpassGate::kBoth, 1000.0},    {48000.0, ov::LowpassGate::kBoth, 200.0},
                          {48000.0, ov::LowpassGate::kBoth, 8000.0},    {96000.0, ov::LowpassGate::kBoth, 3000.0},
                          {48000.0, ov::LowpassGate::kLowpass, 1000.0}, {48000.0, ov::LowpassGate::kLowpass, 5000.0}};
    for (const Case& c : cases) {
        PreparedGate p(c.rate, c.mode, c.cutoff);
        const double atCutoff = bench::gainDb(p.gate, c.rate, c.cutoff, 0.01);
        const double low = bench::gainDb(p.gate, c.rate, c.cutoff / 40.0, 0.01, 0.3, 0.3);
        std::printf("[ bench    ] lpg %s at %.0f Hz, %.0f kHz: %.3f dB at cutoff (absolute), %.3f dB re low band; "
                    "make-up %.4f\n",
                    c.mode == ov::LowpassGate::kBoth ? "BOTH" : "LOWPASS", c.cutoff, c.rate / 1000.0, atCutoff,
                    atCutoff - low, p.gate.gainCompensation());
        const double average = 20.0 * std::log10(std::cos(std::numbers::pi * c.cutoff / c.rate));
        EXPECT_NEAR(atCutoff - low, -3.0103 + average, 0.05) << c.cutoff;
        if (p.gate.gainCompensation() < 3.98) {
            EXPECT_NEAR(low, 0.0, 0.05) << "loss made up";
        }
        EXPECT_NEAR(p.gate.networkResistance(), std::exp(ov::calInterpolate(p.gate.tableRow(),
            ov::calPosition(c.cutoff, 20.0, 0.45 * c.rate, std::log(20.0), std::log(0.45 * c.rate / 20.0), 160))),
                    1e-6 * p.gate.networkResistance()) << "lit cell sits at the calibrated resistance";
    }
}

TEST(LowpassGate, StepAndImpulseResponsesOfTheLitNetwork) {
    // BOTH mode is a passive RC network: the step rises monotonically to the made-up level
    // and the impulse response never goes negative. LOWPASS with resonance rings.
    constexpr double rate = 48000.0;
    constexpr float a = 0.05f;
    PreparedGate p(rate, ov::LowpassGate::kBoth, 1000.0);
    const std::vector<float> y = bench::run(p.gate, std::vector<float>(4800, a));
    bool monotonic = true;
    for (std::size_t i = 1; i < y.size(); ++i) monotonic = monotonic && y[i] >= y[i - 1];
    EXPECT_TRUE(monotonic);
    // The input curve 1.2 tanh(x / 1.2) at DC, the network's loss made up.
    EXPECT_NEAR(y.back(), 1.2 * std::tanh(a / 1.2), 1e-6);

    constexpr float small = 1e-3f;
    p.gate.reset();
    std::vector<float> impulse(4800, 0.0f);
    impulse[0] = small;
    const std::vector<float> h = bench::run(p.gate, impulse);
    double sum = 0.0;
    float lowest = 0.0f;
    for (float v : h) {
        sum += v;
        lowest = std::min(lowest, v);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_NEAR(sum / small, 1.0, 1e-4);

    PreparedGate ringing(rate, ov::LowpassGate::kLowpass, 1000.0);
    ringing.gate.setResonance(4.0f);
    const std::vector<float> r = bench::run(ringing.gate, std::vector<float>(4800, a));
    EXPECT_GT(bench::peak(r), 1.02f * r.back()) << "resonant overshoot";
}

TEST(LowpassGate, MakeUpNeverExceedsTwelveDecibels) {
    for (int32_t mode : {0, 1, 2}) {
        PreparedGate p(48000.0, mode);
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.5) {
            p.gate.setCutoff(hz);
            bench::step(p.gate, 0.1f);
            EXPECT_LE(p.gate.gainCompensation(), 3.9810717055349727) << mode << " " << hz;
            EXPECT_GE(p.gate.gainCompensation(), 1.0);
        }
    }
    // In VCA mode the 5 kohm load makes the loss large: the make-up sits at its limit.
    PreparedGate vca(48000.0, ov::LowpassGate::kVca, 500.0);
    bench::step(vca.gate, 0.1f);
    EXPECT_EQ(vca.gate.gainCompensation(), 3.9810717055349727);
}

TEST(LowpassGate, ModesSetTheNetworkAndOnlyLowpassResonates) {
    struct Case {
        int32_t mode;
        double extraCap, load;
        int row;
        bool resonates;
    };
    const Case cases[] = {{ov::LowpassGate::kBoth, 0.0, 5e6, 0, false},
                          {ov::LowpassGate::kVca, 0.0, 5000.0, 0, false},
                          {ov::LowpassGate::kLowpass, 4.7e-9, 5e6, 1, true}};
    constexpr double rate = 48000.0;
    const ov::CalTable160x2* table = ov::lpgCalTable(rate);
    for (const Case& c : cases) {
        PreparedGate flat(rate, c.mode, 2000.0), resonant(rate, c.mode, 2000.0);
        EXPECT_EQ(flat.gate.extraCapacitance(), c.extraCap);
        EXPECT_EQ(flat.gate.loadResistance(), c.load);
        EXPECT_EQ(flat.gate.tableRow(), table->row(c.row));
        resonant.gate.setResonance(4.0f);
        const std::vector<float> x = tone::sine(4800, 2000.0 / rate, 0.2);
        const std::vector<float> a = bench::run(flat.gate, x), b = bench::run(resonant.gate, x);
        if (c.resonates) {
            const double lift = tone::db(tone::rms(b, 2400, 2400) / tone::rms(a, 2400, 2400));
            std::printf("[ bench    ] lpg LOWPASS resonance 4 lifts the cutoff by %.2f dB\n", lift);
            EXPECT_GT(lift, 1.0);
        } else {
            EXPECT_EQ(a, b) << "mode " << c.mode;
        }
    }

    // Switching the mode changes the row and forces a lookup on the next sample.
    PreparedGate p(rate, ov::LowpassGate::kBoth, 2000.0);
    bench::step(p.gate, 0.1f);
    const double before = p.gate.networkResistance();
    p.gate.setMode(ov::LowpassGate::kLowpass);
    bench::step(p.gate, 0.1f);
    EXPECT_NE(p.gate.networkResistance(), before);
    p.gate.setMode(7);
    EXPECT_EQ(p.gate.mode(), ov::LowpassGate::kLowpass);
}

TEST(LowpassGate, SurvivesSilenceFullScaleNanAndRateChange) {
    for (int32_t mode : {0, 1, 2}) {
        PreparedGate p(48000.0, mode, 3000.0);
        p.gate.setResonance(4.0f);
        p.gate.setDrive(100.0f);
        EXPECT_EQ(bench::peak(bench::run(p.gate, std::vector<float>(1000, 0.0f))), 0.0f);
        std::vector<float> loud(8000);
        for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 11) % 2 ? 1.0f : -1.0f;
        EXPECT_TRUE(bench::allFinite(bench::run(p.gate, loud, 4.0f))) << mode;
        std::vector<float> burst = loud;
        for (std::size_t i = 0; i < 500; ++i) burst[i] = std::numeric_limits<float>::quiet_NaN();
        p.gate.setGate(std::numeric_limits<float>::quiet_NaN());
        const std::vector<float> y = bench::run(p.gate, burst, std::numeric_limits<float>::infinity());
        EXPECT_TRUE(bench::allFinite(y)) << mode;
        p.gate.setGate(1.0f);
        p.gate.prepare(192000.0);
        const std::vector<float> z = bench::run(p.gate, loud, -1.0f);
        EXPECT_TRUE(bench::allFinite(z)) << mode;
        EXPECT_GT(bench::peak(z), 0.1f) << mode;
    }
}

}  // namespace

}  // namespace lowpass_gate_test

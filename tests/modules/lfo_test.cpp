// LFO: shapes read at known phases, the band-limited edges, the analog duty skew, the random
// and drunk streams, the chaotic integration schedule and the control-rate tick against the
// full-rate process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "module_rig.h"
#include "modules/chaos_integrators.h"
#include "modules/lfo.h"

namespace lfo_test {

namespace {

using modtest::kRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

float tick(ov::Lfo& lfo) { return modtest::step(lfo); }

void init(ov::Lfo& lfo, int32_t shape, double hz, uint32_t seed = 7) {
    lfo.prepare(kRate);
    lfo.seed(seed);
    lfo.setShape(shape);
    lfo.setRate(hz);
}

std::vector<float> run(ov::Lfo& lfo, int n) {
    std::vector<float> y(n);
    for (float& v : y) v = tick(lfo);
    return y;
}

// Reference of the documented random stream: splitmix64 finaliser of (seed << 32 | n), top 24
// bits scaled to [-1, 1).
double referenceStream(uint32_t seed, uint32_t n) {
    uint64_t x = (static_cast<uint64_t>(seed) << 32) | n;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<double>(x >> 40) / 8388608.0 - 1.0;
}

TEST(Lfo, SineWithoutAnalogIsExactAndOffsetShiftsOnlyTheOutput) {
    ov::Lfo lfo;
    init(lfo, ov::Lfo::kSine, 3.0);
    lfo.setPhaseOffset(0.25);
    double phase = 0.0;
    for (int i = 0; i < 20000; ++i) {
        double p = phase + 0.25;
        if (p >= 1.0) p -= 1.0;
        EXPECT_EQ(tick(lfo), static_cast<float>(std::sin(kTwoPi * p))) << i;
        phase += 3.0 / kRate;
        if (phase >= 1.0) phase -= std::floor(phase);
        ASSERT_DOUBLE_EQ(lfo.phase(), phase) << "the running phase ignores the offset";
    }
}

TEST(Lfo, PeriodicShapesAtKnownPhases) {
    // Slow enough (inc 1e-6) that no edge correction reaches the sampled phases.
    struct Case {
        int32_t shape;
        double phase;
        double expected;
    };
    const Case cases[] = {
        {ov::Lfo::kTri, 0.0, -1.0},      {ov::Lfo::kTri, 0.25, 0.0},      {ov::Lfo::kTri, 0.5, 1.0},
        {ov::Lfo::kTri, 0.75, 0.0},      {ov::Lfo::kSawUp, 0.25, -0.5},   {ov::Lfo::kSawUp, 0.75, 0.5},
        {ov::Lfo::kSawDown, 0.25, 0.5},  {ov::Lfo::kSawDown, 0.75, -0.5}, {ov::Lfo::kSquare, 0.25, 1.0},
        {ov::Lfo::kSquare, 0.75, -1.0},  {ov::Lfo::kSine, 0.25, 1.0},     {ov::Lfo::kSine, 0.75, -1.0},
    };
    for (const Case& c : cases) {
        ov::Lfo lfo;
        init(lfo, c.shape, 0.048);
        lfo.setPhase(c.phase);
        EXPECT_NEAR(tick(lfo), c.expected, 1e-6) << "shape " << c.shape << " phase " << c.phase;
    }
}

TEST(Lfo, EdgeCorrectionOnlyBelowHalfACycleStep) {
    // inc 0.25 (rate = rate/4), starting at 0.1: phases 0.1, 0.35, 0.6, 0.85. The two-sample
    // step corrects 0.1 (0.1 after the edge) and 0.85 (0.15 before it), not 0.35 and 0.6.
    struct Case {
        double phase;
        double naive;
        double corrected;
    };
    const Case cases[] = {{0.1, -0.8, -0.44}, {0.35, -0.3, -0.3}, {0.6, 0.2, 0.2}, {0.85, 0.7, 0.54}};
    ov::Lfo up;
    init(up, ov::Lfo::kSawUp, kRate / 4.0);
    ov::Lfo down;
    init(down, ov::Lfo::kSawDown, kRate / 4.0);
    up.setPhase(0.1);
    down.setPhase(0.1);
    for (const Case& c : cases) {
        EXPECT_NEAR(tick(up), c.corrected, 1e-6) << c.phase;
        EXPECT_NEAR(tick(down), -c.corrected, 1e-6) << c.phase;
    }
    // At inc 0.5 and above the edges are left naive.
    for (double rateHz : {kRate / 2.0, kRate * 0.75}) {
        ov::Lfo naive;
        init(naive, ov::Lfo::kSawUp, rateHz);
        naive.setPhase(0.1);
        for (int i = 0; i < 8; ++i) {
            const double p = naive.phase();
            EXPECT_NEAR(tick(naive), 2.0 * p - 1.0, 1e-6) << rateHz << " " << i;
        }
    }
    // A band-limited square at inc 0.25 stays inside +-1 and is centred.
    ov::Lfo square;
    init(square, ov::Lfo::kSquare, kRate / 4.0);
    square.setPhase(0.1);
    double sum = 0.0;
    for (float y : run(square, 4)) {
        EXPECT_LE(std::fabs(y), 1.0f);
        sum += y;
    }
    EXPECT_NEAR(sum, 0.0, 1e-6);
}

TEST(Lfo, AnalogDutyIsBoundedAndTiedToTheSeed) {
    double lo = 1.0, hi = 0.0;
    for (uint32_t s = 0; s < 200; ++s) {
        ov::Lfo lfo;
        init(lfo, ov::Lfo::kSquare, 10.0, s);
        lfo.setAnalog(1.0f);
        lo = std::min(lo, lfo.duty());
        hi = std::max(hi, lfo.duty());
        EXPECT_GE(lfo.duty(), 0.45) << s;
        EXPECT_LE(lfo.duty(), 0.55) << s;
        EXPECT_DOUBLE_EQ(lfo.duty() + lfo.dutyRest(), 1.0);
    }
    EXPECT_LT(lo, 0.46) << "the skew uses its range";
    EXPECT_GT(hi, 0.54);

    // Measured from the output: the high part of a 10 Hz square lasts duty of the cycle, and the
    // same seed gives the same waveform after a reset.
    ov::Lfo lfo;
    init(lfo, ov::Lfo::kSquare, 10.0, 12345);
    lfo.setAnalog(1.0f);
    const std::vector<float> first = run(lfo, 48000);
    int high = 0;
    for (float y : first) high += y > 0.0f;
    EXPECT_NEAR(high / 48000.0, lfo.duty(), 0.002);
    lfo.reset();
    EXPECT_EQ(run(lfo, 48000), first);
    const double duty = lfo.duty();
    lfo.prepare(kRate);
    EXPECT_EQ(lfo.duty(), duty);

    // Analog 0 keeps the plain shape; analog 1 slews the square's edges over ~2 ms.
    ov::Lfo plain;
    init(plain, ov::Lfo::kSquare, 10.0, 12345);
    int plainEdge = 0, analogEdge = 0;
    for (float y : run(plain, 4800)) plainEdge += std::fabs(y) < 0.9f;
    for (int i = 0; i < 4800; ++i) analogEdge += std::fabs(first[i]) < 0.9f;
    EXPECT_LE(plainEdge, 4) << "only the band-limited edge samples";
    EXPECT_GT(analogEdge, 40);
}

TEST(Lfo, RandomStepsAtEachWrapFromAReproducibleStream) {
    // 375 Hz at 48 kHz is an increment of exactly 1/128: the phase wraps on every 128th sample,
    // and that sample already carries the new value.
    for (float smooth : {0.0f, 0.5f}) {
        ov::Lfo lfo;
        init(lfo, ov::Lfo::kRandom, 375.0, 99);
        lfo.setSmooth(smooth);
        const std::vector<float> y = run(lfo, 1280);
        if (smooth == 0.0f) {
            EXPECT_EQ(y[0], static_cast<float>(referenceStream(99, 0)));
            for (int i = 1; i < 1280; ++i) {
                if ((i + 1) % 128 == 0) {
                    EXPECT_EQ(y[i], static_cast<float>(referenceStream(99, (i + 1) / 128))) << i;
                    EXPECT_NE(y[i], y[i - 1]) << i;
                } else {
                    EXPECT_EQ(y[i], y[i - 1]) << i;
                }
            }
        } else {
            // Smooth 0.5: a full swing takes half a cycle, so no sample moves by more than
            // 2 / 0.5 x 1/128 = 1/32.
            float biggest = 0.0f;
            for (int i = 1; i < 1280; ++i) biggest = std::max(biggest, std::fabs(y[i] - y[i - 1]));
            EXPECT_LE(biggest, 1.0f / 32.0f + 1e-6f);
            EXPECT_GT(biggest, 1.0f / 32.0f - 1e-3f) << "and it does slew at that pace";
        }
        lfo.reset();
        EXPECT_EQ(run(lfo, 1280), y) << "same values after reset";
    }
    ov::Lfo other;
    init(other, ov::Lfo::kRandom, 375.0, 100);
    ov::Lfo mine;
    init(mine, ov::Lfo::kRandom, 375.0, 99);
    EXPECT_NE(run(other, 1280), run(mine, 1280)) << "another seed, another stream";
}

TEST(Lfo, DrunkWalksWithinUnitRange) {
    ov::Lfo lfo;
    init(lfo, ov::Lfo::kDrunk, 4800.0, 3);  // a step every 10 samples
    float lo = 0.0f, hi = 0.0f, prev = tick(lfo), biggest = 0.0f;
    for (int i = 0; i < 400000; ++i) {
        const float y = tick(lfo);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        biggest = std::max(biggest, std::fabs(y - prev));
        prev = y;
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, -0.9f) << "it reaches both walls";
    EXPECT_GT(hi, 0.9f);
    EXPECT_LE(biggest, 0.5f + 1e-6f) << "one step is at most half a unit";
}

TEST(Lfo, ChaoticShapesIntegrateOnTheirSchedule) {
    struct Case {
        int32_t shape;
        double rateHz;
        int steps;
        double stepSize;  // 0: the total divided by the step count
    };
    // Lorenz advances 0.7517 time units per cycle, Roessler 5.8561. From 0.4 per sample on the
    // advance is capped at 8 steps of 0.05; below it, 1 + floor(T / 0.05) equal steps.
    const Case cases[] = {
        {ov::Lfo::kLorenz, 40000.0, 8, 0.05},     // T = 0.626
        {ov::Lfo::kLorenz, 26000.0, 8, 0.05},     // T = 0.407
        {ov::Lfo::kLorenz, 12000.0, 4, 0.0},      // T = 0.188
        {ov::Lfo::kLorenz, 2.0, 1, 0.0},          // T = 3.1e-5
        {ov::Lfo::kRossler, 4000.0, 8, 0.05},     // T = 0.488
        {ov::Lfo::kRossler, 1000.0, 3, 0.0},      // T = 0.122
    };
    for (const Case& c : cases) {
        ov::Lfo lfo;
        init(lfo, c.shape, c.rateHz, 5);
        const bool lorenz = c.shape == ov::Lfo::kLorenz;
        ov::ChaosState s = lorenz ? lfo.lorenz() : lfo.rossler();
        const double t = std::fabs(c.rateHz / kRate) * (lorenz ? 0.7517 : 5.8561);
        const double h = c.stepSize > 0.0 ? c.stepSize : t / c.steps;
        for (int k = 0; k < c.steps; ++k) {
            if (lorenz) {
                ov::lorenzStep(s.x, s.y, s.z, h);
            } else {
                ov::rosslerStep(s.x, s.y, s.z, h);
            }
        }
        const float y = tick(lfo);
        const ov::ChaosState& got = lorenz ? lfo.lorenz() : lfo.rossler();
        EXPECT_EQ(got.x, s.x) << "shape " << c.shape << " rate " << c.rateHz;
        EXPECT_EQ(got.y, s.y);
        EXPECT_EQ(got.z, s.z);
        const double expected = lorenz ? 0.05 * s.x : (s.x - 1.1638) / 10.45;
        EXPECT_NEAR(y, std::clamp(expected, -1.0, 1.0), 1e-6);
    }
}

TEST(Lfo, ChaoticTrajectoriesDependOnlyOnTheSeed) {
    for (int32_t shape : {ov::Lfo::kLorenz, ov::Lfo::kRossler}) {
        ov::Lfo a, b, c;
        init(a, shape, 5.0, 11);
        init(b, shape, 5.0, 11);
        init(c, shape, 5.0, 12);
        const std::vector<float> ya = run(a, 48000);
        EXPECT_EQ(run(b, 48000), ya);
        EXPECT_NE(run(c, 48000), ya);
        a.reset();
        EXPECT_EQ(run(a, 48000), ya) << "reset re-places the attractor";
        EXPECT_LE(modtest::maxAbs(ya), 1.0f);
        EXPECT_GT(modtest::maxAbs(ya), 0.3f) << "the x coordinate actually swings";
    }
}

// The control-rate tick interpolates one sine pair per 8 samples; it must stay within its stated
// tolerance of process, keep the phase bit-identical, and fall back to process where the
// interpolation does not hold.
TEST(Lfo, ControlRateTickMatchesProcess) {
    struct Case {
        double rateHz;
        double offset;
    };
    const Case cases[] = {{0.1, 0.0}, {2.0, 0.3}, {17.0, 0.9}, {46.0, 0.5}};
    for (const Case& c : cases) {
        ov::Lfo full, cheap;
        init(full, ov::Lfo::kSine, c.rateHz);
        init(cheap, ov::Lfo::kSine, c.rateHz);
        full.setPhaseOffset(c.offset);
        cheap.setPhaseOffset(c.offset);
        float worst = 0.0f;
        for (int i = 0; i < 96000; ++i) {
            if (i == 50003) {
                // A rate change mid-segment restarts the segment.
                full.setRate(c.rateHz * 0.5);
                cheap.setRate(c.rateHz * 0.5);
            }
            worst = std::max(worst, std::fabs(tick(full) - cheap.tickControlRate()));
            ASSERT_EQ(full.phase(), cheap.phase()) << i;
        }
        EXPECT_LE(worst, ov::Lfo::kControlRateTolerance) << c.rateHz;
        if (c.rateHz >= 17.0) {
            EXPECT_GT(worst, 1e-6f) << "the cheap path ran";
        }
    }
    // Everything else is process itself.
    struct Fallback {
        int32_t shape;
        double rateHz;
        float analog;
    };
    const Fallback fallbacks[] = {{ov::Lfo::kTri, 2.0, 0.0f},    {ov::Lfo::kRandom, 200.0, 0.0f},
                                  {ov::Lfo::kLorenz, 2.0, 0.0f}, {ov::Lfo::kSine, 2.0, 0.5f},
                                  {ov::Lfo::kSine, 100.0, 0.0f}};
    for (const Fallback& f : fallbacks) {
        ov::Lfo full, cheap;
        init(full, f.shape, f.rateHz);
        init(cheap, f.shape, f.rateHz);
        full.setAnalog(f.analog);
        cheap.setAnalog(f.analog);
        for (int i = 0; i < 4800; ++i) ASSERT_EQ(tick(full), cheap.tickControlRate()) << f.shape << " " << i;
    }
}

TEST(Lfo, DeferredOutputIsBitForBitTheEagerOne) {
    // A deferred LFO next to an eager twin, read only now and then; halfway one setting changes
    // after an unread sample, and that sample is read right after the change. Every read must
    // equal the twin's output of that sample.
    struct Case {
        const char* what;
        int32_t shape;
        double rateHz;
        std::function<void(ov::Lfo&)> change;
        bool portSilent;  // the process port reads 0 after the change
    };
    const Case cases[] = {
        {"sine, offset", ov::Lfo::kSine, 3.0, [](ov::Lfo& l) { l.setPhaseOffset(0.3); }, true},
        {"triangle to square", ov::Lfo::kTri, 7.0, [](ov::Lfo& l) { l.setShape(ov::Lfo::kSquare); }, true},
        {"edged saw, rate", ov::Lfo::kSawUp, 900.0, [](ov::Lfo& l) { l.setRate(1500.0); }, true},
        {"square gains the analog stage", ov::Lfo::kSquare, 40.0, [](ov::Lfo& l) { l.setAnalog(0.6f); }, false},
        {"saw down, reseeded", ov::Lfo::kSawDown, 5.0, [](ov::Lfo& l) { l.seed(99); }, true},
        {"sine, reset", ov::Lfo::kSine, 11.0, [](ov::Lfo& l) { l.reset(); }, true},
        {"random runs eagerly", ov::Lfo::kRandom, 300.0, [](ov::Lfo& l) { l.setSmooth(0.5f); }, false},
    };
    for (const Case& c : cases) {
        ov::Lfo eager, lazy;
        init(eager, c.shape, c.rateHz);
        init(lazy, c.shape, c.rateHz);
        lazy.setDeferred(true);
        float port = 0.0f;
        for (int i = 0; i < 4000; ++i) {
            if (i == 2003) {
                c.change(eager);
                c.change(lazy);
                ASSERT_EQ(lazy.lastOutput(), eager.lastOutput()) << c.what << ": read after the change";
            }
            const float y = tick(eager);
            port = tick(lazy);
            if (i % 5 == 0 || i == 3999) {
                ASSERT_EQ(lazy.lastOutput(), y) << c.what << " " << i;
            }
        }
        EXPECT_EQ(port == 0.0f, c.portSilent) << c.what;
        EXPECT_EQ(lazy.phase(), eager.phase()) << c.what;
    }
}

// The phase step is kept between changes: each change of what it reads (the rate, its scale,
// the sample rate at prepare, the scale reset) must reach the step the next sample takes.
TEST(Lfo, ThePhaseStepFollowsEveryChangeOfRateScaleAndSampleRate) {
    ov::Lfo lfo;
    lfo.setRate(3.0);
    struct Case {
        const char* change;
        std::function<void()> apply;
        double rate, scale, sampleRate;
    };
    const Case cases[] = {
        {"prepare at 96 kHz", [&] { lfo.prepare(96000.0); }, 3.0, 1.0, 96000.0},
        {"a new rate", [&] { lfo.setRate(5.5); }, 5.5, 1.0, 96000.0},
        {"a new scale", [&] { lfo.setRateScale(1.25); }, 5.5, 1.25, 96000.0},
        {"reset puts the scale back", [&] { lfo.reset(); }, 5.5, 1.0, 96000.0},
        {"a scale, then prepare at 44.1 kHz", [&] { lfo.setRateScale(0.75), lfo.prepare(44100.0); }, 5.5, 1.0, 44100.0},
        {"a scale again", [&] { lfo.setRateScale(0.75); }, 5.5, 0.75, 44100.0},
    };
    for (const Case& c : cases) {
        c.apply();
        lfo.setPhase(0.0);
        tick(lfo);
        EXPECT_EQ(lfo.phase(), c.scale * c.rate / c.sampleRate) << c.change;
    }
}

TEST(Lfo, SettingChangesRestartTheUpdateCountdown) {
    ov::Lfo lfo;
    init(lfo, ov::Lfo::kSine, 1.0);
    for (int i = 0; i < 3; ++i) lfo.tickControlRate();
    EXPECT_EQ(lfo.updateCountdown(), 5);
    lfo.setRate(1.0);
    EXPECT_EQ(lfo.updateCountdown(), 5) << "an unchanged rate is no change";
    lfo.setRate(2.0);
    EXPECT_EQ(lfo.updateCountdown(), 8);
    lfo.tickControlRate();
    lfo.setPhaseOffset(0.5);
    EXPECT_EQ(lfo.updateCountdown(), 8);
    lfo.tickControlRate();
    lfo.setRateScale(1.01);
    EXPECT_EQ(lfo.updateCountdown(), 8);
    lfo.tickControlRate();
    tick(lfo);
    EXPECT_EQ(lfo.updateCountdown(), 8) << "every process restarts it";
}

}  // namespace

}  // namespace lfo_test

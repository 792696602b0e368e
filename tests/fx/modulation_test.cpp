// The modulation slot measured from its output and its lines: the chorus, flanger and phaser
// sweeps and combs, the LFO spread between the sides, the safety limiter and its release, the
// settings' counters and clamps, NaN bursts, repeatable renders and the meter readings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/fx_chain.h"
#include "fx/modulation.h"
#include "fx_bench.h"

namespace modulation_test {

namespace {

using ov::Modulation;
using ov::ModulationSettings;

constexpr double kRate = 48000.0;
constexpr double kPi = std::numbers::pi;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

ModulationSettings settings(int32_t mode, float depth = 0.5f, float mix = 1.0f) {
    ModulationSettings s;
    s.bypassed = false;
    s.mode = mode;
    s.rate = 1.0f;
    s.depth = depth;
    s.feedback = 0.0f;
    s.mix = mix;
    s.spread = 1.0f;
    return s;
}

// Prepared with the settings and reset, so the smoothers start at their targets.
std::unique_ptr<Modulation> makeModulation(const ModulationSettings& s) {
    auto m = std::make_unique<Modulation>();
    m->prepare(kRate);
    m->setSettings(s);
    m->reset();
    return m;
}

std::vector<float> renderMono(Modulation& m, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = m.processMono(in[i]);
    return out;
}

// Lowest and highest of a line's delay (samples) or the phaser's corner over n samples of input 0.
struct Range {
    double lo = 1e300, hi = -1e300;
};
Range sweep(Modulation& m, int32_t n, bool phaserHz) {
    Range r;
    for (int32_t i = 0; i < n; ++i) {
        m.processMono(0.0f);
        const double v = phaserHz ? m.line(0).phaserHz() : m.line(0).delaySamples();
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
    }
    return r;
}

TEST(Modulation, DelayAndCornerSweepsFollowTheDepth) {
    struct Row {
        const char* name;
        int32_t mode;
        float depth;
        double lo, hi;  // ms, or Hz for the phaser
        double tolerance;
    };
    const Row rows[] = {
        {"flanger depth 0: a fixed 5.05 ms", Modulation::kFlanger, 0.0f, 5.05, 5.05, 1e-9},
        {"flanger depth 1: 0.1 .. 10 ms", Modulation::kFlanger, 1.0f, 0.1, 10.0, 1e-3},
        {"chorus depth 1: 5 .. 30 ms", Modulation::kChorus, 1.0f, 5.0, 30.0, 1e-3},
        {"phaser depth 0: 447.2 Hz", Modulation::kPhaser, 0.0f, 447.2136, 447.2136, 1e-3},
        {"phaser depth 1: 100 .. 2000 Hz", Modulation::kPhaser, 1.0f, 100.0, 2000.0, 0.01},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto m = makeModulation(settings(r.mode, r.depth));
        const bool phaser = r.mode == Modulation::kPhaser;
        const Range range = sweep(*m, 48000, phaser);  // one LFO cycle at 1 Hz
        const double scale = phaser ? 1.0 : 1000.0 / kRate;
        EXPECT_NEAR(range.lo * scale, r.lo, r.tolerance * r.lo);
        EXPECT_NEAR(range.hi * scale, r.hi, r.tolerance * r.hi);
        EXPECT_NEAR(m->currentDelayMs(), phaser ? 0.0 : m->line(0).delaySamples() * scale, 1e-12);
    }
}

// Half dry, half wet: the flanger's 5.05 ms comb and the phaser's first notch, where the stages
// together turn the phase by 180 degrees: tan(pi f / rate) = tan(pi 447.2 / rate) tan(pi / 2N).
TEST(Modulation, CombAndPhaserNotchesSitWhereTheDelayAndStagesPutThem) {
    struct Row {
        const char* name;
        int32_t mode;
        int32_t stagesIndex;
        double notchHz, peakHz;
    };
    const double g = std::tan(kPi * std::sqrt(200000.0) / kRate);
    const auto phaserNotch = [g](int32_t n) { return std::atan(g * std::tan(kPi / (2.0 * n))) * kRate / kPi; };
    const Row rows[] = {
        {"flanger", Modulation::kFlanger, 0, 1.0 / (2.0 * 0.00505), 1.0 / 0.00505},
        {"flanger third notch", Modulation::kFlanger, 0, 5.0 / (2.0 * 0.00505), 2.0 / 0.00505},
        {"phaser 4", Modulation::kPhaser, 0, phaserNotch(4), std::sqrt(200000.0)},
        {"phaser 6", Modulation::kPhaser, 1, phaserNotch(6), 20.0},
        {"phaser 8", Modulation::kPhaser, 2, phaserNotch(8), std::sqrt(200000.0)},
        {"phaser 12", Modulation::kPhaser, 3, phaserNotch(12), std::sqrt(200000.0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ModulationSettings s = settings(r.mode, 0.0f, 0.5f);
        s.stages = r.stagesIndex;
        const auto level = [&](double hz) {
            auto m = makeModulation(s);
            const std::vector<float> out = renderMono(*m, fxbench::sine(24000, hz / kRate, 0.5));
            return fxbench::amplitude(out, 12000, 12000, hz / kRate) / 0.5;
        };
        EXPECT_LT(fxbench::db(level(r.notchHz)), -40.0);
        EXPECT_GT(fxbench::db(level(r.peakHz)), -1.0);
    }
}

TEST(Modulation, ChorusIgnoresFeedbackWhileTheFlangerFeedsBack) {
    const std::vector<float> in = fxbench::sine(4800, 440.0 / kRate, 0.5);
    for (int32_t mode : {Modulation::kChorus, Modulation::kFlanger}) {
        ModulationSettings s = settings(mode);
        auto plain = makeModulation(s);
        s.feedback = 0.9f;
        auto fed = makeModulation(s);
        const std::vector<float> a = renderMono(*plain, in), b = renderMono(*fed, in);
        double difference = 0.0;
        for (size_t i = 0; i < in.size(); ++i) difference = std::max(difference, std::fabs(double(a[i]) - b[i]));
        if (mode == Modulation::kChorus) EXPECT_EQ(difference, 0.0);
        else EXPECT_GT(difference, 0.05);
    }
}

// The right side's modulation leads the left's by spread x 90 degrees: both chorus delays are
// projected on the left LFO's sine and cosine.
TEST(Modulation, SpreadTurnsTheRightLfoAheadOfTheLeft) {
    struct Row {
        int32_t shape;
        float spread;
        double leadDegrees;
    };
    const Row rows[] = {{0, 0.0f, 0.0}, {0, 0.5f, 45.0}, {0, 1.0f, 90.0}, {1, 0.0f, 0.0}, {1, 1.0f, 90.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "shape " << r.shape << " spread " << r.spread);
        ModulationSettings s = settings(Modulation::kChorus, 1.0f);
        s.lfoShape = r.shape;
        s.spread = r.spread;
        auto m = makeModulation(s);
        double projection[2][2] = {};
        for (int32_t i = 0; i < 48000; ++i) {
            float l = 0.0f, rr = 0.0f;
            m->processStereo(l, rr);
            const double angle = 2.0 * kPi * i / 48000.0;
            for (int32_t side = 0; side < 2; ++side) {
                const double u = m->line(side).delaySamples() - 0.0175 * kRate;
                projection[side][0] += u * std::sin(angle);
                projection[side][1] += u * std::cos(angle);
            }
        }
        const double left = std::atan2(projection[0][1], projection[0][0]);
        const double right = std::atan2(projection[1][1], projection[1][0]);
        EXPECT_NEAR((right - left) * 180.0 / kPi, r.leadDegrees, 0.5);
        if (r.spread == 0.0f && r.shape == 0) {
            EXPECT_EQ(m->line(0).delaySamples(), m->line(1).delaySamples());
        }
    }
}

TEST(Modulation, LfosTakeTheirSeedsStartValuesAndPhaseOffsets) {
    ModulationSettings s = settings(Modulation::kChorus);
    s.spread = 0.6f;
    auto m = makeModulation(s);
    const double start[4] = {0.023049354553222656, -0.13711678981781006, 0.1354982852935791, -0.376590371131897};
    const double offset[4] = {0.0, 0.5, 0.15, 0.65};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(m->lfo(k).seedValue(), Modulation::kLfoSeeds[k]);
        EXPECT_EQ(m->lfo(k).randomTarget(), start[k]);
        EXPECT_NEAR(m->lfo(k).phaseOffset(), offset[k], 1e-7);  // spread is a float
    }
}

TEST(Modulation, LimiterHoldsPeaksTo4Point9AndReleasesOver80Ms) {
    auto m = makeModulation(settings(Modulation::kChorus, 0.0f));
    float peak = 0.0f;
    for (int32_t i = 0; i < 4800; ++i) peak = std::max(peak, std::fabs(m->processMono(20.0f)));
    EXPECT_NEAR(peak, 4.9f, 1e-6f);
    EXPECT_NEAR(m->limiterGain(), 4.9 / 20.0, 1e-6);
    // Released once the line's 17.5 ms have passed the last loud sample: 1 - e^-1 of the way
    // back after 80 ms more.
    for (int32_t i = 0; i < 840 + 3840; ++i) m->processMono(0.0f);
    EXPECT_NEAR(m->limiterGain(), 1.0 - (1.0 - 4.9 / 20.0) * std::exp(-1.0), 2e-3);
    for (int32_t i = 0; i < 96000; ++i) m->processMono(0.0f);
    EXPECT_EQ(m->limiterGain(), 1.0);  // snapped, not stalled a few units below 1
    EXPECT_TRUE(m->drained());
}

// The chain's sleep test asks the slot whether anything still rings: after a limited peak the
// chain must still fall asleep once the lines have emptied.
TEST(Modulation, ChainFallsIdleAfterALimitedPeak) {
    for (int32_t mode : {Modulation::kChorus, Modulation::kFlanger, Modulation::kPhaser}) {
        SCOPED_TRACE(mode);
        auto chain = std::make_unique<ov::FxChain>();
        chain->prepare(kRate);
        ModulationSettings s = settings(mode);
        s.feedback = 0.5f;
        chain->modulation().setSettings(s);
        chain->setSilentInput(true);
        for (int32_t i = 0; i < 2000; ++i) chain->processMono(30.0f);
        EXPECT_LT(chain->modulation().limiterGain(), 0.5);
        for (int32_t i = 0; i < 3 * 96000 && !chain->idle(); ++i) chain->processMono(0.0f);
        EXPECT_TRUE(chain->idle());
        EXPECT_TRUE(chain->modulation().drained());
    }
}

TEST(Modulation, EnsembleModeAndOffPassAudioUntouched) {
    for (bool ensemble : {true, false}) {
        ModulationSettings s = settings(ensemble ? Modulation::kEnsembleMode : Modulation::kChorus);
        s.bypassed = !ensemble;
        auto m = makeModulation(s);
        for (float x : {0.25f, -0.7f, 3.0f}) {
            EXPECT_EQ(m->processMono(x), x);
            float l = x, r = -x;
            m->processStereo(l, r);
            EXPECT_EQ(l, x);
            EXPECT_EQ(r, -x);
        }
        EXPECT_TRUE(m->drained());
    }
}

TEST(Modulation, CountersClearTheStateTheyName) {
    ModulationSettings s = settings(Modulation::kPhaser);
    s.feedback = 0.5f;
    auto m = makeModulation(s);
    const auto ring = [&] {
        for (int32_t i = 0; i < 500; ++i) m->processMono(i % 50 == 0 ? 1.0f : 0.0f);
    };
    ring();
    ASSERT_NE(m->line(0).allpassState(0), 0.0);
    ++s.stageChanges;  // back to the same stage count: the counter alone clears
    m->setSettings(s);
    EXPECT_EQ(m->line(0).allpassState(0), 0.0);
    EXPECT_EQ(m->line(0).phaserOut(), 0.0);

    ring();
    ASSERT_NE(m->line(0).allpassState(0), 0.0);
    s.mode = Modulation::kFlanger;  // a new mode clears both lines whole
    m->setSettings(s);
    EXPECT_TRUE(m->line(0).drained());
    ring();
    ASSERT_FALSE(m->line(0).drained());
    ++s.modeChanges;  // the counter alone, the mode unchanged
    m->setSettings(s);
    EXPECT_TRUE(m->line(0).drained());
    EXPECT_EQ(m->line(0).silentRun(), m->line(0).length());

    s.lfoShape = 7;
    ++s.shapeChanges;
    m->setSettings(s);
    for (int32_t k = 0; k < Modulation::kLfoCount; ++k) EXPECT_EQ(m->lfo(k).shape(), 7);
}

TEST(Modulation, RawSettingsAreClampedAndNaNKeepsTheHeldValue) {
    struct Row {
        float rate, spread, depth, feedback, mix;
        float wantRate, wantSpread, wantDepth, wantFeedback, wantMix;
    };
    const Row rows[] = {
        {100.0f, 3.0f, 2.0f, -4.0f, 9.0f, 10.0f, 1.0f, 1.0f, -1.0f, 1.0f},
        {0.0f, -1.0f, -1.0f, 4.0f, -1.0f, 0.02f, 0.0f, 0.0f, 1.0f, 0.0f},
        {kNan, kNan, kNan, kNan, kNan, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},  // the held values stay
    };
    for (const Row& r : rows) {
        auto m = makeModulation(settings(Modulation::kChorus));
        ModulationSettings s = settings(Modulation::kChorus);
        s.rate = r.rate;
        s.spread = r.spread;
        s.depth = r.depth;
        s.feedback = r.feedback;
        s.mix = r.mix;
        s.mode = 9;
        s.stages = -3;
        s.lfoShape = 40;
        m->setSettings(s);
        EXPECT_EQ(m->rateHz(), r.wantRate);
        EXPECT_EQ(m->spread(), r.wantSpread);
        EXPECT_EQ(m->depth(), r.wantDepth);
        EXPECT_EQ(m->feedback(), r.wantFeedback);
        EXPECT_EQ(m->mix(), r.wantMix);
        EXPECT_EQ(m->mode(), Modulation::kEnsembleMode);
        EXPECT_EQ(m->stages(), 4);
        EXPECT_EQ(m->lfoShape(), 8);
    }
}

// Every mode and a chaotic LFO come through a NaN burst finite and sound again; a render from
// reset repeats bit for bit.
TEST(Modulation, SurvivesNaNBurstsAndRepeatsFromReset) {
    struct Row {
        int32_t mode;
        int32_t shape;
    };
    const Row rows[] = {{0, 0}, {1, 0}, {2, 0}, {0, 8}, {1, 6}, {2, 2}};
    const std::vector<float> in = fxbench::sine(4800, 300.0 / kRate, 0.8);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " shape " << r.shape);
        ModulationSettings s = settings(r.mode);
        s.lfoShape = r.shape;
        s.feedback = -0.8f;
        auto m = makeModulation(s);
        const std::vector<float> first = renderMono(*m, in);
        for (int32_t i = 0; i < 64; ++i) {
            float l = kNan, rr = std::numeric_limits<float>::infinity();
            m->processStereo(l, rr);
            EXPECT_TRUE(std::isfinite(l) && std::isfinite(rr));
            EXPECT_TRUE(std::isfinite(m->processMono(kNan)));
            EXPECT_TRUE(std::isfinite(m->lfoOutput()));
        }
        const std::vector<float> after = renderMono(*m, in);
        EXPECT_TRUE(fxbench::allFinite(after));
        EXPECT_GT(fxbench::rms(after, 2400, 2400), 0.05);
        m->reset();
        const std::vector<float> again = renderMono(*m, in);
        EXPECT_EQ(first, again);
    }
}

TEST(Modulation, MeterReadingsCarryPhaseWetPeakAndDelayAndClear) {
    auto m = makeModulation(settings(Modulation::kFlanger, 0.0f));
    for (int32_t i = 0; i < 12000; ++i) m->processMono(i == 100 ? 0.75f : 0.0f);
    float aux[3];
    m->takeMeterReadings(aux);
    EXPECT_NEAR(aux[0], 0.25f, 1e-6f);  // a quarter of a 1 Hz cycle
    EXPECT_NEAR(aux[1], 0.75f * 0.6f, 0.2f);  // the delayed impulse, spread by the interpolation
    EXPECT_GT(aux[1], 0.3f);
    EXPECT_NEAR(aux[2], 5.05f, 1e-5f);
    m->takeMeterReadings(aux);
    EXPECT_EQ(aux[1], 0.0f);
    EXPECT_NEAR(aux[2], 5.05f, 1e-5f);  // a state reading: kept
}

// While the chain sleeps the LFO keeps time and the smoothers keep moving, the source reads 0;
// switched off or in ENSEMBLE mode nothing moves.
TEST(Modulation, IdleTicksKeepTheLfoRunningAndTheSourceAtZero) {
    for (bool engaged : {true, false}) {
        SCOPED_TRACE(engaged);
        ModulationSettings s = settings(engaged ? Modulation::kChorus : Modulation::kEnsembleMode, 0.2f);
        auto m = makeModulation(s);
        for (int32_t i = 0; i < 100; ++i) m->processMono(0.5f);
        s.depth = 0.9f;
        m->setSettings(s);
        const double phase = m->lfoPhase();
        for (int32_t i = 0; i < 4800; ++i) m->idleTick();
        if (engaged) {
            EXPECT_NEAR(m->lfoPhase(), phase + 0.1, 1e-9);  // 4800 samples at 1 Hz
            EXPECT_EQ(m->lfoOutput(), 0.0);
            EXPECT_NEAR(m->smoothedDepth(), 0.9 - 0.7 * std::exp(-10.0), 1e-6);  // ten 10 ms time constants
        } else {
            EXPECT_EQ(m->lfoPhase(), phase);
            EXPECT_EQ(m->smoothedDepth(), 0.2f);
        }
    }
}

}  // namespace

}  // namespace modulation_test

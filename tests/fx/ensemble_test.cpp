// The string ensemble measured from its output and its voices: the brigade clock and delay
// against depth, the depth law and its normaliser, the pans against spread, the noise floor and
// clock bleed of a silent input, the delay found by cross-correlation, the LFO seeds and start
// values, clamps, NaN bursts, repeatable renders and the meter readings; two voices stepped as a
// pair against each alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/sine_turns.h"
#include "fx/ensemble.h"
#include "fx_bench.h"

namespace ensemble_test {

namespace {

using ov::BucketBrigadeVoice;
using ov::Ensemble;
using ov::EnsembleSettings;

constexpr double kRate = 48000.0;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

EnsembleSettings settings(float depth, float mix = 1.0f) {
    EnsembleSettings s;
    s.bypassed = false;
    s.rate = 1.0f;
    s.depth = depth;
    s.mix = mix;
    s.feedback = 0.0f;
    s.spread = 1.0f;
    return s;
}

std::unique_ptr<Ensemble> makeEnsemble(const EnsembleSettings& s) {
    auto e = std::make_unique<Ensemble>();
    e->prepare(kRate);
    e->setSettings(s);
    e->reset();
    return e;
}

std::vector<float> renderMono(Ensemble& e, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = e.processMono(in[i]);
    return out;
}

std::vector<float> whiteNoise(size_t n, float amplitude) {
    std::vector<float> x(n);
    uint32_t seed = 987654321u;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * static_cast<float>(static_cast<int32_t>(seed) * 0x1p-31);
    }
    return x;
}

TEST(Ensemble, ClockAndDelayFollowTheDepth) {
    struct Row {
        float depth;
        double loMs, hiMs;
    };
    // 256 / (17066.67 -+ 5973.33) s at full depth.
    const Row rows[] = {{0.0f, 15.0, 15.0}, {1.0f, 1000.0 * 256.0 / 23040.0, 1000.0 * 256.0 / 11093.333333333333}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        auto e = makeEnsemble(settings(r.depth));
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {0, 0, 0};
        for (int32_t n = 0; n < 48000; ++n) {
            e->processMono(0.0f);
            for (int32_t i = 0; i < 3; ++i) {
                const double ms = e->voice(i).delaySamples() * 1000.0 / kRate;
                lo[i] = std::min(lo[i], ms);
                hi[i] = std::max(hi[i], ms);
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], r.loMs, 1e-3) << "voice " << i;
            EXPECT_NEAR(hi[i], r.hiMs, 1e-3) << "voice " << i;
        }
        if (r.depth == 0.0f) {
            EXPECT_EQ(e->voice(1).clockHz(), BucketBrigadeVoice::kCentreClockHz);
        }
    }
}

TEST(Ensemble, DepthLawAndNormaliserFollowTheTable) {
    struct Row {
        float depth;
        double law;
    };
    const Row rows[] = {{0.0f, 0.8811}, {-1.0f, 0.8811}, {0.05f, 0.8542}, {0.25f, (0.6858 + 0.5743) / 2.0},
                        {0.6f, 0.3737}, {0.7f, (0.3737 + 0.4996) / 2.0}, {1.0f, 0.5912}, {3.0f, 0.5912}};
    for (const Row& r : rows) {
        auto e = makeEnsemble(settings(r.depth));
        EXPECT_NEAR(e->lawValue(), r.law, 1e-6) << r.depth;
        EXPECT_NEAR(e->normGain(), 1.0 / r.law, 1e-5) << r.depth;
    }
    EXPECT_EQ(Ensemble::depthLaw(std::nan("")), 0.8811);
}

TEST(Ensemble, SpreadPansTheOuterVoices) {
    const double full = std::sqrt(2.0);
    struct Row {
        float spread;
        double l0, r0, l2, r2;
    };
    const Row rows[] = {{0.0f, 1.0, 1.0, 1.0, 1.0}, {1.0f, full, 0.0, 0.0, full}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.spread);
        EnsembleSettings s = settings(0.6f);
        s.spread = r.spread;
        auto e = makeEnsemble(s);
        EXPECT_NEAR(e->panLeft(0), r.l0, 1e-12);
        EXPECT_NEAR(e->panRight(0), r.r0, 1e-12);
        EXPECT_NEAR(e->panLeft(2), r.l2, 1e-12);
        EXPECT_NEAR(e->panRight(2), r.r2, 1e-12);
        EXPECT_EQ(e->panLeft(1), 1.0);
        EXPECT_EQ(e->panRight(1), 1.0);
        // What the sides hear: identical at spread 0, different at spread 1.
        const std::vector<float> in = fxbench::sine(9600, 440.0 / kRate, 0.5);
        double side = 0.0;
        for (float x : in) {
            float l = x, rr = x;
            e->processStereo(l, rr);
            side = std::max(side, std::fabs(double(l) - rr));
        }
        if (r.spread == 0.0f) EXPECT_EQ(side, 0.0);
        else EXPECT_GT(side, 0.05);
    }
}

// Silence in: the three voices' clock bleed (all at half the centre clock at depth 0, 0.004 x law
// each, so 0.004 after the normaliser), the brigade curve's offset and a low noise floor.
TEST(Ensemble, SilenceGivesANoiseFloorAndClockBleed) {
    auto e = makeEnsemble(settings(0.0f));
    const std::vector<float> out = renderMono(*e, std::vector<float>(48000, 0.0f));
    const double bleedHz = BucketBrigadeVoice::kCentreClockHz / 2.0;
    EXPECT_NEAR(fxbench::amplitude(out, 24000, 24000, bleedHz / kRate), 0.004, 2e-4);
    std::vector<float> rest(out);
    for (size_t i = 0; i < rest.size(); ++i) rest[i] -= static_cast<float>(0.004 * std::sin(fxbench::kTwoPi * bleedHz * (i + 1) / kRate));
    double mean = 0.0;
    for (size_t i = 24000; i < rest.size(); ++i) mean += rest[i];
    mean /= 24000.0;
    for (float& v : rest) v -= static_cast<float>(mean);
    const double floorDb = fxbench::db(fxbench::rms(rest, 24000, 24000));
    EXPECT_GT(floorDb, -110.0);
    EXPECT_LT(floorDb, -70.0);
}

// The wet signal's cross-correlation with white noise peaks at the brigade's 15 ms plus the
// group delay of its filters.
TEST(Ensemble, CrossCorrelationFindsTheBrigadeDelayAtDepthZero) {
    auto e = makeEnsemble(settings(0.0f));
    const std::vector<float> in = whiteNoise(24000, 0.2f);
    const std::vector<float> out = renderMono(*e, in);
    int32_t best = 0;
    double bestValue = 0.0;
    for (int32_t lag = 600; lag < 900; ++lag) {
        double c = 0.0;
        for (size_t i = 4000; i < in.size(); ++i) c += static_cast<double>(out[i]) * in[i - static_cast<size_t>(lag)];
        if (c > bestValue) {
            bestValue = c;
            best = lag;
        }
    }
    EXPECT_GE(best, 720);
    EXPECT_LE(best, 760);
}

TEST(Ensemble, LfosAndVoicesStartWhereTheyShould) {
    auto e = makeEnsemble(settings(0.6f));
    const double start[3] = {-0.7671217918395996, 0.2880972623825073, 0.8479124307632446};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e->lfo(i).seedValue(), (static_cast<uint32_t>(i) * 2135587861u) ^ 0x9e3779b9u);
        EXPECT_EQ(e->lfo(i).randomTarget(), start[i]);
        EXPECT_NEAR(e->lfo(i).phaseOffset(), i / 3.0, 1e-15);
        EXPECT_NEAR(e->voice(i).phase(), i / 3.0, 1e-15);
        EXPECT_EQ(e->voice(i).noiseSeed(), 1374314001u + static_cast<uint32_t>(i) * 625341585u);
    }
}

TEST(Ensemble, RawSettingsAreClampedAndOffPassesThrough) {
    auto e = makeEnsemble(settings(0.5f));
    EnsembleSettings s = settings(0.5f);
    s.rate = 50.0f;
    s.depth = 4.0f;
    s.spread = -2.0f;
    s.mix = 7.0f;
    s.feedback = -0.5f;
    s.lfoShape = 12;
    e->setSettings(s);
    EXPECT_EQ(e->rateHz(), 10.0f);
    EXPECT_EQ(e->depth(), 1.0f);
    EXPECT_EQ(e->spread(), 0.0f);
    EXPECT_EQ(e->mix(), 1.0f);
    EXPECT_EQ(e->feedback(), 0.0f);
    EXPECT_EQ(e->lfoShape(), 8);
    s.rate = s.depth = s.spread = kNan;
    e->setSettings(s);
    EXPECT_EQ(e->rateHz(), 10.0f);
    EXPECT_EQ(e->depth(), 1.0f);
    EXPECT_EQ(e->spread(), 0.0f);
    s.bypassed = true;
    e->setSettings(s);
    EXPECT_EQ(e->processMono(0.3f), 0.3f);
    float l = 0.2f, r = -0.4f;
    e->processStereo(l, r);
    EXPECT_EQ(l, 0.2f);
    EXPECT_EQ(r, -0.4f);
}

TEST(Ensemble, SurvivesNaNBurstsAndRepeatsFromReset) {
    const std::vector<float> in = fxbench::sine(4800, 300.0 / kRate, 0.8);
    for (int32_t shape : {0, 5, 7}) {
        SCOPED_TRACE(shape);
        EnsembleSettings s = settings(0.8f, 0.7f);
        s.lfoShape = shape;
        s.feedback = 0.9f;
        auto e = makeEnsemble(s);
        const std::vector<float> first = renderMono(*e, in);
        for (int32_t i = 0; i < 64; ++i) {
            float l = kNan, r = std::numeric_limits<float>::infinity();
            e->processStereo(l, r);
            EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
            EXPECT_TRUE(std::isfinite(e->processMono(kNan)));
            EXPECT_TRUE(std::isfinite(e->lfoOutput()));
        }
        const std::vector<float> after = renderMono(*e, in);
        EXPECT_TRUE(fxbench::allFinite(after));
        EXPECT_GT(fxbench::rms(after, 2400, 2400), 0.1);
        e->reset();
        EXPECT_EQ(renderMono(*e, in), first);
    }
}

TEST(Ensemble, MeterReadingsCarryPhaseWetPeakAndDelayAndClear) {
    auto e = makeEnsemble(settings(0.0f));
    for (int32_t i = 0; i < 12000; ++i) e->processMono(i < 2000 ? 0.5f * std::sin(0.05f * i) : 0.0f);
    float aux[3];
    e->takeMeterReadings(aux);
    EXPECT_NEAR(aux[0], 0.25f, 1e-6f);  // voice 0 a quarter of its 1 Hz cycle on
    EXPECT_GT(aux[1], 0.3f);
    EXPECT_LT(aux[1], 0.8f);
    EXPECT_NEAR(aux[2], 15.0f, 1e-4f);
    for (int32_t i = 0; i < 100; ++i) e->processMono(0.0f);
    e->takeMeterReadings(aux);
    EXPECT_LT(aux[1], 0.01f);  // only the bleed and the floor since the last reading
    EXPECT_GT(aux[1], 0.0f);
}

}  // namespace

namespace {

// Two voices stepped as a pair (the lanes of one register where the build has them) give what
// each gives alone, to the bit: different LFO values per voice, feedback, a sweep wide enough to
// clamp the delay, the ring wrapping several times and a NaN input. The voices differ (phase,
// noise), so a lane swapped shows.
TEST(Ensemble, APairOfVoicesStepsAsEachVoiceAlone) {
    BucketBrigadeVoice alone[2], paired[2];
    for (int32_t i = 0; i < 2; ++i) {
        alone[i].prepare(kRate, i);
        paired[i].prepare(kRate, i);
    }
    for (int32_t n = 0; n < 5000; ++n) {
        const double x = n == 700 ? std::numeric_limits<double>::quiet_NaN() : 0.4 * std::sin(0.013 * n);
        const double ma = 1.05 * std::sin(0.002 * n);  // a little past the LFO's range
        const double mb = std::cos(0.0031 * n);
        const double depth = n < 2500 ? 1.0 : 0.3;
        const double ya = alone[0].process(x, ma, depth, 0.7, 1.2);
        const double yb = alone[1].process(x, mb, depth, 0.7, 1.2);
        double pa = 0.0, pb = 0.0;
        BucketBrigadeVoice::processPair(paired[0], paired[1], x, ma, mb, depth, 0.7, 1.2, pa, pb);
        ASSERT_EQ(std::memcmp(&pa, &ya, sizeof ya), 0) << "voice 1 at " << n;
        ASSERT_EQ(std::memcmp(&pb, &yb, sizeof yb), 0) << "voice 2 at " << n;
        ASSERT_EQ(paired[0].delaySamples(), alone[0].delaySamples()) << n;
        ASSERT_EQ(paired[1].clockHz(), alone[1].clockHz()) << n;
    }
}

}  // namespace

namespace {

// The sine LFOs' motion runs ahead of the signal in steps; a render must equal the voices stepped
// one sample at a time (sine of the phase, phase advance, the whole sample), to the bit, with the
// rate and depth changed at samples that fall inside a step (so a stale step shows), at two
// rates, in the AVX form (where the processor has it) and the portable one. The output at mix 1
// is the voices' normalised sum.
TEST(Ensemble, TheSineLfosRunningAheadRenderWhatEachSampleGivesAlone) {
    for (const double rate : {44100.0, 96000.0, 48000.0}) {
        Ensemble e;
        e.prepare(rate);
        e.allowAvx(rate != 48000.0);
        EnsembleSettings s = settings(0.6f);
        s.feedback = 0.4f;
        e.setSettings(s);
        BucketBrigadeVoice v[Ensemble::kVoices];
        for (int32_t i = 0; i < Ensemble::kVoices; ++i) v[i].prepare(rate, i);
        const std::vector<float> x = whiteNoise(6000, 0.5f);
        for (size_t n = 0; n < x.size(); ++n) {
            if (n % 701 == 350) {
                s.rate = 0.5f + 9.0f * static_cast<float>(n) / 6000.0f;
                e.setSettings(s);
            }
            if (n % 1009 == 500) {
                s.depth = s.depth == 1.0f ? 0.25f : 1.0f;
                e.setSettings(s);
            }
            const float out = e.processMono(x[n]);
            double sum = 0.0;
            for (int32_t i = 0; i < Ensemble::kVoices; ++i) {
                const double m = ov::sineTurns(v[i].phase());
                v[i].advancePhase(s.rate);
                sum += v[i].process(x[n], m, s.depth, s.feedback, e.lawValue());
            }
            const auto expected = static_cast<float>(sum / 3.0 * e.normGain());
            ASSERT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << rate << " Hz, sample " << n;
            for (int32_t i = 0; i < Ensemble::kVoices; ++i) {
                ASSERT_EQ(e.voice(i).phase(), v[i].phase()) << n;
                ASSERT_EQ(e.voice(i).delaySamples(), v[i].delaySamples()) << n;
                ASSERT_EQ(e.voice(i).noiseSeed(), v[i].noiseSeed()) << n;
            }
        }
    }
}

}  // namespace

}  // namespace ensemble_test

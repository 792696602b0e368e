// The fat stage: what drive 0, mix 0 and the output gain leave exact, the automatic gain's
// bounds, SQUASH's latency on both paths, a clean restart of the oversampler on a mode change,
// the transient shaper's swing, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../../plugin/src/processor/FxLatency.h"
#include "fx/fat/fat.h"
#include "fx/fx_bench.h"

namespace fat_test {

namespace {

using ov::Fat;

constexpr double kRate = 48000.0;

// Every stage neutral but the ones a test switches on.
ov::FatSettings plain(int32_t mode, float drive) {
    ov::FatSettings s;
    s.bypassed = false;
    s.mode = mode;
    s.drive = drive;
    s.shape = 0.5f;
    s.setMix(1.0f);
    s.autoGain = false;
    return s;
}

std::unique_ptr<Fat> makeFat(const ov::FatSettings& s, bool oversample = true) {
    auto f = std::make_unique<Fat>();
    f->prepare(kRate);
    f->setOversample(oversample);
    f->setSettings(s);
    f->reset();
    return f;
}

std::vector<float> run(Fat& f, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = f.processChannel(0, in[i]);
    return out;
}

// Level of the third harmonic against the fundamental, in dB.
double thirdHarmonicDb(const std::vector<float>& y, double freq) {
    const size_t n = y.size() / 2;
    return fxbench::db(fxbench::amplitude(y, n, n, 3.0 * freq) / fxbench::amplitude(y, n, n, freq));
}

TEST(Fat, DriveZeroNeitherSaturatesNorSplitsButDynamicsStillAct) {
    const std::vector<float> in = fxbench::sine(4800, 440.0 / kRate, 0.8);
    for (int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        ov::FatSettings s = plain(mode, 0.0f);
        s.autoGain = true;
        auto f = makeFat(s);
        EXPECT_EQ(run(*f, in), in);  // nothing acts: the input passes exactly
        // Body and transient act in every mode, density outside SQUASH; none of them distorts
        // like the curves do.
        struct Stage {
            float ov::FatSettings::*field;
            float value;
        };
        for (const Stage& st : {Stage{&ov::FatSettings::body, 1.0f}, Stage{&ov::FatSettings::transient, 1.0f},
                                Stage{&ov::FatSettings::density, 1.0f}}) {
            if (mode == Fat::kSquash && st.field == &ov::FatSettings::density) continue;
            ov::FatSettings t = s;
            t.*st.field = st.value;
            auto g = makeFat(t);
            const std::vector<float> y = run(*g, in);
            EXPECT_NE(y, in);
            EXPECT_LT(thirdHarmonicDb(y, 440.0 / kRate), -30.0);
        }
    }
}

TEST(Fat, EveryModeSaturatesADrivenSine) {
    const double freq = 440.0 / kRate;
    const std::vector<float> in = fxbench::sine(9600, freq, 0.5);
    for (int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        auto soft = makeFat(plain(mode, 0.1f));
        auto hard = makeFat(plain(mode, 1.0f));
        const double softDb = thirdHarmonicDb(run(*soft, in), freq);
        const double hardDb = thirdHarmonicDb(run(*hard, in), freq);
        EXPECT_GT(hardDb, -30.0);
        EXPECT_GT(hardDb, softDb + 6.0);
    }
}

// Colour where the curves are still linear (a quiet sine at a low drive): SQUASH's peak lifts
// 9 dB at 6 kHz (colour 1) or 800 Hz (colour -1), and almost nothing three octaves away; the
// tilt of the other modes, 6 dB up before the curve and the same down after it, cancels.
TEST(Fat, ColourPeaksInSquashAndTiltsCancelOutsideTheCurve) {
    struct Row {
        int32_t mode;
        float color;
        double hz, liftDb;
    };
    const Row rows[] = {{Fat::kSquash, 1.0f, 6000.0, 9.0},  {Fat::kSquash, -1.0f, 800.0, 9.0},
                        {Fat::kSquash, 1.0f, 800.0, 0.2},   {Fat::kTube, 1.0f, 5000.0, 0.0},
                        {Fat::kIron, -1.0f, 300.0, 0.0},    {Fat::kTape, 1.0f, 2000.0, 0.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.color << " " << r.hz);
        const std::vector<float> in = fxbench::sine(9600, r.hz / kRate, 1e-3);
        auto level = [&](float color) {
            ov::FatSettings s = plain(r.mode, 0.2f);
            s.shape = 0.0f;
            s.color = color;
            auto f = makeFat(s, false);
            return fxbench::amplitude(run(*f, in), 4800, 4800, r.hz / kRate);
        };
        EXPECT_NEAR(fxbench::db(level(r.color) / level(0.0f)), r.liftDb, 0.3);
    }
}

// Mix 0 returns the dry signal times the output gain, and times the automatic gain while it is
// on and away from unity; 0 dB is exactly unity.
TEST(Fat, MixZeroAndOutputGain) {
    const std::vector<float> in = fxbench::sine(4800, 300.0 / kRate, 0.5);
    for (bool autoGain : {false, true}) {
        SCOPED_TRACE(autoGain);
        ov::FatSettings s = plain(Fat::kTube, 0.8f);
        s.setMix(0.0f);
        s.outDb = -6.0f;
        s.autoGain = autoGain;
        auto f = makeFat(s);
        const float outGain = f->outputGain();
        EXPECT_NEAR(outGain, std::pow(10.0f, -6.0f / 20.0f), 1e-6f);
        bool movedAway = false;
        for (float x : in) {
            const float y = f->processChannel(0, x);
            const double makeup = autoGain ? f->autoGain() : 1.0;
            movedAway |= makeup != 1.0;
            ASSERT_FLOAT_EQ(y, static_cast<float>(x * makeup * outGain));
        }
        EXPECT_EQ(movedAway, autoGain);
        s.outDb = 0.0f;
        f->setSettings(s);
        EXPECT_EQ(f->outputGain(), 1.0f);
    }
}

TEST(Fat, AutomaticGainStaysWithinThirtyDecibels) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        for (double amplitude : {1e-4, 0.05, 1.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << mode << " " << amplitude);
            ov::FatSettings s = plain(mode, 1.0f);
            s.autoGain = true;
            auto f = makeFat(s);
            double lo = 1e9, hi = 0.0;
            for (float x : fxbench::sine(9600, 200.0 / kRate, amplitude)) {
                f->processChannel(0, x);
                lo = std::min(lo, f->autoGain());
                hi = std::max(hi, f->autoGain());
            }
            EXPECT_GE(lo, ov::FatAutoGain::kMinGain);
            EXPECT_LE(hi, ov::FatAutoGain::kMaxGain);
            if (amplitude <= 0.05) {
                EXPECT_LT(f->autoGain(), 0.1);  // the drive's +30 dB is mostly taken back
            }
        }
    }
}

// SQUASH delays dry and wet by the samples the processor reports while it oversamples a driven
// input; a small click stays in the clipper's linear part, so the wet peak marks the delay.
TEST(Fat, SquashLatencyOnBothPaths) {
    struct Row {
        float drive;
        bool oversample;
        int32_t latency;
    };
    const Row rows[] = {{0.5f, true, fxlatency::kFatSamples}, {0.5f, false, 0}, {0.0f, true, 0}};
    std::vector<float> click(256, 0.0f);
    click[100] = 1e-3f;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.drive << " " << r.oversample);
        ov::FatSettings s = plain(Fat::kSquash, r.drive);
        s.shape = 0.0f;
        auto wet = makeFat(s, r.oversample);
        EXPECT_EQ(wet->latency(), r.latency);
        const std::vector<float> y = run(*wet, click);
        size_t peak = 0;
        for (size_t i = 0; i < y.size(); ++i)
            if (std::fabs(y[i]) > std::fabs(y[peak])) peak = i;
        EXPECT_EQ(peak, 100u + static_cast<size_t>(r.latency));
        s.setMix(0.0f);
        auto dry = makeFat(s, r.oversample);
        const std::vector<float> d = run(*dry, click);
        for (size_t i = 0; i < d.size(); ++i)
            ASSERT_EQ(d[i], i >= static_cast<size_t>(r.latency) ? click[i - r.latency] : 0.0f) << i;
    }
}

// After loud SQUASH, a mode change (or a change of the oversampling) restarts the oversampler
// and the dry ring: what follows is what a cleared oversampler gives, not the stale history.
TEST(Fat, ModeOrOversamplingChangeLeavesNoStaleOutput) {
    ov::FatSettings s = plain(Fat::kSquash, 0.7f);
    s.setMix(0.5f);
    const std::vector<float> loud = fxbench::sine(2000, 700.0 / kRate, 0.9);
    const std::vector<float> silence(64, 0.0f);
    auto cleared = makeFat(s);
    run(*cleared, loud);
    cleared->resetOversampling();
    const std::vector<float> expected = run(*cleared, silence);
    auto stale = makeFat(s);
    run(*stale, loud);
    EXPECT_NE(run(*stale, silence), expected);  // the history would have sounded
    for (int32_t path = 0; path < 2; ++path) {
        SCOPED_TRACE(path);
        ov::FatSettings t = s;
        auto f = makeFat(t);
        run(*f, loud);
        if (path == 0) {
            t.mode = Fat::kTube;
            ++t.modeChanges;
            f->setSettings(t);
            t.mode = Fat::kSquash;
            ++t.modeChanges;
            f->setSettings(t);
        } else {
            f->setOversample(false);
            f->resetOversampling();
            f->setOversample(true);
            f->resetOversampling();
        }
        EXPECT_EQ(run(*f, silence), expected);
    }
}

// A drum-like burst: +1 lifts its attack toward +9 dB, -1 cuts it toward -9 dB; the meter
// keeps the period's larger swing and is cleared when read.
TEST(Fat, TransientShaperSwingsTheAttack) {
    std::vector<float> burst(4800, 0.0f);
    for (size_t i = 1000; i < 4800; ++i)
        burst[i] = static_cast<float>(0.7 * std::exp(-(i - 1000.0) / 2400.0) * std::sin(0.2 * i));
    for (float amount : {1.0f, -1.0f}) {
        SCOPED_TRACE(amount);
        ov::FatSettings s = plain(Fat::kTape, 0.0f);
        s.transient = amount;
        auto f = makeFat(s);
        double attackDb = 0.0;
        for (size_t i = 0; i < burst.size(); ++i) {
            f->processChannel(0, burst[i]);
            const double g = fxbench::db(f->transientGain());
            if (i >= 1000 && i < 1200 && std::fabs(g) > std::fabs(attackDb)) attackDb = g;
        }
        EXPECT_NEAR(attackDb, 9.0 * amount, 1.0);
        const float metered = f->takeMeterReading().transientGainDb;
        EXPECT_GT(std::fabs(metered), 8.0f);
        EXPECT_LE(std::fabs(metered), 9.0f + 1e-4f);
        EXPECT_EQ(f->takeMeterReading().transientGainDb, 0.0f);
    }
}

// Every mode survives non-finite input, reads finite throughout, plays again, and settles in
// idle ticks.
TEST(Fat, EveryModeSurvivesANonFiniteBurstAndSettlesIdle) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        ov::FatSettings s = plain(mode, 0.8f);
        s.autoGain = true;
        s.density = 0.5f;
        s.transient = 0.5f;
        s.body = 0.6f;
        s.color = 0.4f;
        auto f = makeFat(s);
        for (int32_t i = 0; i < 90; ++i) {
            float l = bad[i % 3], r = bad[(i + 1) % 3];
            ASSERT_TRUE(std::isfinite(f->processChannel(0, bad[i % 3])));
            f->processStereo(l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        }
        const std::vector<float> y = run(*f, fxbench::sine(4800, 500.0 / kRate, 0.5));
        ASSERT_TRUE(fxbench::allFinite(y));
        EXPECT_GT(fxbench::rms(y, 2400, 2400), 1e-3);
        for (int32_t i = 0; i < 48000 * 8; ++i) f->idleTick();
        EXPECT_EQ(f->autoGain(), 1.0);
    }
}

}  // namespace

}  // namespace fat_test

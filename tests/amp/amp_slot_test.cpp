// The amplifier slot as the chain runs it: bypass, reset, the record hand-over, the supply's
// sag, the loud flag and the stage paths, loudness across models, delay, bad input and meters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/tone_measure.h"
#include "fx/amp/amp.h"
#include "fx/cascade_oversampler.h"

namespace amp_slot_test {

namespace {

constexpr double kRate = 48000.0;

ov::AmpSettings record(int32_t model, float drive = 0.5f, float inputDb = -36.0f, float sag = 0.5f) {
    ov::AmpSettings s;
    s.off = false;
    s.model = model;
    s.modelChanges = 1;
    s.setInput(inputDb);
    s.drive = drive;
    s.sag = sag;
    return s;
}

std::unique_ptr<ov::Amp> makeAmp(const ov::AmpSettings& s) {
    auto a = std::make_unique<ov::Amp>();
    a->prepare(kRate);
    a->setSettings(s);
    a->reset();
    return a;
}

std::vector<float> run(ov::Amp& a, const std::vector<float>& x) {
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = a.process(x[i]);
    return y;
}

std::vector<float> sine(double hz, double amplitude, size_t n) { return tone::sine(n, hz / kRate, amplitude); }

TEST(AmpSlot, OffReturnsTheInputBitForBit) {
    ov::AmpSettings s = record(3, 1.0f, 0.0f);
    s.off = true;
    auto a = makeAmp(s);
    for (float x : {0.0f, 0.7f, -1.3f, 1e-30f, 12.0f}) EXPECT_EQ(a->process(x), x);
}

TEST(AmpSlot, RendersFromResetAreBitIdentical) {
    const std::vector<float> x = sine(196.0, 0.8, 4800);
    for (int32_t model : {0, 3, 5, 9}) {
        for (uint8_t tier : {0, 1, 4}) {
            auto a = makeAmp(record(model, 0.8f, -12.0f, 1.0f));
            a->setQualityTier(tier);
            a->setPresence(0.6f);
            const std::vector<float> first = run(*a, x);
            a->reset();
            const std::vector<float> second = run(*a, x);
            for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(first[i], second[i]) << "model " << model << " at " << i;
        }
    }
}

TEST(AmpSlot, AModelIsRebuiltOnlyWhenItMoves) {
    const std::vector<float> x = sine(330.0, 0.5, 2400);
    ov::AmpSettings s = record(4, 0.7f, -20.0f);
    auto a = makeAmp(s);
    auto reference = makeAmp(s);
    const uint32_t loads = a->modelLoads();
    run(*a, x);
    run(*reference, x);
    // The pull sends the same record again on every pull: nothing is rebuilt or cleared.
    a->setSettings(s);
    EXPECT_EQ(a->modelLoads(), loads);
    const std::vector<float> resent = run(*a, x);
    const std::vector<float> untouched = run(*reference, x);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(resent[i], untouched[i]) << i;
    // A new model is built once; the same one selected again is left alone.
    s.model = 7;
    ++s.modelChanges;
    a->setSettings(s);
    EXPECT_EQ(a->model(), 7);
    EXPECT_EQ(a->preamp().model(), 7);
    EXPECT_EQ(a->modelLoads(), loads + 1);
    ++s.modelChanges;
    a->setSettings(s);
    EXPECT_EQ(a->modelLoads(), loads + 1);
    // Indices outside 0..9 clamp, as the pull does.
    s.model = 42;
    ++s.modelChanges;
    a->setSettings(s);
    EXPECT_EQ(a->model(), 9);
}

TEST(AmpSlot, SupplySagsOnlyWithSagAndStaysInItsRanges) {
    const std::vector<float> loud = sine(110.0, 1.0, 9600);
    for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
        for (float sag : {0.0f, 1.0f}) {
            auto a = makeAmp(record(model, 1.0f, 0.0f, sag));
            double lowest = 1.0, deepestShift = 0.0;
            for (float x : loud) {
                a->process(x);
                const ov::SupplySag& supply = a->supply();
                if (sag == 0.0f) {
                    ASSERT_EQ(supply.rail, 1.0) << model;
                }
                ASSERT_GE(supply.rail, 0.2);
                ASSERT_LE(supply.rail, 1.0);
                ASSERT_GE(supply.biasShift, -3.0);
                ASSERT_LE(supply.biasShift, 0.0);
                lowest = std::min(lowest, supply.rail);
                deepestShift = std::min(deepestShift, supply.biasShift);
            }
            if (sag == 1.0f) {
                EXPECT_LT(lowest, 1.0) << ov::kAmpModels[model].name << " never sagged";
                // CHIME and WARM shift their fixed-bias grids as the rail sags.
                if (model == 2 || model == 5) {
                    EXPECT_LT(deepestShift, -0.01) << ov::kAmpModels[model].name;
                }
            }
        }
    }
}

TEST(AmpSlot, LoudFlagHasHysteresisAndPicksThePath) {
    auto a = makeAmp(record(0, 0.5f, 0.0f));  // input 0 dB: the follower sees the samples
    auto hold = [&](float level, int n) {
        for (int i = 0; i < n; ++i) a->process(level);
    };
    hold(0.0f, 10);
    EXPECT_FALSE(a->loud());
    EXPECT_EQ(a->lastPath(), ov::Amp::Path::LowLevel);
    EXPECT_EQ(a->tierFor(ov::Amp::Path::LowLevel), 2);
    hold(0.0317f, 1);  // above -30 dB
    EXPECT_TRUE(a->loud());
    EXPECT_EQ(a->lastPath(), ov::Amp::Path::Full);
    EXPECT_EQ(a->tierFor(ov::Amp::Path::Full), 4);
    hold(0.023f, 4800);  // between the thresholds: stays loud
    EXPECT_TRUE(a->loud());
    hold(0.022f, 4800);  // below -33 dB: off once the follower has fallen
    EXPECT_FALSE(a->loud());
    // No voice sounding: a zero sample runs the quiet path, a non-zero one the full path.
    a->setSilentInput(true);
    hold(0.0f, 1);
    EXPECT_EQ(a->lastPath(), ov::Amp::Path::Quiet);
    hold(0.001f, 1);
    EXPECT_EQ(a->lastPath(), ov::Amp::Path::Full);
    // The economy tier runs every sample on tier 0.
    a->setQualityTier(0);
    hold(0.5f, 1);
    EXPECT_EQ(a->lastPath(), ov::Amp::Path::Economy);
    EXPECT_EQ(a->tierFor(ov::Amp::Path::Economy), 0);
    a->setQualityTier(1);
    EXPECT_EQ(a->tierFor(ov::Amp::Path::LowLevel), 1);
}

TEST(AmpSlot, LoudnessCompensationIsOffAtZeroDecibelsAndBoundedOtherwise) {
    for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
        const double base = ov::kAmpModels[model].outputScale;
        for (float drive : {0.0f, 0.5f, 1.0f}) {
            auto a = makeAmp(record(model, drive, 0.0f));
            EXPECT_EQ(a->outputScale(), base) << model;
            for (float dB : {-60.0f, -36.0f, -12.0f, -0.5f}) {
                a->setInputGain(dB);
                const double ratio = a->outputScale() / base;
                EXPECT_GE(ratio, 0.02 - 1e-12);
                EXPECT_LE(ratio, 64.0 + 1e-12);
                if (model == 0) {
                    EXPECT_EQ(ratio, 1.0);
                }
            }
        }
    }
}

TEST(AmpSlot, ModelsPlayAFixedSineAtCloseLevels) {
    // A 0 dBFS 220 Hz sine at the default input (-36 dB), settled for 0.2 s.
    const std::vector<float> x = sine(220.0, 1.0, 19200);
    for (float drive : {0.0f, 0.5f, 1.0f}) {
        double lo = 1e9, hi = -1e9;
        for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
            auto a = makeAmp(record(model, drive));
            const std::vector<float> y = run(*a, x);
            const double level = tone::db(tone::rms(y, 9600, 9600));
            std::printf("drive %.1f %-8s %6.2f dB\n", drive, ov::kAmpModels[model].name, level);
            lo = std::min(lo, level);
            hi = std::max(hi, level);
        }
        std::printf("drive %.1f: spread %.2f dB\n", drive, hi - lo);
        EXPECT_LT(hi - lo, 24.0) << "drive " << drive;
        EXPECT_GT(lo, -60.0) << "drive " << drive;
    }
}

// Group delay of a render function at hz, from the phase at hz -+ 10 Hz (no period ambiguity).
template <class Render>
double groupDelay(Render&& render, double hz) {
    double phase[2];
    for (int k = 0; k < 2; ++k) {
        const double cycles = (hz + (k == 0 ? -10.0 : 10.0)) / kRate;
        const std::vector<float> x = tone::sine(19200, cycles, 0.5);
        const std::vector<float> y = render(x);
        phase[k] = tone::measure(x, 9600, 9600, cycles).phase - tone::measure(y, 9600, 9600, cycles).phase;
    }
    double d = phase[1] - phase[0];
    while (d < -3.0) d += tone::kTwoPi;
    while (d > 3.0) d -= tone::kTwoPi;
    return d / (tone::kTwoPi * 20.0 / kRate);
}

TEST(AmpSlot, DelayIsTheResamplingPairs) {
    // The 8x cascade alone: a linear-phase pair delaying 93 x 7 / 8 = 81.375 samples.
    const double pairDelay = groupDelay(
        [](const std::vector<float>& x) {
            ov::CascadeOversampler<95, 3> pair;
            pair.design(ov::Amp::kOversamplerCutoff, 9.0);
            std::vector<float> y(x.size());
            for (size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(pair.process(x[i], [](double v) { return v; }));
            return y;
        },
        1000.0);
    EXPECT_NEAR(pairDelay, 81.375, 0.01);
    // The whole amplifier on a small signal: the pair's delay plus the tone networks' own.
    for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
        const double delay = groupDelay(
            [model](const std::vector<float>& x) {
                auto a = makeAmp(record(model, 0.0f, -60.0f));
                return run(*a, x);
            },
            1000.0);
        std::printf("%-8s delay at 1 kHz: %.2f samples (reported 81)\n", ov::kAmpModels[model].name, delay);
        EXPECT_NEAR(delay, 81.375, 10.0) << ov::kAmpModels[model].name;
    }
}

TEST(AmpSlot, NonFiniteInputLeavesFiniteOutputAndState) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f};
    for (int32_t model : {0, 2, 5, 6, 9}) {
        auto a = makeAmp(record(model, 1.0f, 0.0f, 1.0f));
        const std::vector<float> x = sine(150.0, 0.9, 2000);
        for (size_t i = 0; i < x.size(); ++i) {
            const float in = (i >= 500 && i < 540) ? bad[i % 4] : x[i];
            ASSERT_TRUE(std::isfinite(a->process(in))) << "model " << model << " at " << i;
        }
        for (int32_t s = 0; s < a->preamp().stageCount(); ++s) {
            const ov::TriodeStage& st = a->preamp().stage(s);
            EXPECT_TRUE(std::isfinite(st.gridVoltage) && std::isfinite(st.plateVoltage) && std::isfinite(st.plateCurrent));
        }
        EXPECT_TRUE(std::isfinite(a->supply().rail) && std::isfinite(a->supply().biasShift));
    }
}

TEST(AmpSlot, MeterReadingsDescribeThePeriodAndClearWhenRead) {
    // A quiet sine at CLEAN: the level after the trim, no clipping, the rail barely moved.
    auto clean = makeAmp(record(0, 0.0f, -36.0f));
    run(*clean, sine(200.0, 0.5, 800));
    const ov::AmpMeterReading quiet = clean->takeMeterReading();
    EXPECT_NEAR(quiet.preampLevel, 0.5 * std::pow(10.0, -36.0 / 20.0), 1e-4);
    EXPECT_EQ(quiet.clipping, 0.0f);
    EXPECT_GT(quiet.railDroop, 0.99f);
    // HI-GAIN at full input and drive: the grids conduct or the tubes cut off much of the time
    // and the rail sags.
    auto hot = makeAmp(record(3, 1.0f, 0.0f, 1.0f));
    run(*hot, sine(200.0, 0.9, 800));
    const ov::AmpMeterReading loud = hot->takeMeterReading();
    EXPECT_NEAR(loud.preampLevel, 0.9f, 1e-3);
    EXPECT_GT(loud.clipping, 0.3f);
    EXPECT_LT(loud.railDroop, 0.99f);
    run(*hot, std::vector<float>(800, 0.0f));
    const ov::AmpMeterReading after = hot->takeMeterReading();
    EXPECT_EQ(after.preampLevel, 0.0f);
    EXPECT_LT(after.clipping, loud.clipping);
}

}  // namespace

}  // namespace amp_slot_test

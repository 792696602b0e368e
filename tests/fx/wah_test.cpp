// The wah: its resonance and level laws, the sweep's ranges and stretch, MANUAL against ENV,
// the synthesizer models' filter choice and response, and hostile settings and input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fx/fx_bench.h"
#include "fx/wah/wah.h"
#include "wah_fixture.h"

namespace wah_test {

namespace {

using ov::Wah;

constexpr double kRate = 48000.0;

ov::WahSettings settings(int32_t model, int32_t mode, float pedal, float sens) {
    return fxtest::wahSettings(model, mode, pedal, sens);
}

std::unique_ptr<Wah> makeWah(const ov::WahSettings& s, double rate = kRate) {
    auto w = std::make_unique<Wah>();
    w->prepare(rate);
    w->setSettings(s);
    w->reset();
    return w;
}

// The chain's slot step, mono.
float step(Wah& w, float x) {
    const float g = w.stepInputGain();
    w.follow(std::fabs(x * g));
    const float y = w.process(0, x * g);
    return y * w.outputGain() * w.mix() + (1.0f - w.mix()) * x;
}

std::vector<float> run(Wah& w, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = step(w, in[i]);
    return out;
}

// A swelling sine: the follower moves all the way through.
std::vector<float> swell(size_t n) {
    std::vector<float> x = fxbench::sine(n, 700.0 / kRate, 1.0);
    for (size_t i = 0; i < n; ++i) x[i] *= static_cast<float>(i) / static_cast<float>(n);
    return x;
}

TEST(Wah, ResonanceSetsTheVoiceResistance) {
    struct Row {
        float reso;
        double ohms;
    };
    const Row rows[] = {{1.5f, 33000.0},  {0.0f, 22000.0},  {4.2f, 100000.0}, {-3.0f, 22000.0},
                        {9.0f, 100000.0}, {0.75f, 22000.0 * std::sqrt(1.5)},
                        {2.85f, 33000.0 * std::sqrt(100000.0 / 33000.0)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reso);
        if (r.reso == 1.5f || r.reso <= 0.0f || r.reso >= 4.2f) {
            EXPECT_EQ(Wah::voiceOhmsFor(r.reso), r.ohms);
        } else {
            EXPECT_NEAR(Wah::voiceOhmsFor(r.reso), r.ohms, 1e-3 * r.ohms);
        }
        ov::WahSettings s = settings(Wah::kVox, Wah::kManual, 0.5f, 0.0f);
        s.reso = 0.3f;  // held first, so the row's value is a change
        auto w = makeWah(s);
        s.reso = r.reso;
        w->setSettings(s);
        EXPECT_EQ(w->voiceOhms(), Wah::voiceOhmsFor(r.reso));
    }
}

TEST(Wah, LevelZeroDbIsExactlyUnityAndBadValuesAreRefused) {
    ov::WahSettings s = settings(Wah::kMuTron, Wah::kManual, 0.5f, 0.0f);
    auto w = makeWah(s);
    s.level = 7.0f;
    w->setSettings(s);
    EXPECT_NEAR(w->outputGain(), std::pow(10.0f, 7.0f / 20.0f), 1e-6f);
    s.level = 0.0f;
    w->setSettings(s);
    EXPECT_EQ(w->outputGain(), 1.0f);
    // Raw fields beyond their ranges are clamped; a NaN keeps what is held.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.level = 90.0f;
    s.pedal = 5.0f;
    s.sweepLow = -9.0f;
    s.sweepHigh = 9.0f;
    w->setSettings(s);
    EXPECT_NEAR(w->outputGain(), std::pow(10.0f, 24.0f / 20.0f), 1e-4f);
    EXPECT_EQ(w->sweepTarget(), 1.0);
    s.level = s.pedal = s.reso = s.sweepLow = s.sweepHigh = s.sens = s.mix = s.attackMs = nan;
    w->setSettings(s);
    EXPECT_NEAR(w->outputGain(), std::pow(10.0f, 24.0f / 20.0f), 1e-4f);
    EXPECT_EQ(w->sweepTarget(), 1.0);
    EXPECT_EQ(w->resonance(), 1.5f);
    EXPECT_TRUE(std::isfinite(w->peakHz()));
}

// MANUAL never hears the follower, and ENV with no sensitivity is MANUAL: bit for bit, in
// every family of models.
TEST(Wah, ManualIgnoresTheFollowerAndEnvWithoutSensitivityEqualsIt) {
    const std::vector<float> in = swell(4800);
    for (int32_t model : {Wah::kVox, Wah::kMuTron, Wah::kMorley, 3, 9}) {
        SCOPED_TRACE(model);
        auto reference = makeWah(settings(model, Wah::kManual, 0.3f, 0.0f));
        const std::vector<float> expected = run(*reference, in);
        auto manual = makeWah(settings(model, Wah::kManual, 0.3f, 1.0f));
        auto envNoSens = makeWah(settings(model, Wah::kEnv, 0.3f, 0.0f));
        EXPECT_EQ(run(*manual, in), expected);
        EXPECT_EQ(run(*envNoSens, in), expected);
        // With sensitivity the follower does move the sweep.
        auto env = makeWah(settings(model, Wah::kEnv, 0.3f, 1.0f));
        EXPECT_NE(run(*env, in), expected);
    }
}

// A rising level opens the wah with a positive sensitivity and closes it with a negative one.
TEST(Wah, SensitivitySignSetsTheDirectionOfTheSweep) {
    const std::vector<float> in = fxbench::sine(9600, 700.0 / kRate, 0.8);
    for (int32_t model : {Wah::kVox, Wah::kMuTron}) {
        SCOPED_TRACE(model);
        auto quiet = makeWah(settings(model, Wah::kEnv, 0.5f, 1.0f));
        const double restHz = quiet->peakHz();
        auto opens = makeWah(settings(model, Wah::kEnv, 0.5f, 1.0f));
        auto closes = makeWah(settings(model, Wah::kEnv, 0.5f, -1.0f));
        run(*opens, in);
        run(*closes, in);
        EXPECT_GT(opens->envelope(), 0.4f);
        EXPECT_GT(opens->sweepTarget(), 0.9);
        EXPECT_LT(closes->sweepTarget(), 0.1);
        EXPECT_GT(opens->peakHz(), restHz * 1.3);
        EXPECT_LT(closes->peakHz(), restHz / 1.3);
    }
}

TEST(Wah, SweepRangesAndTheirStretch) {
    struct Row {
        int32_t model;
        float low, high, pedal;
        double rate, hz;
    };
    const Row rows[] = {
        // Without offsets the stored ranges.
        {Wah::kMuTron, 0.0f, 0.0f, 0.0f, kRate, 200.0},
        {Wah::kMuTron, 0.0f, 0.0f, 1.0f, kRate, 3200.0},
        {Wah::kMorley, 0.0f, 0.0f, 0.0f, kRate, 300.0},
        {Wah::kMorley, 0.0f, 0.0f, 1.0f, kRate, 3000.0},
        {3, 0.0f, 0.0f, 0.0f, kRate, 150.0},
        {16, 0.0f, 0.0f, 1.0f, kRate, 4800.0},
        {Wah::kMuTron, 0.0f, 0.0f, 0.5f, kRate, 800.0},  // geometric middle
        // Any offset: the range moves by 2^(low + (high - low) q) at position q.
        {Wah::kMuTron, 1.0f, 0.0f, 0.0f, kRate, 400.0},
        {Wah::kMorley, -1.0f, 1.0f, 0.5f, kRate, std::sqrt(300.0 * 3000.0)},
        {3, 0.0f, 2.0f, 1.0f, kRate, 19200.0},
        // capped at 0.45 x rate
        {3, 0.0f, 2.0f, 1.0f, 32000.0, 14400.0},
        {Wah::kMuTron, 0.0f, 2.0f, 1.0f, 22050.0, 0.45 * 22050.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.model << " " << r.low << " " << r.high << " " << r.pedal);
        ov::WahSettings s = settings(r.model, Wah::kManual, r.pedal, 0.0f);
        s.sweepLow = r.low;
        s.sweepHigh = r.high;
        auto w = makeWah(s, r.rate);
        EXPECT_NEAR(w->peakHz(), r.hz, 1e-6 * r.hz);
    }
}

// A band filter's band-pass peaks at unity on its corner, well down two octaves away; the VOX
// circuit peaks near the corner its pot reports.
TEST(Wah, TheFilterPeaksAtTheCornerItReports) {
    for (int32_t model : {Wah::kVox, Wah::kMuTron}) {
        SCOPED_TRACE(model);
        ov::WahSettings s = settings(model, Wah::kManual, 0.5f, 0.0f);
        auto w = makeWah(s);
        const double corner = w->peakHz();
        auto gainAt = [&](double hz) {
            auto fresh = makeWah(s);
            const std::vector<float> y = run(*fresh, fxbench::sine(9600, hz / kRate, 0.1));
            return fxbench::amplitude(y, 4800, 4800, hz / kRate) / 0.1;
        };
        const double peak = gainAt(corner);
        EXPECT_GT(peak, 4.0 * gainAt(corner / 4.0));
        EXPECT_GT(peak, 4.0 * gainAt(corner * 4.0));
        EXPECT_GT(peak, gainAt(corner / 1.2));
        EXPECT_GT(peak, gainAt(corner * 1.2));
        if (model == Wah::kMuTron) {
            EXPECT_NEAR(peak, 1.0, 0.02);
        }
    }
}

// SYN model n runs filter model n - 3; only four of them change with the response.
TEST(Wah, SynthModelsRunTheFilterModelsAndOnlyFourHearTheResponse) {
    const std::vector<float> in = fxbench::sine(2048, 900.0 / kRate, 0.5);
    for (int32_t model = Wah::kFirstSynth; model < Wah::kModelCount; ++model) {
        SCOPED_TRACE(model);
        std::vector<float> outputs[3];
        for (int32_t response = 0; response < 3; ++response) {
            ov::WahSettings s = settings(model, Wah::kManual, 0.5f, 0.0f);
            s.response = response;
            auto w = makeWah(s);
            for (int32_t ch = 0; ch < 2; ++ch) ASSERT_EQ(w->synthFilters().bank(ch).model(), model - 3);
            outputs[response] = run(*w, in);
            ASSERT_TRUE(fxbench::allFinite(outputs[response]));
            ASSERT_GT(fxbench::rms(outputs[response], 1024, 1024), 1e-4);
        }
        const int32_t filter = model - 3;
        const bool hearsResponse = filter == ov::kFilterSvf || filter == ov::kFilterXpander ||
                                   filter == ov::kFilterSteiner || filter == ov::kFilterWasp;
        EXPECT_EQ(outputs[0] != outputs[1] && outputs[1] != outputs[2], hearsResponse);
        if (!hearsResponse) {
            EXPECT_TRUE(outputs[0] == outputs[1] && outputs[1] == outputs[2]);
        }
    }
    auto lpg = makeWah(settings(11, Wah::kManual, 0.5f, 0.0f));
    ov::FilterBank& bank = const_cast<ov::FilterBank&>(lpg->synthFilters().bank(0));
    EXPECT_EQ(bank.lowpassGate().mode(), ov::LowpassGate::kLowpass);
    EXPECT_EQ(bank.lowpassGate().extraCapacitance(), 4.7e-9);
    EXPECT_EQ(bank.lowpassGate().loadResistance(), 5000000.0);
}

// Every model survives a burst of NaN and infinities in its input and settings, reads finite
// throughout, and plays again afterwards.
TEST(Wah, EveryModelSurvivesANonFiniteBurst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t model = 0; model < Wah::kModelCount; ++model) {
        SCOPED_TRACE(model);
        ov::WahSettings s = settings(model, Wah::kEnv, 0.5f, 0.8f);
        auto w = makeWah(s);
        for (int32_t i = 0; i < 64; ++i) {
            const float x = (i % 3 == 0) ? nan : ((i % 3 == 1) ? inf : -inf);
            w->follow(std::fabs(x));
            const float a = w->process(0, x);
            const float b = w->process(1, x);
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(b)) << i;
            ASSERT_TRUE(std::isfinite(w->envelope()));
        }
        s.pedal = s.sens = s.reso = nan;
        w->setSettings(s);
        const std::vector<float> y = run(*w, fxbench::sine(4800, 800.0 / kRate, 0.3));
        ASSERT_TRUE(fxbench::allFinite(y));
        EXPECT_GT(fxbench::rms(y, 2400, 2400), 1e-3);
        EXPECT_TRUE(std::isfinite(w->peakHz()) && std::isfinite(w->resonanceQ()));
    }
}

// While the chain sleeps the follower falls to exact 0 and the sweep reaches its target; then
// the idle tick has nothing left to do.
TEST(Wah, IdleTicksSettleTheFollowerAndTheSweep) {
    for (int32_t model : {Wah::kVox, Wah::kMorley, 5}) {
        SCOPED_TRACE(model);
        auto w = makeWah(settings(model, Wah::kEnv, 0.2f, 1.0f));
        run(*w, fxbench::sine(4800, 700.0 / kRate, 0.9));
        const double openHz = w->peakHz();
        for (int32_t i = 0; i < 48000 * 4; ++i) w->idleTick();
        EXPECT_EQ(w->envelope(), 0.0f);
        EXPECT_EQ(w->sweepTarget(), 0.2f);
        auto rest = makeWah(settings(model, Wah::kEnv, 0.2f, 1.0f));
        EXPECT_NEAR(w->peakHz(), rest->peakHz(), 1e-9 * openHz);
        EXPECT_LT(w->peakHz(), openHz);
    }
}

}  // namespace

}  // namespace wah_test

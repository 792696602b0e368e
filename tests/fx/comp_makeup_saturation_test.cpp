// The compressor's automatic make-up (its target range, its freeze in silence, its peak guard)
// and the saturator with the dry path that lines up with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fx/comp_fixture.h"
#include "fx/fx_bench.h"

namespace comp_makeup_saturation_test {

namespace {

using compbench::kRate;
using compbench::preparedComp;
using Settings = ov::CompSettings;

TEST(CompAutoMakeup, TargetStaysWithinPlusMinus24Db) {
    struct Row {
        float outPower;  // with an input power of 1
        float target;
    };
    const Row rows[] = {{1e-12f, ov::CompAutoMakeup::kMaxGain},
                        {0.25f, 2.0f},
                        {1e6f, ov::CompAutoMakeup::kMinGain}};
    for (const Row& r : rows) {
        ov::CompAutoMakeup m;
        m.setTimes(100.0, kRate);
        m.reset();
        float g = 1.0f;
        // Peaks that leave the guard out of it: the output peak stays tiny against the ceiling.
        for (int i = 0; i < 5 * 48000; ++i) g = m.update(1.0f, r.outPower, 1.0f, 1e-3f);
        EXPECT_NEAR(m.target(), r.target, 1e-4f * r.target) << r.outPower;
        EXPECT_NEAR(g, r.target, 1e-3f * r.target) << r.outPower;
    }
}

TEST(CompAutoMakeup, SilenceFreezesTheGain) {
    auto comp = preparedComp([](Settings& s) {
        s.thresholdDb = -40.0f;
        s.ratio = 10.0f;
    });
    const std::vector<float> x = fxbench::sine(48000, 0.01, 0.3);
    for (float v : x) comp->processMono(v);
    const float gain = comp->makeup().gain();
    const float target = comp->makeup().target();
    ASSERT_GT(gain, 1.5f) << "the make-up should be lifting a compressed signal";
    for (int i = 0; i < 48000; ++i) EXPECT_EQ(comp->processMono(0.0f), 0.0f);
    for (int i = 0; i < 48000; ++i) {
        float l = 0.0f, r = 0.0f;
        comp->processStereo(l, r);
    }
    EXPECT_EQ(comp->makeup().gain(), gain);
    EXPECT_EQ(comp->makeup().target(), target);
    comp->processMono(0.3f);
    EXPECT_NE(comp->makeup().gain(), gain) << "sound moves it again";
}

TEST(CompAutoMakeup, OutputPeakNeverPassesTheHeldInputPeakOrMinusPointThreeDb) {
    // A second of heavy compression teaches the make-up +24 dB; the quiet passage after it is
    // under the threshold, so that gain would lift it to 1.4. The guard holds the output to the
    // larger of the input's held peak (falling by 1/e each half second, as a bench peak meter
    // reads it here) and 0.96605086, and it is that ceiling the output rides once the loud
    // passage's peak has fallen.
    struct Row {
        bool multiband;
        float sat;
        bool stereo;
    };
    const Row rows[] = {{false, 0.0f, false}, {false, 0.5f, true}, {true, 0.0f, false}, {true, 0.5f, true}};
    const double decay = std::exp(-1.0 / (0.5 * kRate));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "multiband " << r.multiband << " sat " << r.sat << " stereo " << r.stereo);
        auto comp = preparedComp([&](Settings& s) {
            s.thresholdDb = -20.0f;
            s.ratio = 20.0f;
            s.multibandDepth = 1.0f;
            s.multiband = r.multiband;
            s.setSaturation(r.sat);
        });
        double held = 0.0;
        float ridden = 0.0f;  // the output's peak from 2.0 to 2.4 s
        for (int32_t i = 0; i < 3 * 48000; ++i) {
            const double fall = std::clamp((i - 48000) / 2400.0, 0.0, 1.0);  // 50 ms from 4 to 0.09
            const float x = static_cast<float>((4.0 + (0.09 - 4.0) * fall) * std::sin(0.0071 * i));
            held = std::max(held * decay, double(std::fabs(x)));
            float l = x, rr = x;
            if (r.stereo) comp->processStereo(l, rr);
            else l = comp->processMono(x);
            const float peak = std::max(std::fabs(l), r.stereo ? std::fabs(rr) : 0.0f);
            ASSERT_LE(peak, std::max(held, double(ov::CompAutoMakeup::kCeiling)) * 1.0001) << i;
            if (i >= 96000 && i < 115200) ridden = std::max(ridden, peak);
        }
        EXPECT_GT(ridden, 0.95f * ov::CompAutoMakeup::kCeiling);
    }
}

// The lag (whole samples, and refined by a parabola) at which y best matches x.
double lagOf(const std::vector<float>& x, const std::vector<float>& y) {
    auto correlation = [&](int32_t lag) {
        double c = 0.0;
        for (size_t i = 0; i + lag < x.size(); ++i) c += double(x[i]) * y[i + lag];
        return c;
    };
    int32_t best = 0;
    for (int32_t lag = 1; lag < 64; ++lag)
        if (correlation(lag) > correlation(best)) best = lag;
    const double a = correlation(best - 1), b = correlation(best), c = correlation(best + 1);
    return best + 0.5 * (a - c) / (a - 2.0 * b + c);
}

TEST(CompSaturation, DryPathIsLateBy26SamplesLikeTheSaturator) {
    // A low-level burst leaves the curve nearly linear, so the saturated path's lag shows. The
    // dry path alone (mix 0) is exactly 26 samples late while the saturator runs, and on time
    // without it.
    std::vector<float> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.01 * std::sin(0.05 * i) * std::exp(-0.5 * std::pow((i - 1000.0) / 200.0, 2)));
    double lags[2] = {};
    for (float mix : {0.0f, 1.0f}) {
        auto comp = preparedComp([&](Settings& s) {
            s.setSaturation(0.5f);
            s.autoMakeup = false;
            s.mix = mix;
        });
        std::vector<float> y(x.size());
        for (size_t i = 0; i < x.size(); ++i) y[i] = comp->processMono(x[i]);
        lags[mix == 0.0f ? 0 : 1] = lagOf(x, y);
        if (mix == 0.0f) {
            for (size_t i = 0; i + 26 < x.size(); ++i) ASSERT_EQ(y[i + 26], x[i]) << i;
        }
    }
    EXPECT_NEAR(lags[1], 26.0, 0.5) << "the saturator's own delay";
    std::printf("dry path lag %.2f samples, saturated path lag %.2f samples\n", lags[0], lags[1]);

    auto plain = preparedComp([](Settings& s) {
        s.autoMakeup = false;
        s.mix = 0.0f;
    });
    for (float v : x) ASSERT_EQ(plain->processMono(v), v) << "no saturation, no delay";
}

TEST(CompSaturation, TheAmountChangesColourNotLevel) {
    // The drive is undone after the shaper: a quiet sine keeps its level at every amount, a loud
    // one is flattened more as the amount grows.
    double previousLoud = 1e9;
    for (float sat : {0.2f, 0.5f, 1.0f}) {
        double levels[2] = {};
        const double amplitudes[2] = {0.01, 0.9};
        for (int k = 0; k < 2; ++k) {
            auto comp = preparedComp([&](Settings& s) {
                s.setSaturation(sat);
                s.autoMakeup = false;
            });
            const double f = 480.0 / kRate;
            const std::vector<float> x = fxbench::sine(9600, f, amplitudes[k]);
            std::vector<float> y(x.size());
            for (size_t i = 0; i < x.size(); ++i) y[i] = comp->processMono(x[i]);
            levels[k] = fxbench::db(fxbench::amplitude(y, 4800, 4800, f) / amplitudes[k]);
        }
        EXPECT_NEAR(levels[0], 0.0, 0.5) << "quiet at sat " << sat;
        std::printf("sat %.1f quiet %.3f loud %.3f\n", sat, levels[0], levels[1]);
        EXPECT_LT(levels[1], previousLoud) << "loud at sat " << sat;
        previousLoud = levels[1];
    }
}

}  // namespace

}  // namespace comp_makeup_saturation_test

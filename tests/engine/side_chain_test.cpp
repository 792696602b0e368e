// Envelope follower, contact hum and DC blocker: settled levels, shapes and
// recovery after non-finite input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dc_blocker.h"
#include "engine/envelope_follower.h"

namespace side_chain_test {

namespace {

float settle(ov::EnvelopeFollower& f, float input, int samples) {
    float out = 0.0f;
    for (int i = 0; i < samples; ++i) out = f.process(input);
    return out;
}

TEST(EnvelopeFollower, DcSettlesAtItsCalibratedLevel) {
    struct Row {
        float input, optical, expected, tolerance;
    };
    // (0.5 - 0.0006 - 0.0006 ln(1 + e^-1)) * 1.1107208 = 0.5545; optical 0.4
    // blends toward 0.5545^0.7.
    const float fast = (0.5f - 0.0006f - 0.0006f * std::log(1.0f + std::exp(-1.0f))) * 1.1107208f;
    const Row rows[] = {{0.5f, 0.0f, fast, 1e-4f},
                        {0.5f, 0.4f, fast + (std::pow(fast, 0.7f) - fast) * 0.4f, 1e-3f},
                        {2.0f, 0.0f, (1.8f - 0.0006f - 0.0006f * std::log(1.0f + std::exp(-1.0f))) * 1.1107208f, 1e-4f},
                        {0.0f, 0.4f, 0.0f, 0.0f}};
    for (const Row& r : rows) {
        ov::EnvelopeFollower f;
        f.setTimes(48000.0, 0.01f, 0.1f);
        f.setOptical(r.optical);
        EXPECT_NEAR(settle(f, r.input, 48000 * 20), r.expected, r.tolerance) << r.input << " / " << r.optical;
    }
    EXPECT_NEAR(fast, 0.5545f, 1e-4f);
}

TEST(EnvelopeFollower, SineReadsItsRms) {
    // Equal attack and release: the follower averages the rectified sine,
    // which the calibration scales to its RMS.
    ov::EnvelopeFollower f;
    f.setTimes(48000.0, 0.2f, 0.2f);
    f.setOptical(0.0f);
    float sum = 0.0f;
    const int n = 48000;
    for (int i = 0; i < 48000 * 3; ++i) {
        const float out = f.process(std::sin(2.0f * static_cast<float>(M_PI) * 100.0f * i / 48000.0f));
        if (i >= 48000 * 3 - n) sum += out;
    }
    EXPECT_NEAR(sum / n, 0.7071f, 0.01f);
}

// Silence after sound: once a zero sample leaves the state unchanged the
// follower stops computing, and its output stays what the full computation
// gives, to the bit. The reference is kept computing by re-setting its
// optical amount before every sample. A third follower takes each silence as
// runs of several lengths (processSilence) and must read the same at the end
// of every run.
TEST(EnvelopeFollower, SettledSilenceCostsNothingAndChangesNoBit) {
    struct Row {
        float attack, release, optical, level;
    };
    const Row rows[] = {{0.01f, 0.1f, 1.0f, 0.5f}, {0.001f, 0.02f, 0.0f, 1.0f}, {0.2f, 2.0f, 0.4f, 0.001f}};
    constexpr double kRate = 1000.0;  // a slow rate, so the stages settle in fewer samples
    for (const Row& r : rows) {
        ov::EnvelopeFollower fast, reference, runs;
        for (ov::EnvelopeFollower* f : {&fast, &reference, &runs}) {
            f->setTimes(kRate, r.attack, r.release);
            f->setOptical(r.optical);
        }
        auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        auto step = [&](float x, bool silentRuns) {
            reference.setOptical(r.optical);
            const float want = reference.process(x);
            if (!silentRuns) runs.process(x);
            return same(want, fast.process(x));
        };
        const int lengths[] = {1, 7, 64, 333};
        bool settledOnce = false;
        for (int burst = 0; burst < 2; ++burst) {
            for (int i = 0; i < 1000; ++i)
                ASSERT_TRUE(step(r.level * std::sin(0.05f * i), false)) << r.attack << " " << i;
            EXPECT_FALSE(fast.settled());
            // Long enough for the 2 s stage to reach its fixed point (some
            // 95 time constants, without flushing denormals).
            const int silence = 500 * static_cast<int>(kRate);
            for (int i = 0, run = 0, k = 0; i < silence; i += run, ++k) {
                run = std::min(lengths[k % 4], silence - i);
                for (int j = 0; j < run; ++j) {
                    ASSERT_TRUE(step((i + j) % 2 == 0 ? 0.0f : -0.0f, true)) << r.attack << " silent " << i + j;
                    settledOnce = settledOnce || fast.settled();
                }
                runs.processSilence(run);
                ASSERT_TRUE(same(runs.output(), reference.output())) << r.attack << " run ending " << i + run;
                ASSERT_EQ(runs.settled(), fast.settled()) << r.attack << " run ending " << i + run;
            }
            EXPECT_TRUE(fast.settled()) << r.attack;
        }
        EXPECT_TRUE(settledOnce);
        fast.setTimes(kRate, r.attack * 2.0f, r.release);  // new coefficients: computed again
        EXPECT_FALSE(fast.settled());
    }
}

TEST(EnvelopeFollower, NonFiniteInputCountsAsSilence) {
    ov::EnvelopeFollower f;
    f.setTimes(0.0, 0.01f, 0.1f);  // a rate that is not positive falls back to 48 kHz
    settle(f, 0.5f, 48000);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const float out = f.process(bad);
        EXPECT_TRUE(std::isfinite(out));
        EXPECT_GE(out, 0.0f);
    }
}

TEST(ContactHum, IsA50HzSine) {
    ov::ContactHum hum;
    hum.setRate(96000.0);
    for (int k = 1; k <= 96000; ++k)
        ASSERT_NEAR(hum.next(), std::sin(2.0 * M_PI * 50.0 * k / 96000.0), 1e-6) << k;
}

TEST(DcBlocker, RemovesDcAndDecaysToExactZero) {
    ov::DcBlocker dc;
    const float pole = ov::DcBlocker::poleFor(48000.0);
    EXPECT_FLOAT_EQ(pole, static_cast<float>(std::exp(-10.0 * M_PI / 48000.0)));
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i) y = dc.process(1.0f, pole);
    EXPECT_LT(std::fabs(y), 1e-3f);
    // After the input stops the tail reaches an exact 0.
    int steps = 0;
    do {
        y = dc.process(0.0f, pole);
    } while (y != 0.0f && ++steps < 100000);
    EXPECT_EQ(y, 0.0f);
    EXPECT_LT(steps, 5000);
}

TEST(DcBlocker, RecoversAfterANaN) {
    ov::DcBlocker dc;
    const float pole = ov::DcBlocker::poleFor(-1.0);  // invalid rates mean 48 kHz
    EXPECT_FLOAT_EQ(pole, ov::DcBlocker::poleFor(48000.0));
    dc.process(0.3f, pole);
    dc.process(std::numeric_limits<float>::quiet_NaN(), pole);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(dc.process(0.2f, pole)));
}

}  // namespace

}  // namespace side_chain_test

// PRO 3: the two wirings keep their own states across slope switches, the four-pole states are
// held at +-1.5 when driven hard, and the two-pole wiring never rings, even at the top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "filter_bench.h"
#include "filters/cem3320.h"

namespace cem3320_test {

namespace {

std::vector<float> square(std::size_t n, std::size_t halfPeriod, float level) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = (i / halfPeriod) % 2 ? level : -level;
    return x;
}

struct PreparedPro3 {
    ov::Cem3320 filter;
    PreparedPro3(double rate, double cutoff, float resonance, float drive) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
        filter.setResonance(resonance);
        filter.setDrive(drive);
    }
};

TEST(Cem3320, SwitchingTheSlopeContinuesEachWiringFromItsOwnState) {
    // The four-pole wiring plays, the two-pole takes over, the four-pole comes back: each wiring
    // carries on exactly as if the other had never run (at the base rate, where nothing else is
    // shared), and a reset clears both.
    constexpr double rate = 48000.0;
    const std::vector<float> first = tone::sine(2000, 300.0 / rate, 0.6);
    const std::vector<float> second = square(2000, 160, 0.8f);
    const std::vector<float> third = tone::sine(1500, 90.0 / rate, 0.3);

    PreparedPro3 both(rate, 700.0, 3.5f, 1.5f);
    auto play = [&] {
        std::vector<float> y = bench::run(both.filter, first);
        both.filter.setSlope(ov::Cem3320::kTwoPole);
        const std::vector<float> y2 = bench::run(both.filter, second);
        both.filter.setSlope(ov::Cem3320::kFourPole);
        const std::vector<float> y3 = bench::run(both.filter, third);
        y.insert(y.end(), y2.begin(), y2.end());
        y.insert(y.end(), y3.begin(), y3.end());
        return y;
    };
    const std::vector<float> played = play();

    PreparedPro3 fourOnly(rate, 700.0, 3.5f, 1.5f);
    bench::run(fourOnly.filter, first);
    const std::vector<float> fourAfter = bench::run(fourOnly.filter, third);
    PreparedPro3 twoOnly(rate, 700.0, 3.5f, 1.5f);
    twoOnly.filter.setSlope(ov::Cem3320::kTwoPole);
    const std::vector<float> twoAlone = bench::run(twoOnly.filter, second);

    EXPECT_EQ(std::vector<float>(played.begin() + 2000, played.begin() + 4000), twoAlone);
    EXPECT_EQ(std::vector<float>(played.begin() + 4000, played.end()), fourAfter);
    EXPECT_GT(bench::peak(fourAfter), 0.05f);

    both.filter.reset();
    EXPECT_EQ(play(), played);
}

TEST(Cem3320, FourPoleStatesAreHeldAtOneAndAHalf) {
    PreparedPro3 p(48000.0, 3000.0, 4.3f, 100.0f);
    const std::vector<float> x = square(6000, 240, 1.0f);
    double largest = 0.0;
    for (float v : x) {
        bench::step(p.filter, v);
        for (int i = 0; i < 4; ++i) largest = std::fmax(largest, std::fabs(p.filter.fourPoleState(i)));
    }
    EXPECT_EQ(largest, 1.5);
}

TEST(Cem3320, TwoPoleWiringNeverRings) {
    // At the top resonance the damping left is the fixed 0.091 on the band-pass path and the
    // low-pass leak: kicked hard, the filter rings down.
    for (double rate : {48000.0, 96000.0}) {
        for (double cutoff : {100.0, 1000.0, 10000.0}) {
            PreparedPro3 p(rate, cutoff, 4.3f, 1.0f);
            p.filter.setSlope(ov::Cem3320::kTwoPole);
            // 100 periods of the cutoff; the second half must have died away.
            std::vector<float> x(static_cast<std::size_t>(100.0 * rate / cutoff), 0.0f);
            x[0] = 1.0f;
            const std::vector<float> y = bench::run(p.filter, x);
            EXPECT_GT(bench::peak(y), 1e-4f) << rate << " " << cutoff;
            EXPECT_LT(bench::peak(y, y.size() / 2), 1e-3f * bench::peak(y)) << rate << " " << cutoff;
        }
    }
}

}  // namespace

}  // namespace cem3320_test

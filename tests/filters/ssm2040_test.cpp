// PRO 2: held levels settle on the output clip (the stages pass the input through their
// alternating signs at DC until their asymmetric clips bind), and driven hard at the top
// resonance the stage states stay within +-0.4 and the output within +-3.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filter_bench.h"
#include "filters/ssm2040.h"

namespace ssm2040_test {

namespace {

// The output clip: the identity to 2.25, a quadratic knee to 3.75, flat at 3.
double outputClip(double a) {
    const double m = std::fabs(a);
    if (m <= 2.25) return a;
    if (m >= 3.75) return std::copysign(3.0, a);
    return std::copysign(m - (m - 2.25) * (m - 2.25) / 3.0, a);
}

TEST(Ssm2040, HeldLevelsSettleOnTheOutputClip) {
    // At rest each stage's tanh argument is 0, so the clipped stage outputs alternate in sign at
    // 0.05 x the input and the output is clip(20 x 0.05 x input). Beyond 4 the first stage's
    // clip (positive input) or the second's (negative) binds at -0.2 and the output stays at
    // clip(+-4) = +-3.
    constexpr double rate = 48000.0;
    for (double level : {0.5, -0.5, 2.0, -2.8, 2.8, 3.5, -3.9, 6.0, -6.0}) {
        ov::Ssm2040 f;
        f.prepare(rate);
        f.setCutoff(2000.0);
        const std::vector<float> y = bench::run(f, std::vector<float>(static_cast<std::size_t>(0.2 * rate), level));
        const double expected = std::fabs(level) > 4.0 ? std::copysign(3.0, level) : outputClip(level);
        EXPECT_NEAR(y.back(), expected, 1e-4) << level;
    }
}

TEST(Ssm2040, DrivenHardItsStatesAndOutputKeepTheirBounds) {
    ov::Ssm2040 f;
    f.prepare(48000.0);
    f.setCutoff(1500.0);
    f.setResonance(4.76f);
    f.setDrive(100.0f);
    double state = 0.0, output = 0.0;
    for (std::size_t i = 0; i < 9600; ++i) {
        output = std::fmax(output, std::fabs(bench::step(f, (i / 53) % 2 ? 1.0f : -0.7f)));
        for (int n = 0; n < 4; ++n) state = std::fmax(state, std::fabs(f.stageState(n)));
    }
    EXPECT_EQ(state, 0.4);
    EXPECT_LE(output, 3.0);
    EXPECT_GT(output, 2.9);
}

}  // namespace

}  // namespace ssm2040_test

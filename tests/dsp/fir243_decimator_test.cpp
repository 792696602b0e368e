// The block decimator gives Fir243's outputs to the bit: random signals with
// runs of silence and large values, cut into blocks of every size, against
// two pushes and one output() per pair; blocks whose outputs are not asked
// for still feed the history.
#include "dsp/fir243_decimator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace fir243_decimator_test {

namespace {

// Both paths: eight-wide vectors where the processor has them, and the portable one.
class Fir243DecimatorPaths : public ::testing::TestWithParam<bool> {};

TEST_P(Fir243DecimatorPaths, MatchesTheSampleBySampleFilterBitForBit) {
    std::mt19937 rng(243);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    ov::Fir243 reference;
    ov::Fir243Decimator block(GetParam());
    int32_t checked = 0;
    for (int round = 0; round < 400; ++round) {
        const auto n = static_cast<int32_t>(1 + rng() % ov::Fir243Decimator::kMaxOutputs);
        const bool silent = rng() % 5 == 0;
        std::vector<float> in(static_cast<size_t>(2 * n));
        for (float& x : in) x = silent ? 0.0f : dist(rng) * (rng() % 9 == 0 ? 1000.0f : 1.0f);
        std::vector<float> want(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            reference.push(in[static_cast<size_t>(2 * i)]);
            reference.push(in[static_cast<size_t>(2 * i + 1)]);
            want[static_cast<size_t>(i)] = reference.output();
        }
        const bool skip = round % 7 == 3;  // outputs not wanted: the history still moves on
        std::vector<float> got(static_cast<size_t>(n), 123.0f);
        block.process(in.data(), skip ? nullptr : got.data(), n);
        if (skip) continue;
        ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0) << "round " << round;
        checked += n;
    }
    EXPECT_GT(checked, 10000);
    block.reset();
    reference.reset();
    const float impulse[2] = {1.0f, 0.0f};
    float y = 0.0f;
    block.process(impulse, &y, 1);
    reference.push(1.0f);
    reference.push(0.0f);
    EXPECT_EQ(y, reference.output());
    EXPECT_EQ(y, reference.taps()[1]);
}

INSTANTIATE_TEST_SUITE_P(WideAndPortable, Fir243DecimatorPaths, ::testing::Bool());

}  // namespace

}  // namespace fir243_decimator_test

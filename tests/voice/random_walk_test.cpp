// The drift walks: each step is (2u - 1) x step + (1 - leak) x value clamped to [-1, 1], u the
// draw of the walk's seed and counter, computed the way the walk computes it fastest; checked to
// the bit against that formula written out, with the clamp active and idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "voice/random_walk.h"

namespace random_walk_test {

namespace {

TEST(RandomWalk, StepsAreTheLeakyWalkOfTheDrawsToTheBit) {
    struct Case {
        const char* name;
        double leak;
        uint32_t seed;
    };
    const Case cases[] = {
        {"0.5 Hz at 96 kHz", 1.0 - std::exp(-3.141592653589793 / 96000.0), 0x9e3779b9u},
        {"0.5 Hz at 44.1 kHz", 1.0 - std::exp(-3.141592653589793 / 44100.0), 7u},
        {"a fast leak, the clamp at work", 0.3, 0xffffffffu},
    };
    for (const Case& c : cases) {
        ov::RandomWalk walk{c.seed, 0xfffff000u, c.leak, std::sqrt(c.leak), 0.999};
        uint32_t counter = walk.counter;
        double value = walk.value;
        int clamped = 0;
        for (int i = 0; i < 200000; ++i) {  // the counter wraps on the way
            const double u = ov::RandomWalk::drawUnit(c.seed, counter);
            const double free = (2.0 * u - 1.0) * walk.step + (1.0 - walk.leak) * value;
            value = std::clamp(free, -1.0, 1.0);
            clamped += value != free;
            const double got = walk.advance();
            ASSERT_EQ(std::memcmp(&got, &value, sizeof(double)), 0) << c.name << ", step " << i;
            ASSERT_EQ(walk.counter, counter) << c.name;
        }
        if (c.leak > 0.1) {
            EXPECT_GT(clamped, 1000) << c.name;
        }
    }
}

}  // namespace

}  // namespace random_walk_test

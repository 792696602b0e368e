// The whole-block scans: allFiniteNonZero must refuse a block as soon as one value is 0 of
// either sign, infinite or NaN, wherever it sits, and accept the smallest and largest finite
// magnitudes.
#include "dsp/zero_scan.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zero_scan_test {

namespace {

TEST(ZeroScan, FiniteNonZeroRefusesAnyZeroInfinityOrNaNAnywhere) {
    using L = std::numeric_limits<float>;
    struct Case {
        float value;
        bool accepted;
    };
    const Case cases[] = {{1.0f, true},          {-1.0f, true},         {L::denorm_min(), true}, {-L::denorm_min(), true},
                          {L::max(), true},      {-L::max(), true},     {L::min(), true},        {0.0f, false},
                          {-0.0f, false},        {L::infinity(), false}, {-L::infinity(), false}, {L::quiet_NaN(), false},
                          {-L::quiet_NaN(), false}};
    for (const Case& c : cases)
        for (size_t at : {size_t{0}, size_t{5}, size_t{16}, size_t{36}}) {
            std::vector<float> block(37, 0.25f);
            block[at] = c.value;
            EXPECT_EQ(ov::allFiniteNonZero(block.data(), block.size()), c.accepted) << c.value << " at " << at;
        }
}

}  // namespace

}  // namespace zero_scan_test

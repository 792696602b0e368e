// The ladder against its stored reference renders (tools/ladder_reference): every tier,
// nonlinearity method, mix, thickness, clamp and kind of cutoff movement stays within 1e-5
// relative RMS of the reference, far below anything audible (-100 dB), so faster evaluation
// of the same circuit cannot drift into a different sound.
#include <gtest/gtest.h>
#include "test_paths.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ladder_reference_cases.h"

namespace ladder_reference_test {

namespace {

constexpr double kMaxRelativeRms = 1e-5;

TEST(LadderReference, EveryCaseStaysWithinTheReferenceRender) {
    const std::string path = std::string(ORVANE_TEST_DATA) + "/" + ladder_reference::kFileName;
    const std::vector<float> reference = ladder_reference::readReference(path);
    ASSERT_FALSE(reference.empty()) << path << " is missing or does not match the case table";

    double worst = 0.0;
    for (int i = 0; i < ladder_reference::kCaseCount; ++i) {
        const ladder_reference::Case& c = ladder_reference::kCases[i];
        const std::vector<float> y = ladder_reference::render(c);
        const float* r = reference.data() + static_cast<std::size_t>(i) * ladder_reference::kSamples;
        double errorSum = 0.0, referenceSum = 0.0;
        for (int n = 0; n < ladder_reference::kSamples; ++n) {
            const double d = static_cast<double>(y[static_cast<std::size_t>(n)]) - r[n];
            errorSum += d * d;
            referenceSum += static_cast<double>(r[n]) * r[n];
        }
        ASSERT_GT(referenceSum, 0.0) << c.name;
        const double relative = std::sqrt(errorSum / referenceSum);
        EXPECT_LE(relative, kMaxRelativeRms) << c.name;
        if (relative > worst) worst = relative;
    }
    std::printf("worst relative RMS deviation from the reference: %.3g\n", worst);
}

}  // namespace

}  // namespace ladder_reference_test

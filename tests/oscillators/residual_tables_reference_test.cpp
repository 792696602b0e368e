// The shared band-limiting residual tables against a reference built here from
// first principles: the Kaiser window through the standard library's Bessel
// function, the windowed sinc written out, and the integrals as explicit
// trapezoid sums in long double. A wrong beta, cutoff, width, grid or
// integration rule moves entries far beyond float rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "modules/blep_residuals.h"

namespace residual_tables_reference_test {

namespace {

struct Reference {
    std::vector<long double> smoothStep;    // the band-limited unit step B(x)/S
    std::vector<long double> rampResidual;  // the band-limited ramp minus max(x, 0)
};  // each indexed by grid point 0..2048

// The band-limited step and ramp residuals on the grid x_i = i/64 - 16: the
// kernel is a sinc cut off at 0.2375 of the rate (sin(0.475 pi x)/(pi x))
// under a Kaiser window of beta 9.51 spanning +-16 samples.
Reference buildReference() {
    constexpr int kPoints = 2049;
    constexpr long double kDx = 1.0L / 64.0L;
    constexpr double kBeta = 9.51;
    constexpr long double kPi = std::numbers::pi_v<long double>;
    const long double norm = std::cyl_bessel_i(0.0L, static_cast<long double>(kBeta));
    std::vector<long double> x(kPoints), h(kPoints, 0.0L);
    for (int i = 0; i < kPoints; ++i) {
        x[i] = i * kDx - 16.0L;
        if (std::fabs(x[i]) >= 16.0L) continue;  // the window is zero at its ends
        const long double r = x[i] / 16.0L;
        const long double window = std::cyl_bessel_i(0.0L, kBeta * std::sqrt(1.0L - r * r)) / norm;
        const long double sinc = x[i] == 0.0L ? 0.475L : std::sin(0.475L * kPi * x[i]) / (kPi * x[i]);
        h[i] = window * sinc;
    }
    // Trapezoid integral of f from grid point 0 to grid point i, summed afresh.
    auto integralTo = [&](const std::vector<long double>& f, int i) {
        if (i == 0) return 0.0L;
        long double sum = 0.5L * (f[0] + f[static_cast<size_t>(i)]);
        for (int j = 1; j < i; ++j) sum += f[static_cast<size_t>(j)];
        return sum * kDx;
    };
    std::vector<long double> b(kPoints);
    for (int i = 0; i < kPoints; ++i) b[i] = integralTo(h, i);
    const long double area = b[kPoints - 1];
    Reference ref{std::vector<long double>(kPoints), std::vector<long double>(kPoints)};
    for (int i = 0; i < kPoints; ++i) {
        ref.smoothStep[i] = b[i] / area;
        ref.rampResidual[i] = integralTo(b, i) / area - std::max(x[i], 0.0L);
    }
    return ref;
}

TEST(ResidualTablesReference, EveryEntryMatchesTheWindowedSincIntegrals) {
    const Reference ref = buildReference();
    const ov::ResidualTables& t = ov::residualTables();
    // Float storage rounds entries of magnitude <= 1 by at most 6e-8.
    double worstStep = 0.0, worstRamp = 0.0;
    for (int s = -16; s < 16; ++s) {
        for (int k = 0; k < 65; ++k) {
            const size_t i = static_cast<size_t>((s + 16) * 64 + k);
            // The ideal step is 1 from x = 0 on; a segment's last point (x = s + 1)
            // belongs to segment s, so which side it is on goes by the segment.
            const double step = static_cast<double>(ref.smoothStep[i]) - (s >= 0 ? 1.0 : 0.0);
            const double ramp = static_cast<double>(ref.rampResidual[i]);
            const float* stepRow = t.step[s + 16];
            const float* rampRow = t.ramp[s + 16];
            ASSERT_NEAR(stepRow[k], step, 2e-7) << "step segment " << s << " point " << k;
            ASSERT_NEAR(rampRow[k], ramp, 2e-7) << "ramp segment " << s << " point " << k;
            worstStep = std::max(worstStep, std::fabs(stepRow[k] - step));
            worstRamp = std::max(worstRamp, std::fabs(rampRow[k] - ramp));
        }
    }
    std::printf("[ residuals ] largest difference: step %.3g, ramp %.3g\n", worstStep, worstRamp);
}

}  // namespace

}  // namespace residual_tables_reference_test

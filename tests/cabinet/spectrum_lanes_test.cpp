// The widths the cabinet's convolution steps its complex doubles in (Scalar, SSE2 pairs, AVX
// pairs of pairs) give the same bits: transforms of every size from 2 to 1024 points (the
// table-driven stages and the stepped ones past 256), spectrum products over odd and even bin
// counts, and a convolver played at each width. A lane swapped or a sign on the wrong part
// changes the bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>
#include <cstring>
#include <random>
#include <vector>

#include "fx/cabinet/cab_convolver.h"
#include "fx/cabinet/fft_in_place.h"
#include "fx/cabinet/spectrum_lanes.h"

namespace spectrum_lanes_test {

namespace {

using ov::SpectrumLanes;

std::vector<double> randomDoubles(size_t n, uint32_t seed, bool special = true) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) v = u(rng);
    // Signed zeros, a tiny and a large value where the first points land.
    const double extremes[] = {0.0, -0.0, 1e-300, -3e3, 5e-310};
    for (size_t i = 0; i < std::size(extremes) && special && 3 * i < n; ++i) x[3 * i] = extremes[i];
    return x;
}

std::vector<std::complex<double>> complexOf(const std::vector<double>& x) {
    std::vector<std::complex<double>> c(x.size() / 2);
    for (size_t i = 0; i < c.size(); ++i) c[i] = {x[2 * i], x[2 * i + 1]};
    return c;
}

bool sameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

const SpectrumLanes kWider[] = {SpectrumLanes::Pairs, SpectrumLanes::Wide};

TEST(SpectrumLanes, EveryWidthTransformsToTheSameBits) {
    for (int32_t n = 2; n <= 1024; n *= 2) {
        const std::vector<double> x = randomDoubles(2 * static_cast<size_t>(n), static_cast<uint32_t>(n));
        std::vector<std::complex<double>> want = complexOf(x);
        ov::fftInPlace(want.data(), n, SpectrumLanes::Scalar);
        // The plain sum of the definition, at the transform's own precision.
        const std::vector<std::complex<double>> in = complexOf(x);
        double worst = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (int32_t j = 0; j < n; ++j)
                sum += in[static_cast<size_t>(j)] * std::polar(1.0, -2.0 * std::numbers::pi * ((int64_t{j} * k) % n) / n);
            worst = std::max(worst, std::abs(sum - want[static_cast<size_t>(k)]));
        }
        EXPECT_LT(worst, 3e-9 * n) << n << " points";
        for (const SpectrumLanes lanes : kWider) {
            if (!ov::spectrumLanesRun(lanes)) continue;
            std::vector<std::complex<double>> got = complexOf(x);
            ov::fftInPlace(got.data(), n, lanes);
            EXPECT_TRUE(sameBits(got.data(), want.data(), x.size() * sizeof(double)))
                << n << " points, lanes " << static_cast<int>(lanes);
        }
    }
}

TEST(SpectrumLanes, EveryWidthAccumulatesTheSameProducts) {
    for (const int32_t bins : {1, 2, 3, 4, 129}) {
        const std::vector<double> u = randomDoubles(2 * static_cast<size_t>(bins), 7);
        const std::vector<double> h = randomDoubles(2 * static_cast<size_t>(bins), 8);
        std::vector<double> want = randomDoubles(2 * static_cast<size_t>(bins), 9);
        const std::vector<double> start = want;
        for (int32_t pass = 0; pass < 3; ++pass)
            ov::accumulateSpectrumProduct(want.data(), u.data(), h.data(), bins, SpectrumLanes::Scalar);
        for (const SpectrumLanes lanes : kWider) {
            if (!ov::spectrumLanesRun(lanes)) continue;
            std::vector<double> got = start;
            for (int32_t pass = 0; pass < 3; ++pass)
                ov::accumulateSpectrumProduct(got.data(), u.data(), h.data(), bins, lanes);
            EXPECT_TRUE(sameBits(got.data(), want.data(), got.size() * sizeof(double)))
                << bins << " bins, lanes " << static_cast<int>(lanes);
        }
    }
}

TEST(SpectrumLanes, AConvolverPlaysTheSameSamplesAtEveryWidth) {
    const std::vector<double> taps = randomDoubles(700, 11, false);  // five full partitions and one of 60
    const std::vector<float> h(taps.begin(), taps.end());
    ov::CabKernel kernel;
    ASSERT_EQ(ov::partitionKernel(kernel, h.data(), 700), 6);
    const std::vector<double> input = randomDoubles(2000, 12, false);
    auto play = [&](SpectrumLanes lanes) {
        ov::CabConvolver c(lanes);
        c.allocate(6);
        EXPECT_TRUE(c.loadKernel(kernel));
        std::vector<float> y;
        for (const double x : input) y.push_back(c.process(static_cast<float>(x)));
        return y;
    };
    const std::vector<float> want = play(SpectrumLanes::Scalar);
    ASSERT_NE(want.back(), 0.0f);
    for (const SpectrumLanes lanes : kWider) {
        if (!ov::spectrumLanesRun(lanes)) continue;
        const std::vector<float> got = play(lanes);
        EXPECT_TRUE(sameBits(got.data(), want.data(), got.size() * sizeof(float))) << static_cast<int>(lanes);
    }
}

}  // namespace

}  // namespace spectrum_lanes_test

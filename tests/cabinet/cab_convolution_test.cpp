// The cabinet's convolution: a direct convolution with the selected normalised kernel times the
// level, exactly one 128-sample block late at every rate; the convolver alone on a kernel that
// spans a ragged number of partitions; an unprepared cabinet passing its input; and a NaN burst
// that enters as silence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/cab_convolver.h"

namespace cab_convolution_test {

namespace {

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (float& v : x) v = u(rng);
    return x;
}

TEST(CabConvolution, ImpulseComesOutAsTheKernelTimesTheLevel128SamplesLate) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto cab = cabtest::preparedCab(rate, cabtest::cabOn(0.5f));
        const std::vector<double> h = cabtest::kernelSamples(cab->kernel(0));
        const size_t n = h.size() + 400;
        double worst = 0.0;
        size_t first = n;
        for (size_t i = 0; i < n; ++i) {
            const float y = cab->process(i == 0 ? 1.0f : 0.0f);
            if (y != 0.0f && first == n) first = i;
            const double want = i >= 128 && i - 128 < h.size() ? 0.5 * h[i - 128] : 0.0;
            worst = std::max(worst, std::fabs(y - want));
        }
        EXPECT_EQ(first, static_cast<size_t>(ov::Cab::kLatencySamples)) << rate;
        EXPECT_LT(worst, 1e-6) << rate;
    }
}

TEST(CabConvolution, NoiseComesOutAsTheDirectConvolutionForEveryKernel) {
    constexpr double kRate = 48000.0;
    const std::vector<float> x = noise(6000, 3);
    ov::CabSettings s = cabtest::cabOn(1.5f);
    auto cab = cabtest::preparedCab(kRate, s);
    for (int32_t ir : {0, 2, 9}) {
        // Select the kernel, let the crossfade end, then start from clean states.
        s.ir = ir;
        ++s.irRequests;
        cab->setSettings(s);
        for (int32_t i = 0; i < ov::Cab::kFadeSamples + 1; ++i) cab->process(0.0f);
        ASSERT_EQ(cab->currentIr(), ir);
        cab->reset();
        const std::vector<double> want = cabtest::convolve(cabtest::kernelSamples(cab->kernel(ir)), x, 128);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(cab->process(x[i]) - 1.5 * want[i]));
        EXPECT_LT(worst, 2e-5) << "kernel " << ir;
    }
}

TEST(CabConvolution, ConvolverAloneOnARaggedKernel) {
    // 700 samples: five full partitions and one of 60.
    std::vector<float> h = noise(700, 11);
    ov::CabKernel kernel;
    ASSERT_EQ(ov::partitionKernel(kernel, h.data(), 700), 6);
    ov::CabConvolver c;
    EXPECT_FALSE(c.loadKernel(kernel));  // nothing allocated yet
    c.allocate(5);
    EXPECT_FALSE(c.loadKernel(kernel));  // the wrong count
    EXPECT_EQ(c.partitions(), 0);
    EXPECT_EQ(c.process(0.25f), 0.25f);  // no kernel: the input passes
    c.allocate(6);
    ASSERT_TRUE(c.loadKernel(kernel));
    const std::vector<float> x = noise(3000, 5);
    const std::vector<double> want = cabtest::convolve(cabtest::kernelSamples(kernel), x, 128);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(c.process(x[i]), want[i], 2e-6) << i;
}

TEST(CabConvolution, UnpreparedCabinetPassesItsInput) {
    ov::Cab cab;
    cab.setSettings(cabtest::cabOn());
    for (float x : {0.5f, -0.25f, 1.0f}) EXPECT_EQ(cab.process(x), x);
    EXPECT_EQ(cab.partitions(), 0);
}

TEST(CabConvolution, OffCabinetPassesItsInputUnchanged) {
    ov::CabSettings s = cabtest::cabOn(3.0f);
    s.off = true;
    auto cab = cabtest::preparedCab(48000.0, s);
    for (float x : {0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN()}) {
        const float y = cab->process(x);
        EXPECT_TRUE(y == x || (std::isnan(x) && std::isnan(y)));
    }
}

// A NaN or infinite sample enters as 0: the output stays finite and, once the burst has left
// the kernel's reach, equals that of a cabinet that heard zeros instead.
TEST(CabConvolution, NonFiniteInputEntersAsSilence) {
    ov::CabSettings s = cabtest::cabOn();
    s.mic = 3;
    s.micPos = 2.5f;
    s.micDist = 0.7f;  // the size stage, the reflections and the microphone chain run too
    s.size = 1.7f;
    s.sizeReso = 0.6f;
    auto dirty = cabtest::preparedCab(48000.0, s);
    auto clean = cabtest::preparedCab(48000.0, s);
    const std::vector<float> x = noise(12000, 9);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < x.size(); ++i) {
        const bool burst = i >= 1000 && i < 1064;
        const float a = dirty->process(burst ? bad[i % 3] : x[i]);
        const float b = clean->process(burst ? 0.0f : x[i]);
        ASSERT_TRUE(std::isfinite(a)) << i;
        ASSERT_EQ(a, b) << i;
    }
}

}  // namespace

}  // namespace cab_convolution_test

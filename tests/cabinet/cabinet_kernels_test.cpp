// The ten cabinet kernels: their length and partitions per rate, the section lists they are made
// of, the filter designs, the multi-driver copies, the tail fade, the normalisation, the display
// bands and the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/cabinet_chain.h"
#include "fx/cabinet/cabinet_kernels.h"
#include "fx/cabinet/cabinet_sections.h"
#include "fx/fx_chain.h"

namespace cabinet_kernels_test {

namespace {

using ov::kCabinetSpecs;
using ov::SectionType;

double magnitudeDb(const ov::BiquadCoefficients& c, double hz, double rate) {
    return 20.0 * std::log10(std::abs(ov::responseAt(c, 2.0 * std::numbers::pi * hz / rate)));
}

TEST(CabinetKernels, LengthAndPartitionsFollowTheRateAndARateDropLeavesOnlyTheNewCount) {
    struct Row {
        double rate;
        int32_t length, partitions;
    };
    // Descending, so every prepare after the first is a rate drop.
    const Row rows[] = {{192000.0, 16384, 128}, {96000.0, 8192, 64}, {48000.0, 4096, 32}, {44100.0, 3763, 30}};
    auto cab = std::make_unique<ov::Cab>();
    for (const Row& r : rows) {
        EXPECT_EQ(ov::cabinetKernelLength(r.rate), r.length) << r.rate;
        EXPECT_EQ(ov::partitionCountFor(r.length), r.partitions) << r.rate;
        cab->prepare(r.rate);
        ASSERT_EQ(cab->partitions(), r.partitions) << r.rate;
        for (int32_t i = 0; i < ov::kCabinetModelCount; ++i) {
            ASSERT_EQ(static_cast<int32_t>(cab->kernel(i).size()), r.partitions) << r.rate << " kernel " << i;
            for (const ov::CabSpectrum& s : cab->kernel(i)) ASSERT_EQ(static_cast<int32_t>(s.size()), ov::kKernelBins);
        }
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(cab->convolver(c).partitions(), r.partitions) << r.rate;
            EXPECT_EQ(cab->convolver(c).kernelSlots(), r.partitions) << r.rate;
            EXPECT_EQ(cab->convolver(c).inputSlots(), r.partitions) << r.rate;
        }
        EXPECT_EQ(cab->tailLength(), (r.partitions + 1) * 128);
    }
    EXPECT_EQ(ov::cabinetKernelLength(1000.0), 128);
    EXPECT_EQ(ov::Cab().tailLength(), 128);  // unprepared: no kernel, only the latency block
}

struct SectionCount {
    int32_t lowShelves, highpasses, onePoles;
};

SectionCount countOf(const ov::CabinetSections& s) {
    SectionCount c{0, 0, 0};
    for (int32_t i = 0; i < s.count; ++i) {
        c.lowShelves += s.sections[i].type == SectionType::LowShelf;
        c.highpasses += s.sections[i].type == SectionType::Highpass;
        c.onePoles += s.sections[i].type == SectionType::OnePoleHighpass ||
                      s.sections[i].type == SectionType::OnePoleLowpass;
    }
    return c;
}

TEST(CabinetKernels, SectionListsFollowTheRecords) {
    // The enclosure's high-passes, the baffle step (none on the reference 29.5 inch baffle of
    // 4X12 and BIG412), the open back's one-pole; off-axis adds one more one-pole.
    const SectionCount expected[ov::kCabinetModelCount] = {
        {0, 1, 0}, {2, 1, 1}, {2, 1, 0}, {2, 2, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 1}, {2, 1, 0}, {2, 2, 0}, {0, 1, 0}};
    for (int32_t i = 0; i < ov::kCabinetModelCount; ++i) {
        const ov::CabinetSections on = ov::buildCabinetSections(kCabinetSpecs[i], 1.0, false);
        const ov::CabinetSections off = ov::buildCabinetSections(kCabinetSpecs[i], 1.0, true);
        const SectionCount c = countOf(on);
        EXPECT_EQ(c.lowShelves, expected[i].lowShelves) << i;
        EXPECT_EQ(c.highpasses, expected[i].highpasses) << i;
        EXPECT_EQ(c.onePoles, expected[i].onePoles) << i;
        ASSERT_EQ(off.count, on.count + 1) << i;
        EXPECT_LE(off.count, 10);
        const ov::CabinetSection& beam = off.sections[off.count - 1];
        EXPECT_EQ(beam.type, SectionType::OnePoleLowpass);
        EXPECT_NEAR(beam.freqHz, 343.0 / (kCabinetSpecs[i].coneIn * 0.0254), 1e-9) << i;
        // Twice the size, every frequency an octave down.
        const ov::CabinetSections big = ov::buildCabinetSections(kCabinetSpecs[i], 2.0, false);
        for (int32_t k = 0; k < on.count; ++k) EXPECT_DOUBLE_EQ(big.sections[k].freqHz, on.sections[k].freqHz / 2.0);
    }
    // A 12 inch cone with hfScale 1 puts its dip, modes and ceiling where cabinet 0 is voiced.
    const double voicedHz[4] = {700.0, 2200.0, 3800.0, 5200.0};
    const ov::CabinetSections open112 = ov::buildCabinetSections(kCabinetSpecs[1], 1.0, false);
    const ov::CabinetSections voiced = ov::buildVoicedSections(1.0);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(open112.sections[open112.count - 4 + k].freqHz, voicedHz[k], 1e-9) << k;
        EXPECT_NEAR(voiced.sections[2 + k].freqHz, voicedHz[k], 1e-9) << k;
    }
    // Ported boxes: a fourth-order Butterworth high-pass at the port tuning.
    const ov::CabinetSections sub = ov::buildCabinetSections(kCabinetSpecs[8], 1.0, false);
    EXPECT_EQ(sub.sections[0].freqHz, 34.0);
    EXPECT_EQ(sub.sections[1].freqHz, 34.0);
}

TEST(CabinetKernels, DesignsMeetTheirGainsAndClampTheirFrequency) {
    constexpr double kRate = 48000.0;
    struct Row {
        const char* name;
        ov::BiquadCoefficients c;
        double hz, db;
    };
    const Row rows[] = {
        {"peak at its centre", ov::designPeak(1000.0, 2.0, 6.0, kRate), 1000.0, 6.0},
        {"cut at its centre", ov::designPeak(3000.0, 0.7, -9.0, kRate), 3000.0, -9.0},
        {"low shelf far below", ov::designLowShelf(500.0, -4.5, kRate), 5.0, -4.5},
        {"low shelf far above", ov::designLowShelf(500.0, -4.5, kRate), 15000.0, 0.0},
        {"low shelf at its corner", ov::designLowShelf(500.0, -4.5, kRate), 500.0, -2.25},
        {"high shelf far above", ov::designHighShelf(2000.0, 4.2, kRate), 20000.0, 4.2},
        {"high shelf far below", ov::designHighShelf(2000.0, 4.2, kRate), 10.0, 0.0},
        {"high-pass at its corner", ov::designHighpass(200.0, std::numbers::sqrt2 / 2, kRate), 200.0, -3.0103},
        {"low-pass at its corner", ov::designLowpass(4000.0, std::numbers::sqrt2 / 2, kRate), 4000.0, -3.0103},
        {"low-pass, q 2, peaks at its corner", ov::designLowpass(1000.0, 2.0, kRate), 1000.0, 6.0206},
    };
    for (const Row& r : rows) EXPECT_NEAR(magnitudeDb(r.c, r.hz, kRate), r.db, 0.02) << r.name;

    const ov::OnePoleCoefficients lp = ov::designOnePoleLowpass(1000.0, kRate);
    const ov::OnePoleCoefficients hp = ov::designOnePoleHighpass(1000.0, kRate);
    const double w = 2.0 * std::numbers::pi * 1000.0 / kRate;
    EXPECT_NEAR(std::abs(ov::responseAt(lp, w)), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(std::abs(ov::responseAt(hp, w)), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(std::abs(ov::responseAt(lp, 0.0)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(ov::responseAt(hp, 0.0)), 0.0, 1e-12);

    // Above 0.45 x rate a section is designed at 0.45 x rate: LOFI108's ceiling (6240 Hz) at
    // 11025 Hz sits at 4961.25 Hz.
    constexpr double kLow = 11025.0;
    const ov::CabinetChain chain = ov::buildDriverChain(kCabinetSpecs[5], kLow, false);
    const ov::BiquadCoefficients want = ov::designLowpass(0.45 * kLow, 0.707, kLow);
    const ov::BiquadCoefficients& got = chain.biquads[chain.biquadCount - 1];
    EXPECT_EQ(got.b0, want.b0);
    EXPECT_EQ(got.a1, want.a1);
    EXPECT_EQ(got.a2, want.a2);
    EXPECT_EQ(ov::clampDesignHz(0.0, kLow), 1.0);
}

// The chain's response, faded over its last tenth as the kernels are.
std::vector<double> fadedChainResponse(const ov::CabinetChain& chain, int32_t n) {
    std::vector<double> ir = ov::chainImpulseResponse(chain, n);
    const int32_t t = n / 10;
    for (int32_t l = 0; l < t; ++l) ir[static_cast<size_t>(n - t + l)] *= (1.0 + std::cos(std::numbers::pi * l / t)) / 2.0;
    return ir;
}

TEST(CabinetKernels, ResponsesAreTheFacingDriverPlusTheOtherDriversDelayedAndFaded) {
    constexpr double kRate = 48000.0;
    constexpr int32_t kLength = 4096;
    struct Row {
        int32_t cabinet;
        int32_t copies;
        int32_t firstDelay;  // samples the nearest other driver's sound arrives later
    };
    // 2X10: 10.5 inch spacing, 31 samples; four 12s at 14.75 inches, 46 (twice) and 67 samples
    // for the diagonal; the 10s of BASS410 at 12 inches, 36; of BASS810 at 11 inches, 33.
    const Row rows[] = {{1, 0, 0}, {2, 1, 31}, {3, 3, 36}, {4, 0, 0}, {5, 0, 0},
                        {6, 0, 0}, {7, 3, 33}, {8, 0, 0}, {9, 3, 46}};
    for (const Row& r : rows) {
        const ov::CabinetSpec& spec = kCabinetSpecs[r.cabinet];
        const std::vector<float> ir = ov::buildPhysicalIr(spec, kRate, kLength);
        ASSERT_EQ(static_cast<int32_t>(ir.size()), kLength);
        const std::vector<double> facing = fadedChainResponse(ov::buildDriverChain(spec, kRate, false), kLength);
        const std::vector<double> beamed = fadedChainResponse(ov::buildDriverChain(spec, kRate, true), kLength);
        std::vector<double> expected = facing;
        const double s = spec.spacingIn * 0.0254;
        const double offsets[3] = {s, s, std::numbers::sqrt2 * s};
        for (int32_t k = 0; k < r.copies; ++k) {
            const double v = std::sqrt(offsets[k] * offsets[k] + 0.0508 * 0.0508);
            const auto d = static_cast<int32_t>(std::lround((v - 0.0508) / 343.0 * kRate));
            if (k == 0) {
                EXPECT_EQ(d, r.firstDelay) << r.cabinet;
            }
            // The copies sit before the fade, so the faded response of the copy is the copy.
            for (int32_t j = 0; j + d < kLength - kLength / 10; ++j)
                expected[static_cast<size_t>(j + d)] += 0.0508 / v * beamed[static_cast<size_t>(j)];
        }
        double worst = 0.0;
        for (int32_t i = 0; i < kLength - kLength / 10; ++i)
            worst = std::max(worst, std::fabs(ir[static_cast<size_t>(i)] - expected[static_cast<size_t>(i)]));
        EXPECT_LT(worst, 1e-6) << "cabinet " << r.cabinet;
        if (r.copies == 0) {
            // Single drivers: the whole response is the facing driver's, the last 409 faded.
            for (int32_t i = 0; i < kLength; ++i)
                ASSERT_NEAR(ir[static_cast<size_t>(i)], facing[static_cast<size_t>(i)], 1e-6) << r.cabinet << " " << i;
        }
    }
    // Cabinet 0 is its voiced list alone, faded the same way.
    const std::vector<float> voiced = ov::buildVoicedIr(kRate, kLength);
    const std::vector<double> want =
        fadedChainResponse(ov::buildCabinetChain(ov::buildVoicedSections(1.0), kRate), kLength);
    for (int32_t i = 0; i < kLength; ++i) ASSERT_NEAR(voiced[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 1e-6) << i;
    EXPECT_EQ(ov::buildVoicedIr(kRate, 0).size(), 1u);
}

TEST(CabinetKernels, EveryKernelPeaksAtUnityGainAndHoldsTheNormalisedResponse) {
    constexpr double kRate = 48000.0;
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(kRate);
    const int32_t length = ov::cabinetKernelLength(kRate);
    for (int32_t i = 0; i < ov::kCabinetModelCount; ++i) {
        const std::vector<float> ir =
            i == 0 ? ov::buildVoicedIr(kRate, length) : ov::buildPhysicalIr(kCabinetSpecs[i], kRate, length);
        const double peak = ov::kernelPeakMagnitude(ir.data(), length);
        ASSERT_GT(peak, 0.1) << i;
        const std::vector<double> h = cabtest::kernelSamples(cab->kernel(i));
        std::vector<float> asFloat(h.begin(), h.end());
        EXPECT_NEAR(ov::kernelPeakMagnitude(asFloat.data(), length), 1.0, 1e-5) << i;
        for (int32_t n = 0; n < length; ++n) ASSERT_NEAR(h[static_cast<size_t>(n)], ir[static_cast<size_t>(n)] / peak, 1e-9) << i;
    }
    // A silent response is stored as it is.
    ov::CabKernel k;
    const std::vector<float> silent(300, 0.0f);
    EXPECT_EQ(ov::partitionKernel(k, silent.data(), 300), 3);
    for (const ov::CabSpectrum& s : k)
        for (const std::complex<double>& v : s) ASSERT_EQ(v, std::complex<double>());
}

TEST(CabinetKernels, AnOverLongResponseIsCutWithAWarning) {
    std::vector<float> ir(ov::kMaxIrSamples + 1, 0.0f);
    ir[0] = 0.5f;
    ov::CabKernel k;
    testing::internal::CaptureStderr();
    const int32_t p = ov::partitionKernel(k, ir.data(), static_cast<int32_t>(ir.size()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cab: IR truncated from 524289 to 524288 samples (kMaxIrSamples)\n");
    EXPECT_EQ(p, 4096);
    EXPECT_EQ(k.size(), 4096u);
    EXPECT_NEAR(k[0][17].real(), 1.0, 1e-12);  // an impulse normalised to gain 1 in every bin

    testing::internal::CaptureStderr();
    ov::partitionKernel(k, ir.data(), ov::kMaxIrSamples);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CabinetKernels, DisplayBandsAreMeanBandPowers) {
    struct Row {
        int32_t length;
        float amplitude;
        float db;  // in every band
    };
    // An impulse is flat: 0 dB, -6.02 dB at half height. A single sample transformed in 2 points
    // has no bin inside any band: the floor of 1e-24.
    const Row rows[] = {{4096, 1.0f, 0.0f}, {4096, 0.5f, -6.0206f}, {1, 1.0f, -240.0f}};
    for (const Row& r : rows) {
        std::vector<float> ir(static_cast<size_t>(r.length), 0.0f);
        ir[0] = r.amplitude;
        float bands[ov::kCabKernelBands];
        ov::kernelBandsDb(ir.data(), r.length, 48000.0, bands);
        for (float b : bands) EXPECT_NEAR(b, r.db, 1e-3) << r.length << " " << r.amplitude;
    }
}

TEST(CabinetKernels, TransformEqualsADirectDft) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int32_t n : {1, 2, 4, 8, 64, 256}) {
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        for (auto& v : x) v = {u(rng), u(rng)};
        std::vector<std::complex<double>> y = x;
        ov::fftInPlace(y.data(), n);
        for (int32_t k = 0; k < n; ++k) {
            std::complex<double> direct;
            for (int32_t j = 0; j < n; ++j)
                direct += x[static_cast<size_t>(j)] * std::polar(1.0, -2.0 * std::numbers::pi * k * j / n);
            ASSERT_LT(std::abs(y[static_cast<size_t>(k)] - direct), 1e-12 * n) << n << " bin " << k;
        }
    }
}

// The chain's two cabinets play from one bank of kernels, built for each rate it is prepared at
// (the left cabinet builds, the right one takes it), and the right one sounds to the bit as a
// cabinet that built its own, through a kernel switch.
TEST(CabinetKernels, TheChainsPairPlaysOneBankAndSoundsAsACabinetWithItsOwn) {
    auto chain = std::make_unique<ov::FxChain>();
    uint32_t requests = 0;  // the right cabinet keeps the count it has seen across prepares
    for (const double rate : {48000.0, 96000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        chain->prepare(rate);
        ov::Cab& right = chain->cab(1);
        ASSERT_NE(right.kernelBank(), nullptr);
        EXPECT_EQ(right.kernelBank(), chain->cab(0).kernelBank());
        EXPECT_EQ(right.kernelBank()->rate, rate);
        ov::CabSettings s = cabtest::cabOn();
        s.ir = 6;
        s.irRequests = ++requests;
        auto own = cabtest::preparedCab(rate, s);
        right.setSettings(s);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int i = 0; i < 8000; ++i) {
            const float x = noise(rng);
            ASSERT_EQ(right.process(x), own->process(x)) << i;
        }
        for (int32_t k = 0; k < ov::kCabinetModelCount; ++k)
            for (int32_t b = 0; b < ov::kCabKernelBands; ++b)
                ASSERT_EQ(right.kernelBandsDb(k)[b], own->kernelBandsDb(k)[b]);
    }
}

}  // namespace

}  // namespace cabinet_kernels_test

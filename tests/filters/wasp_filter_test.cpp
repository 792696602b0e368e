// The Wasp filter: the 4x path's threshold and hysteresis per build, the responses (the notch
// as the sum of the other two, silence outside the four), the resonance network at the ends of
// the control, and the input high-pass that keeps DC out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "filter_bench.h"
#include "filters/wasp_filter.h"

namespace wasp_filter_test {

namespace {

constexpr double kRate = 48000.0;

TEST(WaspFilter, FourTimesTheRateAboveTheThresholdWithHysteresis) {
    struct Step {
        float drive;
        bool oversampling;
    };
    struct Case {
        int32_t variant;
        float threshold;
        std::vector<Step> steps;
    };
    const float doepfer = 1.4375f, edp = 115.0f / 192.0f;
    const Case cases[] = {
        {ov::WaspFilter::kDoepfer, doepfer,
         {{doepfer, false},
          {std::nextafter(doepfer, 2.0f), true},
          {doepfer, true},
          {std::nextafter(0.95f * doepfer, 2.0f), true},
          {0.95f * doepfer, false},
          {doepfer, false}}},
        {ov::WaspFilter::kEdp, edp,
         {{edp, false}, {std::nextafter(edp, 2.0f), true}, {0.95f * edp, false}, {3.0f, true}}},
    };
    for (const Case& c : cases) {
        ov::WaspFilter m;
        m.setVariant(c.variant);
        m.prepare(kRate);
        EXPECT_EQ(m.oversampleThreshold(), c.threshold) << c.variant;
        for (const Step& s : c.steps) {
            m.setDrive(s.drive);
            bench::step(m, 0.2f);
            EXPECT_EQ(m.oversampling(), s.oversampling) << c.variant << " drive " << s.drive;
        }
    }
}

TEST(WaspFilter, ResponsesPickTheirNodeAndTheNotchSumsTwo) {
    // Every response runs the same loop: only the output node differs.
    auto render = [](int32_t response, float drive) {
        ov::WaspFilter m;
        m.prepare(kRate);
        m.setCutoff(900.0);
        m.setResonance(2.5f);
        m.setDrive(drive);
        m.setResponse(response);
        std::vector<float> x(3000);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.8 * std::sin(i * 0.013) + 0.3 * std::sin(i * 0.21));
        return bench::run(m, x);
    };
    for (float drive : {1.0f, 2.0f}) {  // base rate and the 4x path
        const std::vector<float> lp = render(ov::WaspFilter::kLowpass, drive);
        const std::vector<float> hp = render(ov::WaspFilter::kHighpass, drive);
        const std::vector<float> bp = render(ov::WaspFilter::kBandpass, drive);
        const std::vector<float> notch = render(ov::WaspFilter::kNotch, drive);
        EXPECT_NE(lp, hp);
        EXPECT_NE(lp, bp);
        EXPECT_GT(bench::peak(notch), 0.05f);
        for (std::size_t i = 0; i < lp.size(); ++i)
            ASSERT_NEAR(notch[i], lp[i] + hp[i], 1e-6f * (1.0f + std::fabs(notch[i]))) << drive << " " << i;
        for (int32_t outside : {4, -1, 99}) EXPECT_EQ(bench::peak(render(outside, drive)), 0.0f) << outside;
    }

    // Small signal, resonance 0, cutoff 1 kHz: each response passes its band.
    for (int32_t response : {ov::WaspFilter::kLowpass, ov::WaspFilter::kBandpass, ov::WaspFilter::kHighpass}) {
        ov::WaspFilter m;
        m.prepare(kRate);
        m.setCutoff(1000.0);
        m.setResponse(response);
        const double low = bench::gainDb(m, kRate, 125.0, 0.01, 0.3);
        const double mid = bench::gainDb(m, kRate, 1000.0, 0.01, 0.3);
        const double high = bench::gainDb(m, kRate, 8000.0, 0.01, 0.3);
        std::printf("[ bench    ] WASP response %d: %.2f / %.2f / %.2f dB at 125 Hz, 1 kHz, 8 kHz\n", response, low,
                    mid, high);
        if (response == ov::WaspFilter::kLowpass) {
            EXPECT_GT(low, high + 30.0);
        } else if (response == ov::WaspFilter::kHighpass) {
            EXPECT_GT(high, low + 30.0);
        } else {
            EXPECT_GT(mid, low + 12.0);
            EXPECT_GT(mid, high + 12.0);
        }
    }
}

TEST(WaspFilter, ResonanceNetworkAtTheEndsOfTheControl) {
    // r = resonance / 4 splits the control's 50 kOhm: Rp = (1 - r) 50k, Rq = r 50k + 1k. At the
    // top Rp is 0 (so b0 = b1), Rq 51k; at the bottom 50k and 1k.
    struct Case {
        int32_t variant;
        float resonance;
        double rp, rq, r13;
    };
    const Case cases[] = {{ov::WaspFilter::kDoepfer, 4.0f, 0.0, 51000.0, 1e6},
                          {ov::WaspFilter::kEdp, 4.0f, 0.0, 51000.0, 1e5},
                          {ov::WaspFilter::kDoepfer, 0.0f, 50000.0, 1000.0, 1e6},
                          {ov::WaspFilter::kEdp, 9.0f, 0.0, 51000.0, 1e5}};
    for (const Case& c : cases) {
        const double R = 2.0 * kRate;
        const double G = c.r13 + 100000.0, S = c.r13 + 151000.0;
        const double h = c.rp * 27000.0 * G * 2.2e-7 * R, m = S * 27000.0;
        const double f = (c.rq * c.rp + 1.377e9) * G * 2.2e-7 * R, e = (c.rq + 27000.0) * S - c.rq * c.rq;
        const ov::WaspCoefs w = ov::WaspFilter::makeCoefs(kRate, c.resonance, c.variant);
        EXPECT_DOUBLE_EQ(w.b0, (h + m) / (f + e)) << c.variant << " " << c.resonance;
        EXPECT_DOUBLE_EQ(w.b1, (m - h) / (f + e)) << c.variant << " " << c.resonance;
        EXPECT_DOUBLE_EQ(w.a1, (e - f) / (f + e)) << c.variant << " " << c.resonance;
        if (c.rp == 0.0) {
            EXPECT_EQ(w.b0, w.b1);
        }
    }
    // setResonance recomputes both rates' sets.
    ov::WaspFilter m;
    m.prepare(kRate);
    m.setResonance(4.0f);
    EXPECT_EQ(m.coefs1x().b0, ov::WaspFilter::makeCoefs(kRate, 4.0f, ov::WaspFilter::kDoepfer).b0);
    EXPECT_EQ(m.coefs4x().b0, ov::WaspFilter::makeCoefs(4.0 * kRate, 4.0f, ov::WaspFilter::kDoepfer).b0);
    m.setVariant(ov::WaspFilter::kEdp);
    EXPECT_EQ(m.coefs4x().b0, ov::WaspFilter::makeCoefs(4.0 * kRate, 4.0f, ov::WaspFilter::kEdp).b0);
}

TEST(WaspFilter, InputHighPassTakesDcOut) {
    // The 26.8 Hz input high-pass takes DC out before the loop, on both paths: a constant input
    // decays to silence, and a low-pass at 2 kHz is 3 dB down at 26.8 Hz against 300 Hz.
    {
        ov::WaspFilter m;
        m.prepare(kRate);
        m.setCutoff(2000.0);
        const double corner = bench::gainDb(m, kRate, 26.8, 0.01, 0.5, 0.5) - bench::gainDb(m, kRate, 300.0, 0.01, 0.5);
        EXPECT_NEAR(corner, -3.0, 0.15);
    }
    for (float drive : {1.0f, 3.0f}) {
        for (int32_t variant : {ov::WaspFilter::kEdp, ov::WaspFilter::kDoepfer}) {
            ov::WaspFilter m;
            m.setVariant(variant);
            m.prepare(kRate);
            m.setCutoff(2000.0);
            m.setDrive(drive);
            const std::vector<float> y = bench::run(m, std::vector<float>(static_cast<std::size_t>(kRate), 0.5f));
            EXPECT_GT(bench::peak(y), 0.01f) << variant << " " << drive;
            EXPECT_LT(bench::peak(y, y.size() - 4800), 1e-4f * bench::peak(y)) << variant << " " << drive;
        }
    }
}

// Strongest alias of a 2937 Hz sine through `m` (dB against the fundamental): every harmonic
// above half the rate folds back to a whole number of hertz, so over one second each reads
// exactly.
double strongestAliasDb(ov::WaspFilter& m, float amplitude) {
    constexpr int f0 = 2937;
    const std::vector<float> y = bench::run(m, tone::sine(2 * static_cast<std::size_t>(kRate), f0 / kRate, amplitude));
    const std::size_t second = static_cast<std::size_t>(kRate);
    const double fundamental = tone::measure(y, second, second, f0 / kRate).amplitude;
    double worst = 0.0;
    for (long h = 2; h < 60; ++h) {
        const long f = h * f0;
        if (f < kRate / 2) continue;
        long alias = f % static_cast<long>(kRate);
        if (alias > kRate / 2) alias = static_cast<long>(kRate) - alias;
        if (alias % f0 == 0) continue;
        worst = std::fmax(worst, tone::measure(y, second, second, alias / kRate).amplitude);
    }
    return tone::db(worst / fundamental);
}

TEST(WaspFilter, FourTimesTheRateCutsTheAliasesOfALoudInput) {
    // A loud input (3 x full scale, as a stack of oscillators gives) driven just below and just
    // above each build's threshold, resonance 3.5, cutoff 8 kHz, at 48 kHz.
    struct Case {
        int32_t variant;
        float below, above;
    };
    const Case cases[] = {{ov::WaspFilter::kDoepfer, 1.43f, 1.45f}, {ov::WaspFilter::kEdp, 0.59f, 0.61f}};
    for (const Case& c : cases) {
        double db[2];
        for (int i = 0; i < 2; ++i) {
            ov::WaspFilter m;
            m.setVariant(c.variant);
            m.prepare(kRate);
            m.setCutoff(8000.0);
            m.setResonance(3.5f);
            m.setDrive(i == 0 ? c.below : c.above);
            db[i] = strongestAliasDb(m, 3.0f);
            EXPECT_EQ(m.oversampling(), i == 1) << c.variant;
        }
        std::printf("[ bench    ] WASP %s: strongest alias %.1f dB at drive %.2f (base rate), %.1f dB at %.2f (4x)\n",
                    c.variant == ov::WaspFilter::kDoepfer ? "DOEPFER" : "EDP", db[0], c.below, db[1], c.above);
        EXPECT_LT(db[1], db[0] - 10.0) << c.variant;
    }
}

}  // namespace

}  // namespace wasp_filter_test

// Noise colours and the ring modulator on the bench: spectral slopes in dB/octave, crackle
// density, the level-0 rule, repeatability; the ring modulator's products, its pass-through
// delay, diode leakage, the dry/wet mix, the transformer corner, robustness, and its stages'
// AVX form against the portable one.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench_signal.h"
#include "modules/noise.h"
#include "modules/ring_mod.h"

namespace noise_ring_test {

namespace {

constexpr double kPi = std::numbers::pi;

// Passes nullptr as the input and takes one sample per call. The generator keeps its state between
// calls, so a second render carries on where the first stopped unless reset() comes in between.
std::vector<float> renderNoise(ov::Noise& noise, size_t n) {
    std::vector<float> y(n);
    float out[1];
    for (float& v : y) {
        noise.process(nullptr, out);
        v = out[0];
    }
    return y;
}

// Two generators set up with the same type, rate and default seed are expected to give the same
// sequence. The repeatability tests below rest on that.
void setUp(ov::Noise& noise, int32_t type, double rate = 48000.0, uint32_t seed = 0xabcdu) {
    noise.setSeed(seed);
    noise.setType(type);
    noise.setLevel(1.0f);
    noise.prepare(rate);
}

// Slope in dB per octave of the noise's power density between loHz and hiHz: Welch average of
// Hann-windowed 4096-point periodograms, power per octave band divided by the band's width,
// least-squares line through the band centres.
double slopeDbPerOctave(const std::vector<float>& y, double fs, double loHz, double hiHz) {
    // Must be a power of 2 for bench::fft. Frames advance by half their length, so 1 << 21 samples
    // give 1023 of them. Input shorter than one frame leaves every power at 0, and the slope is
    // then not a number.
    const size_t n = 4096;
    std::vector<double> power(n / 2 + 1, 0.0);
    for (size_t start = 0; start + n <= y.size(); start += n / 2) {
        std::vector<std::complex<double>> buf(n);
        // Dividing by n rather than n - 1 makes the window periodic: two copies half a frame apart
        // add up to exactly 1, so samples away from the ends carry equal weight.
        for (size_t i = 0; i < n; ++i) buf[i] = y[start + i] * (0.5 - 0.5 * std::cos(2 * kPi * i / n));
        bench::fft(buf);
        // The sum is left unscaled by frame count or window gain: a constant factor moves all
        // points by the same number of dB and cancels in the slope.
        for (size_t k = 0; k <= n / 2; ++k) power[k] += std::norm(buf[k]);
    }
    const double binHz = fs / n;
    std::vector<double> xs, ys;
    // The 0.0001 slack keeps the last octave if rounding puts its upper edge just above hiHz. From
    // 50 to 6400 Hz this gives seven bands, starting at 50, 100 and so on up to 3200. At least two
    // bands are needed, or sxx is 0 in the final division.
    for (double f = loHz; f * 2.0 <= hiHz * 1.0001; f *= 2.0) {
        double sum = 0.0;
        int bins = 0;
        // The upper bin is excluded, so adjoining bands share none. At 48 kHz a bin is 11.72 Hz
        // wide: the band from 50 to 100 Hz takes bins 4 to 7, the one from 25 to 50 Hz only bins 2
        // and 3. A band reaching below bin 1 would be empty and divide by zero.
        for (size_t k = static_cast<size_t>(f / binHz); k < static_cast<size_t>(2 * f / binHz); ++k, ++bins) sum += power[k];
        // The band's lower edge serves as its position. Its distance to the centre is the same
        // half octave for each band, so the fitted slope does not change.
        xs.push_back(std::log2(f));
        ys.push_back(10.0 * std::log10(sum / bins));
    }
    double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= xs.size();
    my /= ys.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    return sxy / sxx;
}

TEST(Noise, ColourSlopes) {
    struct Row {
        int32_t type;
        const char* name;
        double lo, hi;
        double slope, tolerance;
    };
    // A power density falling as 1/f loses 3 dB per octave, one falling as 1/f^2 loses 6. The
    // vinyl row fits only four bands, the lowest of just two bins, and has the widest tolerance.
    const Row rows[] = {
        {ov::Noise::kWhite, "WHITE", 50.0, 6400.0, 0.0, 0.3},
        {ov::Noise::kPink, "PINK", 50.0, 6400.0, -3.0, 0.6},
        {ov::Noise::kVinyl, "VINYL bed", 25.0, 400.0, -6.0, 3.0},
    };
    for (const Row& r : rows) {
        ov::Noise noise;
        setUp(noise, r.type);
        const std::vector<float> y = renderNoise(noise, 1 << 21);
        const double slope = slopeDbPerOctave(y, 48000.0, r.lo, r.hi);
        std::printf("[ noise ] %-9s %.2f dB/octave from %.0f to %.0f Hz\n", r.name, slope, r.lo, r.hi);
        EXPECT_NEAR(slope, r.slope, r.tolerance) << r.name;
    }
    // The white noise's junction capacitance rolls the top octave off.
    ov::Noise white;
        setUp(white, ov::Noise::kWhite);
    const std::vector<float> y = renderNoise(white, 1 << 20);
    // Only two bands fit here, 6 to 12 kHz and 12 to 24 kHz, so the slope is simply the difference
    // between their mean levels in dB.
    EXPECT_LT(slopeDbPerOctave(y, 48000.0, 6000.0, 24000.0), -1.0);
}

TEST(Noise, CrackleIsMostlyExactZeros) {
    ov::Noise noise;
        setUp(noise, ov::Noise::kCrackle);
    const std::vector<float> y = renderNoise(noise, 2000000);
    size_t zeros = 0;
    float peak = 0.0f;
    for (float v : y) {
        zeros += v == 0.0f ? 1 : 0;
        peak = std::max(peak, std::abs(v));
    }
    const double share = static_cast<double>(zeros) / y.size();
    std::printf("[ noise ] CRACKLE zeros %.4f %%\n", 100.0 * share);
    // Of 2,000,000 samples about 6000 may be non-zero, give or take 600. The count uses exact
    // comparison, so a faint residue between the crackles would fail the test.
    EXPECT_NEAR(share, 0.997, 0.0003);
    EXPECT_LE(peak, 0.9f);
    EXPECT_GT(peak, 0.5f);
}

TEST(Noise, LevelZeroDrawsNothing) {
    ov::Noise noise;
        setUp(noise, ov::Noise::kPink);
    noise.setLevel(0.0f);
    const std::vector<float> silent = renderNoise(noise, 1000);
    for (float v : silent) ASSERT_EQ(v, 0.0f);
    // Muted samples must not advance the random sequence. Otherwise the comparison below would set
    // sample 1000 of one generator against sample 0 of the other.
    EXPECT_EQ(noise.counter(), 0u);
    // Raised later, the sequence is the one a fresh generator starts with.
    noise.setLevel(0.5f);
    ov::Noise fresh;
        setUp(fresh, ov::Noise::kPink);
    fresh.setLevel(0.5f);
    EXPECT_EQ(renderNoise(noise, 500), renderNoise(fresh, 500));
}

TEST(Noise, SameSeedSameNoiseAfterReset) {
    // Runs over the raw type codes 0 to 3, so a type numbered higher is not covered until this
    // bound is raised.
    for (int32_t type = 0; type < 4; ++type) {
        ov::Noise noise;
        setUp(noise, type);
        const std::vector<float> first = renderNoise(noise, 5000);
        noise.reset();
        // Exact equality over all 5000 samples: reset() has to restore the random sequence and any
        // filter memory, without another prepare().
        EXPECT_EQ(renderNoise(noise, 5000), first) << type;
        ov::Noise other;
        setUp(other, type, 48000.0, 0x1111u);
        EXPECT_NE(renderNoise(other, 5000), first) << type;
        for (float v : first) ASSERT_LE(std::abs(v), 1.5f);
    }
}

// ---------------------------------------------------------------------------------------------

std::vector<float> renderRing(ov::RingMod& ring, const std::vector<float>& bus, const std::vector<float>& carrier) {
    // The carrier must be at least as long as the bus, since both are read at the same index. The
    // ring's input order is bus first, then carrier.
    std::vector<float> y(bus.size());
    float out[1];
    for (size_t i = 0; i < bus.size(); ++i) {
        const float in[2] = {bus[i], carrier[i]};
        ring.process(in, out);
        y[i] = out[0];
    }
    return y;
}

// Frequency is in cycles per sample, so 1 kHz at 48 kHz is 1000.0 / 48000.0. The phase is computed
// from the index each time, so no rounding error builds up along the signal.
std::vector<float> sine(size_t n, double cyclesPerSample, double amplitude) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(2 * kPi * cyclesPerSample * i));
    return x;
}

struct Projection {
    double amplitude, phase;
};
// Correlates with a sine and a cosine: for A sin(2 pi f i + p) the sums are A cos(p) count / 2 and
// A sin(p) count / 2, from which hypot gives A and atan2 gives p. The phase refers to index 0, not
// to first, so two signals can be compared directly. Use a count that spans whole cycles, or other
// components and the window's ends leak in.
Projection project(const std::vector<float>& x, size_t first, size_t count, double f) {
    double s = 0, c = 0;
    for (size_t i = first; i < first + count; ++i) {
        s += x[i] * std::sin(2 * kPi * f * i);
        c += x[i] * std::cos(2 * kPi * f * i);
    }
    return {2.0 * std::hypot(s, c) / count, std::atan2(c, s)};
}

TEST(RingMod, IdealModeWithUnitCarrierPassesTheBusLate) {
    ov::RingMod ring;
    ring.setMode(ov::RingMod::kIdeal);
    ring.setMix(1.0f);
    ring.prepare(48000.0);
    const size_t n = 48000;
    for (double f : {0.01, 0.05, 0.1}) {
        // One ring serves all three frequencies, so the tail of the previous tone has to be
        // cleared first.
        ring.reset();
        const std::vector<float> bus = sine(n, f, 0.5);
        const std::vector<float> y = renderRing(ring, bus, std::vector<float>(n, 1.0f));
        const Projection in = project(bus, 1000, 40000, f);
        const Projection out = project(y, 1000, 40000, f);
        EXPECT_NEAR(bench::db(out.amplitude / in.amplitude), 0.0, 0.05) << f;
        // Phase reveals the delay only modulo one period, so both sides are folded into it. At f =
        // 0.1 and 0.05 the expected 27.75 samples fold to 7.75; at f = 0.01 the period is 100
        // samples and the full delay shows.
        double lag = (in.phase - out.phase) / (2 * kPi * f);
        while (lag < 0) lag += 1.0 / f;
        // 9.5 + 4.75 (interpolators) + 4.5 + 9 (decimators) samples.
        EXPECT_NEAR(std::fmod(lag, 1.0 / f), std::fmod(27.75, 1.0 / f), 0.01) << "the four resampling stages at " << f;
    }
}

TEST(RingMod, IdealProductsAreTheSumAndDifference) {
    ov::RingMod ring;
    ring.setMode(ov::RingMod::kIdeal);
    ring.setMix(1.0f);
    ring.prepare(48000.0);
    const size_t n = 1 << 15;
    const double fb = 1000.0 / 48000.0, fc = 3000.0 / 48000.0;
    // The product of sines with amplitudes 0.8 and 1.0 is 0.4 cos(difference) - 0.4 cos(sum),
    // hence the 0.4 expected at 2 and 4 kHz. The 256 extra samples let the start-up transient be
    // skipped.
    const std::vector<float> y = renderRing(ring, sine(n + 256, fb, 0.8), sine(n + 256, fc, 1.0));
    const std::vector<double> mag = bench::spectrum(y, 256, n);
    const double bin = 48000.0 / n;
    auto at = [&](double hz) {
        double m = 0;
        // A tone rarely falls on a bin: 2000 Hz lies at 1365.33. Searching 8 bins to each side
        // covers the window's main lobe and stays far from the next tone, about 683 bins away.
        for (int k = -8; k <= 8; ++k) m = std::max(m, mag[static_cast<size_t>(std::lround(hz / bin) + k)]);
        return m;
    };
    // Amplitudes are checked by projection, which has no error from tones between bins: 28800
    // samples hold exactly 1200 cycles of 2 kHz and 2400 of 4 kHz.
    EXPECT_NEAR(project(y, 256, 28800, 2000.0 / 48000.0).amplitude, 0.4, 1e-3);
    EXPECT_NEAR(project(y, 256, 28800, 4000.0 / 48000.0).amplitude, 0.4, 1e-3);
    EXPECT_LT(bench::db(at(1000.0) / 0.4), -80.0) << "no bus";
    EXPECT_LT(bench::db(at(3000.0) / 0.4), -80.0) << "no carrier";
    EXPECT_LT(bench::db(at(6000.0) / 0.4), -80.0) << "a multiplier makes no harmonics";
}

TEST(RingMod, DiodeRingModulatesAndItsMismatchLeaksTheCarrier) {
    const size_t n = 1 << 15;
    const double fb = 1000.0 / 48000.0, fc = 3000.0 / 48000.0;
    const std::vector<float> bus = sine(n + 2048, fb, 1.0);
    const std::vector<float> carrier = sine(n + 2048, fc, 1.0);
    // Builds a new ring for each imbalance so that no state carries over. The result holds the
    // difference tone, the sum tone and the carrier leak, in that order.
    auto measure = [&](float imbalance) {
        ov::RingMod ring;
        ring.setMode(ov::RingMod::kDiode);
        ring.setMix(1.0f);
        ring.setImbalance(imbalance);
        ring.setTransformerHz(0.0f);
        ring.prepare(48000.0);
        const std::vector<double> mag = bench::spectrum(renderRing(ring, bus, carrier), 2048, n);
        const double bin = 48000.0 / n;
        auto at = [&](double hz) {
            double m = 0;
            for (int k = -8; k <= 8; ++k) m = std::max(m, mag[static_cast<size_t>(std::lround(hz / bin) + k)]);
            return m;
        };
        return std::array<double, 3>{at(2000.0), at(4000.0), at(3000.0)};
    };
    const auto balanced = measure(0.0f);
    const auto mismatched = measure(1.0f);
    EXPECT_GT(balanced[0], 0.1) << "difference tone";
    EXPECT_GT(balanced[1], 0.1) << "sum tone";
    EXPECT_LT(bench::db(balanced[2] / balanced[0]), -80.0) << "a balanced ring suppresses the carrier";
    EXPECT_GT(bench::db(mismatched[2] / mismatched[0]), -40.0) << "mismatch lets the carrier through";
    std::printf("[ ring  ] diode 1 kHz x 3 kHz: products %.3f %.3f, carrier leak balanced %.1f dB, imbalance 1 %.1f dB\n",
                balanced[0], balanced[1], bench::db(balanced[2] / balanced[0]), bench::db(mismatched[2] / mismatched[0]));
}

TEST(RingMod, BelowTheBreakpointOnlyTheLeakageRemains) {
    // No mode is set, so this test relies on a new RingMod starting as the diode ring.
    ov::RingMod ring;
    ring.setDiodeVb(0.5f);
    ring.setDiodeVl(0.9f);
    ring.setTransformerHz(0.0f);
    ring.setMix(1.0f);
    ring.setImbalance(0.0f);
    ring.prepare(48000.0);
    const size_t n = 4000;
    // |a|, |b| <= 0.1 + 0.1 < vb on every sub-sample.
    const std::vector<float> y = renderRing(ring, sine(n, 0.01, 0.2), sine(n, 0.003, 0.1));
    for (float v : y) ASSERT_EQ(v, 0.0f) << "no conduction, no mismatch: silence";
    EXPECT_DOUBLE_EQ(ring.leakSum(), 0.0);
    ring.setImbalance(1.0f);
    ring.setDiodeSlope(2.0f);
    // Imbalance 1 spreads the slope by 5 % each way: 2 x 1.05 = 2.1 and 2 x 0.95 = 1.9.
    EXPECT_DOUBLE_EQ(ring.gainPlus(), 2.1);
    EXPECT_DOUBLE_EQ(ring.gainMinus(), 1.9);
    EXPECT_DOUBLE_EQ(ring.leakSum(), 0.01);
    EXPECT_DOUBLE_EQ(ring.leakDifference(), 0.005);
    ring.reset();
    // Leakage: (a + b)/2 x 0.01 + (a - b) x 0.005 = 0.01 c + 0.005 (x + am): a linear path.
    const std::vector<float> bus = sine(n, 0.01, 0.2);
    // A zero carrier removes the 0.01 c term and leaves 0.005 times the bus, an amplitude of
    // 0.001. The tolerance is 1 % of that.
    const std::vector<float> leak = renderRing(ring, bus, std::vector<float>(n, 0.0f));
    EXPECT_NEAR(project(leak, 500, 3000, 0.01).amplitude, 0.005 * 0.2, 1e-5);
}

TEST(RingMod, MixCrossfadesDryAndWet) {
    const size_t n = 3000;
    const std::vector<float> bus = sine(n, 0.013, 0.7);
    const std::vector<float> carrier = sine(n, 0.031, 0.9);
    auto run = [&](float mix) {
        ov::RingMod ring;
        ring.setMix(mix);
        ring.prepare(48000.0);
        return renderRing(ring, bus, carrier);
    };
    const std::vector<float> dry = run(0.0f), wet = run(1.0f), half = run(0.5f);
    EXPECT_EQ(dry, bus) << "mix 0 passes the bus untouched";
    // The dry part is compared at the same index, so the crossfade must not delay it to line up
    // with the late wet signal.
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(half[i], 0.5f * (dry[i] + wet[i]), 1e-6f);
}

TEST(RingMod, QuietCarrierRaisesTheTransformerCorner) {
    ov::RingMod ring;
    ring.setMix(1.0f);
    ring.setTransformerHz(20.0f);
    ring.prepare(48000.0);
    float out[1];
    const float quiet[2] = {0.3f, 0.0f};
    ring.process(quiet, out);
    // With no carrier the corner sits at 8 x 20 = 160 Hz, a coefficient of about 0.9793. One
    // second of full carrier brings it down to 20 Hz, about 0.9974.
    EXPECT_NEAR(ring.transformerCoefficient(), std::exp(-2 * kPi * 20.0 * 8.0 / 48000.0), 1e-12);
    const float loud[2] = {0.3f, 1.0f};
    for (int i = 0; i < 48000; ++i) ring.process(loud, out);
    EXPECT_NEAR(ring.transformerCoefficient(), std::exp(-2 * kPi * 20.0 / 48000.0), 1e-6) << "a full carrier: 20 Hz";
}

TEST(RingMod, SurvivesNanBurstsAndRateChanges) {
    for (int32_t mode : {ov::RingMod::kDiode, ov::RingMod::kIdeal}) {
        ov::RingMod ring;
        ring.setMode(mode);
        ring.setMix(0.8f);
        ring.setAmBlend(0.3f);
        ring.prepare(48000.0);
        float out[1];
        const float nan = std::nanf("");
        // Each pair is bus, carrier. The product of 1e30 and 1e30 overflows a float though both
        // inputs are finite. There is no reset between bursts, so each one meets whatever state
        // the last one left.
        const float bursts[][2] = {{nan, 0.5f}, {0.5f, nan}, {INFINITY, -INFINITY}, {1e30f, 1e30f}};
        for (const auto& b : bursts) {
            ring.process(b, out);
            ASSERT_TRUE(std::isfinite(out[0])) << mode;
        }
        ring.prepare(96000.0);
        for (int i = 0; i < 500; ++i) {
            const float in[2] = {static_cast<float>(std::sin(i * 0.1)), 0.7f};
            ring.process(in, out);
            ASSERT_TRUE(std::isfinite(out[0]));
            ASSERT_LE(std::abs(out[0]), 5.0f);
        }
    }
}

TEST(RingMod, TheAvxStagesRenderWhatThePortableStagesRender) {
    if (!ov::RingMod().avx()) GTEST_SKIP() << "this build or processor has no AVX";
    // A bright bus against a swept carrier, in both modes, so every ring wraps and the
    // lattice's steps and fall-backs (a held carrier) run.
    const size_t n = 900;
    const std::vector<float> bus = sine(n, 0.21, 0.9);
    std::vector<float> carrier(n);
    // The quadratic phase raises the frequency steadily, by 0.0014 radians per sample each sample,
    // to about 6.4 kHz at sample 600 for a 48 kHz rate. The last 300 samples hold 0.25.
    for (size_t i = 0; i < n; ++i) carrier[i] = i < 600 ? static_cast<float>(std::sin(0.0007 * i * i)) : 0.25f;
    for (int32_t mode : {ov::RingMod::kDiode, ov::RingMod::kIdeal}) {
        ov::RingMod wide, portable;
        portable.allowAvx(false);
        // Without this check a switch that did nothing would let the test compare the AVX form
        // with itself and pass.
        ASSERT_FALSE(portable.avx());
        for (ov::RingMod* ring : {&wide, &portable}) {
            ring->setMode(mode);
            ring->setMix(0.9f);
            ring->setAmBlend(0.2f);
            ring->prepare(48000.0);
        }
        const std::vector<float> a = renderRing(wide, bus, carrier), b = renderRing(portable, bus, carrier);
        for (size_t i = 0; i < n; ++i) {
            // Comparing bits is stricter than comparing values: it tells 0.0 from -0.0, so both
            // forms must round alike at every step that reaches the output.
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << "mode " << mode << " sample " << i;
        }
    }
}

}  // namespace

}  // namespace noise_ring_test

// The ladder: settings, quality tiers, the small-signal response against the four-pole shape,
// self-oscillation at the cutoff, the thickness and mix options, robustness, and two ladders
// stepped together in lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/ladder_filter.h"

namespace ladder_filter_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

struct PreparedLadder {
    ov::Ladder ladder;
    explicit PreparedLadder(double rate, int32_t quality = 2, double cutoff = 1000.0, float resonance = 0.0f) {
        ladder.setQuality(quality);
        ladder.prepare(rate);
        ladder.setCutoff(cutoff);
        ladder.setResonance(resonance);
    }
};

// Small-signal response of the ladder as designed: four bilinear one-poles of gain G (from the
// ladder's own coefficients), the half-sample average that the antiderivative tanh amounts to
// for small signals, and the feedback k around them.
double expectedDb(const ov::Ladder& l, double f, double rate, double k) {
    const double g = l.coefs().g;
    const double t = g / (1.0 - g);
    const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
    const Complex stage = t * (1.0 + z) / ((1.0 + t) + (t - 1.0) * z);
    const Complex forward = stage * stage * stage * stage * 0.5 * (1.0 + z);
    return 20.0 * std::log10(std::abs(forward / (1.0 + k * forward)));
}

TEST(Ladder, SettersClampAndDriveBelowOneIsMadeUp) {
    ov::Ladder l;
    l.setPoles(0);
    EXPECT_EQ(l.poles(), 1);
    l.setPoles(7);
    EXPECT_EQ(l.poles(), 4);
    l.setPoles(2);
    EXPECT_EQ(l.poles(), 2);
    l.setCutoff(5.0);
    EXPECT_EQ(l.cutoff(), 20.0);
    l.setCutoff(1e6);
    EXPECT_EQ(l.cutoff(), 20000.0);
    l.setResonance(9.0f);
    EXPECT_EQ(l.resonance(), 4.2f);
    l.setDrive(0.0f);
    EXPECT_EQ(l.drive(), 0.1f);
    l.setQuality(9);
    EXPECT_EQ(l.quality(), 4);

    struct Case {
        float drive;
        double outGain;
        bool grid;  // at quality 2
    };
    for (const Case c : {Case{0.5f, 2.0, false}, Case{1.0f, 1.0, false}, Case{4.0f, 1.0, true}}) {
        PreparedLadder p(48000.0);
        p.ladder.setDrive(c.drive);
        bench::step(p.ladder, 0.0f);
        EXPECT_EQ(p.ladder.coefs().outGain, c.outGain) << c.drive;
        EXPECT_EQ(p.ladder.usesGrid(), c.grid) << c.drive;
    }

    // Drive 0.5 halves what enters the tanh and doubles the output: at small signal the two
    // cancel, so the response matches drive 1.
    PreparedLadder half(48000.0), unity(48000.0);
    half.ladder.setDrive(0.5f);
    const std::vector<float> x = tone::sine(4000, 700.0 / 48000.0, 0.01);
    const std::vector<float> a = bench::run(half.ladder, x), b = bench::run(unity.ladder, x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(Ladder, QualityChoosesTheSolverAndTheOversampling) {
    struct Case {
        int32_t quality;
        uint64_t coresPerSample;
        double processingRate;
        bool grid;
    };
    const Case cases[] = {{0, 1, 48000.0, false}, {1, 1, 48000.0, false}, {2, 1, 48000.0, false},
                          {3, 2, 96000.0, true},  {4, 4, 192000.0, true}};
    for (const Case& c : cases) {
        PreparedLadder p(48000.0, c.quality, 20000.0);
        const uint64_t before = p.ladder.coreRuns();
        bench::run(p.ladder, std::vector<float>(100, 0.1f), 2.0f);
        EXPECT_EQ(p.ladder.coreRuns() - before, 100 * c.coresPerSample) << c.quality;
        EXPECT_EQ(p.ladder.usesGrid(), c.grid) << c.quality;
        // The cutoff limit is 0.45 x the processing rate: 20 kHz x 4 is clamped there, and the
        // stage gain G shows which frequency the stages were designed for.
        const double fc = 0.45 * c.processingRate;
        const double lambda = kPi - kPi * fc / c.processingRate;
        const double fd = std::min(fc / std::tan(lambda / 4.0), 0.45 * c.processingRate);
        const double t = std::tan(kPi * fd / c.processingRate);
        EXPECT_NEAR(p.ladder.coefs().g, t / (1.0 + t), 1e-12) << c.quality;
    }
    // Quality 0 makes one evaluation per sample: its output differs from the Newton solution
    // under strong feedback but stays close at small signal.
    PreparedLadder q0(48000.0, 0, 1000.0, 2.0f), q2(48000.0, 2, 1000.0, 2.0f);
    const std::vector<float> x = tone::sine(4800, 300.0 / 48000.0, 0.01);
    const std::vector<float> a = bench::run(q0.ladder, x), b = bench::run(q2.ladder, x);
    EXPECT_GT(tone::rms(a, 2400, 2400), 0.5 * tone::rms(b, 2400, 2400));
    EXPECT_NE(a, b);
}

TEST(Ladder, SmallSignalResponseIsTheFourPoleLowpass) {
    struct Case {
        double rate;
        int32_t quality;
        float resonance;
        double factor;  // oversampling of the tier
    };
    const double freqs[] = {100.0, 250.0, 400.0, 500.0, 700.0, 1000.0, 1500.0, 2000.0, 4000.0, 8000.0};
    for (const Case& c : {Case{48000.0, 2, 0.0f, 1.0}, Case{96000.0, 2, 0.0f, 1.0}, Case{48000.0, 2, 2.0f, 1.0},
                          Case{48000.0, 0, 0.0f, 1.0}, Case{48000.0, 1, 0.0f, 1.0}, Case{48000.0, 3, 2.0f, 2.0},
                          Case{48000.0, 4, 0.0f, 4.0}}) {
        PreparedLadder p(c.rate, c.quality, 1000.0, c.resonance);
        for (double f : freqs) {
            const double measured = bench::gainDb(p.ladder, c.rate, f, 0.02);
            // Oversampled tiers: the stages run at the higher rate; the 23-tap resamplers are
            // flat to well within the tolerance below 8 kHz.
            const double expected = expectedDb(p.ladder, f, c.rate * c.factor, c.resonance);
            EXPECT_NEAR(measured, expected, 0.05) << "rate " << c.rate << " q" << c.quality << " res "
                                                   << c.resonance << " at " << f << " Hz";
        }
    }

    // Bench figures at 48 kHz, cutoff 1 kHz, resonance 0: the -3 dB point (by bisection on the
    // measured gain) and the roll-off per octave well above the cutoff.
    PreparedLadder p(48000.0, 2, 1000.0, 0.0f);
    double lo = 200.0, hi = 1000.0;
    for (int i = 0; i < 24; ++i) {
        const double mid = std::sqrt(lo * hi);
        (bench::gainDb(p.ladder, 48000.0, mid, 0.02) > -3.0103 ? lo : hi) = mid;
    }
    const double minus3 = std::sqrt(lo * hi);
    const double slope48 = bench::gainDb(p.ladder, 48000.0, 8000.0, 0.02) - bench::gainDb(p.ladder, 48000.0, 4000.0, 0.02);
    PreparedLadder p96(96000.0, 2, 1000.0, 0.0f);
    const double slope96 = bench::gainDb(p96.ladder, 96000.0, 8000.0, 0.02) - bench::gainDb(p96.ladder, 96000.0, 4000.0, 0.02);
    std::printf("[ bench    ] ladder 1 kHz res 0: -3 dB at %.1f Hz; slope 4-8 kHz %.2f dB/oct at 48 kHz, %.2f at 96 kHz\n",
                minus3, slope48, slope96);
    // Four equal poles at fd are 3 dB down at fd sqrt(2^(1/4) - 1) = 0.435 fd.
    EXPECT_NEAR(minus3, 0.435 * 1000.0, 0.05 * 435.0);
    EXPECT_LT(slope96, -22.0);
    EXPECT_GT(slope96, -26.0);
}

TEST(Ladder, StepAndImpulseResponses) {
    constexpr double rate = 48000.0;
    for (float k : {0.0f, 2.0f}) {
        for (int32_t q : {0, 2, 4}) {
            // Step: at DC every stage passes unity, so the output settles where
            // y = tanh(a - k y); four real poles do not overshoot, the resonant loop does.
            constexpr float a = 0.05f;
            PreparedLadder p(rate, q, 1000.0, k);
            const std::vector<float> y = bench::run(p.ladder, std::vector<float>(4800, a));
            double settled = 0.0;
            for (int i = 0; i < 200; ++i) settled = 0.5 * settled + 0.5 * std::tanh(a - k * settled);
            EXPECT_NEAR(y.back(), settled, 1e-6) << "k " << k << " q" << q;
            const double overshoot = bench::peak(y) / settled - 1.0;
            if (k == 0.0f) {
                EXPECT_LT(overshoot, 1e-4) << q;
            } else {
                EXPECT_GT(overshoot, 0.05) << q;
            }

            // Impulse (small enough for the tanh to be linear): its sum is the DC gain 1/(1 + k).
            constexpr float small = 1e-3f;
            p.ladder.reset();
            std::vector<float> impulse(4800, 0.0f);
            impulse[0] = small;
            const std::vector<float> h = bench::run(p.ladder, impulse);
            double sum = 0.0;
            for (float v : h) sum += v;
            EXPECT_NEAR(sum / small, 1.0 / (1.0 + k), 1e-4) << "k " << k << " q" << q;
        }
    }
}

TEST(Ladder, HighResonanceSelfOscillatesAtTheCutoff) {
    struct Case {
        double rate;
        int32_t quality;
        double cutoff;
    };
    const Case cases[] = {{48000.0, 2, 1000.0}, {48000.0, 0, 1000.0}, {48000.0, 3, 1000.0}, {48000.0, 4, 1000.0},
                          {96000.0, 2, 1000.0}, {48000.0, 2, 5000.0}, {96000.0, 4, 5000.0}};
    for (const Case& c : cases) {
        PreparedLadder p(c.rate, c.quality, c.cutoff, 4.2f);
        std::vector<float> x(static_cast<std::size_t>(c.rate), 0.0f);
        x[0] = 0.1f;  // a kick; the loop does the rest
        const std::vector<float> y = bench::run(p.ladder, x);
        const double hz = bench::oscillationHz(y, x.size() / 2, c.rate);
        const double errorPercent = 100.0 * (hz / c.cutoff - 1.0);
        std::printf("[ bench    ] ladder self-oscillation: rate %.0f q%d cutoff %.0f Hz -> %.2f Hz (%+.2f %%), peak %.2f\n",
                    c.rate, c.quality, c.cutoff, hz, errorPercent, bench::peak(y, x.size() / 2));
        // Sustained: the last quarter is as loud as the quarter before it.
        const float third = bench::peak(std::vector<float>(y.begin() + y.size() / 2, y.begin() + 3 * y.size() / 4));
        EXPECT_GT(bench::peak(y, 3 * y.size() / 4), 0.95f * third) << "sustained";
        EXPECT_GT(third, 0.05f);
        EXPECT_NEAR(errorPercent, 0.0, 2.0) << c.rate << " q" << c.quality << " " << c.cutoff;
    }
    // Below the threshold the ring dies away.
    PreparedLadder p(48000.0, 2, 1000.0, 3.5f);
    std::vector<float> x(48000, 0.0f);
    x[0] = 0.1f;
    EXPECT_LT(bench::peak(bench::run(p.ladder, x), 40000), 1e-6f);
}

TEST(Ladder, PolesAndMixesPickTheirStageCombinations) {
    constexpr double rate = 48000.0;
    struct Case {
        int32_t poles;
        bool highpass, bandpass;
    };
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, false, false}, {4, false, false},
                          {1, true, false},  {2, true, false},  {3, true, false},  {4, true, false},
                          {2, false, true},  {4, false, true},  {2, true, true}};
    // Small-signal expectation at resonance 0: w = A x (the averaged tanh input), y_n = S^n w.
    auto expected = [&](const Case& c, const ov::Ladder& l, double f) {
        const double g = l.coefs().g, t = g / (1.0 - g);
        const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
        const Complex s = t * (1.0 + z) / ((1.0 + t) + (t - 1.0) * z);
        const Complex w = 0.5 * (1.0 + z);
        const Complex y1 = s * w, y2 = s * y1, y3 = s * y2, y4 = s * y3;
        Complex out;
        if (c.bandpass) out = c.poles == 2 ? 2.0 * (y1 - y2) : 4.0 * (y2 - 2.0 * y3 + y4);
        else if (c.highpass) {
            const Complex hp[4] = {w - y1, w - 2.0 * y1 + y2, w - 3.0 * y1 + 3.0 * y2 - y3,
                                   w - 4.0 * y1 + 6.0 * y2 - 4.0 * y3 + y4};
            out = hp[c.poles - 1];
        } else {
            const Complex lp[4] = {y1, y2, y3, y4};
            out = lp[c.poles - 1];
        }
        return 20.0 * std::log10(std::abs(out));
    };
    for (const Case& c : cases) {
        PreparedLadder p(rate);
        p.ladder.setPoles(c.poles);
        p.ladder.setHighpass(c.highpass);
        p.ladder.setBandpass(c.bandpass);
        for (double f : {50.0, 300.0, 1000.0, 3000.0, 12000.0}) {
            const double measured = bench::gainDb(p.ladder, rate, f, 0.02, 0.2, 0.2);
            const double e = expected(c, p.ladder, f);
            if (e < -70.0) {
                EXPECT_LT(measured, -60.0) << c.poles << c.highpass << c.bandpass << " " << f;
            } else {
                EXPECT_NEAR(measured, e, 0.05) << c.poles << " hp " << c.highpass << " bp " << c.bandpass << " " << f;
            }
        }
    }
}

TEST(Ladder, ThicknessActsOnlyWithResonanceAndRestoresTheBass) {
    constexpr double rate = 48000.0;
    PreparedLadder noResonance(rate);
    noResonance.ladder.setThickness(1.0f);
    bench::step(noResonance.ladder, 0.0f);
    EXPECT_FALSE(noResonance.ladder.coefs().thickActive);
    EXPECT_EQ(noResonance.ladder.coefs().inputA, 0.0);

    // With resonance the feedback loop thins the bass (DC gain 1/(1 + k)); thickness brings
    // part of it back.
    PreparedLadder thin(rate, 2, 1000.0, 3.0f), thick(rate, 2, 1000.0, 3.0f);
    thick.ladder.setThickness(1.0f);
    const double thinDb = bench::gainDb(thin.ladder, rate, 60.0, 0.02, 0.2, 0.2);
    const double thickDb = bench::gainDb(thick.ladder, rate, 60.0, 0.02, 0.2, 0.2);
    EXPECT_TRUE(thick.ladder.coefs().thickActive);
    EXPECT_NEAR(thinDb, -20.0 * std::log10(4.0), 0.2);
    EXPECT_GT(thickDb, thinDb + 3.0);
}

TEST(Ladder, SurvivesSilenceFullScaleNanAndRateChangeInEveryTier) {
    for (int32_t q = 0; q <= 4; ++q) {
        PreparedLadder p(48000.0, q, 2000.0, 4.2f);
        p.ladder.setDrive(100.0f);
        EXPECT_EQ(bench::peak(bench::run(p.ladder, std::vector<float>(1000, 0.0f))), 0.0f) << q;

        std::vector<float> loud(6000);
        for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 20) % 2 ? 1.0f : -1.0f;
        const std::vector<float> y = bench::run(p.ladder, loud);
        EXPECT_TRUE(bench::allFinite(y)) << q;
        EXPECT_LE(bench::peak(y), ov::kScaledInputLimit) << q;

        // A sustained NaN/inf burst, then a finite signal: the output is finite throughout and
        // the filter is working again afterwards.
        std::vector<float> burst(4000, 0.0f);
        for (std::size_t i = 0; i < 1000; ++i)
            burst[i] = i % 3 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
        const std::vector<float> tail = tone::sine(3000, 500.0 / 48000.0, 0.5);
        std::copy(tail.begin(), tail.end(), burst.begin() + 1000);
        const std::vector<float> r = bench::run(p.ladder, burst, std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(bench::allFinite(r)) << q;
        EXPECT_GT(bench::peak(r, 3000), 0.05f) << q;

        p.ladder.prepare(96000.0);
        EXPECT_TRUE(bench::allFinite(bench::run(p.ladder, loud, 1.0f))) << q;
    }
}

// The coefficient set is cached and redesigned only when one of its inputs changes (only G
// when just the offset moves): after any change mid-stream the set equals that of a ladder set
// up with the new values from the start.
TEST(Ladder, EveryInputChangeReachesTheCoefficients) {
    struct Change {
        const char* name;
        void (*apply)(ov::Ladder&);
        float octaves;  // offset after the change
    };
    const Change changes[] = {
        {"offset", [](ov::Ladder&) {}, 0.7f},
        {"cutoff", [](ov::Ladder& l) { l.setCutoff(3000.0); }, 0.3f},
        {"resonance", [](ov::Ladder& l) { l.setResonance(2.5f); }, 0.3f},
        {"drive below 1", [](ov::Ladder& l) { l.setDrive(0.5f); }, 0.3f},
        {"drive above 1", [](ov::Ladder& l) { l.setDrive(4.0f); }, 0.3f},
        {"thickness", [](ov::Ladder& l) { l.setThickness(0.7f); }, 0.3f},
        {"thickness and offset", [](ov::Ladder& l) { l.setThickness(0.7f); }, -0.4f},
        {"rate", [](ov::Ladder& l) { l.prepare(96000.0); }, 0.3f},
        {"quality", [](ov::Ladder& l) { l.setQuality(3); }, 0.3f},
    };
    auto settle = [](ov::Ladder& l) {
        l.setQuality(2);
        l.prepare(48000.0);
        l.setCutoff(1000.0);
        l.setResonance(1.0f);
    };
    for (const Change& c : changes) {
        ov::Ladder moved, fresh;
        settle(moved);
        bench::run(moved, std::vector<float>(50, 0.1f), 0.3f);
        c.apply(moved);
        bench::step(moved, 0.1f, c.octaves);
        settle(fresh);
        c.apply(fresh);
        bench::step(fresh, 0.1f, c.octaves);
        const ov::LadderCoefs& a = moved.coefs();
        const ov::LadderCoefs& b = fresh.coefs();
        EXPECT_EQ(a.g, b.g) << c.name;
        EXPECT_EQ(a.g4, b.g4) << c.name;
        EXPECT_EQ(a.k, b.k) << c.name;
        EXPECT_EQ(a.kThick, b.kThick) << c.name;
        EXPECT_EQ(a.driveGain, b.driveGain) << c.name;
        EXPECT_EQ(a.outGain, b.outGain) << c.name;
        EXPECT_EQ(a.thickA, b.thickA) << c.name;
        EXPECT_EQ(a.thickBoost, b.thickBoost) << c.name;
        EXPECT_EQ(a.inputA, b.inputA) << c.name;
        EXPECT_EQ(a.thickActive, b.thickActive) << c.name;
    }
}

}  // namespace

// Two ladders stepped together in lanes render, each, what it renders alone: the same bits
// sample for sample, runs of unequal length included, through hostile settings and inputs (the
// resonance at its top, the cutoff at and past its limits, NaN and infinities in the audio and
// the offset, NaN written to the settings, one lane leaving the one-step Newton path while the
// other stays on it) and pairs that cannot share lanes (other tiers, thickness, the methods).
TEST(Ladder, LanesRenderWhatEachLadderRendersAlone) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Settings {
        int32_t quality = 2;
        double cutoff = 1000.0;
        float resonance = 0.0f, drive = 1.0f, thickness = 0.0f;
        int32_t poles = 4;
        bool highpass = false, bandpass = false;
        bool nanSettings = false;  // NaN written to every setting after the others
    };
    // The input of a lane: sample i's audio and cutoff offset (octaves).
    enum class Input { kSquare, kNoise, kSilent, kHostile, kSweep };
    struct Case {
        const char* name;
        Settings a, b;
        Input inA, inB;
        bool lanes;  // whether the pair runs in lanes
    };
    const Case cases[] = {
        {"resonance at its top, drive 100, cutoff at both limits", {2, 20.0, 4.2f, 100.0f}, {2, 20000.0, 4.2f, 100.0f},
         Input::kSquare, Input::kNoise, true},
        {"offsets sweeping past both cutoff limits", {2, 20.0, 3.5f}, {1, 20000.0, 4.2f}, Input::kSweep, Input::kSweep,
         true},
        {"NaN and infinities in audio and offset", {2, 800.0, 4.2f}, {2, 5000.0, 1.0f}, Input::kHostile, Input::kNoise,
         true},
        {"NaN written to every setting", {2, 800.0, 4.0f, 1.0f, 0.0f, 4, false, false, true},
         {2, 300.0, 2.0f, 1.0f, 0.0f, 2, true, false, true}, Input::kHostile, Input::kSquare, true},
        {"one lane silent, the other full scale at the top resonance", {2, 1000.0, 0.5f}, {2, 150.0, 4.2f},
         Input::kSilent, Input::kSquare, true},
        {"other mixes and tiers per lane", {1, 2000.0, 3.0f, 1.0f, 0.0f, 4, true}, {2, 700.0, 2.5f, 1.0f, 0.0f, 2, false, true},
         Input::kNoise, Input::kSquare, true},
        {"both at quality 0, resonance at its top, cutoff at both limits", {0, 20.0, 4.2f}, {0, 20000.0, 4.2f},
         Input::kSquare, Input::kHostile, true},
        {"both at quality 0, silent beside sweeping, driven", {0, 800.0, 3.0f, 3.0f},
         {0, 300.0, 1.0f, 2.0f, 0.0f, 2, true}, Input::kSilent, Input::kSweep, true},
        {"quality 0 beside quality 2", {0, 1000.0, 4.2f}, {2, 1000.0, 4.2f}, Input::kSquare, Input::kSquare, false},
        {"thickness beside none", {2, 400.0, 3.0f, 1.0f, 0.7f}, {2, 400.0, 3.0f}, Input::kNoise, Input::kSquare, false},
        {"the grid beside the exact curve", {2, 400.0, 3.0f, 3.0f}, {2, 400.0, 3.0f}, Input::kNoise, Input::kNoise, false},
        {"both at 2x, resonance at its top", {3, 900.0, 4.2f}, {3, 20000.0, 4.2f}, Input::kSquare, Input::kHostile, true},
        {"both at 4x, cutoff at both limits", {4, 20.0, 4.2f, 100.0f}, {4, 3000.0, 1.0f, 1.0f, 0.0f, 2, true},
         Input::kSweep, Input::kHostile, true},
        {"oversampled beside plain", {3, 900.0, 4.2f}, {2, 900.0, 4.2f}, Input::kSquare, Input::kNoise, false},
        {"4x beside 2x", {4, 900.0, 4.2f}, {3, 900.0, 4.2f}, Input::kSquare, Input::kNoise, false},
    };
    auto make = [](const Settings& s) {
        auto l = std::make_unique<ov::Ladder>();
        l->setQuality(s.quality);
        l->prepare(96000.0);
        l->setCutoff(s.cutoff);
        l->setResonance(s.resonance);
        l->setDrive(s.drive);
        l->setThickness(s.thickness);
        l->setPoles(s.poles);
        l->setHighpass(s.highpass);
        l->setBandpass(s.bandpass);
        if (s.nanSettings) {
            l->setCutoff(kNaN);
            l->setResonance(kNaN);
            l->setDrive(kNaN);
            l->setThickness(kNaN);
        }
        return l;
    };
    auto input = [&](Input kind, int32_t i, float& audio, float& offset) {
        const uint32_t hash = static_cast<uint32_t>(i) * 2654435761u;
        const float noise = static_cast<float>(hash >> 8) / 8388608.0f - 1.0f;
        audio = 0.0f;
        offset = 0.0f;
        switch (kind) {
            case Input::kSquare: audio = (i / 97) % 2 ? 4.0f : -4.0f; break;
            case Input::kNoise: audio = noise; offset = 2.0f * std::sin(0.001f * static_cast<float>(i)); break;
            case Input::kSilent: break;
            case Input::kHostile:
                audio = i % 7 == 3 ? kNaN : (i % 11 == 5 ? -kInf : 3.0f * noise);
                offset = i % 5 == 1 ? kNaN : (i % 13 == 2 ? kInf : (i % 17 == 4 ? -40.0f : 0.0f));
                break;
            case Input::kSweep:
                audio = (i / 61) % 2 ? 1.0f : -1.0f;
                offset = 16.0f * std::sin(0.0007f * static_cast<float>(i));
                break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto laneA = make(c.a), laneB = make(c.b), aloneA = make(c.a), aloneB = make(c.b);
        std::vector<float> audioA(ov::kRunLength), offsetA(audioA), audioB(audioA), offsetB(audioA);
        std::vector<float> pairedA(audioA), pairedB(audioA), soloA(audioA), soloB(audioA);
        int32_t at = 0;
        for (int32_t run = 0; run < 120; ++run) {
            // Mostly full runs; now and then one lane's run ends early, or one is empty.
            const int32_t nA = run % 9 == 4 ? 17 : ov::kRunLength;
            const int32_t nB = run % 7 == 2 ? 0 : (run % 5 == 3 ? 40 : ov::kRunLength);
            for (int32_t i = 0; i < ov::kRunLength; ++i) {
                input(c.inA, at + i, audioA[i], offsetA[i]);
                input(c.inB, at + i + 5000, audioB[i], offsetB[i]);
            }
            ov::Ladder::processRunPair(*laneA, audioA.data(), offsetA.data(), pairedA.data(), nA, *laneB, audioB.data(),
                                       offsetB.data(), pairedB.data(), nB);
            aloneA->processRun(audioA.data(), offsetA.data(), soloA.data(), nA);
            aloneB->processRun(audioB.data(), offsetB.data(), soloB.data(), nB);
            ASSERT_EQ(std::memcmp(pairedA.data(), soloA.data(), sizeof(float) * nA), 0) << "lane A, run " << run;
            ASSERT_EQ(std::memcmp(pairedB.data(), soloB.data(), sizeof(float) * nB), 0) << "lane B, run " << run;
            // The doubles behind the outputs too: a difference in their last bits seldom reaches a float.
            ASSERT_EQ(std::memcmp(&laneA->state(), &aloneA->state(), sizeof(ov::LadderState)), 0) << "lane A, run " << run;
            ASSERT_EQ(std::memcmp(&laneB->state(), &aloneB->state(), sizeof(ov::LadderState)), 0) << "lane B, run " << run;
            ASSERT_TRUE(bench::allFinite(std::vector<float>(pairedA.begin(), pairedA.begin() + nA))) << run;
            ASSERT_TRUE(bench::allFinite(std::vector<float>(pairedB.begin(), pairedB.begin() + nB))) << run;
            at += ov::kRunLength;
        }
        EXPECT_EQ(laneA->coreRuns(), aloneA->coreRuns());
        EXPECT_EQ(laneB->coreRuns(), aloneB->coreRuns());
        EXPECT_EQ(laneA->laneRuns() > 0, c.lanes);
    }
}

#if OV_LOG_COSH_LANES
// The log-cosh grid's two-lane evaluations give each lane the bits of the one-argument forms,
// with any argument beside it: grid points, cell middles, both sides of the limit, zeros of
// either sign, the smallest magnitudes, infinities, NaN of either sign, and 40000 values over -25..25.
TEST(Ladder, LogCoshLanesHoldTheOneArgumentBits) {
    const ov::LogCoshGrid& grid = ov::LogCoshGrid::get();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> xs = {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -1e-300, 1.0 / 256.0,
                              -1.5 / 256.0, 0.7, -2.3, 19.999999999, 20.0, -20.0, 20.000000001, 1e300, inf, -inf,
                              nan, -nan};
    uint32_t hash = 12345u;
    for (int i = 0; i < 40000; ++i) {
        hash = hash * 1664525u + 1013904223u;
        xs.push_back(50.0 * (static_cast<double>(hash >> 8) / 16777216.0 - 0.5));
    }
    auto bits = [](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // Each value in lane 0, beside the specials in turn and then beside a spread value.
    const size_t n = xs.size();
    for (size_t i = 0; i < 2 * n; ++i) {
        const double a = xs[i % n], b = i < n ? xs[i % 17] : xs[(i * 7919) % n];
        const __m128d x = _mm_set_pd(b, a);
        const ov::LogCoshLanes exact = grid.evalExactLanes(x), cubic = grid.evalLanes(x);
        const ov::LogCoshAndSlope ea = grid.evalExact(a), eb = grid.evalExact(b);
        const ov::LogCoshAndSlope ca = grid.eval(a), cb = grid.eval(b);
        double lane[8];
        _mm_storeu_pd(lane, exact.value);
        _mm_storeu_pd(lane + 2, exact.slope);
        _mm_storeu_pd(lane + 4, cubic.value);
        _mm_storeu_pd(lane + 6, cubic.slope);
        const double scalar[8] = {ea.value, eb.value, ea.slope, eb.slope, ca.value, cb.value, ca.slope, cb.slope};
        for (int j = 0; j < 8; ++j)
            ASSERT_EQ(bits(lane[j]), bits(scalar[j])) << "at " << a << " beside " << b << ", result " << j;
    }
}
#endif

}  // namespace ladder_filter_test

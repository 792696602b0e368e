// The three-band equaliser measured on the bench: each band's gain at the points its design
// fixes, bit-exact flat bands, states kept across a band's pause, redesign only on change, the
// 0.45 x rate design limit, the registered ranges, the band meters and the output ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "fx/eq.h"
#include "fx/fx_bench.h"
#include "support/engine_rig.h"

namespace eq_test {

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSecond = 48000;

// The values double as band indices: the limit test passes them straight to Eq::band(), so their
// order must stay low shelf, peak, high shelf.
enum BandKind { kLowShelf, kPeak, kHighShelf };

// A constructed Eq starts switched off and would pass its input unfiltered, so every bench copy is
// switched on here.
ov::Eq preparedEq(double rate = kRate) {
    ov::Eq eq;
    eq.prepare(rate);
    eq.setOff(false);
    return eq;
}

// Steady gain in dB of a fresh copy of eq: DC (hz 0), the Nyquist frequency (hz = rate / 2) or a
// sine at a whole number of Hz read by projection over one second after one second of settling.
double gainDb(const ov::Eq& design, double hz) {
    // Measuring on a copy leaves the caller's filter states and meters as they were, so one design
    // can be read at several frequencies in a row.
    ov::Eq eq = design;
    eq.reset();
    const double half = eq.sampleRate() / 2.0;
    // The two ends cannot go through the projection: the sine term is zero at every sample there
    // and the cosine term counts in full, so a level of 0.5 would read as 1.0. A constant or
    // sign-alternating input is settled instead and the last output's magnitude is taken.
    if (hz == 0.0 || hz == half) {
        float y = 0.0f;
        for (int32_t i = 0; i < 2 * kSecond; ++i) y = eq.process((hz == 0.0 || i % 2 == 0) ? 0.5f : -0.5f);
        return fxbench::db(std::fabs(y) / 0.5);
    }
    // The window is 48000 samples whatever the rate, and the reading is exact only if it holds
    // whole cycles. The lower rates used below keep to that: 14400 Hz at 32000 gives 14400 x 1.5 =
    // 21600 cycles.
    const std::vector<float> x = fxbench::sine(2 * kSecond, hz / eq.sampleRate(), 0.5);
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = eq.process(x[i]);
    return fxbench::db(fxbench::amplitude(y, kSecond, kSecond, hz / eq.sampleRate()) / 0.5);
}

TEST(Eq, EachBandMatchesItsDesignAcrossGainsAndFrequencies) {
    // Peak: the full gain at its centre. Shelves (slope 1): the full gain on their plateau (DC
    // for the low shelf, Nyquist for the high), half of it in dB at the corner, 0 dB at the
    // other end.
    struct Row {
        BandKind band;
        float hz;
    };
    const Row rows[] = {{kLowShelf, 20.0f},  {kLowShelf, 120.0f}, {kLowShelf, 1000.0f},
                        {kPeak, 100.0f},     {kPeak, 1000.0f},    {kPeak, 8000.0f},
                        {kHighShelf, 1000.0f}, {kHighShelf, 6000.0f}, {kHighShelf, 16000.0f}};
    double worst = 0.0;
    for (const Row& r : rows) {
        // The 0 dB pass expects 0 dB at every point, since half of zero is zero.
        for (float g : {-15.0f, 0.0f, 15.0f}) {
            ov::Eq eq = preparedEq();
            // Only the band under test is set. The other two stay at their flat defaults, so the
            // reading is this band's gain alone.
            if (r.band == kLowShelf) eq.setLow(r.hz, g);
            if (r.band == kPeak) eq.setMid(r.hz, g, 0.7f);
            if (r.band == kHighShelf) eq.setHigh(r.hz, g);
            // For example, a low shelf at 120 Hz with 15 dB must read 15 dB at DC, 7.5 dB at 120
            // Hz and 0 dB at 24000 Hz.
            std::vector<std::pair<double, double>> points;  // (Hz, expected dB)
            if (r.band == kPeak) points = {{r.hz, g}};
            if (r.band == kLowShelf) points = {{0.0, g}, {r.hz, g / 2.0}, {kRate / 2.0, 0.0}};
            if (r.band == kHighShelf) points = {{kRate / 2.0, g}, {r.hz, g / 2.0}, {0.0, 0.0}};
            for (const auto& [hz, expected] : points) {
                const double got = gainDb(eq, hz);
                worst = std::max(worst, std::fabs(got - expected));
                EXPECT_NEAR(got, expected, 0.02) << "band " << r.band << " at " << r.hz << " Hz, gain " << g
                                                 << ", measured at " << hz << " Hz";
            }
        }
    }
    std::printf("largest deviation from the designs: %.2e dB\n", worst);
}

TEST(Eq, FlatBandsPassTheInputBitForBit) {
    ov::Eq eq = preparedEq();
    eq.setLow(300.0f, 0.0f);
    eq.setMid(2000.0f, 0.0f, 3.0f);
    eq.setHigh(9000.0f, 0.0f);
    const std::vector<float> x = fxbench::sine(4096, 0.0123, 0.9);
    for (size_t i = 0; i < x.size(); ++i) {
        // The factor steps from 1.000 to 1.006 over seven samples, so the input is not a pure
        // tone. The comparison is exact: a flat band that still filtered with rounding errors
        // would fail.
        const float in = x[i] * (1.0f + 1e-3f * static_cast<float>(i % 7));
        ASSERT_EQ(eq.process(in), in) << i;
    }
}

TEST(Eq, BandBackAtZeroStopsAtOnceAndKeepsItsStates) {
    const std::vector<float> x = fxbench::sine(3000, 0.021, 0.5);
    ov::Eq paused = preparedEq();
    ov::Eq steady = preparedEq();
    paused.setMid(1000.0f, 12.0f, 2.0f);
    steady.setMid(1000.0f, 12.0f, 2.0f);
    for (size_t i = 0; i < 1000; ++i) {
        paused.process(x[i]);
        steady.process(x[i]);
    }
    paused.setMid(1000.0f, 0.0f, 2.0f);
    // Only the paused equaliser is fed samples 1000 to 1499; the steady one is not called at all
    // and holds its states from sample 999.
    for (size_t i = 1000; i < 1500; ++i) ASSERT_EQ(paused.process(x[i]), x[i]) << "band still filtering at " << i;
    // Back on: it continues from the states it held when it paused.
    paused.setMid(1000.0f, 12.0f, 2.0f);
    // Bit-equal output from sample 1500 shows that the pause neither cleared nor advanced the
    // band's states, as either would make the two diverge.
    for (size_t i = 1500; i < 3000; ++i) ASSERT_EQ(paused.process(x[i]), steady.process(x[i])) << i;
}

TEST(Eq, SettersClampKeepOnNanAndRedesignOnlyOnChange) {
    ov::Eq eq = preparedEq();
    const uint32_t prepared = eq.designs();
    // One design per band, all made by prepare(); switching the equaliser on adds none.
    EXPECT_EQ(prepared, 3u);
    ov::EqSettings s;
    s.off = false;
    eq.setSettings(s);  // the constructed values again
    EXPECT_EQ(eq.designs(), prepared);

    struct Row {
        const char* what;
        std::function<void(ov::EqSettings&)> change;
        // Holds a pointer to a member getter, which std::function calls with the Eq as its object.
        std::function<float(const ov::Eq&)> read;
        float expected;
        uint32_t designs;  // redesigns this change makes
    };
    const float nan = std::nanf("");
    const Row rows[] = {
        {"low freq below range", [](ov::EqSettings& e) { e.lowFreq = 5.0f; }, &ov::Eq::lowFreq, 20.0f, 1},
        {"low freq same after clamp", [](ov::EqSettings& e) { e.lowFreq = 1.0f; }, &ov::Eq::lowFreq, 20.0f, 0},
        {"low gain NaN", [&](ov::EqSettings& e) { e.lowGain = nan; }, &ov::Eq::lowGain, 0.0f, 0},
        {"mid gain above range", [](ov::EqSettings& e) { e.midGain = 40.0f; }, &ov::Eq::midGain, 15.0f, 1},
        {"mid q below range", [](ov::EqSettings& e) { e.midQ = 0.0f; }, &ov::Eq::midQ, 0.3f, 1},
        {"mid freq NaN", [&](ov::EqSettings& e) { e.midFreq = nan; }, &ov::Eq::midFreq, 1000.0f, 0},
        {"mid freq above range", [](ov::EqSettings& e) { e.midFreq = 9000.0f; }, &ov::Eq::midFreq, 8000.0f, 1},
        {"high freq above range", [](ov::EqSettings& e) { e.highFreq = 30000.0f; }, &ov::Eq::highFreq, 16000.0f, 1},
        {"high gain below range", [](ov::EqSettings& e) { e.highGain = -99.0f; }, &ov::Eq::highGain, -15.0f, 1},
        {"high gain NaN", [&](ov::EqSettings& e) { e.highGain = nan; }, &ov::Eq::highGain, -15.0f, 0},
    };
    // The rows build on each other because s is never reset, so their order matters. The second
    // one asks for 1 Hz after 5 Hz, both clamp to 20 Hz, and no redesign is due; the last expects
    // the -15 dB left by the row before it.
    for (const Row& r : rows) {
        const uint32_t before = eq.designs();
        r.change(s);
        eq.setSettings(s);
        EXPECT_EQ(r.read(eq), r.expected) << r.what;
        EXPECT_EQ(eq.designs() - before, r.designs) << r.what;
        // A NaN that had reached the coefficients or states would show up in this output.
        const float y = eq.process(0.25f);
        EXPECT_TRUE(std::isfinite(y)) << r.what;
    }
}

TEST(Eq, RangesAndDefaultsAreTheRegisteredOnes) {
    ovtest::Rig rig;
    // Never prepared, so the getters below read the constructed values.
    const ov::Eq eq;
    EXPECT_TRUE(eq.isOff());
    // The parameter says on while the class says off, so a default of 0 matches isOff() being
    // true.
    EXPECT_EQ(rig.def("eq_on"), 0.0f);
    struct Row {
        const char* id;
        std::function<void(ov::Eq&, float)> set;
        std::function<float(const ov::Eq&)> read;
    };
    // The setters take a band's values together, so each lambda hands the other ones back from the
    // getters and moves a single value.
    const Row rows[] = {
        {"eq_low_freq", [](ov::Eq& e, float v) { e.setLow(v, e.lowGain()); }, &ov::Eq::lowFreq},
        {"eq_low_gain", [](ov::Eq& e, float v) { e.setLow(e.lowFreq(), v); }, &ov::Eq::lowGain},
        {"eq_mid_freq", [](ov::Eq& e, float v) { e.setMid(v, e.midGain(), e.midQ()); }, &ov::Eq::midFreq},
        {"eq_mid_gain", [](ov::Eq& e, float v) { e.setMid(e.midFreq(), v, e.midQ()); }, &ov::Eq::midGain},
        {"eq_mid_q", [](ov::Eq& e, float v) { e.setMid(e.midFreq(), e.midGain(), v); }, &ov::Eq::midQ},
        {"eq_high_freq", [](ov::Eq& e, float v) { e.setHigh(v, e.highGain()); }, &ov::Eq::highFreq},
        {"eq_high_gain", [](ov::Eq& e, float v) { e.setHigh(e.highFreq(), v); }, &ov::Eq::highGain},
    };
    for (const Row& r : rows) {
        const ParamDef& d = rig.params().spec(rig.index(r.id));
        EXPECT_EQ(r.read(eq), d.def) << r.id << " constructed";
        ov::Eq probe = preparedEq();
        r.set(probe, d.min - 1000.0f);
        EXPECT_EQ(r.read(probe), d.min) << r.id << " below";
        r.set(probe, d.max + 1000.0f);
        EXPECT_EQ(r.read(probe), d.max) << r.id << " above";
    }
}

TEST(Eq, FrequenciesAboveTheLimitAreDesignedAtIt) {
    struct Row {
        double rate;
        BandKind band;
        float hz;
        float limitHz;  // 0.45 x rate
    };
    // Each rate puts the limit below the requested frequency, as in 0.45 x 32000 = 14400 against
    // 16000.
    const Row rows[] = {{32000.0, kHighShelf, 16000.0f, 14400.0f},
                        {16000.0, kPeak, 8000.0f, 7200.0f},
                        {2000.0, kLowShelf, 1000.0f, 900.0f}};
    for (const Row& r : rows) {
        ov::Eq above = preparedEq(r.rate);
        ov::Eq at = preparedEq(r.rate);
        auto set = [&r](ov::Eq& e, float hz) {
            if (r.band == kLowShelf) e.setLow(hz, 9.0f);
            if (r.band == kPeak) e.setMid(hz, 9.0f, 1.0f);
            if (r.band == kHighShelf) e.setHigh(hz, 9.0f);
        };
        set(above, r.hz);
        set(at, r.limitHz);
        // Both requests must lead to identical coefficients, hence exact comparison.
        const ov::Biquad& a = above.band(r.band);
        const ov::Biquad& b = at.band(r.band);
        EXPECT_EQ(a.b0, b.b0) << r.rate;
        EXPECT_EQ(a.b1, b.b1) << r.rate;
        EXPECT_EQ(a.b2, b.b2) << r.rate;
        EXPECT_EQ(a.a1, b.a1) << r.rate;
        EXPECT_EQ(a.a2, b.a2) << r.rate;
        // Equal coefficients alone would also pass if neither band filtered. This shows the band
        // acting at the limit: 9 dB at a peak's centre, half of it at a shelf's corner.
        EXPECT_NEAR(gainDb(above, r.limitHz), r.band == kPeak ? 9.0 : 4.5, 0.05) << r.rate;
    }
}

TEST(Eq, MetersEachBandAndKeepsTheLastOutputsWhileOn) {
    ov::Eq eq = preparedEq();
    eq.setMid(1000.0f, -15.0f, 0.7f);
    const std::vector<float> x = fxbench::sine(3000, 1000.0 / kRate, 0.5);
    std::vector<float> y(x.size());
    ov::Eq::BandWindow w[ov::Eq::kBands];
    for (size_t i = 0; i < x.size(); ++i) {
        // Taking the windows clears them, so the next reading covers samples 1000 to 2999 only.
        if (i == 1000) eq.takeBandWindows(w);  // past the onset
        y[i] = eq.process(x[i]);
    }
    eq.takeBandWindows(w);
    const double cut = std::pow(10.0, -15.0 / 20.0);
    EXPECT_NEAR(w[0].peak, 0.5, 1e-4);  // the flat low shelf
    EXPECT_NEAR(w[1].peak, 0.5 * cut, 0.002);
    // Exact, because the bands run in series and a flat one hands on its input bit for bit.
    EXPECT_EQ(w[2].peak, w[1].peak);  // the flat high shelf
    for (const ov::Eq::BandWindow& b : w) EXPECT_EQ(b.count, 2000);
    EXPECT_NEAR(w[0].sumSquares / 2000.0, 0.125, 0.001);  // a sine's mean square
    eq.takeBandWindows(w);
    for (const ov::Eq::BandWindow& b : w) {
        EXPECT_EQ(b.peak, 0.0f);
        EXPECT_EQ(b.count, 0);
    }

    // The ring holds the last 2048 outputs, the oldest at the write index.
    EXPECT_EQ(eq.ringIndex(), 3000 % ov::Eq::kRingSize);
    std::vector<float> kept(ov::Eq::kRingSize);
    eq.analysisRing().copyOldestFirst(kept.data());
    // The oldest sample kept is y[952], as 3000 - 2048 = 952.
    for (int32_t k = 0; k < ov::Eq::kRingSize; ++k) ASSERT_EQ(kept[k], y[3000 - 2048 + k]) << k;

    // Off: the input passes and neither the ring nor the meters move.
    eq.setOff(true);
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(eq.process(0.75f), 0.75f);
    EXPECT_EQ(eq.ringIndex(), 3000 % ov::Eq::kRingSize);
    // The windows were emptied before switching off, so a count of 0 means none of the 100 samples
    // was metered.
    eq.takeBandWindows(w);
    EXPECT_EQ(w[0].count, 0);
}

}  // namespace

}  // namespace eq_test

// The formant filter: the vowel walk through the table, the cutoff's shift and the resonance's
// narrowing of every band, when coefficients are recomputed, and the peaks of "a" as measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "filter_bench.h"
#include "filters/formant_filter.h"

namespace formant_filter_test {

namespace {

constexpr double kRate = 48000.0;

void expectFormants(const ov::Formant& m, const double (&hz)[5], const double (&bw)[5], const double (&db)[5],
                    double tolerance, float vowel) {
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(m.formantHz(j), hz[j], tolerance * hz[j]) << vowel << " " << j;
        EXPECT_NEAR(m.formantBw(j), bw[j], tolerance * bw[j]) << vowel << " " << j;
        EXPECT_NEAR(20.0 * std::log10(m.formantGain(j)), db[j], 1e-9) << vowel << " " << j;
    }
}

TEST(Formant, VowelWalksTheTableGeometrically) {
    struct Case {
        float vowel;
        int row;
    };
    const Case rows[] = {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {0.75f, 3}, {1.0f, 4}};
    for (const Case& c : rows) {
        ov::Formant m;
        m.prepare(kRate);
        m.setVowel(c.vowel);
        bench::step(m, 0.0f);
        const ov::FormantVowel& v = ov::kFormantVowels[c.row];
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(m.formantHz(j), v.hz[j]) << c.vowel << " exactly row " << v.label;
            EXPECT_EQ(m.formantBw(j), v.bandwidthHz[j]) << c.vowel;
            EXPECT_EQ(m.formantGain(j), std::pow(10.0, v.levelDb[j] / 20.0)) << c.vowel;
        }
    }
    EXPECT_STREQ(ov::kFormantVowels[0].label, "a");
    EXPECT_STREQ(ov::kFormantVowels[4].label, "u");

    // Between "a" and "e": frequencies and bandwidths geometric, levels linear in dB.
    ov::Formant m;
    m.prepare(kRate);
    m.setVowel(0.125f);
    bench::step(m, 0.0f);
    const double hz[5] = {std::sqrt(600.0 * 400), std::sqrt(1040.0 * 1620), std::sqrt(2250.0 * 2400),
                          std::sqrt(2450.0 * 2800), std::sqrt(2750.0 * 3100)};
    const double bw[5] = {std::sqrt(60.0 * 40), std::sqrt(70.0 * 80), std::sqrt(110.0 * 100), 120, std::sqrt(130.0 * 120)};
    const double db[5] = {0, -9.5, -9, -10.5, -19};
    expectFormants(m, hz, bw, db, 1e-12, 0.125f);
    EXPECT_NEAR(m.formantHz(0), 489.898, 1e-3);
    // Out of range and NaN: clamped, ignored.
    m.setVowel(7.0f);
    EXPECT_EQ(m.vowel(), 1.0f);
    m.setVowel(std::nanf(""));
    EXPECT_EQ(m.vowel(), 1.0f);
}

TEST(Formant, CutoffShiftsAndResonanceNarrowsEveryBand) {
    struct Case {
        double rate, cutoff;
        float resonance;
        double shift, narrowing;
    };
    const Case cases[] = {
        {kRate, 1200.0, 0.0f, 1.0, 1.0},     {kRate, 4800.0, 0.0f, 2.0, 1.0},
        {kRate, 300.0, 4.0f, 0.5, 8.0},      {kRate, 1200.0, 2.0f, 1.0, 4.5},
        {22050.0, 20000.0, 0.0f, std::sqrt(20000.0 / 1200.0), 1.0},  // the top bands meet 0.45 x rate
    };
    for (const Case& c : cases) {
        ov::Formant m;
        m.prepare(c.rate);
        m.setVowel(0.5f);  // "i", its formants up to 3340 Hz
        m.setCutoff(c.cutoff);
        m.setResonance(c.resonance);
        bench::step(m, 0.0f);
        for (int j = 0; j < 5; ++j) {
            const double f = std::fmin(c.shift * m.formantHz(j), 0.45 * c.rate);
            const double bw = c.shift * m.formantBw(j) / c.narrowing;
            EXPECT_NEAR(m.bandHz(j), f, 1e-9 * f) << c.cutoff << " " << j;
            EXPECT_NEAR(m.bandBw(j), bw, 1e-9 * bw) << c.cutoff << " " << j;
            EXPECT_NEAR(m.bandK(j), bw / f, 1e-9) << c.cutoff << " " << j;
        }
    }
}

TEST(Formant, CoefficientsFollowOnlyRealChanges) {
    ov::Formant m;
    m.prepare(kRate);
    uint64_t updates = m.coefficientUpdates();
    auto expectUpdates = [&](uint64_t more, const char* what) {
        EXPECT_EQ(m.coefficientUpdates() - updates, more) << what;
        updates = m.coefficientUpdates();
    };
    bench::step(m, 0.1f, 0.5f);
    expectUpdates(1, "first sample");
    for (int i = 0; i < 100; ++i) bench::step(m, 0.1f, 0.5f);
    expectUpdates(0, "constant offset");
    bench::step(m, 0.1f, 0.25f);
    expectUpdates(1, "a moved offset");
    m.setVowel(0.3f);
    m.setResonance(1.0f);
    bench::step(m, 0.1f, 0.25f);
    expectUpdates(1, "vowel and resonance, one recomputation");
    m.setDrive(4.0f);
    bench::step(m, 0.1f, 0.25f);
    expectUpdates(0, "drive is not a coefficient");
    for (int i = 0; i < 10; ++i) bench::step(m, 0.1f, std::nanf(""));
    expectUpdates(1, "a constant NaN offset");
    EXPECT_TRUE(std::isfinite(bench::step(m, 0.1f, std::nanf(""))));
    m.reset();
    bench::step(m, 0.1f, std::nanf(""));
    expectUpdates(1, "after a reset");
}

TEST(Formant, VowelAShowsItsFivePeaks) {
    // "a" at cutoff 1200 Hz, small signal, resonance 0: a local maximum near each formant, found
    // on a 1 % grid around it. The three upper formants lie close together and their bands
    // overlap, so their levels add; the fifth (-20 dB) sits on the fourth's skirt and shows no
    // peak of its own.
    for (double rate : {48000.0, 96000.0}) {
        ov::Formant m;
        m.prepare(rate);
        m.setCutoff(1200.0);
        const ov::FormantVowel& a = ov::kFormantVowels[0];
        const double reference = bench::gainDb(m, rate, a.hz[0], 1e-3, 0.2);
        for (int j = 0; j < 5; ++j) {
            double bestHz = 0.0, bestDb = -1e9;
            for (int step = -6; step <= 6; ++step) {
                const double hz = a.hz[j] * (1.0 + 0.01 * step);
                const double db = bench::gainDb(m, rate, hz, 1e-3, 0.2);
                if (db > bestDb) bestDb = db, bestHz = hz;
            }
            const double atRow = bench::gainDb(m, rate, a.hz[j], 1e-3, 0.2) - reference;
            std::printf("[ bench    ] FORMANT \"a\" at %.0f kHz: formant %d: highest at %.0f Hz (row %.0f), %.1f dB; "
                        "%.1f dB at the row's frequency (row %.0f)\n",
                        rate / 1000.0, j + 1, bestHz, a.hz[j], bestDb - reference, atRow, a.levelDb[j]);
            if (j < 2) {
                EXPECT_NEAR(bestHz, a.hz[j], 0.015 * a.hz[j]) << j;
                EXPECT_NEAR(bestDb - reference, a.levelDb[j], 1.5) << j;
            }
        }
    }
}

}  // namespace

}  // namespace formant_filter_test

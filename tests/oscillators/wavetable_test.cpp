// Wavetable oscillator on the bench: band limits, the twelve spectra against their design
// tables, the pulse read, the shared table cache (one set per rate, whatever the number of
// rates), pitch, sync, phase modes and robustness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "bench_signal.h"
#include "modules/fft2048.h"
#include "modules/osc_va.h"
#include "modules/osc_wt.h"
#include "modules/wavetable_set.h"

namespace wavetable_test {

namespace {

// Checks a wavetable oscillator from its stored tables up to its rendered output. The table tests
// take a set for a sample rate, pass one 2048-point cycle through analyse and compare the
// harmonics with designAmplitude, which restates the design independently of the tables. The
// oscillator tests set an OscWt up with prepared, then either collect samples with render or
// evaluate a chosen phase with read. Table sets are cached for the whole process, so the tests
// share that state and compare cache counts only relative to a count taken just before. In the
// sync tests the master must be processed before the slave in each sample, because its second
// output is the slave's second input.
constexpr double kPi = std::numbers::pi;

// Amplitude and phase (of a sine: a sin(2 pi h n / 2048 + p)) of harmonic h of a stored table.
struct Line {
    double amplitude;
    // Radians from std::arg, so pi and -pi mean the same phase. It carries no information where
    // the amplitude is near zero.
    double phase;
};
std::vector<Line> analyse(const float* table) {
    std::vector<std::complex<double>> x(2048);
    // Exactly one period is read. The guard point at index 2048 stays out, since a repeated sample
    // would break the periodicity and smear every line.
    for (int n = 0; n < 2048; ++n) x[static_cast<size_t>(n)] = table[n];
    bench::fft(x);
    // Bins 0 to 1023 are enough: the input is real, so the upper half mirrors them, and bin 1024
    // is the table's Nyquist line.
    std::vector<Line> lines(1024);
    for (size_t h = 0; h < 1024; ++h) {
        // a sin(w n + p) contributes -i (N a / 2) e^(ip) to bin h.
        const std::complex<double> c = x[h] * std::complex<double>(0.0, 1.0) * (2.0 / 2048.0);
        // The factors i and 2/N undo the -i N/2 of the transform, leaving a e^(ip). Bin 0 has no
        // mirrored partner, so it comes out as twice the mean.
        lines[h] = {std::abs(c), std::arg(c)};
    }
    return lines;
}

// A Gaussian with peak 1 at h = c. One width w away it has dropped to exp(-0.5), about 0.61.
double bump(double h, double c, double w) { return std::exp(-0.5 * ((h - c) / w) * ((h - c) / w)); }

// Relative harmonic amplitudes straight from the spectral design table.
double designAmplitude(int type, int h) {
    // Kept as a double so that the divisions below are not integer divisions. The modulo tests
    // keep using the integer h.
    const double x = h;
    switch (type) {
        case ov::wt::kWaveSaw: return 2.0 / (kPi * x);
        case ov::wt::kWaveTri: return h % 2 == 1 ? 8.0 / (kPi * kPi * x * x) : 0.0;
        case ov::wt::kWaveSine: return h == 1 ? 1.0 : 0.0;
        case ov::wt::kWaveFormant: return (0.62 * bump(x, 7.5, 2.6) + bump(x, 3, 1.6) + 0.04 + 0.34 * bump(x, 15, 5)) / x;
        case ov::wt::kWaveGlass: return 1.0 / std::sqrt(x);
        case ov::wt::kWaveOrgan: {
            // Indexed by harmonic number: entry 0 is a placeholder for DC, and harmonics 5 and 7
            // are silent. The h <= 8 test keeps the index inside the nine entries.
            const double bars[] = {0, 1, 0.8, 0.5, 0.4, 0, 0.25, 0, 0.15};
            return h <= 8 ? bars[h] : 0.0;
        }
        case ov::wt::kWaveVowel: return (bump(x, 2, 1.2) + 0.03 + 0.45 * bump(x, 10, 2.2) + 0.25 * bump(x, 16, 3.5)) / x;
        case ov::wt::kWaveBrass: return (1.6 * bump(x, 5, 3.5) + 1) * 2 / (kPi * x) / ((x / 32) * (x / 32) + 1);
        // The surviving harmonics begin 1, 2, 4, 6, 9, 11, 14, 16. Harmonic 2 passes only through
        // h % 9 == 2, while 11 passes through both rules.
        case ov::wt::kWaveMetal: return (h % 5 == 1 || h % 5 == 4 || h % 9 == 2) ? std::pow(x, -0.6) : 0.0;
        case ov::wt::kWavePrime: {
            if (h == 1) return 1.0;
            // Trial division up to the square root: 9 is rejected at d = 3, while 2 and 3 never
            // enter the loop and count as primes.
            for (int d = 2; d * d <= h; ++d) {
                if (h % d == 0) return 0.0;
            }
            return h >= 2 ? std::pow(x, -0.8) : 0.0;
        }
        // Every fourth harmonic is cut to a twentieth of its saw level, not removed: harmonic 4
        // gives 0.159 * 0.05, about 0.008.
        case ov::wt::kWaveComb: return 2.0 / (kPi * x) * (h % 4 == 0 ? 0.05 : 1.0);
        // The pulse type also ends here, because it has no entry in this table. Callers that
        // divide by the result must skip it.
        default: return 0.0;
    }
}

TEST(WavetableSet, BandLimitsAt48kHz) {
    const ov::wt::TableSet* set = ov::wt::tableSetFor(48000.0);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->built);
    EXPECT_EQ(set->limits[static_cast<size_t>(set->bandTable[0])], 1024) << "1172 clamped to 1024";
    // Band 1 tops out at 8.1758 * 2^(2/4) = 11.562 Hz, and 0.2375 * 48000 / 11.562 = 985.96, which
    // is rounded down so the top note stays under the ceiling.
    EXPECT_EQ(set->limits[static_cast<size_t>(set->bandTable[1])], 985);
    // At least the highest bands must coincide: from band 41 up the top note lies above 11400 Hz,
    // so the bound checked below leaves them no harmonic at all.
    EXPECT_LT(set->distinctLimits, 48) << "coinciding limits share their tables";
    EXPECT_EQ(static_cast<int32_t>(set->limits.size()), set->distinctLimits);
    ASSERT_EQ(set->limitTables.size(), static_cast<size_t>(set->distinctLimits));
    for (int32_t j = 0; j < set->distinctLimits; ++j) {
        EXPECT_EQ(set->limitTables[static_cast<size_t>(j)]->limit, set->limits[static_cast<size_t>(j)]);
        // Eleven waves of 2048 points plus one guard point each. The twelfth type, the pulse, has
        // no table of its own here.
        EXPECT_EQ(set->limitTables[static_cast<size_t>(j)]->points.size(), 11u * 2049u);
    }
    for (int b = 0; b < 48; ++b) {
        // No harmonic of a note in the band reaches 0.2375 of the rate.
        const double topHz = 8.175798915643707 * std::exp2((b + 1) / 4.0);
        const int limit = set->limits[static_cast<size_t>(set->bandTable[b])];
        // The limit 1024 counts as 1023, because harmonic 1024 would sit on the Nyquist line of a
        // 2048-point table. The small margin only absorbs rounding in the product.
        EXPECT_LE(std::min(limit, 1023) * topHz, 0.2375 * 48000.0 + 1e-6) << b;
    }
}

// A limit's tables are the same at every rate: the sets hold one copy of each. The host rate's
// set and its double have the same limits, so the second costs no tables at all.
TEST(WavetableSet, SetsShareTheTablesOfTheLimitsTheyHaveInCommon) {
    const ov::wt::TableSet* host = ov::wt::tableSetFor(48000.0);
    const ov::wt::TableSet* doubled = ov::wt::tableSetFor(96000.0);
    ASSERT_EQ(doubled->distinctLimits, host->distinctLimits);
    for (int32_t j = 0; j < doubled->distinctLimits; ++j) {
        const int32_t limit = doubled->limits[static_cast<size_t>(j)];
        // Matched by limit value, not by index, so the test does not depend on both sets listing
        // their limits in the same order.
        const auto at = std::find(host->limits.begin(), host->limits.end(), limit);
        ASSERT_NE(at, host->limits.end()) << limit;
        // Compares the pointers rather than the samples: equal but separately built tables would
        // fail.
        EXPECT_EQ(doubled->limitTables[static_cast<size_t>(j)], host->limitTables[static_cast<size_t>(at - host->limits.begin())]);
    }
    // A band of the doubled rate reads the table the band an octave (four bands) below reads at
    // the host rate.
    EXPECT_EQ(doubled->table(ov::wt::kWaveGlass, 30), host->table(ov::wt::kWaveGlass, 26));
    {
        // Built directly into a local set, so the match shows that sharing happens per limit and
        // not only through the cache of whole sets. The inner scope drops its references before
        // the use counts are read.
        ov::wt::TableSet alone;
        ov::wt::buildTables(alone, 48000.0);
        EXPECT_EQ(alone.limitTables, host->limitTables) << "a set built alone finds them too";
    }
    for (const auto& tables : host->limitTables) EXPECT_GE(tables.use_count(), 2) << "held by both sets";
}

// Every stored spectrum against the design table, band 1 (all 1023 harmonics): relative
// amplitudes, phases where the design fixes them, silent lines, and the normalised level.
TEST(WavetableSet, SpectraFollowTheDesignTables) {
    const ov::wt::TableSet* set = ov::wt::tableSetFor(48000.0);
    for (int type = 0; type < 12; ++type) {
        // The pulse has no design amplitudes, so the gain below would divide by zero.
        if (type == ov::wt::kWavePulse) continue;
        const float* table = set->table(type, 0);
        EXPECT_EQ(table[2048], table[0]) << "the guard point repeats the first";
        const std::vector<Line> lines = analyse(table);
        // The gain: measured against the design at the strongest of the first harmonics.
        int ref = 1;
        // Harmonic 1 is non-zero in every design compared here, so the reference can never be a
        // silent line.
        for (int h = 1; h <= 8; ++h) {
            if (designAmplitude(type, h) > designAmplitude(type, ref)) ref = h;
        }
        const double gain = lines[static_cast<size_t>(ref)].amplitude / designAmplitude(type, ref);
        if (type <= ov::wt::kWaveSine) {
            EXPECT_NEAR(gain, 1.0, 1e-5) << "types 0..3 are not normalised: " << type;
        }
        // Mixes low harmonics, where the designs differ most, with composites, primes and powers
        // of two, and ends at 1023, the last one a table can hold.
        for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 31, 100, 512, 1000, 1023}) {
            EXPECT_NEAR(lines[static_cast<size_t>(h)].amplitude, gain * designAmplitude(type, h), 2e-6)
                << "type " << type << " harmonic " << h;
        }
        EXPECT_LT(lines[0].amplitude, 1e-6) << "no DC";
        double sumSquares = 0.0, peak = 0.0;
        for (int n = 0; n < 2048; ++n) {
            sumSquares += static_cast<double>(table[n]) * table[n];
            peak = std::max(peak, std::abs(static_cast<double>(table[n])));
        }
        // A full-scale saw has an rms of 1/sqrt(3), about 0.577. A spiky wave would need a peak
        // above 2 to reach that, so its gain stops at peak 2 and its rms stays lower; either
        // outcome passes.
        if (type >= ov::wt::kWaveFormant) {
            // Full-scale saw rms, unless that would push the peak beyond 2.
            const double rms = std::sqrt(sumSquares / 2048.0);
            EXPECT_TRUE(std::abs(rms - 1.0 / std::sqrt(3.0)) < 1e-4 || std::abs(peak - 2.0) < 1e-4) << type;
            EXPECT_LE(peak, 2.0 + 1e-4) << type;
        }
    }
    // Phases the design fixes: SAW rises from -1 to +1 (p = pi), TRI alternates 0 and pi.
    const std::vector<Line> saw = analyse(set->table(ov::wt::kWaveSaw, 0));
    // The cosine is compared because a phase of pi may be reported as pi or -pi, and both give -1.
    EXPECT_NEAR(std::cos(saw[1].phase), -1.0, 1e-6);
    EXPECT_NEAR(std::cos(saw[7].phase), -1.0, 1e-6);
    // An ideal rising saw has -1 + 2 * 10 / 2048 = -0.99 at point 10 and 0.99 at point 2040. The
    // bound of 0.9 leaves room for ripple beside the jump.
    EXPECT_LT(set->table(ov::wt::kWaveSaw, 0)[10], -0.9f);
    EXPECT_GT(set->table(ov::wt::kWaveSaw, 0)[2040], 0.9f);
    const std::vector<Line> tri = analyse(set->table(ov::wt::kWaveTri, 0));
    EXPECT_NEAR(std::cos(tri[1].phase), 1.0, 1e-6);
    EXPECT_NEAR(std::cos(tri[3].phase), -1.0, 1e-6);
    EXPECT_NEAR(std::cos(tri[5].phase), 1.0, 1e-6);
}

TEST(WavetableSet, HigherBandsHoldOnlyTheirHarmonics) {
    const ov::wt::TableSet* set = ov::wt::tableSetFor(48000.0);
    const int band = 20;
    const int limit = set->limits[static_cast<size_t>(set->bandTable[band])];
    // Guards the test itself: there must be harmonics both to keep and to remove. Band 20 tops out
    // near 311 Hz, which allows 36.
    ASSERT_GT(limit, 2);
    ASSERT_LT(limit, 1000);
    const std::vector<Line> lines = analyse(set->table(ov::wt::kWaveSaw, band));
    EXPECT_NEAR(lines[static_cast<size_t>(limit)].amplitude, 2.0 / (kPi * limit), 2e-6);
    for (int h = limit + 1; h < 1024; ++h) ASSERT_LT(lines[static_cast<size_t>(h)].amplitude, 1e-6) << h;
}

TEST(Fft2048, PositiveExponentUnscaled) {
    std::vector<double> re(2048, 0.0), im(2048, 0.0);
    // A single unit in bin 3 must come back as exp(+2 pi i 3 n / 2048) at full size. A flipped
    // exponent would negate the imaginary part, and a 1/N scale would shrink both. The result
    // replaces the input arrays.
    re[3] = 1.0;
    ov::fft2048(re.data(), im.data());
    for (int n : {0, 1, 100, 2047}) {
        EXPECT_NEAR(re[static_cast<size_t>(n)], std::cos(2 * kPi * 3 * n / 2048.0), 1e-12);
        EXPECT_NEAR(im[static_cast<size_t>(n)], std::sin(2 * kPi * 3 * n / 2048.0), 1e-12);
    }
}

// Sets the oscillator up in one fixed order and hands back the same object. The caller keeps
// ownership, and changes such as sync mode or pulse width come afterwards.
ov::wt::OscWt& prepared(ov::wt::OscWt& osc, int wave, double rate, double hz) {
    osc.setWave(wave);
    osc.setModel(true);
    osc.prepare(rate);
    osc.setFrequency(hz);
    return osc;
}

// Runs n samples with both inputs at zero and keeps only the audio output, dropping the second
// one. The oscillator's state carries on, so a later call continues where this one stopped.
std::vector<float> render(ov::wt::OscWt& osc, size_t n) {
    std::vector<float> y(n);
    const float in[2] = {0.0f, 0.0f};
    float out[2];
    for (float& v : y) {
        osc.process(in, out);
        v = out[0];
    }
    return y;
}

TEST(OscWt, PulseAtHalfWidthIsASquare) {
    ov::wt::OscWt osc;
    prepared(osc, ov::wt::kWavePulse, 48000.0, 50.0);
    osc.setPulseWidth(0.5f);
    render(osc, 1);  // selects the band of 50 Hz
    // The sweep stays 0.05 away from the edges at 0, 0.5 and 1, where a band-limited step passes
    // through intermediate values.
    for (double x = 0.05; x < 0.45; x += 0.01) EXPECT_NEAR(osc.read(x), 1.0, 0.1) << x;
    for (double x = 0.55; x < 0.95; x += 0.01) EXPECT_NEAR(osc.read(x), -1.0, 0.1) << x;
    std::vector<float> cycle(2048);
    for (int n = 0; n < 2048; ++n) cycle[static_cast<size_t>(n)] = static_cast<float>(osc.read(n / 2048.0));
    const std::vector<Line> lines = analyse(cycle.data());
    EXPECT_NEAR(lines[1].amplitude, 4.0 / kPi, 1e-3);
    EXPECT_NEAR(lines[3].amplitude, 4.0 / (3.0 * kPi), 1e-3);
    // Even harmonics cancel only at exactly half width. The 50 Hz band reaches well past harmonic
    // 100, so that line is silent through cancellation and not through the band limit.
    for (int h : {2, 4, 6, 10, 100}) EXPECT_LT(lines[static_cast<size_t>(h)].amplitude, 1e-5) << "odd harmonics only";
    // With no high or no low part left the pulse has no edges, so the read must settle on -1 or 1.
    // No sample is processed in between, so read has to pick up the new width directly.
    for (float pw : {0.0f, 1.0f}) {
        osc.setPulseWidth(pw);
        for (double x : {0.0, 0.3, 0.77}) EXPECT_NEAR(osc.read(x), pw == 0.0f ? -1.0 : 1.0, 1e-6) << "constant";
    }
}

// The reads keep the pointers of their bands' tables: a wave changed while the core plays must
// be read from the new wave's tables at once, as a core set up with that wave reads them.
TEST(OscWt, AWaveChangedWhilePlayingReadsItsOwnTables) {
    // Covers a change from table to table, from table to pulse and from pulse back to a table.
    const std::pair<int, int> changes[] = {{ov::wt::kWaveSaw, ov::wt::kWaveGlass},
                                           {ov::wt::kWaveGlass, ov::wt::kWavePulse},
                                           {ov::wt::kWavePulse, ov::wt::kWaveTri}};
    for (const auto& [from, to] : changes) {
        ov::wt::OscWt playing, fresh;
        prepared(playing, from, 48000.0, 440.0);
        render(playing, 100);
        // Deliberately not followed by a process call, so pointers still aimed at the old wave
        // would show up in the reads below.
        playing.setWave(to);
        prepared(fresh, to, 48000.0, 440.0);
        render(fresh, 1);
        for (double x : {0.01, 0.3, 0.62, 0.97})
            EXPECT_EQ(playing.read(x), fresh.read(x)) << from << " -> " << to << " at " << x;
    }
}

TEST(OscWt, PitchAndAliasAtFixedNotes) {
    for (int wave : {ov::wt::kWaveSaw, ov::wt::kWaveSine, ov::wt::kWaveBrass, ov::wt::kWavePulse}) {
        for (double hz : {110.0, 1000.0, 5000.0}) {
            ov::wt::OscWt osc;
            prepared(osc, wave, 48000.0, hz);
            const std::vector<float> y = render(osc, 48000);
            if (wave == ov::wt::kWaveSine || wave == ov::wt::kWaveSaw) {
                EXPECT_NEAR(bench::zeroCrossingHz(y, 64, 48000.0), hz, hz * 2e-4) << wave << " " << hz;
            }
            const bench::AliasReading a = bench::aliasLevel(bench::spectrum(y, 64, 32768), 48000.0, hz, 20000.0);
            EXPECT_LT(a.aliasDb(), -70.0) << wave << " " << hz;
        }
    }
}

TEST(OscWt, TableSetsAreSharedOnePerRate) {
    ov::wt::OscWt a, b;
    a.prepare(48000.0);
    b.prepare(48000.0);
    EXPECT_EQ(a.tables(), b.tables());
    EXPECT_EQ(a.tables(), ov::wt::tableSetFor(48000.0));

    // Counted after the 48 kHz set exists, so the only growth can come from the new rate. 44123 is
    // used by no other test here.
    const int32_t before = ov::wt::cachedTableSetCount();
    auto many = std::make_unique<ov::wt::OscWt[]>(256);
    for (int i = 0; i < 256; ++i) many[i].prepare(44123.0);
    EXPECT_EQ(ov::wt::cachedTableSetCount(), before + 1) << "256 oscillators at a new rate hold one set";
    for (int i = 1; i < 256; ++i) ASSERT_EQ(many[i].tables(), many[0].tables());
    EXPECT_EQ(many[0].tables()->rate, 44123.0);
}

// More distinct rates than any fixed cache size: every rate still gets exactly one shared set.
TEST(OscWt, ManyDistinctRatesStayShared) {
    const int32_t before = ov::wt::cachedTableSetCount();
    std::set<const ov::wt::TableSet*> sets;
    for (int k = 0; k < 10; ++k) {
        ov::wt::OscWt osc;
        osc.prepare(20000.0 + 1000.0 * k);
        // The oscillator ends with each pass while its set's address is kept. The second loop must
        // find the same ten addresses without growing the count, so the cache has to outlive its
        // users.
        sets.insert(osc.tables());
    }
    EXPECT_EQ(sets.size(), 10u);
    EXPECT_EQ(ov::wt::cachedTableSetCount(), before + 10);
    for (int k = 0; k < 10; ++k) {
        ov::wt::OscWt osc;
        osc.prepare(20000.0 + 1000.0 * k);
        EXPECT_EQ(sets.count(osc.tables()), 1u) << "the ninth and tenth rates are cached too";
    }
    EXPECT_EQ(ov::wt::cachedTableSetCount(), before + 10);
}

TEST(OscWt, PhaseModeAcrossReset) {
    ov::wt::OscWt osc;
    prepared(osc, ov::wt::kWaveSaw, 48000.0, 333.0);
    render(osc, 100);
    const double running = osc.phase();
    // 100 samples at 333 Hz advance the phase by about 0.69. Without this check a phase near 0
    // could make both modes look alike.
    ASSERT_GT(running, 0.1);
    osc.setPhaseMode(1);
    osc.reset();
    EXPECT_EQ(osc.phase(), running) << "FREE keeps its phase";
    osc.setPhaseMode(0);
    osc.reset();
    EXPECT_EQ(osc.phase(), 0.0) << "KEY starts at 0";
}

TEST(OscWt, HardSyncedByAVaMasterRepeatsWithIt) {
    const double rate = 48000.0;
    ov::OscVA master;
    master.prepare(rate);
    master.setFrequency(187.5);  // 256 samples per period
    ov::wt::OscWt slave;
    // The slave's own period is 75 samples, so 256 samples hold about 3.41 cycles. Only the sync
    // can make its output repeat every 256 samples.
    prepared(slave, ov::wt::kWaveSaw, rate, 640.0);
    slave.setSyncMode(1);
    std::vector<float> y(4096);
    const float none[2] = {0.0f, 0.0f};
    float m[2], s[2];
    for (float& v : y) {
        master.process(none, m);
        const float in[2] = {0.0f, m[1]};
        slave.process(in, s);
        v = s[0];
    }
    double worst = 0.0;
    // Starts after four master periods so that the start-up is left out, and stops while i + 256
    // is still inside the buffer.
    for (size_t i = 1024; i + 256 < y.size(); ++i) worst = std::max(worst, std::abs(static_cast<double>(y[i] - y[i + 256])));
    EXPECT_LT(worst, 2e-3);
}

// Synced by a master off the sample grid, the wavetable slave keeps sub-sample timing: hard
// sync repeats with the master, soft sync with two master periods; the rest is alias.
TEST(OscWt, SyncedOutputIsBandLimited) {
    const double rate = 96000.0, master = 1499.3;
    for (int32_t mode : {1, 2}) {
        ov::OscVA m;
        m.prepare(rate);
        m.setFrequency(master);
        ov::wt::OscWt s;
        prepared(s, ov::wt::kWaveSaw, rate, 4053.7);
        s.setSyncMode(mode);
        // The extra 256 samples are skipped as start-up, which leaves exactly 65536 for the
        // transform.
        std::vector<float> y((1 << 16) + 256);
        const float none[2] = {0.0f, 0.0f};
        float a[2], b[2];
        for (float& v : y) {
            m.process(none, a);
            const float in[2] = {0.0f, a[1]};
            s.process(in, b);
            v = b[0];
        }
        // The alias measure treats multiples of f0 as wanted signal. Soft sync repeats every two
        // master periods, so its lines lie 749.65 Hz apart; using the master's frequency would
        // count half of them as alias.
        const double f0 = mode == 1 ? master : master / 2.0;
        const bench::AliasReading r = bench::aliasLevel(bench::spectrum(y, 256, 1 << 16), rate, f0, 20000.0);
        std::printf("[ alias ] wavetable %s sync: %.1f dB\n", mode == 1 ? "hard" : "soft", r.aliasDb());
        EXPECT_LT(r.aliasDb(), -65.0) << mode;
    }
}

TEST(OscWt, WrapsReportTheirFractionalTime) {
    ov::wt::OscWt osc;
    prepared(osc, ov::wt::kWaveSine, 48000.0, 1000.0);
    const float in[2] = {0.0f, 0.0f};
    float out[2];
    int wraps = 0;
    for (int i = 0; i < 48000; ++i) {
        osc.process(in, out);
        ASSERT_GE(out[1], 0.0f);
        ASSERT_LE(out[1], 1.0f);
        // Zero means no wrap in this sample and anything above it is the wrap's time, so counting
        // the non-zero values counts cycles. One second at 1000 Hz gives 1000, give or take one at
        // the ends.
        if (out[1] > 0.0f) ++wraps;
    }
    EXPECT_NEAR(wraps, 1000, 1);
}

TEST(OscWt, SurvivesNanBurstsSilenceAndUnpreparedUse) {
    ov::wt::OscWt idle;
    float out[2];
    const float zero[2] = {0.0f, 0.0f};
    idle.process(zero, out);
    EXPECT_EQ(out[0], 0.0f) << "no tables bound: silence";
    for (int sync = 0; sync < 3; ++sync) {
        ov::wt::OscWt osc;
        // Starts at 0 Hz, so the first ten samples run with a phase that does not advance, in each
        // of the three sync modes.
        prepared(osc, ov::wt::kWaveGlass, 48000.0, 0.0);
        osc.setSyncMode(sync);
        osc.setFmDepth(5.0);
        for (int i = 0; i < 10; ++i) osc.process(zero, out);
        osc.setFrequency(440.0);
        const float nan = std::nanf("");
        // The pairs cover NaN on both inputs, infinities beside valid sync times, and finite
        // values far out of range, including a negative sync time.
        const float bursts[][2] = {{nan, nan}, {INFINITY, 1.0f}, {-INFINITY, 0.5f}, {1e30f, -3.0f}};
        for (const auto& b : bursts) {
            osc.process(b, out);
            ASSERT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
        }
        osc.prepare(96000.0);
        // A NaN held in the phase or a filter would surface only in later samples, so the output
        // is watched for 500 more on silent input. The bound of 3 sits above the table peak of 2.
        for (int i = 0; i < 500; ++i) {
            osc.process(zero, out);
            ASSERT_TRUE(std::isfinite(out[0]));
            ASSERT_LT(std::abs(out[0]), 3.0f);
        }
    }
}

}  // namespace

}  // namespace wavetable_test

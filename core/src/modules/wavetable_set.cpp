/*
 * Builds band-limited single-cycle wavetables from harmonic recipes and shares them between users.
 * buildTables() maps quarter-octave bands to harmonic limits, then fills tables for the limits
 * that no living set already holds: fillSpectrum() gives the lines, synthesise() turns them into
 * samples, and normalisationGain() evens out the level. Sharing has two levels: whole sets are
 * cached by rate, and sets of different rates share the tables of a common limit. Holding and
 * releasing cover the host rate and its double.
 */
#include "modules/wavetable_set.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "dsp/mix64.h"
#include "dsp/rate_cache.h"
#include "modules/fft2048.h"

namespace ov::wt {
namespace {

constexpr double kPi = std::numbers::pi;

// A bell curve that is 1 at centre and about 0.61 one width away.
double bump(double h, double centre, double width) {
    const double d = (h - centre) / width;
    return std::exp(-0.5 * d * d);
}

// A fixed pseudo-random number in [0, 1) for index k < 2^32 (the phase scatter of GLASS and
// METAL): the top 53 bits of the mixed seed.
double scatter(uint64_t k) { return static_cast<double>(mix64(kScatterSeed | k) >> 11) * 0x1p-53; }

bool isPrime(int32_t h) {
    if (h < 2) return false;
    for (int32_t d = 2; d * d <= h; ++d) {
        if (h % d == 0) return false;
    }
    return true;
}

// Sum of amplitude x sin(2 pi h n / 2048 + phase) for h = 1..limit into set.real, through
// the inverse transform: line h goes to bins h and 2048 - h as a conjugate pair.
void synthesise(TableWork& set, int32_t limit) {
    std::fill(set.real.begin(), set.real.end(), 0.0);
    std::fill(set.imaginary.begin(), set.imaginary.end(), 0.0);
    const int32_t top = std::min(limit, kSpectrumLines - 1);
    for (int32_t h = 1; h <= top; ++h) {
        const SpectrumLine& line = set.spectrum[static_cast<size_t>(h)];
        if (line.amplitude == 0.0) continue;
        const double half = 0.5 * line.amplitude;
        // For amplitude 1 and phase 0 the two bins hold -0.5i and +0.5i, whose rotating terms add
        // up to sin(2 pi h n / 2048). The imaginary parts cancel, so the wave ends up in set.real
        // alone.
        set.real[static_cast<size_t>(h)] = half * std::sin(line.phase);
        set.real[static_cast<size_t>(kTableLength - h)] = half * std::sin(line.phase);
        set.imaginary[static_cast<size_t>(h)] = -half * std::cos(line.phase);
        set.imaginary[static_cast<size_t>(kTableLength - h)] = half * std::cos(line.phase);
    }
    fft2048(set.real.data(), set.imaginary.data());
}

// The process-wide cache, one table set per distinct rate.
RateCache<TableSet>& tableSets() {
    static RateCache<TableSet> cache;
    return cache;
}

// Every limit's tables while a set holds them, by limit. The sets are built under their
// cache's lock, but a set may be built alone too (buildTables): the pool has a lock of its own.
struct LimitPool {
    // Guards byLimit. Its weak pointers keep nothing alive, so a limit's tables are freed with the
    // last set that uses them.
    std::mutex mutex;
    std::array<std::weak_ptr<const LimitTables>, kMaxHarmonicLimit + 1> byLimit;
};

LimitPool& limitPool() {
    static LimitPool pool;
    return pool;
}

}  // namespace

void fillSpectrum(int32_t type, Spectrum& spectrum) {
    for (SpectrumLine& line : spectrum) line = {0.0, 0.0};
    for (int32_t h = 1; h < kSpectrumLines; ++h) {
        const double x = h;
        double a = 0.0;
        double p = 0.0;
        switch (type) {
            case kWaveSaw:
                a = 2.0 / (kPi * x);
                // Half a turn of phase flips every sine, which makes the ramp rise from -1 to 1
                // over the cycle.
                p = kPi;
                break;
            case kWaveTri:
                if (h % 2 == 1) {
                    a = 8.0 / (kPi * kPi * x * x);
                    // The sign alternates over the odd harmonics: 1 has phase 0, 3 has pi, 5 has 0
                    // again. This puts the peak of 1 at a quarter cycle.
                    p = ((h - 1) / 2) % 2 == 0 ? 0.0 : kPi;
                }
                break;
            case kWaveSine:
                a = h == 1 ? 1.0 : 0.0;
                break;
            case kWaveFormant:
                a = (0.62 * bump(x, 7.5, 2.6) + bump(x, 3.0, 1.6) + 0.04 + 0.34 * bump(x, 15.0, 5.0)) / x;
                break;
            case kWaveGlass:
                a = 1.0 / std::sqrt(x);
                p = 2.0 * kPi * scatter(static_cast<uint64_t>(h));
                break;
            case kWaveOrgan: {
                // Indexed by harmonic number. Entry 0 is never read because h starts at 1, and
                // harmonics 5 and 7 are silent.
                static constexpr double kDrawbars[9] = {0.0, 1.0, 0.8, 0.5, 0.4, 0.0, 0.25, 0.0, 0.15};
                a = h <= 8 ? kDrawbars[h] : 0.0;
                break;
            }
            case kWaveVowel:
                a = (bump(x, 2.0, 1.2) + 0.03 + 0.45 * bump(x, 10.0, 2.2) + 0.25 * bump(x, 16.0, 3.5)) / x;
                break;
            case kWaveBrass:
                // A saw spectrum raised to 2.6 times around harmonic 5, with a roll-off that
                // halves the level at harmonic 32.
                a = (1.6 * bump(x, 5.0, 3.5) + 1.0) * 2.0 / (kPi * x) / ((x / 32.0) * (x / 32.0) + 1.0);
                p = kPi;
                break;
            case kWaveMetal:
                // Keeps harmonics 1, 2, 4, 6, 9, 11, 14, 16, 19, 20 and so on, an uneven spacing.
                if (h % 5 == 1 || h % 5 == 4 || h % 9 == 2) {
                    a = std::pow(x, -0.6);
                    p = 2.0 * kPi * scatter(static_cast<uint64_t>(h) + kMetalScatterOffset);
                }
                break;
            case kWavePrime:
                // 1 is not a prime, so the fundamental is let in by its own test.
                a = h == 1 ? 1.0 : (isPrime(h) ? std::pow(x, -0.8) : 0.0);
                break;
            case kWaveComb:
                a = 2.0 / (kPi * x) * (h % 4 == 0 ? 0.05 : 1.0);
                p = kPi;
                break;
            default:
                break;
        }
        spectrum[static_cast<size_t>(h)] = {a, p};
    }
}

double normalisationGain(TableWork& set, int32_t type) {
    if (type < kWaveFormant) return 1.0;
    set.real.resize(kTableLength);
    set.imaginary.resize(kTableLength);
    fillSpectrum(type, set.spectrum);
    // Measured once on the full spectrum. buildTables() applies this one gain to every limit of
    // the type, so the level of a harmonic does not change from one band to the next.
    synthesise(set, kSpectrumLines - 1);
    double sumSquares = 0.0;
    double peak = 0.0;
    for (int32_t n = 0; n < kTableLength; ++n) {
        const double v = set.real[static_cast<size_t>(n)];
        sumSquares += v * v;
        peak = std::max(peak, std::abs(v));
    }
    const double rms = std::sqrt(sumSquares / kTableLength);
    if (!(rms > 0.0) || !(peak > 0.0)) return 1.0;
    double gain = (1.0 / std::sqrt(3.0)) / rms;  // the rms of a full-scale saw
    // The peak may reach 2 at most. With an rms of 0.2 and a peak of 1 the gain would be about
    // 2.89, so it is cut to 2.
    if (gain * peak > 2.0) gain = 2.0 / peak;
    return gain;
}

void buildTables(TableSet& set, double rate) {
    if (set.built && set.rate == rate) return;
    set.built = false;
    set.rate = rate;
    // Four bands to the octave: a rate 4 times kLowestBandHz lies two octaves above it and gives
    // 8.
    set.baseBand = 4.0 * std::log2(rate / kLowestBandHz);
    set.limits.clear();
    for (int32_t c = 1; c <= kBands; ++c) {
        // The limit is taken at the band's upper edge: no harmonic of any note in the band
        // reaches the ceiling.
        const double edgeHz = std::exp2(c / 4.0) * kLowestBandHz;
        const auto limit = static_cast<int32_t>(
            std::clamp(std::floor(rate * kHarmonicCeiling / edgeHz), 0.0, static_cast<double>(kMaxHarmonicLimit)));
        // Neighbouring high bands often round to the same limit and then share one table. Limits
        // 3, 2, 2, 1 would give the indices 0, 1, 1, 2 and three distinct limits.
        auto found = std::find(set.limits.begin(), set.limits.end(), limit);
        if (found == set.limits.end()) found = set.limits.insert(set.limits.end(), limit);
        set.bandTable[static_cast<size_t>(c - 1)] = static_cast<int32_t>(found - set.limits.begin());
    }
    set.distinctLimits = static_cast<int32_t>(set.limits.size());
    set.limitTables.assign(static_cast<size_t>(set.distinctLimits), nullptr);

    LimitPool& pool = limitPool();
    {
        // The lock must last until the tables are filled. New entries join the pool while still
        // all zero, and another builder could otherwise pick them up before their samples are
        // written.
        const std::lock_guard<std::mutex> lock(pool.mutex);
        std::vector<std::shared_ptr<LimitTables>> missing;
        for (int32_t j = 0; j < set.distinctLimits; ++j) {
            const int32_t limit = set.limits[static_cast<size_t>(j)];
            // Gives null both for a limit never built and for one whose last set is gone; either
            // way fresh tables are made.
            std::shared_ptr<const LimitTables> held = pool.byLimit[static_cast<size_t>(limit)].lock();
            if (!held) {
                auto fresh = std::make_shared<LimitTables>();
                fresh->limit = limit;
                fresh->points.assign(static_cast<size_t>(kStoredTypes) * kTablePoints, 0.0f);
                missing.push_back(fresh);
                pool.byLimit[static_cast<size_t>(limit)] = fresh;
                held = fresh;
            }
            set.limitTables[static_cast<size_t>(j)] = held;
        }
        if (!missing.empty()) {
            TableWork work;
            work.real.assign(kTableLength, 0.0);
            work.imaginary.assign(kTableLength, 0.0);
            for (int32_t type = 0; type < kWaveTypes; ++type) {
                if (type == kWavePulse) continue;
                const double gain = normalisationGain(work, type);
                // This must come after normalisationGain(), which returns early for the types
                // below kWaveFormant and leaves the previous type's lines in work.spectrum.
                fillSpectrum(type, work.spectrum);
                // Pulse has no stored table, so the types after it move down one slot to leave no
                // gap.
                const int32_t stored = type - (type > kWavePulse ? 1 : 0);
                for (const std::shared_ptr<LimitTables>& tables : missing) {
                    synthesise(work, tables->limit);
                    float* t = tables->points.data() + static_cast<size_t>(stored) * kTablePoints;
                    for (int32_t n = 0; n < kTableLength; ++n)
                        t[n] = static_cast<float>(work.real[static_cast<size_t>(n)] * gain);
                    // The extra last point repeats the first, so a reader interpolating past the
                    // final sample needs no wrap.
                    t[kTableLength] = t[0];
                }
            }
        }
    }
    // These raw pointers stay valid because limitTables in the same set owns the points.
    for (int32_t b = 0; b < kBands; ++b)
        set.bandPoints[static_cast<size_t>(b)] =
            set.limitTables[static_cast<size_t>(set.bandTable[static_cast<size_t>(b)])]->points.data();
    // Set last, so a build that throws partway leaves the set marked unbuilt and the next call
    // starts over.
    set.built = true;
}

namespace {

void buildSet(double rate, TableSet& set) { buildTables(set, rate); }

}  // namespace

const TableSet* tableSetFor(double rate) { return tableSets().get(rate, buildSet); }

int32_t cachedTableSetCount() { return tableSets().size(); }

void holdTableSets(double hostRate) {
    // The same test as in releaseTableSets(), so a rate ignored here is ignored there too and
    // holds stay matched with releases.
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return;
    for (const double rate : {hostRate, 2.0 * hostRate}) tableSets().hold(rate, buildSet);
}

void releaseTableSets(double hostRate) {
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return;
    for (const double rate : {hostRate, 2.0 * hostRate}) tableSets().release(rate);
}

// The two sets of the engine let go of last stay.
void trimTableSets() { tableSets().trim(2); }

void trimTableSetsBesides(double hostRate) { tableSets().trim(0, {hostRate, 2.0 * hostRate}); }

}  // namespace ov::wt

#pragma once
// The wavetable oscillator's band-limited tables: twelve spectra (SAW, PLS, TRI, SIN, FRMNT,
// GLASS, ORGAN, VOWEL, BRASS, METAL, PRIME, COMB), each rendered as single cycles of 2048
// points (plus one repeated point for interpolation) at every harmonic limit the 48
// quarter-octave bands need, so that no harmonic of a note reaches 0.2375 of the sample rate.
// PLS is not stored: the oscillator reads it as the difference of two SAW reads.
//
// A TableSet is built for one sample rate by additive synthesis through the 2048-point inverse
// FFT (11 stored types x D distinct limits, D <= 48: about 3.3 MB and some 400 transforms at
// 48 kHz), and shared by every oscillator of the process. A limit's tables do not depend on the
// rate: the sets share them (LimitTables), so the host rate's set and its double, whose limits
// are the same 37 at 48 kHz, hold one copy, and a set finds the limits another built. tableSetFor keeps one set per rate
// (dsp/rate_cache.h): lookups scan a lock-free list (acquire loads); a missing rate is built
// under a mutex and published with a release store; the sets of rates no engine holds any
// more are freed when an engine lets go of them. Only prepare calls it; the audio path only
// reads a set it already holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov::wt {

inline constexpr int32_t kWaveTypes = 12;
inline constexpr int32_t kStoredTypes = 11;
inline constexpr int32_t kBands = 48;
inline constexpr int32_t kTableLength = 2048;
inline constexpr int32_t kTablePoints = kTableLength + 1;
inline constexpr int32_t kSpectrumLines = 1024;    // index 0 is DC and stays 0
inline constexpr int32_t kMaxHarmonicLimit = 1024;
inline constexpr double kLowestBandHz = 8.175798915643707;  // MIDI note 0
inline constexpr double kHarmonicCeiling = 0.2375;          // of the sample rate
// GLASS and METAL scatter their phases with mix64 of this seed, whose low word takes the
// harmonic number (plus kMetalScatterOffset for METAL).
inline constexpr uint64_t kScatterSeed = 0x5731c0de00000000ull;
inline constexpr uint64_t kMetalScatterOffset = 4096;

enum WaveType : int32_t {
    kWaveSaw = 0, kWavePulse, kWaveTri, kWaveSine, kWaveFormant, kWaveGlass,
    kWaveOrgan, kWaveVowel, kWaveBrass, kWaveMetal, kWavePrime, kWaveComb
};

struct SpectrumLine {
    double amplitude;
    double phase;  // radians; harmonic h contributes amplitude x sin(2 pi h n / 2048 + phase)
};
using Spectrum = std::array<SpectrumLine, kSpectrumLines>;

// The builder's work record: one spectrum and the 2048-point arrays of the transform.
struct TableWork {
    Spectrum spectrum{};
    std::vector<double> real, imaginary;
};

// The tables of one harmonic limit: the 11 stored types, 2049 points each, type after type.
// Shared by every set holding the limit, and freed with the last.
struct LimitTables {
    int32_t limit = 0;
    std::vector<float> points;  // 11 x 2049 values
};

struct TableSet {
    std::vector<std::shared_ptr<const LimitTables>> limitTables;  // D, in the order of limits
    std::vector<int32_t> limits;            // distinct harmonic limits, in the order found
    std::array<int32_t, kBands> bandTable{};  // band -> index into limits
    std::array<const float*, kBands> bandPoints{};  // band -> its limit's first point
    int32_t distinctLimits = 0;             // D
    double rate = 0.0;
    double baseBand = 0.0;                  // 4 log2(rate / 8.1758 Hz)
    bool built = false;

    // First point of the stored table of `type` (any but PLS) for quarter-octave `band`.
    const float* table(int32_t type, int32_t band) const {
        const int32_t stored = type - (type > kWavePulse ? 1 : 0);
        return bandPoints[static_cast<std::size_t>(band)] + static_cast<std::size_t>(stored) * kTablePoints;
    }
};

// Amplitudes and phases of one spectral type (all 1024 lines cleared first).
void fillSpectrum(int32_t type, Spectrum& spectrum);
// Gain that brings types 4..11 to the rms of a full-scale saw (1/sqrt 3), reduced so the peak
// stays within 2; 1 for types 0..3 and for a silent spectrum. Uses the work record.
double normalisationGain(TableWork& work, int32_t type);
// Builds `set` for `rate` (no work when it is built for that rate already), taking the limits'
// tables other sets hold and building the others. Allocates and locks.
void buildTables(TableSet& set, double rate);
// The shared set for `rate` (rounded to 0.01 Hz), built on first request. May allocate and
// lock: prepare only.
const TableSet* tableSetFor(double rate);
// How many distinct-rate sets the process holds.
int32_t cachedTableSetCount();
// An engine's hold on the sets it may run at: the host rate and twice it (the internal rate of
// the higher render qualities, which the audio thread switches to). Builds what is missing:
// message thread only. Release with the same host rate; trim frees the sets of rates that were
// held and no longer are, but for the two let go of last.
void holdTableSets(double hostRate);
void releaseTableSets(double hostRate);
void trimTableSets();
// Frees every set no engine holds but those hostRate's hold would take (before a new rate is
// held, so an engine never builds its sets beside another rate's spares).
void trimTableSetsBesides(double hostRate);

}  // namespace ov::wt

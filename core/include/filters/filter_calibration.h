#pragma once
// Per-sample-rate calibration tables of the filter models. Several models cannot turn a cutoff
// into their per-sample coefficient with a closed formula; instead each reads a table measured
// numerically, once per sample rate, on a linearised model of its own circuit: for a grid of
// target frequencies the table holds the coefficient (and for some models a second quantity)
// that puts the linearised circuit exactly on the target at that rate.
//
// Grid of a table with N columns at rate R: f_i = exp(ln 20 + i/(N-1) (ln(0.45 R) - ln 20)),
// 20 Hz to 0.45 R, logarithmic, both ends included. Entries are doubles, row r column i at
// r N + i. Tables and what a value is:
//   cem3320CalTable, rolandOtaCalTable, ssm2040CalTable  CalTable192x2: row 0 the stage gain
//       g (0..3) that puts the four-stage loop's -180 degree point at f_i, row 1 the feedback
//       per unit of resonance that makes the loop gain 1 at resonance 4
//   diodeCalTable      CalTable160: the stage gain (1e-6..200) that puts the diode ladder's
//                      -3 dB point at f_i
//   sallenKeyCalTable  CalTable160x2: stage gains (1e-6..500) for the -3 dB point of two
//                      low-pass stages (row 0) and of one high-pass stage (row 1)
//   lpgCalTable        CalTable160x2: ln of the vactrol cell resistance (0..ln 1e9 ohm) that
//                      puts the gate's RC network -3 dB at f_i; row 0 plain, row 1 with the
//                      extra 4.7 nF capacitor of the LOWPASS mode
//   combCalTable       CombCalTable: 9 rows x 64 columns of first-order allpass coefficients
//                      (+-0.999) with phase delay 0.2 + 0.225 r samples at f_j
//   svfGainTable       SvfGainTable: 4097 integrator gains min(1, tan(pi f_i / R)) of the OTA
//                      state-variable filter (its grid is log2-spaced, the same points)
//
// Caches: each accessor returns the table of an equal rate (rounded to 0.01 Hz), found without
// a lock, or builds, stores and returns a new one under its kind's mutex (dsp/rate_cache.h).
// Tables are immutable; a table lives while an engine holds its rate (or, never held, until
// the library unloads), so a model reads its table without a lock and an internal-rate switch
// only finds what prepare built. Builds are the only
// heavy work (bisections over complex responses: milliseconds for the kinds of one rate)
// and must happen in prepare, never on the audio thread: ensureCalibrationTables builds every
// kind for a rate and for the rates the engine can switch to without a host prepare (half and
// double). A rate that is not positive and finite gets the zero table.
// Before its first prepare a model points at zeroCalTable<T>() and computes with zeros.
#include <complex>
#include <cstdint>

namespace ov {

template <int Rows, int Columns>
struct CalTable {
    static constexpr int kRows = Rows;
    static constexpr int kColumns = Columns;
    double value[Rows * Columns] = {};

    const double* row(int r) const { return value + r * Columns; }
    double* row(int r) { return value + r * Columns; }
};

using CalTable192x2 = CalTable<2, 192>;
using CalTable160 = CalTable<1, 160>;
using CalTable160x2 = CalTable<2, 160>;
using CombCalTable = CalTable<9, 64>;
using SvfGainTable = CalTable<1, 4097>;

const CalTable192x2* cem3320CalTable(double sampleRate);
const CalTable192x2* rolandOtaCalTable(double sampleRate);
const CalTable192x2* ssm2040CalTable(double sampleRate);
const CalTable160* diodeCalTable(double sampleRate);
const CalTable160x2* sallenKeyCalTable(double sampleRate);
const CalTable160x2* lpgCalTable(double sampleRate);
const CombCalTable* combCalTable(double sampleRate);
const SvfGainTable* svfGainTable(double sampleRate);

// The all-zero table of a kind, read by models that have not been prepared.
template <class Table>
const Table& zeroCalTable() {
    static const Table table{};
    return table;
}

// Builds the tables of every kind for whichever of sampleRate, sampleRate / 2 and
// 2 sampleRate lack them, and the cascade's and PRO 3's also at 4 sampleRate (those models
// read their table at twice their rate when driven hard). Call from a host prepare only: it locks and may allocate (a
// re-prepare at the rate the engine switched to must not call it, see FilterBank::prepare).
void ensureCalibrationTables(double sampleRate);
// True when every kind holds a table for exactly this rate (looks, never builds).
bool calibrationTablesBuilt(double sampleRate);
// An engine's hold on the tables it may read: every kind at half, one, two and four times the
// host rate, and the cascade's and PRO 3's also at eight times it (the internal rate is the
// host rate or twice it, and the bank's switches reach a factor of two around that). Builds
// what is missing: message thread only. Release with the same host rate; trim frees the tables
// of rates that were held and no longer are, but for the last engine's (five per kind).
void holdCalibrationTables(double hostRate);
void releaseCalibrationTables(double hostRate);
void trimCalibrationTables();
// Frees every table no engine holds but those hostRate's hold would take.
void trimCalibrationTablesBesides(double hostRate);
// Tables of all kinds built and not freed.
int32_t cachedCalibrationTableCount();

// The frequency grid shared by the tables and their lookups.
inline constexpr double kCalMinHz = 20.0;
inline constexpr double kCalMaxFraction = 0.45;  // of the sample rate
double calGridFrequency(int column, int columns, double sampleRate);

// A model's view of one 192-point table at its rate.
struct CalLookup {
    const CalTable192x2* table = &zeroCalTable<CalTable192x2>();
    double rate = 0.0;
    double fMin = kCalMinHz;
    double fMax = 0.0;
    double logMin = 0.0;
    double logSpan = 0.0;
};
void bindCalLookup(CalLookup& lookup, const CalTable192x2* table, double rate);

// Where a cutoff falls on an N-column grid: column i (0..N-2) and fraction t (0..1).
struct CalPosition {
    int index;
    double t;
};
// fc is clamped to [fMin, fMax] first; a NaN cutoff reads as fMin.
CalPosition calPosition(double fc, double fMin, double fMax, double logMin, double logSpan, int columns);
// (1 - t) row[i] + t row[i + 1].
inline double calInterpolate(const double* row, CalPosition p) {
    return (1.0 - p.t) * row[p.index] + p.t * row[p.index + 1];
}

// Rows 0 and 1 of a lookup's table at cutoff fc (clamped by calPosition), kept with the cutoff
// they were read at, so an unchanged cutoff costs one compare. A reading whose fc is negative is
// empty; a model empties its readings whenever it binds a table.
struct CalReading {
    double fc = -1.0;
    double row0 = 0.0;
    double row1 = 0.0;
};
inline const CalReading& readCalLookup(const CalLookup& lookup, double fc, CalReading& reading) {
    if (fc != reading.fc) {
        const CalPosition p =
            calPosition(fc, lookup.fMin, lookup.fMax, lookup.logMin, lookup.logSpan, CalTable192x2::kColumns);
        reading = {fc, calInterpolate(lookup.table->row(0), p), calInterpolate(lookup.table->row(1), p)};
    }
    return reading;
}

// Solves the 4x4 complex system m v = rhs in place (rhs becomes v) by Gaussian elimination
// with partial pivoting (largest magnitude in the column). Returns false, leaving rhs
// unspecified, when the largest pivot's magnitude is below 1e-300.
bool solveComplex4(std::complex<double> m[4][4], std::complex<double> rhs[4]);

// Phase delay in samples of the first-order allpass (a + z^-1) / (1 + a z^-1) at w radians
// per sample (w > 0).
double allpassPhaseDelay(double w, double a);

}  // namespace ov

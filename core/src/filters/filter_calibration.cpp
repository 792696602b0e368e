#include "filters/filter_calibration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "dsp/rate_cache.h"

namespace ov {
namespace {

using Complex = std::complex<double>;

constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr int kSearchSteps = 80;
constexpr int kLpgSearchSteps = 90;

// z^-1 on the unit circle at f Hz.
Complex unitDelay(double f, double rate) {
    const double w = 2.0 * std::numbers::pi * f / rate;
    return {std::cos(w), -std::sin(w)};
}

// Bisection on the sign of a residual: the end whose residual has the midpoint's sign moves.
// The lower end's residual is taken once, before the search.
template <class Residual>
double signBisect(double lo, double hi, int steps, Residual residual) {
    const bool lowNegative = residual(lo) < 0.0;
    for (int s = 0; s < steps; ++s) {
        const double mid = 0.5 * (lo + hi);
        if ((residual(mid) < 0.0) == lowNegative) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// ---- 192-point tables: four-stage OTA loops -------------------------------------------------

// Bilinear one-pole stage of gain g and the half-sample average of the loop's unit delay.
Complex onePoleStage(double g, Complex zi) { return g * (1.0 + zi) / (2.0 * (1.0 - zi) + g * (1.0 + zi)); }
Complex halfSampleAverage(Complex zi) { return 0.5 * (1.0 + zi); }

enum class OtaLoop { Cem3320, RolandOta, Ssm2040 };

// The SSM2040's fourth stage runs slightly faster than the other three.
constexpr double kSsm2040LastStageRatio = 1.018609206660137;
// The CEM3320 loop loses a little gain in its feedback buffer.
constexpr double kCem3320LoopGain = 0.9960099401945455;

Complex loopResponse(OtaLoop kind, double g, double f, double rate) {
    const Complex zi = unitDelay(f, rate);
    const Complex h = onePoleStage(g, zi);
    const Complex a = halfSampleAverage(zi);
    switch (kind) {
        case OtaLoop::Cem3320: return kCem3320LoopGain * h * h * h * h * a;
        case OtaLoop::RolandOta: return h * h * h * h * a;
        case OtaLoop::Ssm2040: return h * h * h * onePoleStage(kSsm2040LastStageRatio * g, zi) * a;
    }
    return {};
}

// The loop's phase as the sum of the factors' principal arguments (so it runs past -pi
// without wrapping).
double loopPhase(OtaLoop kind, double g, double f, double rate) {
    const Complex zi = unitDelay(f, rate);
    const double stage = std::arg(onePoleStage(g, zi));
    const double average = std::arg(halfSampleAverage(zi));
    if (kind == OtaLoop::Ssm2040) return 3.0 * stage + std::arg(onePoleStage(kSsm2040LastStageRatio * g, zi)) + average;
    return 4.0 * stage + average;
}

constexpr double kMaxStageGain = 3.0;

void fillOtaLoopTable(OtaLoop kind, double rate, CalTable192x2& table) {
    constexpr double pi = std::numbers::pi;
    constexpr int n = CalTable192x2::kColumns;
    // Where the loop at the largest stage gain crosses -180 degrees: the highest frequency the
    // loop can oscillate at.
    double lo = 1e-6, hi = 0.5 * rate;
    for (int s = 0; s < kSearchSteps; ++s) {
        const double mid = 0.5 * (lo + hi);
        if (loopPhase(kind, kMaxStageGain, mid, rate) > -pi) lo = mid;
        else hi = mid;
    }
    const double fOsc = 0.5 * (lo + hi);

    double* gain = table.row(0);
    double* feedback = table.row(1);
    for (int i = 0; i < n; ++i) {
        const double f = calGridFrequency(i, n, rate);
        double g = kMaxStageGain;
        if (loopPhase(kind, kMaxStageGain, f, rate) >= -pi) {
            double gLo = 1e-9, gHi = kMaxStageGain;
            for (int s = 0; s < kSearchSteps; ++s) {
                const double mid = 0.5 * (gLo + gHi);
                if (loopPhase(kind, mid, f, rate) >= -pi) gHi = mid;
                else gLo = mid;
            }
            g = 0.5 * (gLo + gHi);
        }
        gain[i] = g;
        const double loop = std::abs(loopResponse(kind, g, std::min(fOsc, f), rate));
        feedback[i] = 1.0 / (4.0 * std::max(1e-12, loop));
    }
}

// ---- diode ladder ---------------------------------------------------------------------------

// The linearised diode ladder's output at f for stage gain g: four coupled stages, each
// loading its neighbours, solved as one complex 4x4 system.
double diodeLadderGain(double g, double f, double rate) {
    const Complex zi = unitDelay(f, rate);
    const Complex w = 1.0 + 0.3 * g - 2.0 * zi / (1.0 + zi);
    const Complex c = 0.5 * g * (1.0 + zi);
    Complex m[4][4] = {
        {2.0 * c + w, -c, 0.0, 0.0},
        {-c, 2.0 * c + w, -c, 0.0},
        {0.0, -c, 2.0 * c + w, -c},
        {0.0, 0.0, -c, c + w},
    };
    Complex v[4] = {c, 0.0, 0.0, 0.0};
    if (!solveComplex4(m, v)) return 0.0;
    return std::abs(v[3]);
}

// The ladder's DC gain (independent of g) divided by sqrt 2: the -3 dB level.
constexpr double kDiodeHalfPowerGain = 0.12747323487514425;

void fillDiodeTable(double rate, CalTable160& table) {
    constexpr int n = CalTable160::kColumns;
    for (int i = 0; i < n; ++i) {
        const double f = calGridFrequency(i, n, rate);
        table.value[i] = signBisect(1e-6, 200.0, kSearchSteps,
                                    [&](double g) { return diodeLadderGain(g, f, rate) - kDiodeHalfPowerGain; });
    }
}

// ---- Sallen-Key -----------------------------------------------------------------------------

Complex sallenKeyStage(double g, Complex zi) {
    const double m = g / (1.0 + g);
    return m * (1.0 + zi) / (1.0 + (2.0 * m - 1.0) * zi);
}

void fillSallenKeyTable(double rate, CalTable160x2& table) {
    constexpr int n = CalTable160x2::kColumns;
    for (int i = 0; i < n; ++i) {
        const double f = calGridFrequency(i, n, rate);
        const Complex zi = unitDelay(f, rate);
        table.row(0)[i] = signBisect(1e-6, 500.0, kSearchSteps, [&](double g) {
            const Complex h = sallenKeyStage(g, zi);
            return std::abs(h * h * halfSampleAverage(zi)) - kInvSqrt2;
        });
        table.row(1)[i] = signBisect(1e-6, 500.0, kSearchSteps,
                                     [&](double g) { return std::abs(1.0 - sallenKeyStage(g, zi)) - kInvSqrt2; });
    }
}

// ---- low-pass gate --------------------------------------------------------------------------

// The gate's two-node RC network driven through the cell resistance rc (ohms): C1 at the
// first node with the load Ra, C2 (plus the optional Cb) at the output node; s is the
// bilinear-transformed Laplace variable at the table's rate.
constexpr double kLpgC1 = 1e-9;
constexpr double kLpgC2 = 2.2e-10;
constexpr double kLpgLoad = 5e6;
constexpr double kLpgExtraCap = 4.7e-9;

double lpgRelativeGain(double rc, double extraCap, double f, double rate) {
    const Complex zi = unitDelay(f, rate);
    const Complex s = 2.0 * rate * (1.0 - zi) / (1.0 + zi);
    const Complex h1 = 1.0 / (s * rc * kLpgC1 + 1.0 + rc / kLpgLoad);
    const Complex h = h1 / (s * rc * (kLpgC2 + extraCap) + 2.0 - h1);
    const double dc = kLpgLoad / (2.0 * rc + kLpgLoad);
    return std::abs(h) / dc;
}

void fillLpgTable(double rate, CalTable160x2& table) {
    constexpr int n = CalTable160x2::kColumns;
    const double lnMax = std::log(1e9);
    for (int row = 0; row < 2; ++row) {
        const double extraCap = row == 0 ? 0.0 : kLpgExtraCap;
        for (int i = 0; i < n; ++i) {
            const double f = calGridFrequency(i, n, rate);
            double lo = 0.0, hi = lnMax;
            for (int s = 0; s < kLpgSearchSteps; ++s) {
                const double mid = 0.5 * (lo + hi);
                // Above -3 dB at f: the resistance is still too small.
                if (lpgRelativeGain(std::exp(mid), extraCap, f, rate) > kInvSqrt2) lo = mid;
                else hi = mid;
            }
            table.row(row)[i] = 0.5 * (lo + hi);
        }
    }
}

// ---- comb allpass ---------------------------------------------------------------------------

constexpr double kCombCoefLimit = 0.999;

double combDelayTarget(int row) { return row * 1.8 * 0.125 + 0.2; }

void fillCombTable(double rate, CombCalTable& table) {
    constexpr int n = CombCalTable::kColumns;
    for (int r = 0; r < CombCalTable::kRows; ++r) {
        const double tau = combDelayTarget(r);
        for (int j = 0; j < n; ++j) {
            const double w = 2.0 * std::numbers::pi * calGridFrequency(j, n, rate) / rate;
            auto residual = [&](double a) { return allpassPhaseDelay(w, a) - tau; };
            const double rLo = residual(-kCombCoefLimit);
            const double rHi = residual(kCombCoefLimit);
            double a;
            if ((rLo < 0.0) != (rHi < 0.0)) {
                a = signBisect(-kCombCoefLimit, kCombCoefLimit, kSearchSteps, residual);
            } else {
                // The target delay is out of reach at this frequency: the nearer end.
                a = std::fabs(rLo) < std::fabs(rHi) ? -kCombCoefLimit : kCombCoefLimit;
            }
            table.row(r)[j] = a;
        }
    }
}

// ---- the OTA state-variable filter's integrator gains ----------------------------------------

void fillSvfGainTable(double rate, SvfGainTable& table) {
    constexpr int last = SvfGainTable::kColumns - 1;
    const double log2Min = std::log2(kCalMinHz);
    const double log2Span = std::log2(kCalMaxFraction * rate) - log2Min;
    for (int i = 0; i <= last; ++i) {
        const double f = std::exp2(log2Min + (static_cast<double>(i) / last) * log2Span);
        table.value[i] = std::min(1.0, std::tan(std::numbers::pi * f / rate));
    }
}

// ---- caches ---------------------------------------------------------------------------------

// A rate that cannot be a sample rate gets the zero table rather than a table of NaNs; the
// others are built once per rate and found afterwards without a lock.
template <class Table>
struct CalCache {
    RateCache<Table> tables;

    template <class Fill>
    const Table* get(double sampleRate, Fill fill) {
        if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return &zeroCalTable<Table>();
        return tables.get(sampleRate, fill);
    }
    bool has(double sampleRate) const { return tables.find(sampleRate) != nullptr; }
    template <class Fill>
    void hold(double sampleRate, Fill fill) {
        if (sampleRate > 0.0 && std::isfinite(sampleRate)) tables.hold(sampleRate, fill);
    }
    void release(double sampleRate) {
        if (sampleRate > 0.0 && std::isfinite(sampleRate)) tables.release(sampleRate);
    }
};

CalCache<CalTable192x2>& cem3320Cache() {
    static CalCache<CalTable192x2> cache;
    return cache;
}
CalCache<CalTable192x2>& rolandOtaCache() {
    static CalCache<CalTable192x2> cache;
    return cache;
}
CalCache<CalTable192x2>& ssm2040Cache() {
    static CalCache<CalTable192x2> cache;
    return cache;
}
CalCache<CalTable160>& diodeCache() {
    static CalCache<CalTable160> cache;
    return cache;
}
CalCache<CalTable160x2>& sallenKeyCache() {
    static CalCache<CalTable160x2> cache;
    return cache;
}
CalCache<CalTable160x2>& lpgCache() {
    static CalCache<CalTable160x2> cache;
    return cache;
}
CalCache<CombCalTable>& combCache() {
    static CalCache<CombCalTable> cache;
    return cache;
}
CalCache<SvfGainTable>& svfGainCache() {
    static CalCache<SvfGainTable> cache;
    return cache;
}

void buildAllKinds(double sampleRate) {
    cem3320CalTable(sampleRate);
    rolandOtaCalTable(sampleRate);
    ssm2040CalTable(sampleRate);
    diodeCalTable(sampleRate);
    sallenKeyCalTable(sampleRate);
    lpgCalTable(sampleRate);
    combCalTable(sampleRate);
    svfGainTable(sampleRate);
}

}  // namespace

double calGridFrequency(int column, int columns, double sampleRate) {
    const double logMin = std::log(kCalMinHz);
    const double logMax = std::log(kCalMaxFraction * sampleRate);
    return std::exp(logMin + (static_cast<double>(column) / (columns - 1)) * (logMax - logMin));
}

namespace {

void fillCem3320Table(double r, CalTable192x2& t) { fillOtaLoopTable(OtaLoop::Cem3320, r, t); }
void fillRolandOtaTable(double r, CalTable192x2& t) { fillOtaLoopTable(OtaLoop::RolandOta, r, t); }
void fillSsm2040Table(double r, CalTable192x2& t) { fillOtaLoopTable(OtaLoop::Ssm2040, r, t); }

// op(cache, fill) for every kind.
template <class Op>
void forEveryKind(Op op) {
    op(cem3320Cache(), fillCem3320Table);
    op(rolandOtaCache(), fillRolandOtaTable);
    op(ssm2040Cache(), fillSsm2040Table);
    op(diodeCache(), fillDiodeTable);
    op(sallenKeyCache(), fillSallenKeyTable);
    op(lpgCache(), fillLpgTable);
    op(combCache(), fillCombTable);
    op(svfGainCache(), fillSvfGainTable);
}

constexpr double kHeldFactors[] = {0.5, 1.0, 2.0, 4.0};
constexpr double kHeldDrivenFactor = 8.0;  // the cascade's and PRO 3's twice-rate reads at 4x

}  // namespace

const CalTable192x2* cem3320CalTable(double sampleRate) { return cem3320Cache().get(sampleRate, fillCem3320Table); }
const CalTable192x2* rolandOtaCalTable(double sampleRate) {
    return rolandOtaCache().get(sampleRate, fillRolandOtaTable);
}
const CalTable192x2* ssm2040CalTable(double sampleRate) { return ssm2040Cache().get(sampleRate, fillSsm2040Table); }
const CalTable160* diodeCalTable(double sampleRate) { return diodeCache().get(sampleRate, fillDiodeTable); }
const CalTable160x2* sallenKeyCalTable(double sampleRate) {
    return sallenKeyCache().get(sampleRate, fillSallenKeyTable);
}
const CalTable160x2* lpgCalTable(double sampleRate) { return lpgCache().get(sampleRate, fillLpgTable); }
const CombCalTable* combCalTable(double sampleRate) { return combCache().get(sampleRate, fillCombTable); }
const SvfGainTable* svfGainTable(double sampleRate) { return svfGainCache().get(sampleRate, fillSvfGainTable); }

bool calibrationTablesBuilt(double sampleRate) {
    return cem3320Cache().has(sampleRate) && rolandOtaCache().has(sampleRate) && ssm2040Cache().has(sampleRate) &&
           diodeCache().has(sampleRate) && sallenKeyCache().has(sampleRate) && lpgCache().has(sampleRate) &&
           combCache().has(sampleRate) && svfGainCache().has(sampleRate);
}

void holdCalibrationTables(double hostRate) {
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return;
    for (const double f : kHeldFactors)
        forEveryKind([&](auto& cache, auto fill) { cache.hold(f * hostRate, fill); });
    cem3320Cache().hold(kHeldDrivenFactor * hostRate, fillCem3320Table);
    rolandOtaCache().hold(kHeldDrivenFactor * hostRate, fillRolandOtaTable);
}

void releaseCalibrationTables(double hostRate) {
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return;
    for (const double f : kHeldFactors) forEveryKind([&](auto& cache, auto) { cache.release(f * hostRate); });
    cem3320Cache().release(kHeldDrivenFactor * hostRate);
    rolandOtaCache().release(kHeldDrivenFactor * hostRate);
}

void trimCalibrationTables() {
    // The tables of the engine let go of last stay: one per held factor.
    forEveryKind([](auto& cache, auto) { cache.tables.trim(static_cast<int32_t>(std::size(kHeldFactors)) + 1); });
}

void trimCalibrationTablesBesides(double hostRate) {
    forEveryKind([&](auto& cache, auto) {
        cache.tables.trim(0, {0.5 * hostRate, hostRate, 2.0 * hostRate, 4.0 * hostRate, kHeldDrivenFactor * hostRate});
    });
}

int32_t cachedCalibrationTableCount() {
    int32_t count = 0;
    forEveryKind([&](auto& cache, auto) { count += cache.tables.size(); });
    return count;
}

void ensureCalibrationTables(double sampleRate) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
    // The engine's internal rate is the host rate or twice it, and it switches between the
    // two on the audio thread. sampleRate may be either, so both neighbours are candidates;
    // each cache builds only the rates it lacks (a host that moved from 48 to 96 kHz finds
    // 96 kHz from before but still needs 192 kHz).
    for (const double rate : {sampleRate, 0.5 * sampleRate, 2.0 * sampleRate}) buildAllKinds(rate);
    // The cascade and PRO 3 run at twice their rate when driven hard, reading their table there.
    rolandOtaCalTable(4.0 * sampleRate);
    cem3320CalTable(4.0 * sampleRate);
}

void bindCalLookup(CalLookup& lookup, const CalTable192x2* table, double rate) {
    lookup.table = table;
    lookup.rate = rate;
    lookup.fMin = kCalMinHz;
    lookup.fMax = kCalMaxFraction * rate;
    lookup.logMin = std::log(kCalMinHz);
    lookup.logSpan = std::log(lookup.fMax) - lookup.logMin;
}

CalPosition calPosition(double fc, double fMin, double fMax, double logMin, double logSpan, int columns) {
    if (!(logSpan > 0.0)) return {0, 0.0};
    const double f = fc > fMax ? fMax : (fc > fMin ? fc : fMin);  // NaN -> fMin
    const double p = (std::log(f) - logMin) / logSpan * (columns - 1);
    int i = static_cast<int>(p);
    if (i < 0) i = 0;
    if (i > columns - 2) i = columns - 2;
    return {i, p - i};
}

bool solveComplex4(Complex m[4][4], Complex rhs[4]) {
    constexpr int n = 4;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        double best = std::hypot(m[col][col].real(), m[col][col].imag());
        for (int r = col + 1; r < n; ++r) {
            const double mag = std::hypot(m[r][col].real(), m[r][col].imag());
            if (mag > best) {
                best = mag;
                pivot = r;
            }
        }
        if (!(best >= 1e-300)) return false;
        if (pivot != col) {
            for (int c = 0; c < n; ++c) std::swap(m[col][c], m[pivot][c]);
            std::swap(rhs[col], rhs[pivot]);
        }
        for (int r = col + 1; r < n; ++r) {
            const Complex factor = m[r][col] / m[col][col];
            for (int c = col; c < n; ++c) m[r][c] -= factor * m[col][c];
            rhs[r] -= factor * rhs[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        Complex acc = rhs[r];
        for (int c = r + 1; c < n; ++c) acc -= m[r][c] * rhs[c];
        rhs[r] = acc / m[r][r];
    }
    return true;
}

double allpassPhaseDelay(double w, double a) {
    return -(std::atan2(-std::sin(w), a + std::cos(w)) - std::atan2(-a * std::sin(w), a * std::cos(w) + 1.0)) / w;
}

}  // namespace ov

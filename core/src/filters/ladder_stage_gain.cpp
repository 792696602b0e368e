#include "filters/ladder_stage_gain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/prewarp_tan.h"

namespace ov {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMaxDesignRatio = 0.45;  // fd and fc stay below 0.45 of the processing rate

// The design in long double for fitting: fd/rate for fc/rate = r, and G.
long double designRatio(long double r) {
    const long double pi = 3.141592653589793238462643383279502884L;
    return r * static_cast<long double>(kLadderQuarterTan) / std::tan((pi - pi * r) / 4.0L);
}

long double gainFromDesignRatio(long double fdOverRate) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double t = std::tan(pi * std::min(fdOverRate, static_cast<long double>(kMaxDesignRatio)));
    return t / (1.0L + t);
}

}  // namespace

const double kLadderQuarterTan = std::tan(kPi / 4.0);

LadderStageDesign designLadderStage(double fc, double theta, double rate) {
    const double fMax = kMaxDesignRatio * rate;
    const double piOverRate = kPi / rate;
    // The tangents come as fractions so each formula spends one division.
    const TanFraction quarter = prewarpTanFraction((kPi - fc * piOverRate + theta) / 4.0);
    const double fd = std::clamp(fc * kLadderQuarterTan * quarter.den / quarter.num, 20.0, fMax);
    const TanFraction t = prewarpTanFraction(fd * piOverRate);
    return {fd, t.num / (t.num + t.den)};  // t / (1 + t)
}

double ladderStageGain(double fcOverRate, double rate) { return designLadderStage(fcOverRate * rate, 0.0, rate).g; }

LadderStageGainTable::LadderStageGainTable() {
    // The ratio r* where fd reaches 0.45 rate (the design ratio rises with r): bisection.
    long double lo = 0.01L, hi = kMaxDesignRatio;
    for (int n = 0; n < 200; ++n) {
        const long double mid = 0.5L * (lo + hi);
        (designRatio(mid) < kMaxDesignRatio ? lo : hi) = mid;
    }
    clampLog2Ratio_ = static_cast<double>(std::log2(lo));
    clampedGain_ = static_cast<double>(gainFromDesignRatio(kMaxDesignRatio));
    clampedCell_[0] = clampedGain_;
    // Cells end exactly at the clamp point, so no cell straddles the kink.
    fineLog2Ratio_ = clampLog2Ratio_ - static_cast<double>(kFineCoarseCells) / kCellsPerOctave;
    coarseCells_ = static_cast<int>(std::ceil((fineLog2Ratio_ - kLowestLog2Ratio) * kCellsPerOctave));
    firstLog2Ratio_ = fineLog2Ratio_ - static_cast<double>(coarseCells_) / kCellsPerOctave;
    fit(coarse_, firstLog2Ratio_, coarseCells_, kCellsPerOctave);
    fit(fine_, fineLog2Ratio_, kFineCells, kFineCellsPerOctave);
}

void LadderStageGainTable::fit(std::vector<double>& coefs, double start, int cells, int cellsPerOctave) {
    // Per cell: interpolate G at the six Chebyshev nodes of the cell (in long double), then
    // convert the Newton form to powers of the cell fraction t.
    const long double pi = 3.141592653589793238462643383279502884L;
    coefs.assign(static_cast<size_t>(cells) * 6, 0.0);
    for (int cell = 0; cell < cells; ++cell) {
        long double nodes[6], dd[6];
        for (int k = 0; k < 6; ++k) {
            nodes[k] = 0.5L - 0.5L * std::cos((2 * k + 1) * pi / 12.0L);
            const long double log2Ratio = start + (cell + nodes[k]) / cellsPerOctave;
            dd[k] = gainFromDesignRatio(designRatio(std::exp2(log2Ratio)));
        }
        for (int j = 1; j < 6; ++j)
            for (int k = 5; k >= j; --k) dd[k] = (dd[k] - dd[k - 1]) / (nodes[k] - nodes[k - j]);
        // Horner on the Newton form: p = dd5, then p = p (t - x_k) + dd_k for k = 4..0.
        long double poly[6] = {dd[5], 0, 0, 0, 0, 0};
        for (int k = 4, degree = 0; k >= 0; --k, ++degree) {
            for (int j = degree + 1; j >= 1; --j) poly[j] = poly[j - 1] - nodes[k] * poly[j];
            poly[0] = -nodes[k] * poly[0] + dd[k];
        }
        for (int j = 0; j < 6; ++j) coefs[static_cast<size_t>(cell) * 6 + j] = static_cast<double>(poly[j]);
    }
}

namespace {
// Builds the table while the library loads, before any engine exists.
[[maybe_unused]] const LadderStageGainTable& gLadderStageGainTableAtLoad = LadderStageGainTable::get();
}  // namespace

}  // namespace ov

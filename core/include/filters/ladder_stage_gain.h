#pragma once
// The ladder's one-pole stage gain G as a function of where the cutoff sits in the processing
// band, without thickness. The stages are tuned to the design frequency
//   fd = fc tan(pi/4) / tan((pi - pi fc/rate) / 4), clamped to 20 Hz .. 0.45 rate,
// which puts the loop's -180 degree point on fc with the antiderivative tanh's half-sample
// delay included, and G = t / (1 + t) with t = tan(pi fd / rate). G depends on fc/rate alone.
//
// ladderStageGain evaluates that formula (two tangents, three divisions); LadderStageGainTable
// serves it every sample while an envelope moves the cutoff: a degree-5 polynomial per cell of
// log2(fc/rate) (1/16 octave, 1/128 near the top), fitted at build time to the formula
// evaluated in long double, so the cutoff is read in octaves directly and no exponential,
// tangent or division is left. Relative error below 1e-13 (the tests hold the table and
// ladderStageGain to the design evaluated in long double). Above the point where fd reaches
// 0.45 rate G is constant; below 2^-20 of the rate the table defers to the formula.
//
// Built once when the library loads, read-only afterwards. About 26 KiB, of which a voice
// reads the few cells around its cutoff.
// Cost per lookup: one multiply, one truncation, six loads, a degree-5 polynomial; with a
// cursor still in the cell, four comparisons instead of the truncation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace ov {

// tan(pi/4) as the machine computes it: the design formula's reference slope.
extern const double kLadderQuarterTan;

// The stage design for a cutoff fc (Hz) whose loop must also make up the extra lag theta
// (radians; the thickness low-pass's, 0 without thickness): the design frequency
// fd = fc tan(pi/4) / tan((pi - pi fc/rate + theta) / 4), clamped to 20 Hz .. 0.45 rate, and
// the stage gain G = t / (1 + t), t = tan(pi fd / rate).
struct LadderStageDesign {
    double fd;
    double g;
};
LadderStageDesign designLadderStage(double fc, double theta, double rate);

// G for a cutoff at the fraction fcOverRate of the processing rate (already clamped to
// 20 Hz .. 0.45 rate by the caller), without thickness.
double ladderStageGain(double fcOverRate, double rate);

class LadderStageGainTable {
public:
    // Cell widths: 1/16 octave, and 1/128 octave over the top two and a quarter octaves below
    // the clamp point, where G bends towards its limit and a wide cell would lose digits.
    static constexpr int kCellsPerOctave = 16;
    static constexpr int kFineCellsPerOctave = 128;
    static constexpr int kFineCoarseCells = 36;  // the fine region spans 36 coarse cells
    static constexpr int kFineCells = kFineCoarseCells * (kFineCellsPerOctave / kCellsPerOctave);
    static constexpr double kLowestLog2Ratio = -20.0;

    static const LadderStageGainTable& get() {
        static const LadderStageGainTable table;
        return table;
    }

    // Where a lookup found its cell, kept by the caller between lookups: a cutoff that moves
    // within one cell (as under an envelope, where it moves every sample) is read from that
    // cell again without locating it, which takes the index computation off the path from the
    // cutoff to G. The result is the same either way. A default cursor holds no cell.
    struct Cursor {
        double origin = 0.0;    // log2(fc/rate) where the cell's region starts
        double scale = 0.0;     // the region's cells per octave
        double index = 1.0;     // the cell's index in its region ...
        double next = 0.0;      // ... and the next one's (infinite for a region's last cell)
        double regionLo = 0.0;  // log2(fc/rate) from which ...
        double regionHi = 0.0;  // ... up to which the region applies
        const double* coefs = nullptr;
    };

    // G at log2(fc/rate) = log2Ratio (at most log2 0.45).
    double gain(double log2Ratio, double rate) const {
        Cursor cursor;
        return gain(log2Ratio, rate, cursor);
    }
    double gain(double log2Ratio, double rate, Cursor& cursor) const {
        const double p = (log2Ratio - cursor.origin) * cursor.scale;
        if (log2Ratio >= cursor.regionLo && log2Ratio < cursor.regionHi && p >= cursor.index && p < cursor.next)
            return evaluate(cursor.coefs, p - cursor.index);
        return locate(log2Ratio, rate, cursor);
    }

    // log2(fc/rate) from which the design frequency is clamped and G no longer moves.
    double clampLog2Ratio() const { return clampLog2Ratio_; }

private:
    LadderStageGainTable();
    static void fit(std::vector<double>& coefs, double start, int cells, int cellsPerOctave);

    // The cell polynomial at fraction t.
    static double evaluate(const double* c, double t) {
        const double t2 = t * t;
        return (c[0] + t * c[1]) + t2 * ((c[2] + t * c[3]) + t2 * (c[4] + t * c[5]));
    }

    // Finds the cell of log2Ratio, points the cursor at it and evaluates it.
    double locate(double log2Ratio, double rate, Cursor& cursor) const {
        constexpr double kNone = std::numeric_limits<double>::infinity();
        if (log2Ratio >= clampLog2Ratio_) {
            // G is constant from the clamp point on: a cell holding only that value.
            cursor = {clampLog2Ratio_, 0.0, 0.0, kNone, clampLog2Ratio_, kNone, clampedCell_};
            return clampedGain_;
        }
        // A ratio an ulp below a region's end can round to the end of its last cell: the cell
        // index is capped there (t then sits at 1).
        if (log2Ratio >= fineLog2Ratio_) {
            const double p = (log2Ratio - fineLog2Ratio_) * kFineCellsPerOctave;
            const int i = std::min(static_cast<int>(p), kFineCells - 1);
            cursor = {fineLog2Ratio_, static_cast<double>(kFineCellsPerOctave), static_cast<double>(i),
                      i + 1 < kFineCells ? i + 1.0 : kNone, fineLog2Ratio_, clampLog2Ratio_,
                      &fine_[static_cast<size_t>(i) * 6]};
            return evaluate(cursor.coefs, p - i);
        }
        const double p = (log2Ratio - firstLog2Ratio_) * kCellsPerOctave;
        if (!(p >= 0.0)) return ladderStageGain(std::exp2(log2Ratio), rate);
        const int i = std::min(static_cast<int>(p), coarseCells_ - 1);
        cursor = {firstLog2Ratio_, static_cast<double>(kCellsPerOctave), static_cast<double>(i),
                  i + 1 < coarseCells_ ? i + 1.0 : kNone, -kNone, fineLog2Ratio_, &coarse_[static_cast<size_t>(i) * 6]};
        return evaluate(cursor.coefs, p - i);
    }

    double clampLog2Ratio_ = 0.0;
    double clampedGain_ = 0.0;
    double fineLog2Ratio_ = 0.0;
    double firstLog2Ratio_ = 0.0;
    int coarseCells_ = 0;
    std::vector<double> coarse_;  // six coefficients per cell, lowest power of t first
    std::vector<double> fine_;
    double clampedCell_[6] = {};  // G beyond the clamp point as a cell: clampedGain_, then zeros
};

}  // namespace ov

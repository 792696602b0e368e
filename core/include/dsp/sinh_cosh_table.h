#pragma once
// sinh x, cosh x and cosh x - 1 on a grid of 1024 points per unit over [0, 20], for the
// diode-pair and transistor solvers of the effects (currents like Is sinh(v / Vt) and their
// antiderivatives).
//
// Entry i holds (sinh x, cosh x, 2 sinh^2(x/2)) at x = i / 1024, i = 0..20480, computed in
// double; the third column is cosh x - 1 without the cancellation near 0. Readers interpolate
// linearly (relative error at most h^2/8 = 1.2e-7 for sinh and cosh); below 0.0625 a Taylor
// series is used. Arguments are magnitudes: the solvers clamp to 20 themselves and continue
// linearly beyond; a larger argument extrapolates the last interval.
//
// Built once when the library loads, read-only afterwards from any thread. Size 480 KiB.
// Cost per lookup: one multiply, one floor, two 16-byte loads (and two 8-byte ones for cosh - 1),
// three lerps.
#include <cmath>

namespace ov {

struct SinhCosh {
    double sinh;
    double cosh;
    double coshMinus1;
};

struct SinhCoshPair {
    double sinh;
    double cosh;
};

class SinhCoshTable {
public:
    static constexpr int kPointsPerUnit = 1024;
    static constexpr int kSize = 20 * kPointsPerUnit + 1;
    static constexpr double kSeriesLimit = 0.0625;

    static const SinhCoshTable& get() {
        static const SinhCoshTable table;
        return table;
    }

    // x >= 0 by contract. A negative argument is taken by magnitude (sinh gets the sign back),
    // so a caller's slip cannot index outside the table; NaN gives NaN.
    SinhCosh lookup(double x) const {
        const double ax = std::fabs(x);
        if (ax < kSeriesLimit) {
            const SeriesTerms e = series(x);
            return {e.sinh, 1.0 + e.coshMinus1, e.coshMinus1};
        }
        // The last interval (20479, 20480) also serves x = 20 and beyond; the compare keeps a
        // NaN on a valid index (the fraction then carries it into the result).
        const double p = ax * kPointsPerUnit;
        const int i = p < kLastInterval ? static_cast<int>(p) : kLastInterval;  // floor: p >= 0
        const double t = p - i;
        const SinhCoshPair* e = pairs_ + i;
        const double s = e[0].sinh + t * (e[1].sinh - e[0].sinh);
        return {std::copysign(s, x), e[0].cosh + t * (e[1].cosh - e[0].cosh),
                coshMinus1_[i] + t * (coshMinus1_[i + 1] - coshMinus1_[i])};
    }

    // The series below kSeriesLimit, sinh x and cosh x - 1 (u = x^2):
    //   sinh x     = x + x u ((1/3! + u/5!) + u^2 (1/7! + u/9!))
    //   cosh x - 1 = (u/2! + u^2 (1/4! + u/6!)) + u^4 (1/8! + u/10!)
    // with the terms in pairs beside each other rather than nested one in the next, so a solver
    // waiting on the read (the diode nodes start each step from the last one's sinh and cosh)
    // waits on about two thirds of the nested form's dependent operations. The two-lane reads
    // take these operations in this order.
    struct SeriesTerms {
        double sinh;
        double coshMinus1;
    };
    static SeriesTerms series(double x) {
        const double u = x * x;
        const double u2 = u * u;
        const double u4 = u2 * u2;
        const double sinhTail = (1.0 / 6.0 + u * (1.0 / 120.0)) + u2 * (1.0 / 5040.0 + u * (1.0 / 362880.0));
        const double cm1 = (0.5 * u + u2 * (1.0 / 24.0 + u * (1.0 / 720.0))) + u4 * (1.0 / 40320.0 + u * (1.0 / 3628800.0));
        return {x + (x * u) * sinhTail, cm1};
    }

    SinhCosh entry(int i) const { return {pairs_[i].sinh, pairs_[i].cosh, coshMinus1_[i]}; }
    // Entry i's sinh and cosh side by side (entry i + 1's follow), for readers of both alone.
    const SinhCoshPair* pairAt(int i) const { return pairs_ + i; }

private:
    static constexpr int kLastInterval = kSize - 2;

    SinhCoshTable();

    // The sinh and cosh that the diode solvers read together, four entries to a cache line (the
    // pairs start on a line), and cosh - 1 apart: a solve whose argument sweeps the grid touches
    // two thirds of the lines it would with the three columns interleaved.
    alignas(64) SinhCoshPair pairs_[kSize];
    double coshMinus1_[kSize];
};

}  // namespace ov

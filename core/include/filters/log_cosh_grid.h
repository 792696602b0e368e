#pragma once
// ov::LogCoshGrid: log cosh x and its slope tanh x from a coarse grid, for the antiderivative
// anti-aliased tanh of the ladder and the OTA state-variable filter. 5121 points x_i = i/256
// over [0, 20], each holding (log cosh x_i, tanh x_i). Between points the value is the cubic
// Hermite interpolant of log cosh with the tanh column as its slopes, and the slope returned is
// that interpolant's own derivative, so value and slope are exactly consistent (the Newton
// solvers need F' to be the derivative of F, not a separately rounded tanh). Beyond 20 the
// forms are exact: |x| - ln 2 and +-1.
//
// The points are stored per cell, both ends together with the cell's quintic coefficients (for
// evalExact), 64 bytes aligned: an evaluation of either kind reads one cache line.
//
// Built once on first use (thread-safe static), read-only afterwards. 320 KiB.
// Cost per evaluation: one truncation, one cache line, a cubic or quintic and its derivative.
#include <cmath>
#include <numbers>

#include "dsp/double_lanes.h"

#if defined(OV_DOUBLE_LANES)
#define OV_LOG_COSH_LANES 1
#else
#define OV_LOG_COSH_LANES 0
#endif

namespace ov {

struct LogCoshAndSlope {
    double value;  // log cosh x
    double slope;  // d/dx of value, ~tanh x
};

// The cubic Hermite interpolant on one grid interval [x_i, x_i + 1/kPointsPerUnit] through the
// values y0, y1 with slopes m0, m1 (per unit of x), at fraction t of the interval, and its
// derivative with respect to x. Written as y0 + c1 t + c2 t^2 + c3 t^3 summed in two halves, so
// the chain from t to the result is short and the derivative shares the coefficients.
template <int kPointsPerUnit>
inline LogCoshAndSlope hermiteLogCosh(double y0, double y1, double m0, double m1, double t) {
    constexpr double h = 1.0 / kPointsPerUnit;
    const double dy = y1 - y0;
    const double c2 = 3.0 * dy - h * (2.0 * m0 + m1);
    const double c3 = h * (m0 + m1) - 2.0 * dy;
    const double tc3 = t * c3;
    const double value = (y0 + t * (h * m0)) + (t * t) * (c2 + tc3);
    const double slope = m0 + (t * kPointsPerUnit) * (2.0 * c2 + 3.0 * tc3);
    return {value, slope};
}

#if OV_LOG_COSH_LANES
// log cosh and its slope for two arguments in the lanes of SSE2 registers (lane 0 the first).
struct LogCoshLanes {
    __m128d value;
    __m128d slope;
};
#endif

class LogCoshGrid {
public:
    static constexpr int kPointsPerUnit = 256;
    static constexpr double kLimit = 20.0;
    static constexpr int kSize = 20 * kPointsPerUnit + 1;

    static const LogCoshGrid& get() {
        static const LogCoshGrid grid;
        return grid;
    }

    LogCoshAndSlope eval(double x) const {
        const double ax = std::fabs(x);
        if (!(ax < kLimit)) return {ax - std::numbers::ln2, std::copysign(1.0, x)};
        const double p = ax * kPointsPerUnit;
        const int i = static_cast<int>(p);
        const Cell& c = cells_[i];
        const LogCoshAndSlope f = hermiteLogCosh<kPointsPerUnit>(c.logCosh0, c.logCosh1, c.tanh0, c.tanh1, p - i);
        return {f.value, std::copysign(f.slope, x)};
    }
    double value(double x) const { return eval(x).value; }

    // log cosh x and tanh x from the same points: the quintic Hermite interpolant, which also
    // matches the second derivative of log cosh, 1 - tanh^2, at both ends of the interval; the
    // slope is its derivative. The value is within 6e-16 per unit of |x| (a few ulp); the slope
    // within 3e-13 up to |x| = 2 and about 2e-12 beyond, the rounding of the grid's values divided by
    // the cell width. In the first cell the error vanishes like x^3 (below 1e-9 x^3), so ratios
    // of small differences keep their relative accuracy. From |x| = 20 on: |x| - ln 2 and +-1.
    // Cost: about 20 flops on coefficients stored with the cell.
    LogCoshAndSlope evalExact(double x) const {
        const double ax = std::fabs(x);
        if (!(ax < kLimit)) return {ax - std::numbers::ln2, std::copysign(1.0, x)};
        const double p = ax * kPointsPerUnit;
        const int i = static_cast<int>(p);
        const double t = p - i;
        const Cell& c = cells_[i];
        // p(t) = y0 + c1 t + c2 t^2 + c3 t^3 + c4 t^4 + c5 t^5; c1 = tanh0 / kPointsPerUnit (exact).
        const double c1 = c.tanh0 * (1.0 / kPointsPerUnit);
        const double t2 = t * t;
        const double value = (c.logCosh0 + t * c1) + t2 * ((c.c2 + t * c.c3) + t2 * (c.c4 + t * c.c5));
        const double slope =
            c.tanh0 + kPointsPerUnit * t * ((2.0 * c.c2 + 3.0 * t * c.c3) + t2 * (4.0 * c.c4 + 5.0 * t * c.c5));
        return {value, std::copysign(slope, x)};
    }

#if OV_LOG_COSH_LANES
    // eval and evalExact for two arguments at once: each lane takes the same operations in the
    // same order as the one-argument form, so each lane's result has the same bits (a NaN
    // argument included). The cells are read one per lane; the arithmetic runs in the lanes.
    LogCoshLanes evalLanes(__m128d x) const {
        const Lookup at = lookup(x);
        const auto [y0, m0] = fieldPair(at, &Cell::logCosh0);
        const auto [y1, m1] = fieldPair(at, &Cell::logCosh1);
        // hermiteLogCosh in lanes.
        const __m128d h = _mm_set1_pd(1.0 / kPointsPerUnit);
        const __m128d t = at.t;
        const __m128d dy = _mm_sub_pd(y1, y0);
        const __m128d c2 = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(3.0), dy),
                                      _mm_mul_pd(h, _mm_add_pd(_mm_mul_pd(_mm_set1_pd(2.0), m0), m1)));
        const __m128d c3 = _mm_sub_pd(_mm_mul_pd(h, _mm_add_pd(m0, m1)), _mm_mul_pd(_mm_set1_pd(2.0), dy));
        const __m128d tc3 = _mm_mul_pd(t, c3);
        const __m128d value = _mm_add_pd(_mm_add_pd(y0, _mm_mul_pd(t, _mm_mul_pd(h, m0))),
                                         _mm_mul_pd(_mm_mul_pd(t, t), _mm_add_pd(c2, tc3)));
        const __m128d slope = _mm_add_pd(
            m0, _mm_mul_pd(_mm_mul_pd(t, _mm_set1_pd(kPointsPerUnit)),
                           _mm_add_pd(_mm_mul_pd(_mm_set1_pd(2.0), c2), _mm_mul_pd(_mm_set1_pd(3.0), tc3))));
        return finish(x, at, value, slope);
    }
    LogCoshLanes evalExactLanes(__m128d x) const {
        const Lookup at = lookup(x);
        const auto [y0, m0] = fieldPair(at, &Cell::logCosh0);
        const auto [c2, c3] = fieldPair(at, &Cell::c2);
        const auto [c4, c5] = fieldPair(at, &Cell::c4);
        const __m128d t = at.t;
        const __m128d c1 = _mm_mul_pd(m0, _mm_set1_pd(1.0 / kPointsPerUnit));
        const __m128d t2 = _mm_mul_pd(t, t);
        const __m128d value = _mm_add_pd(
            _mm_add_pd(y0, _mm_mul_pd(t, c1)),
            _mm_mul_pd(t2, _mm_add_pd(_mm_add_pd(c2, _mm_mul_pd(t, c3)), _mm_mul_pd(t2, _mm_add_pd(c4, _mm_mul_pd(t, c5))))));
        const __m128d odd = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(2.0), c2),
                                       _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(3.0), t), c3));
        const __m128d even = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(4.0), c4),
                                        _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(5.0), t), c5));
        const __m128d slope =
            _mm_add_pd(m0, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(kPointsPerUnit), t), _mm_add_pd(odd, _mm_mul_pd(t2, even))));
        return finish(x, at, value, slope);
    }
#endif

private:
    LogCoshGrid();

    // One grid interval [x_i, x_i+1]: log cosh and tanh at both ends, and the coefficients c2..c5
    // of the quintic in the cell fraction t that also matches 1 - tanh^2 at both ends.
    struct alignas(64) Cell {
        double logCosh0, tanh0;
        double c2, c3, c4, c5;
        double logCosh1, tanh1;
    };
    Cell cells_[kSize - 1];

#if OV_LOG_COSH_LANES
    // The cell of each lane's |x| and the fraction t in it; a lane at or beyond the limit, or
    // NaN, reads cell 0 at t = 0 and is replaced by the far forms in finish.
    struct Lookup {
        __m128d magnitude, inside, t;
        int first, second;
    };
    static Lookup lookup(__m128d x) {
        const __m128d ax = absLanes(x);
        const __m128d inside = _mm_cmplt_pd(ax, _mm_set1_pd(kLimit));
        const __m128d p = _mm_mul_pd(_mm_and_pd(ax, inside), _mm_set1_pd(kPointsPerUnit));
        const __m128i i = _mm_cvttpd_epi32(p);
        const __m128d t = _mm_sub_pd(p, _mm_cvtepi32_pd(i));
        return {ax, inside, t, _mm_cvtsi128_si32(i), _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1))};
    }
    // A cell's field and the one after it (16 bytes aligned), in lanes: the field of each lane's
    // cell, then the next field of each.
    struct FieldLanes {
        __m128d field, next;
    };
    FieldLanes fieldPair(const Lookup& at, const double Cell::* field) const {
        const __m128d a = _mm_load_pd(&(cells_[at.first].*field));
        const __m128d b = _mm_load_pd(&(cells_[at.second].*field));
        return {_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b)};
    }
    // The far forms where a lane is outside, and the slope given x's sign.
    static LogCoshLanes finish(__m128d x, const Lookup& at, __m128d value, __m128d slope) {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d far = _mm_sub_pd(at.magnitude, _mm_set1_pd(std::numbers::ln2));
        const __m128d v = selectLanes(at.inside, value, far);
        const __m128d s = selectLanes(at.inside, slope, _mm_set1_pd(1.0));
        return {v, _mm_or_pd(_mm_andnot_pd(sign, s), _mm_and_pd(sign, x))};
    }
#endif
};

}  // namespace ov

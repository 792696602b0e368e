#pragma once
// The transcendental functions of the pedal circuits, from the engine's load-time tables or,
// in exact-math mode, from the standard library (to measure what the tables cost in accuracy).
//
//   exp        e^x and its slope: 0 at or below -32, the table (linear, 1024 points per unit)
//              below 24, the tangent at 24 from there on (value e^24 (x - 23), slope e^24), so
//              a Newton solver never meets an overflow
//   sinhCosh   sinh, cosh and cosh - 1 of x >= 0 (series below 0.0625, linear table to 20,
//              the last interval extrapolated beyond)
//   tanh, logCosh   cubic Hermite tables (series below 0.0625, exact forms from 20)
//   sinhLinear sinh(t) continued on its tangent beyond |t| = 20 (the diode pairs' law), with
//              its slope
//   adaaTanh   the first-order antiderivative clipper c tanh(v / c) between the previous input
//              and the new one
//
// Exact mode replaces every table read by the library function (cosh - 1 as 2 sinh^2(x/2)) and,
// when counting is on, counts those calls. One instance per pedal; the circuits are handed it.
// Cost per call: one or two table reads (tables), or one library call (exact mode).
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/double_lanes.h"
#include "dsp/exp_table.h"
#include "dsp/sinh_cosh_table.h"
#include "dsp/tanh_log_cosh_table.h"

namespace ov {

class StompMath {
public:
    static constexpr double kSinhCoshLimit = 20.0;
    // sinh 20 and cosh 20 are the same double.
    static constexpr double kSinhCosh20 = 242582597.70489514;

    // Exact mode: library functions instead of the tables; counting: exactCalls() counts them.
    void setExact(bool exact, bool countCalls) {
        exact_ = exact;
        count_ = countCalls;
        calls_ = 0;
    }
    bool exact() const { return exact_; }
    uint64_t exactCalls() const { return calls_; }

    ValueSlope exp(double x) {
        if (!exact_) return exp_.expWithSlope(x);
        counted();
        if (x <= ExpTable::kLow) return {0.0, 0.0};
        if (x < ExpTable::kHigh) {
            const double v = std::exp(x);
            return {v, v};
        }
        return {kExp24 * (1.0 + (x - ExpTable::kHigh)), kExp24};
    }

    SinhCosh sinhCosh(double x) {
        if (!exact_) return sinhCosh_.lookup(x);
        counted();
        const double h = std::sinh(0.5 * x);
        return {std::sinh(x), std::cosh(x), 2.0 * h * h};
    }

    double tanh(double x) {
        if (!exact_) return tanhLogCosh_.tanh(x);
        counted();
        return std::tanh(x);
    }

    double logCosh(double x) {
        if (!exact_) return tanhLogCosh_.logCosh(x);
        counted();
        return ov::logCosh(x);
    }

    // sinh t for |t| <= 20, sinh 20 + cosh 20 (|t| - 20) with the sign of t beyond; the slope
    // is cosh t, or cosh 20 beyond.
    ValueSlope sinhLinear(double t) { return sinhLinearOf(t, [this](double x) { return sinhCosh(x); }); }

    // Mean of c tanh(v / c) over the step from the previous input b to the new input a:
    // c^2 (log cosh(a/c) - log cosh(b/c)) / (a - b), or c tanh at the midpoint when the two are
    // within 1e-6. Bounded by c in magnitude; half a sample of delay.
    double adaaTanh(double a, double b, double c) {
        const double d = a - b;
        const double ic = 1.0 / c;
        if (std::fabs(d) > kAdaaTolerance) return c * c * (logCosh(a * ic) - logCosh(b * ic)) / d;
        return c * tanh(0.5 * (a + b) * ic);
    }

    static constexpr double kAdaaTolerance = 1e-6;

    // sinhLinear over a given sinh / cosh (the tables' or the library's).
    template <class SinhCoshOf>
    static ValueSlope sinhLinearOf(double t, SinhCoshOf&& sinhCoshOf) {
        const double at = std::fabs(t);
        if (at <= kSinhCoshLimit) {
            const SinhCosh sc = sinhCoshOf(at);
            return {std::copysign(sc.sinh, t), sc.cosh};
        }
        return {std::copysign(kSinhCosh20 * (1.0 + (at - kSinhCoshLimit)), t), kSinhCosh20};
    }

private:
    void counted() {
        if (count_) ++calls_;
    }

    const ExpTable& exp_ = ExpTable::get();
    const SinhCoshTable& sinhCosh_ = SinhCoshTable::get();
    const TanhLogCoshTable& tanhLogCosh_ = TanhLogCoshTable::get();
    bool exact_ = false;
    bool count_ = false;
    uint64_t calls_ = 0;
};

// StompMath known to be in table mode, for a circuit's per-sample code chosen once per base-rate
// sample: the same table reads, without the mode test in every call.
class StompTableMath {
public:
    static constexpr bool exact() { return false; }
    SinhCosh sinhCosh(double x) const { return sinhCosh_.lookup(x); }
    double tanh(double x) const { return tanhLogCosh_.tanh(x); }
    double logCosh(double x) const { return tanhLogCosh_.logCosh(x); }
    ValueSlope sinhLinear(double t) const {
        return StompMath::sinhLinearOf(t, [this](double x) { return sinhCosh(x); });
    }

#if defined(OV_DOUBLE_LANES)
    // sinhLinear and logCosh of the two lanes of a register, for circuits stepped in pairs: each
    // lane takes the one-argument read's operations in its order (the table position found in
    // both lanes, a cell read per lane, the interpolation, the series and the far form in packed
    // doubles, each kept by a mask where the one-argument read would branch to it), so each lane
    // holds the same bits.
    struct ValueSlopeLanes {
        __m128d value;
        __m128d slope;
    };

    // c[0] + u (c[1] + u (c[2] + ... + u c[N - 1])) per lane, nested as the tables' series are
    // written; with Minus each + is a -.
    template <bool Minus, int N>
    static __m128d nestedLanes(__m128d u, const double (&c)[N]) {
        __m128d r = _mm_mul_pd(u, _mm_set1_pd(c[N - 1]));
        for (int k = N - 2;; --k) {
            r = Minus ? _mm_sub_pd(_mm_set1_pd(c[k]), r) : _mm_add_pd(_mm_set1_pd(c[k]), r);
            if (k == 0) return r;
            r = _mm_mul_pd(u, r);
        }
    }

    // The tanh / log-cosh grid's cells i and i + 1 of each lane, gathered per column.
    struct TanhLogCoshLanes {
        __m128d tanh0, logCosh0, tanh1, logCosh1;
    };
    TanhLogCoshLanes tanhLogCoshCells(__m128i i) const {
        const TanhLogCoshTable::Entry* ea = &tanhLogCosh_.entry(_mm_cvtsi128_si32(i));
        const TanhLogCoshTable::Entry* eb = &tanhLogCosh_.entry(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)));
        const __m128d a0 = _mm_loadu_pd(&ea[0].tanh);
        const __m128d b0 = _mm_loadu_pd(&eb[0].tanh);
        const __m128d a1 = _mm_loadu_pd(&ea[1].tanh);
        const __m128d b1 = _mm_loadu_pd(&eb[1].tanh);
        return {_mm_unpacklo_pd(a0, b0), _mm_unpackhi_pd(a0, b0), _mm_unpacklo_pd(a1, b1), _mm_unpackhi_pd(a1, b1)};
    }

    // The grid's cubic Hermite between y0 and y1 with slopes m0 and m1 (per unit) at fraction t
    // of the step h = 1 / 1024, in the table's order of operations.
    static __m128d hermiteLanes(__m128d y0, __m128d y1, __m128d m0, __m128d m1, __m128d t) {
        const __m128d h = _mm_set1_pd(1.0 / TanhLogCoshTable::kPointsPerUnit);
        const __m128d dy = _mm_sub_pd(y1, y0);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d inner = _mm_add_pd(
            _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(3.0), dy), _mm_mul_pd(h, _mm_add_pd(_mm_mul_pd(two, m0), m1))),
            _mm_mul_pd(t, _mm_sub_pd(_mm_mul_pd(h, _mm_add_pd(m0, m1)), _mm_mul_pd(two, dy))));
        return _mm_add_pd(y0, _mm_mul_pd(t, _mm_add_pd(_mm_mul_pd(h, m0), _mm_mul_pd(t, inner))));
    }

    ValueSlopeLanes sinhLinearLanes(__m128d t) const {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d at = _mm_andnot_pd(sign, t);
        const __m128d series = _mm_cmplt_pd(at, _mm_set1_pd(SinhCoshTable::kSeriesLimit));
        const int inSeries = _mm_movemask_pd(series);
        __m128d sh = _mm_setzero_pd(), ch = _mm_setzero_pd();
        if (inSeries != 3) {
            // The grid (its last interval also stands for the lanes outside it, which other forms
            // replace, so every read stays on the table).
            constexpr double kLastInterval = SinhCoshTable::kSize - 2;
            const __m128d p = _mm_mul_pd(at, _mm_set1_pd(SinhCoshTable::kPointsPerUnit));
            const __m128d clamped =
                selectLanes(_mm_cmplt_pd(p, _mm_set1_pd(kLastInterval)), p, _mm_set1_pd(kLastInterval));
            const __m128i i = _mm_cvttpd_epi32(clamped);
            const __m128d f = _mm_sub_pd(p, _mm_cvtepi32_pd(i));
            const SinhCoshPair* ea = sinhCosh_.pairAt(_mm_cvtsi128_si32(i));
            const SinhCoshPair* eb = sinhCosh_.pairAt(_mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1)));
            // Per lane (sinh, cosh) = e0 + f (e1 - e0), then the lanes' sinh and cosh gathered.
            const __m128d a0 = _mm_loadu_pd(&ea[0].sinh);
            const __m128d b0 = _mm_loadu_pd(&eb[0].sinh);
            const __m128d ra =
                _mm_add_pd(a0, _mm_mul_pd(_mm_unpacklo_pd(f, f), _mm_sub_pd(_mm_loadu_pd(&ea[1].sinh), a0)));
            const __m128d rb =
                _mm_add_pd(b0, _mm_mul_pd(_mm_unpackhi_pd(f, f), _mm_sub_pd(_mm_loadu_pd(&eb[1].sinh), b0)));
            sh = _mm_unpacklo_pd(ra, rb);
            ch = _mm_unpackhi_pd(ra, rb);
        }
        if (inSeries != 0) {
            // SinhCoshTable::series in its order.
            const auto pair = [](__m128d a, __m128d b, __m128d u) { return _mm_add_pd(a, _mm_mul_pd(u, b)); };
            const __m128d u = _mm_mul_pd(at, at);
            const __m128d u2 = _mm_mul_pd(u, u);
            const __m128d u4 = _mm_mul_pd(u2, u2);
            const __m128d sinhTail =
                _mm_add_pd(pair(_mm_set1_pd(1.0 / 6.0), _mm_set1_pd(1.0 / 120.0), u),
                           _mm_mul_pd(u2, pair(_mm_set1_pd(1.0 / 5040.0), _mm_set1_pd(1.0 / 362880.0), u)));
            const __m128d s = _mm_add_pd(at, _mm_mul_pd(_mm_mul_pd(at, u), sinhTail));
            const __m128d cm1 = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(_mm_set1_pd(0.5), u),
                           _mm_mul_pd(u2, pair(_mm_set1_pd(1.0 / 24.0), _mm_set1_pd(1.0 / 720.0), u))),
                _mm_mul_pd(u4, pair(_mm_set1_pd(1.0 / 40320.0), _mm_set1_pd(1.0 / 3628800.0), u)));
            const __m128d c = _mm_add_pd(_mm_set1_pd(1.0), cm1);
            if (inSeries == 3) return {_mm_or_pd(s, _mm_and_pd(sign, t)), c};  // (s >= 0)
            sh = selectLanes(series, s, sh);
            ch = selectLanes(series, c, ch);
        }
        // Beyond the grid (and NaN): the tangent at 20.
        const __m128d far = _mm_cmpnle_pd(at, _mm_set1_pd(StompMath::kSinhCoshLimit));
        if (_mm_movemask_pd(far) != 0) {
            const __m128d c20 = _mm_set1_pd(StompMath::kSinhCosh20);
            const __m128d line = _mm_mul_pd(
                c20, _mm_add_pd(_mm_set1_pd(1.0), _mm_sub_pd(at, _mm_set1_pd(StompMath::kSinhCoshLimit))));
            sh = selectLanes(far, line, sh);
            ch = selectLanes(far, c20, ch);
        }
        return {_mm_or_pd(_mm_andnot_pd(sign, sh), _mm_and_pd(sign, t)), ch};
    }

    // tanh of both lanes (series below 0.0625, the cubic Hermite on the grid with the slopes
    // 1 - tanh^2, +-1 from 20, NaN passed on).
    __m128d tanhLanes(__m128d x) const {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d xSign = _mm_and_pd(sign, x);
        return tanhLogCoshRead(
            x,
            [&](__m128d u) {
                return _mm_mul_pd(x, nestedLanes<true>(u, {1.0, 1.0 / 3.0, 2.0 / 15.0, 17.0 / 315.0, 62.0 / 2835.0}));
            },
            [&](const TanhLogCoshLanes& e, __m128d t) {
                const __m128d y = hermiteLanes(e.tanh0, e.tanh1, _mm_sub_pd(one, _mm_mul_pd(e.tanh0, e.tanh0)),
                                               _mm_sub_pd(one, _mm_mul_pd(e.tanh1, e.tanh1)), t);
                return _mm_or_pd(_mm_andnot_pd(sign, y), xSign);
            },
            [&](__m128d ax) {
                return selectLanes(_mm_cmpge_pd(ax, _mm_set1_pd(TanhLogCoshTable::kLimit)), _mm_or_pd(one, xSign), x);
            });
    }

    // log cosh of both lanes (series below 0.0625, the cubic Hermite on the grid with the slopes
    // tanh, |x| - ln 2 from 20, NaN passed on).
    __m128d logCoshLanes(__m128d x) const {
        return tanhLogCoshRead(
            x,
            [](__m128d u) {
                return _mm_mul_pd(u, nestedLanes<true>(u, {0.5, 1.0 / 12.0, 1.0 / 45.0, 17.0 / 2520.0, 31.0 / 14175.0}));
            },
            [](const TanhLogCoshLanes& e, __m128d t) { return hermiteLanes(e.logCosh0, e.logCosh1, e.tanh0, e.tanh1, t); },
            [](__m128d ax) { return _mm_sub_pd(ax, _mm_set1_pd(std::numbers::ln2)); });
    }

    // The shape of both grid reads: lanes below the series limit take series(x^2), lanes on the
    // grid onGrid(cells, fraction), the others (from the limit on, and NaN) offGrid(|x|); the
    // series alone when both lanes are in its range.
    template <class Series, class OnGrid, class OffGrid>
    __m128d tanhLogCoshRead(__m128d x, Series&& series, OnGrid&& onGrid, OffGrid&& offGrid) const {
        using T = TanhLogCoshTable;
        const __m128d ax = absLanes(x);
        const __m128d low = _mm_cmplt_pd(ax, _mm_set1_pd(T::kSeriesLimit));
        const int inSeries = _mm_movemask_pd(low);
        __m128d s = _mm_setzero_pd();
        if (inSeries != 0) {
            s = series(_mm_mul_pd(x, x));
            if (inSeries == 3) return s;
        }
        const __m128d grid = _mm_cmplt_pd(ax, _mm_set1_pd(T::kLimit));
        const __m128d p = _mm_mul_pd(ax, _mm_set1_pd(T::kPointsPerUnit));
        const __m128i i = _mm_cvttpd_epi32(_mm_and_pd(grid, p));  // lanes off the grid read cell 0
        __m128d y = onGrid(tanhLogCoshCells(i), _mm_sub_pd(p, _mm_cvtepi32_pd(i)));
        if (inSeries != 0) y = selectLanes(low, s, y);
        if (_mm_movemask_pd(grid) != 3) y = selectLanes(grid, y, offGrid(ax));
        return y;
    }
#endif

private:
    const SinhCoshTable& sinhCosh_ = SinhCoshTable::get();
    const TanhLogCoshTable& tanhLogCosh_ = TanhLogCoshTable::get();
};

// adaaTanh at a fixed level c whose previous input's log cosh is kept from the call that
// computed it, so each sample reads the table once where adaaTanh reads it twice; the results
// are the same.
class AdaaTanhClipper {
public:
    explicit AdaaTanhClipper(double level) : c_(level), inverse_(1.0 / level), square_(level * level) {}

    void reset() {
        previous_ = 0.0;
        previousLogCosh_ = 0.0;  // log cosh 0
    }

    template <class Math>
    double process(double a, Math& math) {
        const double d = a - previous_;
        const double logCoshA = math.logCosh(a * inverse_);
        const double y = std::fabs(d) > StompMath::kAdaaTolerance
                             ? square_ * (logCoshA - previousLogCosh_) / d
                             : c_ * math.tanh(0.5 * (a + previous_) * inverse_);
        previous_ = a;
        previousLogCosh_ = logCoshA;
        return y;
    }

#if defined(OV_DOUBLE_LANES)
    // Two clippers side by side, a in the low lane and b in the high one, on the tables: their
    // state taken into registers for a run of samples (lanesOf), each sample in both lanes
    // (processLanes), the state put back (keepLanes). Each lane takes process's operations in
    // their order; a lane whose step is too short for the difference quotient takes the
    // midpoint's tanh from the one-argument read, as process does.
    struct Lanes {
        __m128d c;
        __m128d inverse;
        __m128d previous;
        __m128d previousLogCosh;
    };

    static Lanes lanesOf(const AdaaTanhClipper& a, const AdaaTanhClipper& b) {
        return {loadLanes(a.c_, b.c_), loadLanes(a.inverse_, b.inverse_), loadLanes(a.previous_, b.previous_),
                loadLanes(a.previousLogCosh_, b.previousLogCosh_)};
    }

    static void keepLanes(const Lanes& s, AdaaTanhClipper& a, AdaaTanhClipper& b) {
        storeLanes(s.previous, a.previous_, b.previous_);
        storeLanes(s.previousLogCosh, a.previousLogCosh_, b.previousLogCosh_);
    }

    static __m128d processLanes(Lanes& s, __m128d x, const StompTableMath& math) {
        const __m128d d = _mm_sub_pd(x, s.previous);
        const __m128d logCoshX = math.logCoshLanes(_mm_mul_pd(x, s.inverse));
        __m128d y = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(s.c, s.c), _mm_sub_pd(logCoshX, s.previousLogCosh)), d);
        const int near = _mm_movemask_pd(_mm_cmpngt_pd(absLanes(d), _mm_set1_pd(StompMath::kAdaaTolerance)));
        if (near != 0) {
            double ys[2], xs[2], ps[2], cs[2], is[2];
            _mm_storeu_pd(ys, y);
            _mm_storeu_pd(xs, x);
            _mm_storeu_pd(ps, s.previous);
            _mm_storeu_pd(cs, s.c);
            _mm_storeu_pd(is, s.inverse);
            for (int k = 0; k < 2; ++k)
                if (near & (1 << k)) ys[k] = cs[k] * math.tanh(0.5 * (xs[k] + ps[k]) * is[k]);
            y = _mm_loadu_pd(ys);
        }
        s.previous = x;
        s.previousLogCosh = logCoshX;
        return y;
    }
#endif

private:
    double c_;
    double inverse_;
    double square_;  // c_ * c_
    double previous_ = 0.0;
    double previousLogCosh_ = 0.0;
};

}  // namespace ov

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

private:
    const SinhCoshTable& sinhCosh_ = SinhCoshTable::get();
    const TanhLogCoshTable& tanhLogCosh_ = TanhLogCoshTable::get();
};

// adaaTanh at a fixed level c whose previous input's log cosh is kept from the call that
// computed it, so each sample reads the table once where adaaTanh reads it twice; the results
// are the same.
class AdaaTanhClipper {
public:
    explicit AdaaTanhClipper(double level) : c_(level), inverse_(1.0 / level) {}

    void reset() {
        previous_ = 0.0;
        previousLogCosh_ = 0.0;  // log cosh 0
    }

    template <class Math>
    double process(double a, Math& math) {
        const double d = a - previous_;
        const double logCoshA = math.logCosh(a * inverse_);
        const double y = std::fabs(d) > StompMath::kAdaaTolerance
                             ? c_ * c_ * (logCoshA - previousLogCosh_) / d
                             : c_ * math.tanh(0.5 * (a + previous_) * inverse_);
        previous_ = a;
        previousLogCosh_ = logCoshA;
        return y;
    }

private:
    double c_;
    double inverse_;
    double previous_ = 0.0;
    double previousLogCosh_ = 0.0;
};

}  // namespace ov

#pragma once
// The Newton solvers of the diode and op-amp stages of the SCREAM, MUFF and OPMUFF circuits, one
// call per oversampled sample, each started from the previous sample's solution:
//
//   solveScreamFeedback  the op-amp's feedback node m with an antiparallel diode pair
//                        (I = 2.3688e-5 sinh(m / 0.0453)), the feedback conductance G and a
//                        capacitor companion (Gc, q): I(m) + m G + m Gc - q = hp; one Halley
//                        step, or Newton where the node moves far
//   AveragedDiodeNode    one node with a capacitor companion (cap, q), a shunt conductance and a
//                        diode pair to ground, driven by a current: cap v - q + shunt v + mean
//                        diode current = drive, where the diode current is averaged over the step
//                        from the previous solution (first-order antiderivative anti-aliasing);
//                        a step that grows the voltage past the law's knee is cut logarithmically.
//                        The laws: MuffDiodeLaw (an asymmetric pair, two saturation currents,
//                        n Vt 0.0453, exponential continued linearly above 20 n Vt) and
//                        OpMuffDiodeLaw (a symmetric pair 0.0023688 sinh(v / 0.1359))
//   OpMuffGainStage      the OPMUFF op-amp stage: node h between the 10 k input and the 47 k /
//                        10 nF network, with the 4.7 nF feedback capacitor to the op-amp output
//                        y = rail tanh((311/31) n / rail); Newton on h until a step below 1e-9
//
// Every loop ends after at most 8 steps with the last estimate; states go through cleanState,
// so a non-finite value cannot latch. All arithmetic is double.
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/clean_state.h"
#include "fx/stomp/stomp_math.h"

namespace ov {

inline constexpr int32_t kStompNewtonSteps = 8;
inline constexpr double kStompNewtonTolerance = 2.44e-4;

// --- SCREAM: the op-amp's feedback node ----------------------------------------------------

struct ScreamFeedback {
    static constexpr double kDiodeCurrent = 2.3688e-5;
    static constexpr double kNvt = 0.0453;
    // The tolerance on m in units of n Vt.
    static constexpr double kToleranceT = kStompNewtonTolerance / kNvt;

    double q = 0.0;  // capacitor state
    bool conducting = false;

    void reset() {
        q = t_ = 0.0;
        atStart_ = {0.0, 1.0};  // sinh 0, cosh 0
        conducting = false;
    }

    // A first step shorter than this (in t) is taken as the solution: Halley's step, whose error
    // goes with the cube of the distance (below 1e-4 in t here, a few microvolts on m), where a
    // Newton step's goes with its square and asks for a second step beyond kToleranceT.
    static constexpr double kHalleyReach = 0.06;

    // Solves for m with the high-passed input hp, feedback conductance g and capacitor
    // conductance gc; returns m. The iteration runs on t = m / (n Vt), the diode law's own
    // argument: f(t) = I(t) + n Vt (g + gc) t - (q + hp) = 0, starting from the last solution,
    // where the law's sinh and cosh are known from the last solve's final read. The law's
    // second derivative is its sinh again (0 on its tangent beyond 20), so the first step is
    // Halley's, 2 f f' / (2 f'^2 - f f''), at no further read; when that step lands within
    // kHalleyReach it is the solution (at synth level nearly every sample, where Newton from
    // the last solution takes two steps for four samples in ten). Otherwise Newton steps
    // r / (I'(t) + n Vt (g + gc)) run from the last solution until a step is below the
    // tolerance, the same steps as on m scaled by n Vt, so no division by n Vt sits in the loop.
    // The law at the solution, read for the conduction test, is the next solve's first read.
    template <class Math>
    double solve(double hp, double g, double gc, Math& math) {
        const double gt = kNvt * (g + gc);
        const double target = q + hp;
        double t = t_;
        ValueSlope s = atStartExact_ == math.exact() ? atStart_ : math.sinhLinear(t);
        const double current = kDiodeCurrent * s.value;
        const double r = current + (gt * t - target);
        const double slope = gt + kDiodeCurrent * s.slope;
        // 2 slope formed beside slope from the doubled terms (doubling is exact, so these are
        // the same bits), so the denominator does not wait for a doubling after slope.
        const double twoSlope = 2.0 * gt + (2.0 * kDiodeCurrent) * s.slope;
        // The law's second derivative: its sinh on the curve, 0 on the tangent beyond it.
        const double curvature = std::fabs(t) <= StompMath::kSinhCoshLimit ? current : 0.0;
        const double halley = 2.0 * r * slope / (twoSlope * slope - r * curvature);
        if (std::fabs(halley) < kHalleyReach) {
            t -= halley;
        } else {
            for (int32_t k = 0;;) {
                const double step = (kDiodeCurrent * s.value + (gt * t - target)) / (gt + kDiodeCurrent * s.slope);
                t -= step;
                if (std::fabs(step) < kToleranceT || ++k == kStompNewtonSteps) break;
                s = math.sinhLinear(t);
            }
        }
        const double v = kNvt * t;
        s = math.sinhLinear(t);
        conducting = std::fabs(kDiodeCurrent * s.value) > g * std::fabs(v);
        q = cleanState(2.0 * gc * v - q);
        // cleanState(t), and the law read at t kept for the next solve where t is kept (a zero
        // read stands for the zero t it is cleaned to).
        const double at = std::fabs(t);
        if ((at >= kStateFloor) & (at <= std::numeric_limits<double>::max())) {
            t_ = t;
            atStart_ = s;
        } else {
            t_ = 0.0;
            atStart_ = t == 0.0 ? s : ValueSlope{0.0, 1.0};
        }
        atStartExact_ = math.exact();
        return v;
    }

#if defined(OV_DOUBLE_LANES)
    // Two nodes solved side by side, a in the low lane and b in the high one, on the tables: their
    // state taken into registers for a run of samples (lanesOf), each sample solved in both lanes
    // (solveLanes) and the state put back (keepLanes). Each lane takes solve's operations in its
    // order; a lane that has settled (or taken its last step) keeps its estimate while the other
    // steps on, so each node ends as its own solve would.
    struct Lanes {
        __m128d q;
        __m128d t;
        __m128d startValue;  // the law at t, the next solve's first read
        __m128d startSlope;
        int32_t conducting;  // bit 0 a, bit 1 b, of the last solve
    };

    static Lanes lanesOf(const ScreamFeedback& a, const ScreamFeedback& b, const StompTableMath& math) {
        const ValueSlope sa = a.atStartExact_ ? math.sinhLinear(a.t_) : a.atStart_;
        const ValueSlope sb = b.atStartExact_ ? math.sinhLinear(b.t_) : b.atStart_;
        return {loadLanes(a.q, b.q), loadLanes(a.t_, b.t_), _mm_set_pd(sb.value, sa.value),
                _mm_set_pd(sb.slope, sa.slope), (a.conducting ? 1 : 0) | (b.conducting ? 2 : 0)};
    }

    static void keepLanes(const Lanes& s, ScreamFeedback& a, ScreamFeedback& b) {
        storeLanes(s.q, a.q, b.q);
        storeLanes(s.t, a.t_, b.t_);
        storeLanes(s.startValue, a.atStart_.value, b.atStart_.value);
        storeLanes(s.startSlope, a.atStart_.slope, b.atStart_.slope);
        a.atStartExact_ = b.atStartExact_ = false;
        a.conducting = (s.conducting & 1) != 0;
        b.conducting = (s.conducting & 2) != 0;
    }

    // solve in both lanes of hp, g and gc; returns the two m.
    static __m128d solveLanes(Lanes& n, __m128d hp, __m128d g, __m128d gc, const StompTableMath& math) {
        const __m128d current = _mm_set1_pd(kDiodeCurrent);
        const __m128d nvt = _mm_set1_pd(kNvt);
        const __m128d gt = _mm_mul_pd(nvt, _mm_add_pd(g, gc));
        const __m128d target = _mm_add_pd(n.q, hp);
        __m128d t = n.t;
        StompTableMath::ValueSlopeLanes s{n.startValue, n.startSlope};
        // Halley's step in both lanes; the lanes it does not settle take Newton's steps from the
        // last solution while the settled ones wait.
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d i = _mm_mul_pd(current, s.value);
        const __m128d r = _mm_add_pd(i, _mm_sub_pd(_mm_mul_pd(gt, t), target));
        const __m128d slope = _mm_add_pd(gt, _mm_mul_pd(current, s.slope));
        // 2 slope from the doubled terms, as solve forms it.
        const __m128d twoSlope = _mm_add_pd(_mm_mul_pd(two, gt), _mm_mul_pd(_mm_set1_pd(2.0 * kDiodeCurrent), s.slope));
        const __m128d curvature = _mm_and_pd(_mm_cmple_pd(absLanes(t), _mm_set1_pd(StompMath::kSinhCoshLimit)), i);
        const __m128d halley = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(two, r), slope),
                                          _mm_sub_pd(_mm_mul_pd(twoSlope, slope), _mm_mul_pd(r, curvature)));
        const __m128d settled = _mm_cmplt_pd(absLanes(halley), _mm_set1_pd(kHalleyReach));
        const __m128d afterHalley = _mm_sub_pd(t, halley);
        __m128d stepping = _mm_andnot_pd(settled, _mm_castsi128_pd(_mm_set1_epi32(-1)));
        if (_mm_movemask_pd(stepping) != 0) {
            for (int32_t k = 0;;) {
                const __m128d step =
                    _mm_div_pd(_mm_add_pd(_mm_mul_pd(current, s.value), _mm_sub_pd(_mm_mul_pd(gt, t), target)),
                               _mm_add_pd(gt, _mm_mul_pd(current, s.slope)));
                t = selectLanes(stepping, _mm_sub_pd(t, step), t);
                if (++k == kStompNewtonSteps) break;
                stepping = _mm_andnot_pd(_mm_cmplt_pd(absLanes(step), _mm_set1_pd(kToleranceT)), stepping);
                if (_mm_movemask_pd(stepping) == 0) break;
                s = math.sinhLinearLanes(t);
            }
        }
        t = selectLanes(settled, afterHalley, t);
        const __m128d v = _mm_mul_pd(nvt, t);
        s = math.sinhLinearLanes(t);
        n.conducting =
            _mm_movemask_pd(_mm_cmpgt_pd(absLanes(_mm_mul_pd(current, s.value)), _mm_mul_pd(g, absLanes(v))));
        const __m128d q = _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), gc), v), n.q);
        // Where cleaning keeps both values in both lanes (nearly always), they go on as they are
        // by a branch, so the masks stay off the chain from one sample's solve to the next.
        if (_mm_movemask_pd(_mm_and_pd(keptLanes(q), keptLanes(t))) == 3) {
            n.q = q;
            n.t = t;
            n.startValue = s.value;
            n.startSlope = s.slope;
            return v;
        }
        n.q = cleanLanes(q);
        n.t = cleanLanes(t);
        const __m128d same = _mm_cmpeq_pd(n.t, t);
        n.startValue = selectLanes(same, s.value, _mm_setzero_pd());
        n.startSlope = selectLanes(same, s.slope, _mm_set1_pd(1.0));
        return v;
    }
#endif

private:
    double t_ = 0.0;                 // m / (n Vt), the previous solution and the next start
    ValueSlope atStart_{0.0, 1.0};   // the law's sinh and cosh at t_
    bool atStartExact_ = false;      // the mode atStart_ was read in
};

// --- Diode nodes with averaged current -----------------------------------------------------

// A diode law's current, its slope and its antiderivative at one voltage.
struct DiodeTerms {
    double current;
    double slope;
    double integral;
};

// Asymmetric pair: I(v) = Is1 E(v / nVt) - Is2 E(-v / nVt), E(t) = e^t - 1 up to t = 20 and
// e^20 (t - 19) - 1 beyond; the antiderivative nVt (Is1 (X(t) - t) + Is2 (X(-t) + t)) with X the
// antiderivative of E + 1 (e^t, quadratic beyond 20).
struct MuffDiodeLaw {
    static constexpr double kForwardCurrent = 4.51688e-7;
    static constexpr double kReverseCurrent = 1.12922e-7;
    static constexpr double kNvt = 0.0453;
    static constexpr double kKneeVolts = 0.537367;
    static constexpr double kLimitStep = 2.0 * kNvt;
    static constexpr double kIntegralAtZero = kNvt * (kForwardCurrent + kReverseCurrent);

    // E(t), E'(t) and X(t).
    static void exponential(double t, StompMath& math, double& e, double& slope, double& integral) {
        if (t <= 20.0) {
            const ValueSlope x = math.exp(t);
            e = x.value - 1.0;
            slope = x.slope;
            integral = x.value;
            return;
        }
        constexpr double kE20 = 485165195.4097903;  // e^20
        const double u = t - 19.0;
        e = kE20 * u - 1.0;
        slope = kE20;
        integral = 0.5 * kE20 * (u * u + 1.0);
    }

    static DiodeTerms eval(double v, StompMath& math) {
        const double t = v * (1.0 / kNvt);
        double ef, sf, xf, er, sr, xr;
        exponential(t, math, ef, sf, xf);
        exponential(-t, math, er, sr, xr);
        return {kForwardCurrent * ef - kReverseCurrent * er, (kForwardCurrent * sf + kReverseCurrent * sr) * (1.0 / kNvt),
                kNvt * (kForwardCurrent * (xf - t) + kReverseCurrent * (xr + t))};
    }
};

// Symmetric pair: I(v) = Is sinh(v / nVt), continued on its tangent beyond 20 nVt; the
// antiderivative Is nVt (cosh - 1), continued quadratically (cosh - 1 keeps the small-signal
// differences free of cancellation).
struct OpMuffDiodeLaw {
    static constexpr double kCurrent = 0.0023688;
    static constexpr double kNvt = 0.1359;
    static constexpr double kKneeVolts = 2.4966;
    static constexpr double kLimitStep = 2.0 * kNvt;
    static constexpr double kIntegralAtZero = 0.0;

    static DiodeTerms eval(double v, StompMath& math) {
        const double t = v * (1.0 / kNvt);
        const double at = std::fabs(t);
        if (at <= StompMath::kSinhCoshLimit) {
            const SinhCosh sc = math.sinhCosh(at);
            return {kCurrent * std::copysign(sc.sinh, t), kCurrent / kNvt * sc.cosh, kCurrent * kNvt * sc.coshMinus1};
        }
        constexpr double kSinhCosh20 = StompMath::kSinhCosh20;
        const double u = at - StompMath::kSinhCoshLimit;
        return {kCurrent * std::copysign(kSinhCosh20 * (1.0 + u), t), kCurrent / kNvt * kSinhCosh20,
                kCurrent * kNvt * (kSinhCosh20 * (1.0 + u + 0.5 * u * u) - 1.0)};
    }
};

template <class Law>
struct AveragedDiodeNode {
    double v = 0.0;         // the previous solution (also the averaging's start point)
    double integral = 0.0;  // the law's antiderivative at v
    double q = 0.0;         // capacitor state
    bool conducting = false;

    void reset() {
        v = q = 0.0;
        integral = Law::kIntegralAtZero;
        conducting = false;
    }

    // Mean diode current from v to x and its slope with respect to x.
    ValueSlope mean(double x, const DiodeTerms& at, StompMath& math) const {
        const double d = x - v;
        if (std::fabs(d) > 1e-6) {
            const double rise = at.integral - integral;
            return {rise / d, (at.current * d - rise) / (d * d)};
        }
        const DiodeTerms mid = Law::eval(0.5 * (x + v), math);
        return {mid.current, 0.5 * mid.slope};
    }

    // Solves cap x - q + shunt x + mean current = drive for x; returns x.
    double solve(double drive, double shunt, double cap, StompMath& math) {
        double x = v;
        for (int32_t k = 0; k < kStompNewtonSteps; ++k) {
            const ValueSlope i = mean(x, Law::eval(x, math), math);
            const double residual = (cap + shunt) * x - q + i.value - drive;
            double next = x - residual / (cap + shunt + i.slope);
            const double grown = std::fabs(next) - std::fabs(x);
            if (std::fabs(next) > Law::kKneeVolts && grown > Law::kLimitStep)
                next = std::copysign(std::fabs(x) + Law::kNvt * std::log1p(grown / Law::kNvt), next);
            const bool settled = std::fabs(next - x) < kStompNewtonTolerance;
            x = next;
            if (settled) break;
        }
        x = cleanState(x);
        const DiodeTerms at = Law::eval(x, math);
        conducting = std::fabs(mean(x, at, math).value) > shunt * std::fabs(x);
        q = cleanState(2.0 * cap * x - q);
        v = x;
        integral = at.integral;
        return x;
    }
};

// --- OPMUFF: the op-amp gain stage -----------------------------------------------------------

struct OpMuffGainStage {
    static constexpr double kInputG = 1e-4;        // 10 k
    static constexpr double kNetworkG = 1.0 / 47000.0;
    static constexpr double kGain = 311.0 / 31.0;

    // Per rate (4x): capacitor conductances of the 10 nF node and the 4.7 nF feedback.
    double nodeCapG = 0.0;
    double feedbackCapG = 0.0;
    double h = 0.0;  // input node, the previous solution
    double e = 0.0;  // 10 nF state
    double r = 0.0;  // 4.7 nF state

    void prepare(double rate4x) {
        nodeCapG = 2e-8 * rate4x;
        feedbackCapG = 9.4e-9 * rate4x;
    }
    void reset() { h = e = r = 0.0; }

    // Returns the op-amp's output y for the input stage's voltage vi.
    double solve(double vi, double rail, StompMath& math) {
        const double divide = 1.0 / (nodeCapG + kNetworkG);
        const double k = kNetworkG * divide;
        const double toOutput = kGain / rail;
        double x = h;
        for (int32_t it = 0; it < kStompNewtonSteps; ++it) {
            const double n = (x * kNetworkG + e) * divide;
            const double t = math.tanh(toOutput * n);
            const double y = rail * t;
            const double residual = (vi - x) * kInputG - (x - n) * kNetworkG - (feedbackCapG * (x - y) - r);
            const double slope = -kInputG - (1.0 - k) * kNetworkG - (1.0 - k * kGain * (1.0 - t * t)) * feedbackCapG;
            const double step = residual / slope;
            x -= step;
            if (std::fabs(step) < 1e-9) break;
        }
        x = cleanState(x);
        const double n = (x * kNetworkG + e) * divide;
        const double y = rail * math.tanh(toOutput * n);
        e = cleanState(2.0 * nodeCapG * n - e);
        r = cleanState(2.0 * feedbackCapG * (x - y) - r);
        h = x;
        return y;
    }
};

}  // namespace ov

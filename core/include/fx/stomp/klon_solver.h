#pragma once
// The KLON circuit's nonlinear pieces (double):
//   klonGainLimit    the gain amplifier's output: passes up to 2.6 V, beyond it
//                    2.6 + 0.4 tanh((|v| - 2.6) / 0.4) with the sign kept
//   klonOutputLimit  the summing and output amplifiers: pass up to 8 V; beyond it
//                    8 + 2.2 tanh((v - 8) / 2.2) for positive and -(8 + 3.6 tanh((|v| - 8) / 3.6))
//                    for negative values, so they approach +10.2 V and -11.6 V (the rails)
//   KlonDiodeNode    the clipping diode pair (2 Is sinh(vj / 0.0517) behind 6.5 ohm) at a node fed
//                    by a Norton source (current j, conductance y): one Halley step from the
//                    previous junction voltage where it moves less than 3 mV, else Newton from
//                    it, at most 8 steps, until a step is below 1e-6 V; a step
//                    past the critical voltage that grows the magnitude by more than 0.1034 V is
//                    cut to |old| + 0.0517 log1p((|new| - |old|) / 0.0517) with the new sign
#include <cmath>
#include <cstdint>

#include "dsp/clean_state.h"
#include "fx/stomp/stomp_math.h"

namespace ov {

inline constexpr double kKlonGainKnee = 2.6;
inline constexpr double kKlonGainSoftness = 3.0 - 2.6;  // 0.3999999999999999
inline constexpr double kKlonOutputKnee = 8.0;
inline constexpr double kKlonPositiveSoftness = 10.2 - 8.0;  // 2.1999999999999993
inline constexpr double kKlonNegativeSoftness = 11.6 - 8.0;  // 3.5999999999999996

template <class Math>
inline double klonGainLimit(double v, Math& math) {
    const double a = std::fabs(v);
    if (!(a > kKlonGainKnee)) return v;
    return std::copysign(kKlonGainKnee + kKlonGainSoftness * math.tanh((a - kKlonGainKnee) / kKlonGainSoftness), v);
}

template <class Math>
inline double klonOutputLimit(double v, Math& math) {
    if (v > kKlonOutputKnee)
        return kKlonOutputKnee + kKlonPositiveSoftness * math.tanh((v - kKlonOutputKnee) / kKlonPositiveSoftness);
    if (v < -kKlonOutputKnee)
        return -(kKlonOutputKnee + kKlonNegativeSoftness * math.tanh((-v - kKlonOutputKnee) / kKlonNegativeSoftness));
    return v;
}

struct KlonDiodeNode {
    static constexpr double kNvt = 0.0517;
    static constexpr double kPerNvt = 1.0 / kNvt;  // 19.342359767891683
    static constexpr double kSeriesOhm = 6.5;
    static constexpr double kLimitStep = 2.0 * kNvt;
    static constexpr double kSettled = 1e-6;

    double junction = 0.0;  // the previous solution
    double current = 0.0;   // the pair's current at it
    bool settled = true;

    void reset() {
        junction = current = 0.0;
        settled = true;
        atJunction_ = {0.0, 1.0};  // sinh 0, cosh 0
        atJunctionExact_ = false;
    }

    // A first step shorter than this (volts) is taken as the solution: Halley's step from the
    // previous solution, whose error goes with the cube of its length (below 5e-6 V here).
    static constexpr double kHalleyReach = 3e-3;

    // Solves j - y vd = i(vj), vd = vj + 6.5 i(vj), for the pair of saturation current is;
    // returns the node voltage vd and counts the Newton steps taken.
    template <class Math>
    double solve(double j, double y, double is, double critical, Math& math, uint64_t& steps) {
        double vj = junction;
        double i = 0.0;
        settled = false;
        {
            const ValueSlope s = atJunctionExact_ == math.exact() ? atJunction_ : math.sinhLinear(vj * kPerNvt);
            const double gain = 1.0 + kSeriesOhm * y;
            i = 2.0 * is * s.value;
            const double slope = 2.0 * is / kNvt * s.slope;
            const double residual = j - y * (vj + kSeriesOhm * i) - i;
            const double d = y + gain * slope;
            const double curvature =
                std::fabs(vj * kPerNvt) <= StompMath::kSinhCoshLimit ? gain * (2.0 * is / (kNvt * kNvt)) * s.value : 0.0;
            const double halley = 2.0 * residual * d / (2.0 * d * d + residual * curvature);
            if (std::fabs(halley) < kHalleyReach) {
                vj += halley;
                ++steps;
                settled = true;
            }
        }
        for (int32_t k = 0; k < 8 && !settled; ++k) {
            const ValueSlope s = math.sinhLinear(vj * kPerNvt);
            i = 2.0 * is * s.value;
            const double slope = 2.0 * is / kNvt * s.slope;
            const double residual = j - y * (vj + kSeriesOhm * i) - i;
            double next = vj + residual / (y + (1.0 + kSeriesOhm * y) * slope);
            const double grown = std::fabs(next) - std::fabs(vj);
            if (std::fabs(next) > critical && grown > kLimitStep)
                next = std::copysign(std::fabs(vj) + kNvt * std::log1p(grown / kNvt), next);
            ++steps;
            const bool done = std::fabs(next - vj) < kSettled;
            vj = next;
            if (done) {
                settled = true;
                break;
            }
        }
        junction = cleanState(vj);
        atJunction_ = math.sinhLinear(junction * kPerNvt);
        atJunctionExact_ = math.exact();
        current = 2.0 * is * atJunction_.value;
        return junction + kSeriesOhm * current;
    }

#if defined(OV_DOUBLE_LANES)
    // Two nodes solved side by side, a in the low lane and b in the high one, on the tables: the
    // state taken into registers for a run of samples (lanesOf), each sample solved in both lanes
    // (solveLanes) and put back (keepLanes). Each lane takes solve's operations in its order; a
    // lane that has settled keeps its estimate while the other steps on, and a lane whose step is
    // cut takes the cut from the one-lane form, so each node ends as its own solve would.
    struct Lanes {
        __m128d junction;
        __m128d current;
        __m128d startValue;  // the law at junction / n Vt, the next solve's first read
        __m128d startSlope;
        int32_t settled;  // bit 0 a, bit 1 b, of the last solve
    };

    static Lanes lanesOf(const KlonDiodeNode& a, const KlonDiodeNode& b, const StompTableMath& math) {
        const ValueSlope sa = a.atJunctionExact_ ? math.sinhLinear(a.junction * kPerNvt) : a.atJunction_;
        const ValueSlope sb = b.atJunctionExact_ ? math.sinhLinear(b.junction * kPerNvt) : b.atJunction_;
        return {loadLanes(a.junction, b.junction), loadLanes(a.current, b.current), _mm_set_pd(sb.value, sa.value),
                _mm_set_pd(sb.slope, sa.slope), (a.settled ? 1 : 0) | (b.settled ? 2 : 0)};
    }

    static void keepLanes(const Lanes& n, KlonDiodeNode& a, KlonDiodeNode& b) {
        storeLanes(n.junction, a.junction, b.junction);
        storeLanes(n.current, a.current, b.current);
        storeLanes(n.startValue, a.atJunction_.value, b.atJunction_.value);
        storeLanes(n.startSlope, a.atJunction_.slope, b.atJunction_.slope);
        a.atJunctionExact_ = b.atJunctionExact_ = false;
        a.settled = (n.settled & 1) != 0;
        b.settled = (n.settled & 2) != 0;
    }

    // solve in both lanes of j, y, is and critical; adds each lane's Newton steps to its count.
    static __m128d solveLanes(Lanes& n, __m128d j, __m128d y, __m128d is, __m128d critical,
                              const StompTableMath& math, uint64_t& stepsA, uint64_t& stepsB) {
        const __m128d nvt = _mm_set1_pd(kNvt);
        const __m128d perNvt = _mm_set1_pd(kPerNvt);
        const __m128d series = _mm_set1_pd(kSeriesOhm);
        const __m128d twoIs = _mm_mul_pd(_mm_set1_pd(2.0), is);
        const __m128d twoIsPerNvt = _mm_div_pd(twoIs, nvt);
        const __m128d divide = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(series, y));
        __m128d vj = n.junction;
        // Halley's step in both lanes; the lanes it does not settle take Newton's steps.
        __m128d stepping = _mm_castsi128_pd(_mm_set1_epi32(-1));
        int32_t settled = 0;
        {
            const __m128d i = _mm_mul_pd(twoIs, n.startValue);
            const __m128d slope = _mm_mul_pd(twoIsPerNvt, n.startSlope);
            const __m128d residual = _mm_sub_pd(_mm_sub_pd(j, _mm_mul_pd(y, _mm_add_pd(vj, _mm_mul_pd(series, i)))), i);
            const __m128d d = _mm_add_pd(y, _mm_mul_pd(divide, slope));
            const __m128d onCurve =
                _mm_cmple_pd(absLanes(_mm_mul_pd(vj, perNvt)), _mm_set1_pd(StompMath::kSinhCoshLimit));
            const __m128d curvature = _mm_and_pd(
                onCurve,
                _mm_mul_pd(_mm_mul_pd(divide, _mm_div_pd(twoIs, _mm_set1_pd(kNvt * kNvt))), n.startValue));
            const __m128d two = _mm_set1_pd(2.0);
            const __m128d halley =
                _mm_div_pd(_mm_mul_pd(_mm_mul_pd(two, residual), d),
                           _mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, d), d), _mm_mul_pd(residual, curvature)));
            const __m128d done = _mm_cmplt_pd(absLanes(halley), _mm_set1_pd(kHalleyReach));
            const int doneBits = _mm_movemask_pd(done);
            stepsA += doneBits & 1;
            stepsB += doneBits >> 1;
            vj = selectLanes(done, _mm_add_pd(vj, halley), vj);
            settled = doneBits;
            stepping = _mm_andnot_pd(done, stepping);
        }
        for (int32_t k = 0; k < 8 && _mm_movemask_pd(stepping) != 0; ++k) {
            const StompTableMath::ValueSlopeLanes s = math.sinhLinearLanes(_mm_mul_pd(vj, perNvt));
            const __m128d i = _mm_mul_pd(twoIs, s.value);
            const __m128d slope = _mm_mul_pd(twoIsPerNvt, s.slope);
            const __m128d residual = _mm_sub_pd(_mm_sub_pd(j, _mm_mul_pd(y, _mm_add_pd(vj, _mm_mul_pd(series, i)))), i);
            __m128d next = _mm_add_pd(vj, _mm_div_pd(residual, _mm_add_pd(y, _mm_mul_pd(divide, slope))));
            const __m128d grown = _mm_sub_pd(absLanes(next), absLanes(vj));
            const int cut = _mm_movemask_pd(_mm_and_pd(
                stepping, _mm_and_pd(_mm_cmpgt_pd(absLanes(next), critical), _mm_cmpgt_pd(grown, _mm_set1_pd(kLimitStep)))));
            if (cut != 0) {
                double ns[2], vs[2], gs[2];
                _mm_storeu_pd(ns, next);
                _mm_storeu_pd(vs, vj);
                _mm_storeu_pd(gs, grown);
                for (int l = 0; l < 2; ++l)
                    if (cut & (1 << l)) ns[l] = std::copysign(std::fabs(vs[l]) + kNvt * std::log1p(gs[l] / kNvt), ns[l]);
                next = _mm_loadu_pd(ns);
            }
            const int active = _mm_movemask_pd(stepping);
            stepsA += active & 1;
            stepsB += active >> 1;
            const __m128d done = _mm_and_pd(stepping, _mm_cmplt_pd(absLanes(_mm_sub_pd(next, vj)), _mm_set1_pd(kSettled)));
            vj = selectLanes(stepping, next, vj);
            settled |= _mm_movemask_pd(done);
            stepping = _mm_andnot_pd(done, stepping);
            if (_mm_movemask_pd(stepping) == 0) break;
        }
        n.settled = settled;
        n.junction = cleanLanes(vj);
        const StompTableMath::ValueSlopeLanes at = math.sinhLinearLanes(_mm_mul_pd(n.junction, perNvt));
        n.startValue = at.value;
        n.startSlope = at.slope;
        n.current = _mm_mul_pd(twoIs, at.value);
        return _mm_add_pd(n.junction, _mm_mul_pd(series, n.current));
    }
#endif

private:
    ValueSlope atJunction_{0.0, 1.0};  // the law's sinh and cosh at junction / n Vt
    bool atJunctionExact_ = false;     // the mode atJunction_ was read in
};

}  // namespace ov

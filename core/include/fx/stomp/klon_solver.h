#pragma once
// The KLON circuit's nonlinear pieces (double):
//   klonGainLimit    the gain amplifier's output: passes up to 2.6 V, beyond it
//                    2.6 + 0.4 tanh((|v| - 2.6) / 0.4) with the sign kept
//   klonOutputLimit  the summing and output amplifiers: pass up to 8 V; beyond it
//                    8 + 2.2 tanh((v - 8) / 2.2) for positive and -(8 + 3.6 tanh((|v| - 8) / 3.6))
//                    for negative values, so they approach +10.2 V and -11.6 V (the rails)
//   KlonDiodeNode    the clipping diode pair (2 Is sinh(vj / 0.0517) behind 6.5 ohm) at a node fed
//                    by a Norton source (current j, conductance y): Newton on the junction voltage
//                    from the previous one, at most 8 steps, until a step is below 1e-6 V; a step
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
    static constexpr double kNvt = 0.0517;  // 1 / nVt = 19.342359767891683
    static constexpr double kSeriesOhm = 6.5;
    static constexpr double kLimitStep = 2.0 * kNvt;
    static constexpr double kSettled = 1e-6;

    double junction = 0.0;  // the previous solution
    double current = 0.0;   // the pair's current at it
    bool settled = true;

    void reset() {
        junction = current = 0.0;
        settled = true;
    }

    // Solves j - y vd = i(vj), vd = vj + 6.5 i(vj), for the pair of saturation current is;
    // returns the node voltage vd and counts the Newton steps taken.
    template <class Math>
    double solve(double j, double y, double is, double critical, Math& math, uint64_t& steps) {
        double vj = junction;
        double i = 0.0;
        settled = false;
        for (int32_t k = 0; k < 8; ++k) {
            const ValueSlope s = math.sinhLinear(vj / kNvt);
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
        current = 2.0 * is * math.sinhLinear(junction / kNvt).value;
        return junction + kSeriesOhm * current;
    }
};

}  // namespace ov

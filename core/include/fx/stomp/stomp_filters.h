#pragma once
// The pedal circuits' linear building blocks (all in double):
//   onePoleCoefficient  the trapezoidal one-pole coefficient k = a / (1 + a), a = tan(pi f / r),
//                       with the corner limited to 0.45 x the filter's rate r and raised to at
//                       least 5 Hz (so no corner reaches Nyquist and no coupling corner sits
//                       below the audio band's floor)
//   TrapezoidLowpass    the one-pole low-pass of that coefficient: v = (x - s) k, y = v + s,
//                       s' = y + v
//   SlewedOpAmp         an op-amp as a one-pole at its bandwidth whose output moves by at most
//                       the slew limit per second: out = previous + L tanh((target - previous)/L)
//   DelayRing<L>        a whole-sample delay line: returns the value written L calls earlier
//   ToneNetwork         the passive two-leg tone control of the fuzz circuits, solved in closed
//                       form: a low leg (input -> resistor -> node with a capacitor to ground)
//                       and a high leg (input -> series capacitor -> node with an optional
//                       resistor to ground), each joined to the output by its part of the tone
//                       pot; the output has a load resistor to ground
// Every stored state goes through cleanState (not finite or below 1e-30 -> 0).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/clean_state.h"
#include "fx/stomp/stomp_math.h"

namespace ov {

inline constexpr double kStompLowestCornerHz = 5.0;
inline constexpr double kStompHighestCorner = 0.45;  // x the filter's rate

inline double onePoleCoefficient(double hz, double rate) {
    const double f = std::min(std::max(hz, kStompLowestCornerHz), kStompHighestCorner * rate);
    const double a = std::tan(std::numbers::pi * f / rate);
    return a / (1.0 + a);
}

struct TrapezoidLowpass {
    double state = 0.0;

    double process(double x, double k) {
        const double v = (x - state) * k;
        const double y = v + state;
        state = cleanState(y + v);
        return y;
    }
};

struct SlewedOpAmp {
    double k = 0.0;           // one-pole coefficient at the bandwidth
    double stepLimit = 1.0;   // slew limit per sample (volts)
    double state = 0.0;
    double previous = 0.0;

    void reset() { state = previous = 0.0; }

    template <class Math>
    double process(double x, Math& math) {
        const double target = (1.0 - k) * state + k * x;
        const double limit = std::max(stepLimit, 1e-12);
        const double out = previous + limit * math.tanh((target - previous) * (1.0 / limit));
        state = cleanState(2.0 * out - state);
        previous = cleanState(out);
        return out;
    }
};

template <int32_t L>
struct DelayRing {
    static constexpr int32_t kLength = L;
    double line[L] = {};
    int32_t index = 0;

    void reset() {
        for (double& v : line) v = 0.0;
        index = 0;
    }

    double process(double x) {
        const double y = line[index];
        line[index] = x;
        index = index + 1 == L ? 0 : index + 1;
        return y;
    }
};

struct ToneNetwork {
    struct Parts {
        double lowInputOhm;     // input to the low node
        double lowCapFarad;     // low node to ground
        double lowPotOhm;       // low node to the output
        double highCapFarad;    // input to the high node (series)
        double highShuntOhm;    // high node to ground; 0 = none
        double highPotOhm;      // high node to the output
        double loadOhm;         // output to ground
    };

    double kIn = 0.0, kLow = 0.0, kHigh = 0.0;  // output = kIn in + kLow sLow + kHigh sHigh
    double lowInG = 0.0, lowCapG = 0.0, lowPotG = 0.0, lowDivide = 0.0;
    double highCapG = 0.0, highPotG = 0.0, highDivide = 0.0;
    double sLow = 0.0;   // low capacitor (to ground) state
    double sHigh = 0.0;  // series capacitor state

    // Capacitors as trapezoidal companions (conductance 2 C rate).
    void design(const Parts& p, double rate) {
        lowInG = 1.0 / p.lowInputOhm;
        lowCapG = 2.0 * p.lowCapFarad * rate;
        lowPotG = 1.0 / p.lowPotOhm;
        highCapG = 2.0 * p.highCapFarad * rate;
        highPotG = 1.0 / p.highPotOhm;
        const double highShuntG = p.highShuntOhm > 0.0 ? 1.0 / p.highShuntOhm : 0.0;
        lowDivide = 1.0 / (lowInG + lowCapG + lowPotG);
        highDivide = 1.0 / (highCapG + highShuntG + highPotG);
        const double out = 1.0 / (lowPotG + highPotG + 1.0 / p.loadOhm - lowPotG * lowPotG * lowDivide -
                                  highPotG * highPotG * highDivide);
        kIn = out * (lowDivide * lowPotG * lowInG + highDivide * highPotG * highCapG);
        kLow = out * lowDivide * lowPotG;
        kHigh = -out * highDivide * highPotG;
    }
    void reset() { sLow = sHigh = 0.0; }

    double process(double in) {
        const double out = kIn * in + kLow * sLow + kHigh * sHigh;
        const double low = (in * lowInG + lowPotG * out + sLow) * lowDivide;
        const double high = (highCapG * in - sHigh + highPotG * out) * highDivide;
        sLow = cleanState(2.0 * lowCapG * low - sLow);
        sHigh = cleanState(2.0 * highCapG * (in - high) - sHigh);
        return out;
    }
};

}  // namespace ov

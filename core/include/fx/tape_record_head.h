#pragma once
// The tape machine's record head: an asymmetric soft saturator, f(v) = 1.3 tanh(v / 1.3) for
// v >= 0 and 1.6 tanh(v / 1.6) below 0 (the negative half gives way later, as magnetic tape
// driven hard leaves even harmonics), evaluated with first-order antiderivative anti-aliasing:
//   y = (F(u) - F(u1)) / (u - u1) when |u - u1| > 1e-6, else f((u + u1) / 2),
// F(v) = 1.69 log cosh(v / 1.3) for v >= 0, 2.56 log cosh(v / 1.6) below (F(0) = 0 on both sides).
// u = drive x the signal to record; u1 is the previous u (stored as 0 when it is not finite or
// below 1e-30 in magnitude). The output is bounded by -1.6 .. 1.3, so a loop through it cannot
// grow without bound. An evaluation counts as saturated at y >= 1.3 / sqrt 2 or y <= -1.6 / sqrt 2
// (where the curve has lost about 3 dB of gain).
// Cost: one log cosh lookup and a divide (a tanh lookup instead where the input barely moved).
#include <cstdint>

#include "dsp/clean_state.h"
#include "dsp/tanh_log_cosh_table.h"

namespace ov {

struct TapeRecordHead {
    static constexpr double kPositiveKnee = 1.3;
    static constexpr double kNegativeKnee = 1.6;
    static constexpr double kPositiveSaturated = 0.91923881554251186;   // 1.3 / sqrt 2
    static constexpr double kNegativeSaturated = -1.1313708498984759;   // -1.6 / sqrt 2
    static constexpr double kTolerance = 1e-6;

    static double curve(double v) {
        const TanhLogCoshTable& t = TanhLogCoshTable::get();
        return v >= 0.0 ? kPositiveKnee * t.tanh(v / kPositiveKnee) : kNegativeKnee * t.tanh(v / kNegativeKnee);
    }
    static double antiderivative(double v) {
        const TanhLogCoshTable& t = TanhLogCoshTable::get();
        return v >= 0.0 ? kPositiveKnee * kPositiveKnee * t.logCosh(v / kPositiveKnee)
                        : kNegativeKnee * kNegativeKnee * t.logCosh(v / kNegativeKnee);
    }
    static bool saturated(double y) { return y >= kPositiveSaturated || y <= kNegativeSaturated; }

    double previous = 0.0;            // u1
    double previousAntiderivative = 0.0;  // F(u1), kept so each sample evaluates F once

    double record(double u) {
        const double f = antiderivative(u);
        const double d = u - previous;
        const double y = (d > kTolerance || d < -kTolerance) ? (f - previousAntiderivative) / d
                                                             : curve(0.5 * (u + previous));
        previous = cleanState(u);
        previousAntiderivative = previous == 0.0 ? 0.0 : f;  // F(0) = 0
        return y;
    }
    // y[k] = record(u[k]) for k < n (at most kRunMax) in turn, to the bit: the antiderivatives
    // and the memory first, then the quotients side by side, then each sample's choice.
    static constexpr int32_t kRunMax = 64;
    void recordRun(const double* u, double* y, int32_t n) {
        double f[kRunMax];
        double numerator[kRunMax];
        double step[kRunMax];
        double before[kRunMax];
        for (int32_t k = 0; k < n; ++k) f[k] = antiderivative(u[k]);
        for (int32_t k = 0; k < n; ++k) {
            before[k] = previous;
            step[k] = u[k] - previous;
            numerator[k] = f[k] - previousAntiderivative;
            previous = cleanState(u[k]);
            previousAntiderivative = previous == 0.0 ? 0.0 : f[k];
        }
        for (int32_t k = 0; k < n; ++k) y[k] = numerator[k] / step[k];
        for (int32_t k = 0; k < n; ++k)
            if (!(step[k] > kTolerance || step[k] < -kTolerance)) y[k] = curve(0.5 * (u[k] + before[k]));
    }
    void reset() { previous = previousAntiderivative = 0.0; }
};

}  // namespace ov

#pragma once
// The envelopes of the two algorithms that shape their tail in time.
//   Gate ("GATED"): while the source is above 0.008 the tail is held open; 0.12 x decaySeconds
//   (0.08..1.2 s) after the last loud sample it closes, in about 18 ms (opens in 2 ms).
//   Reverse ("REVERSE"): a source above 0.012 holds the swell's target at 1 for
//   0.25 x decaySeconds (0.35..2 s); the tail swells in over 0.15 x decaySeconds (0.2..1.8 s) and
//   falls in 0.5 s; an onset after the swell has passed 0.98 restarts it from 0.
// Each multiplies the late tail's gain. Every other algorithm holds both at 1. Nothing allocates.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov {

// One step of an envelope toward target, rising and falling with their own coefficients; a
// value below 1e-30 lands on 0.
inline double envelopeStep(double envelope, double target, double rise, double fall) {
    const double next = envelope + (target - envelope) * (target > envelope ? rise : fall);
    return next >= 1e-30 ? next : 0.0;
}

// The envelopes' times at one rate and decay, derived once per process call.
struct ReverbEnvelopeParams {
    int32_t gateHold = 1;       // samples
    double gateRise = 1.0, gateFall = 1.0;      // 1 - exp(-1 / (rate x t))
    int32_t reverseHold = 1;
    double reverseRise = 1.0, reverseFall = 1.0;

    void derive(double rate, double decaySeconds);
};

struct ReverbGate {
    static constexpr double kOpenLevel = 0.008;
    double envelope = 0.0;
    int32_t hold = 0;

    void reset() {
        envelope = 0.0;
        hold = 0;
    }
    double process(double broad, const ReverbEnvelopeParams& p) {
        if (broad > kOpenLevel) hold = p.gateHold;
        else if (hold > 0) --hold;
        envelope = envelopeStep(envelope, hold >= 1 ? 1.0 : 0.0, p.gateRise, p.gateFall);
        return envelope;
    }
};

struct ReverbReverse {
    static constexpr double kOnsetLevel = 0.012;
    static constexpr double kRestartAbove = 0.98;
    double envelope = 0.0;
    int32_t hold = 0;

    void reset() {
        envelope = 0.0;
        hold = 0;
    }
    double process(double broad, const ReverbEnvelopeParams& p) {
        if (broad > kOnsetLevel) {
            hold = p.reverseHold;
            if (envelope > kRestartAbove) envelope = 0.0;
        } else if (hold > 0) {
            --hold;
        }
        envelope = envelopeStep(envelope, hold >= 1 ? 1.0 : 0.0, p.reverseRise, p.reverseFall);
        return envelope;
    }
};

}  // namespace ov

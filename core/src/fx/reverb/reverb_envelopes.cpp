/*
 * Turns a sample rate and a decay time into the hold lengths, in samples, and one-pole
 * coefficients of a gate and a reverse envelope.
 */
#include "fx/reverb/reverb_envelopes.h"

namespace ov {
namespace {

int32_t samples(double seconds, double rate) { return static_cast<int32_t>(std::floor(seconds * rate + 0.5)); }
double coefficient(double seconds, double rate) { return 1.0 - std::exp(-1.0 / (rate * seconds)); }

}  // namespace

void ReverbEnvelopeParams::derive(double rate, double decaySeconds) {
    // A 2 s decay holds for 0.24 s, 11520 samples at 48 kHz.
    gateHold = samples(std::clamp(0.12 * decaySeconds, 0.08, 1.2), rate);
    gateRise = coefficient(0.002, rate);
    gateFall = coefficient(0.018, rate);
    reverseHold = samples(std::clamp(0.25 * decaySeconds, 0.35, 2.0), rate);
    reverseRise = coefficient(std::clamp(0.15 * decaySeconds, 0.2, 1.8), rate);
    reverseFall = coefficient(0.5, rate);
}

}  // namespace ov

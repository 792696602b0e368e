/*
 * Produces one noise sample per call and ignores its input. process draws a random value, shapes
 * it by the selected type, clamps it and applies the level. The random counter and the filter
 * memories carry over between samples; prepare derives the low-pass coefficient from the rate,
 * then clears them through reset.
 */
#include "modules/noise.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "dsp/clean_state.h"

namespace ov {
namespace {

constexpr double kJunctionHz = 16000.0;
constexpr double kCrackleThreshold = 0.997;  // |r| above it: an impulse (0.3 % of draws)
constexpr double kCrackleSize = 0.9;

}  // namespace

void Noise::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    // The 0.45 factor keeps the tangent's argument below pi / 2 at low rates: 32 kHz gives a 14.4
    // kHz corner, 48 kHz the full 16 kHz.
    const double c = std::tan(std::numbers::pi * std::min(0.45 * sampleRate_, kJunctionHz) / sampleRate_);
    lowpassCoefficient_ = c / (1.0 + c);
    reset();
}

void Noise::reset() {
    rng_.counter = 0;
    std::fill(std::begin(pink_), std::end(pink_), 0.0);
    bed_ = 0.0;
    std::fill(std::begin(lowpass_), std::end(lowpass_), 0.0);
}

void Noise::setType(int32_t type) { type_ = std::clamp<int32_t>(type, kWhite, kVinyl); }
void Noise::setLevel(float level) { level_ = std::isfinite(level) ? level : 0.0f; }
void Noise::setSeed(uint32_t seed) { rng_.seed = seed; }

// Trapezoidal one-pole low-pass (the junction's capacitance).
double Noise::junction(double x, double& state) const {
    const double v = (x - state) * lowpassCoefficient_;
    const double y = v + state;
    state = cleanState(y + v);
    return y;
}

double Noise::crackle() {
    const double r1 = nextRandom();
    if (std::abs(r1) < kCrackleThreshold) return 0.0;
    // A second draw sets size and sign, so an impulse uses one more random value than a silent
    // sample.
    return kCrackleSize * nextRandom();
}

void Noise::process(const float*, float* out) {
    // At zero or negative level nothing is drawn, so the sequence and filters pause and later
    // resume where they stopped.
    if (!(level_ > 0.0f)) {
        out[0] = 0.0f;
        return;
    }
    const double r = nextRandom();
    double y = 0.0;
    switch (type_) {
        case kWhite:
            y = junction(r, lowpass_[0]);
            break;
        case kPink:
            // Three one-poles spread over the band approximate a -3 dB/octave slope.
            pink_[0] = cleanState(0.99765 * pink_[0] + 0.099046 * r);
            pink_[1] = cleanState(0.963 * pink_[1] + 0.2965164 * r);
            pink_[2] = cleanState(0.57 * pink_[2] + 1.0526913 * r);
            y = (pink_[0] + pink_[1] + pink_[2] + 0.1848 * r) * 0.11;
            break;
        case kCrackle:
            y = crackle();
            break;
        default: {
            const double f = junction(r, lowpass_[0]);
            // The weights sum to 1, so this slow average keeps unity gain at DC.
            bed_ = cleanState(0.995 * bed_ + 0.005 * f);
            y = 3.0 * bed_ + junction(crackle(), lowpass_[1]);
            break;
        }
    }
    out[0] = static_cast<float>(std::clamp(y, -1.5, 1.5) * level_);
}

GraphKernel Noise::graphKernel() const { return &directKernel<Noise>; }

}  // namespace ov

/*
 * Follows its input with separate rise and fall times, as a constant-rate ramp or an exponential
 * lag. The setters and prepare() turn times into per-sample steps and coefficients, and process()
 * picks the direction from the sign of the gap to its last output.
 */
#include "modules/slew.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"

namespace ov {

namespace {

double lagTime(double seconds) { return seconds > 0.0 ? std::min(seconds, Slew::kMaxTime) : 0.0; }

void stepsFor(double seconds, double rate, double& step, double& coef) {
    if (seconds > 0.0) {
        const double n = seconds * rate;
        // At 48000 Hz, 0.01 s gives n = 480: the ramp moves 1/480 per sample, and the lag closes
        // about 63 % of a gap in that time.
        step = 1.0 / n;
        coef = 1.0 - std::exp(-1.0 / n);
    } else {
        // No finite gap exceeds an infinite step, so a zero time passes the input straight
        // through.
        step = std::numeric_limits<double>::infinity();
        coef = 1.0;
    }
}

}  // namespace

void Slew::prepare(const double& sampleRate) {
    // A rate that is not positive (an unprepared host) falls back to 48 kHz.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateRise();
    updateFall();
    reset();
}

void Slew::reset() { state_ = 0.0; }

void Slew::setRiseTime(double seconds) {
    riseTime_ = lagTime(seconds);
    updateRise();
}

void Slew::setFallTime(double seconds) {
    fallTime_ = lagTime(seconds);
    updateFall();
}

void Slew::updateRise() { stepsFor(riseTime_, sampleRate_, riseStep_, riseCoef_); }
void Slew::updateFall() { stepsFor(fallTime_, sampleRate_, fallStep_, fallCoef_); }

void Slew::process(const float* in, float* out) {
    const double x = in[0];
    const double diff = x - state_;
    double y;
    if (exponential_) {
        const double coef = diff > 0.0 ? riseCoef_ : fallCoef_;
        y = coef < 1.0 ? state_ + coef * diff : x;
    } else if (diff > riseStep_) {
        y = state_ + riseStep_;
    } else if (-diff > fallStep_) {
        y = state_ - fallStep_;
    } else {
        y = x;
    }
    // Store-as-0: a NaN or infinity from the input, or a value settled below 1e-30, becomes 0.
    state_ = cleanState(y);
    out[0] = static_cast<float>(state_);
}

}  // namespace ov

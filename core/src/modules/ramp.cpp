#include "modules/ramp.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

// NaN reads as the lower bound.
float clampTime(float seconds, float lo, float hi) { return seconds >= lo ? std::min(seconds, hi) : lo; }

int32_t samplesOf(float seconds, double rate) { return static_cast<int32_t>(std::lround(seconds * rate)); }

}  // namespace

void Ramp::updateIncrements() {
    riseInc_ = 1.0 / std::max(static_cast<double>(rise_) * sampleRate_, 1.0);
    fallInc_ = 1.0 / std::max(static_cast<double>(fall_) * sampleRate_, 1.0);
}

void Ramp::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateIncrements();
    reset();
}

void Ramp::reset() {
    state_ = kIdle;
    holdLeft_ = 0;
    restLeft_ = 0;
    cycles_ = 0;
    value_ = 0.0;
    lastOutput_ = 0.0f;
}

void Ramp::setRise(float seconds) {
    rise_ = clampTime(seconds, 0.002f, 20.0f);
    updateIncrements();
}

void Ramp::setHold(float seconds) { hold_ = clampTime(seconds, 0.0f, 20.0f); }

void Ramp::setFall(float seconds) {
    fall_ = clampTime(seconds, 0.003f, 20.0f);
    updateIncrements();
}

void Ramp::setRest(float seconds) { rest_ = clampTime(seconds, 0.0005f, kOneShotRest); }

// The rise lands on 1 on the sample nearest to its ideal end (within half an increment), and the
// fall lands on 0 the same way: a 0.002 s rise takes 96 samples at 48 kHz although the float time
// times the rate is 96.0000009 and 96 increments of 1/96 sum to a hair below 1.
void Ramp::process(const float*, float* out) {
    switch (state_) {
        case kIdle:
            if (rest_ < kOneShotRest) state_ = kRising;
            break;
        case kRising:
            value_ += riseInc_;
            if (value_ >= 1.0 - 0.5 * riseInc_) {
                value_ = 1.0;
                holdLeft_ = samplesOf(hold_, sampleRate_);
                state_ = holdLeft_ <= 0 ? kFalling : kHolding;
            }
            break;
        case kHolding:
            if (--holdLeft_ <= 0) state_ = kFalling;
            break;
        case kFalling:
            value_ -= fallInc_;
            if (value_ <= 0.5 * fallInc_) {
                cycles_ += 1;
                value_ = 0.0;
                if (rest_ < kOneShotRest) {
                    restLeft_ = std::max(1, samplesOf(rest_, sampleRate_));
                    state_ = kResting;
                } else {
                    state_ = kIdle;
                }
            }
            break;
        case kResting:
            if (--restLeft_ <= 0) state_ = kRising;
            break;
        default: state_ = kIdle; break;
    }
    lastOutput_ = static_cast<float>(value_);
    out[0] = lastOutput_;
}

// An idle one-shot ramp stays idle and keeps its value over a run (the state a ramp spends
// most of a held note in); anything else steps sample by sample.
void Ramp::run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    Ramp& r = static_cast<Ramp&>(module);
    if (n <= 0 || r.state_ != kIdle || r.rest_ < kOneShotRest) return directRunKernel<Ramp>(module, base, offsets, out, n);
    r.lastOutput_ = static_cast<float>(r.value_);
    std::fill_n(out, n, r.lastOutput_);
}

RunKernel Ramp::runKernel() const { return &run; }

}  // namespace ov

/*
 * Latches the first input on each clock tick and lets the held value sink toward zero in between.
 * The clock is either an internal phase counter or a rising edge on the second input, as
 * externalClock_ selects. The setters and prepare() refresh the per-sample steps through
 * updateSteps(), so process() does no division.
 */
#include "modules/sample_hold.h"

#include <cmath>

#include "modules/clean_sample.h"

namespace ov {

void SampleHold::updateSteps() {
    clockInc_ = rateHz_ / sampleRate_;
    droopStep_ = droop_ / sampleRate_;
}

void SampleHold::prepare(const double& sampleRate) {
    // A rate that is not positive (an unprepared host) falls back to 48 kHz.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateSteps();
    reset();
}

void SampleHold::reset() {
    held_ = 0.0;
    clockPhase_ = 0.0;
    gateHigh_ = false;
    triggered_ = false;
}

void SampleHold::setRate(double hz) {
    rateHz_ = std::isfinite(hz) && hz > 0.0 ? hz : 0.0;
    updateSteps();
}

void SampleHold::setDroop(float unitsPerSecond) {
    droop_ = std::isfinite(unitsPerSecond) && unitsPerSecond > 0.0f ? unitsPerSecond : 0.0f;
    updateSteps();
}

void SampleHold::process(const float* in, float* out) {
    bool take = false;
    if (!externalClock_) {
        if (clockInc_ > 0.0) {
            clockPhase_ += clockInc_;
            if (clockPhase_ >= 1.0) {
                // Only the fraction is kept, so an increment of 1.5 still leaves the phase in [0,
                // 1) and takes at most once per sample.
                clockPhase_ -= std::floor(clockPhase_);
                take = true;
            }
        }
    } else if (gateHigh_) {
        // The gate re-arms only below the threshold less kHysteresis, so ripple around the
        // threshold does not take again.
        if (in[1] < threshold_ - kHysteresis) gateHigh_ = false;
    } else if (in[1] >= threshold_) {
        gateHigh_ = true;
        take = true;
    }
    if (take) {
        held_ = cleanSample(in[0]);
        triggered_ = true;
    } else {
        // Droop toward 0, stopping there: the held value never changes sign.
        if (droopStep_ > 0.0) {
            if (held_ > droopStep_) {
                held_ -= droopStep_;
            } else if (held_ < -droopStep_) {
                held_ += droopStep_;
            } else {
                held_ = 0.0;
            }
        }
        triggered_ = false;
    }
    out[0] = static_cast<float>(held_);
}

}  // namespace ov

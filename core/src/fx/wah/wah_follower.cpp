/*
 * Tracks level with an instant-rise peak stage feeding a smoother, and maps the result to a sweep
 * offset. follow() returns true once per kPedalInterval calls, so the pedal law can run less
 * often.
 */
#include "fx/wah/wah_follower.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"

namespace ov {
namespace {

// The envelope level that moves the sweep by half the sensitivity (-14 dB).
constexpr double kHalfSweepLevel = 0.19952624;

}  // namespace

double wahCoef(double ms, double sampleRate) {
    return 1.0 - std::exp(-1.0 / std::max(1.0, ms * 0.001 * sampleRate));
}

void WahFollower::setTimes(double attackMs, double releaseMs, double sampleRate) {
    attack_ = wahCoef(attackMs, sampleRate);
    release_ = wahCoef(releaseMs, sampleRate);
}

void WahFollower::reset() {
    fast_ = slow_ = 0.0;
    counter_ = 0;
}

bool WahFollower::follow(double x) {
    if (!std::isfinite(x)) x = 0.0;
    fast_ = x > fast_ ? x : fast_ + (x - fast_) * release_;
    slow_ += (fast_ - slow_) * (fast_ > slow_ ? attack_ : release_);
    fast_ = cleanState(fast_);
    slow_ = cleanState(slow_);
    // Only exact silence snaps the stages to zero, so the tail ends.
    if (x == 0.0) {
        if (fast_ < kSilentLevel) fast_ = 0.0;
        if (slow_ < kSilentLevel) slow_ = 0.0;
    }
    if (++counter_ < kPedalInterval) return false;
    counter_ = 0;
    return true;
}

// Saturates: e = 0.19952624 gives sens / 2, and louder levels approach sens.
double wahEnvelopeSweep(double sens, double e) { return e > 0.0 ? sens * e / (e + kHalfSweepLevel) : 0.0; }

}  // namespace ov

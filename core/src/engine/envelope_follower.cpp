#include "engine/envelope_follower.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/softplus_offset.h"

namespace ov {
namespace {

float followerCoefficient(double seconds, double rate) {
    const double samples = seconds * rate;
    if (!(samples > 0.0)) return 1.0f;
    return static_cast<float>(1.0 - std::exp(-1.0 / samples));
}

}  // namespace

void EnvelopeFollower::setTimes(double rate, float attackSeconds, float releaseSeconds) {
    const double r = rate > 0.0 && std::isfinite(rate) ? rate : 48000.0;
    attack1_ = followerCoefficient(attackSeconds, r);
    release1_ = followerCoefficient(releaseSeconds, r);
    attack2_ = followerCoefficient(0.5, r);
    release2_ = followerCoefficient(2.0, r);
    settled_ = false;
}

float EnvelopeFollower::rectify(float s) {
    // Softplus rectifier with a 0.6 mV knee, shifted so that silence reads 0. A silent sample
    // always rectifies to the same value: the first one's, kept (a decaying tail after the
    // last note runs on silent samples for minutes before it settles).
    const bool silent = s == 0.0f;
    if (silent && haveSilentRectified_) return silentRectified_;
    const float a = std::min(std::fabs(s), 1.8f);
    float y = a / 0.0006f - 1.0f;
    if (y <= 30.0f) y = std::log(1.0f + std::exp(y));
    const float r = (y - kSoftplusNeg1) * 0.0006f * 1.1107208f;
    if (silent) {
        silentRectified_ = r;
        haveSilentRectified_ = true;
    }
    return r;
}

// Both stages one sample on; true when neither moved (bit for bit).
bool EnvelopeFollower::step(float r) {
    const uint32_t before1 = std::bit_cast<uint32_t>(env1_);
    const uint32_t before2 = std::bit_cast<uint32_t>(env2_);
    env1_ += (r - env1_) * (r > env1_ ? attack1_ : release1_);
    env2_ += (env1_ - env2_) * (env1_ > env2_ ? attack2_ : release2_);
    return std::bit_cast<uint32_t>(env1_) == before1 && std::bit_cast<uint32_t>(env2_) == before2;
}

void EnvelopeFollower::updateOutput() {
    float out = env1_;
    if (optical_ != 0.0f) out = env1_ + (std::pow(std::max(env1_, env2_), 0.7f) - env1_) * optical_;
    output_ = std::clamp(out, 0.0f, 4.0f);
    if (!std::isfinite(output_)) output_ = 0.0f;
}

float EnvelopeFollower::process(float source) {
    const float s = std::isfinite(source) ? source : 0.0f;
    const bool silent = s == 0.0f;
    if (silent && settled_) return output_;
    const bool still = step(rectify(s));
    updateOutput();
    // A silent sample that moved neither stage is a fixed point: the output
    // of every further silent sample is this one.
    settled_ = silent && still;
    return output_;
}

void EnvelopeFollower::processSilence(int32_t count) {
    if (settled_ || count <= 0) return;
    const float r = rectify(0.0f);
    // The output is a function of the stages alone, so only the run's last one is formed.
    for (int32_t i = 0; i < count && !settled_; ++i) settled_ = step(r);
    updateOutput();
}

float ContactHum::next() {
    phase += increment;
    if (phase >= 1.0) phase -= 1.0;
    return static_cast<float>(std::sin(2.0 * M_PI * phase));
}

}  // namespace ov

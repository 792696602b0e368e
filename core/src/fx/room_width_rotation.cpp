/*
 * Sets stereo width by rotating between mid and side: angle 0 gives mono, a quarter pi gives back
 * the input. prepare jumps to the current width and sets the ramp length that setWidth divides by;
 * apply advances the ramp one step per call.
 */
#include "fx/room_width_rotation.h"

#include <algorithm>
#include <cmath>

#include "fx/fx_rate.h"

namespace ov {

void RoomWidthRotation::prepare(double sampleRate) {
    rampLength_ = samplesFor(0.01, sampleRate);
    angle_ = width_ * kQuarterPi;
    targetCos_ = std::cos(angle_);
    targetSin_ = std::sin(angle_);
    cos_ = targetCos_;
    sin_ = targetSin_;
    angleStep_ = 0.0f;
    stepCos_ = 1.0f;
    stepSin_ = 0.0f;
    stepsRemaining_ = 0;
}

void RoomWidthRotation::setWidth(float w) {
    if (std::isnan(w)) return;
    w = std::clamp(w, 0.0f, 1.0f);
    if (w == width_) return;
    width_ = w;
    const float target = w * kQuarterPi;
    targetCos_ = std::cos(target);
    targetSin_ = std::sin(target);
    // Starts from the angle reached so far, so a change during a ramp causes no jump.
    angleStep_ = (target - angle_) / static_cast<float>(rampLength_);
    stepCos_ = std::cos(angleStep_);
    stepSin_ = std::sin(angleStep_);
    stepsRemaining_ = rampLength_;
}

void RoomWidthRotation::apply(float& l, float& r) {
    if (stepsRemaining_ > 0) {
        --stepsRemaining_;
        // Angle addition avoids trigonometric calls per sample. Both results need the old cos_ and
        // sin_, hence the temporaries.
        const float c = stepCos_ * cos_ - sin_ * stepSin_;
        const float s = stepCos_ * sin_ + stepSin_ * cos_;
        cos_ = c;
        sin_ = s;
        angle_ += angleStep_;
        if (stepsRemaining_ == 0) {
            // Landing on the exact targets drops the rounding error gathered by the recursion.
            cos_ = targetCos_;
            sin_ = targetSin_;
            angle_ = width_ * kQuarterPi;
        }
    }
    if (stepsRemaining_ == 0) {
        if (width_ == 1.0f) return;
        if (width_ == 0.0f) {
            const float m = kRootHalf * (l + r);
            l = m;
            r = m;
            return;
        }
    }
    const float m = kRootHalf * (l + r);
    const float s = kRootHalf * (l - r);
    l = m * cos_ + s * sin_;
    r = m * cos_ - s * sin_;
}

}  // namespace ov

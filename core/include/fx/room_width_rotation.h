#pragma once
// The stereo width of the cabinet pair's two rooms (`cab_room_width`, 0..1): the pair's mid and
// side are recombined through a rotation by the angle w x pi/4, so w = 1 leaves the rooms as
// they were made (identity) and w = 0 folds them to mono, both channels 0.70710677 (L + R);
// values between narrow the image. A width change glides the angle over the ramp length
// (lround(0.01 x rate) samples, 10 ms) by rotating the current (cos, sin) one fixed step per
// sample, and lands exactly on the target at the end.
// Cost per pair: 4 multiplies and 2 adds, plus one complex step while ramping. f32 throughout.
#include <cstdint>

namespace ov {

class RoomWidthRotation {
public:
    static constexpr float kQuarterPi = 0.7853982f;
    static constexpr float kRootHalf = 0.70710677f;

    // Sets the ramp length from the rate and jumps to the current width's angle.
    void prepare(double sampleRate);
    // Clamps to 0..1 (NaN is ignored); a changed width starts a ramp of the ramp length.
    void setWidth(float w);
    // The rotation, in place, once per sample pair.
    void apply(float& l, float& r);

    float width() const { return width_; }
    int32_t rampLength() const { return rampLength_; }
    int32_t stepsRemaining() const { return stepsRemaining_; }
    float angle() const { return angle_; }

private:
    float width_ = 1.0f;
    float cos_ = kRootHalf;
    float sin_ = kRootHalf;
    float targetCos_ = kRootHalf;
    float targetSin_ = kRootHalf;
    float angle_ = kQuarterPi;
    float angleStep_ = 0.0f;
    float stepCos_ = 1.0f;
    float stepSin_ = 0.0f;
    int32_t stepsRemaining_ = 0;
    int32_t rampLength_ = 480;
};

}  // namespace ov

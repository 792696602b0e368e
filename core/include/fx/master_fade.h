#pragma once
// The effects chain's master switch (`fx_on`) as a linear crossfade: the position moves one step
// per sample toward its target (the fade length when on, 0 when off), and the output is
// dry + (position / length) x (wet - dry), the dry signal being the character stage's output.
// At position 0 the chain takes its bypass path and no slot runs; switching on resumes the slots
// with their old state while the fade rises. Length: lround(0.01 x rate) samples (10 ms).
// Cost: a compare and an increment per sample, one multiply-add per channel while fading.
#include <cstdint>

#include "fx/fx_rate.h"

namespace ov {

class MasterFade {
public:
    // Sets the length from the rate and jumps to the end the switch points at.
    void prepare(double sampleRate) {
        length_ = samplesFor(0.01, sampleRate);
        position_ = on_ ? length_ : 0;
    }
    void setOn(bool on) { on_ = on; }

    // One step toward the target; false when the position is 0 (the bypass path must run).
    bool step() {
        if (on_) {
            if (position_ < length_) ++position_;
        } else if (position_ > 0) {
            --position_;
        }
        return position_ != 0;
    }

    bool fading() const { return position_ < length_; }
    float blend(float dry, float wet) const {
        const float w = static_cast<float>(position_) / static_cast<float>(length_);
        return dry + w * (wet - dry);
    }

    bool on() const { return on_; }
    // Switched off with the fade finished: every sample takes the bypass path.
    bool fullyOff() const { return !on_ && position_ == 0; }
    int32_t length() const { return length_; }
    int32_t position() const { return position_; }

private:
    bool on_ = true;
    int32_t length_ = 480;
    int32_t position_ = 480;
};

}  // namespace ov

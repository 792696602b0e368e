#pragma once
// The compressor's optional saturator after its gain stage, and the dry path that the mix
// blends back. Each channel has an ov::Shaper (TUBE curve, drive 1, fully wet, oversampled at
// the shaper's default quality), driven by 3 x comp_sat and scaled back by 1 / (3 x comp_sat) so
// that the amount changes the colour, not the level. The shapers' oversampling delays the
// saturated signal by about 26 samples, so while the saturator runs the dry signal is delayed by
// exactly 26 samples through two rings (left, right) that share one index.
// Mix: dry + (wet - dry) x mix. Cost: nothing at comp_sat 0; one shaper per channel otherwise.
#include <cstdint>

#include "modules/shaper.h"

namespace ov {

class CompSaturation {
public:
    static constexpr int32_t kDryDelay = 26;

    // Prepares both shapers for the rate with their fixed settings, then reset().
    void prepare(double sampleRate);
    // Shapers cleared, rings zeroed, index 0.
    void reset();

    // comp_sat 0..1 with its drive (3 x sat) and normalisation (1 / (3 x sat), 1 at 0). Turning
    // the saturator on starts the dry rings from silence, not from what they held last time.
    void setAmount(float sat, float drive, float normalisation);
    bool active() const { return sat_ > 0.0f; }
    float amount() const { return sat_; }

    // b through channel ch's shaper (0 left or mono, 1 right); b itself when the saturator is
    // off or b is exactly 0.
    float saturate(int32_t ch, float b) {
        if (sat_ == 0.0f || b == 0.0f) return b;
        const float in = b * drive_;
        float out = 0.0f;
        shapers_[ch].process(&in, &out);
        return out * normalisation_;
    }

    // Channel ch's dry sample 26 samples late (x goes in); advance() moves the shared index once
    // per sample or frame, after both channels.
    float delayDry(int32_t ch, float x) {
        float& slot = rings_[ch][index_];
        const float late = slot;
        slot = x;
        return late;
    }
    void advance() { index_ = index_ + 1 == kDryDelay ? 0 : index_ + 1; }
    // A sample of silence into both rings (the chain's idle ticks).
    void idleStep() {
        rings_[0][index_] = 0.0f;
        rings_[1][index_] = 0.0f;
        advance();
    }

    static float mix(float dry, float wet, float amount) { return dry + (wet - dry) * amount; }

    const Shaper& shaper(int32_t ch) const { return shapers_[ch]; }

private:
    Shaper shapers_[2];
    float rings_[2][kDryDelay] = {};
    int32_t index_ = 0;
    float sat_ = 0.0f;
    float drive_ = 0.0f;
    float normalisation_ = 1.0f;
};

}  // namespace ov

#pragma once
// ov::Wah -- LEAST FORM (the effects chain's frame only). The wah as the chain calls it:
// prepare, the input-gain smoothing step the chain's dispatcher takes per sample, the envelope
// follower feed, the per-channel filter process (channel 0 left/mono, 1 right), the output gain
// and mix the dispatcher blends with, and the idle tick. One instance per chain.
//
// NOT BUILT YET: the follower, the pedal law, the filter models and circuits, their setters and
// the smoothing time. process() is a bypass, the follower ignores its input, and the input gain
// holds its target (1.0); the wah work replaces this file.
#include <cmath>
#include <cstdint>

#include "fx/fx_rate.h"

namespace ov {

class Wah {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // One smoothing step of the input gain toward its target (snaps within 1e-12); returns it.
    float stepInputGain() {
        inputGain_ = inputGainTarget_ + (inputGain_ - inputGainTarget_) * gainRetain_;
        if (std::fabs(inputGain_ - inputGainTarget_) < 1e-12f) inputGain_ = inputGainTarget_;
        return inputGain_;
    }
    // Envelope follower input (not built yet).
    void follow(float) {}
    // Bypass: the filter is not built yet.
    float process(int32_t, float x) { return x; }
    void idleTick() {}

    // The slow envelope of the follower: the voices' "Wah Follower" source reads it per block.
    float envelope() const { return envelope_; }
    float outputGain() const { return outputGain_; }
    float mix() const { return mix_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    float inputGain_ = 1.0f;
    float inputGainTarget_ = 1.0f;
    float gainRetain_ = 0.0f;
    float envelope_ = 0.0f;
    float outputGain_ = 1.0f;
    float mix_ = 1.0f;
    bool off_ = true;
};

}  // namespace ov

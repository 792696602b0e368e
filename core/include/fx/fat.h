#pragma once
// ov::Fat -- LEAST FORM (the effects chain's frame only). The fat stage as the chain calls it:
// prepare, the per-channel chain (channel 0 left/mono, 1 right), the stereo process and the idle
// tick. One instance per chain; its left/right state lives inside.
//
// NOT BUILT YET: the modes, drive, colour, transient shaper, body, squash and automatic gain.
// Both processes are bypasses; the fat-stage work replaces this file.
#include <cstdint>

#include "fx/fx_rate.h"

namespace ov {

class Fat {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the fat stage is not built yet.
    float processChannel(int32_t, float x) { return x; }
    void processStereo(float&, float&) {}
    void idleTick() {}

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

    // SQUASH clips at twice the rate only while this is set; the render-mode step sets it
    // whenever the effective quality tier is above ECO and clears the oversampler histories
    // when it changes.
    bool oversample() const { return oversample_; }
    void setOversample(bool on) { oversample_ = on; }
    // Clears the 2x oversampler and look-ahead histories; this least form holds none yet.
    void resetOversampling() {}

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    bool oversample_ = true;
};

}  // namespace ov

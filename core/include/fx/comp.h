#pragma once
// ov::Comp -- LEAST FORM (the effects chain's frame only). The compressor as the chain calls it:
// prepare, the mono and linked-stereo processes, and the idle ticks (mono and stereo form) that
// keep its detectors and make-up decaying while the chain sleeps. One instance per chain.
//
// NOT BUILT YET: the gain cell, the detectors (single and multiband), make-up, mix and the
// saturation shapers. Both processes are bypasses; the compressor work replaces this file.
#include "fx/fx_rate.h"

namespace ov {

class Comp {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the compressor is not built yet.
    float processMono(float x) { return x; }
    void processStereo(float&, float&) {}
    void idleTickMono() {}
    void idleTickStereo() {}

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
};

}  // namespace ov

#pragma once
// ov::TapeDelay -- LEAST FORM (the effects chain's frame only). The tape delay as the chain's
// dispatcher calls it: prepare, the mono paths with and without tape character, the ducking gain,
// the mix the dispatcher blends with, the stereo process, and the on/off flag the tail test reads
// (a tape delay that is on keeps the chain awake). One instance per chain.
//
// NOT BUILT YET: the heads, wow and flutter, saturation, filters, feedback, ping-pong, ducking
// and diffusion. The processes are bypasses and the ducking gain is 1; the tape-delay work
// replaces this file.
#include "fx/fx_rate.h"

namespace ov {

class TapeDelay {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the delay is not built yet.
    float processTapeMono(float x) { return x; }
    float processCleanMono(float x) { return x; }
    float duckGain(float) { return 1.0f; }
    void processStereo(float&, float&) {}

    bool tapeCharacter() const { return tapeCharacter_; }
    bool ducking() const { return ducking_; }
    float mix() const { return mix_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    float mix_ = 1.0f;
    bool tapeCharacter_ = false;
    bool ducking_ = false;
    bool off_ = true;
};

}  // namespace ov

#pragma once
// ov::Modulation -- LEAST FORM (the effects chain's frame only). The modulation slot as the chain
// calls it: prepare, mono and stereo processes, the mode (3 = ENSEMBLE hands the slot to
// ov::Ensemble), the drained test the chain's tail test needs (limiter gain back at exactly 1 and
// both lines silent to their length with every delay and all-pass state exactly 0) and the idle
// tick. One instance per chain.
//
// NOT BUILT YET: the chorus, flanger and phaser lines, their LFOs, feedback, limiter and stages.
// Both processes are bypasses and nothing rings, so drained() holds; the modulation-effect work
// replaces this file.
#include <cstdint>

#include "fx/fx_rate.h"

namespace ov {

class Modulation {
public:
    static constexpr int32_t kEnsembleMode = 3;

    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the modulation effects are not built yet.
    float processMono(float x) { return x; }
    void processStereo(float&, float&) {}
    void idleTick() {}
    // No line holds anything yet.
    bool drained() const { return true; }

    // The last primary LFO value (the voices' "ModFx LFO" source outside ENSEMBLE mode).
    double lfoOutput() const { return lfoOut_; }
    int32_t mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    int32_t mode_ = 0;
    bool off_ = true;
    double lfoOut_ = 0.0;
};

}  // namespace ov

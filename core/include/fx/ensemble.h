#pragma once
// ov::Ensemble -- LEAST FORM (the effects chain's frame only). The three-voice ensemble that runs
// inside the Modulation slot when that slot is in ENSEMBLE mode: prepare, mono and stereo
// processes, and the on/off flag that the chain's tail test reads (an ensemble that is on keeps
// the chain awake). One instance per chain.
//
// NOT BUILT YET: the three delay lines, their LFOs, spread, feedback and mix. Both processes are
// bypasses; the ensemble work replaces this file.
#include "fx/fx_rate.h"

namespace ov {

class Ensemble {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the ensemble is not built yet.
    float processMono(float x) { return x; }
    void processStereo(float&, float&) {}

    // The first voice's last LFO value (the voices' "ModFx LFO" source in ENSEMBLE mode).
    double lfoOutput() const { return lfoValue_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    double lfoValue_ = 0.0;
};

}  // namespace ov

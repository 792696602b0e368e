#pragma once
// ov::Stomp -- LEAST FORM (the effects chain's frame only). The pedal effect as the chain calls
// it: prepare, the per-sample process, the idle tick that keeps smoothers moving while the chain
// sleeps, the on/off switch and the quality tier the render-mode step writes. Two instances per
// chain (left/mono and right).
//
// NOT BUILT YET: the six circuits (SCREAM, MUFF, RAT, OPMUFF, KLON, FACE), their oversampled
// solvers, the smoothers, the change ramp and the 70-sample dry path. process() is a bypass that
// returns its input unchanged; the stomp-box work replaces this file. The settings record the
// parameter pull hands over is held already, for the circuits to read.
#include <cstdint>

#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Stomp {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the circuit models are not built yet.
    float process(float x) { return x; }
    // Nothing to settle yet (no smoothers).
    void idleTick() {}

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    void setQualityTier(uint8_t tier) { quality_ = tier; }
    uint8_t qualityTier() const { return quality_; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull; the on/off switch follows it.
    void setSettings(const StompSettings& s) {
        settings_ = s;
        off_ = s.off;
    }
    const StompSettings& settings() const { return settings_; }
    // --- end of settings from the parameter pull -----------------------------------------

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    uint8_t quality_ = 4;
    StompSettings settings_;  // as last handed over by the pull
};

}  // namespace ov

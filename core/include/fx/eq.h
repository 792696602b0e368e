#pragma once
// ov::Eq -- LEAST FORM (the effects chain's frame only). The three-band equaliser as the chain
// calls it: prepare and the per-sample process. Two instances per chain (left/mono and right).
//
// NOT BUILT YET: the low shelf, mid peak and high shelf, their setters and the analysis ring.
// process() is a bypass; the equaliser work replaces this file. The settings record the
// parameter pull hands over is held already, for the bands to read.
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Eq {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the equaliser bands are not built yet.
    float process(float x) { return x; }

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull; the on/off switch follows it.
    void setSettings(const EqSettings& s) {
        settings_ = s;
        off_ = s.off;
    }
    const EqSettings& settings() const { return settings_; }
    // --- end of settings from the parameter pull -----------------------------------------

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    EqSettings settings_;  // as last handed over by the pull
};

}  // namespace ov

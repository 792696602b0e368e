#pragma once
// ov::Amp -- LEAST FORM (the effects chain's frame only). The valve amplifier as the chain and
// the render loop call it: prepare, the per-sample process, the on/off switch, the
// nothing-is-playing hint written with the chain's silent-input flag and the quality tier the
// render-mode step writes. Two instances per chain (left/mono and right).
//
// NOT BUILT YET: the preamp (triode stages at 8x, sag, bias shift), the tone networks, the
// presence shelf and the level. process() is a bypass that returns its input unchanged; the
// amplifier work replaces this file.
#include <cstdint>

#include "fx/fx_rate.h"

namespace ov {

class Amp {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the amplifier model is not built yet.
    float process(float x) { return x; }

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    void setSilentInput(bool silent) { silentInput_ = silent; }
    bool silentInput() const { return silentInput_; }
    void setQualityTier(uint8_t tier) { quality_ = tier; }
    uint8_t qualityTier() const { return quality_; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    bool silentInput_ = false;
    uint8_t quality_ = 2;
};

}  // namespace ov

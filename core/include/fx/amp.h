#pragma once
// ov::Amp -- LEAST FORM (the effects chain's frame only). The valve amplifier as the chain and
// the render loop call it: prepare, the per-sample process, the on/off switch, the
// nothing-is-playing hint written with the chain's silent-input flag and the quality tier the
// render-mode step writes. Two instances per chain (left/mono and right).
//
// NOT BUILT YET: the preamp (triode stages at 8x, sag, bias shift), the tone networks, the
// presence shelf and the level. process() is a bypass that returns its input unchanged; the
// amplifier work replaces this file. The settings record the parameter pull hands over is held
// already, for the model to read.
#include <cstdint>

#include "fx/fx_pull_settings.h"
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
    // The render-mode step writes the amplifier's tier and its preamp's tier byte together.
    void setQualityTier(uint8_t tier) {
        quality_ = tier;
        preampQuality_ = tier;
    }
    uint8_t qualityTier() const { return quality_; }
    uint8_t preampQualityTier() const { return preampQuality_; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings from the parameter pull ------------------------------------------------
    // The whole record arrives on every pull; the on/off switch follows it.
    void setSettings(const AmpSettings& s) {
        settings_ = s;
        off_ = s.off;
    }
    const AmpSettings& settings() const { return settings_; }
    // --- end of settings from the parameter pull -----------------------------------------

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    bool silentInput_ = false;
    uint8_t quality_ = 4;
    uint8_t preampQuality_ = 4;
    AmpSettings settings_;  // as last handed over by the pull
};

}  // namespace ov

// The fat stage's setters: each clamps its value, a NaN keeps the value held, and only a value
// that moved runs the law behind it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/adopt_setting.h"
#include "fx/fat/fat.h"

namespace ov {

void Fat::adoptSetting01(float& held, float v) { adoptSetting(held, v, 0.0f, 1.0f); }

void Fat::setSettings(const FatSettings& s) {
    off_ = s.bypassed;
    if (s.modeChanges != modeChanges_) {
        modeChanges_ = s.modeChanges;
        mode_ = -1;  // the record's mode is applied as a change even when it reads the same
    }
    setMode(s.mode);
    setDrive(s.drive);
    setColor(s.color);
    setShape(s.shape);
    setDensity(s.density);
    setBody(s.body);
    setMix(s.mix);
    setTransient(s.transient);
    setOutput(s.outDb);
    if (s.autoGainRestarts != autoGainRestarts_) {
        autoGainRestarts_ = s.autoGainRestarts;
        autoGain_.reset();
    }
    setAutoGain(s.autoGain);
}

void Fat::setMode(int32_t mode) {
    const int32_t m = std::clamp(mode, kTape, kSquash);
    if (m == mode_) return;
    mode_ = m;
    updateColor();
    updateMode();
    resetOversampling();
}

void Fat::setDrive(float drive) {
    if (adoptSetting(drive_, drive, 0.0f, 1.0f)) updateDrive();
}

void Fat::setColor(float color) {
    if (adoptSetting(color_, color, -1.0f, 1.0f)) updateColor();
}

void Fat::setTransient(float transient) { adoptSetting(transientAmount_, transient, -1.0f, 1.0f); }

void Fat::setMix(float mix) {
    if (!adoptSetting(mix_, mix, 0.0f, 1.0f)) return;
    dryGain_ = std::cos(mix_ * std::numbers::pi / 2.0);
    wetGain_ = std::sin(mix_ * std::numbers::pi / 2.0);
}

void Fat::setOutput(float dB) {
    if (adoptSetting(outDb_, dB, -12.0f, 12.0f)) outGain_ = outDb_ == 0.0f ? 1.0f : fxDbToGain(outDb_);
}

void Fat::setAutoGain(bool on) {
    if (on == autoGainOn_) return;
    autoGainOn_ = on;
    autoGain_.reset();
}

}  // namespace ov

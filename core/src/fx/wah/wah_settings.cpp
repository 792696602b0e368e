// The wah's setters: each clamps its raw value, a NaN keeps the value held, and only a value
// that moved runs the law behind it.
#include <algorithm>
#include <cmath>

#include "fx/adopt_setting.h"
#include "fx/wah/wah.h"

namespace ov {

void Wah::setSettings(const WahSettings& s) {
    off_ = s.bypassed;
    setMode(s.mode);
    setPedal(s.pedal);
    setInput(s.inputDb);
    setSensitivity(s.sens);
    setAttack(s.attackMs);
    setRelease(s.releaseMs);
    setMix(s.mix);
    setLevel(s.level);
    setResponse(s.response);
    setResonance(s.reso);
    setSweepLow(s.sweepLow);
    setSweepHigh(s.sweepHigh);
    // The pull counts model changes; the held model is compared as well, so a record that was
    // never pulled still selects its model.
    setModel(s.model);
}

void Wah::setMode(int32_t mode) {
    const int32_t m = std::clamp(mode, kManual, kEnv);
    if (m == mode_) return;
    mode_ = m;
    updatePedal();
}

void Wah::setModel(int32_t model) {
    const int32_t m = std::clamp(model, 0, kModelCount - 1);
    if (m != model_) setModelNow(m);
}

void Wah::setResponse(int32_t response) {
    const int32_t r = std::clamp(response, 0, 2);
    if (r == response_) return;
    response_ = r;
    applyModel();
}

void Wah::setPedal(float pedal) {
    if (adoptSetting(pedal_, pedal, 0.0f, 1.0f)) updatePedal();
}

void Wah::setSensitivity(float sens) {
    if (adoptSetting(sens_, sens, -1.0f, 1.0f)) updatePedal();
}

void Wah::setAttack(float ms) {
    if (adoptSetting(attackMs_, ms, 1.0f, 4000.0f)) updateFollower();
}

void Wah::setRelease(float ms) {
    if (adoptSetting(releaseMs_, ms, 10.0f, 4000.0f)) updateFollower();
}

void Wah::setMix(float mix) { adoptSetting(mix_, mix, 0.0f, 1.0f); }

void Wah::setLevel(float dB) {
    if (adoptSetting(levelDb_, dB, -24.0f, 24.0f)) levelGain_ = levelDb_ == 0.0f ? 1.0f : fxDbToGain(levelDb_);
}

void Wah::setInput(float dB) {
    if (adoptSetting(inputDb_, dB, -24.0f, 24.0f)) inputGainTarget_ = std::pow(10.0, inputDb_ / 20.0);
}

void Wah::setResonance(float reso) {
    if (!adoptSetting(reso_, reso, 0.0f, 4.2f)) return;
    vox_.setVoiceOhms(voiceOhmsFor(reso_));
    applyModel();
    updateFilters();
}

void Wah::setSweepLow(float oct) {
    if (!adoptSetting(sweepLowOct_, oct, -1.0f, 2.0f)) return;
    updatePedal();
    updateFilters();
}

void Wah::setSweepHigh(float oct) {
    if (!adoptSetting(sweepHighOct_, oct, -2.0f, 2.0f)) return;
    updatePedal();
    updateFilters();
}

}  // namespace ov

#pragma once
// The wah's settings record as a test sets it up: switched on, one model, mode, pedal and
// sensitivity, the registry's other defaults (resonance 1.5, attack 8 ms, release 160 ms,
// BANDPASS, no sweep offsets, mix 1, 0 dB).
#include "fx/fx_pull_settings.h"

namespace fxtest {

inline ov::WahSettings wahSettings(int32_t model, int32_t mode, float pedal, float sens) {
    ov::WahSettings s;
    s.bypassed = false;
    s.model = model;
    s.mode = mode;
    s.pedal = pedal;
    s.sens = sens;
    s.reso = 1.5f;
    s.attackMs = 8.0f;
    s.releaseMs = 160.0f;
    s.response = 1;
    return s;
}

}  // namespace fxtest

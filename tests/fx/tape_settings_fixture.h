// A tape delay settings record with the registry's defaults, switched on, for tests that set up
// the delay without the engine's pull (the record's own defaults are the pull's starting values).
#pragma once
#include "fx/fx_pull_settings.h"

namespace fxtest {

inline ov::TapeSettings tapeDefaults() {
    ov::TapeSettings s;
    s.bypassed = false;
    s.mode = 0;  // "TAPE"
    s.timeMs = 350.0f;
    s.feedback = 0.35f;
    s.mix = 1.0f;
    s.speed = 7.5f;
    s.drive = 1.0f;
    s.wow = 0.35f;
    s.flutter = 0.35f;
    s.pingpong = 1.0f;
    s.duckThresholdDb = -24.0f;
    s.duckAttackMs = 10.0f;
    s.duckReleaseMs = 250.0f;
    return s;
}

}  // namespace fxtest

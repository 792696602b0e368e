#pragma once
// A compressor on the bench: prepared at 48 kHz, switched on, with the registry's defaults (VCA,
// threshold 0 dB, ratio 1, attack 10 ms, release 100 ms, make-up 0 dB, mix 1, depth 0.6,
// automatic make-up on, no saturation) changed by the test's own settings.
#include <cmath>
#include <functional>
#include <memory>

#include "fx/comp/comp.h"

namespace compbench {

inline constexpr double kRate = 48000.0;

inline ov::CompSettings registryDefaults() {
    ov::CompSettings s;
    s.bypassed = false;
    s.model = 0;
    s.thresholdDb = 0.0f;
    s.ratio = 1.0f;
    s.attack = 10.0f;
    s.release = 100.0f;
    s.setMakeup(0.0f);
    s.mix = 1.0f;
    s.multiband = false;
    s.multibandDepth = 0.6f;
    s.setSaturation(0.0f);
    s.autoMakeup = true;
    return s;
}

inline std::unique_ptr<ov::Comp> preparedComp(const std::function<void(ov::CompSettings&)>& change = {}) {
    auto comp = std::make_unique<ov::Comp>();
    comp->prepare(kRate);
    ov::CompSettings s = registryDefaults();
    if (change) change(s);
    comp->setSettings(s);
    return comp;
}

// A constant (DC) level in dBFS as a sample value.
inline float dcAt(double dB) { return static_cast<float>(std::pow(10.0, dB / 20.0)); }

}  // namespace compbench

#include "fx/cabinet/mic_slots.h"
#include "fx/cabinet/cabinet_spec.h"

#include <cmath>

namespace ov {
// In double: for a section tuned far below the rate 1 + a1 + a2 is a small difference.
double MicSlots::Slot::dcGain() const {
    const double den = 1.0 + static_cast<double>(a1) + a2;
    return std::fabs(den) > 1e-15 ? (static_cast<double>(b0) + b1 + b2) / den : 0.0;
}

void MicSlots::clear() {
    for (Slot& s : slots_) s.s1 = s.s2 = 0.0f;
    lastInput_ = 0.0f;
}

void MicSlots::load(const MicChain& chain) {
    const bool wasActive = active_;
    bool was[kMaxMicSlots];
    for (int32_t k = 0; k < kMaxMicSlots; ++k) {
        was[k] = slots_[k].on;
        slots_[k].on = false;
    }
    for (int32_t i = 0; i < chain.count; ++i) {
        const int32_t role = chain.roles[i];
        if (role < 0 || role >= kMaxMicSlots) continue;
        const BiquadCoefficients& c = chain.biquads[i];
        Slot& s = slots_[role];
        s.b0 = static_cast<float>(c.b0);
        s.b1 = static_cast<float>(c.b1);
        s.b2 = static_cast<float>(c.b2);
        s.a1 = static_cast<float>(c.a1);
        s.a2 = static_cast<float>(c.a2);
        s.on = true;
    }
    gain_ = static_cast<float>(chain.gain);
    active_ = !chain.identity;
    if (!wasActive || !active_) {
        clear();
        return;
    }
    // A constant input u reaches role k as u x the DC gains before it; in the steady state of
    // y = H(1) u the transposed form holds s1 = y - b0 u and s2 = b2 u - a2 y.
    double u = lastInput_;
    for (int32_t k = 0; k < kMaxMicSlots; ++k) {
        Slot& s = slots_[k];
        if (!s.on) continue;
        const double y = s.dcGain() * u;
        if (!was[k]) {
            s.s1 = cleanCabinetSample(static_cast<float>(y - s.b0 * u));
            s.s2 = cleanCabinetSample(static_cast<float>(s.b2 * u - s.a2 * y));
        }
        u = y;
    }
}

float MicSlots::process(float x) {
    lastInput_ = x;
    float y = x;
    for (Slot& s : slots_) {
        if (!s.on) continue;
        const float out = s.b0 * y + s.s1;
        s.s1 = cleanCabinetSample(s.b1 * y + s.s2 - s.a1 * out);
        s.s2 = cleanCabinetSample(s.b2 * y - s.a2 * out);
        y = out;
    }
    return cleanCabinetSample(y * gain_);
}

}  // namespace ov

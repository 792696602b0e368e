// The microphone chain as the cabinet runs it: five biquad slots in 32-bit floats, slot k
// holding the biquad of role k (mic_chain.h), so a role keeps its slot and its filter state
// when other roles come and go. The active slots run in role order, then the broadband gain.
//
// load() takes a new chain without a click: a role that stays keeps its state; a role that
// appears while the chain runs starts from the steady state of a constant input equal to the
// chain's last input (scaled by the DC gains of the active roles before it), so it adds no
// transient; a chain that was not running, or that becomes the identity, starts from silence.
// States and outputs that are not finite or below 1e-20 become 0. No allocation.
#pragma once

#include <cstdint>

#include "fx/cabinet/mic_chain.h"

namespace ov {

class MicSlots {
public:
    void load(const MicChain& chain);
    void clear();
    float process(float x);

    bool active() const { return active_; }
    bool roleActive(int32_t role) const { return role >= 0 && role < kMaxMicSlots && slots_[role].on; }

private:
    struct Slot {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
        bool on = false;
        double dcGain() const;
    };

    Slot slots_[kMaxMicSlots];
    float gain_ = 1.0f;
    bool active_ = false;
    float lastInput_ = 0.0f;
};

}  // namespace ov

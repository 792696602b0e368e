// Key routing between the two arpeggiators and the editor's state frame.
#include "engine/arp_pair.h"

#include <algorithm>

namespace ov {

void ArpPair::setDualMode(int32_t mode) { arpDualMode_ = static_cast<uint8_t>(std::clamp(mode, 0, 3)); }

void ArpPair::setSplitKey(int32_t note) { arpSplitKey_ = std::clamp(note, 0, 127); }

bool ArpPair::noteOn(int32_t note, float velocity, int32_t channel) {
    const bool a = arpA_.isOn();
    const bool b = arpB_.isOn();
    if (!a && !b) return false;
    if (a && !b) {
        arpA_.noteOn(note, velocity, channel);
    } else if (!a) {
        arpB_.noteOn(note, velocity, channel);  // B alone takes every key: no split, no alternation
    } else if (arpDualMode_ == kSplit) {
        (note < arpSplitKey_ ? arpA_ : arpB_).noteOn(note, velocity, channel);
    } else if (arpDualMode_ == kPingPong) {
        (arpPingPongNext_ ? arpB_ : arpA_).noteOn(note, velocity, channel);
        arpPingPongNext_ = !arpPingPongNext_;
    } else {
        arpA_.noteOn(note, velocity, channel);
        arpB_.noteOn(note, velocity, channel);
    }
    return true;
}

// Both running arpeggiators hear the release; each ignores a key it holds no
// press of, so the key is released wherever it went.
bool ArpPair::noteOff(int32_t note) {
    if (!anyOn()) return false;
    if (arpA_.isOn()) arpA_.noteOff(note);
    if (arpB_.isOn()) arpB_.noteOff(note);
    return true;
}

bool ArpPair::pedal(bool down) {
    if (!anyOn()) return false;
    if (arpA_.isOn()) arpA_.setPedal(down);
    if (arpB_.isOn()) arpB_.setPedal(down);
    return true;
}

int32_t ArpPair::writeStateFrame(bool enginePedal, float* out) {
    writeArpStateFrame(arpA_.readUiSnapshot(), enginePedal, out);
    return kArpStateFrameSize;
}

}  // namespace ov

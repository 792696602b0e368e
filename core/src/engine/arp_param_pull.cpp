// The arpeggiator block of the parameter pull: every arpeggiator parameter is
// handed over on every pull, in a fixed order; the setters act only on real
// changes, so an unchanged value restarts and re-times nothing.
#include <algorithm>
#include <cmath>

#include "engine/arp_pair.h"

namespace ov {

namespace {

// A choice or whole-number value: x + 0.5 truncated toward zero.
int32_t whole(float x) {
    // std::clamp would let a NaN through, and converting NaN to an integer is undefined.
    if (!std::isfinite(x)) return 0;
    // The bounds keep the cast inside int32_t. 2.6 becomes 3.1, then 3.
    return static_cast<int32_t>(std::clamp(x + 0.5f, -1.0e9f, 1.0e9f));
}

// A NaN compares false and so counts as off.
bool isOn(float x) { return x >= 0.5f; }

// The parameter indices of one arpeggiator's common settings.
struct ArpSettingIndices {
    // pullSettings fills these by position and they share one type, so reordering them without
    // both initialisers would swap parameters with no compile error.
    int32_t on, mode, rate, rateMode, hz, octaves, octMode, gate, swing, ratchet, chance, steps, latch, grace;
};

// The mode goes last, so an arpeggiator being switched on already has this pull's tempo, rate,
// gate and latch settings.
void pullCommon(Arpeggiator& arp, const Params& p, const ArpSettingIndices& ix, double tempo, bool allowedOn) {
    arp.setTempo(tempo);
    arp.setRateIndex(std::clamp(whole(p.get(ix.rate)), 0, 5));
    arp.setOctaves(whole(p.get(ix.octaves)));
    arp.setGate(p.get(ix.gate));
    arp.setLatch(isOn(p.get(ix.latch)));
    arp.setLatchGrace(p.get(ix.grace));
    arp.setRateMode(std::clamp(whole(p.get(ix.rateMode)), 0, 1) == 1 ? Arpeggiator::kRateFree : Arpeggiator::kRateSync);
    arp.setFreeRate(p.get(ix.hz));
    arp.setSwing(p.get(ix.swing));
    arp.setChance(p.get(ix.chance));
    arp.setRatchetMode(std::clamp(whole(p.get(ix.ratchet)), 0, 4));
    arp.setOctaveOrder(std::clamp(whole(p.get(ix.octMode)), 0, 2));
    arp.setSteps(std::clamp(whole(p.get(ix.steps)), 0, 16));
    const bool on = allowedOn && isOn(p.get(ix.on));
    // Choices 0 to 12 become modes 1 to 13. While off, the chosen pattern is not passed on.
    arp.setMode(on ? std::clamp(whole(p.get(ix.mode)), 0, 12) + 1 : kArpOff);
}

}  // namespace

// The on states are read before the first setter and again after the last, so the caller can tell
// which arpeggiator this pull started or stopped.
ArpRunChange ArpPair::pullSettings(const Params& p, const ParamIndices& ix) {
    ArpRunChange change;
    change.aWasOn = arpA_.isOn();
    change.bWasOn = arpB_.isOn();
    const auto tempo = static_cast<double>(p.get(ix.pTempo_));

    const ArpSettingIndices a{ix.pArpOn_,     ix.pArpMode_,  ix.pArpRate_,    ix.pArpRateMode_, ix.pArpHz_,
                              ix.pArpOctaves_, ix.pArpOctMode_, ix.pArpGate_, ix.pArpSwing_,    ix.pArpRatchet_,
                              ix.pArpChance_, ix.pArpSteps_, ix.pArpLatch_,   ix.pArpGrace_};
    pullCommon(arpA_, p, a, tempo, true);
    ArpStep steps[Arpeggiator::kSeqSteps];
    for (int32_t k = 0; k < Arpeggiator::kSeqSteps; ++k) {
        ArpStep& s = steps[k];
        s.action = static_cast<uint8_t>(std::clamp(whole(p.get(ix.pArpStepAction_[k])), 0, 3));
        const float semi = p.get(ix.pArpStepSemi_[k]);
        // Rounded with std::round because whole() truncates toward zero: -3 would become -2.5 and
        // then -2. The range of 24 either way fits int8_t.
        s.transpose = static_cast<int8_t>(std::isfinite(semi) ? std::clamp(std::round(semi), -24.0f, 24.0f) : 0.0f);
        s.velocity = std::clamp(p.get(ix.pArpStepVel_[k]), 0.0f, 1.0f);
        s.gate = std::clamp(p.get(ix.pArpStepGate_[k]), 0.05f, 1.0f);
        // The parameter counts from zero: 0 gives one strike, 3 gives four.
        s.ratchet = static_cast<uint8_t>(std::clamp(whole(p.get(ix.pArpStepRatchet_[k])) + 1, 1, 4));
        s.chance = std::clamp(p.get(ix.pArpStepProb_[k]), 0.0f, 1.0f);
        s.mod = std::clamp(p.get(ix.pArpStepMod_[k]), -1.0f, 1.0f);
    }
    // The full step array is handed over whatever the length; the length is at least 1.
    arpA_.setSequence(std::clamp(whole(p.get(ix.pArpSeqMode_)), 0, 2), std::clamp(whole(p.get(ix.pArpSeqLength_)), 1, 16),
                      steps);

    // Has to precede the pull for arpB_, which reads arpDualMode_: set later, a change of dual
    // mode would reach B one pull late.
    setDualMode(whole(p.get(ix.pArpDualMode_)));
    setSplitKey(whole(p.get(ix.pArpSplitKey_)));

    const ArpSettingIndices b{ix.pArpBOn_,     ix.pArpBMode_,  ix.pArpBRate_,    ix.pArpBRateMode_, ix.pArpBHz_,
                              ix.pArpBOctaves_, ix.pArpBOctMode_, ix.pArpBGate_, ix.pArpBSwing_,    ix.pArpBRatchet_,
                              ix.pArpBChance_, ix.pArpBSteps_, ix.pArpBLatch_,   ix.pArpBGrace_};
    // In kSingle, B gets kArpOff whatever its own switch says, but its other settings still
    // arrive.
    pullCommon(arpB_, p, b, tempo, arpDualMode_ != kSingle);

    change.aIsOn = arpA_.isOn();
    change.bIsOn = arpB_.isOn();
    return change;
}

}  // namespace ov

// ov::MpeConfig: the MIDI Polyphonic Expression layout and per-channel expression.
//
// Two zones: the lower zone has master channel 0 (MIDI channel 1) and members 1..m, the upper
// zone master channel 15 and members 15-m..14. While both exist their member counts add up to
// at most 14 (the channels between the two masters); one zone alone may have 15. Zones are
// laid out by the MPE Configuration Message (RPN 0/6 on channel 0 or 15) or by the engine's
// parameters; pitch-bend sensitivity arrives as RPN 0/0 (semitones by data entry, cents by its
// LSB) and then sticks to its zone until the zone is laid out again.
//
// Units: bends -1..1 (14-bit value re-centred), pressures 0..1, timbres -1..1 (controller 74
// re-centred on 64), bend ranges in semitones 0..96. Channels above 15 (tested unsigned) are
// outside every zone. Plain arrays, no allocation; every operation is O(1) but the layout,
// which clears the three 16-entry tables.
#pragma once

#include <cstdint>

namespace ov {

struct MpeZone {
    bool enabled = false;
    int32_t memberCount = 0;           // 0..15
    float masterBendRange = 2.0f;      // semitones including cents
    float memberBendRange = 48.0f;     // semitones including cents
    float masterBend = 0.0f;           // latest bend on the master channel
    float masterPressure = 0.0f;
    float masterTimbre = 0.0f;
    float masterBendSemitones = 2.0f;  // semitone part set by RPN 0 data entry
    float memberBendSemitones = 48.0f;
    bool masterRangeSet = false;       // the range came from RPN; the parameters leave it alone
    bool memberRangeSet = false;
};

class MpeConfig {
public:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kRpnNone = 127;
    static constexpr float kMaxBendRange = 96.0f;

    // Channel roles.
    static constexpr int32_t kOutside = 0;
    static constexpr int32_t kLowerMaster = 1;
    static constexpr int32_t kLowerMember = 2;
    static constexpr int32_t kUpperMaster = 3;
    static constexpr int32_t kUpperMember = 4;

    // Results of handleController.
    static constexpr int32_t kTaken = 0;       // consumed by the MPE layer
    static constexpr int32_t kIgnored = 1;     // a member channel's controller: dropped
    static constexpr int32_t kExpression = 2;  // timbre changed: refresh the voices
    static constexpr int32_t kNotMpe = 3;      // for the engine's controller map

    MpeConfig();

    // The MPE side of a controller; configChanged is set when a zone was laid out.
    int32_t handleController(int32_t channel, int32_t controller, int32_t value, bool& configChanged);
    // Data entry MSB under the channel's RPN; false when the RPN is not MPE's.
    bool dataEntry(int32_t channel, int32_t value, bool& configChanged);
    // Lays out one zone with `count` members (0 removes it), shrinking the other zone to fit,
    // and clears the per-channel tables.
    void configureZone(bool upper, int32_t count);
    // kOutside, kLowerMaster, kLowerMember, kUpperMaster or kUpperMember (lower zone first).
    int32_t channelRole(int32_t channel) const;

    // The parameters' bend ranges (clamped to 0..96); copied into every zone range that was
    // not set by RPN.
    void setDefaultBendRanges(float master, float member);

    // A bend or pressure on a channel 0..15: the channel table entry, and the zone's master
    // value on a master channel.
    void recordBend(int32_t channel, float bend);
    void recordPressure(int32_t channel, float pressure);

    bool anyEnabled() const { return lower_.enabled || upper_.enabled; }
    const MpeZone& lowerZone() const { return lower_; }
    const MpeZone& upperZone() const { return upper_; }
    // The zone a master or member role belongs to.
    const MpeZone& zoneOf(int32_t role) const { return role <= kLowerMember ? lower_ : upper_; }
    float channelBend(int32_t channel) const { return channelBend_[channel]; }
    float channelPressure(int32_t channel) const { return channelPressure_[channel]; }
    float channelTimbre(int32_t channel) const { return channelTimbre_[channel]; }
    float defaultMasterBendRange() const { return defaultMasterBendRange_; }
    float defaultMemberBendRange() const { return defaultMemberBendRange_; }

private:
    static bool isChannel(int32_t channel) { return static_cast<uint32_t>(channel) < static_cast<uint32_t>(kChannels); }
    void recordMaster(int32_t channel, float value, float MpeZone::*field);
    MpeZone& mutableZoneOf(int32_t role) { return role <= kLowerMember ? lower_ : upper_; }

    MpeZone lower_;
    MpeZone upper_;
    float channelBend_[kChannels] = {};
    float channelPressure_[kChannels] = {};
    float channelTimbre_[kChannels] = {};
    int32_t rpnMsb_[kChannels];
    int32_t rpnLsb_[kChannels];
    float defaultMasterBendRange_ = 2.0f;
    float defaultMemberBendRange_ = 48.0f;
};

}  // namespace ov

// The MPE zones: controller handling (RPN selection, data entry, timbre, the controllers a
// member channel must not act on), zone layout and channel roles.
#include "engine/mpe_config.h"

#include <algorithm>
#include <iterator>

namespace ov {
namespace {

constexpr int32_t kCcDataEntry = 6;
constexpr int32_t kCcDataEntryLsb = 38;
constexpr int32_t kCcTimbre = 74;
constexpr int32_t kCcRpnLsb = 100;
constexpr int32_t kCcRpnMsb = 101;
constexpr int32_t kRpnBendSensitivity = 0;
constexpr int32_t kRpnMpeConfiguration = 6;

// Channel-wide controllers a member channel carries no meaning for under MPE: bank select,
// mod wheel, volume, their LSBs, the pedals, NRPN selection and the all-off messages.
constexpr int32_t kMemberIgnored[] = {0, 1, 7, 32, 33, 39, 64, 66, 67, 98, 99, 120, 121, 123};

bool isMember(int32_t role) { return role == MpeConfig::kLowerMember || role == MpeConfig::kUpperMember; }

float clampedRange(float semitones) { return std::clamp(semitones, 0.0f, MpeConfig::kMaxBendRange); }

}  // namespace

MpeConfig::MpeConfig() {
    std::fill(std::begin(rpnMsb_), std::end(rpnMsb_), kRpnNone);
    std::fill(std::begin(rpnLsb_), std::end(rpnLsb_), kRpnNone);
}

// Zones grow inward from channels 0 and 15, counted from zero: a lower zone of 5 has members 1 to
// 5, an upper zone of 5 has members 10 to 14. The lower zone is tested first, so when it has 15
// members, channel 15 is its member and not the upper master.
int32_t MpeConfig::channelRole(int32_t channel) const {
    if (!isChannel(channel)) return kOutside;
    if (lower_.enabled) {
        if (channel == 0) return kLowerMaster;
        if (channel <= lower_.memberCount) return kLowerMember;
    }
    if (upper_.enabled) {
        if (channel == 15) return kUpperMaster;
        if (channel >= 15 - upper_.memberCount && channel <= 14) return kUpperMember;
    }
    return kOutside;
}

int32_t MpeConfig::handleController(int32_t channel, int32_t controller, int32_t value, bool& configChanged) {
    configChanged = false;
    if (!isChannel(channel)) return kNotMpe;
    const int32_t v = std::clamp(value, 0, 127);
    const int32_t role = channelRole(channel);
    switch (controller) {
        case kCcRpnMsb:
            // The selection is stored for any valid channel, in a zone or not, because channels 0
            // and 15 must be able to configure a zone that is still off.
            rpnMsb_[channel] = v;
            return kTaken;
        case kCcRpnLsb:
            rpnLsb_[channel] = v;
            return kTaken;
        case kCcDataEntry:
            return dataEntry(channel, v, configChanged) ? kTaken : kNotMpe;
        case kCcDataEntryLsb: {
            if (rpnMsb_[channel] != 0) return kNotMpe;
            if (rpnLsb_[channel] == kRpnMpeConfiguration) return kTaken;
            if (rpnLsb_[channel] != kRpnBendSensitivity || role == kOutside) return kNotMpe;
            MpeZone& zone = mutableZoneOf(role);
            // The fine value adds hundredths of a semitone to the whole semitones of the last
            // coarse entry, not to the current range, so repeats do not add up: after a coarse 12,
            // a fine 50 gives 12.5 however often it is sent.
            const float cents = static_cast<float>(v) / 100.0f;
            if (isMember(role)) {
                zone.memberBendRange = clampedRange(zone.memberBendSemitones + cents);
                zone.memberRangeSet = true;
            } else {
                zone.masterBendRange = clampedRange(zone.masterBendSemitones + cents);
                zone.masterRangeSet = true;
            }
            return kTaken;
        }
        case kCcTimbre: {
            if (role == kOutside) return kNotMpe;
            // Centred on 64: 0 gives -1, 64 gives 0 and 127 gives about 0.98, so +1 is never
            // reached.
            const float timbre = static_cast<float>(v - 64) / 64.0f;
            if (isMember(role))
                channelTimbre_[channel] = timbre;
            else
                mutableZoneOf(role).masterTimbre = timbre;
            return kExpression;
        }
        default:
            break;
    }
    const bool ignoredOnMembers =
        std::find(std::begin(kMemberIgnored), std::end(kMemberIgnored), controller) != std::end(kMemberIgnored);
    if (isMember(role) && ignoredOnMembers) return kIgnored;
    return kNotMpe;
}

// Coarse data entry. Returns false, changing nothing, when the selected parameter is neither of
// the two handled here, or when a bend range arrives on a channel in no zone.
bool MpeConfig::dataEntry(int32_t channel, int32_t value, bool& configChanged) {
    if (!isChannel(channel) || rpnMsb_[channel] != 0) return false;
    if (rpnLsb_[channel] == kRpnMpeConfiguration) {
        // The configuration message is only meaningful on a zone's master channel; taken
        // (and dropped) on any other.
        if (channel == 0 || channel == 15) {
            // The test above is on the channel number and not its role, so a disabled zone can be
            // switched on here. The value is the member count, and 0 switches the zone off.
            configureZone(channel == 15, value);
            configChanged = true;
        }
        return true;
    }
    if (rpnLsb_[channel] != kRpnBendSensitivity) return false;
    // The channel's place, zone by zone.
    MpeZone* zone = nullptr;
    bool member = false;
    if (lower_.enabled && channel == 0) {
        zone = &lower_;
    } else if (lower_.enabled && channel >= 1 && channel <= lower_.memberCount) {
        zone = &lower_;
        member = true;
    } else if (upper_.enabled && channel == 15) {
        zone = &upper_;
    } else if (upper_.enabled && channel >= 15 - upper_.memberCount && channel <= 14) {
        zone = &upper_;
        member = true;
    }
    if (zone == nullptr) return false;
    const float semitones = clampedRange(static_cast<float>(value));
    if (member) {
        // One member's message sets the range for all members of its zone. Writing both fields
        // drops any hundredths left by an earlier fine entry.
        zone->memberBendSemitones = zone->memberBendRange = semitones;
        zone->memberRangeSet = true;
    } else {
        zone->masterBendSemitones = zone->masterBendRange = semitones;
        zone->masterRangeSet = true;
    }
    return true;
}

void MpeConfig::configureZone(bool upper, int32_t count) {
    const int32_t m = std::clamp(count, 0, 15);
    MpeZone& zone = upper ? upper_ : lower_;
    MpeZone& other = upper ? lower_ : upper_;
    zone = MpeZone{};
    zone.enabled = m > 0;
    zone.memberCount = m;
    zone.masterBendRange = zone.masterBendSemitones = defaultMasterBendRange_;
    zone.memberBendRange = zone.memberBendSemitones = defaultMemberBendRange_;
    if (m > 0 && other.enabled) {
        // Both zones share the 14 channels between the two masters.
        const int32_t limit = std::clamp(14 - m, 0, 15);
        // The zone just configured keeps its size and the other gives way: an upper zone of 10
        // leaves 14 - 10 = 4, so a lower zone of 12 shrinks to 4. At 14 or 15 members nothing is
        // left and the other zone is switched off.
        if (other.memberCount > limit) {
            other.memberCount = limit;
            other.enabled = limit > 0;
        }
    }
    // Channels may have changed role, so values held under the old layout are cleared on all of
    // them, even those of the other zone.
    std::fill(std::begin(channelBend_), std::end(channelBend_), 0.0f);
    std::fill(std::begin(channelPressure_), std::end(channelPressure_), 0.0f);
    std::fill(std::begin(channelTimbre_), std::end(channelTimbre_), 0.0f);
}

// New defaults reach a zone at once only where no message has set the range, with master and
// member ranges judged separately. configureZone applies them to any later layout.
void MpeConfig::setDefaultBendRanges(float master, float member) {
    defaultMasterBendRange_ = clampedRange(master);
    defaultMemberBendRange_ = clampedRange(member);
    for (MpeZone* zone : {&lower_, &upper_}) {
        if (!zone->masterRangeSet) zone->masterBendRange = zone->masterBendSemitones = defaultMasterBendRange_;
        if (!zone->memberRangeSet) zone->memberBendRange = zone->memberBendSemitones = defaultMemberBendRange_;
    }
}

// The field pointer lets bend and pressure share one test for the masters. Other channels change
// no zone, and neither does channel 15 while it is a lower member.
void MpeConfig::recordMaster(int32_t channel, float value, float MpeZone::*field) {
    if (lower_.enabled && channel == 0)
        lower_.*field = value;
    else if (channelRole(channel) != kLowerMember && upper_.enabled && channel == 15)
        upper_.*field = value;
}

void MpeConfig::recordBend(int32_t channel, float bend) {
    if (!isChannel(channel)) return;
    recordMaster(channel, bend, &MpeZone::masterBend);
    channelBend_[channel] = bend;
}

void MpeConfig::recordPressure(int32_t channel, float pressure) {
    if (!isChannel(channel)) return;
    recordMaster(channel, pressure, &MpeZone::masterPressure);
    channelPressure_[channel] = pressure;
}

}  // namespace ov

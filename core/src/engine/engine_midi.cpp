// MIDI channel messages other than notes: the controller map (mod wheel, sustain, timbre,
// all sound off, all notes off), pitch bend, channel and polyphonic pressure, and the MPE
// layer's per-voice expression (bend, pressure and timbre derived from each voice's channel).
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"

namespace ov {
namespace {

// These numbers are matched in controller() after the MPE layer has had the message and declined
// it.
constexpr int32_t kCcModWheel = 1;
constexpr int32_t kCcSustain = 64;
constexpr int32_t kCcTimbre = 74;
constexpr int32_t kCcAllSoundOff = 120;
constexpr int32_t kCcAllNotesOff = 123;

// A negative channel, such as the -1 of a voice without one, wraps to a huge unsigned value, so
// one comparison rejects both ends.
bool isMidiChannel(int32_t channel) { return static_cast<uint32_t>(channel) < 16u; }

// Finiteness is tested first because a NaN passes through std::clamp unchanged; an infinity also
// becomes 0, not the nearer bound.
float clampedOr0(float x, float lo, float hi) { return std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0f; }

// A 14-bit bend re-centred: -1 .. 8191/8192.
float bendFromValue(int32_t value) { return static_cast<float>(std::clamp(value, 0, 16383) - 8192) / 8192.0f; }

float unitFromValue(int32_t value) { return static_cast<float>(std::clamp(value, 0, 127)) / 127.0f; }

// Cents of a bend over a range; 0 when not finite.
double bendCents(float bend, float rangeSemitones) {
    // A bend of 0.5 over 48 semitones gives 2400 cents.
    const double c = static_cast<double>(bend) * static_cast<double>(rangeSemitones) * 100.0;
    return std::isfinite(c) ? c : 0.0;
}

// A voice's bend range (semitones), MPE offset (cents) and bend, with one recomputation of
// its frequencies: the bend setter recomputes them from all three.
void applyBend(Voice& v, float rangeSemitones, double mpeCents, float bend) {
    // The range and the cents go in before the bend, since setPitchBend would otherwise compute
    // the frequencies from the preceding values.
    if (v.pitchBendRange() != rangeSemitones) v.setBendRange(rangeSemitones);
    v.setMpeCents(mpeCents);
    v.setPitchBend(bend);
}

}  // namespace

// Returns true when the message was consumed and false for a controller nobody handles. The MPE
// layer looks first, and a changed zone layout is applied before its verdict is read, so a message
// that is taken still resets the voices.
bool Engine::controller(int32_t channel, int32_t controller, int32_t value) {
    bool configChanged = false;
    const int32_t r = mpe_.handleController(channel, controller, value, configChanged);
    if (configChanged) applyMpeConfig();
    if (r == MpeConfig::kTaken || r == MpeConfig::kIgnored) return true;
    if (r == MpeConfig::kExpression) {
        refreshMpeExpression();
        return true;
    }
    switch (controller) {
        case kCcModWheel:
            setModWheel(unitFromValue(value));
            return true;
        case kCcSustain:
            // 63 is pedal up and 64 is pedal down.
            pedal(value >= 64);
            return true;
        case kCcTimbre: {
            // Centred on 64: 0 gives -1, 64 gives 0 and 127 gives 63/64, so +1 is not reached.
            const float t = static_cast<float>(std::clamp(value, 0, 127) - 64) / 64.0f;
            if (!mpe_.anyEnabled()) {
                // Kept as well as sent, so that pushPerformanceState can give it to the voices
                // again after they are re-prepared.
                globalTimbre_ = t;
                for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).performance().timbre = t;
            } else if (isMidiChannel(channel)) {
                // Outside the zones a channel's timbre reaches only the voices it started.
                for (int32_t i = 0; i < synth_.voiceCount(); ++i)
                    if (synth_.allocState(i).mpeChannel == channel && synth_.isVoiceSounding(i))
                        synth_.voice(i).performance().timbre = t;
            }
            return true;
        }
        case kCcAllSoundOff:
            // The key table is emptied before the arpeggiators are told, so returnNotesToVoices
            // finds no held key to start again.
            clearKeyTable();
            arps_.allNotesOff();
            synth_.allSoundOff();
            return true;
        case kCcAllNotesOff:
            clearKeyTable();
            arps_.allNotesOff();
            synth_.allNotesOff();
            return true;
        default:
            return false;
    }
}

// The bend is recorded per channel even while no zone exists. Then it goes one of three ways: to
// all voices without MPE, through the expression refresh for a zone's channel, or straight to the
// sounding voices that an outside channel started.
void Engine::pitchBend(int32_t channel, int32_t value) {
    const float b = bendFromValue(value);
    mpe_.recordBend(channel, b);
    if (!mpe_.anyEnabled()) {
        setGlobalPitchBend(b);
    } else if (mpe_.channelRole(channel) != MpeConfig::kOutside) {
        // The refresh covers all sounding voices, not just this channel's, because a master
        // channel's bend moves every member voice of its zone.
        refreshMpeExpression();
    } else if (isMidiChannel(channel)) {
        for (int32_t i = 0; i < synth_.voiceCount(); ++i)
            if (synth_.allocState(i).mpeChannel == channel && synth_.isVoiceSounding(i))
                synth_.voice(i).setPitchBend(b);
    }
}

// Follows the same three-way split as pitchBend, with the pressure written directly into the
// performance record, which needs no frequency update.
void Engine::channelPressure(int32_t channel, int32_t value) {
    const float p = unitFromValue(value);
    mpe_.recordPressure(channel, p);
    if (!mpe_.anyEnabled()) {
        setGlobalPressure(p);
    } else if (mpe_.channelRole(channel) != MpeConfig::kOutside) {
        refreshMpeExpression();
    } else if (isMidiChannel(channel)) {
        for (int32_t i = 0; i < synth_.voiceCount(); ++i)
            if (synth_.allocState(i).mpeChannel == channel && synth_.isVoiceSounding(i))
                synth_.voice(i).performance().aftertouch = p;
    }
}

void Engine::polyPressure(int32_t channel, int32_t note, int32_t value) {
    // The unsigned comparison also rejects negative notes.
    if (static_cast<uint32_t>(note) >= 128u) return;
    if (mpe_.anyEnabled()) {
        // A member channel's expression is its channel pressure.
        const int32_t role = mpe_.channelRole(channel);
        if (role == MpeConfig::kLowerMember || role == MpeConfig::kUpperMember) return;
    }
    const float p = unitFromValue(value);
    // Voices are matched by note number alone, whichever channel started them.
    for (int32_t i = 0; i < synth_.voiceCount(); ++i)
        if (synth_.voice(i).note() == note && synth_.isVoiceSounding(i)) synth_.voice(i).performance().aftertouch = p;
}

void Engine::setGlobalPitchBend(float bend) {
    globalPitchBend_ = clampedOr0(bend, -1.0f, 1.0f);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).setPitchBend(globalPitchBend_);
    // With zones enabled, the refresh lets channel-derived expression replace the global value
    // just written.
    if (mpe_.anyEnabled()) refreshMpeExpression();
}

void Engine::setGlobalPressure(float pressure) {
    globalPressure_ = clampedOr0(pressure, 0.0f, 1.0f);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).performance().aftertouch = globalPressure_;
    if (mpe_.anyEnabled()) refreshMpeExpression();
}

// The wheel has no per-channel form: refreshVoiceExpression does not write it, so no refresh
// follows.
void Engine::setModWheel(float value) {
    modWheel_ = clampedOr0(value, 0.0f, 1.0f);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).performance().modWheel = modWheel_;
}

// Gives every voice the stored performance values again; applyRenderModes calls it once
// re-prepared voices have their parameters back. The MPE refresh must come last, or the global
// values would stand over the channels' expression.
void Engine::pushPerformanceState() {
    const float bend = clampedOr0(globalPitchBend_, -1.0f, 1.0f);
    const float wheel = clampedOr0(modWheel_, 0.0f, 1.0f);
    const float pressure = clampedOr0(globalPressure_, 0.0f, 1.0f);
    const float timbre = clampedOr0(globalTimbre_, -1.0f, 1.0f);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) {
        Voice& v = synth_.voice(i);
        v.setPitchBend(bend);  // recomputes the voice's frequencies
        VoicePerformance& perf = v.performance();
        perf.modWheel = wheel;
        perf.aftertouch = pressure;
        perf.sustain = sustainPedal_;
        perf.timbre = timbre;
    }
    if (mpe_.anyEnabled()) refreshMpeExpression();
}

// Runs when the zone layout changes, from a controller message or from pullMpe. Notes are released
// and bend, pressure and timbre return to neutral, while the mod wheel and the pedal keep their
// values.
void Engine::applyMpeConfig() {
    synth_.allNotesOff();
    synth_.setMpeActive(mpe_.anyEnabled());
    const float range = clampedOr0(param(pPitchBendRange_), 0.0f, 24.0f);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).setBendRange(range);
    globalPitchBend_ = globalPressure_ = globalTimbre_ = 0.0f;
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) {
        Voice& v = synth_.voice(i);
        v.setMpeCents(0.0);
        v.updateFrequencies();
        v.setPitchBend(0.0f);
        v.performance().aftertouch = 0.0f;
        v.performance().timbre = 0.0f;
        VoiceAllocState& s = synth_.allocState(i);
        // With -1 a voice matches no channel's messages until a new note assigns it one.
        s.mpeChannel = -1;
        s.mpeReleased = false;
    }
}

void Engine::refreshMpeExpression() {
    if (!mpe_.anyEnabled()) return;
    const float range = param(pPitchBendRange_);
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) refreshVoiceExpression(i, range);
}

// Derives one voice's bend, pressure and timbre from the role of its channel. Inside a zone the
// bend range is set to 0 and the whole bend travels as cents; outside, the cents are 0 and the
// ordinary range applies. Setting both would count the bend twice.
void Engine::refreshVoiceExpression(int32_t index, float bendRange) {
    // A silent voice is skipped; noteOn refreshes after starting its voices, so they pick up their
    // channel's expression then.
    if (!synth_.isVoiceSounding(index)) return;
    Voice& v = synth_.voice(index);
    VoicePerformance& perf = v.performance();
    const VoiceAllocState& s = synth_.allocState(index);
    const int32_t c = s.mpeChannel;
    const int32_t role = mpe_.channelRole(c);
    if (role == MpeConfig::kLowerMaster || role == MpeConfig::kUpperMaster) {
        // The master channel's expression is the whole zone's; its range is in the cents.
        const MpeZone& z = mpe_.zoneOf(role);
        applyBend(v, 0.0f, bendCents(z.masterBend, z.masterBendRange), z.masterBend);
        perf.aftertouch = clampedOr0(z.masterPressure, 0.0f, 1.0f);
        perf.timbre = clampedOr0(z.masterTimbre, -1.0f, 1.0f);
    } else if (role == MpeConfig::kLowerMember || role == MpeConfig::kUpperMember) {
        // A member voice: its channel's bend on the member range plus the zone's master bend.
        const MpeZone& z = mpe_.zoneOf(role);
        // A released voice reads back its own last bend, because its channel may already be
        // bending for another finger.
        const float memberBend = s.mpeReleased ? v.pitchBend() : mpe_.channelBend(c);
        // A member bend of 0.5 over 48 semitones and a master bend of -1 over 2 give 2400 - 200 =
        // 2200 cents. The master part still moves a released voice.
        const double cents = bendCents(memberBend, z.memberBendRange) + bendCents(z.masterBend, z.masterBendRange);
        applyBend(v, 0.0f, std::isfinite(cents) ? cents : 0.0, memberBend);
        // After release, pressure and timbre stay frozen, even against master changes.
        if (!s.mpeReleased) {
            // Channel and master add up before the clamp: 0.8 and 0.5 give 1.
            perf.aftertouch = clampedOr0(mpe_.channelPressure(c) + z.masterPressure, 0.0f, 1.0f);
            perf.timbre = clampedOr0(mpe_.channelTimbre(c) + z.masterTimbre, -1.0f, 1.0f);
        }
    } else {
        // Outside the zones: the ordinary bend range, and the channel's bend when it has one.
        applyBend(v, clampedOr0(bendRange, 0.0f, 24.0f), 0.0, isMidiChannel(c) ? mpe_.channelBend(c) : v.pitchBend());
        // A voice without a channel keeps the pressure and timbre it already holds.
        if (isMidiChannel(c)) {
            perf.aftertouch = clampedOr0(mpe_.channelPressure(c), 0.0f, 1.0f);
            perf.timbre = clampedOr0(mpe_.channelTimbre(c), -1.0f, 1.0f);
        }
    }
}

}  // namespace ov

// ov::ArpPair: the engine's two arpeggiators and how they share the keyboard.
//
// Dual modes: SINGLE (arp A alone; arp B never runs), LAYER (every key to
// both), SPLIT (keys below the split key to A, the rest to B) and PING-PONG
// (keys alternate A, B, A, ...). While either arpeggiator is on, keys, the
// sustain pedal and note-offs go to the arpeggiators instead of the voices;
// their events come back to the engine between render segments.
//
// The engine reaches its voices through a Host, a plain object with these
// members (only those a call uses need to exist):
//   void arpDispatchAt(int32_t position);            // events follow for this sample of the block
//   void arpNoteOn(int32_t note, float velocity, int32_t channel);
//   void arpNoteOff(int32_t note, int32_t channel);
//   void arpSources(float mod, float velocity, float gate);  // arp A's outputs, raw
//   void arpRender(int32_t position, int32_t count);  // render a segment of the block
//   int32_t arpHeldKeys(ArpKey out[128]);            // keys down, in first-press order
//   void arpVoicesReleaseAll();                      // sustain off, release every voice
//   void arpVoicesTakeBack();                        // held keys back to the voices, sustain = pedal
//
// Audio thread only (apart from reading the display). No allocation. A
// render is cut into (distinct event times in the block + 1) segments; each
// costs a dispatch of both arpeggiators and a display publish, and each step
// boundary one step choice and one pattern preview.
#pragma once

#include <climits>
#include <cstdint>

#include "engine/arp_records.h"
#include "engine/arpeggiator.h"
#include "params/param_indices.h"
#include "params/params.h"

namespace ov {

// Which arpeggiators ran before a parameter pull and which run after it.
struct ArpRunChange {
    bool aWasOn = false;
    bool bWasOn = false;
    bool aIsOn = false;
    bool bIsOn = false;
};

class ArpPair {
public:
    static constexpr uint8_t kSingle = 0;
    static constexpr uint8_t kLayer = 1;
    static constexpr uint8_t kSplit = 2;
    static constexpr uint8_t kPingPong = 3;

    void prepare(double sampleRate) {
        arpA_.prepare(sampleRate);
        arpB_.prepare(sampleRate);
    }

    Arpeggiator& a() { return arpA_; }
    Arpeggiator& b() { return arpB_; }
    const Arpeggiator& a() const { return arpA_; }
    const Arpeggiator& b() const { return arpB_; }
    bool anyOn() const { return arpA_.isOn() || arpB_.isOn(); }
    uint8_t dualMode() const { return arpDualMode_; }
    int32_t splitKey() const { return arpSplitKey_; }
    void setDualMode(int32_t mode);  // clamped to 0..3
    void setSplitKey(int32_t note);  // clamped to 0..127

    // --- Key routing; each returns false when both arpeggiators are off and
    // the event belongs to the voices instead. ---------------------------
    bool noteOn(int32_t note, float velocity, int32_t channel);
    bool noteOff(int32_t note);
    // The pedal state for every arpeggiator that is on. The caller lifts the
    // voices' own sustain first.
    bool pedal(bool down);
    // Controllers 120 and 123: both forget their chords; no note-offs queued.
    void allNotesOff() {
        arpA_.allNotesOff();
        arpB_.allNotesOff();
    }

    // --- Parameter pull ------------------------------------------------------
    // Hands every arpeggiator parameter over: tempo and settings of A, its
    // matrix, the dual mode and split key, then tempo and settings of B (which
    // runs only when `arp_b_on` is set and the dual mode is not SINGLE).
    ArpRunChange pullSettings(const Params& params, const ParamIndices& ix);

    // After pullSettings: starts arpeggiators that went on (fed with the held
    // keys and the engine's pedal) and stops those that went off (their
    // note-offs delivered at once, and the held keys back to the voices when
    // both are off).
    template <class Host>
    void switchRunState(const ArpRunChange& change, bool enginePedal, Host& host);

    // --- Rendering -------------------------------------------------------------
    // Delivers every due event of A then B (also of an arpeggiator that is
    // off, so its final note-offs arrive), then arp A's modulation outputs.
    template <class Host>
    void dispatch(int32_t position, Host& host);

    // Renders count samples cut at every event time of either running
    // arpeggiator: dispatch, render up to the next event, advance the clocks;
    // events due exactly at the end are delivered with this block.
    template <class Host>
    void renderSplit(int32_t count, Host& host);

    // The editor's frame of arp A's newest display record (kArpStateFrameSize floats).
    int32_t writeStateFrame(bool enginePedal, float* out);

private:
    template <class Host>
    void feed(Arpeggiator& arp, bool isA, Host& host);
    // An arpeggiator that stops lets go of the pedal (releasing what only the
    // pedal held, unless latched).
    static void liftPedal(Arpeggiator& arp) {
        if (arp.pedal()) arp.setPedal(false);
    }

    Arpeggiator arpA_;
    Arpeggiator arpB_;
    uint8_t arpDualMode_ = kSingle;
    int32_t arpSplitKey_ = 60;
    bool arpPingPongNext_ = false;  // the next key under PING-PONG goes to B
};

template <class Host>
void ArpPair::dispatch(int32_t position, Host& host) {
    host.arpDispatchAt(position < 0 ? 0 : position);
    ArpEvent e;
    for (Arpeggiator* arp : {&arpA_, &arpB_}) {
        while (arp->takeEvent(e)) {
            if (e.kind == kArpNoteOn)
                host.arpNoteOn(e.note, e.velocity, e.channel);
            else
                host.arpNoteOff(e.note, e.channel);
        }
    }
    host.arpSources(arpA_.modOut(), arpA_.velOut(), arpA_.gateOut());
}

template <class Host>
void ArpPair::renderSplit(int32_t count, Host& host) {
    int32_t pos = 0;
    while (pos < count) {
        dispatch(pos, host);
        int32_t len = count - pos;
        for (const Arpeggiator* arp : {&arpA_, &arpB_}) {
            if (!arp->isOn()) continue;
            const int32_t next = arp->samplesToNextEvent();
            if (next != INT32_MAX && next < len) len = next;
        }
        if (len <= 0) continue;  // something is due right here: dispatch again
        host.arpRender(pos, len);
        if (arpA_.isOn()) arpA_.elapse(len);
        if (arpB_.isOn()) arpB_.elapse(len);
        pos += len;
    }
    dispatch(count, host);
}

template <class Host>
void ArpPair::feed(Arpeggiator& arp, bool isA, Host& host) {
    ArpKey keys[128];
    const int32_t count = host.arpHeldKeys(keys);
    const bool split = arpDualMode_ == kSplit && (isA ? arpB_.isOn() : arpA_.isOn());
    for (int32_t i = 0; i < count; ++i) {
        const ArpKey& k = keys[i];
        if (split && (isA ? k.note >= arpSplitKey_ : k.note < arpSplitKey_)) continue;
        // One press per key that is down, so the arpeggiator's key counts match the keyboard.
        for (int32_t press = 0; press < k.downs; ++press) arp.noteOn(k.note, k.velocity, k.channel);
    }
}

template <class Host>
void ArpPair::switchRunState(const ArpRunChange& c, bool enginePedal, Host& host) {
    const bool wasOn = c.aWasOn || c.bWasOn;
    const bool nowOn = c.aIsOn || c.bIsOn;
    if (!wasOn && nowOn) {
        host.arpVoicesReleaseAll();
        if (c.aIsOn) {
            arpA_.setPedal(enginePedal);
            feed(arpA_, true, host);
        }
        if (c.bIsOn) {
            arpB_.setPedal(enginePedal);
            feed(arpB_, false, host);
        }
    } else if (wasOn && nowOn) {
        const bool was[2] = {c.aWasOn, c.bWasOn};
        const bool is[2] = {c.aIsOn, c.bIsOn};
        Arpeggiator* arps[2] = {&arpA_, &arpB_};
        for (int k = 0; k < 2; ++k) {
            if (!was[k] && is[k]) {
                arps[k]->setPedal(enginePedal);
                feed(*arps[k], k == 0, host);
            } else if (was[k] && !is[k]) {
                dispatch(0, host);  // the note-offs its switch-off queued
                liftPedal(*arps[k]);
            }
        }
    } else if (wasOn && !nowOn) {
        dispatch(0, host);
        liftPedal(arpA_);
        liftPedal(arpB_);
        host.arpVoicesTakeBack();
    }
}

}  // namespace ov

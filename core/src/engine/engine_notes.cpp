// The engine's key entries: the key table, note-on and note-off with their routing to the
// arpeggiators or the voices (channel-aware under MPE), the sustain pedal, and the hand-back
// of held keys to the voices when the arpeggiators stop.
#include <algorithm>

#include "engine/engine.h"
#include "engine/render_quality.h"
#include "voice/voice.h"

namespace ov {
namespace {

bool isNote(int32_t note) { return static_cast<uint32_t>(note) < 128u; }
bool isKeyChannel(int32_t channel) { return static_cast<uint32_t>(channel) < 16u; }

}  // namespace

// What a render block does before it renders, so that a note sees the same settings the
// block it falls into will use.
void Engine::applyPendingChanges() {
    // The migrations and the render modes act on parameters set since they last looked (by
    // their stamps), save a quality change waiting for silence: with no parameter set since the
    // start of a pass that left none waiting, they have nothing to do. (A pass that sets
    // parameters itself is followed by one more.)
    const uint64_t sets = params_.setCounter();
    const bool settled = sets == settledSets_;
    if (!settled) {
        migrateLegacyEnsemble();
        migrateLegacyWahVoice();
    }
    applyParams();
    if (settled) return;
    migrateLegacyModPairs();
    applyParams();  // a no-op unless a migration or the route mirroring set parameters
    applyRenderModes();
    const bool qualityWaits = render_quality::effectiveQuality(params_, indices()) != synth_.qualityTier();
    settledSets_ = qualityWaits ? kUnsettled : sets;
}

void Engine::recordKeyDown(int32_t note, float velocity, int32_t channel) {
    KeyRecord& k = keyTable_[note];
    if (k.downs == 0) k.firstDownStamp = ++keyStampCounter_;
    if (k.downs != UINT16_MAX) ++k.downs;
    k.velocity = velocity;
    k.channel = isKeyChannel(channel) ? channel : -1;
}

void Engine::clearKeyTable() {
    for (KeyRecord& k : keyTable_) k = KeyRecord{};
}

void Engine::noteOn(int32_t note, float velocity, int32_t channel) {
    if (!isNote(note)) return;
    applyPendingChanges();
    const float v = clampVelocity(velocity);
    recordKeyDown(note, v, channel);
    if (arps_.noteOn(note, v, keyTable_[note].channel)) return;
    if (!mpe_.anyEnabled()) {
        synth_.noteOn(note, v);
        return;
    }
    synth_.noteOnChannel(note, v, channel);
    refreshMpeExpression();
}

void Engine::noteOff(int32_t note, int32_t channel) {
    if (!isNote(note)) return;
    KeyRecord& k = keyTable_[note];
    if (k.downs != 0) --k.downs;
    if (arps_.noteOff(note)) return;
    if (!mpe_.anyEnabled()) {
        synth_.noteOff(note);
        return;
    }
    // The released finger's voices keep their last expression through their release.
    const int32_t ch = isKeyChannel(channel) ? channel : -1;
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) {
        VoiceAllocState& s = synth_.allocState(i);
        if (synth_.voice(i).note() == note && s.mpeChannel == ch && synth_.isVoiceSounding(i)) s.mpeReleased = true;
    }
    synth_.noteOffChannel(note, channel);
    refreshMpeExpression();
}

void Engine::pedal(bool down) {
    sustainPedal_ = down;
    for (int32_t i = 0; i < synth_.voiceCount(); ++i) synth_.voice(i).performance().sustain = down;
    if (!arps_.anyOn()) {
        synth_.setSustain(down);
        return;
    }
    // While an arpeggiator runs the pedal is its: the voices' own sustain lets go.
    if (synth_.sustain()) synth_.setSustain(false);
    arps_.pedal(down);
}

int32_t Engine::heldNotesInOrder(int32_t out[128]) const {
    int32_t count = 0;
    for (int32_t note = 0; note < 128; ++note) {
        if (keyTable_[note].downs == 0) continue;
        // Stable insertion by first-down stamp.
        int32_t at = count;
        while (at > 0 && keyTable_[out[at - 1]].firstDownStamp > keyTable_[note].firstDownStamp) {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = note;
        ++count;
    }
    return count;
}

void Engine::returnNotesToVoices() {
    int32_t notes[128];
    const int32_t count = heldNotesInOrder(notes);
    const bool mpe = mpe_.anyEnabled();
    for (int32_t i = 0; i < count; ++i) {
        const KeyRecord& k = keyTable_[notes[i]];
        if (mpe)
            synth_.noteOnChannel(notes[i], k.velocity, k.channel);
        else
            synth_.noteOn(notes[i], k.velocity);
    }
    if (mpe) refreshMpeExpression();
}

}  // namespace ov

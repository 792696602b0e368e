// The monophonic voice modes. MONO glides and re-gates on every new key and returns to a
// still-held key with that key's velocity; LEGATO only glides while keys overlap; DUO plays
// the lowest held key on the main pitch and the highest on the voice's second pitch. The
// stack applies: every voice of the stack follows the one key, with its own detune.
#include <algorithm>

#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {

int32_t VoiceManager::priorityNote() const {
    if (held_.empty()) return -1;
    switch (notePriority_) {
        case kPriorityLow:
            return held_.lowest();
        case kPriorityHigh:
            return held_.highest();
        default:
            return held_.back();
    }
}

void VoiceManager::monoNoteOn(int32_t note, float velocity) {
    const bool wasHeld = !held_.empty();
    held_.remove(note);
    held_.append(note);
    const uint16_t mode = effectiveVoiceMode();
    int32_t target;
    if (mode == kModeDuo) {
        target = held_.lowest();
    } else {
        target = priorityNote();
        // A key that loses the priority leaves the sounding key alone.
        if (target != note && heldVoiceCount() > 0) return;
    }
    const bool retrigger = mode == kModeMono || !wasHeld;
    monoPlay(target, velocity, retrigger, wasHeld, false);
}

void VoiceManager::monoNoteOff(int32_t note) {
    held_.remove(note);
    if (held_.empty()) {
        if (sustain_) return;  // the pedal keeps the voices until it lifts
        for (int32_t i = 0; i < voiceCount(); ++i)
            if (isVoiceHeld(i)) releaseVoice(i);
        monoNote_ = -1;
        return;
    }
    const uint16_t mode = effectiveVoiceMode();
    int32_t target;
    if (mode == kModeDuo) {
        target = held_.lowest();
    } else {
        target = priorityNote();
        if (target == monoNote_) return;
    }
    const int32_t savedChannel = pendingChannel_;
    const bool inRange = static_cast<uint32_t>(target) < static_cast<uint32_t>(kKeyCount);
    if (mpeActive_ && inRange) {
        const uint8_t ch = noteChannel_[static_cast<size_t>(target)];
        pendingChannel_ = ch == 255 ? -1 : ch;
    } else {
        pendingChannel_ = -1;
    }
    const bool retrigger = mode == kModeMono;
    const float velocity = inRange ? noteVelocity_[static_cast<size_t>(target)] : 1.0f;
    monoPlay(target, velocity, retrigger, true, retrigger);
    pendingChannel_ = savedChannel;
}

void VoiceManager::applyDuo(int32_t index, int32_t upper, double detune, bool legato) {
    Voice& v = *voices_[static_cast<size_t>(index)];
    if (effectiveVoiceMode() == kModeDuo)
        v.glideToNote(upper, detune, legato);
    else
        v.clearDuo();
}

void VoiceManager::monoPlay(int32_t note, float velocity, bool retrigger, bool legato, bool softRegate) {
    const int32_t n = voicesPerNote();
    const uint16_t mode = effectiveVoiceMode();
    const int32_t upper = mode == kModeDuo && !held_.empty() ? held_.highest() : note;

    int32_t heldVoices[kVoiceLimit];
    int32_t heldCount = 0;
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (isVoiceHeld(i)) heldVoices[heldCount++] = i;

    if (heldCount > 0) {
        // The sounding voices move to the key without a restart: stamps, stack places and
        // gains stay.
        for (int32_t j = 0; j < heldCount; ++j) {
            const int32_t i = heldVoices[j];
            Voice& v = *voices_[static_cast<size_t>(i)];
            const double d = stackDetune(j, n);
            v.startMainGlide(note, d, legato);
            v.setNote(note, d);
            stampVoiceChannel(i);
            alloc_[static_cast<size_t>(i)].spreadPosition = 0.0f;
            applyDuo(i, upper, d, legato);
            // The flag is the voice's gate flag (soft re-gate), passed through unchanged.
            if (retrigger) v.setVelocityAndGate(velocity, softRegate);
        }
    } else {
        for (int32_t k = 0; k < n; ++k) {
            int32_t v = -1;
            if (mode == kModeMono || mode == kModeLegato)
                v = oldestReleasingVoice(-1, true);
            else if (mode == kModeDuo)
                v = reuseReleasingVoice();
            if (v < 0) v = firstIdleVoice();
            if (v < 0) v = reuseReleasingVoice();
            if (v < 0) v = pickVoiceToSteal(note, false, true);
            if (v < 0) v = pickVoiceToSteal(note, false, false);
            if (v < 0) break;
            const double d = stackDetune(k, n);
            startVoice(v, note, velocity, k, n, d);
            alloc_[static_cast<size_t>(v)].spreadPosition = 0.0f;
            if (softRegate) voices_[static_cast<size_t>(v)]->setVelocityAndGate(velocity, true);
            applyDuo(v, upper, d, false);
        }
    }
    monoNote_ = note;
}

}  // namespace ov

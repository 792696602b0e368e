// Key releases and the sustain pedal: the polyphonic note-off (pedal-held keys listed once
// and kept sounding), the channel-exact release of MPE, and the pedal lift that lets go of
// every voice no key holds.
#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {

bool VoiceManager::isHeldOnChannel(int32_t index, int32_t note, int32_t channel) const {
    return voices_[static_cast<size_t>(index)]->note() == note && alloc_[static_cast<size_t>(index)].mpeChannel == channel &&
           isVoiceHeld(index);
}

void VoiceManager::noteOff(int32_t note) {
    updateLegatoContext(held_.size() <= 1);
    if (effectiveVoiceMode() != kModePoly) {
        monoNoteOff(note);
        return;
    }
    held_.remove(note);
    if (sustain_)
        sustained_.append(note);
    else
        releaseKey(note);
    if (divide_) divideVoices();
}

void VoiceManager::noteOffChannel(int32_t note, int32_t channel) {
    // In divide mode voices belong to keys, not to fingers: voices re-shared to a key during
    // another key's event carry no finger of their own, so a channel-exact release could
    // leave them held after every finger is up. There a key release releases the key.
    if (mpeActive_ && !divide_ && static_cast<uint32_t>(channel) < 16u && effectiveVoiceMode() == kModePoly) {
        for (int32_t i = 0; i < voiceCount(); ++i) {
            if (isHeldOnChannel(i, note, channel)) {
                noteOffMpe(note, channel);
                return;
            }
        }
    }
    noteOff(note);
}

// Under MPE each finger is its own note: only that channel's voices of the key are released,
// and the pedal does not hold them. The key stays listed while another channel holds it.
void VoiceManager::noteOffMpe(int32_t note, int32_t channel) {
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (isHeldOnChannel(i, note, channel)) releaseVoice(i);
    if (!isKeySounding(note)) {
        held_.remove(note);
        sustained_.remove(note);
    }
    if (divide_) divideVoices();
}

void VoiceManager::setSustain(bool down) {
    if (!sustain_ || down) {
        sustain_ = down;
        return;
    }
    sustain_ = false;
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (isVoiceHeld(i) && !held_.contains(voices_[static_cast<size_t>(i)]->note())) releaseVoice(i);
    sustained_.clear();
    if (held_.empty()) monoNote_ = -1;
}

}  // namespace ov

// Divide mode: the whole polyphony is shared among the keys that are down. One key plays
// every voice as a unison, two keys half each, and so on; every key event re-balances the
// shares (older keys get the remainder), restarting voices taken from other keys softly and
// ramping the unison gain of voices that keep playing. The key list lives on the stack.
#include <algorithm>
#include <cmath>

#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {

int32_t VoiceManager::chooseDivideVoice(int32_t note, const int32_t* keys, const int32_t* shares, int32_t count) const {
    auto listed = [&](int32_t key) { return std::find(keys, keys + count, key) != keys + count; };
    auto playing = [&](int32_t i, int32_t key) {
        return voices_[static_cast<size_t>(i)]->note() == key && isVoiceHeld(i);
    };

    // 1. The newest tail of another key.
    int32_t best = -1;
    uint64_t stamp = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        const Voice& v = *voices_[static_cast<size_t>(i)];
        if (!voiceSounding(i) || !isVoiceReleasing(i) || v.note() == note) continue;
        if (best < 0 || v.startStamp() > stamp) {
            best = i;
            stamp = v.startStamp();
        }
    }
    if (best >= 0) return best;
    // 2. A free voice, while the voices sounding leave room for one under the polyphony and
    //    the tails the allowance keeps, as on the polyphonic path; beyond that the oldest
    //    tail (this key's own: the others' went above) restarts softly, so a key struck
    //    again and again with long releases cannot fill the pool with its own tails.
    if (soundingVoiceCount() < polyCap() + releaseAllowance()) {
        best = firstIdleVoice();
        if (best >= 0) return best;
    }
    best = oldestReleasingVoice(-1, true);
    if (best >= 0) return best;
    // 3. The oldest voice of a key that lost its place in the list (a dropped pedal key).
    for (int32_t i = 0; i < voiceCount(); ++i) {
        const Voice& v = *voices_[static_cast<size_t>(i)];
        if (!isVoiceHeld(i) || v.note() == note || listed(v.note())) continue;
        if (best < 0 || v.startStamp() < stamp) {
            best = i;
            stamp = v.startStamp();
        }
    }
    if (best >= 0) return best;
    // 4. The newest voice of the key richest beyond its share; on equal counts the key
    //    nearest the end of the list gives.
    int32_t donor = -1, donorCount = 0;
    for (int32_t j = count - 1; j >= 0; --j) {
        if (keys[j] == note) continue;
        int32_t c = 0;
        for (int32_t i = 0; i < voiceCount(); ++i)
            if (playing(i, keys[j])) ++c;
        if (c > shares[j] && c > donorCount) {
            donor = keys[j];
            donorCount = c;
        }
    }
    if (donor < 0) return -1;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        if (!playing(i, donor)) continue;
        const uint64_t s = voices_[static_cast<size_t>(i)]->startStamp();
        if (best < 0 || s > stamp) {
            best = i;
            stamp = s;
        }
    }
    return best;
}

void VoiceManager::divideVoices() {
    if (effectiveVoiceMode() != kModePoly) return;
    const int32_t total = polyCap();

    // The key list: held keys still sounding (the newest key always), then pedal-held keys
    // some voice still plays.
    int32_t keys[KeyList::kCapacity];
    int32_t count = 0;
    for (const int32_t key : held_) {
        if (count >= KeyList::kCapacity) break;
        if (key == held_.back() || isKeySounding(key)) keys[count++] = key;
    }
    const int32_t heldCount = count;
    for (const int32_t key : sustained_) {
        if (count >= KeyList::kCapacity) break;
        if (isKeySounding(key) && std::find(keys, keys + heldCount, key) == keys + heldCount) keys[count++] = key;
    }
    if (count == 0) return;

    if (count > total) {
        // Keep the newest held keys; pedal-held keys only fill what the held ones leave.
        int32_t kept[KeyList::kCapacity];
        int32_t k = 0;
        if (heldCount >= total) {
            for (int32_t i = heldCount - total; i < heldCount; ++i) kept[k++] = keys[i];
        } else {
            for (int32_t i = 0; i < heldCount; ++i) kept[k++] = keys[i];
            for (int32_t i = count - (total - heldCount); i < count; ++i) kept[k++] = keys[i];
        }
        std::copy(kept, kept + total, keys);
        count = total;
    }

    for (int32_t i = 0; i < voiceCount(); ++i)
        if (isVoiceHeld(i) && std::find(keys, keys + count, voices_[static_cast<size_t>(i)]->note()) == keys + count)
            releaseVoice(i);

    int32_t shares[KeyList::kCapacity];
    for (int32_t i = 0; i < count; ++i) shares[i] = total / count + (i < total % count ? 1 : 0);

    for (int32_t pos = 0; pos < count; ++pos) {
        const int32_t key = keys[pos];
        const int32_t share = shares[pos];
        int32_t have = 0;
        for (int32_t i = 0; i < voiceCount(); ++i)
            if (voices_[static_cast<size_t>(i)]->note() == key && isVoiceHeld(i)) ++have;

        while (have > share) {
            int32_t newest = -1;
            uint64_t stamp = 0;
            for (int32_t i = 0; i < voiceCount(); ++i) {
                const Voice& v = *voices_[static_cast<size_t>(i)];
                if (v.note() != key || !isVoiceHeld(i)) continue;
                if (newest < 0 || v.startStamp() > stamp) {
                    newest = i;
                    stamp = v.startStamp();
                }
            }
            if (newest < 0) break;
            releaseVoice(newest);
            --have;
        }

        float spread = 0.0f;
        if (count > 1) {
            const int32_t p = pos % count;
            spread = static_cast<float>(p / 2 + 1) / static_cast<float>((count + 1) / 2);
            if (p % 2 == 1) spread = -spread;
            spread = std::clamp(spread, -1.0f, 1.0f);
        }
        while (have < share) {
            const int32_t v = chooseDivideVoice(key, keys, shares, count);
            if (v < 0) break;
            // Divide voices sound at full velocity whatever the key's velocity was.
            startVoice(v, key, 1.0f, have, share, stackDetune(have, share));
            // A voice re-shared to a key during another key's event follows the channel its
            // own key was struck on (its expression), not the channel of that event.
            if (mpeActive_) {
                const uint8_t keyChannel = noteChannel_[static_cast<size_t>(key & 127)];
                alloc_[static_cast<size_t>(v)].mpeChannel = keyChannel < 16 ? keyChannel : -1;
            }
            alloc_[static_cast<size_t>(v)].spreadPosition = spread;
            ++have;
        }

        int32_t c = 0;
        for (int32_t i = 0; i < voiceCount(); ++i) {
            if (voices_[static_cast<size_t>(i)]->note() != key || !isVoiceHeld(i)) continue;
            setStackPlace(i, c, share);
            setStackGain(i, share);
            ++c;
        }
    }
}

}  // namespace ov

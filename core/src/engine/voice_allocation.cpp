// Polyphonic voice allocation: the voice predicates and age order, the polyphony and stack
// limits, the steal policies, the release-tail allowance, stacked (unison) starts with their
// detune ladder, start phases, spread and gain, the re-pedal release and the settings.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {
namespace {

// Start phases (fractions of a cycle) of stack voices 1..7 so unison voices do not start
// in phase and comb at the attack; voice 0 starts at 0.
constexpr double kStackStartPhase[8] = {0.0, 0.2435, 0.8857, 0.3099, 0.3752, 0.4489, 0.513, 0.1331};
// Total width of the built-in unison detune ladder, semitones (10 cents).
constexpr double kStackLadderWidth = 0.1;
// At an internal rate of 48000 this is 384 samples; setStackGain turns it into a per-sample step.
constexpr double kStackGainRampSeconds = 0.008;

}  // namespace

// --- Predicates and ages -------------------------------------------------------------------

bool VoiceManager::voiceSounding(int32_t index) const { return voices_[static_cast<size_t>(index)]->isSounding(); }

bool VoiceManager::isVoiceReleasing(int32_t index) const { return voices_[static_cast<size_t>(index)]->isReleasing(); }

// Walks the set bits of the pool marks, lowest first; m &= m - 1 clears the bit just visited. A
// mark only nominates a voice, so each one is asked again before its bit enters the result.
uint64_t VoiceManager::soundingMask() const {
    uint64_t sounding = 0;
    for (uint64_t m = poolMarks_.maySound; m != 0; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        // The bound is tested first because a mark past the end of the pool would index outside
        // voices_.
        if (i < voiceCount() && voiceSounding(i)) sounding |= VoicePoolMarks::bit(i);
    }
    return sounding;
}

int32_t VoiceManager::soundingVoiceCount() const { return std::popcount(soundingMask()); }

// Counts voices, not keys: a key stacked three deep adds three, the same unit noteOn and
// enforcePolyLimit compare with polyCap.
int32_t VoiceManager::heldVoiceCount() const {
    int32_t count = 0;
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (isVoiceHeld(i)) ++count;
    return count;
}

bool VoiceManager::isKeySounding(int32_t note) const {
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (voices_[static_cast<size_t>(i)]->note() == note && isVoiceHeld(i)) return true;
    return false;
}

// Returns -1 when no tail qualifies. With anyChannel set the note is ignored as well, which is why
// callers then pass -1. Otherwise both the key and pendingChannel_ must match, so in a plain
// noteOn only tails without a channel are found.
int32_t VoiceManager::oldestReleasingVoice(int32_t note, bool anyChannel) const {
    int32_t best = -1;
    uint64_t bestStamp = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        if (!voiceSounding(i) || !isVoiceReleasing(i)) continue;
        const Voice& v = *voices_[static_cast<size_t>(i)];
        if (!anyChannel && (v.note() != note || alloc_[static_cast<size_t>(i)].mpeChannel != pendingChannel_)) continue;
        if (best < 0 || v.startStamp() < bestStamp) {
            best = i;
            bestStamp = v.startStamp();
        }
    }
    return best;
}

int32_t VoiceManager::firstIdleVoice() const {
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (!voiceSounding(i)) return i;
    return -1;
}

// Keeps two maxima in one pass and prefers the newest voice that still sounds. With stamps 5
// (sounding) and 9 (idle) the voice stamped 5 is returned; were both idle, it would be the one
// stamped 9. The result is -1 if no voice has a stamp.
int32_t VoiceManager::newestVoice(bool* foundSounding) const {
    int32_t newest = -1, newestSounding = -1;
    uint64_t stamp = 0, soundingStamp = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        const uint64_t s = voices_[static_cast<size_t>(i)]->startStamp();
        // Stamp 0 means no start: prepareAllocation sets the counter to 1, so the first note
        // already gets a nonzero stamp.
        if (s == 0) continue;
        if (newest < 0 || s > stamp) {
            newest = i;
            stamp = s;
        }
        if (voiceSounding(i) && (newestSounding < 0 || s > soundingStamp)) {
            newestSounding = i;
            soundingStamp = s;
        }
    }
    if (foundSounding != nullptr) *foundSounding = newestSounding >= 0;
    return newestSounding >= 0 ? newestSounding : newest;
}

// --- Limits ----------------------------------------------------------------------------------

int32_t VoiceManager::polyCap() const { return std::min(voiceLimit_, std::clamp(poly_, 1, kMaxPoly)); }

// Release tails kept beyond the polyphony before the oldest is taken for a new voice.
int32_t VoiceManager::releaseAllowance() const { return std::min(std::max(poly_ - 1, 0), releasePoly_); }

// Capped so that one note can fit the polyphony by itself: a stack of 4 under a cap of 3 starts 3
// voices.
int32_t VoiceManager::voicesPerNote() const { return std::min(stack_, polyCap()); }

// A custom tuning replaces the ladder entirely. Otherwise n voices are spaced evenly around the
// note: for n = 3 the offsets are -0.05, 0 and +0.05 semitones. A single voice gets 0, which also
// avoids dividing by n - 1 = 0.
double VoiceManager::stackDetune(int32_t k, int32_t n) const {
    if (useStackTune_) return stackTune_[static_cast<uint32_t>(k) % kMaxStack];
    if (n < 2) return 0.0;
    return (static_cast<double>(std::min(k, n - 1)) / (n - 1) - 0.5) * kStackLadderWidth;
}

// --- Releasing -------------------------------------------------------------------------------

void VoiceManager::releaseVoice(int32_t index) {
    Voice& v = *voices_[static_cast<size_t>(index)];
    // Envelopes already idle are left alone. The note and start stamp are not cleared here, which
    // lets oldestReleasingVoice find the tail by key and age.
    for (int e = 0; e < 3; ++e)
        if (v.envelope(e).stage() != Adsr::kIdle) v.envelope(e).noteOff();
}

// Matches on the key alone, whatever the channel. The count matters to the steal loops, which stop
// when a pass releases nothing.
int32_t VoiceManager::releaseHeldVoicesOf(int32_t note) {
    int32_t released = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        if (voices_[static_cast<size_t>(i)]->note() != note || !isVoiceHeld(i)) continue;
        releaseVoice(i);
        ++released;
    }
    return released;
}

// Leaves held_ to the caller; noteOn removes the key there before calling this.
void VoiceManager::releaseKey(int32_t note) {
    releaseHeldVoicesOf(note);
    sustained_.remove(note);
}

// Sounding voices go through their release and may ring on, unlike allSoundOff, which resets every
// voice at once.
void VoiceManager::allNotesOff() {
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (voiceSounding(i)) releaseVoice(i);
    held_.clear();
    sustained_.clear();
}

void VoiceManager::allSoundOff() {
    for (int32_t i = 0; i < voiceCount(); ++i) {
        voices_[static_cast<size_t>(i)]->reset();
        alloc_[static_cast<size_t>(i)] = VoiceAllocState{};
    }
    // Has to follow the resets, so that the marks are pruned against voices that have already been
    // silenced.
    pruneSoundingMarks();
    held_.clear();
    sustained_.clear();
    monoNote_ = -1;
}

// Re-pedal: the first key struck with the pedal down and no key held cuts the keys the pedal
// was holding with a short damped release (fixed 30 ms), so the pedal can be re-used without
// lifting it.
void VoiceManager::finishPedalHeldKeys() {
    // The list is cleared after the loop because it is being iterated. The inner test is
    // voiceSounding, so a tail of the same key that is already releasing is damped too.
    for (const int32_t key : sustained_) {
        for (int32_t i = 0; i < voiceCount(); ++i) {
            Voice& v = *voices_[static_cast<size_t>(i)];
            if (v.note() != key || !voiceSounding(i)) continue;
            for (int e = 0; e < 3; ++e) {
                Adsr& env = v.envelope(e);
                if (env.stage() == Adsr::kIdle) continue;
                env.noteOff();
                env.setFastRelease(true);
            }
        }
    }
    sustained_.clear();
}

// Must run before noteOn changes held_, since noKeyHeld describes the keyboard before the new key.
// The leader is the held voice with the latest stamp, or null if no voice is held.
void VoiceManager::updateLegatoContext(bool noKeyHeld) {
    const Voice* newest = nullptr;
    uint64_t stamp = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        const Voice* v = voices_[static_cast<size_t>(i)].get();
        if (isVoiceHeld(i) && (newest == nullptr || v->startStamp() >= stamp)) {
            newest = v;
            stamp = v->startStamp();
        }
    }
    // The voice for the coming note is not chosen yet, so the whole pool receives the same
    // context.
    for (auto& v : voices_) {
        v->setPhraseStart(noKeyHeld);
        v->setEnvLeader(newest);
    }
}

// --- Choosing voices ---------------------------------------------------------------------------

int32_t VoiceManager::reuseReleasingVoice() const {
    // With poly_ 8 and releasePoly_ 3 the allowance is 3: three tails are left to ring, and a
    // fourth makes the oldest one available. With poly_ 1 the allowance is 0, so a single tail is
    // enough.
    int32_t releasing = 0;
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (voiceSounding(i) && isVoiceReleasing(i)) ++releasing;
    // Compared unsigned: a negative allowance never lets a tail be taken.
    if (static_cast<uint32_t>(releasing) > static_cast<uint32_t>(releaseAllowance())) return oldestReleasingVoice(-1, true);
    return -1;
}

// Filters voices through candidate, then chooses by policy, and falls back to plain age if the
// policy excluded them all. heldOnly leaves out tails; spareKeysDown leaves out voices whose key
// is in held_. The result is -1 only when no voice passes the filter, so callers try spare voices
// first and then repeat without that restriction.
int32_t VoiceManager::pickVoiceToSteal(int32_t note, bool heldOnly, bool spareKeysDown) const {
    auto candidate = [&](int32_t i, bool& releasing) {
        if (!voiceSounding(i)) return false;
        releasing = isVoiceReleasing(i);
        if (heldOnly && releasing) return false;
        // A spare voice is one no key holds any more: releasing, or kept only by the pedal.
        if (spareKeysDown && !releasing && held_.contains(voices_[static_cast<size_t>(i)]->note())) return false;
        return true;
    };

    // kStealLow shields the lowest candidate note and kStealHigh the highest. With 48, 60 and 72
    // held, kStealLow keeps 48 and takes the older of the other two. Tails neither set the
    // shielded key nor benefit from it.
    int32_t protectedKey = -1;
    if (stealPolicy_ == kStealLow || stealPolicy_ == kStealHigh) {
        for (int32_t i = 0; i < voiceCount(); ++i) {
            bool releasing = false;
            if (!candidate(i, releasing) || releasing) continue;
            const int32_t n = voices_[static_cast<size_t>(i)]->note();
            if (protectedKey < 0 || (stealPolicy_ == kStealLow ? n < protectedKey : n > protectedKey)) protectedKey = n;
        }
    }

    int32_t best = -1;
    uint64_t bestStamp = 0;
    float bestLevel = 0.0f;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        bool releasing = false;
        if (!candidate(i, releasing)) continue;
        const Voice& v = *voices_[static_cast<size_t>(i)];
        // Keeps a stack from taking back voices it has just started for the same key.
        // enforcePolyLimit passes -1, which turns this off.
        if (note >= 0 && v.note() == note) continue;
        if (!releasing && protectedKey >= 0 && v.note() == protectedKey) continue;
        const uint64_t stamp = v.startStamp();
        if (stealPolicy_ == kStealQuiet) {
            const auto level = static_cast<float>(v.envelope(0).level());
            // Equal levels are settled by age, so the result does not depend on pool order unless
            // the stamps match too.
            if (best < 0 || level < bestLevel || (level == bestLevel && stamp < bestStamp)) {
                best = i;
                bestStamp = stamp;
                bestLevel = level;
            }
        } else if (best < 0 || stamp < bestStamp) {
            best = i;
            bestStamp = stamp;
        }
    }
    if (best >= 0) return best;

    // Reached when the only candidates belong to the struck or the shielded key. The oldest goes,
    // under kStealQuiet as well, because refusing would leave the new note without a voice.
    for (int32_t i = 0; i < voiceCount(); ++i) {
        bool releasing = false;
        if (!candidate(i, releasing)) continue;
        const uint64_t stamp = voices_[static_cast<size_t>(i)]->startStamp();
        if (best < 0 || stamp < bestStamp) {
            best = i;
            bestStamp = stamp;
        }
    }
    return best;
}

// Goes from the least to the most audible loss: tails and idle voices, then spare voices, then
// keys still down. The voice returned may still be sounding, and startVoice handles that case. -1
// means nothing could be taken.
int32_t VoiceManager::chooseStackVoice(int32_t note) const {
    int32_t v = -1;
    if (releasePoly_ == 0) {
        // No tail allowance: the key's own tail first, then a free voice under the cap, then
        // the oldest tail of any key.
        v = oldestReleasingVoice(note, false);
        // Tails count as sounding here, so without an allowance they cannot push the total past
        // the polyphony.
        if (v < 0 && soundingVoiceCount() < polyCap()) v = firstIdleVoice();
        if (v < 0) v = oldestReleasingVoice(-1, true);
    } else {
        v = reuseReleasingVoice();
        if (v < 0) v = firstIdleVoice();
    }
    if (v < 0) v = reuseReleasingVoice();
    if (v < 0) v = pickVoiceToSteal(note, false, true);
    if (v < 0) v = pickVoiceToSteal(note, false, false);
    return v;
}

// --- Starting voices ---------------------------------------------------------------------------

void VoiceManager::stampVoiceChannel(int32_t index) {
    VoiceAllocState& s = alloc_[static_cast<size_t>(index)];
    // The unsigned cast turns -1 into a huge value, so one comparison rejects both negative and
    // too large channels.
    s.mpeChannel = static_cast<uint32_t>(pendingChannel_) < 16u ? pendingChannel_ : -1;
    s.mpeReleased = false;
    voices_[static_cast<size_t>(index)]->performance().alternate = alternate_;
}

// Every voice takes its own stamp, including those of one stack, so age comparisons can tell them
// apart. Place and gain are set after the note call, for fresh and legato starts alike.
void VoiceManager::startVoice(int32_t index, int32_t note, float velocity, int32_t k, int32_t n, double detune) {
    Voice& v = *voices_[static_cast<size_t>(index)];
    const uint64_t stamp = startCounter_++;
    // The table applies only to the built-in ladder, from the second voice on: k = 2 of 3 starts
    // at 0.8857 of a cycle.
    const bool inPhase = divide_ || useStackTune_ || n < 2 || k == 0;
    v.setStartPhaseOffset(inPhase ? 0.0 : kStackStartPhase[k % 8]);
    // A voice still sounding (a tail or a stolen voice) moves to the note without a reset.
    if (voiceSounding(index))
        v.noteOnLegato(note, velocity, detune, stamp);
    else
        v.noteOn(note, velocity, detune, stamp);
    stampVoiceChannel(index);
    setStackPlace(index, k, n);
    setStackGain(index, n);
}

// The two scales differ at the top: for n = 4, position runs 0, 0.25, 0.5, 0.75 while the index
// runs 0, 1/3, 2/3, 1. A single voice gets 0 for both, avoiding a division by zero in the index.
void VoiceManager::setStackPlace(int32_t index, int32_t k, int32_t n) {
    const float position = n <= 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(n);
    const float stackIndex = n <= 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(n - 1);
    voices_[static_cast<size_t>(index)]->setStackPlace(position, stackIndex);
}

// Equal-power unison: n voices of a key at 1/sqrt(n) each. A voice just started takes it at
// once; a voice whose share changes while it plays ramps there over 8 ms.
void VoiceManager::setStackGain(int32_t index, int32_t n) {
    Voice& v = *voices_[static_cast<size_t>(index)];
    // Four voices get 0.5 each, and 4 * 0.5 * 0.5 = 1 keeps the summed power constant.
    const float g = static_cast<float>(1.0 / std::sqrt(static_cast<double>(std::max(n, 1))));
    // The snap flag works once: clearing it here makes the next change of share ramp.
    if (v.stackGainSnap()) {
        v.setStackGainSnap(false);
        v.setStackGain(g, g, 0.0f);
        return;
    }
    const float gain = v.stackGain();
    if (gain == g) {
        v.setStackGain(g, gain, 0.0f);
        return;
    }
    // At least one sample, so the division is defined. At 48000, going from 1 to 0.5 gives a step
    // of -0.5 / 384, about -0.0013.
    const double samples = std::max(internalRate_ * kStackGainRampSeconds, 1.0);
    const auto step = static_cast<float>((static_cast<double>(g) - gain) / samples);
    // A step that rounds to 0 would leave the gain short of its target for good, so the target is
    // written directly.
    v.setStackGain(g, step == 0.0f ? g : gain, step);
}

// --- Note on -------------------------------------------------------------------------------------

void VoiceManager::noteOnChannel(int32_t note, float velocity, int32_t channel) {
    // Hands the channel to noteOn through pendingChannel_ and sameNoteOtherChannel_ and resets
    // both afterwards, so a later direct noteOn runs without a channel.
    const bool isChannel = static_cast<uint32_t>(channel) < 16u;
    sameNoteOtherChannel_ = false;
    pendingChannel_ = isChannel ? channel : -1;
    // The same key held on another channel is a separate note under MPE. The flag makes noteOn
    // skip the re-strike release, so both can sound.
    if (mpeActive_ && isChannel) {
        for (int32_t i = 0; i < voiceCount(); ++i) {
            if (voices_[static_cast<size_t>(i)]->note() == note && isVoiceHeld(i) &&
                alloc_[static_cast<size_t>(i)].mpeChannel != channel) {
                sameNoteOtherChannel_ = true;
                break;
            }
        }
    }
    if (isChannel && static_cast<uint32_t>(note) < static_cast<uint32_t>(kKeyCount))
        noteChannel_[static_cast<size_t>(note)] = static_cast<uint8_t>(channel);
    noteOn(note, velocity);
    pendingChannel_ = -1;
    sameNoteOtherChannel_ = false;
}

void VoiceManager::noteOn(int32_t note, float velocity) {
    const bool inRange = static_cast<uint32_t>(note) < static_cast<uint32_t>(kKeyCount);
    // 255 records that the key came without a channel. The pendingChannel_ test keeps the value
    // noteOnChannel has just written.
    if (pendingChannel_ < 0 && inRange) noteChannel_[static_cast<size_t>(note)] = 255;
    if (inRange) noteVelocity_[static_cast<size_t>(note)] = velocity;

    alternate_ = -alternate_;
    // Spread ladder: successive notes fan out from the centre, alternately right and left,
    // over the polyphony.
    float spread = 0.0f;
    // For poly_ 4, four successive notes get 0.5, -0.5, 1 and -1, then the pattern repeats. With
    // poly_ 1 the note stays in the centre.
    if (poly_ > 1) {
        const auto r = static_cast<int32_t>(noteOnCounter_ % static_cast<uint64_t>(poly_));
        spread = static_cast<float>(r / 2 + 1) / static_cast<float>((poly_ + 1) / 2);
        if (r % 2 == 1) spread = -spread;
    }
    ++noteOnCounter_;

    updateLegatoContext(held_.empty());
    if (effectiveVoiceMode() != kModePoly) {
        monoNoteOn(note, velocity);
        return;
    }

    // Has to come before the new key is appended, or held_ would not be empty.
    if (sustain_ && repedal_ && held_.empty()) finishPedalHeldKeys();

    if (!sameNoteOtherChannel_) {
        // Re-striking a key releases its previous voices first.
        held_.remove(note);
        releaseKey(note);
        if (divide_) divideVoices();
        held_.append(note);
    }
    if (divide_) {
        divideVoices();
        return;
    }

    const int32_t n = voicesPerNote();
    const int32_t cap = polyCap();
    // Makes room for the whole stack before starting any of it. With a cap of 8, 6 voices held and
    // n = 3, 9 is too many, so a victim key is released. Each pass must release at least one voice
    // or the loop ends, so it cannot spin.
    for (;;) {
        if (heldVoiceCount() + n <= cap) break;
        int32_t victim = pickVoiceToSteal(note, true, true);
        if (victim < 0) victim = pickVoiceToSteal(note, true, false);
        if (victim < 0) break;
        // The whole victim key goes, on every channel.
        if (releaseHeldVoicesOf(voices_[static_cast<size_t>(victim)]->note()) == 0) break;
    }

    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = chooseStackVoice(note);
        // Gives up on the rest of the stack; voices already started keep playing.
        if (v < 0) return;
        startVoice(v, note, velocity, k, n, stackDetune(k, n));
        alloc_[static_cast<size_t>(v)].spreadPosition = std::clamp(spread, -1.0f, 1.0f);
    }
}

// Releases whole keys until the held voices fit the cap: two keys of 3 voices under a cap of 4
// leave one key. Raising a limit releases nothing here unless divide_ is on, when divideVoices
// decides.
void VoiceManager::enforcePolyLimit() {
    if (divide_) {
        divideVoices();
        return;
    }
    const int32_t cap = polyCap();
    for (;;) {
        if (heldVoiceCount() <= cap) return;
        int32_t victim = pickVoiceToSteal(-1, true, true);
        if (victim < 0) victim = pickVoiceToSteal(-1, true, false);
        if (victim < 0) return;
        if (releaseHeldVoicesOf(voices_[static_cast<size_t>(victim)]->note()) == 0) return;
    }
}

// --- Settings ----------------------------------------------------------------------------------

void VoiceManager::prepareAllocation() {
    // Needs the pool to be built already, since the limit comes from voiceCount(); prepare calls
    // this after filling voices_. The arpeggiator values are written again because the voices are
    // new.
    voiceLimit_ = std::min(kVoiceLimit, voiceCount());
    startCounter_ = 1;
    alloc_.fill(VoiceAllocState{});
    for (auto& v : voices_) {
        VoicePerformance& p = v->performance();
        p.arpMod = arpSources_[0];
        p.arpVel = arpSources_[1];
        p.arpGate = arpSources_[2];
    }
}

void VoiceManager::setPoly(int32_t poly) {
    const int32_t p = std::clamp(poly, 1, kMaxPoly);
    if (p == poly_) return;
    poly_ = p;
    enforcePolyLimit();
}

// Without divide_, the new size is read by noteOn through voicesPerNote, so keys already sounding
// gain no voices.
void VoiceManager::setStack(int32_t stack) {
    const int32_t s = std::clamp(stack, 1, kMaxStack);
    if (s == stack_) return;
    stack_ = s;
    enforcePolyLimit();
}

void VoiceManager::setDivide(bool on) {
    if (on == divide_) return;
    divide_ = on;
    enforcePolyLimit();
}

// Stored as given: pickVoiceToSteal treats a value it does not name as oldest first.
void VoiceManager::setStealPolicy(int32_t policy) { stealPolicy_ = policy; }

void VoiceManager::setVoiceMode(int32_t mode) {
    // A negative mode such as -1 becomes 65535 in the cast and so falls back to kModePoly.
    const auto m = static_cast<uint16_t>(mode) <= kModeDuo ? static_cast<uint16_t>(mode) : kModePoly;
    if (m == voiceMode_) return;
    voiceMode_ = m;
    if (m != kModeDuo)
        for (auto& v : voices_) v->clearDuo();
}

void VoiceManager::setNotePriority(int32_t priority) {
    notePriority_ = static_cast<uint16_t>(priority) <= kPriorityHigh ? static_cast<uint16_t>(priority) : kPriorityLast;
}

// 0 is a mode of its own: chooseStackVoice then reuses the key's own tail first.
void VoiceManager::setReleasePoly(int32_t count) { releasePoly_ = std::clamp(count, 0, kMaxPoly); }

void VoiceManager::setStackTune(const double semitones[kMaxStack]) {
    // The flag follows the stored values, so a table of zeros or non-finite entries keeps the
    // built-in ladder. One nonzero entry switches the whole stack to the table: 0, 7, 0 puts the
    // second voice 7 semitones up and leaves the others on the note.
    useStackTune_ = false;
    for (int32_t k = 0; k < kMaxStack; ++k) {
        const double t = semitones[k];
        stackTune_[k] = std::isfinite(t) ? std::clamp(t, -24.0, 24.0) : 0.0;
        if (stackTune_[k] != 0.0) useStackTune_ = true;
    }
}

void VoiceManager::setMpeActive(bool active) {
    if (active == mpeActive_) return;
    mpeActive_ = active;
    // DUO turns between monophonic and polyphonic playing: no voice keeps a second pitch.
    if (voiceMode_ == kModeDuo)
        for (auto& v : voices_) v->clearDuo();
}

// Finiteness is tested first because a NaN would pass through std::clamp. The values are kept as
// well as pushed to the voices, so prepareAllocation can give them to a rebuilt pool.
void VoiceManager::setArpSources(float mod, float velocity, float gate) {
    arpSources_[0] = std::isfinite(mod) ? std::clamp(mod, -1.0f, 1.0f) : 0.0f;
    arpSources_[1] = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
    arpSources_[2] = std::isfinite(gate) ? std::clamp(gate, 0.0f, 1.0f) : 0.0f;
    for (auto& v : voices_) {
        VoicePerformance& p = v->performance();
        p.arpMod = arpSources_[0];
        p.arpVel = arpSources_[1];
        p.arpGate = arpSources_[2];
    }
}

}  // namespace ov

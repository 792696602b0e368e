// Step choice: from the held chord, the play order, the octave copies, the
// pattern length, chance, ratchets and the sequencer matrix, decide which
// notes a new step strikes; and the pattern preview the display shows.
//
// A silent step (chance or REST) is chosen in full: the pattern, the matrix
// position and the "Arp Vel" output move on; only its note events are held
// back by the clock.
#include <algorithm>

#include "engine/arpeggiator.h"
#include "engine/xorshift32.h"

namespace ov {

namespace {

// Clamps instead of dropping the note: 126 raised by 5 becomes 127. Octave copies beyond 127 are
// left out instead.
int32_t transposeNote(int32_t note, int8_t semitones) { return std::clamp(note + semitones, 0, 127); }

float scaleVelocity(float velocity, float scale) { return std::clamp(velocity * scale, 0.0f, 1.0f); }

}  // namespace

// The scan runs upward in pitch, so the result is in ascending order unless a played-order mode
// sorts it below. Returns the number of entries filled, 0 for an empty chord.
int32_t Arpeggiator::collectCandidates(ArpNote out[128]) const {
    int32_t count = 0;
    for (int32_t n = 0; n < 128; ++n)
        if (chord_[n]) out[count++] = ArpNote{n, velocity_[n], order_[n], channel_[n]};
    if (mode_ == kArpAsPlayed || mode_ == kArpPlayedRev) {
        // Stable insertion sort by arrival stamp.
        for (int32_t i = 1; i < count; ++i) {
            const ArpNote x = out[i];
            int32_t j = i;
            for (; j > 0 && out[j - 1].order > x.order; --j) out[j] = out[j - 1];
            out[j] = x;
        }
        if (mode_ == kArpPlayedRev) std::reverse(out, out + count);
    }
    return count;
}

// Lays out whole octave blocks one after another, keeping the candidates' order inside each: 60
// and 64 over two rising octaves give 60 64 72 76. Each entry keeps its candidate's index so
// velocity, arrival order and channel can be looked up later.
int32_t Arpeggiator::expandOctaves(const ArpNote* candidates, int32_t count, ExpandedEntry out[kMaxExpanded]) const {
    int32_t entries = 0;
    const int32_t blocks = octaveBlockCount();
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t shift = 12 * octaveOfBlock(b);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t note = candidates[k].note + shift;
            if (note < 128) out[entries++] = ExpandedEntry{static_cast<int16_t>(k), static_cast<int16_t>(note)};
        }
    }
    return entries;
}

// Modes 1 to 3 are fixed counts of 2 to 4. Mode 4 keeps two random bits, 0 to 3, and adds 1; it
// draws from the same generator as the chance test, so the order of the two calls affects the
// results.
int32_t Arpeggiator::ratchetCount() {
    switch (ratchetMode_) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 4: return static_cast<int32_t>(xorshift32(chanceRng_) & 3u) + 1;
        default: return 1;
    }
}

// Draws only below a chance of 1, so a certain step leaves the generator alone.
bool Arpeggiator::passesChance(float chance) {
    // The negated test also lets a NaN chance through as certain.
    if (!(chance < 1.0f)) return true;
    return xorshiftUnit(chanceRng_) < static_cast<double>(chance);
}

// Clears the per-step results, takes gate, chance and ratchets from the matrix or the global
// settings, then follows one of three paths: matrix only, whole chord, or a single note. Each path
// advances the counters itself before leaving, so a new path must do so too.
void Arpeggiator::chooseStep() {
    stepNoteCount_ = 0;
    rest_ = false;
    tie_ = false;
    slide_ = false;
    ratchets_ = 1;

    ArpNote candidates[128];
    const int32_t count = collectCandidates(candidates);
    // With no chord the counters stay put, so the pattern does not run on while nothing is held.
    if (count == 0) return;

    const bool matrix = seqMode_ != kSeqOff;
    const int32_t seqIndex = static_cast<int32_t>(seqCounter_ % static_cast<uint64_t>(std::max(seqLength_, 1)));
    const ArpStep& s = seq_[seqIndex];
    if (matrix) {
        modOut_ = s.mod;
        stepGate_ = s.gate;
        if (s.action == kArpStepRest) rest_ = true;
        if (s.action == kArpStepTie) {
            // Nothing to tie to: the step is silent.
            if (soundingCount_ > 0)
                tie_ = true;
            else
                rest_ = true;
        }
        if (s.action == kArpStepSlide) slide_ = true;
        // Drawn even when the step is already a rest, so changing an action does not shift the
        // random sequence of later steps.
        if (!passesChance(s.chance)) rest_ = true;
        // A step ratchet of 1 defers to the global ratchet mode; 2 to 4 override it.
        ratchets_ = s.ratchet > 1 ? s.ratchet : ratchetCount();
    } else {
        modOut_ = 0.0f;
        stepGate_ = gate_;
        if (!passesChance(chance_)) rest_ = true;
        ratchets_ = ratchetCount();
    }

    if (seqMode_ == kSeqOnly) {
        // The matrix plays the whole chord, transposed; no octaves, no order.
        position_ = seqIndex;
        for (int32_t k = 0; k < count && stepNoteCount_ < kMaxStepNotes; ++k) {
            const ArpNote& c = candidates[k];
            stepNotes_[stepNoteCount_++] =
                ArpNote{transposeNote(c.note, s.transpose), scaleVelocity(c.velocity, s.velocity), c.order, c.channel};
        }
        velOut_ = stepNoteCount_ > 0 ? stepNotes_[0].velocity : 0.0f;
        ++stepCounter_;
        ++seqCounter_;
        return;
    }

    if (mode_ == kArpChord) {
        const int32_t blocks = octaveBlockCount();
        // One octave block per step: three octaves in alternate order play the chord at octaves 0,
        // 1, 2, 1 on successive steps.
        const int32_t block = octaves_ <= 1 ? 0 : static_cast<int32_t>(stepCounter_ % static_cast<uint64_t>(blocks));
        position_ = block;
        const int32_t shift = 12 * octaveOfBlock(block);
        for (int32_t k = 0; k < count && stepNoteCount_ < kMaxStepNotes; ++k) {
            const ArpNote& c = candidates[k];
            int32_t note = c.note + shift;
            // Tested before the matrix transpose, so a copy above 127 is dropped even if a
            // negative transpose would have brought it back.
            if (note >= 128) continue;
            float velocity = c.velocity;
            if (matrix) {
                note = transposeNote(note, s.transpose);
                velocity = scaleVelocity(velocity, s.velocity);
            }
            stepNotes_[stepNoteCount_++] = ArpNote{note, velocity, c.order, c.channel};
        }
        // The output follows the first stored note, which is the lowest one in pitch order.
        velOut_ = stepNoteCount_ > 0 ? stepNotes_[0].velocity : 0.0f;
        ++stepCounter_;
        if (matrix) ++seqCounter_;
        return;
    }

    ExpandedEntry expanded[kMaxExpanded];
    const int32_t e = expandOctaves(candidates, count, expanded);
    if (e == 0) return;
    // A set length may exceed the entries; the modulo at the lookup then wraps. Three entries over
    // four steps in plain upward order play 0 1 2 0.
    const int32_t d = steps_ > 0 ? steps_ : e;
    int32_t index;
    if (mode_ == kArpRandom || mode_ == kArpRandom2) {
        const int32_t pool = std::min(e, d);
        int32_t pick = 0;
        if (pool > 1) {
            // lastPick_ is -1 after a reseed and may lie outside a pool that has shrunk; both
            // cases draw from the whole pool.
            if (mode_ == kArpRandom2 && lastPick_ >= 0 && lastPick_ < pool) {
                // Draw from the other pool - 1 entries: never the previous pick.
                pick = static_cast<int32_t>(xorshift32(pickRng_) % static_cast<uint32_t>(pool - 1));
                // Skips over the previous pick: with a pool of 4 and last pick 1, draws 0, 1, 2
                // become 0, 2, 3.
                if (pick >= lastPick_) ++pick;
            } else {
                pick = static_cast<int32_t>(xorshift32(pickRng_) % static_cast<uint32_t>(pool));
            }
        }
        lastPick_ = pick;
        position_ = pick;
        index = pick;
    } else {
        index = arpPatternIndex(mode_, stepCounter_, d);
        // The display position runs over the full period, while index is the place in the pool; on
        // the way down in an up-down mode the two differ.
        position_ = static_cast<int32_t>(stepCounter_ % static_cast<uint64_t>(std::max(arpPatternLength(mode_, d), 1)));
    }
    const ExpandedEntry& chosen = expanded[((index % e) + e) % e];
    const ArpNote& c = candidates[chosen.candidate];
    int32_t note = chosen.note;
    float velocity = c.velocity;
    if (matrix) {
        note = transposeNote(note, s.transpose);
        velocity = scaleVelocity(velocity, s.velocity);
        ++seqCounter_;
    }
    stepNotes_[0] = ArpNote{note, velocity, c.order, c.channel};
    stepNoteCount_ = 1;
    ++stepCounter_;
    velOut_ = velocity;
}

// Computes the preview from step 0, whatever stepCounter_ says, and draws no random numbers, so
// calling it does not alter what plays next. It only fills the snapshot; publishSnapshot must
// follow to show it.
void Arpeggiator::rebuildPattern() {
    ArpSnapshot& s = snapshot_;
    std::fill(std::begin(s.patternNotes), std::end(s.patternNotes), -1);
    std::fill(std::begin(s.heldNotes), std::end(s.heldNotes), -1);
    s.mode = mode_;
    s.heldCount = heldCount_;
    s.steps = 0;
    s.candidates = 0;

    int32_t held = 0;
    for (int32_t n = 0; n < 128 && held < kArpPreviewLength; ++n)
        if (chord_[n]) s.heldNotes[held++] = n;

    ArpNote candidates[128];
    const int32_t count = collectCandidates(candidates);
    if (count == 0) return;

    if (mode_ == kArpChord) {
        const int32_t blocks = octaveBlockCount();
        s.candidates = blocks;
        s.steps = std::min(blocks, kArpPreviewLength);
        for (int32_t l = 0; l < s.steps; ++l) {
            // Each cell stands for a whole chord and shows only its first note.
            const int32_t note = candidates[0].note + 12 * octaveOfBlock(l);
            s.patternNotes[l] = note < 128 ? note : -1;
        }
    } else {
        ExpandedEntry expanded[kMaxExpanded];
        const int32_t e = expandOctaves(candidates, count, expanded);
        if (e == 0) return;
        s.candidates = e;
        const int32_t f = steps_ > 0 ? steps_ : e;
        const bool random = mode_ == kArpRandom || mode_ == kArpRandom2;
        // Random modes have no fixed order to show, so the preview lists the pool they draw from,
        // in pool order.
        s.steps = std::min(random ? std::min(e, f) : arpPatternLength(mode_, f), kArpPreviewLength);
        for (int32_t l = 0; l < s.steps; ++l) {
            const int32_t x = random ? l : arpPatternIndex(mode_, static_cast<uint64_t>(l), f);
            s.patternNotes[l] = expanded[((x % e) + e) % e].note;
        }
    }

    // Empty cells must be skipped: -1 raised by 12 would otherwise appear as note 11.
    if (seqMode_ != kSeqOff) {
        const int32_t length = std::max(seqLength_, 1);
        for (int32_t l = 0; l < s.steps; ++l)
            if (s.patternNotes[l] != -1)
                s.patternNotes[l] = transposeNote(s.patternNotes[l], seq_[l % length].transpose);
    }
}

}  // namespace ov

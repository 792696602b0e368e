// Arpeggiator settings and lifecycle: construction, prepare, all-notes-off,
// the setters with their change tests, switching the mode, and the step length.
#include "engine/arpeggiator.h"

#include <algorithm>
#include <cmath>

namespace ov {

Arpeggiator::Arpeggiator() { std::fill(std::begin(channel_), std::end(channel_), -1); }

// Starting from the same seeds makes random picks and chances repeat identically after each reset.
// Separate generators keep chance and ratchet draws from disturbing the note picks.
void Arpeggiator::reseed() {
    pickRng_ = kPickSeed;
    chanceRng_ = kChanceSeed;
    lastPick_ = -1;
}

// Forgets every note and all timing. With keepClock the clock, the running
// step's placement, the grace bookkeeping times and the pedal survive, so
// the arpeggiator continues on the same time line (all-notes-off).
void Arpeggiator::resetPerformance(bool keepClock) {
    std::fill(std::begin(chord_), std::end(chord_), false);
    std::fill(std::begin(down_), std::end(down_), uint16_t{0});
    std::fill(std::begin(velocity_), std::end(velocity_), 0.0f);
    std::fill(std::begin(order_), std::end(order_), uint64_t{0});
    std::fill(std::begin(channel_), std::end(channel_), -1);
    heldCount_ = 0;
    keysDown_ = 0;
    graceArmed_ = false;
    graceDownCount_ = 0;
    std::fill(std::begin(graceChord_), std::end(graceChord_), false);
    std::fill(std::begin(graceDown_), std::end(graceDown_), false);
    orderCounter_ = 0;
    stepCounter_ = 0;
    reseed();
    if (!keepClock) {
        graceDeadline_ = 0;
        lastNoteOnAt_ = 0;
        clock_ = 0;
        stepStart_ = 0.0;
        stepLength_ = 0.0;
        lastTrigger_ = 0;
        pedal_ = false;
    }
    // The exact time and its integer form are parked together; publishSnapshot reads kNever as not
    // running.
    nextStepExact_ = std::numeric_limits<double>::infinity();
    nextStep_ = kNever;
    gateEnd_ = kNever;
    swingCounter_ = 0;
    ratchets_ = 1;
    ratchetIndex_ = 0;
    rest_ = false;
    position_ = 0;
    soundingCount_ = 0;
    engineOnCount_ = 0;
    stepNoteCount_ = 0;
    queueCount_ = 0;
    queueRead_ = 0;
    seqCounter_ = 0;
    modOut_ = 0.0f;
    velOut_ = 1.0f;
    stepGate_ = 0.8f;
    tie_ = false;
    slide_ = false;
    // The pattern must be rebuilt before publishing, because the published step index is limited
    // by its length.
    rebuildPattern();
    publishSnapshot();
}

// A rate that is not finite and positive falls back to 48000, so the step length never divides or
// scales by nonsense.
void Arpeggiator::prepare(double sampleRate) {
    sampleRate_ = (std::isfinite(sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    resetPerformance(false);
}

// Empties the queue and the list of sounding notes without queuing note-offs, so the voices must
// be silenced by the caller.
void Arpeggiator::allNotesOff() { resetPerformance(true); }

void Arpeggiator::setTempo(double bpm) {
    const double v = (std::isfinite(bpm) && bpm > 0.0) ? std::clamp(bpm, 1.0, 1000.0) : 120.0;
    // An unchanged tempo returns early, so repeated calls with the same value do not retime the
    // running step.
    if (v == tempo_) return;
    tempo_ = v;
    // In free mode the tempo is only stored; setRateMode retimes when sync is chosen later.
    if (rateMode_ == kRateSync) retime();
}

void Arpeggiator::setFreeRate(double hz) {
    const double v = (std::isfinite(hz) && hz > 0.0) ? std::clamp(hz, 0.1, 40.0) : 8.0;
    if (v == freeHz_) return;
    freeHz_ = v;
    if (rateMode_ == kRateFree) retime();
}

void Arpeggiator::setSwing(float swing) {
    const float v = std::isfinite(swing) ? std::clamp(swing, 0.0f, 1.0f) : 0.0f;
    if (v == swing_) return;
    swing_ = v;
    // Swing applies to both rate modes, so there is no mode test here.
    retime();
}

// Needs no retiming: chooseStep copies the gate into stepGate_ when the next step is chosen,
// unless the matrix supplies its own.
void Arpeggiator::setGate(float gate) { gate_ = std::isfinite(gate) ? std::clamp(gate, 0.1f, 1.0f) : 0.8f; }

void Arpeggiator::setChance(float chance) { chance_ = std::isfinite(chance) ? std::clamp(chance, 0.0f, 1.0f) : 1.0f; }

void Arpeggiator::setLatchGrace(float ms) { graceMs_ = std::isfinite(ms) ? std::clamp(ms, 0.0f, 80.0f) : 30.0f; }

void Arpeggiator::setOctaves(int32_t octaves) {
    const int32_t v = std::clamp(octaves, 1, 4);
    if (v == octaves_) return;
    octaves_ = v;
    // The pattern starts over, since the old count would point to an arbitrary place in the new
    // layout.
    stepCounter_ = 0;
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setOctaveOrder(int32_t order) {
    const int32_t v = (order == kArpOctDown || order == kArpOctAlternate) ? order : kArpOctUp;
    if (v == octaveOrder_) return;
    stepCounter_ = 0;
    octaveOrder_ = v;
    rebuildPattern();
    publishSnapshot();
}

// 0 means the pattern is as long as the expanded chord; 1 to 16 fix its length.
void Arpeggiator::setSteps(int32_t steps) {
    const int32_t v = std::clamp(steps, 0, 16);
    if (v == steps_) return;
    steps_ = v;
    stepCounter_ = 0;
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setLatch(bool on) {
    if (on == latch_) return;
    latch_ = on;
    disarmLatchGrace();
    // Notes whose keys are up stay while either latch or pedal holds them, so they go only when
    // both are off.
    if (!latch_ && !pedal_) {
        releaseUnheld();
        stepCounter_ = 0;
    }
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setPedal(bool down) {
    if (down == pedal_) return;
    pedal_ = down;
    // Unlike the latch, the pedal leaves stepCounter_ alone, so the pattern carries on from its
    // place with the remaining notes.
    if (!latch_ && !down) releaseUnheld();
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setRateIndex(int32_t index) {
    // The range matches the six entries of kDivisor in stepSamples.
    const int32_t v = std::clamp(index, 0, 5);
    if (v == rateIndex_) return;
    rateIndex_ = v;
    retime();
}

void Arpeggiator::setRateMode(int32_t mode) {
    const int32_t v = mode == kRateFree ? kRateFree : kRateSync;
    if (v == rateMode_) return;
    rateMode_ = v;
    retime();
}

void Arpeggiator::setRatchetMode(int32_t mode) {
    const int32_t v = std::clamp(mode, 0, 4);
    if (v == ratchetMode_) return;
    ratchetMode_ = v;
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setSeqMode(int32_t mode) {
    const auto v = static_cast<uint8_t>(std::clamp(mode, 0, 2));
    if (v == seqMode_) return;
    seqMode_ = v;
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setSeqLength(int32_t length) {
    const int32_t v = std::clamp(length, 1, kSeqSteps);
    if (v == seqLength_) return;
    // seqCounter_ is kept, so the place is refolded: a counter of 10 goes from step 10 of 16 to
    // step 2 of 8.
    seqLength_ = v;
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::setSeqStep(int32_t k, const ArpStep& step) {
    if (k < 0 || k >= kSeqSteps || !storeSeqStep(k, step)) return;
    rebuildPattern();
    publishSnapshot();
}

// Stores the whole matrix with a single rebuild and publish at the end. The loop must not stop at
// the first change, because storeSeqStep also does the storing.
void Arpeggiator::setSequence(int32_t mode, int32_t length, const ArpStep (&steps)[kSeqSteps]) {
    const auto m = static_cast<uint8_t>(std::clamp(mode, 0, 2));
    const int32_t l = std::clamp(length, 1, kSeqSteps);
    bool changed = m != seqMode_ || l != seqLength_;
    seqMode_ = m;
    seqLength_ = l;
    for (int32_t k = 0; k < kSeqSteps; ++k)
        if (storeSeqStep(k, steps[k])) changed = true;
    if (!changed) return;
    rebuildPattern();
    publishSnapshot();
}

// Limits every field before comparing, so inputs that clamp alike, such as transposes of 30 and
// 24, count as no change. k must already be within the matrix.
bool Arpeggiator::storeSeqStep(int32_t k, const ArpStep& step) {
    ArpStep s = step;
    s.action = std::min<uint8_t>(s.action, kArpStepSlide);
    s.transpose = static_cast<int8_t>(std::clamp<int32_t>(s.transpose, -24, 24));
    s.velocity = std::isfinite(s.velocity) ? std::clamp(s.velocity, 0.0f, 1.0f) : 1.0f;
    s.gate = std::isfinite(s.gate) ? std::clamp(s.gate, 0.05f, 1.0f) : 1.0f;
    s.ratchet = static_cast<uint8_t>(std::clamp<int32_t>(s.ratchet, 1, 4));
    s.chance = std::isfinite(s.chance) ? std::clamp(s.chance, 0.0f, 1.0f) : 1.0f;
    s.mod = std::isfinite(s.mod) ? std::clamp(s.mod, -1.0f, 1.0f) : 0.0f;
    if (s == seq_[k]) return false;
    seq_[k] = s;
    return true;
}

// An unknown mode switches the arpeggiator off. Changing between two active modes restarts only
// when notes are held; switching off drops the chord and leaves the queue holding just the
// note-offs still owed.
void Arpeggiator::setMode(int32_t mode) {
    const int32_t m = (mode >= 0 && mode < kArpModeCount) ? mode : kArpOff;
    if (m == mode_) return;
    const bool wasOn = mode_ != kArpOff;
    mode_ = m;
    if (m != kArpOff) {
        stepCounter_ = 0;
        reseed();
        if (wasOn && heldCount_ > 0) restart();  // a change of order while running
    } else {
        clearChord();
        // Of the unread events only the note-offs still matter; they move to
        // the front in their order.
        int32_t kept = 0;
        // Compacting in place works because kept never passes i, so no unread event is
        // overwritten.
        for (int32_t i = queueRead_; i < queueCount_; ++i)
            if (queue_[i].kind == kArpNoteOff) queue_[kept++] = queue_[i];
        queueRead_ = 0;
        queueCount_ = kept;
        // Every note the voices hold gets exactly one note-off.
        for (int32_t k = 0; k < engineOnCount_; ++k) {
            // The queue holds only note-offs by now, so note and channel are enough to match. With
            // 60 and 64 sounding and an off for 60 pending, only 64 is added.
            const ArpEvent& on = engineOn_[k];
            bool pending = false;
            for (int32_t i = 0; i < queueCount_ && !pending; ++i)
                pending = queue_[i].note == on.note && queue_[i].channel == on.channel;
            if (!pending) queueEvent(kArpNoteOff, on.note, 0.0f, on.channel);
        }
        soundingCount_ = 0;
        nextStepExact_ = std::numeric_limits<double>::infinity();
        nextStep_ = kNever;
        gateEnd_ = kNever;
        ratchets_ = 1;
        ratchetIndex_ = 0;
        rest_ = false;
        position_ = 0;
    }
    rebuildPattern();
    publishSnapshot();
}

// At 48000 Hz, 120 BPM and rate index 3, a step lasts 48000 * 60 / 120 / 4 = 6000 samples. Only
// the parity of n matters, and only with swing.
double Arpeggiator::stepSamples(uint64_t n) const {
    double length;
    if (rateMode_ == kRateFree) {
        length = sampleRate_ / freeHz_;
    } else {
        // Steps per beat: quarter, eighth, eighth triplet, sixteenth, sixteenth triplet, thirty-second.
        static constexpr double kDivisor[6] = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0};
        const double d = (rateIndex_ >= 0 && rateIndex_ < 6) ? kDivisor[rateIndex_] : 4.0;
        length = sampleRate_ * 60.0 / tempo_ / d;
    }
    if (swing_ > 0.0f) {
        // A pair of steps keeps its length; the first of the pair is the long one.
        const double shift = length * 0.5 * static_cast<double>(swing_);
        length = (n % 2 == 0) ? length + shift : length - shift;
    }
    return length;
}

}  // namespace ov

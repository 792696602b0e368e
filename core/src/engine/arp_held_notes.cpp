// The held-note set: key presses and releases, the sustain pedal, latch and
// the latch grace window decide which notes the pattern is built from.
//
// A note leaves the chord when its last press is released (plain), when the
// pedal goes up and its key is up (pedal), or never by release (latch). With
// latch on, the first press after all keys are up replaces the chord; while
// keys are still down, a press more than the grace time after the previous
// one opens a window that remembers the old chord, and releasing every old key
// before it closes drops the old notes, leaving the new ones alone.
#include <algorithm>
#include <cmath>

#include "engine/arpeggiator.h"

namespace ov {

int64_t Arpeggiator::graceWindowSamples() const {
    return std::llround(static_cast<double>(graceMs_) * sampleRate_ * 0.001);
}

void Arpeggiator::clearChord() {
    std::fill(std::begin(chord_), std::end(chord_), false);
    std::fill(std::begin(down_), std::end(down_), uint16_t{0});
    heldCount_ = 0;
    keysDown_ = 0;
    stepCounter_ = 0;
    disarmLatchGrace();
}

void Arpeggiator::stopWhenEmpty() {
    if (heldCount_ != 0) return;
    nextStepExact_ = std::numeric_limits<double>::infinity();
    nextStep_ = kNever;
    if (soundingCount_ > 0) gateEnd_ = clock_;  // released at the next delivery
}

void Arpeggiator::releaseUnheld() {
    for (int32_t n = 0; n < 128; ++n) {
        if (chord_[n] && down_[n] == 0) {
            chord_[n] = false;
            --heldCount_;
        }
    }
    stopWhenEmpty();
}

void Arpeggiator::armLatchGrace() {
    if (!(graceMs_ > 0.0f)) return;
    const int64_t w = graceWindowSamples();
    if (w < 0) return;
    graceDownCount_ = 0;
    for (int32_t n = 0; n < 128; ++n) {
        graceChord_[n] = chord_[n];
        graceDown_[n] = down_[n] != 0;
        if (graceDown_[n]) ++graceDownCount_;
    }
    graceArmed_ = true;
    graceDeadline_ = clock_ + w;
}

void Arpeggiator::disarmLatchGrace() {
    if (!graceArmed_) return;
    graceArmed_ = false;
    graceDownCount_ = 0;
    std::fill(std::begin(graceChord_), std::end(graceChord_), false);
    std::fill(std::begin(graceDown_), std::end(graceDown_), false);
}

bool Arpeggiator::replaceLatchedChord() {
    bool removed = false;
    for (int32_t n = 0; n < 128; ++n) {
        if (graceChord_[n] && chord_[n] && down_[n] == 0) {
            chord_[n] = false;
            --heldCount_;
            removed = true;
        }
    }
    disarmLatchGrace();
    return removed;
}

void Arpeggiator::noteOn(int32_t note, float velocity, int32_t channel) {
    if (mode_ == kArpOff || note < 0 || note > 127) return;
    if (graceArmed_ && clock_ > graceDeadline_) disarmLatchGrace();

    bool newChord = false;
    if (latch_ && keysDown_ == 0 && heldCount_ > 0) {
        clearChord();
        newChord = true;
    } else if (latch_ && !graceArmed_ && heldCount_ > 0 && keysDown_ > 0 && graceMs_ > 0.0f) {
        // A press within the grace time of the previous one belongs to the
        // same gesture (a rolled chord) and opens no window.
        const int64_t w = graceWindowSamples();
        if (w >= 0 && clock_ - lastNoteOnAt_ > w) armLatchGrace();
    }
    if (graceArmed_) graceChord_[note] = false;

    const int32_t heldBefore = heldCount_;
    lastNoteOnAt_ = clock_;
    if (!chord_[note]) {
        chord_[note] = true;
        ++heldCount_;
        order_[note] = ++orderCounter_;
    }
    if (down_[note] < 65535) {
        ++down_[note];
        ++keysDown_;
    }
    velocity_[note] = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
    channel_[note] = (channel >= 0 && channel <= 15) ? channel : -1;

    if (heldBefore == 0 || newChord) restart();
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::noteOff(int32_t note) {
    if (mode_ == kArpOff || note < 0 || note > 127 || down_[note] == 0) return;
    --down_[note];
    --keysDown_;
    if (graceArmed_ && clock_ > graceDeadline_) disarmLatchGrace();

    bool replaced = false;
    if (graceArmed_ && graceDown_[note] && down_[note] == 0) {
        graceDown_[note] = false;
        if (--graceDownCount_ == 0) replaced = replaceLatchedChord();
    }
    if (!latch_ && !pedal_ && down_[note] == 0 && chord_[note]) {
        chord_[note] = false;
        --heldCount_;
    }
    if (heldCount_ == 0)
        stopWhenEmpty();
    else if (replaced)
        restart();  // the replacing chord starts from its first step
    rebuildPattern();
    publishSnapshot();
}

}  // namespace ov

// The arpeggiator's sample clock: step boundaries, ratchet sub-steps and gate
// ends as times on clock_, the note events they queue, and the hand-over of
// those events to the voices.
//
// Boundaries are computed from the exact (double) start of the step and only
// then rounded to a whole sample, so rounding never accumulates, and every
// boundary moves the clock by at least one sample.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/arpeggiator.h"

namespace ov {

namespace {

// Nearest whole sample, ties away from zero. Times beyond +-4e18 samples (and
// NaN) are pinned so the conversion cannot overflow.
int64_t roundToSample(double t) {
    constexpr double kLimit = 4.0e18;
    if (!(t < kLimit)) return static_cast<int64_t>(kLimit);
    if (t < -kLimit) return -static_cast<int64_t>(kLimit);
    return std::llround(t);
}

}  // namespace

void Arpeggiator::queueEvent(int32_t kind, int32_t note, float velocity, int32_t channel) {
    if (queueCount_ >= kQueueCapacity) return;  // a full queue drops further events
    queue_[queueCount_++] = ArpEvent{kind, note, velocity, channel};
}

void Arpeggiator::releaseSounding() {
    for (int32_t k = 0; k < soundingCount_; ++k) queueEvent(kArpNoteOff, sounding_[k].note, 0.0f, sounding_[k].channel);
    soundingCount_ = 0;
}

bool Arpeggiator::holdsIntoNextStep() const {
    if (seqMode_ == kSeqOff || ratchetIndex_ + 1 < ratchets_) return false;
    const uint8_t action = seq_[seqCounter_ % static_cast<uint64_t>(std::max(seqLength_, 1))].action;
    return action == kArpStepTie || action == kArpStepSlide;
}

void Arpeggiator::scheduleGateEnd(double subStep) {
    if (soundingCount_ == 0) {
        gateEnd_ = kNever;
        return;
    }
    const float g = (seqMode_ != kSeqOff && stepGate_ > 0.0f) ? stepGate_ : gate_;
    if (g >= 1.0f || holdsIntoNextStep()) {
        gateEnd_ = nextStep_;  // held up to the next boundary
        return;
    }
    const int64_t end = lastTrigger_ + roundToSample(std::max(static_cast<double>(g) * subStep, 1.0));
    gateEnd_ = std::min(std::max(end, clock_), nextStep_);
}

void Arpeggiator::restart() {
    reseed();
    stepCounter_ = 0;
    seqCounter_ = 0;
    swingCounter_ = 0;
    rest_ = false;
    tie_ = false;
    slide_ = false;
    position_ = 0;
    ratchets_ = 1;
    ratchetIndex_ = 0;
    nextStep_ = clock_;
    nextStepExact_ = static_cast<double>(clock_);
    if (soundingCount_ > 0) gateEnd_ = clock_;
}

void Arpeggiator::advance() {
    const int64_t now = clock_;
    const bool due = nextStep_ <= now && mode_ != kArpOff && heldCount_ > 0;

    if (gateEnd_ <= now) {
        gateEnd_ = kNever;
        // A due TIE or SLIDE step keeps the previous notes sounding.
        if (!(due && holdsIntoNextStep())) releaseSounding();
    }
    if (nextStep_ > now) return;
    if (mode_ == kArpOff || heldCount_ == 0) {
        nextStep_ = kNever;
        nextStepExact_ = std::numeric_limits<double>::infinity();
        rebuildPattern();
        publishSnapshot();
        return;
    }

    double t0 = nextStepExact_;
    if (!std::isfinite(t0)) {
        t0 = static_cast<double>(now);
        nextStepExact_ = t0;
    }
    if (ratchetIndex_ + 1 < ratchets_) {
        ++ratchetIndex_;  // next strike of the same step
    } else {
        stepStart_ = t0;
        stepLength_ = stepSamples(swingCounter_);
        ++swingCounter_;
        ratchetIndex_ = 0;
        chooseStep();
    }
    lastTrigger_ = now;

    if (rest_) {
        releaseSounding();
    } else if (tie_) {
        tie_ = false;
    } else if (slide_ && soundingCount_ > 0) {
        // The new notes start before the old ones stop, so the voices glide.
        // A note the step slides onto is already sounding: it is struck again
        // but not released, or its own note-off would end it.
        for (int32_t k = 0; k < stepNoteCount_; ++k)
            queueEvent(kArpNoteOn, stepNotes_[k].note, stepNotes_[k].velocity, stepNotes_[k].channel);
        for (int32_t j = 0; j < soundingCount_; ++j) {
            bool carriedOn = false;
            for (int32_t k = 0; k < stepNoteCount_ && !carriedOn; ++k)
                carriedOn = stepNotes_[k].note == sounding_[j].note && stepNotes_[k].channel == sounding_[j].channel;
            if (!carriedOn) queueEvent(kArpNoteOff, sounding_[j].note, 0.0f, sounding_[j].channel);
        }
        for (int32_t k = 0; k < stepNoteCount_; ++k)
            sounding_[k] = ArpEvent{kArpNoteOn, stepNotes_[k].note, stepNotes_[k].velocity, stepNotes_[k].channel};
        soundingCount_ = stepNoteCount_;
        slide_ = false;
    } else {
        slide_ = false;
        for (int32_t k = 0; k < stepNoteCount_; ++k) {
            const ArpNote& n = stepNotes_[k];
            queueEvent(kArpNoteOn, n.note, n.velocity, n.channel);
            sounding_[k] = ArpEvent{kArpNoteOn, n.note, n.velocity, n.channel};
        }
        soundingCount_ = stepNoteCount_;
    }

    const double subStep = stepLength_ / static_cast<double>(std::max(ratchets_, 1));
    nextStepExact_ = stepStart_ + static_cast<double>(ratchetIndex_ + 1) * subStep;
    nextStep_ = std::max(now + 1, roundToSample(nextStepExact_));
    scheduleGateEnd(subStep);
    rebuildPattern();
    publishSnapshot();
}

void Arpeggiator::retime() {
    if (mode_ == kArpOff || heldCount_ <= 0 || nextStep_ == kNever) {
        publishSnapshot();
        return;
    }
    const double length = stepSamples(swingCounter_ == 0 ? 0 : swingCounter_ - 1);
    if (!std::isfinite(length) || length <= 0.0) return;
    const int64_t now = clock_;
    const double subStep = length / static_cast<double>(std::max(ratchets_, 1));
    if (nextStep_ <= now) {
        // A boundary is due and not yet handled: only its length changes.
        stepLength_ = length;
        if (soundingCount_ > 0) scheduleGateEnd(subStep);
        publishSnapshot();
        return;
    }
    // Keep the running step at the same phase under its new length.
    double phase = (static_cast<double>(now) - stepStart_) / (stepLength_ > 0.0 ? stepLength_ : length);
    if (!std::isfinite(phase)) phase = 0.0;
    phase = std::clamp(phase, 0.0, 1.0);
    stepLength_ = length;
    stepStart_ = static_cast<double>(now) - length * phase;
    nextStepExact_ = stepStart_ + static_cast<double>(ratchetIndex_ + 1) * subStep;
    nextStep_ = std::max(now, roundToSample(nextStepExact_));
    if (soundingCount_ > 0) scheduleGateEnd(subStep);
    publishSnapshot();
}

int32_t Arpeggiator::samplesToNextEvent() const {
    if (queueRead_ < queueCount_) return 0;
    const int64_t t = std::min(gateEnd_, nextStep_);
    if (t == kNever) return INT32_MAX;
    if (t <= clock_) return 0;
    return static_cast<int32_t>(std::min<int64_t>(t - clock_, INT32_MAX - 1));
}

void Arpeggiator::elapse(int32_t samples) {
    clock_ += std::min(std::max(samples, 0), samplesToNextEvent());
    publishSnapshot();
}

bool Arpeggiator::takeEvent(ArpEvent& out) {
    if (queueRead_ >= queueCount_) {
        queueRead_ = 0;
        queueCount_ = 0;
        advance();
    }
    if (queueRead_ >= queueCount_) return false;
    out = queue_[queueRead_++];

    // Keep the list of notes the voices hold, so switching off can release each once.
    int32_t found = -1;
    for (int32_t k = 0; k < engineOnCount_ && found < 0; ++k)
        if (engineOn_[k].note == out.note && engineOn_[k].channel == out.channel) found = k;
    if (out.kind == kArpNoteOn) {
        if (found < 0 && engineOnCount_ < kEngineOnCapacity) engineOn_[engineOnCount_++] = out;
    } else if (found >= 0) {
        engineOn_[found] = engineOn_[--engineOnCount_];
    }
    return true;
}

}  // namespace ov

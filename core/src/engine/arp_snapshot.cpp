// The arpeggiator's display record: completing and publishing it on the audio
// thread, and flattening it into the editor's frame.
#include "engine/arp_snapshot.h"

#include <algorithm>
#include <cmath>

#include "engine/arpeggiator.h"

namespace ov {

// Call rebuildPattern first when the chord or a pattern setting has changed: the step index below
// is clamped against the steps it stored.
void Arpeggiator::publishSnapshot() {
    // The preview fields are kept current by rebuildPattern; the live fields
    // are filled here.
    ArpSnapshot& s = snapshot_;
    s.gateOpen = soundingCount_ > 0;
    s.latch = latch_;
    s.pedal = pedal_;
    s.ratchets = ratchets_;
    s.ratchetIndex = ratchetIndex_;
    s.chordCount = stepNoteCount_;
    s.rest = rest_;
    s.gate = gate_;
    s.swing = swing_;
    s.mode = mode_;
    s.heldCount = heldCount_;
    s.seqMode = seqMode_;
    s.seqLength = seqLength_;
    s.modOut = modOut_;
    s.velOut = velOut_;
    for (int32_t k = 0; k < kSeqSteps; ++k) {
        s.stepAction[k] = seq_[k].action;
        s.stepTranspose[k] = seq_[k].transpose;
        s.stepVelocity[k] = seq_[k].velocity;
        s.stepGate[k] = seq_[k].gate;
        s.stepRatchet[k] = seq_[k].ratchet;
        s.stepChance[k] = seq_[k].chance;
        s.stepMod[k] = seq_[k].mod;
    }
    // Held notes alone are not enough; after a reset nextStep_ stays at kNever until a step is
    // scheduled.
    s.running = mode_ != kArpOff && heldCount_ > 0 && nextStep_ != kNever;
    // chooseStep advances seqCounter_ after using it, so the step now playing is one behind: with
    // length 8, a counter of 9 shows step 0. Before the first step the display also shows 0.
    if (mode_ == kArpOff || heldCount_ <= 0)
        s.seqStep = -1;
    else
        s.seqStep = seqCounter_ == 0 ? 0 : static_cast<int32_t>((seqCounter_ - 1) % static_cast<uint64_t>(std::max(seqLength_, 1)));
    if (s.running) {
        // The preview may be shorter than the pattern, so a later position stays on its last cell.
        s.stepIndex = std::clamp(position_, 0, std::max(s.steps - 1, 0));
        // A reset leaves stepLength_ at 0; the substitute avoids dividing by it. Start 1000,
        // length 6000 and clock 4000 give a phase of 0.5.
        const double length = stepLength_ > 0.0 ? stepLength_ : 1.0;
        double phase = (static_cast<double>(clock_) - stepStart_) / length;
        if (!std::isfinite(phase)) phase = 0.0;
        s.phase = static_cast<float>(std::clamp(phase, 0.0, 1.0));
    } else {
        s.stepIndex = -1;
        s.phase = 0.0f;
    }
    ui_.write(s);
}

// The first two cells state the header and preview lengths, so a reader can find the arrays. out
// must hold the header plus two previews.
void writeArpStateFrame(const ArpSnapshot& s, bool enginePedal, float* out) {
    auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    out[0] = static_cast<float>(kArpStateHeaderLength);
    out[1] = static_cast<float>(kArpPreviewLength);
    out[2] = flag(s.running);
    out[3] = flag(s.gateOpen);
    out[4] = static_cast<float>(s.steps);
    out[5] = static_cast<float>(s.candidates);
    out[6] = static_cast<float>(s.stepIndex);
    out[7] = static_cast<float>(s.heldCount);
    out[8] = static_cast<float>(s.chordCount);
    out[9] = static_cast<float>(s.ratchets);
    out[10] = static_cast<float>(s.ratchetIndex);
    // The pedal state comes from the argument, not from the snapshot's own pedal field.
    out[11] = flag(enginePedal);
    out[12] = flag(s.rest);
    out[13] = s.gate;
    out[14] = s.swing;
    out[15] = s.phase;
    out[16] = static_cast<float>(s.seqMode);
    out[17] = static_cast<float>(s.seqLength);
    out[18] = static_cast<float>(s.seqStep);
    out[19] = s.modOut;
    // Two arrays back to back, pattern first, then held notes; -1 marks an empty cell.
    for (int32_t l = 0; l < kArpPreviewLength; ++l) {
        out[kArpStateHeaderLength + l] = static_cast<float>(s.patternNotes[l]);
        out[kArpStateHeaderLength + kArpPreviewLength + l] = static_cast<float>(s.heldNotes[l]);
    }
}

}  // namespace ov

// ov::Arpeggiator: turns the notes the player holds into a timed stream of
// note events on its own sample clock.
//
// - Held notes: key presses and releases build the chord; the sustain pedal
//   and latch keep released notes in it; with latch on, a new press after all
//   keys are up starts a new chord, and inside the latch grace window
//   releasing the old keys after pressing new ones replaces it.
// - Steps: at each step boundary the chord gives the step's notes by play
//   order (13 orders), octave copies (1..4, up / down / alternate), pattern
//   length, chance and ratchets, or by the 16-step matrix (ARP+SEQ, SEQ ONLY)
//   with per-step action (play, rest, tie, slide), transpose, velocity, gate,
//   ratchet, chance and modulation value. Both random generators are reseeded
//   at the start of every phrase, so a phrase repeats exactly.
// - Clock: `clock_` counts samples (at the engine's rate) rendered while the
//   arpeggiator is on. Boundaries are kept as exact doubles and rounded to
//   whole samples with llround, so rounding never accumulates; a tempo, rate
//   or swing change keeps the running step's phase.
// - Events: boundaries and gate ends queue ArpEvents; the owner drains them
//   with takeEvent between render segments and cuts its blocks at
//   samplesToNextEvent, so every note starts and stops on its exact sample.
// - Display: an ArpSnapshot published after every change through a
//   TripleBuffer (readUiSnapshot on the editor's thread).
//
// Audio thread only, apart from readUiSnapshot. Fixed arrays throughout: no
// allocation, no lock. A boundary costs one step choice and one pattern
// preview (O(held notes x octaves), at most 768 entries); a snapshot publish
// copies one 632-byte record. About 7.6 kB per arpeggiator.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/arp_pattern.h"
#include "engine/arp_records.h"
#include "engine/arp_snapshot.h"
#include "engine/triple_buffer.h"

namespace ov {

class Arpeggiator {
public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    static constexpr int32_t kMaxStepNotes = 16;
    static constexpr int32_t kQueueCapacity = 34;
    // Notes the voices can hold from one arpeggiator: a step's notes plus, for
    // the moment of a slide, the notes it slides from.
    static constexpr int32_t kEngineOnCapacity = 2 * kMaxStepNotes;
    static constexpr int32_t kSeqSteps = 16;
    static constexpr uint32_t kPickSeed = 0x6D2B79F5u;
    static constexpr uint32_t kChanceSeed = 0x9E3779B9u;

    static constexpr int32_t kRateSync = 0;
    static constexpr int32_t kRateFree = 1;
    static constexpr uint8_t kSeqOff = 0;
    static constexpr uint8_t kSeqArp = 1;   // ARP+SEQ: the matrix shapes the arpeggio
    static constexpr uint8_t kSeqOnly = 2;  // SEQ ONLY: the matrix plays the whole chord

    Arpeggiator();
    Arpeggiator(const Arpeggiator&) = delete;
    Arpeggiator& operator=(const Arpeggiator&) = delete;

    // --- Lifecycle --------------------------------------------------------
    // Sample rate (48000 when not finite or <= 0) and a full reset of notes,
    // timing and outputs; settings, matrix and mode stay. Publishes.
    void prepare(double sampleRate);
    // Forgets every note without queuing note-offs (the owner silences the
    // voices itself); the clock keeps running from where it is.
    void allNotesOff();

    // --- Settings (clamped; non-finite values replaced by the defaults) -----
    void setTempo(double bpm);         // 1..1000 bpm; <= 0 or NaN -> 120
    void setFreeRate(double hz);       // 0.1..40 steps/s; <= 0 or NaN -> 8
    void setSwing(float swing);        // 0..1: pairs of steps split up to 3:1
    void setGate(float gate);          // 0.1..1 of a (sub-)step
    void setChance(float chance);      // 0..1
    void setLatchGrace(float ms);      // 0..80 ms
    void setOctaves(int32_t octaves);  // 1..4
    void setOctaveOrder(int32_t order);// kArpOctUp / Down / Alternate, others -> Up
    void setSteps(int32_t steps);      // 0 = AUTO, 1..16
    void setLatch(bool on);
    void setPedal(bool down);
    void setMode(int32_t mode);        // kArpOff..kArpPlayedRev; others -> off
    void setRateIndex(int32_t index);  // 0..5: 1/4 1/8 1/8T 1/16 1/16T 1/32
    void setRateMode(int32_t mode);    // kRateFree when 1, else kRateSync
    void setRatchetMode(int32_t mode); // 0 OFF, 1 x2, 2 x3, 3 x4, 4 RANDOM
    void setSeqMode(int32_t mode);     // kSeqOff / kSeqArp / kSeqOnly
    void setSeqLength(int32_t length); // 1..16
    void setSeqStep(int32_t k, const ArpStep& step);  // k 0..15, fields as in ArpStep
    // Mode, length and the 16 steps as the three setters above give them, with one pattern
    // rebuild and one snapshot after them when any changed (the pull sets all 18 at once).
    void setSequence(int32_t mode, int32_t length, const ArpStep (&steps)[kSeqSteps]);

    // --- Keys --------------------------------------------------------------
    void noteOn(int32_t note, float velocity, int32_t channel);
    void noteOff(int32_t note);

    // --- Events and clock ----------------------------------------------------
    // Next event for the voices, running the clock's due work whenever the
    // queue has been read empty. Keeps the list of notes the voices hold.
    // False when nothing is due now.
    bool takeEvent(ArpEvent& out);
    // Samples until the next event: 0 when one is waiting or due, INT32_MAX
    // when nothing is scheduled, otherwise at most INT32_MAX - 1.
    int32_t samplesToNextEvent() const;
    // Moves the clock on by samples (never past the next event) and publishes.
    void elapse(int32_t samples);
    // Length in samples of step number n since the phrase started (swing by parity).
    double stepSamples(uint64_t n) const;

    // --- Outputs and state -----------------------------------------------------
    bool isOn() const { return mode_ != kArpOff; }
    int32_t mode() const { return mode_; }
    bool latch() const { return latch_; }
    bool pedal() const { return pedal_; }
    int32_t heldCount() const { return heldCount_; }
    int64_t clock() const { return clock_; }
    int32_t engineOnCount() const { return engineOnCount_; }
    float modOut() const { return modOut_; }
    float velOut() const { return velOut_; }
    float gateOut() const { return soundingCount_ > 0 ? 1.0f : 0.0f; }

    // Editor thread: a copy of the newest published display record.
    ArpSnapshot readUiSnapshot() { return ui_.read(); }

private:
    // The clamped step into slot k; true when it differs from the one there.
    bool storeSeqStep(int32_t k, const ArpStep& step);
    // Held notes, latch and grace window (arp_held_notes.cpp).
    void clearChord();
    void releaseUnheld();
    void armLatchGrace();
    void disarmLatchGrace();
    bool replaceLatchedChord();
    int64_t graceWindowSamples() const;
    void stopWhenEmpty();

    // Step choice and pattern preview (arp_step_generator.cpp).
    static constexpr int32_t kMaxExpanded = 6 * 128;  // octave blocks x candidates
    struct ExpandedEntry {
        int16_t candidate;  // index into the candidate list
        int16_t note;       // the candidate's note shifted by its block's octaves
    };
    int32_t collectCandidates(ArpNote out[128]) const;
    int32_t expandOctaves(const ArpNote* candidates, int32_t count, ExpandedEntry out[kMaxExpanded]) const;
    int32_t octaveBlockCount() const { return arpOctaveBlockCount(octaves_, octaveOrder_); }
    int32_t octaveOfBlock(int32_t block) const { return arpOctaveOfBlock(octaves_, octaveOrder_, block); }
    int32_t ratchetCount();
    bool passesChance(float chance);
    void chooseStep();
    void rebuildPattern();

    // Clock and events (arp_clock.cpp).
    void advance();
    void retime();
    void restart();
    bool holdsIntoNextStep() const;
    void scheduleGateEnd(double subStep);
    void queueEvent(int32_t kind, int32_t note, float velocity, int32_t channel);
    void releaseSounding();

    // Display (arp_snapshot.cpp).
    void publishSnapshot();

    void resetPerformance(bool keepClock);
    void reseed();

    // Settings.
    int32_t mode_ = kArpOff;
    int32_t rateIndex_ = 3;
    int32_t rateMode_ = kRateSync;
    int32_t octaveOrder_ = kArpOctUp;
    int32_t ratchetMode_ = 0;
    double sampleRate_ = 48000.0;
    double tempo_ = 120.0;
    double freeHz_ = 8.0;
    int32_t octaves_ = 1;
    int32_t steps_ = 0;
    float gate_ = 0.8f;
    float swing_ = 0.0f;
    float chance_ = 1.0f;
    float graceMs_ = 30.0f;
    bool latch_ = false;
    bool pedal_ = false;
    uint8_t seqMode_ = kSeqOff;
    int32_t seqLength_ = 16;
    ArpStep seq_[kSeqSteps];

    // Sequencer and modulation outputs.
    uint64_t seqCounter_ = 0;
    float modOut_ = 0.0f;
    float velOut_ = 1.0f;
    float stepGate_ = 0.8f;
    bool tie_ = false;
    bool slide_ = false;

    // Held-note set, one entry per MIDI note.
    bool chord_[128] = {};
    uint16_t down_[128] = {};
    float velocity_[128] = {};
    int32_t channel_[128];
    uint64_t order_[128] = {};
    int32_t heldCount_ = 0;
    int32_t keysDown_ = 0;

    // Latch grace window.
    bool graceChord_[128] = {};
    bool graceDown_[128] = {};
    int64_t graceDeadline_ = 0;
    int64_t lastNoteOnAt_ = 0;
    int32_t graceDownCount_ = 0;
    bool graceArmed_ = false;

    // Counters and random state.
    uint64_t orderCounter_ = 0;
    uint64_t stepCounter_ = 0;
    uint32_t pickRng_ = kPickSeed;
    uint32_t chanceRng_ = kChanceSeed;
    int32_t lastPick_ = -1;

    // Clock and timing, in samples of clock_.
    int64_t clock_ = 0;
    double nextStepExact_ = std::numeric_limits<double>::infinity();
    int64_t nextStep_ = kNever;
    double stepStart_ = 0.0;
    double stepLength_ = 0.0;
    int64_t lastTrigger_ = 0;
    int64_t gateEnd_ = kNever;
    uint64_t swingCounter_ = 0;
    int32_t ratchets_ = 1;
    int32_t ratchetIndex_ = 0;
    bool rest_ = false;
    int32_t position_ = 0;

    // Notes and events.
    ArpNote stepNotes_[kMaxStepNotes];
    int32_t stepNoteCount_ = 0;
    ArpEvent sounding_[kMaxStepNotes];
    int32_t soundingCount_ = 0;
    ArpEvent engineOn_[kEngineOnCapacity];
    int32_t engineOnCount_ = 0;
    ArpEvent queue_[kQueueCapacity];
    int32_t queueCount_ = 0;
    int32_t queueRead_ = 0;

    // Display.
    ArpSnapshot snapshot_;
    TripleBuffer<ArpSnapshot> ui_;
};

}  // namespace ov

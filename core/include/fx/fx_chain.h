#pragma once
// ov::FxChain: the engine's effect rack between the summed voices and the output stage. It owns
// one instance of every effect (two of the per-channel ones), the running order of the eleven
// slot positions, the bus (A or B) of each slot type, the always-present character stage of each
// bus, the 10 ms master crossfade of `fx_on`, the output gain `fx_out`, the idle (sleep)
// bookkeeping and the effect meters.
//
// Per output sample the render loop calls exactly one of five entries:
//   processMono (x)                          bus A, mono out
//   processMonoDualBus (a, b)                buses A and B, mono out (sum of the buses)
//   processMonoToStereo (x, outL, outR)      bus A, stereo out (turns stereo at the first stereo
//                                            slot, or at the Cab when its air room runs)
//   processStereo (l, r, outL, outR)         bus A stereo in, stereo out
//   processStereoDualBus (aL, aR, aStereo, bL, bR, bStereo, outL, outR)
//                                            both buses, each stereo or mono, stereo out (sum)
// Each call: clock, fade step, bypass path at fade position 0, idle test, character stage (the
// crossfade's dry signal), the slots in order with a meter tap before each and after the last,
// the crossfade, the width stage (stereo outputs), idle detection, output gain, meter tick.
// Nothing non-finite leaves an entry: a non-finite output sample is written as 0 (the idle
// detector still sees it and stays awake).
//
// Idle: after max(2 s, both cabinets' tails) of exactly silent input with silent output, no
// voice sounding and quiet tails (modulation drained or off or in ENSEMBLE mode, ensemble, tape
// delay and reverb off, cabinets not busy: the right one only where the entry runs it, since a
// cabinet that never runs never finishes a glide or a kernel switch), the chain sleeps: each sample then only ticks the
// smoothers of the Comp, Wah, Fat, Stomp and Modulation and the cabinets' room drift, and returns
// input x output gain. The first sample that breaks the silence is processed normally, no fade.
//
// Parameters arrive from the engine's pull on the audio thread through the setters; the chain is
// built once with the engine, prepared per rate, never copied. Nothing allocates after
// construction (the character stages' shapers and saturators allocate in their constructors).
#include <cstdint>

#include "fx/amp/amp.h"
#include "fx/cabinet/cab.h"
#include "fx/character_stage.h"
#include "fx/comp/comp.h"
#include "fx/ensemble.h"
#include "fx/eq.h"
#include "fx/fat/fat.h"
#include "fx/fx_meters.h"
#include "fx/fx_slot_order.h"
#include "fx/master_fade.h"
#include "fx/modulation.h"
#include "fx/reverb/plate.h"
#include "fx/room_width_rotation.h"
#include "fx/stomp/stomp.h"
#include "fx/tape_delay.h"
#include "fx/wah/wah.h"

namespace ov {

class FxChain {
public:
    static constexpr float kRootHalf = 0.70710677f;
    // Output levels at or below this count as silent for idle detection.
    static constexpr float kSilentLevel = 1e-12f;
    static constexpr float kMaxOutputGain = 4.0f;

    FxChain() = default;
    FxChain(const FxChain&) = delete;
    FxChain& operator=(const FxChain&) = delete;

    // Prepares every member for the rate (48000 when not above 0 or not finite) in the rack's
    // fixed order, publishes an empty telemetry snapshot, sets the fade and rotation ramp to
    // lround(0.01 x rate) samples and the idle hold to lround(2 x rate), and starts idle.
    void prepare(double sampleRate);

    // --- Parameter pull --------------------------------------------------------------------
    // Slot order from the eleven position values (indexed by slot type); adopted only when the
    // stable sort yields a permutation. Returns whether it was adopted.
    bool setSlotPositions(const float positions[kFxSlotCount]);
    static void sortSlots(int32_t* begin, int32_t* end, const float* keys) { ov::sortSlots(begin, end, keys); }
    void splitOrder();
    // Bus flag of a slot type: false = bus A, true = bus B. Type 7 has no bus and stays A.
    void setBusB(int32_t type, bool onBusB);
    void setMasterOn(bool on) { fade_.setOn(on); }
    // `fx_out`, linear, clamped to 0..4 (NaN is ignored).
    void setOutputGain(float gain);
    // `cab_room_width`, clamped to 0..1; a change glides over the rotation ramp.
    void setRoomWidth(float width) { rotation_.setWidth(width); }
    // The three character settings, written into both buses' stages (A first).
    void setCharacterAir(float air);
    void setCharacterWarmth(float warmth);
    void setCharacterWidth(float width);

    // --- Render loop -----------------------------------------------------------------------
    // Once per block: true when no voice sounds and no external input feeds the effects. Also
    // the amplifiers' nothing-is-playing hint; false clears the idle state at once.
    void setSilentInput(bool silent);

    // A run of entry calls with no setting changed in between (the render loop's chunk): whether
    // every slot is off, and which positions hand their input on unchanged, are found once, at
    // beginRun, and hold until endRun. Outside a run each call finds whether all are off and
    // walks every position.
    void beginRun();
    void endRun() {
        runPassThrough_ = -1;
        frontCount_ = 0;
        frontNext_ = 0;
        meters_.endQueue();
    }

    // In a run, for the mono entries on bus A only (processMono when mono, else
    // processMonoToStereo): x[k] is the input of the k-th entry call from now, k < n. The
    // character stage and the positions run over the coming inputs at once, one position over them
    // all after the other, and that many entry calls then take their taps and signal from the run.
    // The run covers every position, or, where the stereo entry would turn the signal into a pair
    // at a cabinet whose air room runs, the leading stomp box and amplifier slots (among
    // switched-off mono slots) only. Only where no sample can differ from the entries' own walk:
    // the fade at rest, fully on; the chain awake and unable to fall asleep inside the run; the run
    // ending with the meter period, whose close reads the slots' and the stage's telemetry.
    // Returns how many calls take it (0: none, each entry runs its own walk).
    int32_t runFront(const float* x, int32_t n, bool mono) {
        return runPassThrough_ != 0 || n < 2 ? 0 : frontAhead(x, n, mono);
    }

    float processMono(float x);
    float processMonoDualBus(float a, float b);
    void processMonoToStereo(float x, float* outL, float* outR);
    void processStereo(float l, float r, float* outL, float* outR);
    void processStereoDualBus(float aL, float aR, bool aStereo, float bL, float bR, bool bStereo, float* outL,
                              float* outR);

    // --- State -----------------------------------------------------------------------------
    const FxSlotOrder& slotOrder() const { return order_; }
    bool busB(int32_t type) const { return type >= 0 && type < kFxSlotCount && busB_[type]; }
    bool anyBusB() const;
    bool masterOn() const { return fade_.on(); }
    // Master off with its fade finished: every sample takes the bypass path.
    bool fullyOff() const { return fade_.fullyOff(); }
    float outputGain() const { return outGain_; }
    const MasterFade& fade() const { return fade_; }
    bool idle() const { return idle_; }
    bool silentInput() const { return noVoices_; }
    int32_t idleHold() const { return idleHold_; }
    int32_t silentRun() const { return silentRun_; }
    uint64_t idleSamples() const { return idleSamples_; }
    uint64_t processedSamples() const { return processedSamples_; }
    bool meteringEnabled() const { return meters_.enabled; }
    // The tail test of idle detection (stereo also asks the right cabinet).
    bool tailsQuiet(bool stereo) const;
    // Whether processStereoDualBus runs the right cabinet's own leg: the cabinet's bus arrives
    // stereo or a stereo-family slot on that bus turns it into a pair before the cabinet.
    bool dualBusRunsRightCab(bool aStereo, bool bStereo) const {
        return cabBusPairedAhead_ || (busB_[slotIndex(FxSlotType::Cab)] ? bStereo : aStereo);
    }

    // A run of silent samples at once. The entries sleep alike, told apart by what their idle
    // step asks: the mono entries (processMono, processMonoDualBus) the left side only,
    // processMonoToStereo the stereo cabinet's and compressor's width, processStereoDualBus on
    // two buses arriving mono both sides but the right cabinet only where that entry runs it, the
    // stereo entries both sides.
    enum class SleepingEntry { Mono, MonoToStereo, MonoBusesToStereo, Stereo };
    // True when the next samples, every input exactly 0, would each take the entry's sleeping
    // step: asleep with no voices, the master on and not fading, the tails quiet (which the
    // idle ticks cannot change) and no cabinet room drifting.
    bool silentRunSkippable(SleepingEntry entry) const;
    // n such samples in one call, to the bit what n calls of the entry give: the effects' idle
    // ticks (one for all where one stands for any number), the counters, the meter periods
    // (published where they close, the effects ticked up to there) and the output, 0 times the
    // output gain, into left[0..n) and, when given, right[0..n). Only after
    // silentRunSkippable(entry).
    void skipSilentRun(int32_t n, SleepingEntry entry, float* left, float* right);
    // The same for a chain switched off (its fade over), whose samples take the bypass path:
    // skippable when the character stages in use (both for the dual-bus entries) pass silence
    // as is; the meters are ticked as active and the boundaries the entry taps as a pair marked
    // stereo, as the bypass path does.
    bool bypassRunSkippable(bool dualBus) const;
    void skipBypassRun(int32_t n, SleepingEntry entry, bool dualBus, float* left, float* right);

    // --- Members ---------------------------------------------------------------------------
    Stomp& stomp(int32_t ch) { return ch == 0 ? stompL_ : stompR_; }
    Amp& amp(int32_t ch) { return ch == 0 ? ampL_ : ampR_; }
    Cab& cab(int32_t ch) { return ch == 0 ? cabL_ : cabR_; }
    Eq& eq(int32_t ch) { return ch == 0 ? eqL_ : eqR_; }
    Comp& comp() { return comp_; }
    Wah& wah() { return wah_; }
    Fat& fat() { return fat_; }
    Ensemble& ensemble() { return ensemble_; }
    TapeDelay& tape() { return tape_; }
    Plate& plate() { return plate_; }
    Modulation& modulation() { return modulation_; }
    CharacterStage& characterStage(int32_t bus) { return bus == 0 ? characterA_ : characterB_; }
    const CharacterStage& characterStage(int32_t bus) const { return bus == 0 ? characterA_ : characterB_; }
    RoomWidthRotation& roomWidth() { return rotation_; }
    FxMeters& meters() { return meters_; }
    const FxMeters& meters() const { return meters_; }

private:
    // One bus's signal while it walks the order: mono in l until it turns stereo.
    struct BusSignal {
        float l;
        float r;
        bool stereo;
    };

    float dispatchMono(int32_t type, float x);
    void dispatchStereoMono(int32_t type, float& l, float& r);
    float dispatchLateMono(int32_t k, float x);
    void dispatchLateStereo(int32_t k, float& l, float& r);
    void cabPairToStereo(float x, float& outL, float& outR);
    // One position on a bus that may still be mono (the mono-to-stereo and dual-bus walks).
    void runPosition(int32_t position, BusSignal& s);
    // Every slot switched off, so each position hands its input on unchanged (the stereo entries'
    // walks reduce to the meter taps and the stomps' off step).
    bool slotsPassThrough() const;
    bool passThrough() const { return runPassThrough_ < 0 ? slotsPassThrough() : runPassThrough_ != 0; }
    // The walk of runPosition over all positions, for slotsPassThrough(): the same taps and
    // turn to stereo at the first stereo-family slot, no dispatch.
    void passPositions(BusSignal& s);
    // Whether the slot of this type is off on both channels, so that its position hands the
    // signal on unchanged (the stomp box never: its off step runs).
    bool slotPasses(int32_t type) const;
    // runPosition over positions [from, to), all of whose slots pass: the same taps, each run of
    // them with one sample tapped at once, and the same turn to stereo.
    void passRange(int32_t from, int32_t to, BusSignal& s);
    // runPosition over the positions from `from` on; in a run, each stretch of passing slots by
    // passRange.
    void walkPositions(BusSignal& s, int32_t from = 0);
    int32_t frontAhead(const float* x, int32_t n, bool mono);
    // The positions from `from` on over the run's m samples, each over them all in turn, from
    // the signal in row `row` (mono): rows and taps into ahead_, aheadTap_, aheadEnd_.
    void restAhead(int32_t from, int32_t row, int32_t m, bool mono);
    // The next entry's share of the run: its character stage output into dry, the taps of the
    // positions the run covers, and the signal after them (returned).
    BusSignal takeFront(float& dry);

    bool stayIdleMono(float x, bool stereo);
    // rightCab: the entry runs the right cabinet, whose transitions then count in the tail test.
    bool stayIdleStereo(float l, float r, bool rightCab);
    void idleTicks(bool stereoComp, bool rightStomp);
    // n samples of idleTicks, an effect whose idle tick has settled ticked once.
    void idleRun(int32_t n, bool stereoComp, bool rightStomp);
    // A sample with input (the usual case) only ends the silent run; settleIdle takes the rest.
    void updateIdle(float inLevel, float outLevel, bool stereo) {
        if (inLevel != 0.0f) silentRun_ = 0;
        else settleIdle(outLevel, stereo);
    }
    void settleIdle(float outLevel, bool stereo);
    // Re-derives cabBusPairedAhead_ from the order and the bus flags.
    void findPairBeforeCab();

    // Inside a run the taps queue (folded into the meters a column at a time); outside, they
    // land at once.
    void tapMono(int32_t boundary, float x) {
        if (!meters_.enabled) return;
        if (meters_.queueing) meters_.queueMono(boundary, x);
        else meters_.tapMono(boundary, x);
    }
    void tapStereo(int32_t boundary, float l, float r) {
        if (!meters_.enabled) return;
        if (meters_.queueing) meters_.queueStereo(boundary, l, r);
        else meters_.tapStereo(boundary, l, r);
    }
    // Boundaries [from, to) tapped with the same sample.
    void tapMonoRange(int32_t from, int32_t to, float x) {
        if (!meters_.enabled) return;
        if (!meters_.queueing) {
            meters_.tapMonoRange(from, to, x);
            return;
        }
        for (int32_t b = from; b < to; ++b) meters_.queueMono(b, x);
    }
    void tapStereoRange(int32_t from, int32_t to, float l, float r) {
        if (!meters_.enabled) return;
        if (!meters_.queueing) {
            meters_.tapStereoRange(from, to, l, r);
            return;
        }
        for (int32_t b = from; b < to; ++b) meters_.queueStereo(b, l, r);
    }
    void meterTick(bool active);
    // n meter ticks at once, n at most to the end of the meter period (captured when reached).
    void meterRun(int32_t n, bool active);
    void stageSlotTelemetry();
    uint32_t bypassMask() const;

    Stomp stompL_;
    RoomWidthRotation rotation_;
    FxSlotOrder order_;
    bool busB_[kFxSlotCount] = {};
    // A stereo-family slot on the cabinet's bus runs before the cabinet (the two-bus entries).
    bool cabBusPairedAhead_ = false;
    Comp comp_;
    Eq eqL_;
    Amp ampL_;
    Cab cabL_;
    Ensemble ensemble_;
    TapeDelay tape_;
    Plate plate_;
    Stomp stompR_;
    Amp ampR_;
    Cab cabR_;
    Eq eqR_;
    CharacterStage characterA_;
    CharacterStage characterB_;
    Modulation modulation_;
    Wah wah_;
    Fat fat_;
    FxMeters meters_;
    float outGain_ = 1.0f;
    MasterFade fade_;
    uint64_t processedSamples_ = 0;
    int32_t idleHold_ = 96000;
    int32_t silentRun_ = 0;
    bool idle_ = true;
    bool noVoices_ = false;
    uint64_t idleSamples_ = 0;
    // beginRun's finding: -1 outside a run, else whether every slot was off.
    int8_t runPassThrough_ = -1;
    // In a run: for each position, the end of the stretch of passing slots that starts there
    // (the position itself where its slot works).
    int8_t runPassEnd_[kFxSlotCount] = {};
    // In a run: the first position at or after i holding a stereo-family slot (kFxSlotCount if none).
    int8_t runTurn_[kFxSlotCount] = {};
    // The run ahead: how many leading positions the front covers (found at beginRun: up to the
    // last working stomp box or amplifier, with only passing mono slots among them), how many
    // positions the run covers (aheadEnd_), how many entry calls it holds and the next one's
    // index. ahead_ holds its signals a row each: row 0 the character stage's output, then each
    // working position's output (two rows once the signal is a pair). aheadTap_[j] names the rows
    // position j is tapped with (and j = kFxSlotCount the run's output, whose right row is its
    // left while mono); tapLeft_ and tapRight_ point at the rows of the covered positions' taps
    // (the right one at the left row while mono), and aheadRightFrom_ is the first covered
    // position tapped as a pair (aheadEnd_ if none).
    struct AheadTap {
        int8_t left;
        int8_t right;  // the same as left while the signal is mono
        bool stereo;
    };
    static constexpr int32_t kFrontRun = 256;
    static constexpr int32_t kAheadRows = 2 * kFxSlotCount + 1;
    int8_t runFrontSlots_ = 0;
    int32_t aheadEnd_ = 0;
    int32_t aheadRightFrom_ = 0;
    int32_t frontCount_ = 0;
    int32_t frontNext_ = 0;
    AheadTap aheadTap_[kFxSlotCount + 1] = {};
    const float* tapLeft_[kFxSlotCount] = {};
    const float* tapRight_[kFxSlotCount] = {};
    alignas(32) float ahead_[kAheadRows][kFrontRun] = {};
};

}  // namespace ov

#pragma once
// ov::Voice: one voice of the synthesizer: every signal module a sounding note needs, held
// by value, and the module graph that wires the audio-path modules, compiled into a flat
// per-sample program. The engine owns 64 voices, created once when it is prepared; nothing
// is allocated per note. A voice is never copied or moved: the graph refers to its modules
// by address.
//
// The graph (50 nodes, 48 fixed connections) reads: oscillators 1..4, noise (through its
// tap), feedback return, external input and aux channel -> mixer -> ring modulator ->
// shaper 1 -> pre tap -> filter slot 1 and filter slot 2 -> filter mix -> post tap ->
// VCA 1 -> main output; filter slot 2 -> VCA 2 (output B). Two six-input sums collect the
// cutoff offsets of the filter slots. Env 1, Env 2 and cutoff sum 2 are marked outputs:
// they run even when nothing on the audio path reads them.
//
// Patching: ten audio jacks (voice/audio_jacks.h) can re-point the audio input of ten
// nodes. applyAudioPatches re-wires them when the patching is dirty: a backward selection
// becomes a one-sample feedback hop while cable feedback is on; otherwise it is connected
// directly, and if that closes a cycle the whole bay reverts to normal and the refused
// jacks are reported in a mask. It also re-wires the oscillator sync links, the VCA gain
// sources, output B and the scope tap, applies the filter routing and recompiles. It runs
// on the audio thread between blocks and allocates nothing.
#include <cmath>
#include <cstdint>

#include "dsp/exp2_memo.h"
#include "modules/adsr.h"
#include "modules/combiner.h"
#include "modules/env_cutoff_depth.h"
#include "modules/ext_input_source.h"
#include "modules/feedback_hop.h"
#include "modules/filter_mix.h"
#include "modules/filter_slot.h"
#include "modules/filter_slot2.h"
#include "modules/lfo.h"
#include "modules/mixer.h"
#include "modules/noise.h"
#include "modules/osc_slot.h"
#include "modules/ramp.h"
#include "modules/ring_mod.h"
#include "modules/sample_hold.h"
#include "modules/scale.h"
#include "modules/shaper.h"
#include "modules/shaper_tap.h"
#include "modules/slew.h"
#include "modules/sum.h"
#include "modules/tap.h"
#include "modules/value_source.h"
#include "modules/vca.h"
#include "voice/audio_jacks.h"
#include "voice/compiled_graph.h"
#include "voice/mod_matrix.h"
#include "voice/module_graph.h"

// --- Per-sample tick and modulation
#include "voice/mod_routing.h"
#include "voice/random_walk.h"
#include "voice/voice_pool_marks.h"
#include "voice/voice_tick_inputs.h"

// --- Note path, reset and setters
#include "tuning/note_frequency_table.h"
#include "voice/glide_state.h"
#include "voice/mapper_table.h"
#include "voice/pitch_laws.h"

namespace ov {

class ModMatrix;

// Where a voice's runs write their samples and read the shared inputs (Voice::renderRun).
struct VoiceRunIo {
    float* outA = nullptr;  // per internal sample: output A (tick's return value)
    float* outB = nullptr;  // and output B while engaged (else left alone)
    // The cells behind the shared inputs and what they hold per sample, as the render loop
    // fills them before each tick: the follower per host sample, the external input and
    // the contact hum per internal sample (null: the cell is left alone).
    float* followerCell = nullptr;
    const float* follower = nullptr;
    float* extCell = nullptr;
    const float* ext = nullptr;
    float* humCell = nullptr;
    const float* hum = nullptr;
};

class Voice {
public:
    static constexpr int32_t kNodeCount = 50;
    static constexpr int32_t kFixedConnectionCount = 48;
    static constexpr int kModSourceCount = 50;
    static constexpr int kModDestinationCount = 216;

    // Graph node index of every module the voice adds, in the order they are added.
    struct Nodes {
        int32_t osc[4];       // 0..3
        int32_t noise;        // 4
        int32_t mixer;        // 5
        int32_t shaper1;      // 6
        int32_t lfo1;         // 7
        int32_t lfo1Depth;    // 8
        int32_t lfo2Cutoff;   // 9
        int32_t envDepth[2];  // 10, 11
        int32_t envAlt[2];    // 12, 13
        int32_t sum[2];       // 14, 15
        int32_t filter1;      // 16
        int32_t env1;         // 17
        int32_t env2;         // 18
        int32_t vca1;         // 19
        int32_t stackIndex;   // 20
        int32_t cutoffDrift;  // 21
        int32_t velCutoff;    // 22
        int32_t feedback;     // 23
        int32_t cutoffMod[2]; // 24, 25
        int32_t extIn;        // 26
        int32_t filter2;      // 27
        int32_t filterMix;    // 28
        int32_t noiseTap;     // 29
        int32_t ringIn;       // 30
        int32_t ring;         // 31
        int32_t preTap;       // 32
        int32_t postTap;      // 33
        int32_t aux;          // 34
        int32_t vca2;         // 35
        int32_t vcaCv[2];     // 36, 37
        int32_t hop[kAudioJackCount];  // 38..47
        int32_t lfo2;         // 48
        int32_t lfo3;         // 49
    };

    // Builds every module, the 50 nodes, the 48 connections, outputs and marks, and compiles.
    // A compile failure is a defect of the fixed wiring: one line on stderr, then abort.
    Voice();
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Writes "ov::Voice: graph failed to compile (<error>) -- the voice would render
    // silence" to stderr and aborts when `compiled` holds an error; otherwise nothing.
    static void assertGraphCompiled(const CompiledGraph& compiled);

    const Nodes& nodes() const { return n_; }
    const ModuleGraph& graph() const { return graph_; }
    // The voice's program, compiled first when an edit made while the voice was silent left it
    // behind the graph (voices are never const objects, so the const reader may compile).
    const CompiledGraph& compiled() const {
        const_cast<Voice*>(this)->ensureProgram();
        return compiled_;
    }
    CompiledGraph& compiled() {
        ensureProgram();
        return compiled_;
    }
    // Compiles the graph into the voice's program now; null or the error text.
    const char* compileGraph() {
        programStale_ = false;
        compiledRevision_ = graph_.revision();
        return graph_.compile(compiled_);
    }
    // Compiles the program if an edit left it behind the graph; the voice starting a note does
    // this before it plays.
    void ensureProgram() {
        if (programStale_) compileGraph();
    }

    // --- Patching state, written by the parameter application -------------------------------
    // Each setter that can change the wiring marks the patching dirty on a real change.
    void setJackSelect(int jack, int32_t selector);
    int32_t jackSelect(int jack) const { return jackSelect_[jack]; }
    void setCableFeedback(bool on);
    bool cableFeedback() const { return cableFeedback_; }
    // Gain source of VCA 1 (vca 0) or VCA 2 (vca 1) as a modulation source: 1 Env 1,
    // 2 Env 2, anything else the VCA's gain value node.
    void setVcaGainSource(int vca, int32_t source);
    int32_t vcaGainSource(int vca) const { return vcaGainSource_[vca]; }
    void setOutBActive(bool on);
    bool outBActive() const { return outBActive_; }
    // Sync setting of oscillator 1..3 (osc 0..2). A change re-wires only while an FM jack is
    // patched (with none patched every sync link is connected whatever the settings).
    void setOscSync(int osc, int32_t mode);
    int32_t oscSync(int osc) const { return oscSync_[osc]; }
    // Node kept running for the scope (-1 none).
    void setScopeTap(int32_t node);
    int32_t scopeTap() const { return scopeTapNode_; }
    // The node an audio patch selector names (kAudioSrc..., -1 for none or an unknown one);
    // the scope source choices name the same nodes.
    int32_t selectorNode(int32_t selector) const;
    void markRoutingDirty() { routingDirty_ = true; }
    bool routingDirty() const { return routingDirty_; }
    // Effective filter routing (FilterRouting values; others leave the slots as they are);
    // takes effect at the next applyFilterRouting.
    void setFilterRouting(int32_t mode) { filterRouting_ = mode; }
    int32_t filterRouting() const { return filterRouting_; }
    void setPoolIndex(int32_t index) { poolIndex_ = index; }
    int32_t poolIndex() const { return poolIndex_; }
    // The pool's marks this voice reports its starts and stamp changes into (null: none), by
    // its pool index.
    void setPoolMarks(VoicePoolMarks* marks) { poolMarks_ = marks; }

    // --- Patching ------------------------------------------------------------------------
    // Re-wires the bay when dirty; true when the patching compiled or nothing was dirty,
    // false when every jack had to revert to normal (see jackRefused).
    bool applyAudioPatches();
    // Applies the filter routing, output B and the jacks to the filter slots' switches and
    // the filter mix mode. Enabling a slot that was off resets its banks first.
    void applyFilterRouting();
    // True when any oscillator FM jack (6..9) selects a source.
    bool hasPatchedFmInput() const;
    uint16_t jackRefused() const { return jackRefused_; }
    bool lfo2Audio() const { return lfo2Audio_; }
    bool lfo3Audio() const { return lfo3Audio_; }
    int32_t vca1GainNode() const { return vca1GainNode_; }
    int32_t vca2GainNode() const { return vca2GainNode_; }

    // --- Wiring operations (the graph is left uncompiled) -----------------------------------
    // Input `input` of dst = {src, 0}, replacing what was there (revision +1 even when
    // unchanged). src -1 disconnects it (true). False, graph unchanged, when src is out of
    // range or has no outputs, src == dst, or dst/input do not exist.
    bool patchInput(int32_t src, int32_t dst, int32_t input);
    // Position of a node in the audio chain, 0 (noise, external input) .. 13 (VCAs); -1 for
    // nodes off the audio chain and for -1. A jack whose source is at or after its own node
    // is a backward (feedback) patch.
    int32_t signalOrder(int32_t node) const;
    void wireOscSyncLinks();
    void wireOutputs();

    // After the graph has run: each hop whose source is set takes that node's output 0,
    // non-finite as 0 and soft-limited beyond magnitude 3 (toward 5), to play it during the
    // next sample. Only while cable feedback is on.
    void carryFeedbackHops() {
        if (cableFeedback_) carryHops();
    }

    // --- Modules the patching drives ---------------------------------------------------------
    FilterSlot& filterSlot1() { return filter1_; }
    FilterSlot2& filterSlot2() { return filter2_; }
    FilterMix& filterMix() { return filterMix_; }
    Mixer& mixer() { return mixer_; }
    Shaper& shaper1() { return shaper1_; }
    Shaper& shaper2() { return shaper2_; }
    ShaperTap& preTap() { return preTap_; }
    ShaperTap& postTap() { return postTap_; }
    FeedbackHop& hop(int jack) { return hops_[jack]; }
    ExtInputSource& extInput() { return extInput_; }
    // Quality tiers 0..4 from the engine's render-mode step (voice_quality.cpp): the Ladder
    // model of each filter slot's main and twin bank, and both shapers.
    void setFilterQuality(int32_t slot1Tier, int32_t slot2Tier);
    void setShaperQuality(int32_t tier);

    // --- Note path and pitch ---------------------------------------------------------------
    // How a note starts and where the pitch comes from. Pitches in Hz, note offsets in
    // semitones, glide, bend and drift terms in cents. Audio thread, no allocation.
    //
    // Hard start: stack gain snapped, graph and running state reset, per-note random values
    // drawn from the stamp, pitch set, FREE oscillator and LFO phases placed from the engine
    // clock, velocity applied, envelopes gated, Ramp 1 triggered.
    void noteOn(int32_t note, float velocity, double offset, uint64_t stamp);
    // Soft start of a sounding voice: nothing is reset; the stack gain ramps from where it is
    // (no snap), the main glide starts from the pitch sounding so far (not marked legato), the
    // oscillators' reset time is re-spread.
    void noteOnLegato(int32_t note, float velocity, double offset, uint64_t stamp);
    // Moves the main pitch to a note without restarting anything.
    void setNote(int32_t note, double offset);
    // The note law: tuning-table entry (key = note + transpose clamped to 0..127) x
    // 2^(offset/12), or 440 x 2^((key + offset - 69)/12) without a resolved table; times
    // 2^(fine/1200).
    double noteHz(int32_t note, double offset) const;
    // Second (DUO) pitch with its own glide; oscillators 2 and 4 follow it.
    void glideToNote(int32_t note, double offset, bool legato);
    // Starts `glide` from previousHz (plus the glide's unfinished offset) to the note, under
    // the glide mode (OFF, ALWAYS, LEGATO with legato set) and law (TIME, RATE); a glide of
    // one step or less, or a zero or non-finite interval, leaves it idle.
    void startGlide(GlideState& glide, double previousHz, int32_t note, double offset, bool legato);
    // The pitch sum and every oscillator and LFO frequency law; clears the pitch-dirty flag.
    void updatePitch();
    // The second half of updatePitch: the oscillator and LFO laws from the main and second
    // pitches as they stand; clears the pitch-dirty flag.
    void updateOscillatorPitches();
    void updateFrequencies() { updatePitch(); }
    void updatePitchCurveCents();
    void setPitchBend(float bend);                // -1..1
    void setPitchBendRange(float semitones);      // 0..24
    void setBendRange(float semitones) { setPitchBendRange(semitones); }
    // Velocity scaling of the envelopes' levels and times, the ramps and the cutoff.
    void applyVelocity(float velocity);
    // velocity clamped to 0..1 and applied, envelopes gated (restart: the retrigger dip for
    // sounding envelopes), Ramp 1 triggered.
    void setVelocityAndGate(float velocity, bool restart);
    void gateEnvelopes(bool restart);
    void stepMapper(int32_t note);
    // Env 1 releasing (with VCA-linked envelopes: none of them still held, one releasing).
    bool isReleasing() const;
    // Leaves DUO: no second pitch, its glide idle, Key Follow 2 = Key Follow.
    void clearDuo();

    // Note-path settings (the parameter application and the engine write them).
    void setTransposeAndFine(int32_t semitones, double cents);
    void setTuningTable(const NoteFrequencyTable* table) { tuningTable_ = table; }
    void setClock(const double* seconds) { clock_ = seconds; }
    void setStartPhaseOffset(double cycles) { startPhaseOffset_ = cycles; }
    void setGlide(int32_t mode, int32_t law, double seconds);  // 0 OFF 1 ALWAYS 2 LEGATO; 0 TIME 1 RATE
    void setPitchRandAmount(float cents);                      // 0..50
    void setMasterPitch(double semitones, int32_t source);     // then updateMasterPitchRoute
    void setMpeCents(double cents);
    void setKeyCurveAmount(float amount);                      // -1..1
    void setSagCents(double cents);
    void setTempo(double bpm);
    void setOscTuning(int osc, int32_t octave, int32_t semitone, double fineCents);
    void setOscFreqLaw(int osc, int32_t mode, float amount);    // Freq step (SEMI .. SYNC)
    void setOscDetuneLaw(int osc, int32_t mode, float amount);  // Detune step (CENTS .. MTPLY)
    // One-step tune law of oscillator osc (PITCH .. BEAT OFFSET); puts it in force.
    void setOscTuneLaw(int osc, int32_t mode, float amount);
    void setOscTuneLawOn(int osc, bool on);
    void setLfoPhaseMode(int lfo, int32_t mode);    // 0 GATE, 1 FREE
    void setLfoPhase(int lfo, float phase);         // 0..1
    void setLfoKeyTrack(int lfo, float octaves);    // then updateLfoKeyTrackMask
    void setEnvMonoTrigger(int env, bool mono);
    void setPhraseStart(bool on) { phraseStart_ = on; }
    void setEnvLeader(const Voice* leader) { envLeader_ = leader; }
    void setMapper(MapperTable* mapper) { mapper_ = mapper; }
    void setVelocityRampAmount(int ramp, float amount);  // 0..1
    void setVelocityCutoff(float octaves);
    void setEnvTimeBend(float amount);                   // scale 1 + 2 x amount
    void setOscResetUs(double microseconds);             // then applyOscResetSpread
    void setStackGainSnap(bool on) { stackGainSnap_ = on; }
    // The voice's place in its key's stack (unison): position k / n re-derives the LFO phase
    // offsets at once; index k / (n - 1) is the Stack Index source and the stack-index node.
    void setStackPlace(float position, float index);
    // The unison gain ramp: the tick moves gain toward target by step each sample and stops
    // there. A non-finite gain or target reads 1, a non-finite step 0.
    void setStackGain(float target, float gain, float step);
    // The main glide from the pitch sounding now to the note (a held voice moved to a key).
    void startMainGlide(int32_t note, double offset, bool legato) { startGlide(glide_, baseHz_, note, offset, legato); }

    int32_t note() const { return note_; }
    double noteOffset() const { return noteOffset_; }
    uint64_t startStamp() const { return noteStamp_; }
    float velocity() const { return velocity_; }
    double baseHz() const { return baseHz_; }
    // The pitches of oscillators 1 and 2 before their own settings: the main and second
    // pitches with those oscillators' drift.
    double keyHz() const { return mainHz_ * std::exp2(keyDriftCents_ / 1200.0); }
    double duoHz() const { return secondHz_ * std::exp2(duoDriftCents_ / 1200.0); }
    float keyFollow() const { return keyFollow_; }
    float duoKeyFollow() const { return duoKeyFollow_; }
    bool duoActive() const { return duoActive_; }
    int32_t duoNote() const { return duoNote_; }
    const GlideState& glide() const { return glide_; }
    const GlideState& duoGlide() const { return duoGlide_; }
    double glideRate() const { return glideRate_; }
    float pitchBend() const { return pitchBend_; }
    float pitchBendRange() const { return pitchBendRange_; }
    double pitchRandCents() const { return pitchRandCents_; }
    double noteRandom() const { return noteRandom_; }
    float randomNoteSource() const { return randomNoteSource_; }
    double keyCurveCents() const { return keyCurveCents_; }
    double oscPreLawHz(int osc) const { return oscPreLawHz_[osc]; }
    double oscTuneFixedHz(int osc) const { return oscTuneFixedHz_[osc]; }
    double lfoRateHz(int lfo) const { return lfoRateHz_[lfo]; }
    float env1VelGain() const { return env1VelGain_; }
    float env3VelGain() const { return env3VelGain_; }
    float ramp1VelGain() const { return ramp1VelGain_; }
    float ramp2VelGain() const { return ramp2VelGain_; }
    float velCutoffOctaves() const { return velCutoffOctaves_; }
    float velocityCutoffAmount() const { return velCutoffAmount_; }
    float mapperValue() const { return mapperValue_; }
    bool pitchDirty() const { return pitchDirty_; }
    bool stackGainSnap() const { return stackGainSnap_; }
    float stackPosition() const { return perf_.stackPosition; }
    float stackIndex() const { return stackIndex_.value(); }
    float stackGain() const { return stackGain_; }
    float stackGainTarget() const { return stackGainTarget_; }
    float stackGainStep() const { return stackGainStep_; }
    const OscSlot& oscillator(int k) const { return osc_[k]; }
    OscSlot& oscillator(int k) { return osc_[k]; }
    const Adsr& envelope(int i) const { return env_[i]; }
    Adsr& envelope(int i) { return env_[i]; }
    const Lfo& lfo(int j) const { return lfo_[j]; }
    Lfo& lfo(int j) { return lfo_[j]; }
    const Ramp& ramp(int k) const { return ramp_[k]; }
    Noise& noise() { return noise_; }
    RingMod& ringModulator() { return ring_; }

    // --- Reset, prepare and parameter setters ---------------------------------------------
    // prepare: recompiles the graph into reserved storage, prepares every node and the
    // modules outside the graph at `sampleRate` (96000 when not above 0), sets the drift
    // walks' 0.5 Hz smoothing, then resets. May allocate (graph storage, wavetable sets).
    void prepare(const double& sampleRate);
    // Back to silence and to the state after construction: modules, note state, glides,
    // accumulators; every random stream re-seeded from the voice seed, so the next note
    // renders the same as after any other reset. No allocation.
    void reset();
    // The seed every random stream of the voice derives from: the pool index unless set.
    void setVoiceSeed(uint32_t seed) {
        voiceSeed_ = seed;
        voiceSeedSet_ = true;
    }
    uint32_t voiceSeed() const { return voiceSeedSet_ ? voiceSeed_ : static_cast<uint32_t>(poolIndex_); }

    // Envelope env 0..2 (others ignored): base times clamped to attack 0.0005..16 s, decay
    // 0.001..32 s, sustain 0..1, release 0.001..32 s, pushed with their modulation at once.
    void setEnvelopeTimes(int env, float attack, float decay, float sustain, float release);
    // Writes one stage (0 A, 1 D, 2 S, 3 R) into the envelope when it differs from the value
    // last written (floors 0.0005 s, 0.001 s, 0.001 s; sustain 0..1).
    void setEnvelopeStageTime(int env, int stage, float value);
    void setEnvelopePunch(int env, float punch);
    void setVelocityLevelAmount(int env, float amount);  // 0..1
    void setVelocityRateAmount(int env, float amount);   // -4..4
    // Each oscillator's reset time = clamp((1 + 0.15 x note random) x setting, 0, 100) us.
    void applyOscResetSpread();
    // The engine's noise-in-use flag: mixer channel 4 gain 0 while set, 1 otherwise.
    void setNoiseInUse(bool inUse);
    // Feedback level = mixer channel 5 gain; makeup 1/level above 0.0001 unless the curve is
    // MIXER; at or below it the feedback display values are cleared too.
    void updateFeedbackLevel();
    void setLfoAnalog(int lfo, float amount);
    // One-step tune law of LFO lfo (HERTZ precomputes its frequency); in force from now on.
    void setLfoTuneLaw(int lfo, int32_t mode, float amount);
    static int32_t sanitizeChoice8(int32_t choice) { return choice >= 1 && choice <= 8 ? choice : 0; }
    void updateMasterPitchRoute();
    void updateDynamicRouting();
    void updateSourceMask();
    void updateLinkedEnvelopes();
    void updateLfoKeyTrackMask();
    // Component tolerances from unitVariance: factors 1 + 0.06/0.04/0.1 x amount x r (r from
    // the voice seed), exactly 1 at amount 0.
    void setUnitVariance();
    void updateOscFan();

    // Settings behind the setters above.
    void setUnitVarianceAmount(float amount) { unitVariance_ = amount; }
    void setVcaControl(int vca, float depth, int32_t source, bool on);
    void setVca2Enabled(bool on) { vca2Enabled_ = on; }
    void setDynamicSelector(int index, int32_t source);  // VoiceSelector index; -1 none
    // The selector alone: the routing flag and source masks it feeds wait for the caller's
    // updateDynamicRouting (the parameter application stores its seven and refreshes once at
    // its end; only the render reads them).
    void storeDynamicSelector(int index, int32_t source);
    void setSelectorA(int32_t source) { selectorA_ = source; }
    void setSelectorB(int32_t source) { selectorB_ = source; }
    void setExtraSelector(int k, int32_t source, bool on);
    void setExternalInputFlag(bool on) { externalInputFlag_ = on; }
    void setOscFan(bool on, const float pans[4], float narrow);

    float envelopeBaseTime(int env, int stage) const;
    float envelopeAppliedTime(int env, int stage) const;
    float envelopePunchBase(int env) const { return envBasePunch_[env]; }
    float lfoAnalogBase(int lfo) const { return lfoBaseAnalog_[lfo]; }
    float velocityLevelAmount(int env) const { return velEnvLevel_[env]; }
    float velocityRateAmount(int env) const { return velEnvRate_[env]; }
    double varianceA() const { return varianceA_; }
    float varianceB() const { return varianceB_; }
    float varianceC() const { return varianceC_; }
    bool masterPitchActive() const { return masterPitchActive_; }
    bool dynamicRouting() const { return dynamicRouting_; }
    bool dynamicInputs() const { return dynamicInputs_; }
    bool needsSourceTick() const { return needsSourceTick_; }
    uint64_t patchSourceMask() const { return patchSourceMask_; }
    uint64_t audioSourceMask() const { return audioSourceMask_; }
    bool envelopesLinked() const { return linked_; }
    const Adsr* linkedEnvelope(int k) const { return linkedEnvs_[k]; }
    bool noiseInUse() const { return noiseInUse_; }
    float feedbackLevel() const { return feedbackLevel_; }
    float feedbackMakeup() const { return feedbackMakeup_; }
    bool twinActive() const { return twinActive_; }

    // The same operations under the names the parameter application uses.
    void setEnvAdsr(int env, float a, float d, float s, float r) { setEnvelopeTimes(env, a, d, s, r); }
    void setEnvelopeStage(int env, int stage, float value) { setEnvelopeStageTime(env, stage, value); }
    void setEnvPunch(int env, float punch) { setEnvelopePunch(env, punch); }
    void setVelEnvLevel(int env, float amount) { setVelocityLevelAmount(env, amount); }
    void setVelEnvRate(int env, float amount) { setVelocityRateAmount(env, amount); }
    void setLfoRateMode(int lfo, int32_t mode, float amount) { setLfoTuneLaw(lfo, mode, amount); }
    void applyOscResetTime() { applyOscResetSpread(); }
    void setNoiseDemand(bool inUse) { setNoiseInUse(inUse); }
    void updateFeedbackGain() { updateFeedbackLevel(); }
    void updateVcaEnvShortcuts() { updateLinkedEnvelopes(); }
    void updateLfoKeyTrack() { updateLfoKeyTrackMask(); }
    void rollVariance() { setUnitVariance(); }
    void refreshStereoSpread() { updateOscFan(); }

    // --- Per-sample tick and modulation ------------------------------------------------------
    // Sources are numbered by ov::ModSource, destinations by ov::ModDestination; the tick
    // computes only the sources some route or selector reads, accumulates the per-voice
    // routes into modDest(), applies the routed destinations to the modules (restoring a
    // knob value once when its modulation returns to exactly 0), runs the compiled graph and
    // carries the feedback hops. Everything here runs on the audio thread and allocates
    // nothing.

    // One sample at the internal rate; returns output A (the VCA 1 path). Afterwards
    // outputB() (while output B is engaged), sideOutput() (stereo voice) and the feedback
    // telemetry hold the same sample's values.
    float tick();
    float outputB() const { return outB_; }

    // Runs of samples: the same samples as tick() gives one by one, the module graph run node by
    // node over up to kRunLength samples at a time (see voice/compiled_graph.h). The voice's
    // per-sample code (drifts, sources, routes, destinations, the modules outside the graph)
    // still runs every sample, with the graph's input-free nodes; before it writes a setting of
    // a node the run leaves to later, the samples gathered so far are run through the graph.
    // canRenderRuns says whether the voice's present settings leave runs worth it and sound:
    // nothing reads a graph node's output between samples (audio-rate sources, the noise tap,
    // the feedback return into the mixer, feedback hops, the bends that listen to the mixer or
    // the filters, the stereo twin), and no setting of a graph node moves every sample.
    using RunIo = VoiceRunIo;
    bool canRenderRuns() const;
    // Renders up to hostSamples host samples of `factor` internal samples each, stopping before
    // the first host sample at which the voice no longer sounds; returns the host samples done.
    int32_t renderRun(const RunIo& io, int32_t hostSamples, int32_t factor);
    // renderRun of two voices (both canRenderRuns) side by side, sample by sample, their
    // gathered samples taken through the graph together so that their filter slots step in two
    // lanes (FilterSlot::runPair). Each voice renders what its own renderRun would; lengths
    // receives the host samples each did.
    static void renderRunPair(Voice& a, const RunIo& ioA, Voice& b, const RunIo& ioB, int32_t hostSamples,
                              int32_t factor, int32_t lengths[2]);
    // Whether two voices that render in runs gain from rendering them as a pair: their filter
    // slots' ladders step in lanes.
    bool pairsWith(const Voice& other) const { return filter1_.lanesWith(other.filter1_); }
    // Env 1 still running, or one of the envelopes linked to the VCAs (the voice's own Env 2 and
    // Env 3) while linked.
    bool isSounding() const {
        if (env_[0].stage() != Adsr::kIdle) return true;
        if (!linked_) return false;
        for (const Adsr* e : linkedEnvs_)
            if (e != nullptr && e->stage() != Adsr::kIdle) return true;
        return false;
    }
    float sideOutput() const { return side_; }
    // The summed feedback return entering the feedback saturation, and what leaves it.
    float feedbackSatIn() const { return feedbackSatIn_; }
    float feedbackSatOut() const { return feedbackSatOut_; }

    // The engine's route table (null: no routes are evaluated) and the engine signals.
    void setRouteTable(ModMatrix* table) { routeTable_ = table; }
    const ModMatrix* routeTable() const { return routeTable_; }
    void setSharedInputs(const VoiceSharedInputs& inputs);
    VoiceTickSettings& tickSettings() { return tick_; }
    const VoiceTickSettings& tickSettings() const { return tick_; }
    DestinationBases& destinationBases() { return bases_; }
    const DestinationBases& destinationBases() const { return bases_; }
    VoicePerformance& performance() { return perf_; }
    const VoicePerformance& performance() const { return perf_; }

    const float* sources() const { return sources_; }
    // Adds the 50 source values of the last tick into sum: the synth section averages them over
    // the sounding voices once per block for the routes into global destinations.
    void addSources(float* sum) const {
        for (int s = 0; s < kModSourceCount; ++s) sum[s] += sources_[s];
    }
    // The output character's saturation amount (`character_warmth`, base or globally
    // modulated): kept as given, the mixer's saturation stage takes it clamped to 0..1 and
    // recomputes only when that changed. `same`, a voice given the same warmth just before,
    // lends its stage settings (see Mixer::setDrive).
    void setCharacterWarmth(float warmth, const Voice* same = nullptr) {
        characterWarmth_ = warmth;
        mixer_.setSaturation(warmth, same != nullptr ? &same->mixer_ : nullptr);
    }
    float characterWarmth() const { return characterWarmth_; }
    const float* modDest() const { return modDest_; }
    float* modDest() { return modDest_; }
    // Sources the routes read (50 bits; Key Follow added whenever Key Follow 2 is in).
    uint64_t routedSourceMask() const { return routedSourceMask_; }
    uint16_t envRoutedMask() const { return envRoutedMask_; }
    // Bit g set when destination group g has a per-voice route (bits 0 and 14 also for
    // key-tracked LFO rates).
    int32_t routedGroupMask() const { return routedGroupMask_; }

    // Inspection of modulated state (tests and displays).
    const Shaper& shaper1() const { return shaper1_; }
    const SampleHold& sampleHold() const { return sampleHold_; }
    const Vca& cvAmp(int k) const { return cvAmp_[k]; }
    double oscDriftCents(int osc) const { return oscDriftCents_[osc]; }
    const RandomWalk& sharedDriftWalk() const { return sharedDrift_; }
    bool modulated(int destination) const { return (modFlags_[destination >> 6] >> (destination & 63)) & 1u; }
    // Morph and vowel of filter slot 0 or 1 as modulated (the banks take them once they can).
    float filterMorph(int slot) const { return filterMorphNow_[slot & 1]; }
    float vowel(int slot) const { return vowelNow_[slot & 1]; }

    // --- Route changes -------------------------------------------------------------------
    // After any change of the route table: clears the accumulator, rebuilds the source masks
    // and destination groups, and writes every modulated setting back to its knob value.
    void onRoutesChanged();
    // The routed-source and audio-source masks from the route table and the patch points.
    void refreshSourceMasks();
    void updateRoutedGroups();
    void updateEnvRoutedMask();
    void updateLfoPhaseOffsets();
    // LFO lfo (0..2) phase offset = frac(clamp(spread, 0, 1) x the voice's stack position), in
    // double precision; a changed offset restarts the LFO's 8-sample update countdown.
    void updateLfoPhaseOffset(int lfo, float spread);
    void restoreEnvTimes();
    // Which shaper-2 place is engaged, from the Shape 2 mix (base + modulation) and placement.
    void updateShape2Placement();
    bool shaper2Feedback() const { return shaper2Feedback_; }

    // --- Destination application (called by the tick, each only while something is routed
    // into its destinations) --------------------------------------------------------------
    // Envelope times 30..41: routed stages whose accumulator moved; force = all four stages of
    // one envelope (after its base times changed).
    void applyEnvTimeDestinations();
    void applyEnvTimeDestination(int env, bool force);
    // Mixer channel c from destination d: clamp(base + d, 0, 1) while d != 0, base once after.
    void applyMixerLevelDestination(int destination, int channel, float base);
    void applyGroupedDestinations();
    void applyModuleDestinations();

    // --- Muting --------------------------------------------------------------------------
    // Mutes the graph nodes whose contribution is exactly zero and nothing else reads,
    // bypasses idle shaper taps, the filter mix, and the ring modulator and shaper 1 at mix 0,
    // defers LFO 1's evaluation while only code outside the graph reads it, recompiles on a
    // change. Cheap (a hash) when nothing it depends on changed. True when it recompiled.
    bool refreshMutedNodes();
    // The program after an edit of the graph: compiled now while the voice sounds; a silent
    // voice runs no program, so it only marks it stale and compiles when its next note starts
    // (the parameter passes edit every voice, and most are silent). Returns null or the error
    // compile reports, which for a wiring without a cycle (the callers check) is only an error
    // the graph holds: the node set, and so the port counts, never change.
    const char* updateProgram();
    uint64_t muteStateHash() const;
    static constexpr int kMuteCandidateCount = 16;
    // The nodes muting may silence, in the order of the mute decisions.
    void muteCandidates(int32_t out[kMuteCandidateCount]) const;
    void findMutableNodes(bool mutableOut[kMuteCandidateCount]) const;
    // A feedback hop takes this node's output (only while cable feedback is on).
    bool hopReads(int32_t node) const;
    bool isDestRouted(int destination) const {
        return routeTable_ != nullptr && destination >= 0 && destination < 65536 &&
               routeTable_->isRouted(static_cast<uint16_t>(destination));
    }
    bool isLevelSilent(float level, int destination) const;

    // --- Live modulation snapshot ------------------------------------------------------------
    void sampleSources(float out[kModSourceCount]) const;
    void fillModAmounts(float amount[kModDestinationCount], uint8_t live[kModDestinationCount]) const;
    // Slot 2's cutoff junction as the graph computes it (the display reads it once per block).
    float cutoff2Junction() const;
    void envelopeTelemetry(float stage[3], float progress[3]) const;
    void lfoDisplayPhases(float phase[3]) const;

    // --- Parameter application extras (voice_setters_extra.cpp) ------------------------------
    // The voice parameter applier writes module settings and knob bases directly; these are
    // the few voice-level operations it and the pull need besides.
    friend class VoiceParamApplier;
    int32_t transpose() const { return transpose_; }
    double fineTuneCents() const { return fineCents_; }
    // Takes a new global transpose (semitones) and fine tune (cents) and re-pitches: a voice
    // holding a note recomputes its base frequency, key curve and key follow from the note;
    // every voice recomputes its frequencies. Nothing happens when both are unchanged.
    void retune(int32_t semitones, double cents);
    // Glide mode on change (OFF stops both glides and re-pitches), law, time in seconds.
    void setGlideSettings(int32_t mode, int32_t law, double seconds);
    // Power starve 0..1 on change: pitch offset -150 x cents, level factor 1 - 0.6 x,
    // envelope time factor 1 + 2 x, cutoff offset -1.5 x octaves; velocity re-applied.
    void setPowerStarve(float amount);
    double starvePitchCents() const { return starvePitchCents_; }
    // Body contact amount 0..1 and node (0 OSC, 1 FILTER, 2 VCA), on change.
    void setBodyContact(float amount, int32_t node);
    // The free-running LFO phase setting: a FREE LFO moves by the change of the setting.
    void setLfoPhaseSetting(int lfo, float phase);
    int32_t glideMode() const { return glideMode_; }
    int32_t glideLaw() const { return glideLaw_; }
    double glideTime() const { return glideTime_; }
    float variance() const { return unitVariance_; }
    float oscSpreadPosition(int osc) const { return oscFanPan_[osc & 3]; }
    bool oscSpreadActive() const { return oscFanOn_; }
    // Combiner: operation 0..6, sources A and B (-1 none), attenuators -1..1, blend 0..1;
    // the raw attenuators and blend are kept as their bases.
    void setCombiner(int32_t operation, int32_t sourceA, int32_t sourceB, float attenA, float attenB, float blend);

private:
    struct EnvTimes {
        float attack = 0.01f;
        float decay = 0.1f;
        float sustain = 0.7f;
        float release = 0.05f;
    };

    void buildGraph();
    int32_t jackDestination(int jack) const;
    int32_t jackNormal(int jack) const;
    void wireNormal(int jack);
    void refuseJack(int jack);
    void revertPatchBay();

    OscSlot osc_[4];
    Mixer mixer_;
    Shaper shaper1_;
    Shaper shaper2_;  // reached only through the pre and post taps
    Noise noise_;
    Lfo lfo_[3];      // LFO 1 is a graph node; LFOs 2 and 3 run outside the graph
    DriftSource lfo2Value_;
    DriftSource lfo3Value_;
    Scale lfo1Depth_;
    EnvCutoffDepth envDepth_[2];
    DriftSource envAlt_[2];
    Sum cutoffSum_[2];
    FilterSlot filter1_;
    FilterSlot2 filter2_;
    FilterMix filterMix_;
    ShaperTap preTap_;
    ShaperTap postTap_;
    Adsr env_[3];     // Env 1 and Env 2 are graph nodes; Env 3 runs outside the graph
    EnvTimes envBase_[3];     // envelope times from the parameters
    EnvTimes envApplied_[3];  // envelope times currently applied (after modulation)
    float envModApplied_[3][4] = {};
    uint16_t envRoutedMask_ = 0;
    Vca vca1_;
    Vca vca2_;
    DriftSource vcaGainValue_[2];
    StackSource stackIndex_;
    DriftSource cutoffDrift_;
    DriftSource velCutoff_;
    FeedbackSource feedbackReturn_;
    FeedbackHop hops_[kAudioJackCount];
    uint16_t carriedHops_ = 0;  // bit i: hop i carries a source (its sourceNode is set)
    ModMatrix* routeTable_ = nullptr;
    float sources_[kModSourceCount] = {};
    float characterWarmth_ = 0.0f;
    float modDest_[kModDestinationCount] = {};
    DriftSource cutoffMod1_;
    DriftSource lfo2Cutoff_;
    DriftSource cutoffMod2_;
    ExtInputSource extInput_;
    Ramp ramp_[2];
    SampleHold sampleHold_;
    Slew lag_[2];
    Vca cvAmp_[2];
    Tap noiseTap_;
    DriftSource ringIn_;
    DriftSource auxValue_;
    RingMod ring_;
    Combiner combiner_;
    int32_t oscSync_[3] = {0, 0, 0};
    int32_t jackSelect_[kAudioJackCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool lfo2Audio_ = false;
    bool lfo3Audio_ = false;
    bool routingDirty_ = false;
    bool programStale_ = false;  // compiled_ lags the graph: compiled when the voice starts
    bool cableFeedback_ = false;
    uint16_t jackRefused_ = 0;
    bool noisePatched_ = false;
    ModuleGraph graph_;
    CompiledGraph compiled_;
    Nodes n_{};
    int32_t filterRouting_ = static_cast<int32_t>(FilterRouting::Single);
    int32_t vcaGainSource_[2] = {1, 1};  // Env 1, as the construction wiring has it
    bool outBActive_ = false;
    int32_t vca1GainNode_ = -1;
    int32_t vca2GainNode_ = -1;
    int32_t poolIndex_ = 0;
    VoicePoolMarks* poolMarks_ = nullptr;
    void markMaySound() {
        if (poolMarks_ != nullptr) poolMarks_->maySound |= VoicePoolMarks::bit(poolIndex_);
    }
    void markStampMoved() {
        if (poolMarks_ != nullptr) poolMarks_->stampsMoved = true;
    }
    int32_t scopeTapNode_ = -1;

    // --- Note path and pitch state -----------------------------------------------------------
    int32_t note_ = -1;
    double noteOffset_ = 0.0;
    int32_t transpose_ = 0;
    double fineCents_ = 0.0;
    const NoteFrequencyTable* tuningTable_ = nullptr;
    const double* clock_ = nullptr;  // the engine's running time in seconds
    double startPhaseOffset_ = 0.0;
    double baseHz_ = 440.0;
    float keyFollow_ = 0.0f;
    uint64_t noteStamp_ = 0;
    float velocity_ = 0.0f;
    GlideState glide_;
    GlideState duoGlide_;
    uint16_t glideMode_ = 0;
    uint16_t glideLaw_ = 0;
    double glideTime_ = 0.0;
    double glideRate_ = 96000.0;
    bool duoActive_ = false;
    int32_t duoNote_ = -1;
    double duoBaseHz_ = 440.0;
    double secondHz_ = 440.0;  // the duo note's pitch with the shared terms (mainHz_ without duo)
    double duoDriftCents_ = 0.0;
    float duoKeyFollow_ = 0.0f;
    float pitchBend_ = 0.0f;
    float pitchBendRange_ = 2.0f;
    float pitchRandAmount_ = 0.0f;
    double pitchRandCents_ = 0.0;
    double noteRandom_ = 0.0;
    float randomNoteSource_ = 0.0f;
    double masterPitchDepth_ = 0.0;
    int32_t masterPitchSource_ = 9;  // Aftertouch
    double mpeCents_ = 0.0;
    float keyCurveAmount_ = 0.0f;
    double keyCurveCents_ = 0.0;
    double sagCents_ = 0.0;
    double contactCents_ = 0.0;
    double oscDriftCents_[4] = {0.0, 0.0, 0.0, 0.0};
    double mainHz_ = 440.0;  // the note's pitch with the shared terms, glide and key curve
    double keyDriftCents_ = 0.0;
    // The powers of two of the pitch refresh, each with its last argument.
    struct PitchPowers {
        Exp2Memo main, second;
        Exp2Memo osc[4];
        Exp2Memo lfoFreq[2], lfoDetune[2];
    };
    PitchPowers pitchPowers_;
    // Each oscillator's law as two steps on its pitch (the one-step tune law and a pass, or the
    // Freq and Detune steps) and each LFO's tune law as one step on the key, planned again
    // after a law or the tempo changes.
    PitchLawStep oscLaw_[4][2];
    PitchLawStep lfoLaw_[3];
    bool pitchLawsStale_ = true;
    void planPitchLaws();
    Exp2Memo lfoRatePower_[3];  // the LFO rates' key tracking and routes, in octaves
    double tempoBpm_ = 120.0;
    int32_t oscOctave_[4] = {0, 0, 0, 0};
    int32_t oscSemitone_[4] = {0, 0, 0, 0};
    double oscFineCents_[4] = {0.0, 0.0, 0.0, 0.0};
    // The pitch refresh's fixed terms, kept from the tuning: octave x 12 + semitone, and the
    // fine tune in semitones (fine cents / 100).
    double oscTuneSemitones_[4] = {0.0, 0.0, 0.0, 0.0};
    double oscFineSemitones_[4] = {0.0, 0.0, 0.0, 0.0};
    double oscPreLawHz_[4] = {440.0, 440.0, 440.0, 440.0};
    uint8_t oscTuneLawOn_[4] = {0, 0, 0, 0};
    int32_t oscTuneMode_[4] = {0, 0, 0, 0};
    float oscTuneAmount_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double oscTuneFixedHz_[4] = {0.0, 0.0, 0.0, 0.0};
    uint8_t lfoTuneLawOn_[3] = {0, 0, 0};
    int32_t lfoTuneMode_[3] = {0, 0, 0};
    float lfoTuneAmount_[3] = {0.0f, 0.0f, 0.0f};
    double lfoTuneFixedHz_[3] = {0.0, 0.0, 0.0};
    double lfoRateHz_[3] = {1.0, 1.0, 1.0};
    int32_t lfoPhaseMode_[3] = {0, 0, 0};
    float lfoKeyTrack_[3] = {0.0f, 0.0f, 0.0f};
    float lfoPhase_[3] = {0.0f, 0.0f, 0.0f};
    uint8_t envMonoTrigger_[3] = {0, 0, 0};
    bool phraseStart_ = false;
    const Voice* envLeader_ = nullptr;
    const Adsr* linkedEnvs_[2] = {nullptr, nullptr};
    bool linked_ = false;
    MapperTable* mapper_ = nullptr;
    float mapperValue_ = 0.0f;
    float velEnvLevel_[3] = {0.0f, 0.0f, 0.0f};
    float velEnvRate_[3] = {0.0f, 0.0f, 0.0f};
    float velRampLevel_[2] = {0.0f, 0.0f};
    float velCutoffAmount_ = 0.0f;  // octaves of cutoff per unit velocity
    float env1VelGain_ = 0.0f;
    float env3VelGain_ = 1.0f;
    float ramp1VelGain_ = 1.0f;
    float ramp2VelGain_ = 1.0f;
    float velCutoffOctaves_ = 0.0f;
    float envTimeBend_ = 0.0f;
    float envTimeBendScale_ = 1.0f;
    double oscResetUs_ = 0.0;
    bool pitchDirty_ = false;
    double starvePitchCents_ = 0.0;
    float contactNodeAmount_ = 0.0f;
    int32_t contactNode_ = 0;
    bool stackGainSnap_ = true;

    // --- Reset, prepare and setter state ----------------------------------------------------
    uint32_t voiceSeed_ = 0;
    bool voiceSeedSet_ = false;
    float envBasePunch_[3] = {0.0f, 0.0f, 0.0f};
    float lfoBaseAnalog_[3] = {0.0f, 0.0f, 0.0f};
    float unitVariance_ = 0.0f;
    double varianceA_ = 1.0;
    float varianceB_ = 1.0f;
    float varianceC_ = 1.0f;
    bool masterPitchActive_ = false;
    float vcaCvDepth_[2] = {0.0f, 0.0f};
    int32_t vcaCvSource_[2] = {-1, -1};
    bool vcaCvOn_[2] = {false, false};
    bool vca2Enabled_ = false;
    int32_t dynamicSelectors_[kVoiceSelectorCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool dynamicRouting_ = false;
    int32_t selectorA_ = -1;
    int32_t selectorB_ = -1;
    int32_t extraSelectors_[2] = {-1, -1};
    bool extraSelectorOn_[2] = {false, false};
    bool externalInputFlag_ = false;
    uint64_t patchSourceMask_ = 0;
    uint64_t audioSourceMask_ = 0;
    bool dynamicInputs_ = false;
    bool needsSourceTick_ = false;
    float oscFanPan_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool oscFanOn_ = false;
    float oscFanNarrow_ = 0.0f;
    uint64_t oscFanHash_ = 0;
    bool twinActive_ = false;
    bool noiseInUse_ = false;
    float feedbackLevel_ = 0.0f;
    float feedbackMakeup_ = 0.0f;

    // --- Per-sample tick and modulation state ----------------------------------------------------
    struct PitchInputs {  // what the last pitch refresh saw
        double oscDriftCents[4] = {0.0, 0.0, 0.0, 0.0};
        double contactCents = 0.0;
        double glideCents[2] = {0.0, 0.0};
        float masterPitchMod = 0.0f;
        float pitchDest[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // 208, 11..14
        bool driftZero = true;  // every oscDriftCents compares equal to 0
    };

    // Steps 1 to 18 of a sample: drifts, glides, pitch, sources, routes, destinations, the
    // modules outside the graph and the feedback return. `graph.flush()` runs before anything
    // that writes a setting of a graph node or reads one's state (a no-op for tick()).
    template <class Graph>
    void tickControl(Graph& graph);
    template <class Graph>
    void tickQuiet(Graph& graph);
    void stepStackGain();
    void stepCutoffDrift();
    template <class Graph>
    void stepFeedbackReturn(Graph& graph);
    // Steps 23 to 26: output B, Amp Level, the circuit bends and the glitch on the main sample
    // (and the side sample when stereo). gain: the amplifier velocity gain times the stack gain.
    float finishSample(float main, float aux, float gain, float ampDest, float vca2Dest, bool stereo);
    class RunGraph;
    // One internal sample j of a run: the shared input cells, the per-sample part, the gathering.
    void tickRunSample(RunGraph& graph, const RunIo& io, int32_t j);
    void computeSources(uint64_t mask);
    template <bool kEvery>
    void computeSourcesOf(uint64_t mask);  // kEvery: the mask holds every source
    void accumulateRoutes();
    void applyInlineDestinations();
    // Step 15. skipEnv3AndRamp1: a run steps Env 3 and Ramp 1 itself, over the whole run,
    // while nothing reads or moves them between samples.
    void runOutsideModules(bool skipEnv3AndRamp1);
    void runSelectedModules();
    // True when a pulse-width depth or a PW or FM destination is not 0 (a NaN counts).
    bool pulseWidthOrFmMoving() const;
    void applyOscillatorPwFm();
    // The feedback saturation; the tick calls it only while the feedback level is above
    // 0.0001 and otherwise passes the return through with the saturation meters at 0.
    float applyFeedbackCurve(float s);
    void carryHops();
    // driftZero: this tick wrote +0 into every oscillator drift term. Which pitch inputs moved
    // since the last look: kPitchSharedMoved (a term of the main or second pitch) and
    // kPitchOscMoved (an oscillator's drift or pitch destination).
    static constexpr uint32_t kPitchSharedMoved = 1u;
    static constexpr uint32_t kPitchOscMoved = 2u;
    uint32_t pitchInputsChanged(bool driftZero);
    float selectedSource(int32_t source) const {  // inline: the per-sample selectors read it
        return source >= 0 && source < kModSourceCount ? sources_[source] : 0.0f;
    }
    void setModulated(int d, bool on);
    bool restoring(int d, float& value);
    // restoring for a destination that only a per-voice route can move: one bit test while it
    // has none (its sum and flag stay 0 until the routes change, which clears them all).
    bool restoringRouted(int d, float& value) {
        return ((voiceRoutedDests_[d >> 6] >> (d & 63)) & 1u) != 0 && restoring(d, value);
    }
    // The mapper source: the value the note path stepped to, or under SMOOTH and QUANT the
    // table read at its input (mapperFollowing).
    float mapperOutput() const {
        return mapper_ == nullptr || (mapper_->mode != 2 && mapper_->mode != 3) ? mapperValue_ : mapperFollowing();
    }
    float mapperFollowing() const;
    // Filter slot k's settings on its bank, and on its twin bank too when withTwin.
    void setFilterResonance(int slot, float value, bool withTwin = true);
    void setFilterDrive(int slot, float value, bool withTwin = true);
    void setFilterMorph(int slot, float value, bool withTwin = true);
    void setVowel(int slot, float value, bool withTwin = true);

    VoiceTickSettings tick_;
    DestinationBases bases_;
    VoicePerformance perf_;
    VoiceSharedInputs shared_;
    uint64_t routedSourceMask_ = 0;
    int32_t routedGroupMask_ = 0;  // 15 bits, see routedGroupMask()
    int32_t routeGroupMask_ = 0;   // the groups the routes alone ask for (no key tracking)
    bool anyRoutedGroup_ = false;
    uint64_t modFlags_[4] = {0, 0, 0, 0};  // one bit per destination: currently modulated
    uint64_t voiceRoutedDests_[4] = {0, 0, 0, 0};  // one bit per destination of a per-voice route
    bool shaper2Feedback_ = false;
    bool lfo2CutoffApplied_ = false;
    RandomWalk sharedDrift_;
    RandomWalk oscDrift_[4];
    RandomWalk lfoDrift_[3];
    RandomWalk filterDriftWalk_;
    // What every walk above steps with at the prepared rate: 1 - leak and step / 2^32 (all
    // share one leak and one step), worked out once instead of in every walk's every step.
    double walkKeep_ = 1.0;
    double walkStepScaled_ = 0.0;
    double advanceWalk(RandomWalk& walk) const { return walk.advanceWith(walkKeep_, walkStepScaled_); }
    double driftWeightOwn_[4] = {0.0, 0.0, 0.0, 0.0};
    double driftWeightShared_[4] = {1.0, 1.0, 1.0, 1.0};
    float driftCents_ = 0.0f;
    float stackGainTarget_ = 1.0f;
    float stackGain_ = 1.0f;
    float stackGainStep_ = 0.0f;
    float contactGain_ = 0.0f;
    double contactFilterOctaves_ = 0.0;
    PitchInputs pitchSeen_;
    float feedbackSatIn_ = 0.0f;
    float feedbackSatOut_ = 0.0f;
    float outB_ = 0.0f;
    float side_ = 0.0f;
    float dropoutGate_ = 1.0f;
    float dropoutSmoothed_ = 1.0f;
    int32_t dropoutHold_ = 0;
    uint32_t dropoutSeed_ = 0;
    uint32_t dropoutCounter_ = 0;
    uint64_t muteHash_ = 0;
    int32_t compiledRevision_ = -1;
    float cvAmpOut_[2] = {0.0f, 0.0f};    // CV amp outputs, clamped to +-10 (sources 18, 19)
    float combinerOut_ = 0.0f;             // combiner output, clamped to +-10 (source 31)
    float pwmDepthNow_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // LFO 1 to pulse width, modulated
    float feedbackRaw_ = 0.0f;             // the filter mix's retained output this sample
    uint32_t inlineRouted_ = 0;            // bit d - 15: destination d (15..29) has a per-voice route
    float filterMorphNow_[2] = {0.0f, 0.0f};  // each slot's morph, modulated
    float vowelNow_[2] = {0.0f, 0.0f};        // each slot's vowel, modulated
};

// Deleter of an owning voice pointer: destroys and frees a non-null voice.
void deleteVoice(Voice* voice);

}  // namespace ov

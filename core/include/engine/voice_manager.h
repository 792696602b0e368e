// ov::VoiceManager: the synth section. It owns the voice pool (64 voices built
// at prepare), the per-block render kernels that tick the sounding voices at
// the internal rate (the host rate, or twice it), mix and pan them, decimate
// the 2x signals with the 243-tap low-pass, DC-block them and run the effects
// chain; and the side-chain sources every voice shares (external input, input
// envelope follower, body-contact hum, effect-driven sources).
//
// The voices are rendered in chunks of up to 256 host samples: each sounding
// voice renders the chunk into its own lane, on the audio thread or, with
// enough voices sounding, on the render workers started at prepare; the lanes
// are then mixed in the pool's order, so the output does not depend on how
// many threads rendered it. A voice that reads the input follower while the
// follower listens to the synth itself is rendered one sample at a time on
// the audio thread, since each sample depends on the one before.
//
// Rendering allocates nothing: the pool, the lanes, the active list and the
// pan caches are sized at prepare. Audio thread only, except construction,
// prepare and the choice of render threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/fir243.h"
#include "dsp/fir243_decimator.h"
#include "engine/render_workers.h"
#include "engine/triple_buffer.h"
#include "engine/voice_lane.h"
#include "tuning/note_frequency_table.h"
#include "voice/mapper_table.h"
#include "voice/mod_matrix.h"
#include "voice/mod_snapshot.h"
#include "voice/voice_pool_marks.h"
#include "engine/dc_blocker.h"
#include "engine/envelope_follower.h"
#include "fx/fx_chain.h"

// --- Voice allocation
#include <array>

#include "engine/key_list.h"
#include "engine/voice_alloc_state.h"

namespace ov {

class Voice;
struct VoiceRunIo;

// Where the external input goes (`ext_route`).
enum class ExtRoute : uint16_t { Off = 0, Voice = 1, Fx = 2, Both = 3 };

// One voice's pan state: the gains glide toward their targets, a new note
// jumps to them. Gains in the order (A left, B left, A right, B right).
struct VoicePanCache {
    uint64_t noteStamp = 0;
    float lastPan[2] = {0.0f, 0.0f};
    float targetGain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float gain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class VoiceManager {
public:
    static constexpr int32_t kVoiceLimit = 64;
    // Mix signals: A (or A left), A right, B (or B left), B right.
    static constexpr int kMixSignals = 4;
    // Pairs of +0 that fill a decimator's whole line (its 242 newest samples).
    static constexpr int32_t kQuietPairs = (Fir243::kTaps - 1) / 2;

    VoiceManager();
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // Rebuilds the pool for a host rate (the factor follows the kept tier) and
    // clears every running state.
    void prepare(double hostRate);

    // Changes the tier; the internal factor changes only while no voice
    // sounds. True when the factor changed and the voices were re-prepared.
    bool setQuality(int32_t tier);

    // Renders n samples into left (and right, when not null), with an
    // optional external mono input.
    void render(const float* input, float* left, float* right, int32_t n);

    // Threads that render voices beside the audio thread: 0..15, or -1 for one
    // fewer than the hardware threads (the ORVANE_RENDER_THREADS environment
    // variable, when set, chooses instead). Applied at once and at every
    // prepare; not on the audio thread.
    void setRenderThreads(int32_t workers);
    int32_t renderThreads() const { return workers_.workerCount(); }
    // Fewest sounding voices shared with the workers; fewer stay on the audio thread.
    static constexpr int32_t kParallelFromVoices = 4;
    // The least voice work (processor ns) a chunk must hold per thread that
    // renders it: each helper costs a wake-up, a short spin after the job and
    // the cache misses of the voices it takes over (about 20 to 40 us a chunk
    // measured with the chords phrase), which stays under a tenth of this.
    static constexpr int64_t kWorkPerThreadNs = 300000;
    // The share of one core the voices must need (their work in a chunk over
    // the chunk's duration, its deadline) before the workers join: below it
    // the audio thread renders them with time to spare, and helpers would only
    // add their own cost to the process's (a light chord phrase, shared under
    // the fixed threshold alone on a loaded machine whose slowed voices
    // crossed it, took 13 to 54 % more processor time than on one thread).
    static constexpr double kSharedFromCoreShare = 0.25;
    // Workers asked to help with a chunk of `count` host samples of `active`
    // voices, from the voices' measured cost: 0 (the audio thread alone) while
    // the voices need less than kSharedFromCoreShare of a core or the work is
    // below two threads' worth, then one more per share. Every splittable
    // chunk gets all workers while parallel rendering is forced.
    int32_t helpersFor(int32_t active, int32_t count) const;
    void setParallelAlways(bool on) { parallelAlways_ = on; }
    // Voices' chunks the workers (not the audio thread) rendered since prepare.
    uint64_t chunksByWorkers() const { return workers_.itemsByWorkers(); }
    // Silent chunks the sleeping effects chain passed over at once, with the
    // idle block's other shortcuts (a mix no voice touched taken as +0, a quiet
    // decimator not run, an unchanged blank modulation snapshot not published
    // again, lanes not synced to the values they hold): on by default; off does
    // every step, to compare and measure.
    void setSilentRunSkipping(bool on) { skipSilentRuns_ = on; }
    // Voices render their chunks in runs of samples wherever their settings allow (on by
    // default; off ticks every voice sample by sample, to compare and measure).
    void setVoiceRuns(bool on) { voiceRuns_ = on; }
    // Host samples of sounding voices rendered in runs since the engine was made.
    uint64_t voiceRunSamples() const {
        uint64_t sum = 0;
        for (const VoiceLane& lane : lanes_) sum += lane.runSamples;
        return sum;
    }
    uint64_t silentRunSamples() const { return silentRunSamples_; }
    // Samples from the start of the last render that the passed-over silent chunks wrote as +0
    // on every channel.
    int32_t positiveZeroSpan() const { return positiveZeroSpan_; }

    // Settings written by the parameter pull.
    void setExtRoute(ExtRoute route);
    void setExtGain(float linearGain) { extGain_ = linearGain; }
    void setFollower(float attackSeconds, float releaseSeconds, float optical, int32_t inputMode);
    void setBodyContact(bool on) { contactOn_ = on; }
    void setVoicePan(float pan) { voicePan_ = pan; }
    void setVoiceSpread(float spread);
    void setOutPan(int output, float pan) { outPan_[output & 1] = pan; }
    void setVca2On(bool on) { vca2On_ = on; }
    void setOutBusB(int output, bool busB) { outBusB_[output & 1] = busB ? 1 : 0; }

    // The scope source: a choice 3..20 names a voice node kept running for the scope tap in
    // every voice (3..19 the audio patch sources in selector order, mixer to LFO 3; 20 the
    // VCA of output B); any other choice taps nothing. Every voice's graph is marked for
    // re-patching, which the next parameter pull carries out (Engine::setScopeSource forces
    // it). Kept across prepare. Returns whether the choice named a node. Audio thread.
    static constexpr int32_t kScopeSourceFirstNode = 3;
    static constexpr int32_t kScopeSourceOutB = 20;
    bool setScopeSource(int32_t choice);
    int32_t scopeSource() const { return scopeSource_; }

    FxChain& fx() { return fx_; }
    const FxChain& fx() const { return fx_; }
    int32_t factor() const { return factor_; }
    // Also read by the editor's filter-response probe while the audio thread may
    // change the rate (a quality switch between notes): a relaxed atomic read.
    double internalRate() const { return std::atomic_ref<const double>(internalRate_).load(std::memory_order_relaxed); }
    int32_t qualityTier() const { return qualityTier_; }
    int32_t voiceCount() const { return static_cast<int32_t>(voices_.size()); }
    Voice& voice(int32_t i) { return *voices_[static_cast<size_t>(i)]; }
    int32_t activeVoiceCount() const { return static_cast<int32_t>(activeVoices_.size()); }
    // The sounding voices, bit i for pool voice i: the voices' marks (which cover every sounding
    // voice) less those that have stopped. Costs a check of each marked voice, none while idle.
    uint64_t soundingMask() const;
    // The marks as kept: pruned at the start and the end of every render and after a reset of
    // the pool, so between blocks exactly the sounding voices unless keys, settings or a caller
    // that runs envelopes directly started or stopped some since.
    uint64_t soundingMarks() const { return poolMarks_.maySound; }

    // Shared voice sources (read by the voices through pointers).
    float followerOutput() const { return follower_.output(); }
    float extSample() const { return extSample_; }
    float wahFollower() const { return wahFollower_; }
    float modFxLfo() const { return modFxLfo_; }
    float contactValue() const { return contactValue_; }

    // True when any pan setting (or pan modulation) asks for per-voice panning.
    bool needsVoicePanning() const;

    // --- Routes, shared engine state and the live snapshot --------------------
    ModMatrix& modMatrix() { return modMatrix_; }
    const ModMatrix& modMatrix() const { return modMatrix_; }
    // Written by the section alone (prepare, routesChanged, sumGlobalModulation), each write
    // counted in globalsWrites_.
    const float* globalDestinations() const { return globalDestinations_; }
    // True when some route targets a global destination (the matrix keeps those routes last).
    bool hasGlobalRoutes() const { return modMatrix_.count() != modMatrix_.perVoiceCount(); }
    // Once per block, before the effects' settings are moved (voice_manager_global_mod.cpp):
    // each source's mean over the sounding voices (one voice gives its own values, none gives
    // zeros), then every global route adds its source's mean times its scaled depth into its
    // destination, whose sum starts from 0. Global modulation therefore follows the voices one
    // block late and moves in steps of one block.
    void sumGlobalModulation();
    const float* globalSources() const { return globalSources_; }
    MapperTable& mapper() { return mapper_; }
    // The engine's running time and tuning table, handed to every voice.
    void setClockSource(const double* seconds);
    void setTuningTable(const NoteFrequencyTable* table);
    // Global transpose (semitones) and fine tune (cents) from the tuning parameters. Each
    // voice takes them clamped to +-60 semitones and +-100 cents (non-finite cents read 0)
    // and, when they differ from its own, re-pitches its note (voice_manager_transpose.cpp).
    void setTranspose(int32_t semitones, double cents);
    int32_t transpose() const { return transpose_; }
    double fineTuneCents() const { return fineTuneCents_; }
    // After the route table changed: every voice rebuilds its masks and writes
    // its modulated settings back; the global accumulator is cleared.
    void routesChanged();
    // The message thread's read of the newest live-modulation snapshot.
    void readModSnapshot(ModSnapshot& out) { modSnapshots_.read(out); }
    void publishModSnapshot();

    // --- Voice allocation -----------------------------------------------------------------
    // Key presses become voices: the polyphony and stack limits, stealing by policy, the
    // release-tail allowance, note off, the sustain pedal with re-pedal, the monophonic modes
    // (MONO, LEGATO, DUO) with their note priorities, divide mode and the channel side of MPE.
    // A voice is sounding while Env 1 (or an envelope a VCA takes its gain from) is not idle,
    // releasing when those are past their gate, held when sounding and not releasing; ages
    // are start stamps. Every decision is a scan of the pool; nothing allocates. Audio thread.
    static constexpr int32_t kMaxPoly = 32;
    static constexpr int32_t kMaxStack = 8;
    static constexpr int32_t kKeyCount = 128;
    static constexpr uint16_t kModePoly = 0;
    static constexpr uint16_t kModeMono = 1;
    static constexpr uint16_t kModeLegato = 2;
    static constexpr uint16_t kModeDuo = 3;
    static constexpr int32_t kStealOld = 0;
    static constexpr int32_t kStealQuiet = 1;
    static constexpr int32_t kStealLow = 2;
    static constexpr int32_t kStealHigh = 3;
    static constexpr uint16_t kPriorityLast = 0;
    static constexpr uint16_t kPriorityLow = 1;
    static constexpr uint16_t kPriorityHigh = 2;

    // Key events (notes 0..127; the engine filters the rest).
    void noteOn(int32_t note, float velocity);
    void noteOnChannel(int32_t note, float velocity, int32_t channel);
    void noteOff(int32_t note);
    void noteOffChannel(int32_t note, int32_t channel);
    void setSustain(bool down);
    // Releases every sounding voice and forgets the held and pedal-held keys.
    void allNotesOff();
    // Resets every voice to silence at once and forgets every key.
    void allSoundOff();

    // Settings from the parameter pull. A change of poly, stack or divide re-applies the
    // limits at once; a change of voice mode away from DUO clears every voice's second pitch.
    void setPoly(int32_t poly);            // clamped to 1..32
    void setStack(int32_t stack);          // clamped to 1..8
    void setStealPolicy(int32_t policy);   // kept as given; unknown values steal as OLD
    void setVoiceMode(int32_t mode);       // 0..3, others POLY
    void setNotePriority(int32_t priority);  // 0..2, others LAST
    void setReleasePoly(int32_t count);    // clamped to 0..32
    void setDivide(bool on);
    void setRepedal(bool on) { repedal_ = on; }
    void setStackTune(const double semitones[kMaxStack]);  // each clamped to -24..24
    // MPE zone present or not; DUO switches between mono and poly behaviour with it.
    void setMpeActive(bool active);
    // Arpeggiator A's modulation outputs, for every voice (clamped).
    void setArpSources(float mod, float velocity, float gate);
    void enforcePolyLimit();
    void divideVoices();

    // Queries.
    bool isVoiceSounding(int32_t index) const { return voiceSounding(index); }
    bool isVoiceReleasing(int32_t index) const;
    bool isVoiceHeld(int32_t index) const { return voiceSounding(index) && !isVoiceReleasing(index); }
    int32_t soundingVoiceCount() const;
    int32_t heldVoiceCount() const;
    // True when some held voice plays the note.
    bool isKeySounding(int32_t note) const;
    // The held key the note priority chooses, -1 when none is held.
    int32_t priorityNote() const;
    // Detune in semitones of stack voice k of n.
    double stackDetune(int32_t k, int32_t n) const;
    // The newest sounding voice, else the newest ever started, else -1.
    int32_t newestVoice(bool* foundSounding = nullptr) const;
    // POLY, MONO, LEGATO or DUO as played: DUO plays as POLY while an MPE zone exists.
    uint16_t effectiveVoiceMode() const { return voiceMode_ == kModeDuo && mpeActive_ ? kModePoly : voiceMode_; }
    const KeyList& heldKeys() const { return held_; }
    const KeyList& sustainedKeys() const { return sustained_; }
    bool sustain() const { return sustain_; }
    bool mpeActive() const { return mpeActive_; }
    int32_t monoNote() const { return monoNote_; }
    int32_t poly() const { return poly_; }
    int32_t stack() const { return stack_; }
    uint16_t voiceMode() const { return voiceMode_; }
    float noteVelocity(int32_t note) const { return noteVelocity_[static_cast<size_t>(note & 127)]; }
    const VoiceAllocState& allocState(int32_t index) const { return alloc_[static_cast<size_t>(index)]; }
    VoiceAllocState& allocState(int32_t index) { return alloc_[static_cast<size_t>(index)]; }

private:
    static int32_t scopeTapNode(const Voice& v, int32_t choice);
    struct BlockFlags {
        bool extToVoices = false;
        bool extToFx = false;
        bool extAny = false;
        bool followSelf = false;
        bool voicePanning = false;
        bool dualBus = false;
        bool dualFx = false;
    };

    template <int Factor>
    void renderKernel(const float* input, float* left, float* right, int32_t n);
    template <int Factor>
    void renderChunk(const float* input, float* left, float* right, int32_t begin, int32_t count);
    template <int Factor>
    void renderVoiceChunk(int32_t index);
    template <int Factor>
    void renderVoiceRuns(int32_t index);
    template <int Factor>
    void renderTimedVoiceChunk(int32_t index);
    // Active voices k and k + 1 (the last alone when their count is odd): two voices that both
    // render in runs with ladders that share lanes render side by side (Voice::renderRunPair),
    // the others one by one. Timed: each lane takes half the pair's time.
    template <int Factor>
    void renderTimedVoicePair(int32_t k);
    // The run buffers of a voice's lane, and the lane's panning and bookkeeping after its run.
    VoiceRunIo runIoFor(int32_t index);
    template <int Factor>
    void finishVoiceRuns(int32_t index, int32_t length);
    // A job's item: a pair of active voices.
    static void renderVoiceItem(void* self, int32_t item);
    // Takes the chunk's measured voice time into the cost estimate.
    void learnVoiceCost(int32_t active, int32_t count);
    void mixLanes(int32_t factor);
    void decimateChunk(int32_t count);
    template <int Factor>
    bool skipSilentChunk(float* left, float* right, int32_t begin, int32_t count);
    void syncLaneInputs();
    bool voicesReadFollower() const;
    void startWorkers();
    BlockFlags beginBlock(const float* input, bool stereo);
    bool voiceSounding(int32_t index) const;
    void pruneSoundingMarks() { poolMarks_.maySound = soundingMask(); }
    // The voice with the newest start stamp (-1: none started), looked for again only after a
    // stamp moved.
    int32_t newestStartedVoice();
    void resetResampling();
    void wireVoice(int32_t index);
    void prepareVoices();
    void refreshVoiceGraphs();
    void updatePanTargets();
    void recordFeedbackTelemetry(float in, float out);

    // --- Voice allocation -----------------------------------------------------------------
    void prepareAllocation();
    int32_t polyCap() const;
    int32_t voicesPerNote() const;
    void releaseVoice(int32_t index);
    int32_t releaseHeldVoicesOf(int32_t note);
    void releaseKey(int32_t note);
    void finishPedalHeldKeys();
    void updateLegatoContext(bool noKeyHeld);
    int32_t releaseAllowance() const;
    int32_t reuseReleasingVoice() const;
    int32_t pickVoiceToSteal(int32_t note, bool heldOnly, bool spareKeysDown) const;
    int32_t chooseStackVoice(int32_t note) const;
    int32_t oldestReleasingVoice(int32_t note, bool anyChannel) const;
    int32_t firstIdleVoice() const;
    // Starts stack voice k of n for the note on the voice (soft start when it sounds).
    void startVoice(int32_t index, int32_t note, float velocity, int32_t k, int32_t n, double detune);
    void setStackPlace(int32_t index, int32_t k, int32_t n);
    void setStackGain(int32_t index, int32_t n);
    void stampVoiceChannel(int32_t index);
    void noteOffMpe(int32_t note, int32_t channel);
    bool isHeldOnChannel(int32_t index, int32_t note, int32_t channel) const;
    void monoNoteOn(int32_t note, float velocity);
    void monoNoteOff(int32_t note);
    void monoPlay(int32_t note, float velocity, bool retrigger, bool legato, bool softRegate);
    void setInternalRate(double rate) { std::atomic_ref<double>(internalRate_).store(rate, std::memory_order_relaxed); }
    void applyDuo(int32_t index, int32_t upper, double detune, bool legato);
    int32_t chooseDivideVoice(int32_t note, const int32_t* keys, const int32_t* shares, int32_t count) const;

    uint64_t refreshCursor_ = 0;
    double internalRate_ = 96000.0;  // written through setInternalRate
    int32_t factor_ = 2;
    int32_t qualityTier_ = 2;
    std::vector<std::unique_ptr<Voice, void (*)(Voice*)>> voices_;
    static_assert(kVoiceLimit <= VoicePoolMarks::kVoices);
    VoicePoolMarks poolMarks_;  // every voice of the pool reports here
    int32_t newestStarted_ = -1;

    DcBlocker dcBlock_[kMixSignals];
    float dcPole_ = 0.0f;
    Fir243Decimator decimators_[kMixSignals];
    // Consecutive zero samples pushed into each decimator: once its whole
    // history is zero its output is exactly 0 and the convolution is skipped.
    int32_t decimatorZeroRun_[kMixSignals] = {0, 0, 0, 0};
    // Pairs of +0 pushed in a row into each decimator by whole-chunk silent pushes (capped): from
    // kQuietPairs on, its whole line holds +0, which further pairs of +0 leave as it is.
    int32_t decimatorPlusZeroPairs_[kMixSignals] = {0, 0, 0, 0};
    // The decimator's line is all +0 and decimated_[k] all +0 over a whole chunk: a chunk of +0
    // input needs neither the push nor the output written (both would leave what is there).
    bool decimatorQuiet_[kMixSignals] = {false, false, false, false};
    std::vector<VoicePanCache> panCache_;
    float panSmoothing_ = 0.0f;
    float voicePan_ = 0.0f;
    float voiceSpread_ = 0.0f;
    bool spreadOn_ = false;
    float outPan_[2] = {0.0f, 0.0f};
    bool vca2On_ = false;
    int32_t outBusB_[2] = {0, 0};
    bool wasVoicePanning_ = false;

    FxChain fx_;

    double followerRate_ = 48000.0;
    float followAttack_ = 0.01f, followRelease_ = 0.1f, followOptical_ = 1.0f;
    int32_t followInput_ = EnvelopeFollower::kAuto;
    EnvelopeFollower follower_;
    float selfInput_ = 0.0f;

    Fir243 extUpsampler_;
    float extSample_ = 0.0f;
    float extUpsampled_[2] = {0.0f, 0.0f};
    float wahFollower_ = 0.0f;
    float modFxLfo_ = 0.0f;

    ContactHum contact_;
    float contactValue_ = 0.0f;
    float contactSub_[2] = {0.0f, 0.0f};
    bool contactOn_ = false;

    ModMatrix modMatrix_;
    int32_t transpose_ = 0;
    double fineTuneCents_ = 0.0;
    float globalDestinations_[kModDestinationCount] = {};
    float globalSources_[kModSourceCount] = {};
    TripleBuffer<ModSnapshot> modSnapshots_;
    // Writes of globalDestinations_ so far.
    uint64_t globalsWrites_ = 0;
    // The last record published was one with no voice and no global route, built from the
    // global destination values as they were after this many writes.
    bool publishedBlank_ = false;
    uint64_t publishedGlobalsWrites_ = 0;
    MapperTable mapper_;
    const double* clock_ = nullptr;
    const NoteFrequencyTable* tuningTable_ = nullptr;

    ExtRoute extRoute_ = ExtRoute::Off;
    float extGain_ = 1.0f;
    std::vector<int32_t> activeVoices_;

    // --- Chunked voice rendering (voice_render.cpp) ----------------------------------------
    std::vector<VoiceLane> lanes_;
    // The lanes hold the section's follower, external and hum values as last synced (these bits):
    // no voice has rendered into them since.
    bool lanesSynced_ = false;
    uint32_t syncedLaneValues_[3] = {0, 0, 0};
    RenderWorkers workers_;
    int32_t renderThreadsWanted_ = -1;
    bool skipSilentRuns_ = true;
    int32_t scopeSource_ = -1;  // the last scope source choice; -1 none
    uint64_t silentRunSamples_ = 0;
    int32_t positiveZeroSpan_ = 0;
    bool parallelAlways_ = false;
    bool voiceRuns_ = true;
    // Processor nanoseconds per voice per host sample of the last chunks, and
    // the least of them.
    static constexpr int kCostHistory = 8;
    float voiceCostNs_[kCostHistory] = {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f};
    int32_t voiceCostAt_ = 0;
    float voiceCostEstimateNs_ = 0.0f;
    // The chunk being rendered: written by the audio thread before the voices
    // run, read by whichever thread renders a voice.
    BlockFlags chunkFlags_;
    int32_t chunkCount_ = 0;
    bool chunkMetering_ = false;
    bool followerAhead_ = false;  // the voices read followerIn_
    float extShare_ = 0.0f;
    float extIn_[VoiceLane::kChunk] = {};
    float followerIn_[VoiceLane::kChunk] = {};
    float extUp_[VoiceLane::kSubSamples] = {};
    float hum_[VoiceLane::kSubSamples] = {};
    float chunkMix_[kMixSignals][VoiceLane::kSubSamples] = {};
    float chunkFeedback_[2][VoiceLane::kChunk] = {};
    // How many leading samples of every chunkMix_ signal (sub-samples) and of both chunkFeedback_
    // rows (host samples) are known to hold +0: a chunk no voice adds to needs no clearing and no
    // scan to know it is silent.
    int32_t mixClear_ = 0;
    int32_t feedbackClear_ = 0;
    float decimated_[kMixSignals][VoiceLane::kChunk] = {};
    // The effects chain's inputs for the chunk (bus A left and right, bus B left and right),
    // found before the chain runs so that its front can run ahead over them.
    float chainIn_[kMixSignals][VoiceLane::kChunk] = {};

    // --- Voice allocation state -------------------------------------------------------------
    uint64_t noteOnCounter_ = 0;      // drives the spread ladder
    KeyList held_;                    // held keys in press order, newest last
    KeyList sustained_;               // keys released while the pedal was down
    bool sustain_ = false;
    float alternate_ = -1.0f;         // negated at every note-on: the first note gets +1
    int32_t poly_ = 8;
    int32_t stack_ = 1;
    int32_t voiceLimit_ = kVoiceLimit;
    int32_t releasePoly_ = 2;
    bool repedal_ = true;
    bool divide_ = false;
    int32_t stealPolicy_ = kStealOld;
    uint16_t voiceMode_ = kModePoly;
    uint16_t notePriority_ = kPriorityLast;
    int32_t pendingChannel_ = -1;     // channel of the note being started, -1 none
    bool sameNoteOtherChannel_ = false;
    std::array<uint8_t, kKeyCount> noteChannel_ = [] {
        std::array<uint8_t, kKeyCount> a{};
        a.fill(255);
        return a;
    }();
    std::array<float, kKeyCount> noteVelocity_ = [] {
        std::array<float, kKeyCount> a{};
        a.fill(1.0f);
        return a;
    }();
    bool mpeActive_ = false;
    int32_t monoNote_ = -1;
    double stackTune_[kMaxStack] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bool useStackTune_ = false;
    uint64_t startCounter_ = 1;
    float arpSources_[3] = {0.0f, 1.0f, 0.0f};  // Arp Mod, Arp Vel, Arp Gate
    std::array<VoiceAllocState, kVoiceLimit> alloc_{};
};

}  // namespace ov

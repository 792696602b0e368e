// OrvaneAudioProcessor: what the VST3 host creates and drives. It owns the
// engine handle, the 897 host parameters and their value-tree state, the
// per-parameter slots, the latency report, the records it shares with the
// editor, the patch library worker and the MTS-ESP client. The engine is
// reached only through the ov_ functions.
//
// Buses: one stereo output "Output"; one stereo input "Sidechain", off by
// default, mixed to mono and fed to the engine as its external input. MIDI in,
// none out, a tail of 8 s, one program.
//
// Threads. Construction, destruction, prepare, release, state and editor
// calls run on the message thread; processBlock runs on the host's audio
// thread, takes no lock and allocates nothing. Per block it hands the engine
// what changed since the last block (the route table, changed parameters,
// then MTS-ESP tuning every 16th block and a tuning table from the editor,
// tempo, on-screen keyboard notes) and posts the latency for the message thread to report, then renders in spans of at most 4096 samples cut
// at the MIDI events, dispatching each event between spans, and copies the
// output into the scope rings. The engine is created at the first prepare and
// destroyed on release; the editor's engine read-backs hold a lock that
// release also takes, so a read-back never runs on a destroyed engine (the
// audio thread never takes it: the host does not process during a release).
#pragma once

#include "processor/FxLatency.h"
#include "processor/GuardedComponent.h"
#include "processor/HeldNoteMasks.h"
#include "processor/LatencyReport.h"
#include "processor/MtsEspClient.h"
#include "processor/MtsPoll.h"
#include "processor/ParamChangeCount.h"
#include "processor/ParamSlot.h"
#include "patches/PatchFiles.h"
#include "processor/PatchIdentity.h"
#include "processor/RouteTable.h"
#include "processor/ScopeRings.h"
#include "processor/TuningHandoff.h"
#include "processor/UiNoteRing.h"
#include "ov_api.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace pluginstate {
struct ProcessorRecords;
}

class OrvaneAudioProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions {
public:
    static constexpr int kParamCount = 897;       // the engine registry's size
    static constexpr int kSpanSamples = 4096;     // longest single engine render call
    static constexpr int kMtsPollBlocks = MtsPoll::kBlocks;  // MTS-ESP poll interval
    static constexpr int kFxAuxMetersPerSlot = 3;
    static constexpr double kTailSeconds = 8.0;

    OrvaneAudioProcessor();
    ~OrvaneAudioProcessor() override;

    // The framework's processor interface.
    const juce::String getName() const override { return "Orvane"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // A block while the host's "Bypass" parameter (the framework's own) is
    // on. The first block of a bypass cuts every voice, lets go of the
    // sustain pedal and clears the arpeggiators' held and latched notes (all
    // sound off on every channel): the note-offs a host sends meanwhile would
    // otherwise never reach the engine, and a latched chord or a pedal is
    // ended by no note-off at all. While bypassed the engine runs on, its
    // output discarded (the host hears silence, the sidechain never passes),
    // so its clock keeps time and the effects' tails die away; it hears the
    // block's MIDI except note-ons (note-offs, the pedal and controllers keep
    // it in step with what the host holds). Parameters keep reaching it, so
    // the latency reported is the one of the same settings unbypassed.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return kTailSeconds; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // Output mono or stereo; sidechain disabled, mono or stereo.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    // In the VST3 wrapper: the component interfaces are answered by the
    // checking layer in front of the wrapper (processor/GuardedComponent.h).
    int32_t queryIAudioProcessor(const Steinberg::TUID iid, void** obj) override {
        return wrapperguard::queryComponent(*this, wrapperLayer_, iid, obj);
    }

    // The 897 host parameters in registry order, from a temporary engine's
    // registry JSON. Stops the process if the count is not 897.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState& parameters() noexcept { return apvts_; }
    const ParamSlot& paramSlot(int hostIndex) const noexcept { return paramSlots_[static_cast<size_t>(hostIndex)]; }
    // ParamSlot::read of a host index; 0 for an index out of range.
    float readParam(int hostIndex) const noexcept;
    // Host index of the latency parameter k (fxlatency::Param order), -1 if absent.
    int latencyParamIndex(int k) const noexcept { return latencyParams_[static_cast<size_t>(k)]; }

    // --- For the editor (message thread) ---------------------------------
    void setModRouteFromUi(int slot, int source, int destination) { routes_.set(slot, source, destination); }
    void clearModRouteFromUi(int slot) { routes_.clear(slot); }
    PatchIdentity getPatchIdentity() const { return patchIdentity_.get(); }
    void setPatchIdentityFromUi(const juce::String& id, const juce::String& name, bool edited) {
        patchIdentity_.setFromUi(id, name, edited);
    }
    // A restored state's identity: bumps the identity generation.
    void restorePatchIdentity(const PatchIdentity& identity) { patchIdentity_.restore(identity); }
    // Queues an on-screen keyboard note; dropped when the note is outside
    // 0..127 or 128 events are already waiting.
    void pushUiNote(int note, float velocity, bool on) { uiNotes_.push(note, velocity, on); }
    // Hands a 128-note frequency table (Hz) to the audio thread; the next
    // block installs it.
    void handOverTuningTable(const double* noteHz) { tuningHandoff_.publish(noteHz); }
    // A tuning file's load: whether it resolved, and the tuning's name.
    struct TuningLoad {
        bool ok = false;
        juce::String name = "12-TET";
    };
    // Parses a Scala scale (with its keyboard map when mapText is not empty)
    // or an AnaMark text in a temporary engine and, when it resolves, hands
    // its 128 note frequencies over. A refused text changes nothing.
    TuningLoad loadTuningFile(bool isScala, const juce::String& text, const juce::String& mapText);

    // The records the saved state is made of (parameter slots, routes,
    // identity), for the state's save and load.
    pluginstate::ProcessorRecords stateRecords() noexcept;

    const RouteTable& routes() const noexcept { return routes_; }
    uint32_t routesGeneration() const noexcept { return routes_.generation(); }
    uint32_t patchIdentityGeneration() const noexcept { return patchIdentity_.generation(); }
    const HeldNoteMasks& heldNotes() const noexcept { return heldNotes_; }
    const OutputScopeRing& outputScope() const noexcept { return outputScope_; }
    int activeVoices() const noexcept { return activeVoices_.load(std::memory_order_relaxed); }
    int audioPatchRejected() const noexcept { return audioPatchRejected_.load(std::memory_order_relaxed); }
    int lastNote() const noexcept { return lastNote_.load(std::memory_order_relaxed); }
    PatchFiles& patchFiles() noexcept { return *patchFiles_; }

    // Engine read-backs; each returns 0 (false) while there is no engine.
    int arpState(float* out, int capacity);
    int fxMeters(float* out, int capacity);
    int modSnapshot(float* out, int capacity);
    int filterResponse(int slot, float* out, int points, float* info, int infoCapacity);
    // Four peaks (pre-clip L/R, post-clip L/R), cleared by the read.
    bool readOutputPeaks(float out[4]);
    // Runs f(engine) under the engine lock, engine null when there is none.
    // For the editor's other engine queries.
    template <typename F>
    auto withEngine(F&& f) {
        const std::lock_guard<std::mutex> hold(engineLock_);
        return f(engine_.load(std::memory_order_acquire));
    }
    bool hasEngine() const noexcept { return engine_.load(std::memory_order_acquire) != nullptr; }

    // Constant tables of the engine, passed through for the editor.
    static int cabIrCount() { return ov_cab_ir_count(); }
    static int cabIrSpec(int model, float* out, int capacity) { return ov_cab_ir_spec(model, out, capacity); }
    static int cabIrSpecSize() { return ov_cab_ir_spec_size(); }
    static int fxSlotCount() { return ov_fx_slot_count(); }
    static const char* fxSlotId(int slot) { return ov_fx_slot_id(slot); }
    static const char* fxSlotName(int slot) { return ov_fx_slot_name(slot); }
    static const char* fxSlotPosParam(int slot) { return ov_fx_slot_pos_param(slot); }
    static float fxFloorDb() { return ov_fx_floor_db(); }
    static float fxOverDb() { return ov_fx_over_db(); }
    static int fxAuxKind(int slot, int aux) { return ov_fx_aux_kind(slot, aux); }
    static const char* fxAuxLabel(int slot, int aux) { return ov_fx_aux_label(slot, aux); }
    static float fxSpecFloorDb() { return ov_fx_spec_floor_db(); }
    static float fxSpecLoHz() { return ov_fx_spec_lo_hz(); }
    static float fxSpecHiHz() { return ov_fx_spec_hi_hz(); }
    static int fxMetersSize() { return ov_fx_meters_size(); }
    static int fxAuxMetersPerSlot() { return kFxAuxMetersPerSlot; }
    static int arpStateSize() { return ov_arp_state_size(); }
    static int modSnapshotSize() { return ov_mod_snapshot_size(); }
    static int filterResponsePoints() { return ov_filter_response_points(); }
    static double filterResponseFreq(int i, int n) { return ov_filter_response_freq(i, n); }

private:
    // Per-block steps (audio thread).
    // The MTS-ESP poll, then a table handed over by the editor.
    void installTunings(OvEngine* engine) noexcept;
    void applyHandedOverTuning(OvEngine* engine) noexcept;
    void pushRoutes(OvEngine* engine) noexcept;
    // True when the parameters were scanned (some moved since the last scan, or all are owed).
    bool pushParams(OvEngine* engine) noexcept;
    // The latency of the engaged stages, posted for the message thread.
    void postLatency() noexcept;
    void updateTempo(OvEngine* engine) noexcept;
    // The on-screen keyboard's notes; while bypassed only its note-offs.
    void playUiNotes(OvEngine* engine, bool bypassed) noexcept;
    // The block's work; bypassed: as processBlockBypassed says.
    void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    // All sound off and the pedal up on every channel.
    void cutEverything(OvEngine* engine) noexcept;
    // Renders samples [0, length) in spans cut at the MIDI events, each event
    // dispatched between spans; an event outside the block at its nearest edge.
    void playMidi(OvEngine* engine, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int length,
                  bool bypassed) noexcept;
    void renderSpan(OvEngine* engine, juce::AudioBuffer<float>& buffer, int from, int to, bool bypassed) noexcept;
    const float* mixSidechain(const juce::AudioBuffer<float>& buffer, int start, int n) noexcept;
    void handleMidi(OvEngine* engine, const juce::uint8* data, int size) noexcept;

    // Output "Output" stereo and on; input "Sidechain" stereo and off.
    static BusesProperties buses();
    void checkHostParameters();

    // Members in the order their lifetimes nest.
    wrapperguard::LayerSlot wrapperLayer_;
    std::atomic<OvEngine*> engine_{nullptr};
    std::mutex engineLock_;  // release and the editor's read-backs, never the audio thread
    MtsClient* mtsClient_ = nullptr;
    MtsPoll mtsPoll_;
    double preparedRate_ = 0.0;
    // The engine's output when it cannot write into the host's channels (none, or one shared).
    std::array<float, kSpanSamples> renderLeft_{};
    std::array<float, kSpanSamples> renderRight_{};
    std::array<float, kSpanSamples> sidechainMono_{};
    // Output channel pointers of the current block, set at its start.
    std::array<float*, 8> outputs_{};
    int outputCount_ = 0;
    bool stereo_ = false;

    juce::AudioProcessorValueTreeState apvts_;
    std::array<ParamSlot, kParamCount> paramSlots_{};
    std::array<float, kParamCount> pushedValues_{};
    // Parameter changes counted and marked, and the count the last hand-over
    // started from; pushAll_ makes the next block look at every slot whatever
    // the count and the marks.
    ParamChangeCount paramChanges_;
    uint32_t scannedChanges_ = 0;
    bool pushAll_ = true;
    std::array<int32_t, fxlatency::kParamCount> latencyParams_{};
    LatencyReport latencyReport_{*this, wrapperLayer_.latencySamples};
    TuningHandoff tuningHandoff_;
    double lastTempo_ = 0.0;
    RouteTable routes_;
    PatchIdentityHolder patchIdentity_;
    PatchFiles::Owned patchFiles_ = PatchFiles::create();
    OutputScopeRing outputScope_;
    std::atomic<int32_t> activeVoices_{0};
    std::atomic<int32_t> audioPatchRejected_{0};
    std::atomic<int32_t> lastNote_{-1};
    HeldNoteMasks heldNotes_;
    UiNoteRing uiNotes_;
    // Whether the bypass in progress has cut the engine's notes (audio thread).
    bool bypassCut_ = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvaneAudioProcessor)
};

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
#include <cstdint>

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
#include "voice/module_graph.h"

namespace ov {

class ModMatrix;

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
    const CompiledGraph& compiled() const { return compiled_; }
    CompiledGraph& compiled() { return compiled_; }
    // Compiles the graph into the voice's program; null or the error text.
    const char* compileGraph() { return graph_.compile(compiled_); }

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
    void markRoutingDirty() { routingDirty_ = true; }
    bool routingDirty() const { return routingDirty_; }
    // Effective filter routing (FilterRouting values; others leave the slots as they are);
    // takes effect at the next applyFilterRouting.
    void setFilterRouting(int32_t mode) { filterRouting_ = mode; }
    int32_t filterRouting() const { return filterRouting_; }
    void setPoolIndex(int32_t index) { poolIndex_ = index; }
    int32_t poolIndex() const { return poolIndex_; }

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
    void carryFeedbackHops();

    // --- Modules the patching drives ---------------------------------------------------------
    FilterSlot& filterSlot1() { return filter1_; }
    FilterSlot2& filterSlot2() { return filter2_; }
    FilterMix& filterMix() { return filterMix_; }
    Mixer& mixer() { return mixer_; }
    Shaper& shaper2() { return shaper2_; }
    ShaperTap& preTap() { return preTap_; }
    ShaperTap& postTap() { return postTap_; }
    FeedbackHop& hop(int jack) { return hops_[jack]; }
    ExtInputSource& extInput() { return extInput_; }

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
    int32_t selectorNode(int32_t selector) const;
    void wireNormal(int jack);
    void refuseJack(int jack);
    void revertPatchBay();
    void enableSlot1();
    void enableSlot2();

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
    ModMatrix* routeTable_ = nullptr;
    float sources_[kModSourceCount] = {};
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
    int32_t scopeTapNode_ = -1;
};

// Deleter of an owning voice pointer: destroys and frees a non-null voice.
void deleteVoice(Voice* voice);

}  // namespace ov

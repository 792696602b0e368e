#include "voice/voice.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ov {

Voice::Voice() {
    buildGraph();
    // One temporary program, reserved for the finished node set, then moved in: later
    // compiles of the same graph reuse its storage.
    CompiledGraph program;
    graph_.reserve(program);
    graph_.compile(program);
    compiled_ = std::move(program);
    assertGraphCompiled(compiled_);
}

Voice::~Voice() = default;

void Voice::assertGraphCompiled(const CompiledGraph& compiled) {
    if (compiled.error() == nullptr) return;
    std::fprintf(stderr, "ov::Voice: graph failed to compile (%s) -- the voice would render silence\n",
                 compiled.errorText());
    std::abort();
}

// The node order and the connection order are fixed: node indices are part of the voice's
// identity (the muting refresh and the patch bay address nodes by them), and nodes 34..49
// are added between connections so the earlier indices stay where they have always been.
void Voice::buildGraph() {
    ModuleGraph& g = graph_;
    preTap_.bind(&shaper2_);
    postTap_.bind(&shaper2_);

    for (int k = 0; k < 4; ++k) n_.osc[k] = g.addNode(&osc_[k]);
    n_.noise = g.addNode(&noise_);
    n_.mixer = g.addNode(&mixer_);
    n_.shaper1 = g.addNode(&shaper1_);
    n_.lfo1 = g.addNode(&lfo_[0]);
    n_.lfo1Depth = g.addNode(&lfo1Depth_);
    n_.lfo2Cutoff = g.addNode(&lfo2Cutoff_);
    n_.envDepth[0] = g.addNode(&envDepth_[0]);
    n_.envDepth[1] = g.addNode(&envDepth_[1]);
    n_.envAlt[0] = g.addNode(&envAlt_[0]);
    n_.envAlt[1] = g.addNode(&envAlt_[1]);
    n_.sum[0] = g.addNode(&cutoffSum_[0]);
    n_.sum[1] = g.addNode(&cutoffSum_[1]);
    n_.filter1 = g.addNode(&filter1_);
    n_.env1 = g.addNode(&env_[0]);
    n_.env2 = g.addNode(&env_[1]);
    n_.vca1 = g.addNode(&vca1_);
    n_.stackIndex = g.addNode(&stackIndex_);
    n_.cutoffDrift = g.addNode(&cutoffDrift_);
    n_.velCutoff = g.addNode(&velCutoff_);
    n_.feedback = g.addNode(&feedbackReturn_);
    n_.cutoffMod[0] = g.addNode(&cutoffMod1_);
    n_.cutoffMod[1] = g.addNode(&cutoffMod2_);
    n_.extIn = g.addNode(&extInput_);
    n_.filter2 = g.addNode(&filter2_);
    n_.filterMix = g.addNode(&filterMix_);
    n_.noiseTap = g.addNode(&noiseTap_);
    n_.ringIn = g.addNode(&ringIn_);
    n_.ring = g.addNode(&ring_);
    n_.preTap = g.addNode(&preTap_);
    n_.postTap = g.addNode(&postTap_);

    // Each oscillator is frequency-modulated and synced by the next one; oscillator 4 has
    // no FM or sync source.
    for (int k = 0; k < 3; ++k) {
        g.connect(n_.osc[k + 1], 0, n_.osc[k], 0);
        g.connect(n_.osc[k + 1], 1, n_.osc[k], 1);
    }
    for (int k = 0; k < 4; ++k) g.connect(n_.osc[k], 0, n_.mixer, k);
    // One noise generator serves the mixer (through its tap) and the modulation matrix.
    g.connect(n_.noise, 0, n_.noiseTap, 0);
    g.connect(n_.noiseTap, 0, n_.mixer, 4);
    g.connect(n_.feedback, 0, n_.mixer, 5);
    g.connect(n_.extIn, 0, n_.mixer, 6);
    n_.aux = g.addNode(&auxValue_);
    g.connect(n_.aux, 0, n_.mixer, 7);
    g.connect(n_.mixer, 0, n_.ring, 0);
    g.connect(n_.ringIn, 0, n_.ring, 1);
    g.connect(n_.ring, 0, n_.shaper1, 0);
    g.connect(n_.shaper1, 0, n_.preTap, 0);
    g.connect(n_.preTap, 0, n_.filter1, 0);
    // The noise level is applied inside the noise module; its mixer channel stays open.
    mixer_.setGain(4, 1.0f);

    // Cutoff junctions: LFO 1, envelope depth, drift, velocity, matrix and LFO 2 terms.
    g.connect(n_.lfo1, 0, n_.lfo1Depth, 0);
    g.connect(n_.lfo1Depth, 0, n_.sum[0], 0);
    g.connect(n_.env2, 0, n_.envDepth[0], 0);
    g.connect(n_.envAlt[0], 0, n_.envDepth[0], 1);
    g.connect(n_.envDepth[0], 0, n_.sum[0], 1);
    g.connect(n_.cutoffDrift, 0, n_.sum[0], 2);
    g.connect(n_.velCutoff, 0, n_.sum[0], 3);
    g.connect(n_.cutoffMod[0], 0, n_.sum[0], 4);
    g.connect(n_.lfo2Cutoff, 0, n_.sum[0], 5);
    g.connect(n_.sum[0], 0, n_.filter1, 1);
    g.connect(n_.lfo1Depth, 0, n_.sum[1], 0);
    g.connect(n_.env2, 0, n_.envDepth[1], 0);
    g.connect(n_.envAlt[1], 0, n_.envDepth[1], 1);
    g.connect(n_.envDepth[1], 0, n_.sum[1], 1);
    g.connect(n_.cutoffDrift, 0, n_.sum[1], 2);
    g.connect(n_.velCutoff, 0, n_.sum[1], 3);
    g.connect(n_.cutoffMod[1], 0, n_.sum[1], 4);  // already carries Cutoff plus Cutoff 2
    g.connect(n_.lfo2Cutoff, 0, n_.sum[1], 5);
    g.connect(n_.preTap, 0, n_.filter2, 0);
    g.connect(n_.filter1, 0, n_.filter2, 1);  // series input
    g.connect(n_.sum[1], 0, n_.filter2, 2);
    g.connect(n_.filter1, 0, n_.filterMix, 0);
    g.connect(n_.filter2, 0, n_.filterMix, 1);
    g.connect(n_.filterMix, 0, n_.postTap, 0);
    g.connect(n_.postTap, 0, n_.vca1, 0);
    g.connect(n_.env1, 0, n_.vca1, 1);
    vca1GainNode_ = n_.env1;
    g.setOutput(n_.vca1, 0);

    n_.vca2 = g.addNode(&vca2_);
    n_.vcaCv[0] = g.addNode(&vcaGainValue_[0]);
    n_.vcaCv[1] = g.addNode(&vcaGainValue_[1]);
    g.connect(n_.filter2, 0, n_.vca2, 0);  // output B hears slot 2
    g.connect(n_.env1, 0, n_.vca2, 1);
    vca2GainNode_ = n_.env1;

    // Code outside the graph reads the envelopes' levels; LFO 1 runs (its phase moves) even
    // while its cutoff path is muted and nothing patches it. Slot 2's cutoff junction runs only
    // with slot 2 (the display evaluates it when it does not: cutoff2Junction).
    g.markOutput(n_.env1);
    g.markOutput(n_.env2);
    g.markOutput(n_.lfo1);

    for (int i = 0; i < kAudioJackCount; ++i) n_.hop[i] = g.addNode(&hops_[i]);
    n_.lfo2 = g.addNode(&lfo2Value_);
    n_.lfo3 = g.addNode(&lfo3Value_);
}

void Voice::setJackSelect(int jack, int32_t selector) {
    if (jack < 0 || jack >= kAudioJackCount || jackSelect_[jack] == selector) return;
    jackSelect_[jack] = selector;
    routingDirty_ = true;
}

void Voice::setCableFeedback(bool on) {
    if (cableFeedback_ == on) return;
    cableFeedback_ = on;
    routingDirty_ = true;
}

void Voice::setVcaGainSource(int vca, int32_t source) {
    if (vca < 0 || vca > 1 || vcaGainSource_[vca] == source) return;
    vcaGainSource_[vca] = source;
    routingDirty_ = true;
}

void Voice::setOutBActive(bool on) {
    if (outBActive_ == on) return;
    outBActive_ = on;
    routingDirty_ = true;
}

void Voice::setOscSync(int osc, int32_t mode) {
    if (osc < 0 || osc > 2 || oscSync_[osc] == mode) return;
    oscSync_[osc] = mode;
    if (hasPatchedFmInput()) routingDirty_ = true;
}

void Voice::setScopeTap(int32_t node) {
    if (scopeTapNode_ == node) return;
    scopeTapNode_ = node;
    routingDirty_ = true;
}

void deleteVoice(Voice* voice) { delete voice; }

}  // namespace ov

// The voice-level wiring operations: replacing one input's source, the audio-chain order
// that tells forward from feedback patches, the oscillator sync links and the output
// wiring. Each changes the graph only through its input table and output fields and leaves
// it uncompiled; applyAudioPatches compiles once at the end.
#include "voice/voice.h"

namespace ov {

bool Voice::patchInput(int32_t src, int32_t dst, int32_t input) {
    if (src < 0) {
        graph_.disconnect(dst, input);
        return true;
    }
    if (src >= graph_.nodeCount() || graph_.outputCount(src) < 1 || src == dst) return false;
    if (graph_.inputAt(dst, input) == nullptr) return false;
    return graph_.replaceInput(dst, input, PortRef{src, 0});
}

int32_t Voice::signalOrder(int32_t node) const {
    if (node < 0) return -1;
    if (node == n_.noise || node == n_.noiseTap || node == n_.extIn) return 0;
    for (int k = 0; k < 4; ++k) {
        if (node == n_.osc[k]) return 4 - k;  // oscillator 4 is the furthest upstream
    }
    if (node == n_.mixer) return 5;
    if (node == n_.ring) return 6;
    if (node == n_.shaper1) return 7;
    if (node == n_.preTap) return 8;
    if (node == n_.filter1) return 9;
    if (node == n_.filter2) return 10;
    if (node == n_.filterMix) return 11;
    if (node == n_.postTap) return 12;
    if (node == n_.vca1 || node == n_.vca2) return 13;
    return -1;
}

// Oscillator k's sync input hears oscillator k + 1's sync pulse. While no FM jack is
// patched the chain is the construction wiring; once one is, a link exists only while the
// receiving oscillator's sync is on, so a patched FM input does not drag unwanted sync
// sources (and their cycles) along.
void Voice::wireOscSyncLinks() {
    const bool keepAll = !hasPatchedFmInput();
    for (int k = 0; k < 3; ++k) {
        const int32_t receiver = n_.osc[k];
        const int32_t sender = n_.osc[k + 1];
        if (keepAll || oscSync_[k] != 0) {
            if (graph_.outputCount(sender) > 1 && sender != receiver && graph_.inputCount(receiver) > 1) {
                graph_.replaceInput(receiver, 1, PortRef{sender, 1});
            }
        } else {
            graph_.disconnect(receiver, 1);
        }
    }
}

void Voice::wireOutputs() {
    const int32_t vca[2] = {n_.vca1, n_.vca2};
    int32_t* gainNode[2] = {&vca1GainNode_, &vca2GainNode_};
    for (int v = 0; v < 2; ++v) {
        const int32_t source = vcaGainSource_[v];
        const int32_t node = source == 1 ? n_.env1 : (source == 2 ? n_.env2 : n_.vcaCv[v]);
        if (graph_.outputCount(node) > 0 && node != vca[v]) {
            graph_.replaceInput(vca[v], 1, PortRef{node, 0});
            *gainNode[v] = node;
        }
    }
    graph_.setAuxOutput(outBActive_ ? n_.vca2 : -1);
    graph_.setTap(scopeTapNode_);
    applyFilterRouting();
}

}  // namespace ov

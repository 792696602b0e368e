// Muting and bypassing the parts of a voice's graph that contribute exactly nothing:
// oscillators 2..4 at level 0, the noise, filter slot 2 under single routing, the silent
// mixer channels, the idle cutoff value nodes, the fixed LFO 1 cutoff path at depth 0, the
// unselected alternative envelope inputs, the ring modulator and shaper 1 at mix 0. A muted
// node is not run (compile zeroes its outputs, so its readers see exact zeros); a node is
// muted only when nothing outside its normal connections reads it. A hash of everything the
// decision reads makes an unchanged refresh cost one pass over about 40 values.
#include <cstring>

#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

namespace {

struct Reader {
    int32_t node;
    int32_t input;
};

uint64_t fnvStep(uint64_t h, uint32_t v) { return (h ^ v) * 0x100000001b3ull; }

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The destinations whose routing keeps a candidate (or the filter mix) alive, in hash order.
constexpr int kMuteDests[15] = {kDestOsc1Level, kDestOsc2Level, kDestOsc3Level, kDestOsc4Level, kDestOsc1Fm,
                                kDestOsc2Fm,    kDestOsc3Fm,    kDestOsc4Fm,    kDestNoiseLevel, kDestFeedback,
                                kDestExtLevel,  kDestSpareLevel, kDestCutoff,   kDestRingMix,    kDestShape1Mix};

}  // namespace

bool Voice::isLevelSilent(float level, int destination) const {
    return level == 0.0f && tick_.crosstalk == 0.0f && !isDestRouted(destination);
}

uint64_t Voice::muteStateHash() const {
    uint64_t h = 0x14650fb0739d0383ull;
    for (int k = 0; k < 4; ++k) {
        h = fnvStep(h, bitsOf(bases_.mixerLevel[k]));
        h = fnvStep(h, bitsOf(static_cast<float>(bases_.fmIndex[k])));
        h = fnvStep(h, static_cast<uint32_t>(k < 3 ? oscSync_[k] : 0));
    }
    const VoiceTickSettings& t = tick_;
    const float values[] = {t.pull,          t.crosstalk,          bases_.noiseLevel,  bases_.mixerLevel[5],
                            bases_.mixerLevel[6], bases_.mixerLevel[7], t.filterDrift, t.starve,
                            t.contact,       velCutoffAmount_,     t.filterKeyTrack[0], t.lfo2ToCutoff,
                            bases_.ringMix,  lfo1Depth_.factor()};
    for (float v : values) h = fnvStep(h, bitsOf(v));
    uint32_t flags = 0;
    for (bool f : {cableFeedback_, twinActive_, shaper2Feedback_, postTap_.enabled(), preTap_.enabled(),
                   lfo2CutoffApplied_, envDepth_[0].useSecond(), envDepth_[1].useSecond()}) {
        flags = (flags << 1) | (f ? 1u : 0u);
    }
    flags = (flags << 2) | (static_cast<uint32_t>(filterMix_.mode()) & 3u);
    flags = (flags << 1) | (outBActive_ ? 1u : 0u);
    flags = (flags << 1) | (filter2_.enabled() ? 1u : 0u);
    h = fnvStep(h, flags);
    h = fnvStep(h, static_cast<uint32_t>(graph_.revision()));
    h = fnvStep(h, bitsOf(shaper1_.mix()));
    uint32_t routed = 0;
    for (int i = 0; i < 15; ++i) {
        if (isDestRouted(kMuteDests[i])) routed |= 1u << i;
    }
    h = fnvStep(h, routed);
    h = fnvStep(h, static_cast<uint32_t>(audioSourceMask_));
    return fnvStep(h, static_cast<uint32_t>(audioSourceMask_ >> 32));
}

void Voice::muteCandidates(int32_t out[kMuteCandidateCount]) const {
    const int32_t nodes[kMuteCandidateCount] = {
        n_.osc[1],  n_.osc[2],   n_.osc[3],       n_.noise,    n_.noiseTap,    n_.filter2,   n_.feedback,
        n_.extIn,   n_.aux,      n_.cutoffDrift,  n_.velCutoff, n_.cutoffMod[0], n_.lfo2Cutoff, n_.lfo1Depth,
        n_.envAlt[0], n_.envAlt[1]};
    std::memcpy(out, nodes, sizeof nodes);
}

bool Voice::hopReads(int32_t node) const {
    if (!cableFeedback_) return false;
    for (const FeedbackHop& hop : hops_) {
        if (hop.sourceNode() == node) return true;
    }
    return false;
}

void Voice::findMutableNodes(bool mutableOut[kMuteCandidateCount]) const {
    int32_t candidates[kMuteCandidateCount];
    muteCandidates(candidates);
    // Each candidate's normal readers, then its one allowed extra reader (both inputs for the
    // oscillators' FM and sync links).
    const Reader normal[kMuteCandidateCount][2] = {
        {{n_.mixer, 1}, {-1, 0}},          {{n_.mixer, 2}, {-1, 0}},          {{n_.mixer, 3}, {-1, 0}},
        {{n_.noiseTap, 0}, {-1, 0}},       {{n_.mixer, 4}, {-1, 0}},          {{n_.filterMix, 1}, {-1, 0}},
        {{n_.mixer, 5}, {-1, 0}},          {{n_.mixer, 6}, {-1, 0}},          {{n_.mixer, 7}, {-1, 0}},
        {{n_.sum[0], 2}, {n_.sum[1], 2}},  {{n_.sum[0], 3}, {n_.sum[1], 3}},  {{n_.sum[0], 4}, {-1, 0}},
        {{n_.sum[0], 5}, {n_.sum[1], 5}},  {{n_.sum[0], 0}, {n_.sum[1], 0}},  {{n_.envDepth[0], 1}, {-1, 0}},
        {{n_.envDepth[1], 1}, {-1, 0}},
    };
    const int32_t extraReader[kMuteCandidateCount] = {n_.osc[0], n_.osc[1], n_.osc[2], -1, -1, n_.vca2, -1, -1,
                                                      -1,        -1,        -1,        -1, -1, -1,      -1, -1};

    const ModuleGraph& g = graph_;
    for (int c = 0; c < kMuteCandidateCount; ++c) {
        const int32_t node = candidates[c];
        bool ok = node >= 0 && node < g.nodeCount() && node != g.output().node && node != g.auxOutput().node &&
                  node != g.tapNode();
        for (int32_t r : g.roots()) ok = ok && r != node;
        ok = ok && !hopReads(node);
        mutableOut[c] = ok;
    }
    if (g.nodeCount() > 128) return;

    for (int32_t k = 0; k < g.nodeCount(); ++k) {
        for (int32_t l = 0; l < g.inputCount(k); ++l) {
            const int32_t from = g.inputAt(k, l)->node;
            if (from < 0) continue;
            for (int c = 0; c < kMuteCandidateCount; ++c) {
                if (candidates[c] != from || !mutableOut[c]) continue;
                const bool expected = (normal[c][0].node == k && normal[c][0].input == l) ||
                                      (normal[c][1].node == k && normal[c][1].input == l) ||
                                      (extraReader[c] == k && (c <= 2 ? l <= 1 : l == 0));
                if (!expected) mutableOut[c] = false;  // something was patched to read it
            }
        }
    }
}

bool Voice::refreshMutedNodes() {
    const uint64_t h = muteStateHash();
    if (h == muteHash_) return false;
    muteHash_ = h;

    bool can[kMuteCandidateCount];
    findMutableNodes(can);
    const VoiceTickSettings& t = tick_;
    bool mute[kMuteCandidateCount] = {};

    // Oscillators 2..4: silent, unpatched, not modulating or syncing the oscillator they feed.
    for (int n = 0; n < 3; ++n) {
        mute[n] = !hopReads(n_.osc[n + 1]) && ((audioSourceMask_ >> (kSrcOsc2 + n)) & 1u) == 0 && !(t.pull > 0.0f) &&
                  isLevelSilent(bases_.mixerLevel[n + 1], kDestOsc2Level + n) && bases_.fmIndex[n] == 0.0 &&
                  !isDestRouted(kDestOsc1Fm + n) && oscSync_[n] == 0 && can[n];
    }
    if (bases_.noiseLevel == 0.0f && !isDestRouted(kDestNoiseLevel) && can[4]) {
        mute[4] = true;
        mute[3] = can[3];
    }
    mute[5] = !filter2_.enabled() && !outBActive_ && filterMix_.mode() == FilterMix::kSlot1 && can[5];
    for (int i = 0; i < 3; ++i) mute[6 + i] = isLevelSilent(bases_.mixerLevel[5 + i], kDestFeedback + i) && can[6 + i];
    mute[9] = t.filterDrift == 0.0f && t.starve == 0.0f && t.contact == 0.0f && can[9];
    mute[10] = velCutoffAmount_ == 0.0f && can[10];
    mute[11] = !isDestRouted(kDestCutoff) && t.filterKeyTrack[0] == 0.0f && can[11];
    mute[12] = t.lfo2ToCutoff == 0.0f && !lfo2CutoffApplied_ && can[12];
    // The fixed LFO 1 cutoff path multiplies by its depth: at depth 0 it adds exact zeros. An
    // envelope depth reads its alternative input only while that source is selected.
    mute[13] = lfo1Depth_.factor() == 0.0f && can[13];
    mute[14] = !envDepth_[0].useSecond() && can[14];
    mute[15] = !envDepth_[1].useSecond() && can[15];

    // Shaper taps pass straight through while shaper 2 is not placed there.
    graph_.setBypass(n_.preTap, preTap_.enabled() ? -1 : 0);
    const bool shape2Read = ((audioSourceMask_ >> kSrcShape2) & 1u) != 0;
    graph_.setBypass(n_.postTap, postTap_.enabled() || shape2Read ? -1 : 0);

    // The ring modulator passes its bus untouched at mix 0: it is bypassed while no route can
    // raise the mix within the block and nothing outside the graph reads its output slot (the
    // Ring audio-rate source, a feedback hop). Its carrier value node then runs no more either.
    const bool ringRead = ((audioSourceMask_ >> kSrcRing) & 1u) != 0 || hopReads(n_.ring);
    const bool ringBypassed = !(bases_.ringMix > 0.0f) && !isDestRouted(kDestRingMix) && !ringRead;
    graph_.setBypass(n_.ring, ringBypassed ? 0 : -1);

    // Shaper 1 at mix 0 passes its input through cleanSample. Behind a bypassed ring on its
    // normal wiring that input is the mixer's output, already clean: the shaper is bypassed
    // too while no route can raise the mix and nothing outside the graph reads its slot.
    const bool shape1Read = ((audioSourceMask_ >> kSrcShape1) & 1u) != 0 || hopReads(n_.shaper1);
    const PortRef* shape1In = graph_.inputAt(n_.shaper1, 0);
    const PortRef* ringIn = graph_.inputAt(n_.ring, 0);
    const bool shape1Bypass = ringBypassed && !(shaper1_.mix() > 0.0f) && !isDestRouted(kDestShape1Mix) &&
                              !shape1Read && shape1In != nullptr && shape1In->node == n_.ring && shape1In->port == 0 &&
                              ringIn != nullptr && ringIn->node == n_.mixer && ringIn->port == 0;
    if (graph_.bypassInput(n_.shaper1) == 0 && !shape1Bypass) {
        // Running again: its slot takes what it would have passed last sample, the mixer's.
        const int32_t slot = compiled_.outputBase(n_.shaper1);
        if (slot > 0) compiled_.signal()[static_cast<size_t>(slot)] = compiled_.read(n_.mixer);
    }
    graph_.setBypass(n_.shaper1, shape1Bypass ? 0 : -1);

    // The filter mix runs whenever its retained output feeds something or it mixes; else it
    // passes the one slot it selects.
    const bool stereo = twinActive_;
    int32_t z = -1;
    if (!(shaper2Feedback_ || t.contact != 0.0f || bases_.mixerLevel[5] != 0.0f || t.crosstalk != 0.0f ||
          isDestRouted(kDestFeedback) || stereo)) {
        const int32_t mode = filterMix_.mode();
        z = mode == FilterMix::kSlot1 ? 0 : mode == FilterMix::kSlot2 ? 1 : -1;
    }
    const int32_t was = graph_.bypassInput(n_.filterMix);
    if ((was == 0 || was == 1) && z != was) {
        // Continue the feedback return from the slot the bypass was passing.
        filterMix_.setLastOutput(compiled_.read(was == 0 ? n_.filter1 : n_.filter2));
    }
    graph_.setBypass(n_.filterMix, z);

    int32_t candidates[kMuteCandidateCount];
    muteCandidates(candidates);
    bool changed = false;
    for (int c = 0; c < kMuteCandidateCount; ++c) {
        if (graph_.muted(candidates[c]) != mute[c]) changed = graph_.setMuted(candidates[c], mute[c]) || changed;
    }

    // LFO 1 always runs (a marked output: routes, pulse width and the display read it through
    // lastOutput). With its cutoff path muted and no patch, hop or scope reading its port, its
    // value is evaluated only when asked for.
    const ModuleGraph& g = graph_;
    bool lfo1Read = !mute[13] || g.tapNode() == n_.lfo1 || hopReads(n_.lfo1);
    for (int32_t k = 0; k < g.nodeCount() && !lfo1Read; ++k) {
        for (int32_t l = 0; l < g.inputCount(k); ++l) {
            if (g.inputAt(k, l)->node == n_.lfo1 && k != n_.lfo1Depth) lfo1Read = true;
        }
    }
    lfo_[0].setDeferred(!lfo1Read);
    if (!changed && graph_.revision() == compiledRevision_) return false;
    updateProgram();
    return true;
}

}  // namespace ov

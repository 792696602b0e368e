// The audio patch bay and the filter routing of a voice.
#include <bit>
#include <cmath>

#include "dsp/clip_curves.h"
#include "voice/voice.h"

namespace ov {

namespace {
constexpr int32_t kSeries = static_cast<int32_t>(FilterRouting::Series);
}  // namespace

int32_t Voice::jackDestination(int jack) const {
    switch (jack) {
        case kJackShape1In: return n_.shaper1;
        case kJackFilter1In: return n_.filter1;
        case kJackFilter2In: return n_.filter2;
        case kJackShape2In: return n_.postTap;
        case kJackVcaIn: return n_.vca1;
        case kJackOutbIn: return n_.vca2;
        default: return n_.osc[jack - kJackOsc1FmIn];
    }
}

int32_t Voice::jackNormal(int jack) const {
    switch (jack) {
        case kJackShape1In: return n_.ring;
        case kJackFilter1In:
        case kJackFilter2In: return n_.preTap;
        case kJackShape2In: return n_.filterMix;
        case kJackVcaIn: return n_.postTap;
        case kJackOutbIn: return n_.filter2;
        case kJackOsc4FmIn: return -1;
        default: return n_.osc[jack - kJackOsc1FmIn + 1];
    }
}

int32_t Voice::selectorNode(int32_t selector) const {
    switch (selector) {
        case kAudioSrcMix: return n_.mixer;
        case kAudioSrcRing: return n_.ring;
        case kAudioSrcShape1: return n_.shaper1;
        case kAudioSrcPre: return n_.preTap;
        case kAudioSrcFilt1: return n_.filter1;
        case kAudioSrcFilt2: return n_.filter2;
        case kAudioSrcFMix: return n_.filterMix;
        case kAudioSrcShape2: return n_.postTap;
        case kAudioSrcOsc1:
        case kAudioSrcOsc2:
        case kAudioSrcOsc3:
        case kAudioSrcOsc4: return n_.osc[selector - kAudioSrcOsc1];
        case kAudioSrcNoise: return n_.noiseTap;
        case kAudioSrcExt: return n_.extIn;
        case kAudioSrcLfo1: return n_.lfo1;
        case kAudioSrcLfo2: return n_.lfo2;
        case kAudioSrcLfo3: return n_.lfo3;
        default: return -1;
    }
}

bool Voice::hasPatchedFmInput() const {
    for (int j = kJackOsc1FmIn; j <= kJackOsc4FmIn; ++j) {
        if (jackSelect_[j] >= 0) return true;
    }
    return false;
}

// The jack's destination back on its normal source (oscillator 4's FM input has none).
void Voice::wireNormal(int jack) {
    const int32_t d = jackDestination(jack);
    const int32_t normal = jackNormal(jack);
    if (normal >= 0) {
        patchInput(normal, d, 0);
    } else {
        graph_.disconnect(d, 0);
    }
}

void Voice::refuseJack(int jack) {
    jackRefused_ = static_cast<uint16_t>(jackRefused_ | (1u << jack));
    jackSelect_[jack] = kAudioSrcNorm;
    wireNormal(jack);
}

bool Voice::applyAudioPatches() {
    if (!routingDirty_) return true;
    routingDirty_ = false;
    jackRefused_ = 0;

    carriedHops_ = 0;
    for (int i = 0; i < kAudioJackCount; ++i) {
        const int32_t d = jackDestination(i);
        const int32_t s = jackSelect_[i];
        const int32_t r = s < 0 ? jackNormal(i) : selectorNode(s);
        hops_[i].setSourceNode(-1);
        graph_.setHopRoot(i, -1);
        if (s >= 0 && r < 0) {
            refuseJack(i);
            continue;
        }
        if (cableFeedback_ && s >= 0 && signalOrder(r) >= signalOrder(d)) {
            // A backward patch plays through hop i, one sample late; the hop root keeps its
            // source running even when nothing else on the audio path reads it.
            hops_[i].setSourceNode(r);
            if (r >= 0) carriedHops_ = static_cast<uint16_t>(carriedHops_ | (1u << i));
            graph_.setHopRoot(i, r);
            patchInput(n_.hop[i], d, 0);
            continue;
        }
        if (r < 0) {
            graph_.disconnect(d, 0);
            continue;
        }
        if (!patchInput(r, d, 0)) refuseJack(i);
    }

    filter2_.setSerial(jackSelect_[kJackFilter2In] < 0 && filterRouting_ == kSeries);
    wireOscSyncLinks();
    wireOutputs();
    // A loop closed through a node that is muted now compiles, but the first refresh that
    // unmutes the node would leave the voice without a program (silent, its envelopes
    // frozen): the wiring is judged whole.
    if (graph_.wiringHasCycle() || updateProgram() != nullptr) {
        revertPatchBay();
        return false;
    }

    lfo2Audio_ = false;
    lfo3Audio_ = false;
    for (int32_t s : jackSelect_) {
        if (s == kAudioSrcLfo2) lfo2Audio_ = true;
        if (s == kAudioSrcLfo3) lfo3Audio_ = true;
    }
    return true;
}

// A patch that does not compile (a direct backward patch closing a cycle, also one through a
// node muted at the time, or an error the graph holds) takes the whole bay back to the construction wiring, which always compiles.
void Voice::revertPatchBay() {
    carriedHops_ = 0;
    for (int i = 0; i < kAudioJackCount; ++i) {
        hops_[i].setSourceNode(-1);
        graph_.setHopRoot(i, -1);
        if (jackSelect_[i] >= 0) jackRefused_ = static_cast<uint16_t>(jackRefused_ | (1u << i));
        jackSelect_[i] = kAudioSrcNorm;
        wireNormal(i);
    }
    filter2_.setSerial(filterRouting_ == kSeries);
    wireOscSyncLinks();
    updateProgram();
    lfo2Audio_ = false;
    lfo3Audio_ = false;
}

const char* Voice::updateProgram() {
    if (isSounding()) return compileGraph();
    programStale_ = true;
    compiledRevision_ = graph_.revision();  // what the program will be compiled from
    return graph_.error();
}

// Decides which slots run first and switches each once: a slot that was off is reset when it
// is enabled (it never resumes with stale state), one that stays on keeps its state. (Turning
// slot 2 off and on again within one call reset it on every call, so every parameter pull
// cleared slot 2 while output B or a FILT 2 patch kept it running.)
void Voice::applyFilterRouting() {
    bool on1 = filter1_.enabled();
    bool on2 = filter2_.enabled();
    bool serial = filter2_.serial();
    switch (static_cast<FilterRouting>(filterRouting_)) {
        case FilterRouting::Single:
            on1 = true;
            on2 = false;
            serial = false;
            filterMix_.setMode(FilterMix::kSlot1);
            break;
        case FilterRouting::Series:
            on1 = on2 = serial = true;
            filterMix_.setMode(FilterMix::kSlot2);
            break;
        case FilterRouting::Parallel:
            on1 = on2 = true;
            serial = false;
            filterMix_.setMode(FilterMix::kBalance);
            break;
        case FilterRouting::Split:
            // Alternate voices take alternate slots: even pool indices run slot 1, odd ones
            // slot 2, each passed alone by the mix.
            on1 = poolIndex_ % 2 == 0;
            on2 = !on1;
            filterMix_.setMode(on1 ? FilterMix::kSlot1 : FilterMix::kSlot2);
            serial = false;
            break;
        default:
            break;
    }

    // Output B hears slot 2 (at its normal, or when it selects FILT 2): it must run.
    const int32_t outB = jackSelect_[kJackOutbIn];
    if (outBActive_ && !on2 && (outB < 0 || outB == kAudioSrcFilt2)) {
        serial = false;
        on2 = true;
    }
    for (int32_t s : jackSelect_) {
        if (s == kAudioSrcFilt2) on2 = true;
    }
    if (jackSelect_[kJackFilter2In] >= 0) serial = false;

    if (on1 && !filter1_.enabled()) filter1_.reset();
    filter1_.setEnabled(on1);
    if (on2 && !filter2_.enabled()) filter2_.reset();
    filter2_.setEnabled(on2);
    filter2_.setSerial(serial);
}

void Voice::carryHops() {
    // Only the hops that carry a source (a set bit each; the others hold their value).
    for (uint32_t carried = carriedHops_; carried != 0; carried &= carried - 1) {
        FeedbackHop& hop = hops_[std::countr_zero(carried)];
        const int32_t source = hop.sourceNode();
        const float v = compiled_.read(source, 0);
        // A feedback loop must not latch a NaN or run away: non-finite passes 0, and the
        // level is soft-limited beyond magnitude 3.
        hop.setValue(std::isfinite(v) ? softClip3(v) : 0.0f);
    }
}

}  // namespace ov

// GuardedComponent: a thin layer between the VST3 host and the framework's
// VST3 wrapper, for the few places where the wrapper trusts its input. The
// host asks the plug-in's component for its interfaces; the wrapper lets the
// processor answer first (the framework's VST3 client extensions), and for
// the component interface (IComponent, with IPluginBase and FUnknown) and the
// audio processor interface the processor answers with this layer, which
// forwards every call to the wrapper's component except where it checks first:
//  - setState reads the whole stream and refuses (kResultFalse, nothing
//    loaded, the plug-in's state as it was) a blob whose wrapper trailer is
//    damaged (state/WrapperTrailer.h); the wrapper would read out of bounds.
//    A blob whose trailer holds private data the wrapper's reader must not
//    be given (its counts would hold the host for minutes or take its
//    memory) goes to the wrapper as the plug-in's own part alone: the
//    plug-in loads what it can of that, the framework's part (the bypass
//    state) is dropped, and the answer is kResultFalse, which is how a host
//    hears that a state was not taken as it came. A blob the wrapper hands
//    on is answered by what the plug-in did with its part: kResultOk only
//    when the plug-in took that part whole (noteStateLoad); one it refused
//    (cut short, not its own) or took only part of, or a blob with no part
//    for the plug-in at all, is answered kResultFalse.
//  - setState is a host state call that starts a load (GuardedController.h):
//    what the plug-in would tell the host meanwhile waits until the load is
//    over, once the controller's setComponentState has returned.
//  - setupProcessing refuses (kInvalidArgument, the wrapper not asked, the
//    last setup kept) a maximum block size below one sample, and hands the
//    wrapper at most kMaxPreparedBlock for a larger one: the wrapper sizes
//    its buffers with it (nothing at 0, an allocation that fails at
//    2^31 - 1). Longer blocks are played in pieces, as below.
//  - process plays a block longer than the maximum the host prepared for
//    (setupProcessing, which the wrapper passes on as the processor's block
//    size) as consecutive pieces of at most that length; the wrapper's
//    buffers are sized for the maximum and it would write past them.
//  - getLatencySamples answers the latency the host was last told from an
//    atomic (LayerSlot::latencySamples): the host asks on threads of its
//    own, while the framework's figure is a plain int the message thread
//    writes when it reports a change.
//  - process leaves out a data event (system exclusive) without bytes or
//    whose size is more than a MIDI message can hold: the wrapper copies as
//    many bytes as the size says (a size of -1 from a host that misread a
//    message is four gigabytes) and would write past its buffers. The
//    block's other events reach the wrapper as they came.
// Every other interface (connection point, unit info) is the wrapper's own,
// and asking any of them for the component gives this layer again: one layer
// per component while the host holds it.
//
// The wrapper's component is found through the processor's play head, which
// the wrapper sets to itself when it creates the processor; outside the VST3
// wrapper (the Standalone, the tests) nothing asks.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace wrapperguard {

// The most samples a block the wrapper is prepared for, whatever maximum the
// host asks for: a host block longer than this is played in pieces.
inline constexpr int32_t kMaxPreparedBlock = 1 << 16;

// What the plug-in did with the last state the wrapper handed it.
enum class StateLoad { notAsked, takenWhole, notTakenWhole };

// The live layer of one processor (not owning: the layer owns a reference to
// the wrapper's component, which owns the processor), and what the processor
// did with the state of the layer's setState call in progress.
struct LayerSlot {
    std::mutex lock;
    void* layer = nullptr;
    StateLoad stateLoad = StateLoad::notAsked;  // message thread
    // The latency the host was last told (LatencyReport), which the layer
    // answers getLatencySamples with: the host may ask on any thread, and the
    // framework's own figure is a plain int written by the report.
    std::atomic<int32_t> latencySamples{0};
};

// The processor's setStateInformation: what it did with the state it was
// given (taken whole, or refused or taken only in part).
inline void noteStateLoad(LayerSlot& slot, bool takenWhole) noexcept {
    slot.stateLoad = takenWhole ? StateLoad::takenWhole : StateLoad::notTakenWhole;
}

// VST3ClientExtensions::queryIAudioProcessor for the processor: the layer for
// the component and audio processor interfaces (one reference added), -1 for
// everything else.
int32_t queryComponent(juce::AudioProcessor& processor, LayerSlot& slot, const Steinberg::TUID iid, void** obj);

}  // namespace wrapperguard

#include "processor/GuardedComponent.h"

#include "processor/GuardedController.h"
#include "state/WrapperTrailer.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace wrapperguard {
namespace {

using namespace Steinberg;

// The wrapper refuses a stream larger than this too.
constexpr std::size_t kMaxStateBytes = 100u * 1024u * 1024u;

bool isComponentIid(const TUID iid) {
    return FUnknownPrivate::iidEqual(iid, Vst::IComponent_iid) || FUnknownPrivate::iidEqual(iid, IPluginBase_iid) ||
           FUnknownPrivate::iidEqual(iid, FUnknown_iid);
}

bool isAudioProcessorIid(const TUID iid) { return FUnknownPrivate::iidEqual(iid, Vst::IAudioProcessor_iid); }

// The framework's MIDI buffer holds a message of at most 65535 bytes; a
// system-exclusive message's data are that less its first and last byte.
constexpr uint32 kMaxDataEventBytes = 65533;

// A data event the wrapper may copy: it copies as many bytes as the event's
// size says, from its pointer, into a message of its own, so a size past
// what a message can hold (the size of a message a host misread, -1, is
// 4294967295 here) or a missing pointer would have it read and write past
// its buffers. Every other event is the wrapper's to judge.
bool isPlausible(const Vst::Event& e) {
    return e.type != Vst::Event::kDataEvent || (e.data.bytes != nullptr && e.data.size <= kMaxDataEventBytes);
}

bool allPlausible(Vst::IEventList& events) {
    Vst::Event e{};
    for (int32 i = 0, n = events.getEventCount(); i < n; ++i)
        if (events.getEvent(i, e) == kResultOk && !isPlausible(e)) return false;
    return true;
}

// The host's events as the wrapper may see them: implausible data events
// left out and, for one piece of a long block, only the events that fall in
// it, with offsets from the piece's start (the first piece also takes events
// before the block, the last those after it). Reads the host's list on every
// call: no copy, no allocation; the wrapper asks for the events in order,
// which a cursor answers without starting over.
class EventView final : public Vst::IEventList {
public:
    // The whole block, offsets as the host gave them.
    void set(Vst::IEventList* events) { set(events, 0, 0, true, true, false); }
    // One piece of a block: [start, end).
    void setPiece(Vst::IEventList* events, int32 start, int32 end, bool first, bool last) {
        set(events, start, end, first, last, true);
    }

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getEventCount() override {
        int32 count = 0;
        Vst::Event e{};
        for (int32 i = 0, n = events_->getEventCount(); i < n; ++i)
            if (events_->getEvent(i, e) == kResultOk && shown(e)) ++count;
        return count;
    }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& out) override {
        if (index < cursorIndex_) cursorIndex_ = cursorSource_ = 0;
        for (int32 i = cursorSource_, n = events_->getEventCount(); i < n; ++i) {
            if (events_->getEvent(i, out) != kResultOk || !shown(out)) continue;
            if (cursorIndex_++ == index) {
                cursorSource_ = i + 1;
                if (piece_) out.sampleOffset = std::clamp(out.sampleOffset - start_, 0, end_ - start_ - 1);
                return kResultOk;
            }
        }
        cursorIndex_ = cursorSource_ = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }

private:
    void set(Vst::IEventList* events, int32 start, int32 end, bool first, bool last, bool piece) {
        events_ = events;
        start_ = start;
        end_ = end;
        first_ = first;
        last_ = last;
        piece_ = piece;
        cursorIndex_ = cursorSource_ = 0;
    }

    bool shown(const Vst::Event& e) const {
        return isPlausible(e) && (!piece_ || ((e.sampleOffset >= start_ || first_) && (e.sampleOffset < end_ || last_)));
    }

    Vst::IEventList* events_ = nullptr;
    int32 start_ = 0, end_ = 0;
    bool first_ = false, last_ = false, piece_ = false;
    // The next event the wrapper will ask for, and where in the host's list to look for it.
    int32 cursorIndex_ = 0, cursorSource_ = 0;
};

// Plays a host block longer than the prepared maximum as consecutive pieces
// of at most that length: the wrapper sizes its buffers for the maximum at
// prepare and would write past them. Parameter changes go with the first
// piece (the wrapper applies each queue's last point for the whole block),
// events with the piece they fall in, and the transport advances with each
// piece. The channel pointers of the pieces live here, sized for kMaxBuses
// buses of kMaxChannels channels; a host layout beyond that gets silence.
class BlockSplitter {
public:
    static constexpr int32 kMaxBuses = 4;
    static constexpr int32 kMaxChannels = 16;

    tresult process(Vst::IAudioProcessor& inner, Vst::ProcessData& data, int32 limit) {
        if (data.numInputs > kMaxBuses || data.numOutputs > kMaxBuses || !fits(data.inputs, data.numInputs) ||
            !fits(data.outputs, data.numOutputs)) {
            silence(data);
            return kResultOk;
        }
        Vst::ProcessContext context{};
        tresult result = kResultOk;
        for (int32 start = 0; start < data.numSamples; start += limit) {
            const int32 n = std::min(limit, data.numSamples - start);
            Vst::ProcessData piece = data;
            piece.numSamples = n;
            const bool doubles = data.symbolicSampleSize == Vst::kSample64;
            piece.inputs = shifted(data.inputs, data.numInputs, start, doubles, inputs_, inputPointers_);
            piece.outputs = shifted(data.outputs, data.numOutputs, start, doubles, outputs_, outputPointers_);
            if (start > 0) piece.inputParameterChanges = nullptr;
            if (data.inputEvents != nullptr) {
                events_.setPiece(data.inputEvents, start, start + n, start == 0, start + n >= data.numSamples);
                piece.inputEvents = &events_;
            }
            if (data.processContext != nullptr) {
                context = advanced(*data.processContext, start);
                piece.processContext = &context;
            }
            result = inner.process(piece);
            if (result != kResultOk) break;
        }
        return result;
    }

private:
    static bool fits(const Vst::AudioBusBuffers* buses, int32 count) {
        for (int32 b = 0; b < count; ++b)
            if (buses[b].numChannels > kMaxChannels) return false;
        return buses != nullptr || count == 0;
    }

    static void silence(Vst::ProcessData& data) {
        for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c) {
                if (data.symbolicSampleSize == Vst::kSample64) {
                    if (auto* out = data.outputs[b].channelBuffers64; out != nullptr && out[c] != nullptr)
                        std::fill_n(out[c], data.numSamples, 0.0);
                } else if (auto* out = data.outputs[b].channelBuffers32; out != nullptr && out[c] != nullptr) {
                    std::fill_n(out[c], data.numSamples, 0.0f);
                }
            }
    }

    // The buses with every channel pointer moved on by start samples (the
    // pointers are a union of the two sample sizes: the block's size says
    // which one is in use).
    template <class Pointers>
    static Vst::AudioBusBuffers* shifted(const Vst::AudioBusBuffers* buses, int32 count, int32 start, bool doubles,
                                         std::array<Vst::AudioBusBuffers, kMaxBuses>& out, Pointers& pointers) {
        if (buses == nullptr) return nullptr;
        for (int32 b = 0; b < count; ++b) {
            Vst::AudioBusBuffers& bus = out[static_cast<size_t>(b)];
            bus = buses[b];
            auto& ours = pointers[static_cast<size_t>(b)];
            if (doubles) {
                if (buses[b].channelBuffers64 == nullptr) continue;
                for (int32 c = 0; c < bus.numChannels; ++c) {
                    double* p = buses[b].channelBuffers64[c];
                    ours.f64[static_cast<size_t>(c)] = p != nullptr ? p + start : nullptr;
                }
                bus.channelBuffers64 = ours.f64.data();
            } else {
                if (buses[b].channelBuffers32 == nullptr) continue;
                for (int32 c = 0; c < bus.numChannels; ++c) {
                    float* p = buses[b].channelBuffers32[c];
                    ours.f32[static_cast<size_t>(c)] = p != nullptr ? p + start : nullptr;
                }
                bus.channelBuffers32 = ours.f32.data();
            }
        }
        return out.data();
    }

    static Vst::ProcessContext advanced(const Vst::ProcessContext& context, int32 samples) {
        Vst::ProcessContext c = context;
        c.projectTimeSamples += samples;
        if ((c.state & Vst::ProcessContext::kContTimeValid) != 0) c.continousTimeSamples += samples;
        if ((c.state & Vst::ProcessContext::kProjectTimeMusicValid) != 0 &&
            (c.state & Vst::ProcessContext::kTempoValid) != 0 && c.sampleRate > 0.0)
            c.projectTimeMusic += samples / c.sampleRate * c.tempo / 60.0;
        return c;
    }

    struct BusPointers {
        std::array<float*, kMaxChannels> f32{};
        std::array<double*, kMaxChannels> f64{};
    };
    std::array<Vst::AudioBusBuffers, kMaxBuses> inputs_{}, outputs_{};
    std::array<BusPointers, kMaxBuses> inputPointers_{}, outputPointers_{};
    EventView events_;
};

// The whole stream from its start, or false when it cannot be read or is too long.
bool readWhole(IBStream* stream, std::vector<char>& bytes) {
    if (stream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultTrue) return false;
    char chunk[4096];
    for (;;) {
        int32 got = 0;
        const tresult status = stream->read(chunk, static_cast<int32>(sizeof(chunk)), &got);
        if (got <= 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxStateBytes) return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (status != kResultTrue) break;
    }
    return true;
}

// A read-only stream over bytes held by the caller, for the wrapper's state
// reader; it lives on the caller's stack for one call.
class BytesStream final : public IBStream {
public:
    BytesStream(const char* bytes, std::size_t size) : bytes_(bytes), size_(static_cast<int64>(size)) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IBStream_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = static_cast<IBStream*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        const int64 n = std::clamp<int64>(numBytes, 0, size_ - at_);
        if (n > 0) std::memcpy(buffer, bytes_ + at_, static_cast<std::size_t>(n));
        at_ += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
        return kResultTrue;
    }
    tresult PLUGIN_API write(void*, int32, int32* numBytesWritten) override {
        if (numBytesWritten != nullptr) *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        if (mode != kIBSeekSet && mode != kIBSeekCur && mode != kIBSeekEnd) return kInvalidArgument;
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? at_ : size_;
        at_ = pos <= -base ? 0 : pos >= size_ - base ? size_ : base + pos;
        if (result != nullptr) *result = at_;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos == nullptr) return kInvalidArgument;
        *pos = at_;
        return kResultTrue;
    }

private:
    const char* bytes_;
    int64 size_;
    int64 at_ = 0;
};

class Layer final : public Vst::IComponent, public Vst::IAudioProcessor {
public:
    Layer(Vst::IComponent* inner, Vst::IAudioProcessor* audio, juce::AudioProcessor& processor, LayerSlot& slot)
        : inner_(inner), audio_(audio), processor_(processor), slot_(slot) {
        inner_->addRef();
    }
    ~Layer() { inner_->release(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (isComponentIid(iid)) {
            addRef();
            *obj = static_cast<Vst::IComponent*>(this);
            return kResultOk;
        }
        if (isAudioProcessorIid(iid)) {
            addRef();
            *obj = static_cast<Vst::IAudioProcessor*>(this);
            return kResultOk;
        }
        return inner_->queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override {
        // The slot's lock orders the last release against a query handing the
        // layer out again.
        std::unique_lock<std::mutex> hold(slot_.lock);
        const uint32 left = --refs_;
        if (left == 0) {
            if (slot_.layer == this) slot_.layer = nullptr;
            hold.unlock();
            delete this;
        }
        return left;
    }

    tresult PLUGIN_API initialize(FUnknown* context) override { return inner_->initialize(context); }
    tresult PLUGIN_API terminate() override { return inner_->terminate(); }
    tresult PLUGIN_API getControllerClassId(TUID classId) override { return inner_->getControllerClassId(classId); }
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override { return inner_->setIoMode(mode); }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override {
        return inner_->getBusCount(type, dir);
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override {
        return inner_->getBusInfo(type, dir, index, bus);
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& in, Vst::RoutingInfo& out) override {
        return inner_->getRoutingInfo(in, out);
    }
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override {
        return inner_->activateBus(type, dir, index, state);
    }
    tresult PLUGIN_API setActive(TBool state) override { return inner_->setActive(state); }
    tresult PLUGIN_API getState(IBStream* state) override { return inner_->getState(state); }

    // The wrapper seeks the stream back to its start itself before it reads.
    // A host state call, which starts a load that the controller's
    // setComponentState ends: the plug-in's notices to the host wait for it.
    tresult PLUGIN_API setState(IBStream* state) override {
        if (state == nullptr) return kInvalidArgument;
        const StateCallScope scope(StateCall::componentSetState);
        std::vector<char> bytes;
        if (!readWhole(state, bytes)) return kResultFalse;
        const pluginstate::TrailerCheck check = pluginstate::checkWrapperTrailer(bytes.data(), bytes.size());
        switch (check.trailer) {
        case pluginstate::WrapperTrailer::none:
        case pluginstate::WrapperTrailer::sound: {
            // The wrapper answers kResultTrue whatever the plug-in did with
            // its part; the plug-in's own account decides.
            slot_.stateLoad = StateLoad::notAsked;
            const tresult answer = inner_->setState(state);
            if (answer != kResultOk) return answer;
            return slot_.stateLoad == StateLoad::takenWhole ? kResultOk : kResultFalse;
        }
        case pluginstate::WrapperTrailer::unreadable: {
            // The plug-in's own part, without a trailer, which the wrapper
            // hands to the plug-in whole; the framework's part is dropped,
            // and the answer says the state was not taken as it came.
            BytesStream pluginPart(bytes.data(), check.pluginBytes);
            inner_->setState(&pluginPart);
            return kResultFalse;
        }
        case pluginstate::WrapperTrailer::damaged:
            break;
        }
        return kResultFalse;
    }

    // The audio processor: the wrapper's, with a block longer than the
    // prepared maximum played in pieces.
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Vst::SpeakerArrangement* outputs, int32 numOuts) override {
        return audio_->setBusArrangements(inputs, numIns, outputs, numOuts);
    }
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override {
        return audio_->getBusArrangement(dir, index, arr);
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override { return audio_->canProcessSampleSize(size); }
    uint32 PLUGIN_API getLatencySamples() override {
        return static_cast<uint32>(std::max(0, slot_.latencySamples.load(std::memory_order_acquire)));
    }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override {
        if (setup.maxSamplesPerBlock < 1) return kInvalidArgument;
        Vst::ProcessSetup bounded = setup;
        bounded.maxSamplesPerBlock = std::min(setup.maxSamplesPerBlock, kMaxPreparedBlock);
        return audio_->setupProcessing(bounded);
    }
    tresult PLUGIN_API setProcessing(TBool state) override { return audio_->setProcessing(state); }
    tresult PLUGIN_API process(Vst::ProcessData& data) override {
        // The wrapper sizes its buffers with the processor's block size,
        // which it sets to the host's maximum at every setup (however the
        // host reached the wrapper's setupProcessing).
        const int32 limit = processor_.getBlockSize();
        if (limit > 0 && data.numSamples > limit) return splitter_.process(*audio_, data, limit);
        if (data.inputEvents == nullptr || allPlausible(*data.inputEvents)) return audio_->process(data);
        Vst::ProcessData checked = data;
        events_.set(data.inputEvents);
        checked.inputEvents = &events_;
        return audio_->process(checked);
    }
    uint32 PLUGIN_API getTailSamples() override { return audio_->getTailSamples(); }

private:
    Vst::IComponent* inner_;
    Vst::IAudioProcessor* audio_;  // the same object as inner_
    juce::AudioProcessor& processor_;
    LayerSlot& slot_;
    BlockSplitter splitter_;
    EventView events_;
    std::atomic<uint32> refs_{1};
};

}  // namespace

int32_t queryComponent(juce::AudioProcessor& processor, LayerSlot& slot, const TUID iid, void** obj) {
    *obj = nullptr;
    if (!isComponentIid(iid) && !isAudioProcessorIid(iid)) return -1;
    // The wrapper's component is the processor's play head (the only class
    // that is both), and its audio processor too.
    auto* inner = dynamic_cast<Vst::IComponent*>(processor.getPlayHead());
    auto* audio = dynamic_cast<Vst::IAudioProcessor*>(processor.getPlayHead());
    if (inner == nullptr || audio == nullptr) return -1;
    const std::lock_guard<std::mutex> hold(slot.lock);
    auto* layer = static_cast<Layer*>(slot.layer);
    if (layer != nullptr) {
        layer->addRef();
    } else {
        layer = new Layer(inner, audio, processor, slot);
        slot.layer = layer;
    }
    if (isAudioProcessorIid(iid))
        *obj = static_cast<Vst::IAudioProcessor*>(layer);
    else
        *obj = static_cast<Vst::IComponent*>(layer);
    return kResultOk;
}

}  // namespace wrapperguard

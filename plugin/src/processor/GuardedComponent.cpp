#include "processor/GuardedComponent.h"

#include "state/WrapperTrailer.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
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

class Layer final : public Vst::IComponent {
public:
    Layer(Vst::IComponent* inner, LayerSlot& slot) : inner_(inner), slot_(slot) { inner_->addRef(); }
    ~Layer() { inner_->release(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (isComponentIid(iid)) {
            addRef();
            *obj = static_cast<Vst::IComponent*>(this);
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
    tresult PLUGIN_API setState(IBStream* state) override {
        if (state == nullptr) return kInvalidArgument;
        std::vector<char> bytes;
        if (!readWhole(state, bytes)) return kResultFalse;
        if (pluginstate::checkWrapperTrailer(bytes.data(), bytes.size()) == pluginstate::WrapperTrailer::damaged)
            return kResultFalse;
        return inner_->setState(state);
    }

private:
    Vst::IComponent* inner_;
    LayerSlot& slot_;
    std::atomic<uint32> refs_{1};
};

}  // namespace

int32_t queryComponent(juce::AudioProcessor& processor, LayerSlot& slot, const TUID iid, void** obj) {
    *obj = nullptr;
    if (!isComponentIid(iid)) return -1;
    // The wrapper's component is the processor's play head (the only class
    // that is both).
    auto* inner = dynamic_cast<Vst::IComponent*>(processor.getPlayHead());
    if (inner == nullptr) return -1;
    const std::lock_guard<std::mutex> hold(slot.lock);
    auto* layer = static_cast<Layer*>(slot.layer);
    if (layer != nullptr) {
        layer->addRef();
    } else {
        layer = new Layer(inner, slot);
        slot.layer = layer;
    }
    *obj = static_cast<Vst::IComponent*>(layer);
    return kResultOk;
}

}  // namespace wrapperguard

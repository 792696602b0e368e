#include "processor/GuardedController.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace wrapperguard {
namespace {

using namespace Steinberg;

bool is(const TUID a, const TUID b) { return FUnknownPrivate::iidEqual(a, b); }

class HostNotices;

// The host's load in progress (any thread), and the notices waiting for it
// to end. A load runs while one of its state calls is inside the plug-in,
// and from a component's setState until the controller's setComponentState
// that a host makes next to bring the controller up to the component's new
// state: a host holds its lock from the one to the other, and a notice from
// the plug-in's own message thread in between (a latency worked out by a
// block the host played meanwhile, a restart held by the first call) would
// reach it there. A host that leaves the controller's call out has gone on
// once it calls its controller otherwise (hostWentOn).
struct Gate {
    std::mutex lock;
    int calls = 0;
    int componentStatesUnmatched = 0;
    std::atomic<bool> anyUnmatched{false};  // componentStatesUnmatched > 0, read without the lock
    std::vector<std::weak_ptr<HostNotices>> waiting;

    bool loadRunning() const { return calls > 0 || componentStatesUnmatched > 0; }
};

Gate& gate() {
    static Gate g;
    return g;
}

// Hands what waited to the message thread when no load runs any more; gate
// lock not held.
void postWaitingUnlessLoading();
void hostWentOn();

// What the plug-in tells one host handler, and what of it waits.
class HostNotices : public std::enable_shared_from_this<HostNotices> {
public:
    enum class Edit { begin, perform, end };

    explicit HostNotices(Vst::IComponentHandler* host) : host_(host) {
        host_->addRef();
        void* obj = nullptr;
        if (host_->queryInterface(Vst::IComponentHandler2_iid, &obj) == kResultOk)
            host2_ = static_cast<Vst::IComponentHandler2*>(obj);
    }
    ~HostNotices() { detach(); }
    HostNotices(const HostNotices&) = delete;
    HostNotices& operator=(const HostNotices&) = delete;

    bool hostHasHandler2() {
        const std::lock_guard<std::mutex> hold(lock_);
        return host2_ != nullptr;
    }

    // The host's handler, for the interfaces this layer leaves alone.
    tresult queryHost(const TUID iid, void** obj) {
        Hosts h = hosts();
        const tresult r = h.one != nullptr ? h.one->queryInterface(iid, obj) : kNoInterface;
        h.release();
        if (r != kResultOk) *obj = nullptr;
        return r;
    }

    // The handler is no longer the controller's: nothing more reaches it.
    void detach() {
        const std::lock_guard<std::mutex> hold(lock_);
        if (host2_ != nullptr) host2_->release();
        if (host_ != nullptr) host_->release();
        host_ = nullptr;
        host2_ = nullptr;
        restartFlags_ = 0;
        open_.clear();
        heldEnds_.clear();
    }

    // An edit made while a load runs, on whatever thread, is the load's
    // doing (the framework's controller following the loaded values, or the
    // editor showing them), not a player's: the host hears the values
    // changed, never an edit that would mark its preset modified. Only the
    // end of a gesture the host heard begin waits for the load's end: the
    // host would otherwise hold the parameter as touched for good.
    tresult edit(Edit kind, Vst::ParamID id, Vst::ParamValue value) {
        if (loadRunning()) {
            if (kind == Edit::perform) holdRestart(Vst::kParamValuesChanged);
            if (kind == Edit::end && closeGesture(id)) holdEnd(id);
            return kResultOk;
        }
        deliver();
        if (kind == Edit::begin) openGesture(id);
        if (kind == Edit::end) closeGesture(id);
        Hosts h = hosts();
        tresult r = kResultFalse;
        if (h.one != nullptr) r = send(*h.one, kind, id, value);
        h.release();
        return r;
    }

    tresult restart(int32 flags) {
        if (loadRunning()) {
            holdRestart(flags);
            return kResultOk;
        }
        deliver();
        Hosts h = hosts();
        const tresult r = h.one != nullptr ? h.one->restartComponent(flags) : kResultFalse;
        h.release();
        return r;
    }

    // The dirty flag a load raises says nothing the host does not know: a
    // load is not an edit. Dropped while one runs.
    tresult setDirty(TBool state) {
        if (loadRunning()) return kResultOk;
        deliver();
        Hosts h = hosts();
        const tresult r = h.two != nullptr ? h.two->setDirty(state) : kResultFalse;
        h.release();
        return r;
    }

    // Calls of the second handler interface that have no place inside a
    // load: refused there, otherwise made at once.
    template <class Call>
    tresult outsideStateCalls(Call call) {
        if (loadRunning()) return kResultFalse;
        deliver();
        Hosts h = hosts();
        const tresult r = h.two != nullptr ? call(*h.two) : kResultFalse;
        h.release();
        return r;
    }

    // What waited while a load ran: the gestures' ends, then the restart
    // flags gathered. Message thread, no load running.
    void deliver() {
        int32 flags = 0;
        std::vector<Vst::ParamID> ends;
        Hosts h;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            flags = std::exchange(restartFlags_, 0);
            ends.swap(heldEnds_);
            if (flags == 0 && ends.empty()) return;
            h = hostsLocked();
        }
        if (h.one != nullptr) {
            for (const Vst::ParamID id : ends) h.one->endEdit(id);
            if (flags != 0) h.one->restartComponent(flags);
        }
        h.release();
    }

    // Posts the delivery to the message thread (after a load ended).
    void post() {
        juce::MessageManager::callAsync([weak = weak_from_this()] {
            if (const std::shared_ptr<HostNotices> self = weak.lock()) self->deliverUnlessLoading();
        });
    }

private:
    // The host's handlers, each with a reference held for one call.
    struct Hosts {
        Vst::IComponentHandler* one = nullptr;
        Vst::IComponentHandler2* two = nullptr;
        void release() {
            if (one != nullptr) one->release();
            if (two != nullptr) two->release();
            one = nullptr;
            two = nullptr;
        }
    };

    static bool loadRunning() {
        const std::lock_guard<std::mutex> hold(gate().lock);
        return gate().loadRunning();
    }

    static tresult send(Vst::IComponentHandler& host, Edit kind, Vst::ParamID id, Vst::ParamValue value) {
        switch (kind) {
            case Edit::begin: return host.beginEdit(id);
            case Edit::perform: return host.performEdit(id, value);
            case Edit::end: return host.endEdit(id);
        }
        return kResultFalse;
    }

    Hosts hosts() {
        const std::lock_guard<std::mutex> hold(lock_);
        return hostsLocked();
    }
    Hosts hostsLocked() {
        Hosts h{host_, host2_};
        if (h.one != nullptr) h.one->addRef();
        if (h.two != nullptr) h.two->addRef();
        return h;
    }

    // The gestures whose beginning the host heard and whose end it has not.
    void openGesture(Vst::ParamID id) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (std::find(open_.begin(), open_.end(), id) == open_.end()) open_.push_back(id);
    }
    // Whether the gesture was open.
    bool closeGesture(Vst::ParamID id) {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto at = std::find(open_.begin(), open_.end(), id);
        if (at == open_.end()) return false;
        open_.erase(at);
        return true;
    }
    void holdEnd(Vst::ParamID id) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            heldEnds_.push_back(id);
        }
        deliverLater();
    }

    void holdRestart(int32 flags) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            restartFlags_ |= flags;
        }
        deliverLater();
    }

    // Delivery once no load runs: queued for the end of the load, or posted
    // now when that has already come.
    void deliverLater() {
        {
            const std::lock_guard<std::mutex> hold(gate().lock);
            if (gate().loadRunning()) {
                gate().waiting.push_back(weak_from_this());
                return;
            }
        }
        post();
    }

    void deliverUnlessLoading() {
        {
            const std::lock_guard<std::mutex> hold(gate().lock);
            if (gate().loadRunning()) {
                gate().waiting.push_back(weak_from_this());
                return;
            }
        }
        deliver();
    }

    std::mutex lock_;
    Vst::IComponentHandler* host_ = nullptr;
    Vst::IComponentHandler2* host2_ = nullptr;
    int32 restartFlags_ = 0;
    std::vector<Vst::ParamID> open_, heldEnds_;
};

// The component handler the framework's controller is given: the host's,
// through HostNotices.
class HandlerLayer final : public Vst::IComponentHandler, public Vst::IComponentHandler2 {
public:
    explicit HandlerLayer(Vst::IComponentHandler* host) : notices_(std::make_shared<HostNotices>(host)) {}
    HandlerLayer(const HandlerLayer&) = delete;
    HandlerLayer& operator=(const HandlerLayer&) = delete;

    void detach() { notices_->detach(); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, Vst::IComponentHandler_iid) || is(iid, FUnknown_iid)) {
            addRef();
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        if (is(iid, Vst::IComponentHandler2_iid)) {
            if (!notices_->hostHasHandler2()) {
                *obj = nullptr;
                return kNoInterface;
            }
            addRef();
            *obj = static_cast<Vst::IComponentHandler2*>(this);
            return kResultOk;
        }
        return notices_->queryHost(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return notices_->edit(HostNotices::Edit::begin, id, 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override {
        return notices_->edit(HostNotices::Edit::perform, id, value);
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return notices_->edit(HostNotices::Edit::end, id, 0.0); }
    tresult PLUGIN_API restartComponent(int32 flags) override { return notices_->restart(flags); }

    tresult PLUGIN_API setDirty(TBool state) override { return notices_->setDirty(state); }
    tresult PLUGIN_API requestOpenEditor(FIDString name) override {
        return notices_->outsideStateCalls([name](Vst::IComponentHandler2& h) { return h.requestOpenEditor(name); });
    }
    tresult PLUGIN_API startGroupEdit() override {
        return notices_->outsideStateCalls([](Vst::IComponentHandler2& h) { return h.startGroupEdit(); });
    }
    tresult PLUGIN_API finishGroupEdit() override {
        return notices_->outsideStateCalls([](Vst::IComponentHandler2& h) { return h.finishGroupEdit(); });
    }

private:
    ~HandlerLayer() = default;

    std::shared_ptr<HostNotices> notices_;
    std::atomic<uint32> refs_{1};
};

// The framework's edit controller as the host sees it.
class ControllerLayer final : public Vst::IEditController {
public:
    // Takes the reference it is given.
    explicit ControllerLayer(Vst::IEditController* inner) : inner_(inner) {}
    ControllerLayer(const ControllerLayer&) = delete;
    ControllerLayer& operator=(const ControllerLayer&) = delete;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, Vst::IEditController_iid) || is(iid, IPluginBase_iid) || is(iid, FUnknown_iid)) {
            addRef();
            *obj = static_cast<Vst::IEditController*>(this);
            return kResultOk;
        }
        return inner_->queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    tresult PLUGIN_API initialize(FUnknown* context) override { return inner_->initialize(context); }
    tresult PLUGIN_API terminate() override {
        dropHandler();
        return inner_->terminate();
    }

    // The framework's controller copies every value of its processor, which
    // has just taken the component's state, and then answers with its base
    // class's kNotImplemented. A host reads that as a controller that did
    // not follow the state: Ardour then leaves its own copy of the values
    // as it was, learns them only from the values-changed restart that
    // comes after its load, and takes that for a player's change that
    // marks the loaded preset modified. A controller that holds its
    // processor's parameters did follow the state, and says so.
    tresult PLUGIN_API setComponentState(IBStream* state) override {
        const StateCallScope scope(StateCall::controllerSetComponentState);
        const tresult answer = inner_->setComponentState(state);
        if (answer == kNotImplemented && inner_->getParameterCount() > 0) return kResultOk;
        return answer;
    }
    tresult PLUGIN_API setState(IBStream* state) override {
        const StateCallScope scope(StateCall::controllerSetState);
        return inner_->setState(state);
    }
    // Every other call of the host's tells that it went on from a load.
    tresult PLUGIN_API getState(IBStream* state) override {
        hostWentOn();
        return inner_->getState(state);
    }
    int32 PLUGIN_API getParameterCount() override {
        hostWentOn();
        return inner_->getParameterCount();
    }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override {
        hostWentOn();
        return inner_->getParameterInfo(index, info);
    }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override {
        hostWentOn();
        return inner_->getParamStringByValue(id, value, text);
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override {
        hostWentOn();
        return inner_->getParamValueByString(id, text, value);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) override {
        hostWentOn();
        return inner_->normalizedParamToPlain(id, value);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue value) override {
        hostWentOn();
        return inner_->plainParamToNormalized(id, value);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override {
        hostWentOn();
        return inner_->getParamNormalized(id);
    }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override {
        hostWentOn();
        return inner_->setParamNormalized(id, value);
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override {
        hostWentOn();
        dropHandler();
        if (handler == nullptr) return inner_->setComponentHandler(nullptr);
        handler_ = new HandlerLayer(handler);
        return inner_->setComponentHandler(handler_);
    }
    IPlugView* PLUGIN_API createView(FIDString name) override {
        hostWentOn();
        return inner_->createView(name);
    }

private:
    ~ControllerLayer() {
        dropHandler();
        inner_->release();
    }

    // The handler layer given before, cut off from the host (the framework's
    // controller may hold it a while longer).
    void dropHandler() {
        if (handler_ == nullptr) return;
        handler_->detach();
        handler_->release();
        handler_ = nullptr;
    }

    Vst::IEditController* inner_;
    HandlerLayer* handler_ = nullptr;
    std::atomic<uint32> refs_{1};
};

class FactoryLayer;

// The one factory layer while the host holds it.
std::mutex gFactoryLock;
FactoryLayer* gFactory = nullptr;

class FactoryLayer final : public IPluginFactory3 {
public:
    // Takes the reference it is given.
    explicit FactoryLayer(IPluginFactory* inner) : inner_(inner) {
        void* obj = nullptr;
        if (inner_->queryInterface(IPluginFactory2_iid, &obj) == kResultOk) inner2_ = static_cast<IPluginFactory2*>(obj);
        if (inner_->queryInterface(IPluginFactory3_iid, &obj) == kResultOk) inner3_ = static_cast<IPluginFactory3*>(obj);
    }
    FactoryLayer(const FactoryLayer&) = delete;
    FactoryLayer& operator=(const FactoryLayer&) = delete;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        const bool mine = is(iid, IPluginFactory_iid) || is(iid, FUnknown_iid) ||
                          (is(iid, IPluginFactory2_iid) && inner2_ != nullptr) ||
                          (is(iid, IPluginFactory3_iid) && inner3_ != nullptr);
        if (!mine) {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs_; }
    uint32 PLUGIN_API release() override {
        std::unique_lock<std::mutex> hold(gFactoryLock);
        const uint32 left = --refs_;
        if (left == 0) {
            if (gFactory == this) gFactory = nullptr;
            hold.unlock();
            delete this;
        }
        return left;
    }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return inner_->getFactoryInfo(info); }
    int32 PLUGIN_API countClasses() override { return inner_->countClasses(); }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override { return inner_->getClassInfo(index, info); }
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        return inner2_ != nullptr ? inner2_->getClassInfo2(index, info) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        return inner3_ != nullptr ? inner3_->getClassInfoUnicode(index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext(FUnknown* context) override {
        return inner3_ != nullptr ? inner3_->setHostContext(context) : kNotImplemented;
    }

    // An instance that is an edit controller goes to the host behind the
    // controller layer; any other as it was made.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        void* made = nullptr;
        const tresult r = inner_->createInstance(cid, iid, &made);
        if (r != kResultOk || made == nullptr) return r;
        // Every interface pointer is one to an FUnknown.
        auto* unknown = static_cast<FUnknown*>(made);
        void* controller = nullptr;
        if (unknown->queryInterface(Vst::IEditController_iid, &controller) != kResultOk || controller == nullptr) {
            *obj = made;
            return r;
        }
        unknown->release();
        auto* layer = new ControllerLayer(static_cast<Vst::IEditController*>(controller));
        TUID wanted;
        std::memcpy(wanted, iid, sizeof(TUID));
        const tresult answer = layer->queryInterface(wanted, obj);
        layer->release();
        return answer;
    }

private:
    ~FactoryLayer() {
        if (inner3_ != nullptr) inner3_->release();
        if (inner2_ != nullptr) inner2_->release();
        inner_->release();
    }

    IPluginFactory* inner_;
    IPluginFactory2* inner2_ = nullptr;
    IPluginFactory3* inner3_ = nullptr;
    std::atomic<uint32> refs_{1};
};

}  // namespace

namespace {

void postWaitingUnlessLoading() {
    std::vector<std::weak_ptr<HostNotices>> waiting;
    {
        const std::lock_guard<std::mutex> hold(gate().lock);
        if (!gate().loadRunning()) waiting.swap(gate().waiting);
    }
    for (const std::weak_ptr<HostNotices>& w : waiting)
        if (const std::shared_ptr<HostNotices> notices = w.lock()) notices->post();
}

// The host called its controller otherwise than with a state: a component's
// setState that no setComponentState followed ends its load here.
void hostWentOn() {
    if (!gate().anyUnmatched.load(std::memory_order_acquire)) return;
    {
        const std::lock_guard<std::mutex> hold(gate().lock);
        gate().componentStatesUnmatched = 0;
        gate().anyUnmatched.store(false, std::memory_order_release);
    }
    postWaitingUnlessLoading();
}

}  // namespace

StateCallScope::StateCallScope(StateCall call) : call_(call) {
    const std::lock_guard<std::mutex> hold(gate().lock);
    ++gate().calls;
}

StateCallScope::~StateCallScope() {
    {
        const std::lock_guard<std::mutex> hold(gate().lock);
        Gate& g = gate();
        --g.calls;
        if (call_ == StateCall::componentSetState)
            ++g.componentStatesUnmatched;
        else if (call_ == StateCall::controllerSetComponentState && g.componentStatesUnmatched > 0)
            --g.componentStatesUnmatched;
        g.anyUnmatched.store(g.componentStatesUnmatched > 0, std::memory_order_release);
    }
    postWaitingUnlessLoading();
}

IPluginFactory* guardedFactory(IPluginFactory* (*frameworkEntry)()) {
    const std::lock_guard<std::mutex> hold(gFactoryLock);
    if (gFactory != nullptr) {
        gFactory->addRef();
        return gFactory;
    }
    IPluginFactory* inner = frameworkEntry();
    if (inner == nullptr) return nullptr;
    gFactory = new FactoryLayer(inner);
    return gFactory;
}

}  // namespace wrapperguard

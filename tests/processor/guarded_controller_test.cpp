// The factory and controller layer in front of the framework's VST3 wrapper,
// over stand-ins for the framework's factory and edit controller. The
// stand-in controller calls its component handler inside its state calls as
// the framework's may (its setComponentState restarts the host at once); the
// host's handler records what reaches it, and whether that happened inside
// one of its state calls, where a host holding a lock around them would wait
// for itself for good.
#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "processor/GuardedController.h"
#include "support/juce_environment.h"
#include "support/wait_limits.h"

namespace guarded_controller_test {

namespace {

using namespace Steinberg;

bool is(const TUID a, const TUID b) { return FUnknownPrivate::iidEqual(a, b); }

// Reference counting of the stand-ins, which delete themselves.
#define COUNTED_REFS                                       \
    uint32 PLUGIN_API addRef() override { return ++refs; } \
    uint32 PLUGIN_API release() override {                 \
        const uint32 left = --refs;                        \
        if (left == 0) delete this;                        \
        return left;                                       \
    }                                                      \
    std::atomic<uint32> refs{1};

// The framework's edit controller as far as the layer reaches it.
class FrameworkController final : public Vst::IEditController {
public:
    // What it does with its handler inside setComponentState and setState.
    static inline std::function<void(Vst::IComponentHandler&)> insideStateCall;
    // Its answer to setComponentState, and how many parameters it holds (the
    // framework's holds its processor's once connected to it).
    static inline tresult componentStateAnswer = kResultOk;
    static inline int32 parameters = 0;
    static inline FrameworkController* last = nullptr;

    FrameworkController() { last = this; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, Vst::IEditController_iid) || is(iid, IPluginBase_iid) || is(iid, FUnknown_iid)) {
            addRef();
            *obj = static_cast<Vst::IEditController*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    COUNTED_REFS

    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return setComponentHandler(nullptr); }
    // As the framework's: the values first, then the host is told at once.
    tresult PLUGIN_API setComponentState(IBStream*) override {
        if (handler != nullptr) {
            if (insideStateCall) insideStateCall(*handler);
            handler->restartComponent(Vst::kParamValuesChanged);
        }
        return componentStateAnswer;
    }
    tresult PLUGIN_API setState(IBStream*) override {
        if (handler != nullptr && insideStateCall) insideStateCall(*handler);
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return parameters; }
    tresult PLUGIN_API getParameterInfo(int32, Vst::ParameterInfo&) override { return kResultFalse; }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID, Vst::ParamValue, Vst::String128) override {
        return kResultFalse;
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override {
        return kResultFalse;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID) override { return 0.0; }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* h) override {
        if (h != nullptr) h->addRef();
        if (handler != nullptr) handler->release();
        handler = h;
        return kResultOk;
    }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

    Vst::IComponentHandler* handler = nullptr;

private:
    ~FrameworkController() {
        if (handler != nullptr) handler->release();
        if (last == this) last = nullptr;
    }
};

// Any instance that is not an edit controller.
class Plain final : public FUnknown {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, FUnknown_iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    COUNTED_REFS
};

// The framework's factory: class "C" is its component, "E" its controller.
class FrameworkFactory final : public IPluginFactory {
public:
    static inline int alive = 0;
    FrameworkFactory() { ++alive; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, IPluginFactory_iid) || is(iid, FUnknown_iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    COUNTED_REFS

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo*) override { return kResultOk; }
    int32 PLUGIN_API countClasses() override { return 2; }
    tresult PLUGIN_API getClassInfo(int32, PClassInfo*) override { return kResultOk; }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        FUnknown* made = cid[0] == 'E' ? static_cast<FUnknown*>(new FrameworkController) : new Plain;
        TUID wanted;
        std::memcpy(wanted, iid, sizeof wanted);
        const tresult r = made->queryInterface(wanted, obj);
        made->release();
        return r;
    }

private:
    ~FrameworkFactory() { --alive; }
};

IPluginFactory* frameworkEntry() { return new FrameworkFactory; }

// The host's component handler.
class HostHandler final : public Vst::IComponentHandler, public Vst::IComponentHandler2 {
public:
    std::atomic<bool> insideStateCall{false};

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, Vst::IComponentHandler_iid) || is(iid, FUnknown_iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        if (is(iid, Vst::IComponentHandler2_iid)) {
            *obj = static_cast<Vst::IComponentHandler2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return note("begin " + std::to_string(id)); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
        return note("perform " + std::to_string(id) + "=" + std::to_string(v).substr(0, 4));
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return note("end " + std::to_string(id)); }
    tresult PLUGIN_API restartComponent(int32 flags) override { return note("restart " + std::to_string(flags)); }
    tresult PLUGIN_API setDirty(TBool state) override { return note(std::string("dirty ") + (state ? "1" : "0")); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return note("open editor"); }
    tresult PLUGIN_API startGroupEdit() override { return note("group start"); }
    tresult PLUGIN_API finishGroupEdit() override { return note("group end"); }

    // What reached the host, in order, each marked "(inside)" when it came
    // during a state call and "(elsewhere)" when not on the test's thread.
    std::vector<std::string> seen() {
        const std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }
    void clear() {
        const std::lock_guard<std::mutex> hold(lock_);
        seen_.clear();
    }

private:
    tresult note(std::string call) {
        if (insideStateCall) call += " (inside)";
        if (std::this_thread::get_id() != testThread_) call += " (elsewhere)";
        const std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(call);
        return kResultOk;
    }

    const std::thread::id testThread_ = std::this_thread::get_id();
    std::mutex lock_;
    std::vector<std::string> seen_;
};

template <class T>
T* query(FUnknown* object, const TUID iid) {
    void* obj = nullptr;
    return object->queryInterface(iid, &obj) == kResultOk ? static_cast<T*>(obj) : nullptr;
}

class GuardedControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory = wrapperguard::guardedFactory(&frameworkEntry);
        ASSERT_NE(factory, nullptr);
        void* obj = nullptr;
        TUID cid = {'E'};
        ASSERT_EQ(factory->createInstance(cid, Vst::IEditController_iid, &obj), kResultOk);
        controller = static_cast<Vst::IEditController*>(obj);
        ASSERT_NE(controller, FrameworkController::last) << "the host was given the framework's controller itself";
        controller->initialize(nullptr);
        controller->setComponentHandler(&host);
    }
    void TearDown() override {
        FrameworkController::insideStateCall = nullptr;
        FrameworkController::componentStateAnswer = kResultOk;
        FrameworkController::parameters = 0;
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (factory != nullptr) factory->release();
        drain();  // whatever was posted runs now, on nothing
    }

    // The host's state call, made as a host holding a lock around it makes it.
    void stateCall(bool componentState) {
        host.insideStateCall = true;
        if (componentState)
            controller->setComponentState(nullptr);
        else
            controller->setState(nullptr);
        host.insideStateCall = false;
    }

    // Runs the message thread's queue up to a message posted now: every
    // delivery posted before it has been made.
    static void drain() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ovtest::kEventWaitMs);
        while (!*done && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        ASSERT_TRUE(*done) << "the message thread never came round";
    }
    // What the host has seen once the message thread delivered what waited.
    std::vector<std::string> seenAfterDelivery() {
        drain();
        return host.seen();
    }

    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    HostHandler host;
};

using Seen = std::vector<std::string>;

TEST_F(GuardedControllerTest, NothingReachesTheHostInsideAStateCallAndAfterItOnlyARestart) {
    const auto editsOfAnotherThread = [](Vst::IComponentHandler& h) {
        std::thread player([&h] {
            h.beginEdit(9);
            h.performEdit(9, 0.25);
            h.endEdit(9);
        });
        player.join();
    };
    const auto dirty = [](Vst::IComponentHandler& h) {
        query<Vst::IComponentHandler2>(&h, Vst::IComponentHandler2_iid)->setDirty(true);
    };
    struct Row {
        const char* what;
        std::function<void(Vst::IComponentHandler&)> inside;
        Seen componentState;  // what the host sees after setComponentState
        Seen state;           // after the controller's setState
    };
    const Row rows[] = {
        {"nothing more", nullptr, {"restart 4"}, {}},
        {"a restart of its own", [](Vst::IComponentHandler& h) { h.restartComponent(Vst::kLatencyChanged); },
         {"restart 12"}, {"restart 8"}},
        // An edit made during a load, on its thread or on another (the
        // editor following the loaded values), is no player's edit and the
        // dirty flag is the load's: the host hears the values changed, and
        // nothing that would mark its preset modified.
        {"an edit of the load's own",
         [](Vst::IComponentHandler& h) {
             h.beginEdit(7);
             h.performEdit(7, 0.5);
             h.endEdit(7);
         },
         {"restart 4"}, {"restart 4"}},
        {"the dirty flag", dirty, {"restart 4"}, {}},
        {"an edit on another thread meanwhile", editsOfAnotherThread, {"restart 4"}, {"restart 4"}},
    };
    for (const Row& r : rows) {
        for (const bool componentState : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (componentState ? " in setComponentState" : " in setState"));
            FrameworkController::insideStateCall = r.inside;
            host.clear();
            stateCall(componentState);
            EXPECT_EQ(host.seen(), Seen{}) << "the host was called before its call returned";
            EXPECT_EQ(seenAfterDelivery(), componentState ? r.componentState : r.state);
        }
    }
}

// The framework's controller copies its processor's values in
// setComponentState and answers kNotImplemented, its base class's answer:
// the host hears that the controller took the state (a host that reads the
// values back only then, Ardour, would otherwise learn them from the notice
// after its load, as a player's change). An answer of its own, or a
// controller without its processor's parameters (it copied nothing), goes
// to the host as it came.
TEST_F(GuardedControllerTest, SetComponentStateSaysTheStateWasTakenWhenTheFrameworksControllerCopiedItsValues) {
    struct Row {
        const char* what;
        tresult framework;
        int32 parameters;
        tresult host;
    };
    const Row rows[] = {
        {"values copied, the base class's answer", kNotImplemented, 3, kResultOk},
        {"no processor's parameters to copy", kNotImplemented, 0, kNotImplemented},
        {"the state refused", kResultFalse, 3, kResultFalse},
        {"taken, and said so", kResultOk, 3, kResultOk},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameworkController::componentStateAnswer = r.framework;
        FrameworkController::parameters = r.parameters;
        host.clear();
        host.insideStateCall = true;
        EXPECT_EQ(controller->setComponentState(nullptr), r.host);
        host.insideStateCall = false;
        EXPECT_EQ(seenAfterDelivery(), Seen{"restart 4"}) << "the notice after the load is the framework's as before";
    }
}

TEST_F(GuardedControllerTest, OutsideStateCallsTheHostIsCalledAtOnceAndFirstHearsWhatWaited) {
    Vst::IComponentHandler& framework = *FrameworkController::last->handler;
    framework.beginEdit(3);
    framework.performEdit(3, 0.75);
    framework.endEdit(3);
    framework.restartComponent(Vst::kLatencyChanged);
    auto* second = query<Vst::IComponentHandler2>(&framework, Vst::IComponentHandler2_iid);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->startGroupEdit(), kResultOk);
    EXPECT_EQ(second->finishGroupEdit(), kResultOk);
    second->release();
    EXPECT_EQ(host.seen(), (Seen{"begin 3", "perform 3=0.75", "end 3", "restart 8", "group start", "group end"}));

    // Group edits and the editor's opening have no place inside a state call: refused.
    host.clear();
    FrameworkController::insideStateCall = [](Vst::IComponentHandler& h) {
        auto* two = query<Vst::IComponentHandler2>(&h, Vst::IComponentHandler2_iid);
        EXPECT_EQ(two->startGroupEdit(), kResultFalse);
        EXPECT_EQ(two->requestOpenEditor("editor"), kResultFalse);
        two->release();
    };
    stateCall(false);
    EXPECT_EQ(seenAfterDelivery(), Seen{});

    // A player's gesture that began before a load and ends during it: its end
    // waits for the load's end (the host would hold the parameter as touched
    // for good); the end of one it never heard begin does not come.
    host.clear();
    framework.beginEdit(5);
    FrameworkController::insideStateCall = [](Vst::IComponentHandler& h) {
        std::thread player([&h] {
            h.endEdit(5);
            h.beginEdit(6);
            h.endEdit(6);
        });
        player.join();
    };
    stateCall(false);
    EXPECT_EQ(seenAfterDelivery(), (Seen{"begin 5", "end 5"}));

    // A notice held by a state call goes to the host ahead of the next one
    // made after it, even before the message thread delivers it.
    host.clear();
    FrameworkController::insideStateCall = nullptr;
    stateCall(true);
    framework.performEdit(3, 0.5);
    EXPECT_EQ(host.seen(), (Seen{"restart 4", "perform 3=0.50"}));
    EXPECT_EQ(seenAfterDelivery(), (Seen{"restart 4", "perform 3=0.50"})) << "delivered twice";
}

// A host holds its lock from the component's setState to the controller's
// setComponentState; the message thread, running in between, must not reach
// it. A host that leaves the controller's call out has ended its load when it
// next calls the controller.
TEST_F(GuardedControllerTest, ALoadLastsFromTheComponentsSetStateToTheControllersSetComponentState) {
    Vst::IComponentHandler& framework = *FrameworkController::last->handler;
    for (const bool controllerCall : {true, false}) {
        SCOPED_TRACE(controllerCall ? "setComponentState follows" : "the host calls the controller otherwise");
        host.clear();
        host.insideStateCall = true;
        {
            const wrapperguard::StateCallScope component(wrapperguard::StateCall::componentSetState);
            framework.restartComponent(Vst::kLatencyChanged);
        }
        // Between the host's two calls: what was posted runs, and a notice
        // comes from another thread.
        drain();
        std::thread([&framework] { framework.restartComponent(Vst::kIoChanged); }).join();
        drain();
        EXPECT_EQ(host.seen(), Seen{}) << "the host was called between its two calls";
        if (controllerCall)
            controller->setComponentState(nullptr);
        else
            controller->getParamNormalized(0);
        host.insideStateCall = false;
        EXPECT_EQ(seenAfterDelivery(), controllerCall ? Seen{"restart 14"} : Seen{"restart 10"});
    }
}

TEST_F(GuardedControllerTest, AHandlerTheHostReplacedOrTookBackHearsNothingMore) {
    HostHandler next;
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "taken back");
        host.clear();
        next.clear();
        stateCall(true);  // its restart waits for the message thread
        controller->setComponentHandler(replaced ? &next : nullptr);
        if (replaced) stateCall(true);
        drain();
        EXPECT_EQ(host.seen(), Seen{});
        EXPECT_EQ(next.seen(), replaced ? Seen{"restart 4"} : Seen{});
        controller->setComponentHandler(&host);
    }
    // The framework's controller keeps nothing of the host's once terminated.
    controller->terminate();
    EXPECT_EQ(FrameworkController::last->handler, nullptr);
}

TEST(GuardedFactory, OneLayerWhileTheHostHoldsItAndAnyOtherInstanceAsMade) {
    IPluginFactory* first = wrapperguard::guardedFactory(&frameworkEntry);
    IPluginFactory* again = wrapperguard::guardedFactory(&frameworkEntry);
    EXPECT_EQ(first, again);
    EXPECT_EQ(FrameworkFactory::alive, 1);
    void* obj = nullptr;
    TUID component = {'C'};
    ASSERT_EQ(first->createInstance(component, FUnknown_iid, &obj), kResultOk);
    EXPECT_EQ(query<Vst::IEditController>(static_cast<FUnknown*>(obj), Vst::IEditController_iid), nullptr);
    static_cast<FUnknown*>(obj)->release();
    again->release();
    first->release();
    EXPECT_EQ(FrameworkFactory::alive, 0) << "the framework's factory outlived the host's hold";
}

}  // namespace

}  // namespace guarded_controller_test

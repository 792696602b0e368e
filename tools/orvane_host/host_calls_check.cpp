// orvane_host_calls_check: a raw VST3 host that makes, on the built bundle,
// the calls a host makes directly (no framework hosting in between), where a
// host is known to trip a plug-in:
//
//   orvane_host_calls_check BUNDLE
//
// The module is opened as a host opens it (ModuleEntry, GetPluginFactory),
// its component and controller are created, initialised and connected, and
// the controller is given a component handler of this program's own. Checks:
//  - setupProcessing with every kind of maximum block size a host may pass
//    (none, negative, one sample, the usual ones, more than any host plays,
//    2^31 - 1), each in a fresh instance: the setup is answered (refused
//    with an error code, or taken), and blocks of 256 samples with a note in
//    them play afterwards, finite and audible, at every maximum;
//  - a saved state loaded as a host that holds a lock around its state
//    calls loads it (the component's setState, then the controller's
//    setComponentState), its audio thread playing blocks in between: the
//    plug-in calls nothing of the host's while either call runs nor between
//    them (once the plug-in took up the latency those blocks worked out), its
//    parameters come back as stored, and the notices of the load (the
//    parameter values changed; the latency of the loaded effects) reach the
//    host after the calls returned, as restarts and nothing else (no edit, no
//    dirty flag: a load is not an edit). The controller answers
//    setComponentState with kResultOk, so that a host that reads the values
//    back only on that answer (Ardour) has them at the end of its own load,
//    and the values-changed notice after the load brings none it did not
//    have (Ardour marks the loaded preset modified for such a value). The
//    handler is given before the connection (as Ardour does) and after it;
//  - a chord through the host's bypass (the framework's bypass parameter set
//    by a parameter change, the chord's note-offs while bypassed, a loud
//    sidechain meanwhile): silence while bypassed, nothing sounding after,
//    the latency reported unchanged;
//  - a note's release stamped outside its block (a note-off, or the sustain
//    pedal's release through the controller's parameter, at -1, past the
//    block's end, at the ends of the offset's range): nothing sounds after;
//  - instances made and released in the orders a host makes them, each step
//    answered: one instance after the last one went, two at once with the
//    first released, in both orders a host releases an instance's component
//    and controller in. Each instance in use plays (finite and audible) and
//    hears the notice of a state load, which the plug-in's message thread
//    delivers;
//  - the module left by the host (ModuleExit) with no thread of the plug-in's
//    running, unloaded, then loaded again and an instance played.
//
//   orvane_host_calls_check BUNDLE --editor
//
// makes the editor's sequences instead, on an X display (one that has no
// window manager will do): the editor's view opened in a host's window with
// the host's run loop (Linux::IRunLoop, one loop for every view, as a
// desktop host's event loop), and closed, in one instance that is then
// released before another opens its editor, in the first of two instances
// before the second opens its own, and in two instances at once, the first
// closed and released while the second is used with its editor open. An
// open view asks the host for its size from the host's loop; once the last
// view is closed the loop runs nothing of the plug-in's (and, while a view
// stays open, it runs the plug-in's descriptors). The module is then left
// and unloaded as above.
//
// A group of checks that does not end within its limit (a call that never
// returns) fails the run at once, naming the step. Prints one line per check and
// "N passed, N failed"; exit status 0 when every check passed, 1 otherwise,
// 2 on a usage error. A check that crashes the plug-in ends the program with
// the signal.
#include "FixedEventList.h"
#include "OneChange.h"
#include "host_run_loop.h"
#include "host_window.h"
#include "webview/testing/TestDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <public.sdk/source/common/memorystream.h>

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;
// The longest wait for a notice the plug-in sends later (a loaded machine).
constexpr auto kNoticeWait = std::chrono::seconds(20);
// The longest wait for an open editor's first request from the host's loop,
// and for the plug-in's threads to end once the module is left.
constexpr auto kEditorWait = std::chrono::seconds(120);
// The longest a group of checks (a sequence of instances, say) may take
// before it counts as hung.
constexpr auto kSequenceLimit = std::chrono::seconds(300);

struct Tally {
    int passed = 0;
    int failed = 0;
    void check(bool ok, const std::string& what, const std::string& detail) {
        ++(ok ? passed : failed);
        std::printf("%s: %s (%s)\n", ok ? "ok" : "FAILED", what.c_str(), detail.c_str());
    }
};

// Ends the run, with a failed check naming the step, when a group of checks
// (a sequence of instances, say) does not end within its limit: a call into
// the plug-in that never returns would otherwise hold the run until the test
// runner's own limit, saying nothing of where.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void begin(const std::string& checks) {
        const std::lock_guard<std::mutex> hold(lock_);
        checks_ = checks;
        step_ = "its start";
        until_ = std::chrono::steady_clock::now() + kSequenceLimit;
        wake_.notify_all();
    }
    void step(const std::string& step) {
        const std::lock_guard<std::mutex> hold(lock_);
        step_ = step;
    }
    void end() {
        const std::lock_guard<std::mutex> hold(lock_);
        until_.reset();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!done_) {
            if (until_ && std::chrono::steady_clock::now() >= *until_) {
                std::printf("FAILED: %s (not ended within %lld s: hung at %s)\n", checks_.c_str(),
                            static_cast<long long>(kSequenceLimit.count()), step_.c_str());
                std::fflush(stdout);
                std::_Exit(1);
            }
            if (until_)
                wake_.wait_until(hold, *until_);
            else
                wake_.wait(hold);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::optional<std::chrono::steady_clock::time_point> until_;
    std::string checks_, step_;
    std::thread thread_;
};

template <class T>
T* query(FUnknown* object, const TUID iid) {
    void* obj = nullptr;
    if (object == nullptr || object->queryInterface(iid, &obj) != kResultOk) return nullptr;
    return static_cast<T*>(obj);
}

// The component handler a host gives the controller. It records every call,
// and every call made while the host is inside its load (where a host that
// holds a lock around its state calls would wait for itself for good).
//
// The host says where it is in its load (setPhase, on its own thread). A
// call made during the component's setState or between the two calls is
// inside the load, as is one made on the host's own thread during the
// controller's setComponentState. One made on another thread during the
// controller's call is the plug-in's end of the load: it posts what it held
// as its part of the call ends, and that may run before the call has quite
// returned to the host. As a host holding a lock around its state calls
// does, the handler lets such a call wait until the host's call has
// returned, and counts it after the load.
class Handler final : public Vst::IComponentHandler, public Vst::IComponentHandler2 {
public:
    enum class Phase { outside, componentState, betweenCalls, controllerState };
    void setPhase(Phase phase) {
        if (phase != Phase::outside) hostThread_.store(std::this_thread::get_id());
        phase_.store(phase);
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler2::iid)) {
            *obj = static_cast<Vst::IComponentHandler2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return note("beginEdit " + std::to_string(id)); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue) override {
        return note("performEdit " + std::to_string(id));
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return note("endEdit " + std::to_string(id)); }
    // Restarts heard outside the state calls are kept for takeRestarts.
    tresult PLUGIN_API restartComponent(int32 flags) override {
        const bool inside = insideLoad();
        if (!inside) restarts_.fetch_or(flags);
        return note("restartComponent " + std::to_string(flags), inside);
    }
    tresult PLUGIN_API setDirty(TBool state) override { return note(std::string("setDirty ") + (state ? "1" : "0")); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return note("requestOpenEditor"); }
    tresult PLUGIN_API startGroupEdit() override { return note("startGroupEdit"); }
    tresult PLUGIN_API finishGroupEdit() override { return note("finishGroupEdit"); }

    // The restart flags heard outside state calls since the last call, cleared.
    int32 takeRestarts() { return restarts_.exchange(0); }
    // Every call since the last look, as text.
    std::vector<std::string> takeCalls() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(calls_, {});
    }
    int callCount() {
        const std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(calls_.size());
    }
    // The calls made inside a state call since the last look, as text.
    std::string takeReentries() {
        const std::lock_guard<std::mutex> hold(lock_);
        std::string out;
        for (const std::string& s : inside_) out += (out.empty() ? "" : ", ") + s;
        inside_.clear();
        return out;
    }

private:
    // Whether a call the plug-in makes now is inside the host's load; one
    // from the end of the load waits until the host's call has returned.
    bool insideLoad() {
        const Phase phase = phase_.load();
        if (phase == Phase::outside) return false;
        if (phase != Phase::controllerState || std::this_thread::get_id() == hostThread_.load()) return true;
        while (phase_.load() == Phase::controllerState) std::this_thread::yield();
        return false;
    }

    tresult note(const std::string& call) { return note(call, insideLoad()); }
    tresult note(const std::string& call, bool inside) {
        const std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(call);
        if (inside) inside_.push_back(call);
        return kResultOk;
    }

    std::atomic<Phase> phase_{Phase::outside};
    std::atomic<std::thread::id> hostThread_{};
    std::atomic<int32> restarts_{0};
    std::mutex lock_;
    std::vector<std::string> calls_, inside_;
};

using Events = FixedEventList<4>;

// A loud signal on the sidechain while the host bypasses the plug-in.
constexpr float kSidechainLevel = 0.5f;

// The module, opened as a host opens it, and left as a host leaves it.
struct Module {
    IPluginFactory* factory = nullptr;
    FUID component, controller;
    void* handle = nullptr;
    std::string path;

    bool open(const juce::File& bundle, std::string& error) {
        const juce::File binary = bundle.getChildFile("Contents/x86_64-linux").getChildFile(
            bundle.getFileNameWithoutExtension() + ".so");
        path = binary.getFullPathName().toStdString();
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = dlerror();
            return false;
        }
        using Entry = bool (*)(void*);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry(handle) || (factory = getFactory()) == nullptr) {
            error = "no entry points";
            return false;
        }
        for (int32 i = 0, n = factory->countClasses(); i < n; ++i) {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) != kResultOk) continue;
            if (std::strcmp(info.category, kVstAudioEffectClass) == 0) component = FUID::fromTUID(info.cid);
            if (std::strcmp(info.category, kVstComponentControllerClass) == 0) controller = FUID::fromTUID(info.cid);
        }
        if (!component.isValid() || !controller.isValid()) {
            error = "the factory lacks a component or controller class";
            return false;
        }
        return true;
    }

    // The factory released and the module left (ModuleExit); false when the
    // module says it could not be left.
    bool leave() {
        factory->release();
        factory = nullptr;
        using Exit = bool (*)();
        auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"));
        return exit != nullptr && exit();
    }

    // The module unloaded; whether the system dropped it from the process
    // (a module whose objects it cannot unload stays, harmlessly).
    bool unload() {
        dlclose(handle);
        handle = nullptr;
        void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr) dlclose(still);
        return still == nullptr;
    }
};

// The host's context: a name, and no objects of its own to make (the
// component and controller are connected directly, so they send each other
// no messages).
class HostApplication final : public Vst::IHostApplication {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API getName(Vst::String128 name) override {
        const char* text = "orvane_host_calls_check";
        for (size_t i = 0; i <= std::strlen(text); ++i) name[i] = static_cast<Vst::TChar>(text[i]);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }
} gHostApplication;

// One instance: component and controller, connected, the controller holding
// the handler; torn down as a host does, the controller released before the
// component (as Ardour 8 does) or after it (as Ardour 6 did).
struct Instance {
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;
    bool componentReleasedFirst = false;

    bool open(Module& module, Handler& handler, bool handlerBeforeConnection, std::string& error) {
        TUID cid;
        void* obj = nullptr;
        module.component.toTUID(cid);
        if (module.factory->createInstance(cid, Vst::IComponent::iid, &obj) != kResultOk) {
            error = "no component";
            return false;
        }
        component = static_cast<Vst::IComponent*>(obj);
        component->initialize(&gHostApplication);
        module.controller.toTUID(cid);
        if (module.factory->createInstance(cid, Vst::IEditController::iid, &obj) != kResultOk) {
            error = "no controller";
            return false;
        }
        controller = static_cast<Vst::IEditController*>(obj);
        controller->initialize(&gHostApplication);
        if (handlerBeforeConnection) controller->setComponentHandler(&handler);
        componentPoint = query<Vst::IConnectionPoint>(component, Vst::IConnectionPoint::iid);
        controllerPoint = query<Vst::IConnectionPoint>(controller, Vst::IConnectionPoint::iid);
        if (componentPoint == nullptr || controllerPoint == nullptr) {
            error = "no connection points";
            return false;
        }
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        if (!handlerBeforeConnection) controller->setComponentHandler(&handler);
        audio = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor::iid);
        if (audio == nullptr) {
            error = "no audio processor";
            return false;
        }
        return true;
    }

    void activate() {
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive(true);
        audio->setProcessing(true);
        active = true;
    }

    ~Instance() {
        if (active) {
            audio->setProcessing(false);
            component->setActive(false);
        }
        if (componentPoint != nullptr && controllerPoint != nullptr) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (FUnknown* p : {static_cast<FUnknown*>(componentPoint), static_cast<FUnknown*>(controllerPoint),
                            static_cast<FUnknown*>(audio)})
            if (p != nullptr) p->release();
        if (componentReleasedFirst) releaseComponent();
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        releaseComponent();
    }

private:
    void releaseComponent() {
        if (component == nullptr) return;
        component->terminate();
        component->release();
        component = nullptr;
    }
};

// One block of 256 samples with these events and parameter changes, the
// sidechain's input (its bus on) at `sidechain`; the peak of the output, or
// NaN when a sample was not finite or the block was not played.
float playBlock(Instance& instance, Events& events, Vst::IParameterChanges* changes = nullptr,
                std::optional<float> sidechain = std::nullopt) {
    std::vector<float> left(kBlock), right(kBlock), inLeft(kBlock), inRight(kBlock);
    const float level = sidechain.value_or(0.0f);
    for (size_t i = 0; i < inLeft.size(); ++i) inLeft[i] = inRight[i] = i % 2 == 0 ? level : -level;
    float* channels[2] = {left.data(), right.data()};
    float* inputs[2] = {inLeft.data(), inRight.data()};
    Vst::AudioBusBuffers out{}, in{};
    out.numChannels = in.numChannels = 2;
    out.channelBuffers32 = channels;
    in.channelBuffers32 = inputs;
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = kBlock;
    data.numInputs = sidechain ? 1 : 0;
    data.inputs = sidechain ? &in : nullptr;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputEvents = &events;
    data.inputParameterChanges = changes;
    if (instance.audio->process(data) != kResultOk) return std::numeric_limits<float>::quiet_NaN();
    float peak = 0.0f;
    for (const auto* channel : {&left, &right})
        for (const float v : *channel) {
            if (!std::isfinite(v)) return std::numeric_limits<float>::quiet_NaN();
            peak = std::max(peak, std::fabs(v));
        }
    return peak;
}

// Plays `count` blocks, the first with the events and the change given (both
// cleared after it); the peak of the output, or NaN once a block gave NaN.
float playBlocks(Instance& instance, Events& events, OneChange& change, int count,
                 std::optional<float> sidechain = std::nullopt) {
    float peak = 0.0f;
    for (int b = 0; b < count; ++b) {
        const float p = playBlock(instance, events, &change, sidechain);
        events.clear();
        change.clear();
        if (!std::isfinite(p)) return p;
        peak = std::max(peak, p);
    }
    return peak;
}

// Plays `blocks` blocks, a note struck in the first; the peak of the output,
// or NaN as playBlock.
float play(Instance& instance, int blocks) {
    Events events;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        events.clear();
        if (b == 0) events.noteOn(0, 60);
        const float p = playBlock(instance, events);
        if (!std::isfinite(p)) return p;
        peak = std::max(peak, p);
    }
    return peak;
}

// Opens the instance; when it does not open, a failed check says why and the
// watchdog's group ends.
bool opened(Instance& instance, Module& module, Handler& handler, bool handlerBeforeConnection, Watchdog& watchdog,
            Tally& tally) {
    std::string error;
    if (instance.open(module, handler, handlerBeforeConnection, error)) return true;
    tally.check(false, "an instance opens", error);
    watchdog.end();
    return false;
}

const char* answerName(tresult r) {
    switch (r) {
        case kResultOk: return "kResultOk";
        case kResultFalse: return "kResultFalse";
        case kInvalidArgument: return "kInvalidArgument";
        case kNotImplemented: return "kNotImplemented";
        default: return "another answer";
    }
}

void checkBlockSizes(Module& module, Watchdog& watchdog, Tally& tally) {
    struct Row {
        int32 maximum;
        bool taken;  // the setup is taken (else refused with an error code)
    };
    const Row rows[] = {
        {0, false},     {-5, false},      {std::numeric_limits<int32>::min(), false},
        {1, true},      {64, true},       {256, true},
        {512, true},    {4096, true},     {1 << 16, true},
        {(1 << 16) + 1, true},            {1 << 20, true},
        {std::numeric_limits<int32>::max(), true},
    };
    watchdog.begin("setups of every maximum block size");
    for (const Row& r : rows) {
        watchdog.step("a setup for at most " + std::to_string(r.maximum) + " samples a block");
        Handler handler;
        Instance instance;
        if (!opened(instance, module, handler, true, watchdog, tally)) return;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, r.maximum, kRate};
        const tresult answer = instance.audio->setupProcessing(setup);
        instance.activate();
        const float peak = play(instance, 40);
        const bool answered = r.taken ? answer == kResultOk : answer != kResultOk && answer != kResultFalse;
        tally.check(answered && std::isfinite(peak) && peak > 1e-4f,
                    "a setup for at most " + std::to_string(r.maximum) + " samples a block, then blocks of 256",
                    std::string("setup answered ") + answerName(answer) + ", peak " + std::to_string(peak));
    }
    watchdog.end();
}

// The component state as the host stores it.
std::vector<char> saveState(Instance& instance) {
    MemoryStream stream;
    instance.component->getState(&stream);
    const char* p = stream.getData();
    return std::vector<char>(p, p + stream.getSize());
}

// The host's own copy of the parameter values, kept in float as Ardour keeps
// it. Ardour reads the values back at the end of its load when the
// controller answers setComponentState with kResultOk (it took the state);
// when the plug-in later says the values changed, it reads them again, and a
// value that differs from its copy then is one its load did not bring, which
// it takes for a player's change: the loaded preset shows as modified.
class HostCopy {
public:
    void read(Vst::IEditController& controller) {
        values_.clear();
        for (int32 i = 0, n = controller.getParameterCount(); i < n; ++i) {
            Vst::ParameterInfo info{};
            if (controller.getParameterInfo(i, info) == kResultOk)
                values_[info.id] = static_cast<float>(controller.getParamNormalized(info.id));
        }
    }
    // The parameters whose values differ from the copy, which then holds the
    // controller's values.
    std::vector<Vst::ParamID> changed(Vst::IEditController& controller) {
        std::vector<Vst::ParamID> ids;
        for (auto& [id, value] : values_) {
            const double now = controller.getParamNormalized(id);
            if (static_cast<double>(value) != now) ids.push_back(id);
            value = static_cast<float>(now);
        }
        return ids;
    }

private:
    std::map<Vst::ParamID, float> values_;
};

// A load as a host that holds a lock around its state calls makes it: the
// component's setState, then (after `between`, which the host does holding
// its lock) the controller's setComponentState, and, when the controller
// says it took the state, the host's copy of the values read back before
// the host lets go of its lock (as Ardour does; a notice from another thread
// meanwhile comes after the calls and waits for the lock); the component's
// answer, and the controller's in `took`.
tresult load(Instance& instance, Handler& handler, const std::vector<char>& state,
             const std::function<void()>& between = nullptr, HostCopy* copy = nullptr,
             tresult* took = nullptr) {
    handler.setPhase(Handler::Phase::componentState);
    MemoryStream first(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    const tresult answer = instance.component->setState(&first);
    handler.setPhase(Handler::Phase::betweenCalls);
    if (between) between();
    MemoryStream second(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    handler.setPhase(Handler::Phase::controllerState);
    const tresult controllerAnswer = instance.controller->setComponentState(&second);
    handler.setPhase(Handler::Phase::outside);
    if (copy != nullptr && controllerAnswer == kResultOk) copy->read(*instance.controller);
    if (took != nullptr) *took = controllerAnswer;
    return answer;
}

// What the host does while it waits: nothing but wait, or turn its event loop
// (where the plug-in's messages run once a view gave it the loop).
using Pump = std::function<void()>;
void sleepABit() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// Waits (up to the limit) for restart flags that hold all of `flags`; the flags seen.
int32 waitForRestart(Handler& handler, int32 flags, const Pump& pump = sleepABit) {
    int32 seen = 0;
    const auto until = std::chrono::steady_clock::now() + kNoticeWait;
    while ((seen & flags) != flags && std::chrono::steady_clock::now() < until) {
        seen |= handler.takeRestarts();
        if ((seen & flags) != flags) pump();
    }
    return seen;
}

// The latency of the stomp, amplifier and cabinet engaged, in samples.
constexpr uint32 kLoadedLatency = 279;
// How long a host waits between its two state calls for a notice that would
// come at once.
constexpr auto kBetweenCallsWait = std::chrono::milliseconds(500);

// The VST3 id the framework's wrapper gives the parameter with this id (its
// text's hash, without the top bit).
Vst::ParamID idOf(const char* id) {
    return static_cast<Vst::ParamID>(juce::String(id).hashCode()) & 0x7fffffffu;
}

void checkStateLoads(Module& module, Watchdog& watchdog, Tally& tally) {
    for (const bool handlerFirst : {true, false}) {
        const std::string order = handlerFirst ? " (handler given before the connection)" : " (handler given after it)";
        watchdog.begin("state loads" + order);
        Handler handler;
        Instance instance;
        if (!opened(instance, module, handler, handlerFirst, watchdog, tally)) return;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, kRate};
        instance.audio->setupProcessing(setup);
        instance.activate();
        const Vst::ParamID cutoff = idOf("cutoff");
        const Vst::ParamID switches[] = {idOf("stomp_on"), idOf("amp_on"), idOf("cab_on")};
        const std::vector<char> plain = saveState(instance);
        // The stored state: another cutoff, and the three effects whose
        // latency the host hears on.
        instance.controller->setParamNormalized(cutoff, 0.25);
        instance.controller->setParamNormalized(idOf("stomp_mix"), 0.5);
        for (const Vst::ParamID id : switches) instance.controller->setParamNormalized(id, 1.0);
        const std::vector<char> stored = saveState(instance);
        // Back to the plain state, and the notice of that load heard (the
        // host's copy then holds the plain values however the load went).
        HostCopy copy;
        copy.read(*instance.controller);
        const tresult back = load(instance, handler, plain, nullptr, &copy);
        waitForRestart(handler, Vst::kParamValuesChanged);
        copy.changed(*instance.controller);
        handler.takeReentries();
        const double before = instance.controller->getParamNormalized(cutoff);

        // As a host whose audio thread plays on while it loads, its lock held
        // from the one call to the other: blocks between the calls work out
        // the loaded effects' latency, which the plug-in's message thread (a
        // thread of its own: no run loop was given) takes up; once the
        // plug-in has it, a while for a notice of it, which would come at
        // once.
        handler.takeCalls();
        tresult took = kResultFalse;
        const tresult answer = load(instance, handler, stored, [&] {
            play(instance, 2);
            const auto until = std::chrono::steady_clock::now() + kNoticeWait;
            while (instance.audio->getLatencySamples() != kLoadedLatency && std::chrono::steady_clock::now() < until)
                sleepABit();
            const int calls = handler.callCount();
            const auto quiet = std::chrono::steady_clock::now() + kBetweenCallsWait;
            while (handler.callCount() == calls && std::chrono::steady_clock::now() < quiet) sleepABit();
        }, &copy, &took);
        const std::string inside = handler.takeReentries();
        tally.check(inside.empty(), "nothing of the host's is called inside its load, nor between its calls" + order,
                    inside.empty() ? "none" : inside);
        tally.check(back == kResultOk && answer == kResultOk && before != 0.25 &&
                        std::fabs(instance.controller->getParamNormalized(cutoff) - 0.25) < 1e-6,
                    "the state loads" + order,
                    std::string("answered ") + answerName(answer) + "; cutoff from " + std::to_string(before) +
                        " to " + std::to_string(instance.controller->getParamNormalized(cutoff)));
        // A load is not an edit: the host hears restarts and nothing that
        // would mark its preset modified.
        const int32 flags = waitForRestart(handler, Vst::kParamValuesChanged | Vst::kLatencyChanged);
        std::string calls, others;
        for (const std::string& call : handler.takeCalls()) {
            calls += (calls.empty() ? "" : ", ") + call;
            if (call.rfind("restartComponent ", 0) != 0) others += (others.empty() ? "" : ", ") + call;
        }
        tally.check((flags & Vst::kParamValuesChanged) != 0 && (flags & Vst::kLatencyChanged) != 0 &&
                        others.empty() && instance.audio->getLatencySamples() == kLoadedLatency,
                    "after the calls, the host hears the values changed and the loaded effects' latency, and no "
                    "edit or dirty flag" + order,
                    "calls: " + (calls.empty() ? std::string("none") : calls) + "; latency " +
                        std::to_string(instance.audio->getLatencySamples()) + " samples, " +
                        std::to_string(kLoadedLatency) + " expected");
        // A load reads as a load: the host has the loaded values from its own
        // load, and the notice after it brings none it did not have.
        const std::vector<Vst::ParamID> late = copy.changed(*instance.controller);
        std::string lateIds;
        for (size_t i = 0; i < late.size() && i < 5; ++i)
            lateIds += (i == 0 ? " (ids " : ", ") + std::to_string(late[i]);
        if (!late.empty()) lateIds += late.size() > 5 ? ", ...)" : ")";
        tally.check(took == kResultOk && late.empty(),
                    "the controller says it took the component state, and the values-changed notice after the load "
                    "brings no value the host's load did not" + order,
                    std::string("setComponentState answered ") + answerName(took) + "; values that came only "
                        "with the notice after the load: " + std::to_string(late.size()) + lateIds);
        watchdog.end();
    }
}

// The framework's bypass parameter, found by its flag as a host finds it.
std::optional<Vst::ParamID> bypassParameter(Vst::IEditController& controller) {
    for (int32 i = 0, n = controller.getParameterCount(); i < n; ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;
    }
    return std::nullopt;
}

// A chord through the host's bypass, as a host plays it: the chord struck,
// the bypass parameter on, the chord's note-offs while bypassed (with a loud
// signal on the sidechain, whose input shares the framework's buffer with
// the output), 1.5 s bypassed, the bypass off, then a second. Bypassed, the
// host hears silence; afterwards nothing sounds; the latency it was told
// stays as it was.
void checkBypass(Module& module, Watchdog& watchdog, Tally& tally) {
    const std::string what = "a chord whose note-offs come while the host's bypass is on";
    watchdog.begin(what);
    Handler handler;
    Instance instance;
    if (!opened(instance, module, handler, true, watchdog, tally)) return;
    instance.component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, kRate};
    instance.audio->setupProcessing(setup);
    instance.activate();
    const std::optional<Vst::ParamID> bypass = bypassParameter(*instance.controller);
    if (!bypass) {
        tally.check(false, what, "the plug-in has no bypass parameter");
        watchdog.end();
        return;
    }
    const uint32 latency = instance.audio->getLatencySamples();
    const int16 chord[] = {60, 64, 67};
    const int seconds = static_cast<int>(kRate / kBlock);
    Events events;
    OneChange change;
    const auto blocks = [&](int count, float sidechain) {
        return playBlocks(instance, events, change, count, sidechain);
    };
    for (const int16 note : chord) events.noteOn(0, note);
    const float before = blocks(seconds / 2, 0.0f);
    change.set(*bypass, 1.0);
    float during = blocks(1, kSidechainLevel);
    for (const int16 note : chord) events.noteOff(0, note);
    during = std::max(during, blocks(seconds * 3 / 2, kSidechainLevel));
    change.set(*bypass, 0.0);
    const float after = blocks(seconds, 0.0f);
    tally.check(before > 1e-3f && during == 0.0f && after < 1e-4f && instance.audio->getLatencySamples() == latency,
                what + ": silence while bypassed, nothing sounds after",
                "peak " + std::to_string(before) + " before, " + std::to_string(during) + " bypassed, " +
                    std::to_string(after) + " after; latency " + std::to_string(latency) + " then " +
                    std::to_string(instance.audio->getLatencySamples()) + " samples");
    watchdog.end();
}

// The parameter a host sets for a MIDI controller on the first channel (the
// framework's wrapper offers one per controller through IMidiMapping).
std::optional<Vst::ParamID> controllerParameter(Vst::IEditController& controller, int16 number) {
    auto* mapping = query<Vst::IMidiMapping>(&controller, Vst::IMidiMapping::iid);
    if (mapping == nullptr) return std::nullopt;
    Vst::ParamID id = Vst::kNoParamId;
    const bool mapped = mapping->getMidiControllerAssignment(0, 0, number, id) == kResultOk;
    mapping->release();
    return mapped ? std::optional<Vst::ParamID>(id) : std::nullopt;
}

// A note's release stamped outside its block, as a host may send it (before
// the block's start, past its end, at the ends of the offset's range): the
// note-off itself, or the sustain pedal's release (a parameter change of the
// controller's parameter) after a note-off the pedal held. Each is taken at
// the block's nearest edge: 3 s later nothing sounds. Offsets inside the
// block and at its end are rows too.
void checkReleasesOutsideTheirBlock(Module& module, Watchdog& watchdog, Tally& tally) {
    const std::string what = "a note's release stamped outside its block";
    watchdog.begin(what);
    Handler handler;
    Instance instance;
    if (!opened(instance, module, handler, true, watchdog, tally)) return;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, kRate};
    instance.audio->setupProcessing(setup);
    instance.activate();
    const std::optional<Vst::ParamID> sustain = controllerParameter(*instance.controller, Vst::kCtrlSustainOnOff);
    if (!sustain) {
        tally.check(false, what, "no parameter for the sustain pedal");
        watchdog.end();
        return;
    }
    const int second = static_cast<int>(kRate / kBlock);
    const int32 offsets[] = {600, 100000, -1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(),
                             0, kBlock - 1, kBlock};
    Events events;
    OneChange change;
    const auto blocks = [&](int count) { return playBlocks(instance, events, change, count); };
    for (const bool pedal : {false, true}) {
        for (const int32 offset : offsets) {
            const std::string row = std::string(pedal ? "pedal release" : "note-off") + " at " +
                                    std::to_string(offset) + " in a block of " + std::to_string(kBlock);
            watchdog.step(row);
            events.noteOn(0, 60);
            if (pedal) change.set(*sustain, 1.0);
            const float held = blocks(second / 4);
            if (pedal) {
                events.noteOff(10, 60);
                change.set(*sustain, 0.0, offset);
            } else {
                events.noteOff(offset, 60);
            }
            blocks(1);
            blocks(second * 5 / 2);
            const float after = blocks(second / 2);
            tally.check(held > 1e-3f && after < 1e-4f, what + ": " + row,
                        "peak " + std::to_string(held) + " while held, " + std::to_string(after) + " 3 s later");
        }
    }
    watchdog.end();
}

// --- Instances made and released as a host makes them ----------------------

// The editor's view in a host window of its own, given the host's run loop
// through its frame; the host's window follows the sizes the view asks for.
class EditorWindow final : public IPlugFrame {
public:
    explicit EditorWindow(realeditor::HostRunLoop& loop) : loop_(loop) {}
    ~EditorWindow() {
        if (view_ != nullptr) {
            if (attached_) view_->removed();
            view_->setFrame(nullptr);
            view_->release();
        }
    }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Opens the view in its window: empty, or why it did not open.
    std::string open(Vst::IEditController& controller) {
        view_ = controller.createView(Vst::ViewType::kEditor);
        ViewRect r;
        if (view_ == nullptr || view_->getSize(&r) != kResultTrue) return "no editor view";
        window_ = std::make_unique<realeditor::HostWindow>(0, realeditor::PixelSize{r.right - r.left, r.bottom - r.top});
        if (!window_->isOpen()) return "no host window";
        view_->setFrame(this);
        if (view_->attached(window_->viewParent(), kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return "the view refused the host's window";
        attached_ = true;
        asks_ = 0;
        return {};
    }
    // The sizes the view asked for since it was attached.
    int asks() const { return asks_; }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override {
        if (view == nullptr || r == nullptr) return kInvalidArgument;
        ++asks_;
        window_->setContentSize({r->right - r->left, r->bottom - r->top});
        return view->onSize(r);
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        return loop_.queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    realeditor::HostRunLoop& loop_;
    std::unique_ptr<realeditor::HostWindow> window_;
    IPlugView* view_ = nullptr;
    bool attached_ = false;
    int asks_ = 0;
};

// A host's use of an instance: blocks with a note in them play, finite and
// audible, and the notice of a state load (which the plug-in sends from its
// message thread, or the host's loop once a view gave it the loop) reaches
// the host. Empty, or what went wrong.
std::string use(Instance& instance, Handler& handler, const Pump& pump) {
    const float peak = play(instance, 40);
    if (!std::isfinite(peak) || peak <= 1e-4f)
        return std::isfinite(peak) ? "it played silence" : "it played samples that are not finite, or refused a block";
    const std::vector<char> state = saveState(instance);
    handler.takeRestarts();
    if (load(instance, handler, state) != kResultOk) return "it refused its own state";
    if ((waitForRestart(handler, Vst::kParamValuesChanged, pump) & Vst::kParamValuesChanged) == 0)
        return "the notice of a state load did not reach the host in " + std::to_string(kNoticeWait.count()) + " s";
    return {};
}

enum class Act { open, use, openEditor, closeEditor, release };
struct Step {
    Act act;
    int slot;  // which of the host's two instances
};
struct Sequence {
    const char* name;
    bool componentReleasedFirst;
    std::vector<Step> steps;
};

std::string describe(const Step& step) {
    const std::string which = "instance " + std::to_string(step.slot + 1);
    switch (step.act) {
        case Act::open: return "making " + which;
        case Act::use: return "using " + which;
        case Act::openEditor: return "opening the editor of " + which;
        case Act::closeEditor: return "closing the editor of " + which;
        case Act::release: return "releasing " + which;
    }
    return which;
}

// Runs one sequence; empty, or the step that went wrong and how. `loop` is
// the host's run loop for the views (none in a sequence without editors).
std::string runSequence(Module& module, const Sequence& sequence, realeditor::HostRunLoop* loop, Watchdog& watchdog) {
    struct Slot {
        Handler handler;
        std::unique_ptr<Instance> instance;
        std::unique_ptr<EditorWindow> editor;  // released before the instance
    };
    std::array<Slot, 2> slots;
    const auto editorsOpen = [&] {
        return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.editor != nullptr; });
    };
    const Pump pump = [&] {
        if (loop != nullptr && editorsOpen())
            loop->step(5);
        else
            sleepABit();
    };
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        Slot& slot = slots[static_cast<size_t>(step.slot)];
        watchdog.step("step " + std::to_string(i + 1) + ", " + describe(step));
        std::string problem;
        switch (step.act) {
            case Act::open: {
                slot.instance = std::make_unique<Instance>();
                slot.instance->componentReleasedFirst = sequence.componentReleasedFirst;
                if (!slot.instance->open(module, slot.handler, true, problem)) break;
                Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, kRate};
                if (slot.instance->audio->setupProcessing(setup) != kResultOk) problem = "the setup was refused";
                slot.instance->activate();
                break;
            }
            case Act::use: problem = use(*slot.instance, slot.handler, pump); break;
            case Act::openEditor: {
                slot.editor = std::make_unique<EditorWindow>(*loop);
                problem = slot.editor->open(*slot.instance->controller);
                const auto until = std::chrono::steady_clock::now() + kEditorWait;
                while (problem.empty() && slot.editor->asks() == 0 && std::chrono::steady_clock::now() < until)
                    loop->step(5);
                if (problem.empty() && slot.editor->asks() == 0)
                    problem = "the open view asked nothing of the host's loop in " +
                              std::to_string(kEditorWait.count()) + " s";
                break;
            }
            case Act::closeEditor:
                slot.editor.reset();
                if (editorsOpen() && loop->handlerCount() == 0)
                    problem = "the host's loop runs none of the plug-in's descriptors while another view is open";
                if (!editorsOpen() && (loop->handlerCount() != 0 || loop->timerCount() != 0))
                    problem = "the host's loop still runs " + std::to_string(loop->handlerCount()) +
                              " descriptors and " + std::to_string(loop->timerCount()) +
                              " timers of the plug-in's after its last view closed";
                break;
            case Act::release: slot.instance.reset(); break;
        }
        if (!problem.empty()) return "step " + std::to_string(i + 1) + ", " + describe(step) + ": " + problem;
    }
    return {};
}

void checkSequences(Module& module, const std::vector<Sequence>& sequences, realeditor::HostRunLoop* loop,
                    Watchdog& watchdog, Tally& tally) {
    for (const Sequence& sequence : sequences) {
        const std::string name = std::string(sequence.name) + (sequence.componentReleasedFirst
                                                                    ? " (components released before controllers)"
                                                                    : " (controllers released before components)");
        watchdog.begin(name);
        const std::string problem = runSequence(module, sequence, loop, watchdog);
        watchdog.end();
        tally.check(problem.empty(), name,
                    problem.empty() ? "each of its " + std::to_string(sequence.steps.size()) + " steps answered"
                                    : problem);
    }
}

constexpr int kFirst = 0, kSecond = 1;

// The host's instances one after another and side by side, without editors.
std::vector<Sequence> sequencesWithoutEditors() {
    const std::vector<Step> oneAfterAnother = {
        {Act::open, kFirst},  {Act::use, kFirst}, {Act::release, kFirst}, {Act::open, kFirst},
        {Act::use, kFirst},   {Act::release, kFirst}, {Act::open, kFirst}, {Act::use, kFirst},
        {Act::release, kFirst}};
    const std::vector<Step> twoAtOnce = {
        {Act::open, kFirst},     {Act::open, kSecond}, {Act::use, kFirst},      {Act::use, kSecond},
        {Act::release, kFirst},  {Act::use, kSecond},  {Act::open, kFirst},     {Act::use, kFirst},
        {Act::release, kSecond}, {Act::use, kFirst},   {Act::release, kFirst}};
    return {
        {"an instance made, played and released, three times over", false, oneAfterAnother},
        {"an instance made, played and released, three times over", true, oneAfterAnother},
        {"two instances at once, the first released and the second used, then a new one", false, twoAtOnce},
        {"two instances at once, the first released and the second used, then a new one", true, twoAtOnce},
    };
}

// The host's instances with the editor's view opened and closed.
std::vector<Sequence> sequencesWithEditors() {
    return {
        {"the editor opened and closed, the instance released, then a new instance and its editor", false,
         {{Act::open, kFirst},
          {Act::openEditor, kFirst},
          {Act::use, kFirst},
          {Act::closeEditor, kFirst},
          {Act::release, kFirst},
          {Act::open, kFirst},
          {Act::openEditor, kFirst},
          {Act::use, kFirst},
          {Act::closeEditor, kFirst},
          {Act::use, kFirst},
          {Act::release, kFirst}}},
        {"two instances, the editor opened and closed in the first and the first released, then the second's "
         "editor",
         true,
         {{Act::open, kFirst},
          {Act::open, kSecond},
          {Act::openEditor, kFirst},
          {Act::closeEditor, kFirst},
          {Act::release, kFirst},
          {Act::openEditor, kSecond},
          {Act::use, kSecond},
          {Act::closeEditor, kSecond},
          {Act::release, kSecond}}},
        {"two editors open at once, the first closed and released while the second is used, then all gone and "
         "one added again with its editor",
         false,
         {{Act::open, kFirst},
          {Act::open, kSecond},
          {Act::openEditor, kFirst},
          {Act::openEditor, kSecond},
          {Act::closeEditor, kFirst},
          {Act::release, kFirst},
          {Act::use, kSecond},
          {Act::closeEditor, kSecond},
          {Act::release, kSecond},
          {Act::open, kFirst},
          {Act::openEditor, kFirst},
          {Act::use, kFirst},
          {Act::closeEditor, kFirst},
          {Act::release, kFirst}}},
    };
}

// The threads of this process, by id, with their names.
std::map<std::string, std::string> threads() {
    std::map<std::string, std::string> found;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            found[entry->d_name] = name;
        }
        closedir(dir);
    }
    return found;
}

// Leaves the module (its factory released, ModuleExit) and checks that no
// thread the plug-in started runs on (waiting up to the limit for those that
// are ending); `before` are the threads of the program before it loaded the
// module. Then unloads it. Whether the system dropped the module, for the
// report.
bool checkLeaving(Module& module, const std::map<std::string, std::string>& before, Watchdog& watchdog,
                  Tally& tally) {
    watchdog.begin("leaving the module");
    const bool answered = module.leave();
    std::string left;
    const auto until = std::chrono::steady_clock::now() + kEditorWait;
    for (;;) {
        left.clear();
        for (const auto& [id, name] : threads())
            if (before.count(id) == 0) left += (left.empty() ? "" : ", ") + name;
        if (left.empty() || std::chrono::steady_clock::now() >= until) break;
        sleepABit();
    }
    tally.check(answered && left.empty(), "the module is left with no thread of the plug-in's running",
                std::string("ModuleExit answered ") + (answered ? "true" : "false") +
                    "; threads left: " + (left.empty() ? "none" : left));
    const bool dropped = module.unload();
    watchdog.end();
    return dropped;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line out before a crash could lose it
    const bool editors = argc == 3 && std::strcmp(argv[2], "--editor") == 0;
    if (argc != 2 && !editors) {
        std::fprintf(stderr, "usage: orvane_host_calls_check BUNDLE [--editor]\n");
        return 2;
    }
    if (editors && !orvane::TestDisplay::get().isAvailable()) {
        std::fprintf(stderr, "orvane_host_calls_check: %s\n", orvane::TestDisplay::get().getProblem().toRawUTF8());
        return 2;
    }
    Watchdog watchdog;
    const auto before = threads();
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    Module module;
    std::string error;
    if (!module.open(bundle, error)) {
        std::fprintf(stderr, "orvane_host_calls_check: %s\n", error.c_str());
        return 2;
    }
    Tally tally;
    if (editors) {
        realeditor::HostRunLoop loop;
        checkSequences(module, sequencesWithEditors(), &loop, watchdog, tally);
        checkLeaving(module, before, watchdog, tally);
    } else {
        checkBlockSizes(module, watchdog, tally);
        checkStateLoads(module, watchdog, tally);
        checkBypass(module, watchdog, tally);
        checkReleasesOutsideTheirBlock(module, watchdog, tally);
        checkSequences(module, sequencesWithoutEditors(), nullptr, watchdog, tally);
        const bool dropped = checkLeaving(module, before, watchdog, tally);
        // A host that scans its plug-ins again loads the module again.
        const bool reopened = module.open(bundle, error);
        const Sequence again{"the module loaded again after it was left and unloaded: an instance made, played "
                             "and released",
                             false,
                             {{Act::open, kFirst}, {Act::use, kFirst}, {Act::release, kFirst}}};
        watchdog.begin(again.name);
        const std::string problem = reopened ? runSequence(module, again, nullptr, watchdog) : error;
        watchdog.end();
        tally.check(problem.empty(), again.name,
                    std::string("the module was ") + (dropped ? "" : "not ") + "dropped from the process at its unload; " +
                        (problem.empty() ? "each step answered" : problem));
        if (reopened) checkLeaving(module, before, watchdog, tally);
    }
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    std::fflush(stdout);
    return tally.failed == 0 ? 0 : 1;
}

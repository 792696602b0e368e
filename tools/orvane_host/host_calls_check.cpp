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
//    setComponentState): the plug-in calls nothing of the host's while
//    either call runs, its parameters come back as stored, and the notices
//    of the load (the parameter values changed; the latency of the loaded
//    effects) reach the host after the calls returned. The handler is given
//    before the connection (as Ardour does) and after it.
// Prints one line per check and "N passed, N failed"; exit status 0 when
// every check passed, 1 otherwise, 2 on a usage error. A check that crashes
// the plug-in ends the program with the signal.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;
// The longest wait for a notice the plug-in sends later (a loaded machine).
constexpr auto kNoticeWait = std::chrono::seconds(20);

struct Tally {
    int passed = 0;
    int failed = 0;
    void check(bool ok, const std::string& what, const std::string& detail) {
        ++(ok ? passed : failed);
        std::printf("%s: %s (%s)\n", ok ? "ok" : "FAILED", what.c_str(), detail.c_str());
    }
};

template <class T>
T* query(FUnknown* object, const TUID iid) {
    void* obj = nullptr;
    if (object == nullptr || object->queryInterface(iid, &obj) != kResultOk) return nullptr;
    return static_cast<T*>(obj);
}

// The component handler a host gives the controller. It records every call,
// and every call made while the host is inside one of its state calls (where
// a host that holds a lock around them would wait for itself for good).
class Handler final : public Vst::IComponentHandler, public Vst::IComponentHandler2 {
public:
    std::atomic<bool> insideStateCall{false};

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
        if (!insideStateCall.load()) restarts_.fetch_or(flags);
        return note("restartComponent " + std::to_string(flags));
    }
    tresult PLUGIN_API setDirty(TBool state) override { return note(std::string("setDirty ") + (state ? "1" : "0")); }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return note("requestOpenEditor"); }
    tresult PLUGIN_API startGroupEdit() override { return note("startGroupEdit"); }
    tresult PLUGIN_API finishGroupEdit() override { return note("finishGroupEdit"); }

    // The restart flags heard outside state calls since the last call, cleared.
    int32 takeRestarts() { return restarts_.exchange(0); }
    // The calls made inside a state call since the last look, as text.
    std::string takeReentries() {
        const std::lock_guard<std::mutex> hold(lock_);
        std::string out;
        for (const std::string& s : inside_) out += (out.empty() ? "" : ", ") + s;
        inside_.clear();
        return out;
    }

private:
    tresult note(const std::string& call) {
        if (insideStateCall.load()) {
            const std::lock_guard<std::mutex> hold(lock_);
            inside_.push_back(call);
        }
        return kResultOk;
    }

    std::atomic<int32> restarts_{0};
    std::mutex lock_;
    std::vector<std::string> inside_;
};

// Note events of one block.
class Events final : public Vst::IEventList {
public:
    void clear() { count_ = 0; }
    void noteOn(int32 offset, int16 pitch) {
        Vst::Event& e = events_[static_cast<size_t>(count_++)];
        e = {};
        e.type = Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return count_; }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override {
        if (index < 0 || index >= count_) return kResultFalse;
        e = events_[static_cast<size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }

private:
    std::array<Vst::Event, 4> events_{};
    int32 count_ = 0;
};

// The module, opened as a host opens it; left loaded until the program ends.
struct Module {
    IPluginFactory* factory = nullptr;
    FUID component, controller;

    bool open(const juce::File& bundle, std::string& error) {
        const juce::File binary = bundle.getChildFile("Contents/x86_64-linux").getChildFile(
            bundle.getFileNameWithoutExtension() + ".so");
        void* handle = dlopen(binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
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
// the handler; torn down as a host does.
struct Instance {
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;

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
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
    }
};

// Plays `blocks` blocks of 256 samples, a note struck in the first; the
// peak of the output, or NaN when a sample was not finite or a block was
// not played.
float play(Instance& instance, int blocks) {
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    Events events;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        events.clear();
        if (b == 0) events.noteOn(0, 60);
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlock;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputEvents = &events;
        if (instance.audio->process(data) != kResultOk) return std::numeric_limits<float>::quiet_NaN();
        for (const auto* channel : {&left, &right})
            for (const float v : *channel) {
                if (!std::isfinite(v)) return std::numeric_limits<float>::quiet_NaN();
                peak = std::max(peak, std::fabs(v));
            }
    }
    return peak;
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

void checkBlockSizes(Module& module, Tally& tally) {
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
    for (const Row& r : rows) {
        Handler handler;
        Instance instance;
        std::string error;
        if (!instance.open(module, handler, true, error)) {
            tally.check(false, "an instance opens", error);
            return;
        }
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, r.maximum, kRate};
        const tresult answer = instance.audio->setupProcessing(setup);
        instance.activate();
        const float peak = play(instance, 40);
        const bool answered = r.taken ? answer == kResultOk : answer != kResultOk && answer != kResultFalse;
        tally.check(answered && std::isfinite(peak) && peak > 1e-4f,
                    "a setup for at most " + std::to_string(r.maximum) + " samples a block, then blocks of 256",
                    std::string("setup answered ") + answerName(answer) + ", peak " + std::to_string(peak));
    }
}

// The component state as the host stores it.
std::vector<char> saveState(Instance& instance) {
    MemoryStream stream;
    instance.component->getState(&stream);
    const char* p = stream.getData();
    return std::vector<char>(p, p + stream.getSize());
}

// A load as a host that holds a lock around its state calls makes it: the
// component's setState, then the controller's setComponentState; the
// component's answer (the framework's controller answers that it does not
// implement the call, whatever it did).
tresult load(Instance& instance, Handler& handler, const std::vector<char>& state) {
    handler.insideStateCall = true;
    MemoryStream first(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    const tresult answer = instance.component->setState(&first);
    MemoryStream second(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    instance.controller->setComponentState(&second);
    handler.insideStateCall = false;
    return answer;
}

// Waits (up to the limit) for restart flags that hold all of `flags`; the flags seen.
int32 waitForRestart(Handler& handler, int32 flags) {
    int32 seen = 0;
    const auto until = std::chrono::steady_clock::now() + kNoticeWait;
    while ((seen & flags) != flags && std::chrono::steady_clock::now() < until) {
        seen |= handler.takeRestarts();
        if ((seen & flags) != flags) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

// The VST3 id the framework's wrapper gives the parameter with this id (its
// text's hash, without the top bit).
Vst::ParamID idOf(const char* id) {
    return static_cast<Vst::ParamID>(juce::String(id).hashCode()) & 0x7fffffffu;
}

void checkStateLoads(Module& module, Tally& tally) {
    for (const bool handlerFirst : {true, false}) {
        const std::string order = handlerFirst ? " (handler given before the connection)" : " (handler given after it)";
        Handler handler;
        Instance instance;
        std::string error;
        if (!instance.open(module, handler, handlerFirst, error)) {
            tally.check(false, "an instance opens", error);
            return;
        }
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
        // Back to the plain state, and the notice of that load heard.
        const tresult back = load(instance, handler, plain);
        waitForRestart(handler, Vst::kParamValuesChanged);
        handler.takeReentries();
        const double before = instance.controller->getParamNormalized(cutoff);

        const tresult answer = load(instance, handler, stored);
        const std::string inside = handler.takeReentries();
        tally.check(inside.empty(), "nothing of the host's is called inside its state calls" + order,
                    inside.empty() ? "none" : inside);
        tally.check(back == kResultOk && answer == kResultOk && before != 0.25 &&
                        std::fabs(instance.controller->getParamNormalized(cutoff) - 0.25) < 1e-6,
                    "the state loads" + order,
                    std::string("answered ") + answerName(answer) + "; cutoff from " + std::to_string(before) +
                        " to " + std::to_string(instance.controller->getParamNormalized(cutoff)));
        const int32 values = waitForRestart(handler, Vst::kParamValuesChanged);
        tally.check((values & Vst::kParamValuesChanged) != 0,
                    "the host hears the values changed, after the calls" + order,
                    "restart flags " + std::to_string(values));
        // The loaded effects' latency: heard once a block ran with them.
        play(instance, 2);
        const int32 latency = waitForRestart(handler, Vst::kLatencyChanged);
        tally.check((latency & Vst::kLatencyChanged) != 0 && instance.audio->getLatencySamples() == 279,
                    "the host hears the latency of the loaded effects" + order,
                    "restart flags " + std::to_string(latency) + ", latency " +
                        std::to_string(instance.audio->getLatencySamples()) + " samples, 279 expected");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line out before a crash could lose it
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_host_calls_check BUNDLE\n");
        return 2;
    }
    Module module;
    std::string error;
    if (!module.open(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]), error)) {
        std::fprintf(stderr, "orvane_host_calls_check: %s\n", error.c_str());
        return 2;
    }
    Tally tally;
    checkBlockSizes(module, tally);
    checkStateLoads(module, tally);
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    std::fflush(stdout);
    return tally.failed == 0 ? 0 : 1;
}

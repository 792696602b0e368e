// PresetProbe: the smallest VST3 effect that shows how a host's preset load
// reads, written against the VST3 interfaces alone (no framework, no SDK
// helper classes). One parameter, "Level", which the component keeps as its
// whole state (a double) and the controller mirrors. Audio passes through
// untouched.
//
// What the controller does when the host hands it the component's state
// (setComponentState) is chosen by the environment variable
// PRESET_PROBE_CONTROLLER, read when the controller is made:
//   sync-restart     takes the value, tells the host the values changed
//                    (restartComponent(kParamValuesChanged)) from inside the
//                    call, on the host's thread, and answers kNotImplemented
//                    (what a framework controller built on the SDK's base
//                    class answers);
//   late-restart     takes the value, answers kNotImplemented, and tells the
//                    host the values changed from a thread of its own once
//                    the call has returned;
//   late-restart-ok  as late-restart, but answers kResultOk;
//   ok (default)     takes the value and answers kResultOk, nothing else.
// tools/ardour_presets/run.sh loads its presets in Ardour with each of them.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace Steinberg;

// The component's and the controller's class ids.
const TUID kComponentId = INLINE_UID(0x5D1C3A27, 0x8E4B4F02, 0xA6B1C9E3, 0x7F20D415);
// Ties the two classes together: the component names this id in getControllerClassId and
// createInstance makes a Controller for it.
const TUID kControllerId = INLINE_UID(0x2B9E7C10, 0x4D3A4C8B, 0x9F05E2A6, 0x11C8B7D3);
// The component's process() and the controller's parameter calls must use the same id, or
// automation would not reach the level.
constexpr Vst::ParamID kLevel = 0;
// How long after the load the late controllers tell the host.
constexpr auto kLateNotice = std::chrono::milliseconds(100);

// Compares all 16 bytes. An array parameter is a plain pointer in C++, so the FIDString ids given
// to createInstance can be passed as well.
bool is(const TUID a, const TUID b) { return FUnknownPrivate::iidEqual(a, b); }

// Widens the text character by character, which is right for ASCII alone. At most 127 characters
// are copied, leaving the last of the 128 places for the closing zero.
void copyAscii(Vst::String128 out, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0' && i < 127; ++i) out[i] = static_cast<Vst::TChar>(text[i]);
    out[i] = 0;
}

// Reads the state that Component::getState writes: one double, 8 bytes as they lie in memory. On a
// null stream, a failed read or a short one it returns false and leaves level as it was, so
// callers store the value only after success.
bool readLevel(IBStream* state, double& level) {
    if (state == nullptr) return false;
    int32 got = 0;
    double value = 0.0;
    if (state->read(&value, sizeof(value), &got) != kResultOk || got != sizeof(value)) return false;
    // Keeps the level in the normalized range whatever the stream held: 1.7 becomes 1.0 and -0.2
    // becomes 0.0.
    level = std::clamp(value, 0.0, 1.0);
    return true;
}

// Reference counting shared by the three objects.
class Counted {
public:
    // Virtual because down() deletes through this base; the whole Component or Controller has to
    // be destroyed.
    virtual ~Counted() = default;

protected:
    uint32 up() { return ++refs_; }
    uint32 down() {
        // The count is kept in a local because the object, and refs_ with it, is gone after the
        // delete.
        const uint32 left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    // Starts at one, the reference of whoever made the object; createInstance gives that one up
    // when it is done.
    std::atomic<uint32> refs_{1};
};

// The processing half. It holds the level, which the host changes through setState or through
// parameter changes in process() and reads back through getState. It does not talk to the
// controller itself: the host carries the state from here to Controller::setComponentState.
class Component final : public Vst::IComponent, public Vst::IAudioProcessor, Counted {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // Both interfaces derive from FUnknown, so a cast straight to it would be ambiguous. The
        // IComponent side answers for it each time, which also gives the object one stable
        // identity.
        if (is(iid, Vst::IComponent_iid) || is(iid, IPluginBase_iid) || is(iid, FUnknown_iid)) {
            up();
            *obj = static_cast<Vst::IComponent*>(this);
            return kResultOk;
        }
        // The second interface sits at another address inside the object, so it needs a cast of
        // its own.
        if (is(iid, Vst::IAudioProcessor_iid)) {
            up();
            *obj = static_cast<Vst::IAudioProcessor*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return up(); }
    uint32 PLUGIN_API release() override { return down(); }

    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API getControllerClassId(TUID classId) override {
        std::memcpy(classId, kControllerId, sizeof(TUID));
        return kResultOk;
    }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    // One audio bus in and one out, no event buses. getBusInfo and getBusArrangement accept index
    // 0 alone to match.
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection) override {
        return type == Vst::kAudio ? 1 : 0;
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override {
        if (type != Vst::kAudio || index != 0) return kInvalidArgument;
        bus = {};
        bus.mediaType = Vst::kAudio;
        bus.direction = dir;
        bus.channelCount = 2;
        copyAscii(bus.name, dir == Vst::kInput ? "In" : "Out");
        bus.busType = Vst::kMain;
        bus.flags = Vst::BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream* state) override {
        double level = 0.0;
        // A state that cannot be read leaves the current level in place.
        if (!readLevel(state, level)) return kResultFalse;
        level_.store(level);
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override {
        if (state == nullptr) return kInvalidArgument;
        double level = level_.load();
        int32 put = 0;
        // A short write counts as a failure, since readLevel would reject such a state later.
        return state->write(&level, sizeof(level), &put) == kResultOk && put == sizeof(level) ? kResultOk
                                                                                              : kResultFalse;
    }

    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement*, int32, Vst::SpeakerArrangement*, int32) override {
        return kResultOk;
    }
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection, int32 index,
                                         Vst::SpeakerArrangement& arrangement) override {
        if (index != 0) return kInvalidArgument;
        arrangement = Vst::SpeakerArr::kStereo;
        return kResultOk;
    }
    // 32-bit samples only, which is why process() can use channelBuffers32 without looking at the
    // sample size.
    tresult PLUGIN_API canProcessSampleSize(int32 size) override {
        return size == Vst::kSample32 ? kResultOk : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override { return kResultOk; }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    // Takes the parameter changes first, then passes the audio on. With no outputs the audio loop
    // does nothing, so a call that brings only parameter changes works too.
    tresult PLUGIN_API process(Vst::ProcessData& data) override {
        if (Vst::IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 i = 0, n = changes->getParameterCount(); i < n; ++i) {
                Vst::IParamValueQueue* queue = changes->getParameterData(i);
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                // The last point of the block is enough, because the level does not affect the
                // sound and needs no exact timing. With 0.2 at offset 0 and 0.9 at offset 64 the
                // level ends at 0.9.
                if (queue != nullptr && queue->getParameterId() == kLevel && queue->getPointCount() > 0 &&
                    queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
                    level_.store(std::clamp(value, 0.0, 1.0));
            }
        }
        for (int32 b = 0; b < data.numOutputs; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c) {
                float* out = data.outputs[b].channelBuffers32[c];
                // An output channel with no input channel of the same bus and index is filled with
                // silence, so the host does not hear what was left in the buffer.
                const bool through = b < data.numInputs && c < data.inputs[b].numChannels;
                const float* in = through ? data.inputs[b].channelBuffers32[c] : nullptr;
                // When the host processes in place, in and out are the same buffer and nothing has
                // to be copied.
                if (in == nullptr)
                    std::fill_n(out, data.numSamples, 0.0f);
                else if (in != out)
                    std::copy_n(in, data.numSamples, out);
            }
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

private:
    // Atomic because the host may read or set the state on one thread while process() runs on
    // another. The start value equals the controller's own and the default it reports.
    std::atomic<double> level_{0.5};
};

enum class Mode { syncRestart, lateRestart, lateRestartOk, ok };

// An unset variable or a text not listed here gives Mode::ok.
Mode modeFromEnvironment() {
    const char* text = std::getenv("PRESET_PROBE_CONTROLLER");
    // A std::string must not be built from a null pointer, which getenv returns for an unset
    // variable.
    const std::string mode = text != nullptr ? text : "";
    if (mode == "sync-restart") return Mode::syncRestart;
    if (mode == "late-restart") return Mode::lateRestart;
    if (mode == "late-restart-ok") return Mode::lateRestartOk;
    return Mode::ok;
}

// The editing half: a copy of the level plus the chosen way of answering setComponentState. The
// late modes use one thread of the controller's own, started by the first notice and joined by
// stopNotices(). Two locks keep things apart: lock_ guards the host's handler, noticeLock_ the
// schedule of the notices. The class does not hold both at once, and calls restartComponent with
// neither held.
class Controller final : public Vst::IEditController, Counted {
public:
    // Needed when the host releases the controller without calling terminate: destroying a
    // std::thread that is still joinable ends the program.
    ~Controller() override { stopNotices(); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, Vst::IEditController_iid) || is(iid, IPluginBase_iid) || is(iid, FUnknown_iid)) {
            up();
            *obj = static_cast<Vst::IEditController*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return up(); }
    uint32 PLUGIN_API release() override { return down(); }

    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override {
        // The thread is stopped first, so no notice is under way when the handler is given up on
        // the next line.
        stopNotices();
        setComponentHandler(nullptr);
        return kResultOk;
    }

    tresult PLUGIN_API setComponentState(IBStream* state) override {
        double level = 0.0;
        if (!readLevel(state, level)) return kResultFalse;
        // Stored before any notice goes out, so a host that calls getParamNormalized from inside
        // restartComponent already reads the new value.
        level_.store(level);
        switch (mode_) {
            case Mode::syncRestart:
                // handler() returns with a reference for this call and with lock_ released, so the
                // host may replace the handler during restartComponent without blocking itself.
                // With no handler set the notice is dropped.
                if (Vst::IComponentHandler* host = handler()) {
                    host->restartComponent(Vst::kParamValuesChanged);
                    host->release();
                }
                return kNotImplemented;
            case Mode::lateRestart:
                // Only schedules the notice, so the answer below goes back to the host without
                // waiting for it.
                noticeLater();
                return kNotImplemented;
            case Mode::lateRestartOk:
                noticeLater();
                return kResultOk;
            case Mode::ok:
                break;
        }
        return kResultOk;
    }
    // The controller has nothing of its own to save; the level travels in the component's state.
    tresult PLUGIN_API setState(IBStream*) override { return kNotImplemented; }
    tresult PLUGIN_API getState(IBStream*) override { return kNotImplemented; }
    int32 PLUGIN_API getParameterCount() override { return 1; }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override {
        if (index != 0) return kInvalidArgument;
        info = {};
        info.id = kLevel;
        copyAscii(info.title, "Level");
        copyAscii(info.shortTitle, "Level");
        // The same 0.5 both objects start with, so a fresh plug-in sits at its default.
        info.defaultNormalizedValue = 0.5;
        info.unitId = 0;  // the root unit
        info.flags = Vst::ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override {
        if (id != kLevel) return kInvalidArgument;
        char ascii[32];
        // Three decimals: 0.5 is shown as "0.500". snprintf stays within the buffer for any value,
        // cutting the text if need be.
        std::snprintf(ascii, sizeof(ascii), "%.3f", value);
        copyAscii(text, ascii);
        return kResultOk;
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override {
        return kNotImplemented;
    }
    // The level is shown as it is stored, from 0 to 1, so both conversions return their input.
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue value) override { return value; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue value) override { return value; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override {
        return id == kLevel ? level_.load() : 0.0;
    }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override {
        if (id != kLevel) return kInvalidArgument;
        level_.store(std::clamp(value, 0.0, 1.0));
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* next) override {
        const std::lock_guard<std::mutex> hold(lock_);
        // The new handler is taken before the old one is released. If the host sets the same one
        // again, its count thus cannot drop to zero in between.
        if (next != nullptr) next->addRef();
        if (handler_ != nullptr) handler_->release();
        handler_ = next;
        return kResultOk;
    }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

private:
    // The host's handler with a reference held for the caller, or null.
    Vst::IComponentHandler* handler() {
        // The reference is added under the lock; otherwise setComponentHandler could release the
        // handler between reading the pointer and using it. The caller must release it.
        const std::lock_guard<std::mutex> hold(lock_);
        if (handler_ != nullptr) handler_->addRef();
        return handler_;
    }

    // The values-changed notice from a thread of the controller's own, a
    // moment after the host's call returned (as a plug-in that defers its
    // notices to its own message thread sends it). Notices asked for before
    // the last went out go as one. The thread never waits for the host's
    // call: the host may hold a lock of its own around it.
    void noticeLater() {
        std::unique_lock<std::mutex> hold(noticeLock_);
        // A further request moves the time on. Requests at 0 and 60 ms share one notice at about
        // 160 ms, not one at 100 and another at 160.
        due_ = std::chrono::steady_clock::now() + kLateNotice;
        pending_ = true;
        // The thread is made on first use, so the modes without late notices never start one.
        // Later requests reuse it.
        if (!notice_.joinable()) notice_ = std::thread([this] { sendNotices(); });
        // Unlocked before waking the thread, which needs this lock to go on.
        hold.unlock();
        wake_.notify_all();
    }
    // Body of the notice thread: sleep until a notice is wanted, wait until it is due, send it,
    // start again. noticeLock_ is held except while waiting and during the host call.
    void sendNotices() {
        std::unique_lock<std::mutex> hold(noticeLock_);
        for (;;) {
            // The condition is tested before sleeping, so a request made before the thread got
            // here is not missed.
            wake_.wait(hold, [this] { return pending_ || stopping_; });
            if (stopping_) return;
            // Returns true only when stopping, so a shutdown cuts the delay short and the pending
            // notice is not sent.
            if (wake_.wait_until(hold, due_, [this] { return stopping_; })) return;
            // A newer request may have moved due_ on during the wait. pending_ is still true then,
            // so the next round goes straight to waiting for the later time.
            if (std::chrono::steady_clock::now() < due_) continue;
            // Cleared before the host is called, so a request that arrives during the call sets it
            // again and gets a notice of its own.
            pending_ = false;
            // The host may answer the notice by loading the state again, which leads to
            // noticeLater() and this lock; holding it here could block both sides.
            hold.unlock();
            if (Vst::IComponentHandler* host = handler()) {
                host->restartComponent(Vst::kParamValuesChanged);
                host->release();
            }
            hold.lock();
        }
    }
    void stopNotices() {
        {
            const std::lock_guard<std::mutex> hold(noticeLock_);
            // Set under the lock so that the thread cannot miss it between its test and its sleep.
            // It is not set back: a notice asked for after terminate is not sent.
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for a host call already under way to return. The check makes a second call
        // harmless, as when terminate is followed by the destructor, and covers the modes that
        // started no thread.
        if (notice_.joinable()) notice_.join();
    }

    // Read once for each controller, so a change of the environment affects only controllers made
    // afterwards.
    const Mode mode_ = modeFromEnvironment();
    std::atomic<double> level_{0.5};
    // Guards handler_, which the host's thread sets and the notice thread reads.
    std::mutex lock_;
    Vst::IComponentHandler* handler_ = nullptr;
    // Guards due_, pending_ and stopping_; wake_ is signalled after they change.
    std::mutex noticeLock_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point due_;
    bool pending_ = false, stopping_ = false;
    std::thread notice_;
};

// What the host meets first: it lists the two classes and makes them by id. The single object is
// static, so references are not counted and queryInterface adds none.
class Factory final : public IPluginFactory2 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (is(iid, IPluginFactory2_iid) || is(iid, IPluginFactory_iid) || is(iid, FUnknown_iid)) {
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // One factory for the module's life.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        *info = {};
        std::strcpy(info->vendor, "Orvane tools");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 2; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
        PClassInfo2 full;
        // Filled from the longer record, so the two descriptions cannot disagree and the index is
        // checked in one place.
        const tresult r = getClassInfo2(index, &full);
        if (r != kResultOk) return r;
        *info = {};
        std::memcpy(info->cid, full.cid, sizeof(TUID));
        info->cardinality = full.cardinality;
        std::strcpy(info->category, full.category);
        std::strcpy(info->name, full.name);
        return kResultOk;
    }
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        // Index 0 is the component and 1 the controller, in step with countClasses().
        if (index < 0 || index > 1) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, index == 0 ? kComponentId : kControllerId, sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        std::strcpy(info->category, index == 0 ? kVstAudioEffectClass : kVstComponentControllerClass);
        std::strcpy(info->name, "PresetProbe");
        std::strcpy(info->subCategories, "Fx");
        std::strcpy(info->vendor, "Orvane tools");
        std::strcpy(info->version, "1.0.0");
        std::strcpy(info->sdkVersion, "VST 3.7.2");
        return kResultOk;
    }
    // Makes the object for cid and hands out the interface iid asks for. An unknown class leaves
    // obj null and creates nothing.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        *obj = nullptr;
        FUnknown* made = nullptr;
        if (is(cid, kComponentId))
            made = static_cast<Vst::IComponent*>(new Component);
        else if (is(cid, kControllerId))
            made = static_cast<Vst::IEditController*>(new Controller);
        else
            return kInvalidArgument;
        // Ids are 16 raw bytes that may contain zeros, so they are copied by size and not as text.
        TUID wanted;
        std::memcpy(wanted, iid, sizeof(TUID));
        const tresult r = made->queryInterface(wanted, obj);
        // Gives up the creator's reference. After a successful query the count went from 1 to 2
        // and is now 1, held by the host; after a failed one it drops to 0 and the object deletes
        // itself.
        made->release();
        return r;
    }
};

Factory gFactory;

}  // namespace

extern "C" {
// The host looks these three functions up by name in the loaded module, so they need C names and
// must stay visible even when the build hides symbols by default.
__attribute__((visibility("default"))) IPluginFactory* PLUGIN_API GetPluginFactory() { return &gFactory; }
// Nothing to set up or take down here, as the factory is a static object of the module.
__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }
__attribute__((visibility("default"))) bool ModuleExit() { return true; }
}

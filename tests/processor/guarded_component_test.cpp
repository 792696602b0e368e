// The layer in front of the framework's VST3 wrapper, over a stand-in for
// the wrapper's component that does what the wrapper does with what reaches
// it: a state's trailer is cut where its stored size says and its private
// data go to the framework's reader (here only recorded), the rest to the
// processor, and the answer is kResultTrue whatever the processor made of
// it; a setup prepares the processor for the maximum it names; a block's
// events are read as they come.
#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processor_fixture.h"

namespace guarded_component_test {

namespace {

using namespace Steinberg;
using Bytes = std::vector<char>;

constexpr const char* kTrailerId = "JUCEPrivateData";

// A stream over bytes, as a host hands a state.
class TestStream final : public IBStream {
public:
    explicit TestStream(Bytes bytes) : bytes_(std::move(bytes)) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override {
        const auto k = static_cast<int32>(std::min<size_t>(static_cast<size_t>(std::max(n, 0)), bytes_.size() - at_));
        std::memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(k));
        at_ += static_cast<size_t>(k);
        if (got != nullptr) *got = k;
        return kResultTrue;
    }
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        if (mode != kIBSeekSet || pos < 0 || static_cast<size_t>(pos) > bytes_.size()) return kResultFalse;
        at_ = static_cast<size_t>(pos);
        if (result != nullptr) *result = pos;
        return kResultTrue;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        *pos = static_cast<int64>(at_);
        return kResultTrue;
    }

private:
    Bytes bytes_;
    size_t at_ = 0;
};

// The wrapper's component as far as the layer reaches it; the processor's
// play head, as the wrapper is.
class WrapperStandIn final : public juce::AudioPlayHead, public Vst::IComponent, public Vst::IAudioProcessor {
public:
    explicit WrapperStandIn(juce::AudioProcessor& processor) : processor_(processor) {}

    juce::Optional<PositionInfo> getPosition() const override { return {}; }

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API getControllerClassId(TUID) override { return kResultFalse; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(Vst::MediaType, Vst::BusDirection) override { return 0; }
    tresult PLUGIN_API getBusInfo(Vst::MediaType, Vst::BusDirection, int32, Vst::BusInfo&) override {
        return kResultFalse;
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kResultFalse; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultFalse; }

    // The wrapper's load: the whole stream, the trailer cut by its stored
    // size (trusted), the private data handed to the framework's reader.
    tresult PLUGIN_API setState(IBStream* state) override {
        Bytes all;
        char chunk[4096];
        int32 got = 0;
        state->seek(0, IBStream::kIBSeekSet, nullptr);
        while (state->read(chunk, sizeof chunk, &got) == kResultTrue && got > 0)
            all.insert(all.end(), chunk, chunk + got);
        if (all.empty()) return kResultFalse;
        size_t size = all.size();
        const size_t idBytes = std::strlen(kTrailerId);
        if (size >= idBytes + 8 && std::memcmp(all.data() + size - idBytes, kTrailerId, idBytes) == 0) {
            uint64_t privateBytes = 0;
            std::memcpy(&privateBytes, all.data() + size - idBytes - 8, 8);
            size -= privateBytes + idBytes + 8;
            privateDataRead.assign(all.data() + size, all.data() + size + privateBytes);
            size -= 8;
        }
        processor_.setStateInformation(all.data(), static_cast<int>(size));
        return kResultTrue;
    }

    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement*, int32, Vst::SpeakerArrangement*, int32) override {
        return kResultFalse;
    }
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection, int32, Vst::SpeakerArrangement&) override {
        return kResultFalse;
    }
    tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultOk; }
    // As the wrapper answers: the processor's own figure.
    uint32 PLUGIN_API getLatencySamples() override {
        return static_cast<uint32>(std::max(0, processor_.getLatencySamples()));
    }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override {
        preparedFor.push_back(setup.maxSamplesPerBlock);
        processor_.setRateAndBufferSizeDetails(setup.sampleRate, setup.maxSamplesPerBlock);
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    // The wrapper reads the block's events in order.
    tresult PLUGIN_API process(Vst::ProcessData& data) override {
        blocksSeen.push_back(data.numSamples);
        if (data.inputEvents == nullptr) return kResultOk;
        for (int32 i = 0, n = data.inputEvents->getEventCount(); i < n; ++i) {
            Vst::Event e{};
            if (data.inputEvents->getEvent(i, e) != kResultOk) continue;
            std::string seen = std::to_string(e.sampleOffset) + ":";
            if (e.type == Vst::Event::kDataEvent)
                seen += "data " + std::to_string(e.data.size);
            else
                seen += e.type == Vst::Event::kNoteOnEvent ? "on" : "off";
            eventsSeen.push_back(seen);
        }
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    Bytes privateDataRead;
    std::vector<std::string> eventsSeen;
    std::vector<int32> preparedFor;  // the maximum of each setup that reached the wrapper
    std::vector<int32> blocksSeen;   // the length of each block that reached it

private:
    juce::AudioProcessor& processor_;
};

// The host's event list.
class HostEvents final : public Vst::IEventList {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override {
        if (index < 0 || index >= getEventCount()) return kResultFalse;
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override {
        events.push_back(e);
        return kResultOk;
    }
    std::vector<Vst::Event> events;
};

class GuardedComponentTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        wrapper = std::make_unique<WrapperStandIn>(*proc);
        proc->setPlayHead(wrapper.get());
        void* obj = nullptr;
        ASSERT_EQ(proc->queryIAudioProcessor(Vst::IComponent_iid, &obj), kResultOk);
        component = static_cast<Vst::IComponent*>(obj);
        ASSERT_EQ(component->queryInterface(Vst::IAudioProcessor_iid, &obj), kResultOk);
        audio = static_cast<Vst::IAudioProcessor*>(obj);
    }
    void TearDown() override {
        if (audio != nullptr) audio->release();
        if (component != nullptr) component->release();
        proc->setPlayHead(nullptr);
        wrapper.reset();
        ProcessorTest::TearDown();
    }

    Bytes pluginState() {
        juce::MemoryBlock block;
        proc->getStateInformation(block);
        const char* p = static_cast<const char*>(block.getData());
        return Bytes(p, p + block.getSize());
    }

    std::unique_ptr<WrapperStandIn> wrapper;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
};

Bytes withTrailer(Bytes state, const Bytes& privateData) {
    state.insert(state.end(), 8, '\0');
    state.insert(state.end(), privateData.begin(), privateData.end());
    const uint64_t size = privateData.size();
    state.insert(state.end(), reinterpret_cast<const char*>(&size), reinterpret_cast<const char*>(&size) + 8);
    state.insert(state.end(), kTrailerId, kTrailerId + std::strlen(kTrailerId));
    return state;
}

// Bytes from hexadecimal digits, spaces between them ignored.
Bytes hex(const std::string& text) {
    std::string digits;
    for (const char c : text)
        if (c != ' ') digits += c;
    Bytes out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

TEST_F(GuardedComponentTest, AFrameworkPartTheWrapperMustNotReadIsDroppedAndThePluginPartLoads) {
    // What the wrapper writes: "JUCEPrivateData", one property "Bypass", false, no children.
    const Bytes written = hex("4a55434550726976617465446174610001014279706173730001010300");
    struct Row {
        const char* what;
        Bytes privateData;
    };
    const Row hostile[] = {
        {"2^31 - 1 properties in 21 bytes", hex("4a5543455072697661746544617461 00 04ffffff7f")},
        {"an array of 2^31 - 1 elements in 33 bytes",
         hex("4a5543455072697661746544617461 00 0101 42797061737300 0106 07 04ffffff7f")},
        {"cut short", Bytes(written.begin(), written.begin() + 20)},
    };
    setPlain("cutoff", 1234.0f);
    const Bytes saved = pluginState();
    for (const Row& r : hostile) {
        setPlain("cutoff", 500.0f);
        wrapper->privateDataRead.clear();
        TestStream stream(withTrailer(saved, r.privateData));
        EXPECT_EQ(component->setState(&stream), kResultFalse)
            << r.what << ": the host hears the state was not taken whole";
        EXPECT_TRUE(wrapper->privateDataRead.empty()) << r.what << ": the framework's reader was given the section";
        EXPECT_FLOAT_EQ(proc->parameters().getRawParameterValue("cutoff")->load(), 1234.0f)
            << r.what << ": the plug-in's own part was not loaded";
    }
    // A section as the wrapper writes it goes to the wrapper as it came.
    setPlain("cutoff", 500.0f);
    TestStream stream(withTrailer(saved, written));
    EXPECT_EQ(component->setState(&stream), kResultTrue);
    EXPECT_EQ(wrapper->privateDataRead, written);
    EXPECT_FLOAT_EQ(proc->parameters().getRawParameterValue("cutoff")->load(), 1234.0f);
}

TEST_F(GuardedComponentTest, DataEventsOfImplausibleSizeNeverReachTheWrapper) {
    proc->setRateAndBufferSizeDetails(48000.0, 64);  // the host's prepared maximum
    const unsigned char sysex[] = {0x7e, 0x7f, 0x09, 0x01};
    auto note = [](int32 offset, bool on) {
        Vst::Event e{};
        e.sampleOffset = offset;
        e.type = on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        return e;
    };
    auto data = [](int32 offset, uint32 size, const unsigned char* bytes) {
        Vst::Event e{};
        e.sampleOffset = offset;
        e.type = Vst::Event::kDataEvent;
        e.data.type = Vst::DataEvent::kMidiSysEx;
        e.data.size = size;
        e.data.bytes = bytes;
        return e;
    };
    HostEvents events;
    events.events = {
        note(0, true),          data(1, 0xffffffffu, sysex),  // a one-byte message's data size, -1
        data(2, 4, sysex),      data(3, 4, nullptr),          data(10, 65534, sysex),  // more than a message holds
        data(20, 65533, sysex),                                                        // as much as a message holds
        note(30, false),        data(40, 0x80000000u, sysex), data(100, 0xffffffffu, sysex), data(101, 4, sysex),
        note(150, true)};
    auto play = [&](int32 samples) {
        wrapper->eventsSeen.clear();
        Vst::ProcessData block{};
        block.numSamples = samples;
        block.symbolicSampleSize = Vst::kSample32;
        block.inputEvents = &events;
        EXPECT_EQ(audio->process(block), kResultOk);
        std::string seen;
        for (const std::string& s : wrapper->eventsSeen) seen += s + " ";
        return seen;
    };
    // A block within the prepared maximum: the plausible events as they came.
    EXPECT_EQ(play(64), "0:on 2:data 4 20:data 65533 30:off 101:data 4 150:on ");
    // A longer one, played in pieces of 64: each piece's plausible events.
    EXPECT_EQ(play(200), "0:on 2:data 4 20:data 65533 30:off 37:data 4 22:on ");
}

TEST_F(GuardedComponentTest, AStateTheProcessorDidNotTakeWholeIsAnsweredAsNotTaken) {
    // What the wrapper writes after the plug-in's part (see above).
    const Bytes written = hex("4a55434550726976617465446174610001014279706173730001010300");
    setPlain("cutoff", 1234.0f);
    proc->setModRouteFromUi(3, 5, 7);
    const Bytes saved = pluginState();
    const Bytes blob = withTrailer(saved, written);
    const size_t part = saved.size();  // the plug-in's part: header, document, closing zero
    // The answer and the state each cut leaves: the plug-in's part cut short
    // is refused and nothing of it taken; cut after it, the part loads but the
    // rest is missing; exactly the part (a state without the framework's
    // part, as a host may store it) is taken whole.
    enum class After { kept, loaded };
    struct Row {
        size_t length;
        tresult answer;
        After after;
    };
    const auto expected = [&](size_t length) {
        if (length + 1 < part) return Row{length, kResultFalse, After::kept};
        if (length == part) return Row{length, kResultOk, After::loaded};
        return Row{length, kResultFalse, After::loaded};
    };
    std::vector<Row> rows;
    for (const size_t length : {size_t{1}, size_t{4}, size_t{8}, size_t{9}, size_t{40}, part / 2, part - 2, part - 1,
                                part, part + 1, part + 8, blob.size() - 16, blob.size() - 1})
        rows.push_back(expected(length));
    for (size_t length = 1; length < blob.size(); length += 211) rows.push_back(expected(length));
    for (const Row& r : rows) {
        setPlain("cutoff", 500.0f);
        proc->clearModRouteFromUi(3);
        const Bytes before = pluginState();
        TestStream stream(Bytes(blob.begin(), blob.begin() + static_cast<long>(r.length)));
        EXPECT_EQ(component->setState(&stream), r.answer) << "cut at " << r.length << " of " << blob.size();
        EXPECT_TRUE(pluginState() == (r.after == After::kept ? before : saved))
            << "cut at " << r.length << ": " << (r.after == After::kept ? "a part was loaded" : "the part was not loaded");
    }
    // The whole blob, as it was saved.
    TestStream whole(blob);
    EXPECT_EQ(component->setState(&whole), kResultOk);
    EXPECT_TRUE(pluginState() == saved);
}

TEST_F(GuardedComponentTest, EverySetupEndsInOneTheWrapperCanBePreparedFor) {
    constexpr int32 kMost = wrapperguard::kMaxPreparedBlock;
    constexpr int32 kLeast = std::numeric_limits<int32>::min(), kLargest = std::numeric_limits<int32>::max();
    struct Row {
        int32 maximum;         // the host's
        tresult answer;
        int32 prepared;        // what the wrapper is prepared for afterwards
    };
    const Row rows[] = {
        {512, kResultOk, 512},       {0, kInvalidArgument, 512}, {-5, kInvalidArgument, 512},
        {kLeast, kInvalidArgument, 512}, {1, kResultOk, 1},     {256, kResultOk, 256},
        {kMost, kResultOk, kMost},   {kMost + 1, kResultOk, kMost}, {kLargest, kResultOk, kMost},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.maximum);
        wrapper->preparedFor.clear();
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, r.maximum, 48000.0};
        EXPECT_EQ(audio->setupProcessing(setup), r.answer);
        // A refused setup does not reach the wrapper; a taken one asks it for a maximum it can allocate.
        ASSERT_EQ(wrapper->preparedFor.size(), r.answer == kResultOk ? 1u : 0u);
        for (const int32 n : wrapper->preparedFor) EXPECT_TRUE(n >= 1 && n <= kMost) << n;
        EXPECT_EQ(proc->getBlockSize(), r.prepared);
        // Blocks of 256 and one past the largest preparation reach the
        // wrapper whole, in pieces of at most what it was prepared for.
        for (const int32 samples : {256, kMost + 1000}) {
            wrapper->blocksSeen.clear();
            Vst::ProcessData block{};
            block.numSamples = samples;
            block.symbolicSampleSize = Vst::kSample32;
            EXPECT_EQ(audio->process(block), kResultOk);
            int64_t total = 0;
            for (const int32 n : wrapper->blocksSeen) {
                EXPECT_TRUE(n >= 1 && n <= r.prepared) << "a piece of " << n;
                total += n;
            }
            EXPECT_EQ(total, samples);
        }
    }
}

// A host asks for the latency on a thread of its own while the message
// thread reports changes of it. The two threads share nothing but relaxed
// atomics (no ordering between them), so under the thread sanitizer a read
// of a figure the report writes unguarded is a reported race: the host
// thread reads before and after every report, each report waits until the
// host has read the new figure.
TEST_F(GuardedComponentTest, TheHostReadsTheLatencyOnItsOwnThreadWhileItIsReported) {
    prepare();
    block();
    std::atomic<bool> done{false};
    std::atomic<uint32> lastRead{~0u};
    std::set<uint32> seen;  // the host thread's, read after the join
    std::thread host([&] {
        while (!done.load(std::memory_order_relaxed)) {
            const uint32 samples = audio->getLatencySamples();
            seen.insert(samples);
            lastRead.store(samples, std::memory_order_relaxed);
        }
    });
    const auto hostRead = [&](uint32 samples) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ovtest::kEventWaitMs);
        while (lastRead.load(std::memory_order_relaxed) != samples && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return lastRead.load(std::memory_order_relaxed) == samples;
    };
    EXPECT_TRUE(hostRead(0));
    for (int round = 0; round < 6; ++round) {
        const bool engaged = round % 2 == 0;
        const int expected = engaged ? 279 : 0;  // stomp, amplifier and cabinet
        for (const char* id : {"stomp_on", "amp_on", "cab_on"}) setPlain(id, engaged ? 1.0f : 0.0f);
        setPlain("stomp_mix", 1.0f);
        block();
        EXPECT_EQ(reportedLatencyAfterBlocks(expected), expected) << round;
        EXPECT_TRUE(hostRead(static_cast<uint32>(expected))) << round;
    }
    done.store(true, std::memory_order_relaxed);
    host.join();
    EXPECT_EQ(seen, (std::set<uint32>{0, 279}));
}

}  // namespace

}  // namespace guarded_component_test

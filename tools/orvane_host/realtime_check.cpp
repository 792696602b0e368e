// orvane_realtime_check: drives the built VST3 bundle's audio processor the
// way a host's audio thread does and checks what the plug-in does there.
//
//   orvane_realtime_check BUNDLE
//
// The framework's VST3 hosting loads and prepares the plug-in (48 kHz, at
// most 512 samples a block, the stereo sidechain on); then this program calls
// the plug-in's process() itself, with buffers, parameter changes and events
// of its own made before the first block, so whatever is allocated during a
// call is the plug-in's. Checks:
//  - steady blocks allocate nothing;
//  - blocks that toggle the parameters that change the latency (the stomp,
//    amplifier and cabinet switches) allocate nothing, and the latency the
//    host reads afterwards follows them;
//  - data events of sizes no MIDI message holds (-1, 2^31) are left out and
//    the note beside them sounds;
//  - a block longer than the prepared maximum is played whole and sounds as
//    the same samples played in blocks of the prepared size (a fresh
//    instance each).
// Prints one line per check and "N passed, N failed"; exit status 0 when every
// check passed, 1 otherwise, 2 on a usage error.
#include "FixedEventList.h"
#include "OneChange.h"
#include "ParameterKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// --- The allocation counter ------------------------------------------------
// The program's own malloc family (exported, so the plug-in's calls land here
// too) forwards to the C library's and counts the calls made on a thread
// while it counts.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void countOne() {
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    countOne();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    countOne();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    countOne();
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    countOne();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    countOne();
    *out = __libc_memalign(alignment, n);
    return *out != nullptr ? 0 : 12;  // ENOMEM
}
}

namespace {

using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 512;

using Events = FixedEventList<16>;

// A loaded, prepared instance and the buffers its blocks use.
struct Rig {
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst::IAudioProcessor* processor = nullptr;
    std::vector<float> input[2], output[2];
    float* inputs[2] = {};
    float* outputs[2] = {};
    Vst::AudioBusBuffers inBus{}, outBus{};
    OneChange changes;
    Events events;

    bool open(const juce::File& bundle, juce::String& error, int capacity) {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle.getFullPathName());
        if (found.isEmpty()) {
            error = "no VST3 plug-in in the bundle";
            return false;
        }
        plugin = format.createInstanceFromDescription(*found[0], kRate, kMaxBlock, error);
        if (plugin == nullptr) return false;
        // The sidechain on, so that the wrapper maps an input bus each block.
        auto layout = plugin->getBusesLayout();
        if (!layout.inputBuses.isEmpty()) layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
        if (!plugin->setBusesLayout(layout)) {
            error = "the plug-in refused its stereo sidechain";
            return false;
        }
        plugin->prepareToPlay(kRate, kMaxBlock);
        struct Visitor : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& client) override {
                component = static_cast<Vst::IComponent*>(client.getIComponentPtr());
            }
            Vst::IComponent* component = nullptr;
        } visitor;
        plugin->getExtensions(visitor);
        Vst::IComponent* component = visitor.component;
        void* obj = nullptr;
        if (component == nullptr || component->queryInterface(Vst::IAudioProcessor::iid, &obj) != kResultOk) {
            error = "the plug-in has no audio processor interface";
            return false;
        }
        processor = static_cast<Vst::IAudioProcessor*>(obj);
        for (int c = 0; c < 2; ++c) {
            input[c].assign(static_cast<size_t>(capacity), 0.0f);
            output[c].assign(static_cast<size_t>(capacity), 0.0f);
            inputs[c] = input[c].data();
            outputs[c] = output[c].data();
        }
        inBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outputs;
        return true;
    }

    ~Rig() {
        if (processor != nullptr) processor->release();
        if (plugin != nullptr) plugin->releaseResources();
    }

    // One block of n samples written from out[c][at]; the counter counts
    // during the call when counting.
    void block(int n, int at, bool counting) {
        for (int c = 0; c < 2; ++c) outputs[c] = output[c].data() + at;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;
        tCounting = counting;
        processor->process(data);
        tCounting = false;
        changes.clear();
        events.clear();
    }
};

struct Tally {
    int passed = 0;
    int failed = 0;
    void check(bool ok, const char* what, const juce::String& detail) {
        ++(ok ? passed : failed);
        std::printf("%s: %s (%s)\n", ok ? "ok" : "FAILED", what, detail.toRawUTF8());
    }
};

Vst::ParamID paramIdOf(juce::AudioPluginInstance& plugin, const juce::StringArray& ids, const char* key) {
    juce::String error;
    auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*>(orvanehost::findParameter(plugin, ids, key, error));
    if (p == nullptr) {
        std::fprintf(stderr, "orvane_realtime_check: %s\n", error.toRawUTF8());
        std::exit(2);
    }
    return static_cast<Vst::ParamID>(p->getParameterID().getLargeIntValue());
}

int run(const juce::File& bundle) {
    Tally tally;
    juce::String error;
    {
        Rig rig;
        if (!rig.open(bundle, error, kMaxBlock)) {
            std::fprintf(stderr, "orvane_realtime_check: %s\n", error.toRawUTF8());
            return 2;
        }
        const juce::StringArray ids = orvanehost::parameterIds(*rig.plugin);
        for (int b = 0; b < 8; ++b) rig.block(kMaxBlock, 0, false);  // the first blocks hand over everything
        gAllocations = 0;
        for (int b = 0; b < 200; ++b) {
            if (b % 10 == 0) rig.events.noteOn(b % kMaxBlock, static_cast<int16>(48 + b % 24));
            rig.block(kMaxBlock, 0, true);
        }
        tally.check(gAllocations.load() == 0, "steady blocks allocate nothing",
                    juce::String(gAllocations.load()) + " allocations in 200 blocks");

        const Vst::ParamID toggles[] = {paramIdOf(*rig.plugin, ids, "stomp_on"), paramIdOf(*rig.plugin, ids, "amp_on"),
                                        paramIdOf(*rig.plugin, ids, "cab_on")};
        const Vst::ParamID stompMix = paramIdOf(*rig.plugin, ids, "stomp_mix");
        rig.changes.set(stompMix, 0.5);
        rig.block(kMaxBlock, 0, false);
        gAllocations = 0;
        // Each block switches one stage, on for three blocks, off for three.
        for (int b = 0; b < 297; ++b) {
            rig.changes.set(toggles[b % 3], (b / 3) % 2 == 0 ? 1.0 : 0.0);
            rig.block(kMaxBlock, 0, true);
        }
        tally.check(gAllocations.load() == 0, "blocks that change the latency allocate nothing",
                    juce::String(gAllocations.load()) + " allocations in 297 blocks");
        // The last round left the stomp, amplifier and cabinet on, all on bus
        // A (70 + 81 + 128); the host reads it once the message thread ran.
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (rig.processor->getLatencySamples() != 279 && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        tally.check(rig.processor->getLatencySamples() == 279, "the host reads the new latency",
                    juce::String(static_cast<int>(rig.processor->getLatencySamples())) + " samples, 279 expected");

        // A host that misread a one-byte system-exclusive message sends a
        // data event of size -1 (and one of 2^31): the plug-in plays on, the
        // note beside them sounding, and takes a whole message as before.
        static const uint8 sysex[] = {0x7e, 0x7f, 0x09, 0x01};
        rig.events.noteOn(0, 60);
        rig.events.data(1, 0xffffffffu, sysex);
        rig.events.data(2, 0x80000000u, sysex);
        rig.events.data(3, sizeof sysex, sysex);
        float peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < 20; ++b) {
            rig.block(kMaxBlock, 0, false);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kMaxBlock; ++i) {
                    const float v = rig.output[c][static_cast<size_t>(i)];
                    finite = finite && std::isfinite(v);
                    peak = std::max(peak, std::fabs(v));
                }
        }
        tally.check(finite && peak > 0.0f, "data events of sizes no message holds are left out",
                    "peak " + juce::String(peak) + (finite ? "" : ", not finite"));
    }
    {
        // Four prepared maxima in one block, against the same in four blocks.
        constexpr int kLong = 4 * kMaxBlock;
        Rig whole, pieces;
        if (!whole.open(bundle, error, kLong) || !pieces.open(bundle, error, kLong)) {
            std::fprintf(stderr, "orvane_realtime_check: %s\n", error.toRawUTF8());
            return 2;
        }
        whole.events.noteOn(0, 60);
        whole.events.noteOn(kMaxBlock + 100, 67);
        whole.block(kLong, 0, false);
        for (int b = 0; b < 4; ++b) {
            if (b == 0) pieces.events.noteOn(0, 60);
            if (b == 1) pieces.events.noteOn(100, 67);
            pieces.block(kMaxBlock, b * kMaxBlock, false);
        }
        double worst = 0.0, peak = 0.0;
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kLong; ++i) {
                const float a = whole.output[c][static_cast<size_t>(i)], b = pieces.output[c][static_cast<size_t>(i)];
                finite = finite && std::isfinite(a);
                worst = std::max(worst, static_cast<double>(std::fabs(a - b)));
                peak = std::max(peak, static_cast<double>(std::fabs(b)));
            }
        tally.check(finite && peak > 0.0 && worst == 0.0, "a block past the prepared maximum plays as smaller blocks",
                    "largest difference " + juce::String(worst) + ", peak " + juce::String(peak));
    }
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    return tally.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_realtime_check BUNDLE\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const int status = run(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    std::fflush(stdout);
    return status;
}

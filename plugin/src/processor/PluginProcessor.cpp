#include "processor/PluginProcessor.h"

#include "processor/HostParameterLayout.h"
#include "processor/RegistryText.h"
#include "editor/PluginEditor.h"
#include "state/ProcessorStateBinding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kUnpushed = std::numeric_limits<float>::quiet_NaN();

[[noreturn]] void stop() {
    std::fflush(stderr);
    std::abort();
}

}  // namespace

juce::AudioProcessor::BusesProperties OrvaneAudioProcessor::buses() {
    return BusesProperties()
        .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

OrvaneAudioProcessor::OrvaneAudioProcessor()
    : juce::AudioProcessor(buses()),
      apvts_(*this, nullptr, "PARAMETERS", createParameterLayout()) {
    latencyParams_.fill(-1);
    pushedValues_.fill(kUnpushed);
    lastTempo_ = std::numeric_limits<double>::quiet_NaN();
    routes_.resetSlots();
    outputScope_.clear();
    checkHostParameters();
    mtsClient_ = mtsClientCreate();
}

OrvaneAudioProcessor::~OrvaneAudioProcessor() {
    for (ParamSlot& slot : paramSlots_)
        if (slot.parameter != nullptr) slot.parameter->removeListener(&paramChanges_);
    ov_destroy(engine_.exchange(nullptr));
    mtsClientDestroy(mtsClient_);
    mtsClient_ = nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout OrvaneAudioProcessor::createParameterLayout() {
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const int count = hostparams::appendRegistryParameters(layout, registryJsonText().c_str());
    if (count != kParamCount) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor::createParameterLayout: ov_params_json() returned %d parameters, expected "
                     "ov::Engine::kParamCount == %zu -- the plugin's parameter layout would silently expose a stale "
                     "subset of the engine's registry\n",
                     count, static_cast<size_t>(kParamCount));
        stop();
    }
    return layout;
}

// Decides each slot's kind from its parameter's class and finds the latency
// parameters; any mismatch with the registry stops the process here, before
// the plug-in is usable.
void OrvaneAudioProcessor::checkHostParameters() {
    const juce::Array<juce::AudioProcessorParameter*>& params = getParameters();
    if (params.size() != kParamCount) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor: AudioProcessor::getParameters() returned %d parameters after building the "
                     "APVTS layout, expected ov::Engine::kParamCount == %zu\n",
                     params.size(), static_cast<size_t>(kParamCount));
        stop();
    }
    for (int i = 0; i < kParamCount; ++i) {
        ParamSlot& slot = paramSlots_[static_cast<size_t>(i)];
        juce::AudioProcessorParameter* p = params[i];
        if (!ParamSlot::kindOf(*p, slot.kind)) {
            std::fprintf(stderr, "OrvaneAudioProcessor: host parameter %d is none of Float/Int/Bool/Choice\n", i);
            stop();
        }
        slot.parameter = static_cast<juce::RangedAudioParameter*>(p);
        slot.parameter->addListener(&paramChanges_);
        const juce::String& id = slot.parameter->getParameterID();
        for (int k = 0; k < fxlatency::kParamCount; ++k)
            if (id == fxlatency::kParamIds[static_cast<size_t>(k)]) latencyParams_[static_cast<size_t>(k)] = i;
    }
    using namespace fxlatency;
    const auto& lp = latencyParams_;
    if (lp[kFatOn] < 0 || lp[kFatMode] < 0 || lp[kFatDrive] < 0 || lp[kRenderQuality] < 0) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor: the registry is missing one of the parameters the Fat slot's latency term "
                     "is conditioned on -- fat_on=%d fat_mode=%d fat_drive=%d render_quality=%d (-1 means absent)\n",
                     lp[kFatOn], lp[kFatMode], lp[kFatDrive], lp[kRenderQuality]);
        stop();
    }
    if (lp[kStompOn] < 0 || lp[kStompMix] < 0 || lp[kAmpOn] < 0 || lp[kCabOn] < 0) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor: the registry is missing one of the parameters the plugin's latency report "
                     "is conditioned on -- stomp_on=%d stomp_mix=%d amp_on=%d cab_on=%d (-1 means absent). The "
                     "plugin cannot report the FX chain's latency to the host\n",
                     lp[kStompOn], lp[kStompMix], lp[kAmpOn], lp[kCabOn]);
        stop();
    }
    if (lp[kStompBus] < 0 || lp[kAmpBus] < 0 || lp[kCabBus] < 0 || lp[kFatBus] < 0) {
        std::fprintf(stderr, "OrvaneAudioProcessor: missing FX bus parameter for latency reporting\n");
        stop();
    }
}

bool OrvaneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const {
    const juce::AudioChannelSet out = layouts.getMainOutputChannelSet();
    const juce::AudioChannelSet in = layouts.getMainInputChannelSet();
    const bool outputOk = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    const bool sidechainOk = in.isDisabled() || in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
    return outputOk && sidechainOk;
}

// --- Lifecycle (message thread) -------------------------------------------

void OrvaneAudioProcessor::prepareToPlay(double sampleRate, int /*maximumBlockSize: spans are bounded instead*/) {
    if (engine_.load(std::memory_order_acquire) == nullptr) {
        OvEngine* engine = ov_create(sampleRate);
        if (engine != nullptr) {
            ov_set_output_clip(engine, wrapperType == wrapperType_Standalone ? 1 : 0);
            // A new engine knows nothing yet: every parameter, every route and
            // the last handed-over tuning table go to it on its first block,
            // and a running MTS-ESP master's table is installed at once
            // rather than when the master next changes it.
            pushedValues_.fill(kUnpushed);
            pushAll_ = true;
            tuningHandoff_.resetApplied();
            lastTempo_ = std::numeric_limits<double>::quiet_NaN();
            routes_.markDirty();
            mtsPoll_.restart();
            preparedRate_ = sampleRate;
            const std::lock_guard<std::mutex> hold(engineLock_);
            engine_.store(engine, std::memory_order_release);
        }
    } else if (sampleRate != preparedRate_) {
        ov_prepare(engine_.load(std::memory_order_acquire), sampleRate);
        preparedRate_ = sampleRate;
    }
    postLatency();
    latencyReport_.deliver();
}

void OrvaneAudioProcessor::releaseResources() {
    heldNotes_.clearChannels();
    OvEngine* engine = nullptr;
    {
        const std::lock_guard<std::mutex> hold(engineLock_);
        engine = engine_.exchange(nullptr, std::memory_order_acq_rel);
        // Destroyed under the lock: an editor read-back that began before the
        // exchange finishes first, and one that begins after sees no engine.
        ov_destroy(engine);
    }
}

juce::AudioProcessorEditor* OrvaneAudioProcessor::createEditor() {
    return new OrvaneAudioProcessorEditor(*this);
}

pluginstate::ProcessorRecords OrvaneAudioProcessor::stateRecords() noexcept {
    return {paramSlots_, routes_, patchIdentity_};
}

void OrvaneAudioProcessor::getStateInformation(juce::MemoryBlock& destData) {
    pluginstate::saveProcessorState(stateRecords(), destData);
}

// Decodes the whole blob first; a refused one changes nothing. The VST3
// layer answers the host with what became of it.
void OrvaneAudioProcessor::setStateInformation(const void* data, int sizeInBytes) {
    const pluginstate::LoadReport report = pluginstate::loadProcessorState(stateRecords(), data, sizeInBytes);
    wrapperguard::noteStateLoad(wrapperLayer_, report.takenWhole());
}

float OrvaneAudioProcessor::readParam(int hostIndex) const noexcept {
    if (hostIndex < 0 || hostIndex >= kParamCount) return 0.0f;
    return paramSlots_[static_cast<size_t>(hostIndex)].read();
}

// --- Engine read-backs for the editor -------------------------------------

int OrvaneAudioProcessor::arpState(float* out, int capacity) {
    return withEngine([&](OvEngine* e) { return e != nullptr ? ov_arp_state(e, out, capacity) : 0; });
}

int OrvaneAudioProcessor::fxMeters(float* out, int capacity) {
    return withEngine([&](OvEngine* e) { return e != nullptr ? ov_fx_meters(e, out, capacity) : 0; });
}

int OrvaneAudioProcessor::modSnapshot(float* out, int capacity) {
    return withEngine([&](OvEngine* e) { return e != nullptr ? ov_mod_snapshot(e, out, capacity) : 0; });
}

int OrvaneAudioProcessor::filterResponse(int slot, float* out, int points, float* info, int infoCapacity) {
    return withEngine([&](OvEngine* e) {
        return e != nullptr ? ov_filter_response_ex(e, slot, out, points, info, infoCapacity) : 0;
    });
}

bool OrvaneAudioProcessor::readOutputPeaks(float out[4]) {
    return withEngine([&](OvEngine* e) { return e != nullptr && ov_output_peaks(e, out, 4) == 4; });
}

// --- Per block (audio thread) ---------------------------------------------

void OrvaneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
    bypassCut_ = false;
    process(buffer, midi, false);
}

void OrvaneAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
    process(buffer, midi, true);
    // Every channel: the outputs, and the sidechain's input sharing the buffer.
    buffer.clear();
}

void OrvaneAudioProcessor::cutEverything(OvEngine* engine) noexcept {
    constexpr int kSustain = 64, kAllSoundOff = 120;
    // Every channel: under MPE a member channel ignores both, its zone's
    // master channel takes them.
    for (int channel = 0; channel < 16; ++channel) {
        ov_midi_cc(engine, channel, kSustain, 0);
        ov_midi_cc(engine, channel, kAllSoundOff, 0);
    }
    heldNotes_.clearChannels();
}

void OrvaneAudioProcessor::process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept {
    const juce::ScopedNoDenormals noDenormals;
    const int length = buffer.getNumSamples();

    outputCount_ = std::min({getMainBusNumOutputChannels(), buffer.getNumChannels(), static_cast<int>(outputs_.size())});
    for (int c = 0; c < outputCount_; ++c)
        outputs_[static_cast<size_t>(c)] = buffer.getWritePointer(getChannelIndexInProcessBlockBuffer(false, 0, c));
    stereo_ = outputCount_ >= 2;
    auto clearOutputs = [&] {
        for (int c = 0; c < outputCount_; ++c) std::fill_n(outputs_[static_cast<size_t>(c)], length, 0.0f);
    };

    OvEngine* engine = engine_.load(std::memory_order_acquire);
    if (engine == nullptr) {
        clearOutputs();
        return;
    }
    if (bypassed && !bypassCut_) {
        cutEverything(engine);
        bypassCut_ = true;
    }
    if (length <= 0) {
        installTunings(engine);
        clearOutputs();
        // A block without samples still carries its events: a note-off or a
        // pedal release dropped here would leave a note sounding.
        playMidi(engine, buffer, midi, 0, bypassed);
        return;
    }
    pushRoutes(engine);
    const bool paramsScanned = pushParams(engine);
    // After the parameters: a new engine's first block pushes every
    // parameter, the tuning selector among them, which would otherwise
    // deselect a table installed in the same block.
    installTunings(engine);
    // The latency follows parameters only: worked out again whenever they
    // were scanned (a change counted after the scan is scanned next block).
    if (paramsScanned) postLatency();
    updateTempo(engine);
    playUiNotes(engine, bypassed);

    playMidi(engine, buffer, midi, length, bypassed);

    activeVoices_.store(ov_active_voices(engine), std::memory_order_relaxed);
    audioPatchRejected_.store(ov_audio_patch_rejected(engine), std::memory_order_relaxed);
}

void OrvaneAudioProcessor::playMidi(OvEngine* engine, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                    int length, bool bypassed) noexcept {
    int current = 0;
    for (const juce::MidiMessageMetadata event : midi) {
        // A host may stamp an event before its block or past its end (a
        // sequencer's rounding, a block cut short): it is taken at the nearest
        // edge of the block, never dropped, so that every note-off and pedal
        // release reaches the engine. The buffer keeps its events in time
        // order, so the clamped ones keep their order too.
        const int at = std::clamp(event.samplePosition, 0, length);
        if (event.numBytes < 2) continue;
        const int kind = event.data[0] >> 4;
        if (kind != 0x8 && kind != 0x9 && kind != 0xA && kind != 0xB && kind != 0xD && kind != 0xE) continue;
        if (bypassed && kind == 0x9 && event.numBytes >= 3 && (event.data[2] & 0x7F) != 0) continue;
        if (at > current) {
            renderSpan(engine, buffer, current, at, bypassed);
            current = at;
        }
        handleMidi(engine, event.data, event.numBytes);
    }
    if (current < length) renderSpan(engine, buffer, current, length, bypassed);
}

void OrvaneAudioProcessor::installTunings(OvEngine* engine) noexcept {
    if (mtsClient_ != nullptr) mtsPoll_.onBlock(engine, mtsClient_);
    applyHandedOverTuning(engine);
}

void OrvaneAudioProcessor::applyHandedOverTuning(OvEngine* engine) noexcept {
    double table[TuningHandoff::kNotes];
    uint64_t seq = 0;
    if (!tuningHandoff_.takeNew(table, seq)) return;
    // A refused table leaves the applied counter alone, so the next block
    // tries again.
    if (ov_set_tuning_table(engine, table, TuningHandoff::kNotes) != 0) tuningHandoff_.markApplied(seq);
}

void OrvaneAudioProcessor::pushRoutes(OvEngine* engine) noexcept {
    // Routes before parameters: setting or clearing a slot resets that
    // slot's modulation state, so its depth must be (re)pushed after it.
    if (!routes_.takeDirty()) return;
    for (int s = 0; s < RouteTable::kSlots; ++s) {
        const RouteSlot slot = routes_.read(s);
        if (slot.active)
            ov_set_mod_route(engine, s, slot.source, slot.destination);
        else
            ov_clear_mod_route(engine, s);
    }
}

bool OrvaneAudioProcessor::pushParams(OvEngine* engine) noexcept {
    // The count first: a change counted after this load is scanned next block.
    const uint32_t changes = paramChanges_.count();
    if (changes == scannedChanges_ && !pushAll_) return false;
    scannedChanges_ = changes;
    auto push = [&](int i) {
        const float v = paramSlots_[static_cast<size_t>(i)].read();
        float& pushed = pushedValues_[static_cast<size_t>(i)];
        if (v == pushed) return;  // an unpushed (NaN) entry differs from everything
        ov_set_param(engine, i, v);
        pushed = v;
    };
    // Only the parameters marked changed, in index order as a look at all would hand them over.
    static_assert(kParamCount <= ParamChangeCount::kMarkable);
    if (!pushAll_ && paramChanges_.takeChanged([&](int i) {
            if (i < kParamCount) push(i);
        }))
        return true;
    if (pushAll_) paramChanges_.clearMarks();
    pushAll_ = false;
    for (int i = 0; i < kParamCount; ++i) push(i);
    return true;
}

void OrvaneAudioProcessor::postLatency() noexcept {
    std::array<float, fxlatency::kParamCount> values{};
    for (int k = 0; k < fxlatency::kParamCount; ++k)
        values[static_cast<size_t>(k)] = readParam(latencyParams_[static_cast<size_t>(k)]);
    latencyReport_.post(fxlatency::latencySamples(values));
}

void OrvaneAudioProcessor::updateTempo(OvEngine* engine) noexcept {
    juce::AudioPlayHead* head = getPlayHead();
    if (head == nullptr) return;
    const juce::Optional<juce::AudioPlayHead::PositionInfo> position = head->getPosition();
    if (!position) return;
    const juce::Optional<double> bpm = position->getBpm();
    if (!bpm || *bpm == lastTempo_) return;
    ov_set_tempo(engine, *bpm);
    lastTempo_ = *bpm;
}

void OrvaneAudioProcessor::playUiNotes(OvEngine* engine, bool bypassed) noexcept {
    uiNotes_.drain([&](const UiNoteEvent& e) {
        if (e.on && bypassed) return;
        if (e.on) {
            ov_note_on(engine, e.note, e.velocity, 0);
            heldNotes_.set(HeldNoteMasks::kKeyboardMask, e.note);
            lastNote_.store(e.note, std::memory_order_relaxed);
        } else {
            ov_note_off(engine, e.note, 0);
            heldNotes_.clear(HeldNoteMasks::kKeyboardMask, e.note);
        }
    });
}

void OrvaneAudioProcessor::renderSpan(OvEngine* engine, juce::AudioBuffer<float>& buffer, int from, int to,
                                      bool bypassed) noexcept {
    // The engine writes straight into the first output channels (two distinct ones when
    // stereo), the others copy them; with no output channel it renders into the scratch lines.
    // Bypassed, what it wrote is silenced before anything copies or shows it.
    const bool direct = outputCount_ >= 1 && (!stereo_ || outputs_[0] != outputs_[1]);
    while (from < to) {
        const int n = std::min(to - from, kSpanSamples);
        // The sidechain shares the host buffer with the output: take this
        // span's mix before writing this span's output.
        const float* sidechain = mixSidechain(buffer, from, n);
        float* left = direct ? outputs_[0] + from : renderLeft_.data();
        if (stereo_) {
            float* right = direct ? outputs_[1] + from : renderRight_.data();
            ov_render_io_stereo(engine, sidechain, left, right, n);
            if (bypassed) {
                std::fill_n(left, n, 0.0f);
                std::fill_n(right, n, 0.0f);
            }
            if (!direct) {
                std::copy_n(left, n, outputs_[0] + from);
                std::copy_n(right, n, outputs_[1] + from);
            }
            for (int c = 2; c < outputCount_; ++c) std::copy_n(left, n, outputs_[static_cast<size_t>(c)] + from);
            outputScope_.write(left, right, n, bypassed || ov_last_render_silent(engine) != 0);
        } else {
            ov_render_io(engine, sidechain, left, n);
            if (bypassed) std::fill_n(left, n, 0.0f);
            for (int c = direct ? 1 : 0; c < outputCount_; ++c) std::copy_n(left, n, outputs_[static_cast<size_t>(c)] + from);
            outputScope_.write(left, nullptr, n, bypassed || ov_last_render_silent(engine) != 0);
        }
        from += n;
    }
}

const float* OrvaneAudioProcessor::mixSidechain(const juce::AudioBuffer<float>& buffer, int start, int n) noexcept {
    if (n < 1 || n > kSpanSamples || getBusCount(true) < 1) return nullptr;
    const int busChannels = getMainBusNumInputChannels();
    if (busChannels < 1) return nullptr;
    const int first = getChannelIndexInProcessBlockBuffer(true, 0, 0);
    const int channels = std::min(busChannels, buffer.getNumChannels() - first);
    if (channels < 1 || buffer.getNumSamples() < start + n) return nullptr;
    // Averaged to mono; a single channel passes unscaled.
    const float scale = channels == 1 ? 1.0f : 1.0f / static_cast<float>(channels);
    float* mono = sidechainMono_.data();
    std::copy_n(buffer.getReadPointer(first, start), n, mono);
    for (int c = 1; c < channels; ++c) {
        const float* src = buffer.getReadPointer(first + c, start);
        for (int i = 0; i < n; ++i) mono[i] += src[i];
    }
    if (channels != 1)
        for (int i = 0; i < n; ++i) mono[i] *= scale;
    return mono;
}

void OrvaneAudioProcessor::handleMidi(OvEngine* engine, const juce::uint8* data, int size) noexcept {
    const int kind = data[0] >> 4;
    const int channel = data[0] & 0x0F;
    // Every message here has two data bytes except channel pressure; a
    // truncated one is ignored rather than read past its end.
    if (size < (kind == 0xD ? 2 : 3)) return;
    const int d1 = data[1] & 0x7F;
    const int d2 = kind == 0xD ? 0 : data[2] & 0x7F;
    switch (kind) {
        case 0x9:
            if (d2 > 0) {
                ov_note_on(engine, d1, static_cast<float>(d2) / 127.0f, channel);
                heldNotes_.set(channel, d1);
                lastNote_.store(d1, std::memory_order_relaxed);
                break;
            }
            [[fallthrough]];  // velocity 0 is a note-off
        case 0x8:
            ov_note_off(engine, d1, channel);
            heldNotes_.clear(channel, d1);
            break;
        case 0xB:
            ov_midi_cc(engine, channel, d1, d2);
            break;
        case 0xE:
            ov_midi_pitch_bend(engine, channel, d2 * 128 + d1);
            break;
        case 0xD:
            ov_midi_channel_pressure(engine, channel, d1);
            break;
        case 0xA:
            ov_midi_poly_pressure(engine, channel, d1, d2);
            break;
        default:
            break;
    }
}

// The framework's plug-in entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OrvaneAudioProcessor(); }

// What the editor tells the page, and when: the 33 ms tick sends changed
// parameters and routes at once, offers the ready payload on its retry
// schedule, and, once the page has confirmed it, the patch identity, the
// held notes and the periodic display frames.
#include "editor/PluginEditor.h"

#include "editor/AnalysisScript.h"
#include "editor/FilterResponseAnswer.h"
#include "editor/FixedDecimal.h"
#include "editor/FxMeterScript.h"
#include "editor/PageScripts.h"
#include "editor/UpdateCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

void OrvaneAudioProcessorEditor::send(const juce::String& method, const juce::var& argument) {
    if (webView_ != nullptr) webView_->evaluateJavascript(pagescript::call(method, pagescript::toJson(argument)));
}

void OrvaneAudioProcessorEditor::emitToPage(const juce::String& name, const juce::String& json) {
    if (life_ == nullptr || webView_ == nullptr) return;
    webView_->evaluateJavascript(pagescript::guardedCall(name, json));
}

void OrvaneAudioProcessorEditor::timerCallback() {
    if (webView_ == nullptr) return;
    // A page that can no longer be shown sends no gesture's end.
    if (gestures_.anyOpen() && webView_->getFailureReason().isNotEmpty()) gestures_.endAll();

    if (readyPending_) {
        if (readyAttempts_ < kReadyEagerAttempts || readyAttempts_ % kReadyRetryEvery == 0) pushReadyPayload();
        ++readyAttempts_;
    } else {
        readyAttempts_ = 0;
    }

    if (paramsDirty_.exchange(false)) sendParamChanges();

    const int64_t routesGeneration = processor_.routesGeneration();
    if (routesGeneration != seenRoutesGeneration_) {
        seenRoutesGeneration_ = routesGeneration;
        send("routesChanged", buildRoutesVar());
    }

    if (readyDelivered_) {
        const int64_t identityGeneration = processor_.patchIdentityGeneration();
        if (identityGeneration != seenIdentityGeneration_) {
            seenIdentityGeneration_ = identityGeneration;
            send("patchIdentity", identityVar(processor_.getPatchIdentity()));
        }
        pushHeldNotes();
    }

    const uint32_t n = tick_;
    tick_ = n + 1;

    if (readyDelivered_) {
        if (n % 3 == 0) pushAnalysis();
        if ((n + 1) % 2 == 0) {
            pushModSnapshot();
        } else {
            pushFxMeters();
            pushArpState();
        }
    }
}

void OrvaneAudioProcessorEditor::sendParamChanges() {
    auto changed = std::make_unique<juce::DynamicObject>();
    bool any = false;
    const size_t count = std::min(paramCache_.size(), paramTaps_.size());
    for (size_t i = 0; i < count; ++i) {
        const ParamTap& tap = paramTaps_[i];
        if (tap.raw == nullptr) continue;
        const float v = tap.raw->load();
        const float cached = paramCache_[i];
        // A NaN on either side never compares equal, so it always counts as a change.
        if (!std::isnan(v) && !std::isnan(cached) && v == cached) continue;
        changed->setProperty(tap.id, static_cast<double>(v));
        paramCache_[i] = v;
        any = true;
    }
    if (any) send("paramsChanged", juce::var(changed.release()));
}

void OrvaneAudioProcessorEditor::pushHeldNotes() {
    NoteSet held{};
    const HeldNoteMasks& masks = processor_.heldNotes();
    for (int m = 0; m < HeldNoteMasks::kMasks; ++m)
        for (int w = 0; w < HeldNoteMasks::kWords; ++w)
            held[static_cast<size_t>(w / 2)] |= static_cast<uint64_t>(masks.readWord(m, w)) << (32 * (w % 2));

    if (heldNotesSent_ && held == lastHeldNotes_) return;
    lastHeldNotes_ = held;
    heldNotesSent_ = true;

    juce::String notes = "[";
    bool first = true;
    for (int note = 0; note < 128; ++note) {
        if ((held[static_cast<size_t>(note >> 6)] >> (note & 63) & 1u) == 0) continue;
        if (!first) notes << ",";
        notes << note;
        first = false;
    }
    notes << "]";
    if (webView_ != nullptr) webView_->evaluateJavascript(pagescript::call("heldNotes", notes));
}

// ---- Periodic display frames ----------------------------------------------
// Each frame goes through its own gate (the last frame sent and a repeat
// count): a changed frame goes at once, an unchanged one 25 more times, then
// not until it changes. The numbers are written by hand with a fixed count of
// decimals; the framework's JSON writer would cost several times as much for
// frames of hundreds or thousands of values.

namespace {

// The largest frames accepted from the engine, with room for growth of the
// layouts; both are read into one stack buffer of the larger size.
constexpr int kModFrameCapacity = 512;
constexpr int kArpFrameCapacity = 256;
constexpr int kEngineFrameBuffer = std::max(kModFrameCapacity, kArpFrameCapacity);

constexpr std::string_view kModScriptHead = "window.orvaneFromHost && window.orvaneFromHost.mod(";
// The arpeggiator call tests for its method too: a page without it ignores the frame.
constexpr std::string_view kArpScriptHead =
    "window.orvaneFromHost && window.orvaneFromHost.arp && window.orvaneFromHost.arp(";

// The effect meter frame: 1198 values, read into a stack buffer of this size.
// Its header's [0] is the header's length; [5] counts the meter periods.
constexpr int kFxFrameCapacity = 2048;
constexpr int kFxGenerationIndex = 5;

// The measured filter curve (128 points) and its status record (10 values).
constexpr int kFilterCurveCapacity = 512;
constexpr int kFilterStatusCapacity = 64;
constexpr int kFilterStatusCount = 10;

// The analysis frame: four int32 fields, then up to two windows of samples.
constexpr int kAnalysisHeader = 4;
constexpr int kScopeWindow = OutputScopeRing::kWindow;
static_assert(kScopeWindow == AnalysisSpectrum::kWindow, "the spectrum transforms the scope window");
// 2 x 2048 samples at about 9 bytes each, the spectrum and the counters.
constexpr size_t kAnalysisScriptReserve = 36880;

float intBits(int32_t v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

}  // namespace

void OrvaneAudioProcessorEditor::pushEngineFrame(PeriodicFrameGate& gate, int size, int capacity,
                                                 EngineFrameRead read, std::string_view head) {
    if (webView_ == nullptr || size < 1 || size > std::min(capacity, kEngineFrameBuffer)) return;
    std::array<float, kEngineFrameBuffer> frame;
    // Null-engine guarded, and under the lock that release takes.
    if ((processor_.*read)(frame.data(), size) != size) return;
    if (!gate.admit(frame.data(), static_cast<size_t>(size))) return;
    std::string script;
    script.reserve(static_cast<size_t>(size) * 8 + 64);
    script += head;
    orvane::appendFixedList(script, frame.data(), size, 4);
    script += ");";
    webView_->evaluateJavascript(juce::String::fromUTF8(script.data(), static_cast<int>(script.size())));
}

void OrvaneAudioProcessorEditor::pushModSnapshot() {
    pushEngineFrame(modGate_, OrvaneAudioProcessor::modSnapshotSize(), kModFrameCapacity,
                    &OrvaneAudioProcessor::modSnapshot, kModScriptHead);
}

void OrvaneAudioProcessorEditor::pushArpState() {
    pushEngineFrame(arpGate_, OrvaneAudioProcessor::arpStateSize(), kArpFrameCapacity,
                    &OrvaneAudioProcessor::arpState, kArpScriptHead);
}

void OrvaneAudioProcessorEditor::pushFxMeters() {
    if (webView_ == nullptr) return;
    const int n = OrvaneAudioProcessor::fxMetersSize();
    if (n < 1 || n > kFxFrameCapacity) return;
    std::array<float, kFxFrameCapacity> frame;
    if (processor_.fxMeters(frame.data(), n) != n) return;
    // Until the page has the shape every frame goes out; each is remembered,
    // so the first frame form counts the last shape as its first sending.
    // The repeat rule looks at the frame without its period count: a host
    // renders silence all the time, and the count alone would keep an idle
    // chain's frames going to the page for as long as the editor is open.
    if (!shapeConfirmed) fxGate_.reset();
    std::array<float, kFxFrameCapacity> compared;
    std::copy_n(frame.begin(), n, compared.begin());
    if (n > kFxGenerationIndex && frame[0] > static_cast<float>(kFxGenerationIndex)) compared[kFxGenerationIndex] = 0.0f;
    if (!fxGate_.admit(compared.data(), static_cast<size_t>(n))) return;

    if (shapeConfirmed) {
        fxmeters::writeFrameScript(fxScript_, frame.data(), n);
        webView_->evaluateJavascript(juce::String::fromUTF8(fxScript_.data(), static_cast<int>(fxScript_.size())));
        return;
    }
    const std::weak_ptr<Life> weak = life_;
    const uint32_t epoch = shapeEpoch_;
    webView_->evaluateJavascript(fxmeters::shapeScript(frame.data(), n),
                                 [this, weak, epoch](orvane::WebBrowserComponent::EvaluationResult result) {
                                     if (weak.expired() || epoch != shapeEpoch_) return;
                                     const juce::var* value = result.getResult();
                                     if (value != nullptr && static_cast<bool>(*value)) shapeConfirmed = true;
                                 });
}

void OrvaneAudioProcessorEditor::pushAnalysis() {
    if (webView_ == nullptr) return;
    analysisFrame_.resize(kAnalysisHeader + 2 * kScopeWindow);
    float* left = analysisFrame_.data() + kAnalysisHeader;
    float* right = left + kScopeWindow;
    const int channels = processor_.outputScope().copyLatest(left, right, kScopeWindow);
    const int32_t voices = processor_.activeVoices();
    const int32_t lastNote = processor_.lastNote();
    const int32_t rejected = processor_.audioPatchRejected();
    analysisFrame_[0] = intBits(channels);
    analysisFrame_[1] = intBits(voices);
    analysisFrame_[2] = intBits(lastNote);
    analysisFrame_[3] = intBits(rejected);
    // The spectrum and the peaks stay out of the comparison: a held-back push
    // leaves the peaks accumulating in the engine until the next one reads them.
    if (!analysisGate_.admit(analysisFrame_.data(), static_cast<size_t>(kAnalysisHeader + channels * kScopeWindow)))
        return;

    analysisscript::Frame payload;
    payload.channels[0] = left;
    payload.channels[1] = right;
    payload.channelCount = channels;
    payload.samples = kScopeWindow;
    if (spectrumOn) {
        spectrum_.clear();
        for (int c = 0; c < channels; ++c) spectrum_.addChannel(left + c * kScopeWindow);
        payload.spectrum = spectrum_.bands().data();
        payload.bands = AnalysisSpectrum::kBands;
    }
    float peaks[4] = {};
    if (processor_.readOutputPeaks(peaks)) payload.prePeak = peaks;
    payload.voices = voices;
    payload.lastNote = lastNote;
    payload.audioPatchRejected = rejected;
    payload.sampleRate = processor_.getSampleRate();
    std::string script;
    script.reserve(kAnalysisScriptReserve);
    analysisscript::writeScript(script, payload);
    webView_->evaluateJavascript(juce::String::fromUTF8(script.data(), static_cast<int>(script.size())));
}

// ---- Answers and the update check -----------------------------------------

void OrvaneAudioProcessorEditor::pushFilterResponse(int slot) {
    if (webView_ == nullptr || (slot != 1 && slot != 2)) return;
    const int n = OrvaneAudioProcessor::filterResponsePoints();
    if (n < 2 || n > kFilterCurveCapacity) return;
    std::array<float, kFilterCurveCapacity> db{};
    std::array<float, kFilterStatusCapacity> status{};
    // Null-engine guarded (nothing measured, the status left zero).
    const int measured = processor_.filterResponse(slot - 1, db.data(), n, status.data(), kFilterStatusCount);
    send("filterResponse", filterResponseAnswer(slot, db.data(), n, measured, status.data(), kFilterStatusCount));
}

// ---- Update check ----------------------------------------------------------

namespace {

// Owned by the update thread: the delivery's target and the address to ask.
struct UpdateThreadArgs {
    OrvaneAudioProcessorEditor* editor;
    std::weak_ptr<OrvaneAudioProcessorEditor::Life> life;
    juce::String url;
    UpdateThreadOwner::DoneFlag done;
};

// The thread body: fetch and parse, then post the answer to the message
// thread. It never touches the editor itself.
void updateCheckWorker(std::shared_ptr<UpdateThreadArgs> args) {
    const juce::String script = updatecheck::runUpdateCheck(args->url);
    juce::MessageManager::callAsync([editor = args->editor, life = args->life, script] {
        if (!life.expired()) editor->deliverUpdateAnswer(script);
    });
    const auto done = args->done;
    args.reset();
    done->store(true);
}

}  // namespace

void OrvaneAudioProcessorEditor::startUpdateCheck() {
    if (updateInFlight_.exchange(true)) return;
    if (updateThread_.joinable()) updateThread_.join();
    auto args = std::make_unique<UpdateThreadArgs>(
        UpdateThreadArgs{this, life_, updatecheck::resolveReleaseUrl(), std::make_shared<std::atomic<bool>>(false)});
    updateDone_ = args->done;
    try {
        updateThread_ = startThread([a = std::shared_ptr<UpdateThreadArgs>(std::move(args))]() mutable {
            updateCheckWorker(std::move(a));
        });
    } catch (const std::system_error&) {
        // No thread: the check ends without an answer, and later ones still run.
        updateDone_.reset();
        updateInFlight_.store(false);
    }
}

void OrvaneAudioProcessorEditor::deliverUpdateAnswer(const juce::String& script) {
    updateInFlight_.store(false);
    if (webView_ != nullptr) webView_->evaluateJavascript(script);
}

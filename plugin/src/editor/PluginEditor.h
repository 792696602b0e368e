// OrvaneAudioProcessorEditor: the plug-in's window. It draws nothing itself;
// its one child is a web view showing the page the library carries compiled
// in (see resourceForUrl), and it is the native end of the page bridge:
//
// - page to native: the page emits JSON objects under the event id "orvane";
//   handleUiEvent acts on each one inline or hands it to the patch library;
//   the player's gestures on controls come bracketed for the host's edit
//   gestures (ParamGestures), which close when the page goes;
// - native to page: short scripts calling one method of
//   window.orvaneFromHost, sent by the 33 ms timer (changed parameters,
//   routes, the ready payload until the page confirms it, then identity,
//   held notes and the periodic display frames) and in answer to events.
//
// Liveness: every asynchronous callback (page events, evaluation results,
// patch-library answers) holds the editor's address and a weak reference to
// its Life token, and does nothing once the token has expired. The
// destructor drops the token first.
//
// Window 1360 x 860, resizable within 900 x 640 .. 2400 x 1600; a size the page asks for
// also stays within the screen the window is on (see WindowFit).
// Message thread only, except parameterChanged (any thread).
#pragma once

#include "editor/AnalysisSpectrum.h"
#include "editor/ParamGestures.h"
#include "editor/PeriodicFrameGate.h"
#include "processor/PluginProcessor.h"
#include "editor/UpdateThreadOwner.h"
#include "editor/WindowFit.h"
#include "platform/DesktopOpener.h"
#include "platform/ProbeReaper.h"
#include "webview/WebBrowserComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class OrvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   public juce::AudioProcessorValueTreeState::Listener {
public:
    static constexpr int kDefaultWidth = 1360;
    static constexpr int kDefaultHeight = 860;
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 640;
    static constexpr int kMaxWidth = 2400;
    static constexpr int kMaxHeight = 1600;
    static constexpr int kTimerMs = 33;
    // Ready offers: every tick for the first twelve, then every fifteenth.
    static constexpr int32_t kReadyEagerAttempts = 12;
    static constexpr int32_t kReadyRetryEvery = 15;

    // The editor's liveness token; only the editor holds it strongly.
    struct Life {};

    // The page's view: the web browser plus a page-loaded hook.
    class WebView : public orvane::WebBrowserComponent {
    public:
        using orvane::WebBrowserComponent::WebBrowserComponent;
        std::function<void()> onPageFinished;
        void pageFinishedLoading(const juce::String& url) override;
    };

    explicit OrvaneAudioProcessorEditor(OrvaneAudioProcessor& processor);
    ~OrvaneAudioProcessorEditor() override;

    void resized() override;
    void timerCallback() override;
    void parameterChanged(const juce::String& parameterId, float newValue) override;

    // One page event (a JSON object with a "type").
    void handleUiEvent(const juce::var& event);
    // Calls window.orvaneFromHost[name](json) when the page has that method.
    void emitToPage(const juce::String& name, const juce::String& json);
    // Page-loaded handler: arms the ready handshake, resets per-page state.
    void onPageFinished();

    // The ready payload (offered by the timer while pending).
    void pushReadyPayload();
    // The ready payload's text: {"params", "routes", "host", "patch"}.
    // Writes the sent values into the parameter cache.
    juce::String buildReadyPayloadJson();
    // The active route slots as [{slot, source, destination}], slot order.
    juce::var buildRoutesVar() const;
    // The patch identity as {id, name, edited}, as the ready payload and the
    // identity push send it.
    static juce::var identityVar(const PatchIdentity& identity);
    void pushHeldNotes();

    // The periodic display frames, each through its own repeat gate: the
    // output scope with spectrum, peaks and counters; the live modulation
    // frame; the effect meters; arpeggiator A's frame.
    void pushAnalysis();
    void pushModSnapshot();
    void pushFxMeters();
    void pushArpState();
    void pushFilterResponse(int slot);
    // "checkForUpdate": starts one release check on its own thread unless
    // one is already running (a second request meanwhile is dropped).
    void startUpdateCheck();
    // The check's answer, on the message thread while the editor lives: ends
    // the check and hands the script to the page.
    void deliverUpdateAnswer(const juce::String& script);
    bool isUpdateCheckRunning() const noexcept { return updateInFlight_.load(); }

    // Starts the update thread; replaceable so that tests can make the
    // system refuse it (by throwing, as std::thread does).
    std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> body) {
        return std::thread(std::move(body));
    };

    // Opens a link in the system's browser (through the desktop's handler,
    // which leaves no child process behind); replaceable so that tests can
    // see which links would open.
    std::function<void(const juce::URL&)> launchUrl = [this](const juce::URL& url) {
        desktop_.open(url.toString(false));
    };

    WebView* getWebView() const noexcept { return webView_.get(); }
    bool isReadyPending() const noexcept { return readyPending_; }
    bool isReadyDelivered() const noexcept { return readyDelivered_; }
    bool isSpectrumOn() const noexcept { return spectrumOn; }
    // The page has accepted a meter frame carrying the shape keys.
    bool isShapeConfirmed() const noexcept { return shapeConfirmed; }

    // The note an on-screen keyboard event asks for: "note" (60) and, for a
    // note-on, "vel" (1.0) clamped to 0..1; a note-off has velocity 0. The
    // note ring refuses notes outside 0..127.
    static UiNoteEvent uiNoteFromEvent(const juce::var& event, bool on);

private:
    // A note set of 128 bits (note n is bit n AND 63 of word n >> 6).
    using NoteSet = std::array<uint64_t, 2>;
    struct ParamTap {
        juce::String id;
        std::atomic<float>* raw = nullptr;
    };

    void send(const juce::String& method, const juce::var& argument);
    void sendParamChanges();
    // Reads an engine frame of size values (nothing when size is not within
    // 1..capacity or the read returns another count) and, when its gate
    // admits it, sends head + "[v,...,v]" + ");" with 4 decimals per value.
    using EngineFrameRead = int (OrvaneAudioProcessor::*)(float*, int);
    void pushEngineFrame(PeriodicFrameGate& gate, int size, int capacity, EngineFrameRead read,
                         std::string_view head);
    void setParamFromUi(const juce::String& id, float plainValue);
    void setWindowSizeFromUi(int width, int height);
    void loadTuningFromUi(bool isScala, const juce::var& event);
    void openUrlFromUi(const juce::String& url);
    // The next meter push carries the shape again; a shape sent before this
    // call no longer confirms it when its result comes back.
    void requestFxShape();

    std::thread updateThread_;
    std::atomic<bool> updateInFlight_{false};
    // Set by the update thread as it ends (see UpdateThreadOwner).
    UpdateThreadOwner::DoneFlag updateDone_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    // Waits for the desktop probes the framework gave up on (see ProbeReaper).
    ProbeReaper probes_;
    // Starts the system's browser for launchUrl.
    DesktopOpener desktop_;
    OrvaneAudioProcessor& processor_;
    // The host's edit gestures the page has open.
    ParamGestures gestures_{processor_.parameters()};
    std::unique_ptr<WebView> webView_;
    // The window's size against the screen and the window around the editor; follows the
    // editor from the end of construction to the start of destruction.
    std::unique_ptr<orvane::EditorWindowFit> windowFit_;
    std::atomic<bool> paramsDirty_{true};
    bool readyPending_ = false;
    int32_t readyAttempts_ = 0;
    bool readyInFlight_ = false;
    int64_t seenRoutesGeneration_ = -1;
    int64_t seenIdentityGeneration_ = -1;
    bool readyDelivered_ = false;
    uint32_t tick_ = 0;  // wraps (after years) instead of overflowing
    std::vector<float> paramCache_;
    std::vector<ParamTap> paramTaps_;
    // Display and modulation push state. Each gate keeps its frame's
    // last-sent copy and repeat count; a page load resets them all.
    // shapeConfirmed: the page has accepted the meter frame's shape.
    // shapeEpoch_ counts the page loads and "fxShape" requests: a shape's
    // result counts only for the epoch it was sent in.
    bool shapeConfirmed = false;
    uint32_t shapeEpoch_ = 0;
    PeriodicFrameGate modGate_, fxGate_, arpGate_, analysisGate_;
    bool spectrumOn = true;
    // The meter frame form's text, kept for its reserved capacity.
    std::string fxScript_;
    // The analysis push's frame as its gate compares it: channels, voices,
    // last note and rejected inputs (their int32 bits), then each channel's
    // 2048 newest output samples.
    std::vector<float> analysisFrame_;
    AnalysisSpectrum spectrum_;
    NoteSet lastHeldNotes_{};
    bool heldNotesSent_ = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvaneAudioProcessorEditor)
};

// The page's files, served at the web view's resource root: "" and "/" give
// index.html; "/app.js", "/style.css", "/presets/factory-bank.mjs" (with or
// without the leading "/") give those files; anything else gives nothing.
// Exact, case-sensitive match; no query or fragment handling.
std::optional<orvane::WebBrowserComponent::Resource> resourceForUrl(const juce::String& path);

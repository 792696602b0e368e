#include "editor/PluginEditor.h"

#include "editor/PageTheme.h"

#include <cmath>
#include <limits>

void OrvaneAudioProcessorEditor::WebView::pageFinishedLoading(const juce::String&) {
    if (onPageFinished) onPageFinished();
}

OrvaneAudioProcessorEditor::OrvaneAudioProcessorEditor(OrvaneAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor), processor_(processor) {
    // The framework's desktop object starts its probes when it is made (here at the latest).
    juce::Desktop::getInstance();
    probes_.adoptProbes();

    using Browser = orvane::WebBrowserComponent;
    const std::weak_ptr<Life> weak = life_;

    const auto options =
        Browser::Options{}
            .withBackend(Browser::Options::Backend::webview2)
            .withNativeIntegrationEnabled()
            .withKeepPageLoadedWhenBrowserIsHidden()
            .withResourceProvider([](const juce::String& path) { return resourceForUrl(path); })
            // The page's background from the first frame, before the page can paint it.
            .withBackgroundColour(
                orvane::pageBackground(orvane::rememberedPageTheme(Browser::getDefaultUserDataFolder())))
            .withEventListener("orvane", [this, weak](juce::var event) {
                if (!weak.expired()) handleUiEvent(event);
            });

    webView_ = std::make_unique<WebView>(options);
    webView_->onPageFinished = [this, weak] {
        if (!weak.expired()) onPageFinished();
    };
    webView_->setVisible(true);
    addAndMakeVisible(*webView_);
    webView_->goToURL(Browser::getResourceProviderRoot());

    processor_.patchFiles().setSink([this, weak](const juce::String& name, const juce::String& json) {
        if (!weak.expired()) emitToPage(name, json);
    });

    auto& state = processor_.parameters();
    const auto& hostParams = processor_.getParameters();
    paramCache_.assign(static_cast<size_t>(hostParams.size()), std::numeric_limits<float>::quiet_NaN());
    paramTaps_.reserve(static_cast<size_t>(hostParams.size()));
    for (auto* p : hostParams) {
        ParamTap tap;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p)) tap.id = ranged->getParameterID();
        if (tap.id.isNotEmpty() && state.getParameter(tap.id) != nullptr) {
            state.addParameterListener(tap.id, this);
            tap.raw = state.getRawParameterValue(tap.id);
        }
        paramTaps_.push_back(std::move(tap));
    }

    setResizable(true, true);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setSize(kDefaultWidth, kDefaultHeight);
    windowFit_ = std::make_unique<orvane::EditorWindowFit>(
        *this, *webView_, orvane::WindowLimits{kMinWidth, kMinHeight, kMaxWidth, kMaxHeight});
    startTimer(kTimerMs);
}

OrvaneAudioProcessorEditor::~OrvaneAudioProcessorEditor() {
    stopTimer();
    life_.reset();
    // A gesture the page had open when the window closed ends with it.
    gestures_.endAll();
    windowFit_.reset();

    processor_.patchFiles().clearSink();
    processor_.patchFiles().setListingWanted(false);

    // A check still waiting on the network is handed to the library's owner,
    // which joins it at unload at the latest; a finished one is joined here.
    if (updateThread_.joinable()) {
        if (updateInFlight_.load())
            UpdateThreadOwner::instance().adopt(std::move(updateThread_), updateDone_);
        else
            updateThread_.join();
    }

    auto& state = processor_.parameters();
    for (const ParamTap& tap : paramTaps_)
        if (tap.raw != nullptr) state.removeParameterListener(tap.id, this);

    if (webView_ != nullptr) {
        webView_->onPageFinished = nullptr;
        webView_->stop();
        removeChildComponent(webView_.get());
        webView_.reset();
    }
}

// The view covers the editor, or the part of it a window smaller than the editor shows.
void OrvaneAudioProcessorEditor::resized() {
    if (windowFit_ != nullptr)
        windowFit_->fitView();
    else if (webView_ != nullptr)
        webView_->setBounds(getLocalBounds());
}

void OrvaneAudioProcessorEditor::parameterChanged(const juce::String&, float) {
    paramsDirty_.exchange(true);
}

void OrvaneAudioProcessorEditor::onPageFinished() {
    // A page loaded again forgot the gestures the old one had open.
    gestures_.endAll();
    readyPending_ = true;
    readyDelivered_ = false;
    readyInFlight_ = false;
    requestFxShape();
    modGate_.reset();
    fxGate_.reset();
    arpGate_.reset();
    analysisGate_.reset();
    heldNotesSent_ = false;
}

void OrvaneAudioProcessorEditor::setWindowSizeFromUi(int width, int height) {
    if (windowFit_ != nullptr) windowFit_->resizeEditor(width, height);
}

void OrvaneAudioProcessorEditor::requestFxShape() {
    shapeConfirmed = false;
    ++shapeEpoch_;
}

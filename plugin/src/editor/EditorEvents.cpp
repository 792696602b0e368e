// The page's events, handled on the message thread. The page is never
// trusted: slots, notes, sizes and links are range-checked, and anything out
// of range is dropped silently. Missing fields read as their defaults.
#include "editor/PluginEditor.h"

#include "editor/PageTheme.h"

#include "ov_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// A field of an event, or the default when the event has no such field
// (an event that is not an object has none).
juce::var field(const juce::var& event, const char* name, const juce::var& fallback) {
    if (auto* object = event.getDynamicObject()) {
        const juce::Identifier id(name);
        if (object->hasProperty(id)) return object->getProperty(id);
    }
    return fallback;
}

// An integer field. Numbers beyond the int range saturate rather than wrap,
// so a slot of 2^32 stays out of range instead of becoming slot 0; a value
// that is not a number (or not finite) reads as the default.
int intField(const juce::var& event, const char* name, int fallback) {
    const juce::var v = field(event, name, fallback);
    const double d = static_cast<double>(v);
    if (!std::isfinite(d)) return fallback;
    if (v.isString() && v.toString().trim().isEmpty()) return fallback;
    return static_cast<int>(std::clamp(std::trunc(d), static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

juce::String stringField(const juce::var& event, const char* name) {
    const juce::var v = field(event, name, juce::var());
    return v.isVoid() ? juce::String() : v.toString();
}

}  // namespace

void OrvaneAudioProcessorEditor::handleUiEvent(const juce::var& event) {
    const juce::String type = stringField(event, "type");

    if (type == "setParam") {
        setParamFromUi(stringField(event, "id"), static_cast<float>(field(event, "value", 0)));
    } else if (type == "gestureBegin") {
        gestures_.begin(stringField(event, "id"));
    } else if (type == "gestureEnd") {
        gestures_.end(stringField(event, "id"));
    } else if (type == "setModRoute") {
        // The route table ignores a slot outside its range.
        processor_.setModRouteFromUi(intField(event, "slot", -1), intField(event, "source", 0),
                                     intField(event, "destination", 0));
    } else if (type == "clearModRoute") {
        processor_.clearModRouteFromUi(intField(event, "slot", -1));
    } else if (type == "noteOn" || type == "noteOff") {
        const UiNoteEvent note = uiNoteFromEvent(event, type == "noteOn");
        processor_.pushUiNote(note.note, note.velocity, note.on);
    } else if (type == "notePatch") {
        const bool edited = static_cast<bool>(field(event, "edited", false));
        const juce::String name = stringField(event, "name");
        const juce::String id = stringField(event, "id");
        processor_.setPatchIdentityFromUi(id, name, edited);
    } else if (type == "setWindowSize") {
        setWindowSizeFromUi(intField(event, "width", kDefaultWidth), intField(event, "height", kDefaultHeight));
    } else if (type == "loadScl" || type == "loadTun") {
        loadTuningFromUi(type == "loadScl", event);
    } else if (type == "analysisView") {
        const bool spectrum = stringField(event, "view") == "spectrum";
        if (spectrum != spectrumOn) analysisGate_.reset();
        spectrumOn = spectrum;
    } else if (type == "fxShape") {
        requestFxShape();
    } else if (type == "filterResponse") {
        pushFilterResponse(intField(event, "slot", -1));
    } else if (type == "openUrl") {
        openUrlFromUi(stringField(event, "url"));
    } else if (type == "checkForUpdate") {
        startUpdateCheck();
    } else if (type == "theme") {
        // Kept for the next editor's first frame, and shown now wherever the page has not drawn.
        if (const auto theme = orvane::pageThemeNamed(stringField(event, "theme"))) {
            orvane::rememberPageTheme(orvane::WebBrowserComponent::getDefaultUserDataFolder(), *theme);
            if (webView_ != nullptr) webView_->setBackgroundColour(orvane::pageBackground(*theme));
        }
    } else {
        processor_.patchFiles().handleMessage(type, event);
    }
}

UiNoteEvent OrvaneAudioProcessorEditor::uiNoteFromEvent(const juce::var& event, bool on) {
    UiNoteEvent note;
    note.note = intField(event, "note", 60);
    note.on = on;
    if (on) {
        const float vel = static_cast<float>(field(event, "vel", 1.0));
        // Written so that a NaN velocity also gives 0.
        note.velocity = vel > 0.0f ? std::min(vel, 1.0f) : 0.0f;
    }
    return note;
}

void OrvaneAudioProcessorEditor::setParamFromUi(const juce::String& id, float plainValue) {
    juce::RangedAudioParameter* p = processor_.parameters().getParameter(id);
    if (p == nullptr) return;
    const auto& range = p->getNormalisableRange();
    // snapToLegalValue clamps to the range and applies its step; a write that
    // changes nothing reaches neither the host nor the engine.
    gestures_.write(*p, range.convertTo0to1(range.snapToLegalValue(plainValue)));
}

void OrvaneAudioProcessorEditor::loadTuningFromUi(bool isScala, const juce::var& event) {
    const juce::String mapText = stringField(event, "kbm");
    const juce::String text = stringField(event, "text");
    const OrvaneAudioProcessor::TuningLoad loaded =
        processor_.loadTuningFile(isScala, text, isScala ? mapText : juce::String());
    if (webView_ == nullptr) return;
    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty("ok", loaded.ok);
    reply->setProperty("name", loaded.name);
    reply->setProperty("file", stringField(event, "file"));
    reply->setProperty("loaded", loaded.ok);
    send("tuning", juce::var(reply.release()));
}

void OrvaneAudioProcessorEditor::openUrlFromUi(const juce::String& url) {
    if (url.startsWith("https://") && launchUrl) launchUrl(juce::URL(url));
}

// What the editor tells the page, and when: the 33 ms tick sends changed
// parameters and routes at once, offers the ready payload on its retry
// schedule, and, once the page has confirmed it, the patch identity, the
// held notes and the periodic display frames.
#include "PluginEditor.h"

#include <cmath>

juce::String OrvaneAudioProcessorEditor::callScript(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + "(" + argument + ");";
}

juce::String OrvaneAudioProcessorEditor::guardedCallScript(const juce::String& method, const juce::String& argument) {
    return "window.orvaneFromHost && window.orvaneFromHost." + method + " && window.orvaneFromHost." + method + "(" +
           argument + ");";
}

juce::String OrvaneAudioProcessorEditor::readyScript(const juce::String& payloadJson) {
    return "(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready(" + payloadJson +
           "); return true; } return false; })();";
}

juce::String OrvaneAudioProcessorEditor::toJson(const juce::var& value) {
    return juce::JSON::toString(value, true, 15);
}

void OrvaneAudioProcessorEditor::send(const juce::String& method, const juce::var& argument) {
    if (webView_ != nullptr) webView_->evaluateJavascript(callScript(method, toJson(argument)));
}

void OrvaneAudioProcessorEditor::emitToPage(const juce::String& name, const juce::String& json) {
    if (life_ == nullptr || webView_ == nullptr) return;
    webView_->evaluateJavascript(guardedCallScript(name, json));
}

void OrvaneAudioProcessorEditor::timerCallback() {
    if (webView_ == nullptr) return;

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
            const PatchIdentity identity = processor_.getPatchIdentity();
            auto patch = std::make_unique<juce::DynamicObject>();
            patch->setProperty("id", identity.id);
            patch->setProperty("name", identity.name);
            patch->setProperty("edited", identity.edited);
            send("patchIdentity", juce::var(patch.release()));
        }
        pushHeldNotes();
    }

    const int32_t n = tick_;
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
    if (webView_ != nullptr) webView_->evaluateJavascript(callScript("heldNotes", notes));
}

// ---- Pushes of the display, modulation and update features ----------------
// The tick calls these on their cadence; each is completed together with the
// feature that owns its frame, and until then sends nothing.

void OrvaneAudioProcessorEditor::pushAnalysis() {
    // Scope and spectrum frames: not sent yet (through analysisGate_).
}

void OrvaneAudioProcessorEditor::pushModSnapshot() {
    // Live modulation frames: not sent yet (through modGate_).
}

void OrvaneAudioProcessorEditor::pushFxMeters() {
    // Effect meter frames and their shape: not sent yet (shapeConfirmed, fxGate_).
}

void OrvaneAudioProcessorEditor::pushArpState() {
    // Arpeggiator frames: not sent yet (through arpGate_).
}

void OrvaneAudioProcessorEditor::pushFilterResponse(int) {
    // Measured filter responses: not answered yet.
}

void OrvaneAudioProcessorEditor::startUpdateCheck() {
    // The release check: not started yet. Its thread goes to updateThread_,
    // with updateInFlight_ set and updateDone_ as its end signal, so the
    // destructor can join it or hand it to UpdateThreadOwner.
}

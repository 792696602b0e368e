// Shared pieces of the editor tests: one JUCE message manager for the
// program, and an editor over a real processor whose web view is the test
// double, with helpers that pick the pushes out of the recorded scripts.
#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/WebViewTestDouble.h"
#include "support/juce_environment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace editortest {

inline const juce::String kCallPrefix = "window.orvaneFromHost && window.orvaneFromHost.";

// The heads of the periodic display frames' scripts.
inline const juce::String kModHead = kCallPrefix + "mod([";
inline const juce::String kArpHead = kCallPrefix + "arp && window.orvaneFromHost.arp([";
inline const juce::String kAnalysisHead = kCallPrefix + "analysis({";

// The effect meters: the shape form (its result is read) and the frame form.
inline const juce::String kFxShapeHead =
    "(function(){ if (!window.orvaneFromHost) return false; window.orvaneFromHost.fxMeters(";
inline const juce::String kFxShapeTail = "); return true; })()";
inline const juce::String kFxFrameHead = kCallPrefix + "fxMeters({\"frame\":[";
inline bool isFxMeters(const juce::String& script) {
    return script.startsWith(kFxShapeHead) || script.startsWith(kFxFrameHead);
}

// The ready offer: kReadyHead, the payload, kReadyTail.
inline const juce::String kReadyHead = "(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready(";
inline const juce::String kReadyTail = "); return true; } return false; })();";

// The payload of a ready offer, or void when the script is not one.
inline juce::var readyArgument(const juce::String& script) {
    if (!script.startsWith(kReadyHead) || !script.endsWith(kReadyTail)) return {};
    return juce::JSON::parse(script.substring(kReadyHead.length(), script.length() - kReadyTail.length()));
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A page event may start a release check: unless a test serves one,
        // it asks a loopback port where nothing listens, never the network.
        ::setenv("ORVANE_RELEASE_URL", "http://127.0.0.1:9/release", 0);
        processor = std::make_unique<OrvaneAudioProcessor>();
        editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
    }
    void TearDown() override {
        editor.reset();
        processor.reset();
    }

    // The arguments of the scripts evaluated since the last clear that call method (plain
    // form); void for a call that does not end in ");" or whose argument is not JSON.
    std::vector<juce::var> calls(const juce::String& method) const {
        std::vector<juce::var> out;
        const juce::String head = kCallPrefix + method + "(";
        for (const auto& e : page.evaluations()) {
            if (!e.script.startsWith(head)) continue;
            out.push_back(e.script.endsWith(");")
                              ? juce::JSON::parse(e.script.substring(head.length(), e.script.length() - 2))
                              : juce::var());
        }
        return out;
    }
    // Arguments of the guarded call scripts for method (the form of the
    // patch library's answers), in the order they were evaluated.
    std::vector<juce::var> guardedCalls(const juce::String& method) const {
        std::vector<juce::var> out;
        const juce::String head = kCallPrefix + method + " && window.orvaneFromHost." + method + "(";
        for (const auto& e : page.evaluations())
            if (e.script.startsWith(head) && e.script.endsWith(");"))
                out.push_back(juce::JSON::parse(e.script.substring(head.length(), e.script.length() - 2)));
        return out;
    }
    // The scripts since the last clear, less the periodic display frames
    // (which go out on their own cadence whenever the engine has rendered).
    juce::StringArray scriptsWithoutFrames() const {
        const juce::String frameHeads[] = {kModHead, kArpHead, kAnalysisHead, kFxFrameHead, kFxShapeHead};
        juce::StringArray out;
        for (const auto& e : page.evaluations()) {
            bool frame = false;
            for (const juce::String& head : frameHeads) frame = frame || e.script.startsWith(head);
            if (!frame) out.add(e.script);
        }
        return out;
    }
    int readyOffers() const {
        int n = 0;
        for (const auto& e : page.evaluations())
            if (e.script.startsWith(kReadyHead)) ++n;
        return n;
    }
    // Loads the page and has it confirm the first ready offer.
    void deliverReady() {
        page.finishPageLoad();
        editor->timerCallback();
        ASSERT_EQ(page.pendingResultCount(), 1);
        page.resolveNext(true);
        ASSERT_TRUE(editor->isReadyDelivered());
        page.clearEvaluations();
    }
    // A new processor and editor whose patch library keeps its files in
    // folder (the processor resolves the folder as it is made).
    void reopenWithPatchFolder(const juce::File& folder) {
        editor.reset();
        processor.reset();
        ::setenv("ORVANE_PATCH_DIR", folder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<OrvaneAudioProcessor>();
        ::unsetenv("ORVANE_PATCH_DIR");
        editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
    }
    void prepare() {
        processor->setRateAndBufferSizeDetails(48000.0, 256);
        processor->prepareToPlay(48000.0, 256);
    }
    void block() {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }
    juce::RangedAudioParameter& param(const char* id) {
        auto* p = processor->parameters().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    float plain(const char* id) { return processor->parameters().getRawParameterValue(id)->load(); }
    void event(const juce::String& json) { ASSERT_TRUE(page.emitEvent("orvane", juce::JSON::parse(json))) << json; }

    orvane::WebViewTestDouble page;  // first, so the editor's view attaches to it
    std::unique_ptr<OrvaneAudioProcessor> processor;
    std::unique_ptr<OrvaneAudioProcessorEditor> editor;
};

}  // namespace editortest

// The page's gestures as the host hears them: what reaches the processor's
// listeners (the framework's VST3 wrapper is one, and hands each begin,
// change and end to the host as it comes) for tables of page events, and
// what is left open when the page goes.
#include "editor_fixture.h"

#include <string>
#include <vector>

namespace host_gestures_test {

using editortest::EditorTest;

namespace {

using Heard = std::vector<std::string>;

// What the host hears of the processor's parameters, in order.
class HostEar final : public juce::AudioProcessorListener {
public:
    explicit HostEar(juce::AudioProcessor& p) : processor_(p) { processor_.addListener(this); }
    ~HostEar() override { processor_.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { note("change", index); }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { note("begin", index); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { note("end", index); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // Everything heard since the last call; only the gestures' begins and ends
    // when gesturesOnly.
    Heard take(bool gesturesOnly = false) {
        Heard out;
        for (const std::string& h : heard_)
            if (!gesturesOnly || h.rfind("change", 0) != 0) out.push_back(h);
        heard_.clear();
        return out;
    }

private:
    void note(const char* what, int index) {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(processor_.getParameters()[index]);
        heard_.push_back(std::string(what) + " " + (p != nullptr ? p->getParameterID().toStdString() : "?"));
    }

    juce::AudioProcessor& processor_;
    Heard heard_;
};

}  // namespace

TEST_F(EditorTest, APlayersGestureReachesTheHostBracketedAndNothingElseIs) {
    HostEar host(*processor);
    struct Row {
        const char* what;
        std::vector<const char*> events;
        Heard heard;
    };
    const Row rows[] = {
        {"a drag",
         {R"({"type":"gestureBegin","id":"cutoff"})", R"({"type":"setParam","id":"cutoff","value":500})",
          R"({"type":"setParam","id":"cutoff","value":800})", R"({"type":"gestureEnd","id":"cutoff"})"},
         {"begin cutoff", "change cutoff", "change cutoff", "end cutoff"}},
        {"a gesture that moves two parameters",
         {R"({"type":"gestureBegin","id":"osc1_pw"})", R"({"type":"setParam","id":"osc1_pw","value":3})",
          R"({"type":"gestureBegin","id":"cutoff"})", R"({"type":"setParam","id":"cutoff","value":900})",
          R"({"type":"gestureEnd","id":"osc1_pw"})", R"({"type":"gestureEnd","id":"cutoff"})"},
         {"begin osc1_pw", "change osc1_pw", "begin cutoff", "change cutoff", "end osc1_pw", "end cutoff"}},
        {"a begin twice and an end twice",
         {R"({"type":"gestureBegin","id":"reso"})", R"({"type":"gestureBegin","id":"reso"})",
          R"({"type":"setParam","id":"reso","value":0.5})", R"({"type":"gestureEnd","id":"reso"})",
          R"({"type":"gestureEnd","id":"reso"})"},
         {"begin reso", "change reso", "end reso"}},
        {"ends of gestures never begun, unknown and missing ids",
         {R"({"type":"gestureEnd","id":"reso"})", R"({"type":"gestureBegin","id":"no_such_param"})",
          R"({"type":"gestureEnd","id":"no_such_param"})", R"({"type":"gestureBegin"})",
          R"({"type":"gestureEnd","id":5})", R"({"type":"gestureBegin","id":{"id":"reso"}})"},
         {}},
        {"a preset load: writes without a gesture",
         {R"({"type":"setParam","id":"cutoff","value":1500})", R"({"type":"setParam","id":"reso","value":0.2})"},
         {"change cutoff", "change reso"}},
        // Osc 1 Level rests at its top (1), Cutoff now at 1500, Resonance at 0.2.
        {"a drag on against the end stop: writes of the held value, and beyond it",
         {R"({"type":"gestureBegin","id":"osc1_level"})", R"({"type":"setParam","id":"osc1_level","value":1})",
          R"({"type":"setParam","id":"osc1_level","value":1.3})", R"({"type":"gestureEnd","id":"osc1_level"})"},
         {}},
        {"a step onto the value held, and writes of it outside a gesture",
         {R"({"type":"gestureBegin","id":"cutoff"})", R"({"type":"setParam","id":"cutoff","value":1500})",
          R"({"type":"gestureEnd","id":"cutoff"})", R"({"type":"setParam","id":"reso","value":0.2})",
          R"({"type":"setParam","id":"cutoff","value":1500})"},
         {}},
        {"a drag that rests on the end stop, then leaves it: begun at the first change",
         {R"({"type":"gestureBegin","id":"osc1_level"})", R"({"type":"setParam","id":"osc1_level","value":1.2})",
          R"({"type":"setParam","id":"osc1_level","value":0.9})", R"({"type":"setParam","id":"osc1_level","value":1})",
          R"({"type":"setParam","id":"osc1_level","value":1})", R"({"type":"gestureEnd","id":"osc1_level"})"},
         {"begin osc1_level", "change osc1_level", "change osc1_level", "end osc1_level"}},
        {"a gesture of two parameters that moves one",
         {R"({"type":"gestureBegin","id":"reso"})", R"({"type":"setParam","id":"reso","value":0.2})",
          R"({"type":"gestureBegin","id":"cutoff"})", R"({"type":"setParam","id":"cutoff","value":2500})",
          R"({"type":"gestureEnd","id":"reso"})", R"({"type":"gestureEnd","id":"cutoff"})"},
         {"begin cutoff", "change cutoff", "end cutoff"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* json : r.events) event(json);
        EXPECT_EQ(host.take(), r.heard);
    }

    // The host's own changes and a state it loads, while the page has a
    // gesture open: no gesture of their own, and the page's stays the page's.
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    event(R"({"type":"gestureBegin","id":"cutoff"})");
    event(R"({"type":"setParam","id":"cutoff","value":3000})");
    param("reso").setValueNotifyingHost(0.9f);
    processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    event(R"({"type":"gestureEnd","id":"cutoff"})");
    EXPECT_EQ(host.take(true), (Heard{"begin cutoff", "end cutoff"}));
}

TEST_F(EditorTest, AGestureThePageLeftOpenEndsWhenThePageGoes) {
    HostEar host(*processor);
    // Two gestures that moved their parameters (Resonance first) and one that
    // has moved nothing yet: the host heard the first two begin, in that order.
    float cutoff = 600.0f;
    const auto open = [this, &cutoff] {
        cutoff += 100.0f;
        event(R"({"type":"gestureBegin","id":"cutoff"})");
        event(R"({"type":"gestureBegin","id":"reso"})");
        event(R"({"type":"setParam","id":"reso","value":)" + juce::String(cutoff / 1000.0f) + "}");
        event(R"({"type":"setParam","id":"cutoff","value":)" + juce::String(cutoff) + "}");
        event(R"({"type":"gestureBegin","id":"osc1_level"})");
    };
    const Heard told{"begin reso", "begin cutoff", "end reso", "end cutoff"};

    // Loaded again (the player reloaded it): the old page's gestures end,
    // and a late end or write from it opens and ends nothing.
    open();
    page.finishPageLoad();
    event(R"({"type":"gestureEnd","id":"cutoff"})");
    event(R"({"type":"setParam","id":"osc1_level","value":0.5})");
    event(R"({"type":"gestureEnd","id":"osc1_level"})");
    EXPECT_EQ(host.take(), (Heard{"begin reso", "change reso", "begin cutoff", "change cutoff", "end reso",
                                  "end cutoff", "change osc1_level"}));

    // The page can no longer be shown (its helper is gone).
    open();
    page.setFailureReason("the helper program ended");
    editor->timerCallback();
    EXPECT_EQ(host.take(true), told);

    // The window closed mid-drag.
    page.setFailureReason("");
    open();
    editor.reset();
    EXPECT_EQ(host.take(true), told);
}

}  // namespace host_gestures_test

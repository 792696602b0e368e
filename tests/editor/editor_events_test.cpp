// The page's events: each type's fields, defaults, clamps and effects, and
// the silent refusal of anything out of range.
#include "editor_fixture.h"
#include "patches/patch_files_test_access.h"
#include "webview/testing/ScratchFolder.h"

#include <memory>
#include <mutex>
#include <vector>
#include "support/wait_limits.h"

namespace editor_events_test {

using editortest::EditorTest;

TEST_F(EditorTest, SetParamClampsAndSnapsPlainValuesAndIgnoresUnknownIds) {
    const float max = param("osc1_wave").getNormalisableRange().end;  // a choice, 0..3
    event(R"({"type":"setParam","id":"osc1_wave","value":99})");
    EXPECT_EQ(plain("osc1_wave"), max);
    event(R"({"type":"setParam","id":"osc1_wave","value":1.4})");
    EXPECT_EQ(plain("osc1_wave"), 1.0f);  // snapped to the legal step
    event(R"({"type":"setParam","id":"osc1_pw","value":-3})");
    EXPECT_FLOAT_EQ(plain("osc1_pw"), param("osc1_pw").getNormalisableRange().start);
    event(R"({"type":"setParam","id":"osc1_pw","value":0.25})");
    EXPECT_FLOAT_EQ(plain("osc1_pw"), 0.25f);

    // An unknown id, a missing id: nothing changes anywhere.
    editor->timerCallback();
    page.clearEvaluations();
    event(R"({"type":"setParam","id":"no_such_param","value":1})");
    event(R"({"type":"setParam","value":1})");
    editor->timerCallback();
    EXPECT_TRUE(calls("paramsChanged").empty());
}

TEST_F(EditorTest, RouteEventsAcceptOnlySlots0To63) {
    const uint32_t g0 = processor->routesGeneration();
    for (const char* json : {R"({"type":"setModRoute","slot":64,"source":1,"destination":2})",
                             R"({"type":"setModRoute","slot":-1,"source":1,"destination":2})",
                             R"({"type":"setModRoute","source":1,"destination":2})",
                             R"({"type":"setModRoute","slot":4294967296})",
                             R"({"type":"clearModRoute"})", R"({"type":"clearModRoute","slot":64})"})
        event(json);
    EXPECT_EQ(processor->routesGeneration(), g0);
    for (int s = 0; s < RouteTable::kSlots; ++s) EXPECT_FALSE(processor->routes().read(s).active) << s;

    event(R"({"type":"setModRoute","slot":"63","source":7,"destination":120})");
    EXPECT_EQ(processor->routesGeneration(), g0 + 1);
    const RouteSlot set = processor->routes().read(63);
    EXPECT_TRUE(set.active);
    EXPECT_EQ(set.source, 7);
    EXPECT_EQ(set.destination, 120);

    event(R"({"type":"clearModRoute","slot":63})");
    EXPECT_EQ(processor->routesGeneration(), g0 + 2);
    EXPECT_FALSE(processor->routes().read(63).active);
}

TEST(EditorNotes, KeyboardEventsDefaultToNote60AtFullVelocityAndClamp) {
    struct Row {
        const char* json;
        bool on;
        int note;
        float velocity;
    };
    const Row rows[] = {
        {R"({"type":"noteOn"})", true, 60, 1.0f},
        {R"({"type":"noteOn","note":64,"vel":0.5})", true, 64, 0.5f},
        {R"({"type":"noteOn","note":64,"vel":1.5})", true, 64, 1.0f},
        {R"({"type":"noteOn","note":64,"vel":-0.2})", true, 64, 0.0f},
        {R"({"type":"noteOn","note":"70","vel":"0.25"})", true, 70, 0.25f},
        {R"({"type":"noteOff","vel":1})", false, 60, 0.0f},
    };
    for (const Row& row : rows) {
        const juce::var event = juce::JSON::parse(row.json);
        const UiNoteEvent n = OrvaneAudioProcessorEditor::uiNoteFromEvent(event, row.on);
        EXPECT_EQ(n.on, row.on) << row.json;
        EXPECT_EQ(n.note, row.note) << row.json;
        EXPECT_FLOAT_EQ(n.velocity, row.velocity) << row.json;
    }
}

TEST_F(EditorTest, KeyboardNotesReachTheAudioThreadAndA129thUndrainedOneIsDropped) {
    prepare();
    event(R"({"type":"noteOn"})");
    block();
    EXPECT_TRUE(processor->heldNotes().isHeld(HeldNoteMasks::kKeyboardMask, 60));
    EXPECT_EQ(processor->lastNote(), 60);
    event(R"({"type":"noteOff"})");
    event(R"({"type":"noteOn","note":128})");  // outside 0..127: dropped
    block();
    EXPECT_FALSE(processor->heldNotes().isHeld(HeldNoteMasks::kKeyboardMask, 60));
    EXPECT_EQ(processor->lastNote(), 60);

    // 128 note-ons fill the ring; the note-off after them does not fit.
    for (int n = 0; n < 128; ++n) event("{\"type\":\"noteOn\",\"note\":" + juce::String(n) + "}");
    event(R"({"type":"noteOff","note":5})");
    block();
    for (int n = 0; n < 128; ++n) EXPECT_TRUE(processor->heldNotes().isHeld(HeldNoteMasks::kKeyboardMask, n)) << n;
    // Once drained, there is room again.
    event(R"({"type":"noteOff","note":5})");
    block();
    EXPECT_FALSE(processor->heldNotes().isHeld(HeldNoteMasks::kKeyboardMask, 5));
}

TEST_F(EditorTest, NotePatchStoresTheIdentityWithoutEchoingIt) {
    deliverReady();
    const uint32_t g0 = processor->patchIdentityGeneration();
    event(R"({"type":"notePatch","id":"x","name":"Lead","edited":true})");
    const PatchIdentity identity = processor->getPatchIdentity();
    EXPECT_EQ(identity.id, "x");
    EXPECT_EQ(identity.name, "Lead");
    EXPECT_TRUE(identity.edited);
    EXPECT_EQ(processor->patchIdentityGeneration(), g0);
    editor->timerCallback();
    EXPECT_TRUE(calls("patchIdentity").empty());

    event(R"({"type":"notePatch"})");  // every field at its default
    EXPECT_EQ(processor->getPatchIdentity().id, "");
    EXPECT_EQ(processor->getPatchIdentity().name, "");
    EXPECT_FALSE(processor->getPatchIdentity().edited);
}

TEST_F(EditorTest, OpenUrlOpensOnlyHttpsLinks) {
    juce::StringArray opened;
    editor->launchUrl = [&](const juce::URL& url) { opened.add(url.toString(false)); };
    for (const char* url : {"https://example.org/a", "http://example.org", "HTTPS://example.org", "file:///etc/passwd",
                            "javascript:alert(1)", " https://example.org", ""})
        event(juce::String(R"({"type":"openUrl","url":")") + url + "\"}");
    event(R"({"type":"openUrl"})");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], "https://example.org/a");
}

TEST_F(EditorTest, TuningLoadsAnswerWithTheirResult) {
    event(R"({"type":"loadScl","text":"","file":"empty.scl"})");
    const char* scale = "! 5-equal\\n5-EDO test\\n5\\n!\\n240.0\\n480.0\\n720.0\\n960.0\\n2/1\\n";
    event(juce::String(R"({"type":"loadScl","file":"five.scl","text":")") + scale + "\"}");
    event(R"({"type":"loadTun","text":"not a tuning","file":"bad.tun"})");
    const auto replies = calls("tuning");
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_FALSE(static_cast<bool>(replies[0]["ok"]));
    EXPECT_EQ(replies[0]["name"].toString(), "12-TET");
    EXPECT_EQ(replies[0]["file"].toString(), "empty.scl");
    EXPECT_TRUE(static_cast<bool>(replies[1]["ok"]));
    EXPECT_TRUE(static_cast<bool>(replies[1]["loaded"]));
    EXPECT_NE(replies[1]["name"].toString(), "12-TET");
    EXPECT_FALSE(static_cast<bool>(replies[2]["ok"]));
    EXPECT_FALSE(static_cast<bool>(replies[2]["loaded"]));
    const auto& keys = replies[0].getDynamicObject()->getProperties();
    ASSERT_EQ(keys.size(), 4);
    const char* order[] = {"ok", "name", "file", "loaded"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(keys.getName(k).toString(), order[k]);
}

TEST_F(EditorTest, AnalysisViewChoosesTheSpectrumOrTheScope) {
    EXPECT_TRUE(editor->isSpectrumOn());
    event(R"({"type":"analysisView","view":"scope","windowMs":40})");
    EXPECT_FALSE(editor->isSpectrumOn());
    event(R"({"type":"analysisView","view":"spectrum"})");
    EXPECT_TRUE(editor->isSpectrumOn());
    event(R"({"type":"analysisView"})");  // no view: the scope
    EXPECT_FALSE(editor->isSpectrumOn());
}

TEST_F(EditorTest, TypesTheEditorDoesNotHandleGoWholeToThePatchLibrary) {
    const orvane::ScratchFolder scratch("orvane-editor-patches");
    const juce::File& folder = scratch.get();
    ASSERT_TRUE(folder.isDirectory());
    reopenWithPatchFolder(folder);
    // Request kinds as the worker serves them (shared with the worker, which
    // may outlive this body when an assertion ends it early).
    struct Served {
        std::mutex lock;
        juce::StringArray kinds;
    };
    const auto served = std::make_shared<Served>();
    PatchFilesTestAccess::setProbe(processor->patchFiles(), [served](const juce::String& stage) {
        if (!stage.startsWith("request:")) return;
        const std::lock_guard<std::mutex> hold(served->lock);
        served->kinds.add(stage.fromFirstOccurrenceOf(":", false, false));
    });
    auto servedSoFar = [served] {
        const std::lock_guard<std::mutex> hold(served->lock);
        return served->kinds;
    };
    const auto revealed = std::make_shared<std::vector<juce::File>>();
    PatchFilesTestAccess::setReveal(processor->patchFiles(), [revealed](const juce::File& f) { revealed->push_back(f); });

    // Every type the editor does not know, in the order sent. The library
    // queues its own kinds for its worker and refuses the rest; the editor's
    // own types never reach it. A listing goes last, so that once it is served
    // everything sent before it has been.
    for (const char* json : {
             R"({"type":"readPatch","id":"no-such-patch"})",
             R"({"type":"writePatch"})",
             R"({"type":"deletePatch","id":"no-such-patch"})",
             R"({"type":"writeFavorites"})",
             R"({"type":"exportFactory"})",
             R"({"type":"migrateFromBrowserStore"})",
             R"({"type":"SetParam","id":"osc1_wave","value":0})",
             R"({"type":"listpatches"})",
             R"({"type":""})",
             R"({"no":"type"})",
             "[1,2,3]",
             R"({"type":"setParam","id":"osc1_pw","value":0.25})",
             R"({"type":"fxShape"})",
             R"({"type":"listPatches"})",
         })
        event(json);
    // The worker serves a save, star or delete ahead of a read still waiting,
    // so the read's place among them depends on whether the worker had taken
    // it up already: each kind is served once, and the listing, behind the
    // export and the migration, last.
    ASSERT_TRUE(orvane::pumpMessagesUntil([&] { return servedSoFar().contains("0"); }, ovtest::kEventWaitMs));
    auto kinds = servedSoFar();
    EXPECT_EQ(kinds[kinds.size() - 1], "0");
    kinds.sort(false);
    EXPECT_EQ(kinds.joinIntoString(",").toStdString(), "0,1,2,3,4,5,6");

    // The library got the whole event: its answer names the id the page sent.
    ASSERT_TRUE(orvane::pumpMessagesUntil([&] { return !guardedCalls("patchRead").empty(); }, ovtest::kEventWaitMs));
    const auto read = guardedCalls("patchRead");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["id"].toString().toStdString(), "no-such-patch");
    EXPECT_FALSE(static_cast<bool>(read[0]["ok"]));
    // Types are matched exactly: "SetParam" was the library's to refuse, and changed nothing.
    EXPECT_EQ(plain("osc1_wave"), 2.0f);

    // Revealing the folder is done on the message thread, at once.
    event(R"({"type":"revealFolder"})");
    ASSERT_EQ(revealed->size(), 1u);
    EXPECT_EQ(revealed->front(), folder);

    editor.reset();
    processor.reset();
}

}  // namespace editor_events_test

// The window's size and limits, the timer, and the liveness rule: once the
// editor is gone, nothing that was pending reaches it.
#include "editor_fixture.h"
#include "webview/testing/ScratchFolder.h"
#include "support/wait_limits.h"

namespace window_and_life_test {

using editortest::EditorTest;

TEST_F(EditorTest, OpensAt1360By860WithLimitsAndA33MsTimer) {
    EXPECT_EQ(editor->getWidth(), 1360);
    EXPECT_EQ(editor->getHeight(), 860);
    EXPECT_EQ(editor->getTimerInterval(), 33);
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_TRUE(editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 900);
    EXPECT_EQ(limits->getMinimumHeight(), 640);
    EXPECT_EQ(limits->getMaximumWidth(), 2400);
    EXPECT_EQ(limits->getMaximumHeight(), 1600);
    ASSERT_NE(editor->getWebView(), nullptr);
    EXPECT_EQ(editor->getWebView()->getBounds(), editor->getLocalBounds());
}

TEST_F(EditorTest, SetWindowSizeClampsToTheLimitsAndTheViewFollows) {
    struct Row {
        const char* json;
        int width, height;
    };
    const Row rows[] = {
        {R"({"type":"setWindowSize","width":1000,"height":700})", 1000, 700},
        {R"({"type":"setWindowSize"})", 1360, 860},
        {R"({"type":"setWindowSize","width":5000,"height":100})", 2400, 640},
        {R"({"type":"setWindowSize","width":-5,"height":99999})", 900, 1600},
        {R"({"type":"setWindowSize","width":"1200","height":800.9})", 1200, 800},
    };
    for (const Row& row : rows) {
        event(row.json);
        EXPECT_EQ(editor->getWidth(), row.width) << row.json;
        EXPECT_EQ(editor->getHeight(), row.height) << row.json;
        EXPECT_EQ(editor->getWebView()->getBounds(), editor->getLocalBounds()) << row.json;
    }
}

TEST_F(EditorTest, DestroyingTheEditorLeavesPendingCallbacksHarmless) {
    page.finishPageLoad();
    editor->timerCallback();
    ASSERT_EQ(page.pendingResultCount(), 1);  // the ready offer waits
    // An event handled just before closing leaves nothing waiting.
    event(R"({"type":"loadTun","text":"","file":"x.tun"})");
    editor.reset();
    EXPECT_FALSE(page.isAttached());
    EXPECT_FALSE(page.emitEvent("orvane", juce::JSON::parse(R"({"type":"noteOn"})")));
    // The double keeps the callback alive past its view: answering it must
    // not touch the destroyed editor (AddressSanitizer would see it).
    EXPECT_TRUE(page.resolveNext(true));
    EXPECT_EQ(page.pendingResultCount(), 0);
    EXPECT_EQ(processor->patchFiles().isListingWanted(), false);

    // A new editor starts from scratch and gets its own offer.
    editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
    page.clearEvaluations();
    page.finishPageLoad();
    editor->timerCallback();
    EXPECT_EQ(readyOffers(), 1);
}

TEST_F(EditorTest, ClosingStopsTheListingPollAndDropsPatchLibraryAnswers) {
    const orvane::ScratchFolder folder("orvane-editor-patches");
    ASSERT_TRUE(folder.get().isDirectory());
    reopenWithPatchFolder(folder.get());

    // A type the editor does not handle goes to the patch library, whose
    // answers come back through emitToPage's guarded form.
    event(R"({"type":"listPatches"})");
    EXPECT_TRUE(processor->patchFiles().isListingWanted());
    EXPECT_TRUE(orvane::pumpMessagesUntil([&] { return !guardedCalls("patchesListed").empty(); }, ovtest::kEventWaitMs));

    event(R"({"type":"listPatches"})");
    editor.reset();
    EXPECT_FALSE(processor->patchFiles().isListingWanted());
    const size_t before = page.evaluations().size();
    orvane::pumpMessagesUntil([] { return false; }, 300);
    EXPECT_EQ(page.evaluations().size(), before);
    processor.reset();
}

}  // namespace window_and_life_test

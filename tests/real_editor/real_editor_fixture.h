// The real editor in a window, shared by the test files of this folder: the fixture that
// opens the processor's own editor in a window with the real web view helper, WebKitGTK and
// the compiled-in page, and the page scripts and waits the tests use. Nothing is stood in for.
//
// Every wait is on a condition, with generous limits for a loaded machine (the first start
// of the helper and WebKit takes seconds).
#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "webview/testing/EvaluateAndWait.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/RealInput.h"
#include "webview/testing/ScreenCapture.h"
#include "webview/testing/ScratchFolder.h"
#include "webview/testing/TestDisplay.h"
#include "support/juce_environment.h"
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/stat.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include "support/wait_limits.h"

namespace realeditor {

using orvane::pumpMessagesUntil;

// From the editor's creation to a confirmed ready payload: the helper, WebKit's
// web and network processes and the page's first load.
inline constexpr int kPageTimeoutMs = 5 * ovtest::kEventWaitMs;
// Any later step: one event, one tick, one script's round trip.
inline constexpr int kStepTimeoutMs = 2 * ovtest::kEventWaitMs;

// The page's module instance, fetched once into a slot the test owns; the
// page's own scripts never read it.
inline constexpr const char* kLoadApp =
    "window.__realEditorCheck = { app: null, error: null, seen: [] };"
    "import(new URL('app.js', document.baseURI).href).then("
    "  (app) => { window.__realEditorCheck.app = app; },"
    "  (e) => { window.__realEditorCheck.error = String(e); });"
    "true;";
inline constexpr const char* kAppState =
    "window.__realEditorCheck.error || (window.__realEditorCheck.app !== null);";
// Records every "paramsChanged" argument, then lets the page adopt it as usual.
inline constexpr const char* kRecordParamsChanged =
    "(function(){ const bridge = window.orvaneFromHost; const adopt = bridge.paramsChanged;"
    "  bridge.paramsChanged = (changed) => { window.__realEditorCheck.seen.push(changed); return adopt(changed); };"
    "  return true; })();";

class RealEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& display = orvane::TestDisplay::get();
        ASSERT_TRUE(display.isAvailable()) << display.getProblem();
        xErrorsBefore_ = orvane::TestDisplay::getXErrorCount();

        // Local storage, caches and the patch folder go to a scratch folder,
        // through the same defaults the editor uses in a host.
        ASSERT_TRUE(scratch_.get().isDirectory());
        ::setenv("XDG_DATA_HOME", scratch_.get().getChildFile("data").getFullPathName().toRawUTF8(), 1);
        ::setenv("ORVANE_PATCH_DIR", scratch_.get().getChildFile("patches").getFullPathName().toRawUTF8(), 1);

        processor_ = std::make_unique<OrvaneAudioProcessor>();
        processor_->setRateAndBufferSizeDetails(48000.0, 512);
        processor_->prepareToPlay(48000.0, 512);
        editorOwner_.reset(processor_->createEditor());
        editor_ = dynamic_cast<OrvaneAudioProcessorEditor*>(editorOwner_.get());
        ASSERT_NE(editor_, nullptr);

        if (showEditor_) {
            showEditor_();
            return;
        }
        window_.setSize(editor_->getWidth(), editor_->getHeight());
        window_.addAndMakeVisible(*editor_);
        window_.addToDesktop(0);
        window_.setVisible(true);
        // Made the active window, as a host (or the Standalone program) shows its editor.
        window_.toFront(true);
    }

    void TearDown() override
    {
        window_.removeAllChildren();
        editorOwner_.reset();
        processor_.reset();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("ORVANE_PATCH_DIR");
        EXPECT_EQ(orvane::TestDisplay::getXErrorCount(), xErrorsBefore_) << "X errors while the editor was open";
    }

    // A script's completion value in the page; nothing (and a failure) when
    // it throws or no answer comes.
    std::optional<juce::var> evaluate(const juce::String& script)
    {
        const auto answer = orvane::evaluateAndWait(*editor_->getWebView(), script, kStepTimeoutMs);
        if (!answer.has_value()) {
            ADD_FAILURE() << "no answer from the page to: " << script;
            return std::nullopt;
        }
        if (!answer->isValue) {
            ADD_FAILURE() << "the page threw: " << answer->error.message << "\nfor: " << script;
            return std::nullopt;
        }
        return answer->value;
    }

    // Evaluates the script until its value satisfies accept, letting the
    // message loop run between tries. The last value seen, or nothing on time-out.
    template <typename Accept>
    std::optional<juce::var> pollPage(const juce::String& script, Accept accept)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + kStepTimeoutMs;
        std::optional<juce::var> last;
        while (juce::Time::getMillisecondCounter() < deadline) {
            last = evaluate(script);
            if (!last.has_value())
                return std::nullopt;
            if (accept(*last))
                return last;
            pumpMessagesUntil([] { return false; }, 20);
        }
        ADD_FAILURE() << "the page never gave the awaited value for: " << script
                      << "\nlast: " << juce::JSON::toString(last.value_or(juce::var()), true);
        return std::nullopt;
    }

    float plain(const char* id) const { return processor_->parameters().getRawParameterValue(id)->load(); }

    // Renders on this thread, a few blocks between the editor's ticks, until the JSON the
    // script returns satisfies accept or the step's time runs out. The last value seen
    // (undefined when the script threw).
    template <typename Accept>
    juce::var renderUntil(const juce::String& script, Accept accept)
    {
        juce::var seen;
        juce::AudioBuffer<float> buffer(2, 512);
        const auto deadline = juce::Time::getMillisecondCounter() + kStepTimeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline) {
            for (int i = 0; i < 4; ++i) {
                buffer.clear();
                juce::MidiBuffer midi;
                processor_->processBlock(buffer, midi);
                pumpMessagesUntil([] { return false; }, 10);
            }
            const auto answer = evaluate(script);
            if (!answer.has_value())
                return {};
            seen = juce::JSON::parse(answer->toString());
            if (accept(seen))
                break;
        }
        return seen;
    }

    // A count the page reports through `script`, checked against Chromium's count under `key`
    // in the page's fixture console_counts.json. The count may still be rising (cables appear
    // as each route comes back from the processor), so it is waited for until it reaches the
    // expected count; one that never does, or overshoots, fails with the value seen.
    void expectChromiumCount(const char* key, const juce::String& script)
    {
        const auto counts = juce::JSON::parse(juce::File(ORVANE_CONSOLE_COUNTS_FILE));
        const int expected = counts.getProperty(key, 0);
        ASSERT_GT(expected, 0) << "no count \"" << key << "\" in " << ORVANE_CONSOLE_COUNTS_FILE;
        const auto built = pollPage(script, [expected](const juce::var& v) { return static_cast<int>(v) >= expected; });
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(static_cast<int>(*built), expected) << key;
    }

    // Waits for the confirmed ready payload and fetches the page's module instance into
    // window.__realEditorCheck.app.
    void openPage()
    {
        ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->isReadyDelivered(); }, kPageTimeoutMs))
            << "no confirmed ready payload; the web view says: \"" << editor_->getWebView()->getFailureReason() << "\"";
        EXPECT_EQ(editor_->getWebView()->getNumChildComponents(), 1) << "the helper's window is embedded";

        ASSERT_TRUE(evaluate(kLoadApp).has_value());
        const auto loaded =
            pollPage(kAppState, [](const juce::var& v) { return !(v.isBool() && !static_cast<bool>(v)); });
        ASSERT_TRUE(loaded.has_value());
        ASSERT_TRUE(loaded->isBool() && static_cast<bool>(*loaded)) << "app.js did not import: " << loaded->toString();
    }

    // Lets the web view paint, then writes the window's picture beside the test, for people.
    void keepPicture(const char* fileName)
    {
        pumpMessagesUntil([] { return false; }, 1500);
        const auto picture = juce::File(ORVANE_REAL_EDITOR_OUTPUT_DIR).getChildFile(fileName);
        EXPECT_TRUE(orvane::writeScreenPng(window_.getScreenBounds(), picture)) << "no picture written";
        std::cout << "[ picture  ] " << picture.getFullPathName() << std::endl;
    }

    // The page opened and its Voice console built with Chromium's module count.
    void openConsole()
    {
        openPage();
        if (HasFatalFailure())
            return;
        expectChromiumCount("voice", "window.__realEditorCheck.app.consoleModules().length;");
    }

    // The console opened and the patch folder's first listing on the page.
    void openConsoleWithFolderListed()
    {
        openConsole();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pollPage("window.__realEditorCheck.app.patchStoreState().listedGeneration > 0;",
                             [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); })
                        .has_value())
            << "no listing reached the page";
    }

    // Makes the window `width` x `height` and waits until the page has that viewport.
    void resizeWindow(int width, int height)
    {
        editor_->setSize(width, height);
        window_.setSize(width, height);
        waitForViewport(width, height);
    }

    // Waits until the page's viewport is `width` x `height`.
    void waitForViewport(int width, int height)
    {
        const auto fitted = pollPage("JSON.stringify([innerWidth, innerHeight]);", [&](const juce::var& v) {
            return v.toString() == "[" + juce::String(width) + "," + juce::String(height) + "]";
        });
        ASSERT_TRUE(fitted.has_value()) << "the page never took the window's size " << width << " x " << height;
    }

    // Where a point of the page (its client pixels) is on the screen.
    juce::Point<int> onScreen(int clientX, int clientY) const
    {
        return editor_->localPointToGlobal(juce::Point<int>(clientX, clientY));
    }

    // The screen point a script gives as the JSON text [x, y] in the page's client pixels.
    juce::Point<int> screenPointFrom(const juce::String& script)
    {
        const auto at = evaluate(script);
        const juce::var xy = juce::JSON::parse(at.value_or(juce::var("[0,0]")).toString());
        return onScreen(static_cast<int>(xy[0]), static_cast<int>(xy[1]));
    }

    // The point `script` gives once it has stopped moving: the same in three reads a tenth of
    // a second apart. A scale or size just chosen reaches the page's layout a few frames later
    // (the window follows the editor, the page its viewport), and on a busy machine those
    // frames can come after a first read; a player aims at the control where it is drawn.
    juce::Point<int> settledScreenPointFrom(const juce::String& script)
    {
        const juce::var xy = juce::JSON::parse(settledEvaluate(script).value_or(juce::var("[0,0]")).toString());
        return onScreen(static_cast<int>(xy[0]), static_cast<int>(xy[1]));
    }

    // What `script` answers once the answer has stopped changing (as settledScreenPointFrom):
    // for a box or a place on the page read after a scale or size change.
    std::optional<juce::var> settledEvaluate(const juce::String& script)
    {
        auto last = evaluate(script);
        int same = 1;
        const auto deadline = juce::Time::getMillisecondCounter() + kStepTimeoutMs;
        while (last.has_value() && same < 3 && juce::Time::getMillisecondCounter() < deadline) {
            pumpMessagesUntil([] { return false; }, 100);
            const auto next = evaluate(script);
            if (!next.has_value())
                return next;
            same = next->toString() == last->toString() ? same + 1 : 1;
            last = next;
        }
        return last;
    }

    // The screen point of the centre of the first element `selector` finds.
    juce::Point<int> screenCentreOf(const juce::String& selector)
    {
        return screenPointFrom("(function(){ const r = document.querySelector('" + selector
                               + "').getBoundingClientRect(); return JSON.stringify([Math.round(r.left + r.width / 2),"
                                 " Math.round(r.top + r.height / 2)]); })();");
    }

    // A press of the left button at the centre of the first element `selector` finds.
    void pressCentreOf(orvane::RealInput& input, const juce::String& selector)
    {
        input.moveTo(screenCentreOf(selector));
        input.press(1);
        input.release(1);
    }

    // The two window sizes the checks of the console's look and of the player's pointer
    // run at.
    struct WindowSize {
        int width, height;
    };
    static constexpr WindowSize kWindowSizes[] = { { 1600, 1000 }, { 1024, 700 } };

    // Shows the editor in a window of a fixture's own making, set in its constructor; when
    // empty the editor is shown in window_, as a host shows it.
    std::function<void()> showEditor_;
    // Declared before the processor, so removed after it.
    orvane::ScratchFolder scratch_{ "orvane-real-editor" };
    int xErrorsBefore_ = 0;
    std::unique_ptr<OrvaneAudioProcessor> processor_;
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner_;
    OrvaneAudioProcessorEditor* editor_ = nullptr;
    juce::Component window_;
};

// The tests that drive the display's pointer and keyboard as a player does (XTEST): a
// fixture of their own, so the test command can run them beside the others.
class PlayerInTheWindow : public RealEditor {};

}  // namespace realeditor

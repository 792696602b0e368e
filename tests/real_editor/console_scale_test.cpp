// The console scale in the real window, where WebKitGTK measures zoomed rectangles and
// zoomed text otherwise than Chromium does: the player's pointer lands where it is drawn at
// every scale, a scale change keeps the tab the player was on and the performance bar
// follows it, a window forced below the editor's minimum shows the whole page, and the
// editor's own program window (as the Standalone's) carries the editor's limits to the
// window manager and stays on a screen smaller than the editor's largest size.
#include "real_editor_fixture.h"
#include "window_hints.h"

#include <cmath>
#include <memory>

namespace console_scale_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// Page-side helpers the tests share, installed once the page is open.
constexpr const char* kScaleHelpers =
    "(function(){ const c = window.__realEditorCheck; const app = c.app;"
    // A player's choice in the Settings dialog's scale picker.
    "  c.choose = (percent) => { const s = document.getElementById('settings-ui-scale');"
    "    s.value = String(percent); s.dispatchEvent(new Event('change')); return true; };"
    // The on-screen centre of an element, [x, y] in the page's client pixels (the console's
    // own elements are measured at its scale; the dialogs outside it are not scaled).
    "  c.centre = (el) => { const r = document.getElementById('app').contains(el) ? app.clientBox(el) : el.getBoundingClientRect();"
    "    return JSON.stringify([Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]); };"
    // Where the pointer's last move reached the page.
    "  c.lastMove = null; addEventListener('pointermove', (e) => { c.lastMove = [e.clientX, e.clientY]; }, true);"
    "  return true; })();";

class ConsoleScaleInTheWindow : public RealEditor {
protected:
    void openScaledConsole()
    {
        openConsole();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(evaluate(kScaleHelpers).has_value());
    }

    // Waits until the page has handled the pointer's move to `screen`.
    void waitForPointerAt(juce::Point<int> screen)
    {
        const auto local = editor_->getLocalPoint(nullptr, screen);
        const juce::String want = "[" + juce::String(local.x) + "," + juce::String(local.y) + "]";
        ASSERT_TRUE(pollPage("JSON.stringify(window.__realEditorCheck.lastMove);",
                             [&](const juce::var& v) { return v.toString() == want; })
                        .has_value())
            << "the page never saw the pointer at " << want;
    }

    // Chooses `percent` in the Settings dialog (the window following, as auto-resize asks) and
    // waits until the editor is `width` x `height` and the page has that viewport.
    void chooseScale(int percent, int width, int height)
    {
        ASSERT_TRUE(evaluate("window.__realEditorCheck.choose(" + juce::String(percent) + ");").has_value());
        followEditorTo(width, height);
    }

    // Presses the gear as a player does: Settings opens; then its close button: it closes.
    // Both lie inside `area` (screen pixels), where the player can reach them.
    void openAndCloseSettingsInside(orvane::RealInput& input, juce::Rectangle<int> area)
    {
        auto pressAt = [&](const char* id, const char* what) {
            const auto at = settledScreenPointFrom("window.__realEditorCheck.centre(document.getElementById('" + juce::String(id) + "'));");
            ASSERT_TRUE(area.contains(at)) << what << " lies outside " << area.toString() << ", at " << at.toString();
            input.moveTo(at);
            waitForPointerAt(at);
            input.press(1);
            input.release(1);
        };
        auto settingsOpen = [&](bool open) {
            return pollPage("window.__realEditorCheck.app.settingsModalOpen();",
                            [open](const juce::var& v) { return static_cast<bool>(v) == open; })
                .has_value();
        };
        pressAt("settings-toggle", "the gear");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(settingsOpen(true)) << "the gear did not open Settings";
        pressAt("settings-close", "Settings' close button");
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(settingsOpen(false)) << "the close button did not close Settings";
    }

    void followEditorTo(int width, int height)
    {
        ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->getWidth() == width && editor_->getHeight() == height; },
                                      kStepTimeoutMs))
            << "the editor is " << editor_->getWidth() << " x " << editor_->getHeight() << ", not " << width << " x "
            << height;
        // The host follows the editor.
        window_.setSize(width, height);
        waitForViewport(width, height);
    }
};

// The mapping generator's surface painted by the player's pointer at three scales: a stroke
// from step 3 at -0.5 to step 12 at +0.75 of 16 steps writes those two steps, the line between
// them on the steps between, and nothing else; the surface paints the values written; one
// Ctrl+Z takes the stroke back before the next scale.
TEST_F(ConsoleScaleInTheWindow, PaintsTheMappingGeneratorWhereThePointerIsAtEveryScale)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openScaledConsole();
    if (HasFatalFailure())
        return;
    auto& state = processor_->parameters();
    auto setPlain = [&](const juce::String& id, float value) {
        auto* p = state.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    };
    setPlain("map_steps", 16.0f);
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.clickPageTab('arp'); true;").has_value());
    constexpr int kFirst = 3, kLast = 12;
    constexpr double kFrom = -0.5, kTo = 0.75;

    for (const int percent : { 70, 100, 150 }) {
        SCOPED_TRACE(juce::String(percent) + " %");
        ASSERT_TRUE(evaluate("window.__realEditorCheck.app.setUiScale(" + juce::String(percent / 100.0) + ", false); true;")
                        .has_value());
        // The page holds the host's zeros and the surface has painted them.
        ASSERT_TRUE(pollPage("(function(){ const app = window.__realEditorCheck.app; const s = app.mapEditorState();"
                             "  const held = [...Array(16).keys()].map((i) => app.state.values['map_v' + (i + 1)]);"
                             "  return JSON.stringify({ steps: s.steps, held, painted: s.values }); })();",
                             [](const juce::var& v) {
                                 const juce::var seen = juce::JSON::parse(v.toString());
                                 if (static_cast<int>(seen["steps"]) != 16 || seen["painted"].size() != 16)
                                     return false;
                                 for (int i = 0; i < 16; ++i)
                                     if (static_cast<double>(seen["held"][i]) != 0.0 || static_cast<double>(seen["painted"][i]) != 0.0)
                                         return false;
                                 return true;
                             })
                        .has_value());
        const auto at = settledEvaluate("(function(){ const c = document.querySelector('canvas.map-editor');"
                                 "  c.scrollIntoView({ block: 'center' }); const r = window.__realEditorCheck.app.clientBox(c);"
                                 "  return JSON.stringify([r.left, r.top, r.width, r.height]); })();");
        ASSERT_TRUE(at.has_value());
        const juce::var box = juce::JSON::parse(at->toString());
        const double left = box[0], top = box[1], width = box[2], height = box[3];
        // Step s (counting from 1) at value v, on the surface as drawn.
        auto stepAt = [&](int step, double value) {
            return onScreen(juce::roundToInt(left + (step - 0.5) / 16.0 * width),
                            juce::roundToInt(top + height / 2.0 - value * height / 2.0 * 0.94));
        };
        input.moveTo(stepAt(kFirst, kFrom));
        waitForPointerAt(stepAt(kFirst, kFrom));
        input.press(1);
        input.moveTo(stepAt(kLast, kTo));
        waitForPointerAt(stepAt(kLast, kTo));
        input.release(1);
        ASSERT_TRUE(pumpMessagesUntil(
            [&] { return std::abs(plain(("map_v" + juce::String(kLast)).toRawUTF8()) - kTo) < 0.06; }, kStepTimeoutMs))
            << "map_v" << kLast << " is " << plain(("map_v" + juce::String(kLast)).toRawUTF8());

        juce::Array<juce::var> written;
        for (int step = 1; step <= 16; ++step) {
            const float value = plain(("map_v" + juce::String(step)).toRawUTF8());
            written.add(value);
            const double want = step < kFirst || step > kLast ? 0.0
                                                               : kFrom + (kTo - kFrom) * (step - kFirst) / (kLast - kFirst);
            EXPECT_NEAR(value, want, 0.06) << "map_v" << step;
        }
        // What the surface painted is what was written.
        const auto painted = pollPage("JSON.stringify(window.__realEditorCheck.app.mapEditorState().values);",
                                      [&](const juce::var& v) {
                                          const juce::var values = juce::JSON::parse(v.toString());
                                          for (int i = 0; i < 16; ++i)
                                              if (std::abs(static_cast<double>(values[i]) - static_cast<double>(written[i])) > 1e-4)
                                                  return false;
                                          return values.size() == 16;
                                      });
        EXPECT_TRUE(painted.has_value()) << "the surface did not paint the values written";

        // The player takes the stroke back (one Ctrl+Z), for the next scale to start from zeros.
        input.tap("z", { "Control_L" });
        ASSERT_TRUE(pumpMessagesUntil(
            [&] {
                for (int step = kFirst; step <= kLast; ++step)
                    if (plain(("map_v" + juce::String(step)).toRawUTF8()) != 0.0f)
                        return false;
                return true;
            },
            kStepTimeoutMs))
            << "one Ctrl+Z did not take the stroke back";
    }
}

// At 150 %, a cable dropped on the Cutoff knob: titles stay off the knob while the pointer
// stays on the knob as drawn, here near its lower right corner, where the knob's rectangle
// in WebKit's own layout pixels no longer reaches.
TEST_F(ConsoleScaleInTheWindow, KeepsTooltipsOffTheDropTargetAsItIsDrawn)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openScaledConsole();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app; app.setPatchMode('cables');"
                         "  app.setUiScale(1.5, false); return true; })();")
                    .has_value());
    const auto knob = settledScreenPointFrom("(function(){ const el = document.querySelector('.knob[data-param=\"cutoff\"] svg');"
                                      "  el.scrollIntoView({ block: 'center' }); return window.__realEditorCheck.centre(el); })();");
    // A source jack the pane shows beside the knob.
    const auto source = settledScreenPointFrom(
        "(function(){ const app = window.__realEditorCheck.app; const pane = app.clientBox(document.getElementById('controls-pane'));"
        "  const jack = [...document.querySelectorAll('.jack[data-jack^=\"src:\"]')].find((el) => { const r = app.clientBox(el);"
        "    return r.width > 0 && r.left >= pane.left && r.right <= pane.right && r.top >= pane.top && r.bottom <= pane.bottom; });"
        "  return jack ? window.__realEditorCheck.centre(jack) : '[-1,-1]'; })();");
    ASSERT_TRUE(window_.getScreenBounds().contains(source)) << "no source jack in sight of the knob";
    input.moveTo(source);
    waitForPointerAt(source);
    input.press(1);
    for (int step = 1; step <= 4; ++step)
        input.moveTo(source + (knob - source) * step / 4);
    ASSERT_TRUE(pollPage("JSON.stringify(window.__realEditorCheck.app.patchDragState());",
                         [](const juce::var& v) { return v.toString().contains("anchor:cutoff"); })
                    .has_value());
    input.release(1);
    ASSERT_TRUE(pollPage("JSON.stringify(window.__realEditorCheck.app.dragTooltipsState());",
                         [](const juce::var& v) { return v.toString().contains("\"keeping\":true"); })
                    .has_value());

    // The drop target as the tooltips hold it, on screen: the point at 85 % of its width and
    // height.
    const auto local = editor_->getLocalPoint(nullptr, knob);
    const auto corner = screenPointFrom(
        "(function(){ const el = document.elementFromPoint(" + juce::String(local.x) + ", " + juce::String(local.y) + ")"
        "  .closest('[data-jack], .knob, .ctl'); const r = window.__realEditorCheck.app.clientBox(el);"
        "  return JSON.stringify([Math.round(r.left + 0.85 * r.width), Math.round(r.top + 0.85 * r.height)]); })();");
    input.moveTo(knob + (corner - knob) / 2);
    input.moveTo(corner);
    waitForPointerAt(corner);
    const auto held = evaluate("JSON.stringify(window.__realEditorCheck.app.dragTooltipsState());");
    ASSERT_TRUE(held.has_value());
    const juce::var st = juce::JSON::parse(held->toString());
    EXPECT_TRUE(static_cast<bool>(st["keeping"])) << held->toString();
    EXPECT_GT(static_cast<int>(st["parked"]), 0) << "a title came back under the pointer: " << held->toString();
}

// A scale change keeps the tab and the page: pressed FX (the effects divider at the controls
// pane's top) stays FX through 70 %, 200 % and Reset Window, the window following each time.
// The performance bar follows the scale: its values, names and labels are drawn at the scale
// as their boxes are (WebKit keeps text of 9 px and more at 9 screen pixels under a zoom
// below 1), and back at 100 % it has the rows it had before.
TEST_F(ConsoleScaleInTheWindow, AScaleChangeKeepsTheTabAndThePerformanceBarFollows)
{
    openScaledConsole();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(evaluate(
        "(function(){ const c = window.__realEditorCheck; const app = c.app;"
        // How far the effects divider lies from the controls pane's top, in layout pixels,
        // and whether the FX tab is the one lit.
        "  c.fxView = () => { const pane = document.getElementById('controls-pane'); const head = document.getElementById('fx-section-head');"
        "    const margin = parseFloat(getComputedStyle(head).scrollMarginTop) || 0;"
        "    const off = app.layoutBox(head).top - app.layoutBox(pane).top - margin;"
        "    const lit = document.querySelector('.page-tab.active'); return JSON.stringify({ off: Math.round(off),"
        "      tab: app.pageState().activeTab, lit: lit ? lit.dataset.page : null }); };"
        // The performance bar's rows, and the width of each of its texts in layout pixels
        // (a text drawn at the scale keeps its width in layout pixels at any scale).
        "  c.perfRows = () => new Set([...document.querySelectorAll('.perf-cell')].map((el) => Math.round(app.layoutBox(el).top))).size;"
        "  c.perfTexts = () => { const a = document.getElementById('app'); const k = a.getBoundingClientRect().width / a.offsetWidth;"
        "    return JSON.stringify([...document.querySelectorAll('.perf-bar .perf-value, .perf-bar .perf-name, .perf-bar .jack-name')]"
        "      .filter((el) => el.textContent.trim() !== '').map((el) => { const r = document.createRange(); r.selectNodeContents(el);"
        "        return [el.textContent, r.getBoundingClientRect().width / k]; })); };"
        "  app.clickPageTab('fx'); return true; })();")
                    .has_value());
    auto fxViewHeld = [](const juce::var& v) {
        const juce::var view = juce::JSON::parse(v.toString());
        return std::abs(static_cast<int>(view["off"])) <= 2 && view["tab"].toString() == "fx" && view["lit"].toString() == "fx";
    };
    ASSERT_TRUE(pollPage("window.__realEditorCheck.fxView();", fxViewHeld).has_value());
    // The bar as laid out at 100 % in the default window: rows and text widths.
    const auto rowsAtStart = pollPage("window.__realEditorCheck.perfRows();", [](const juce::var& v) { return static_cast<int>(v) > 0; });
    ASSERT_TRUE(rowsAtStart.has_value());
    const auto textsAtStart = evaluate("window.__realEditorCheck.perfTexts();");
    ASSERT_TRUE(textsAtStart.has_value());
    const juce::var before = juce::JSON::parse(textsAtStart->toString());
    ASSERT_GT(before.size(), 3);

    struct Stop {
        const char* name;
        int percent;  // 0: Reset Window
        int width, height;
    };
    // 200 % asks for 2720 x 1720: the screen (1920 x 1200) is the room the editor has.
    for (const Stop stop : { Stop{ "70 %", 70, 952, 640 }, Stop{ "200 %", 200, 1920, 1200 }, Stop{ "Reset Window", 0, 1360, 860 } }) {
        SCOPED_TRACE(stop.name);
        if (stop.percent > 0) {
            chooseScale(stop.percent, stop.width, stop.height);
        } else {
            ASSERT_TRUE(evaluate("document.getElementById('settings-reset-window').click(); true;").has_value());
            followEditorTo(stop.width, stop.height);
        }
        if (HasFatalFailure())
            return;
        const auto view = pollPage("window.__realEditorCheck.fxView();", fxViewHeld);
        EXPECT_TRUE(view.has_value()) << "the FX tab's effects are not at the pane's top";

        if (stop.percent == 70) {
            const auto texts = pollPage("window.__realEditorCheck.perfTexts();", [&](const juce::var& v) {
                return juce::JSON::parse(v.toString()).size() == before.size();
            });
            ASSERT_TRUE(texts.has_value());
            const juce::var now = juce::JSON::parse(texts->toString());
            for (int i = 0; i < now.size(); ++i) {
                const double ratio = static_cast<double>(now[i][1]) / static_cast<double>(before[i][1]);
                EXPECT_NEAR(ratio, 1.0, 0.08) << "\"" << now[i][0].toString() << "\" is not drawn at the scale";
            }
        }
    }
    const auto rowsAfter = pollPage("window.__realEditorCheck.perfRows();",
                                    [&](const juce::var& v) { return static_cast<int>(v) == static_cast<int>(*rowsAtStart); });
    EXPECT_TRUE(rowsAfter.has_value()) << "the performance bar kept other rows than the " << static_cast<int>(*rowsAtStart)
                                       << " it had at 100 %";
}

// A host window forced to 700 x 450 around an editor that keeps its minimum (900 x 640): the
// page covers what the window shows, the whole console is drawn inside it, the gear opens
// Settings, whose close button is inside it too and closes it.
TEST_F(ConsoleScaleInTheWindow, AWindowForcedBelowTheMinimumShowsThePageWhole)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openScaledConsole();
    if (HasFatalFailure())
        return;
    editor_->setBoundsConstrained({ 0, 0, 700, 450 });
    ASSERT_EQ(editor_->getWidth(), 900);
    ASSERT_EQ(editor_->getHeight(), 640);
    window_.setSize(700, 450);
    waitForViewport(700, 450);
    if (HasFatalFailure())
        return;

    // Every edge of the console, and the gear, drawn inside the window.
    const auto edges = pollPage(
        "(function(){ const app = window.__realEditorCheck.app; const out = [];"
        "  for (const sel of ['#app', '#settings-toggle', '#master-strip', '.perf-bar', '#controls-pane']) {"
        "    const r = app.clientBox(document.querySelector(sel));"
        "    if (r.left < -1 || r.top < -1 || r.right > innerWidth + 1 || r.bottom > innerHeight + 1) out.push(sel); }"
        "  return JSON.stringify(out); })();",
        [](const juce::var& v) { return v.toString() == "[]"; });
    EXPECT_TRUE(edges.has_value()) << "parts of the console lie outside the window";
    const auto fit = evaluate("window.__realEditorCheck.app.uiScaleState().fit;");
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(static_cast<double>(*fit), 450.0 / 640.0, 1e-6);

    openAndCloseSettingsInside(input, window_.getScreenBounds());

    // Back in a window the editor allows, the console is drawn at the scale again.
    window_.setSize(900, 640);
    waitForViewport(900, 640);
    EXPECT_TRUE(pollPage("window.__realEditorCheck.app.uiScaleState().fit;", [](const juce::var& v) { return static_cast<double>(v) == 1.0; })
                    .has_value());
}

// The editor in a window of its own program, as the Standalone program shows it: a document
// window with the framework's title bar, whose constrainer has no limits of its own, holding
// the editor as its content and following its size; placed at (200, 100).
class EditorInItsOwnWindow : public ConsoleScaleInTheWindow {
protected:
    struct ProgramWindow : juce::DocumentWindow {
        ProgramWindow() : juce::DocumentWindow("Orvane", juce::Colours::black, juce::DocumentWindow::closeButton) {}
        void closeButtonPressed() override {}
    };

    EditorInItsOwnWindow()
    {
        showEditor_ = [this] { showInProgramWindow(); };
    }

    void showInProgramWindow()
    {
        programWindow_ = std::make_unique<ProgramWindow>();
        programWindow_->setConstrainer(&noLimits_);
        programWindow_->setResizable(true, false);
        programWindow_->setContentNonOwned(editor_, true);
        programWindow_->setTopLeftPosition(200, 100);
        programWindow_->setVisible(true);
        programWindow_->toFront(true);
    }

    void TearDown() override
    {
        if (programWindow_ != nullptr)
            programWindow_->clearContentComponent();
        programWindow_.reset();
        RealEditor::TearDown();
    }

    // What the window draws around the editor (its title bar and border).
    juce::Point<int> furniture() const
    {
        return { programWindow_->getWidth() - editor_->getWidth(), programWindow_->getHeight() - editor_->getHeight() };
    }

    juce::ComponentBoundsConstrainer noLimits_;
    std::unique_ptr<ProgramWindow> programWindow_;
};

// The window manager is told the editor's limits, with the window's furniture, as the
// window's size hints: when the window opens, and still after the page resized it.
TEST_F(EditorInItsOwnWindow, CarriesTheEditorsLimitsToTheWindowManager)
{
    openScaledConsole();
    if (HasFatalFailure())
        return;
    const auto around = furniture();
    ASSERT_GT(around.y, 0) << "the window has no title bar";
    auto expectLimits = [&] {
        std::optional<WindowSizeHints> hints;
        const bool held = pumpMessagesUntil(
            [&] {
                hints = readWindowSizeHints(programWindow_->getWindowHandle());
                return hints.has_value() && hints->hasMinimum && hints->hasMaximum;
            },
            kStepTimeoutMs);
        ASSERT_TRUE(held) << "the window's hints carry no limits";
        EXPECT_EQ(hints->minWidth, 900 + around.x);
        EXPECT_EQ(hints->minHeight, 640 + around.y);
        EXPECT_EQ(hints->maxWidth, 2400 + around.x);
        EXPECT_EQ(hints->maxHeight, 1600 + around.y);
    };
    expectLimits();
    ASSERT_TRUE(evaluate("window.__realEditorCheck.choose(110);").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->getWidth() == 1496; }, kStepTimeoutMs));
    expectLimits();
}

// On a 1600 x 1000 screen, 200 % (2720 x 1720 asked) makes the editor as large as the screen
// leaves it and keeps the window on the screen: the gear opens Settings, whose close button
// closes it, all under the player's pointer.
TEST_F(EditorInItsOwnWindow, AtTwoHundredPercentTheWindowStaysOnTheScreen)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openScaledConsole();
    if (HasFatalFailure())
        return;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_EQ(screen, juce::Rectangle<int>(0, 0, 1600, 1000)) << "the test's screen";
    const auto around = furniture();
    ASSERT_TRUE(evaluate("window.__realEditorCheck.choose(200);").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->getWidth() != 1360; }, kStepTimeoutMs));
    EXPECT_EQ(editor_->getWidth(), 1600 - around.x);
    EXPECT_EQ(editor_->getHeight(), 1000 - around.y);
    EXPECT_TRUE(screen.contains(programWindow_->getScreenBounds())) << programWindow_->getScreenBounds().toString();
    waitForViewport(editor_->getWidth(), editor_->getHeight());
    if (HasFatalFailure())
        return;

    openAndCloseSettingsInside(input, screen);
}

// The console at 150 % and 200 % on a 1600 x 1000 screen, in the window the screen leaves it
// (each scale asks for more), on the Voice page and on the Seq page (where the keyboard opens):
// - the header is laid out by the width the console has at the scale (the window's width
//   divided by it): up to 1359 layout pixels its title row takes the full width;
// - the controls pane keeps at least half the window's height; the header gives way to it no
//   further than its title row, which stays whole; the header, the pane, the keyboard and the
//   performance bar all lie inside the window;
// - each cell of the performance bar keeps its meter in the column its name starts in, and
//   the bar takes no more rows than its cells need (one of them, ENV FOLLOWER, may span two
//   columns).
TEST_F(EditorInItsOwnWindow, AtLargeScalesInAWindowTooSmallTheConsoleStaysUsable)
{
    openScaledConsole();
    if (HasFatalFailure())
        return;
    const juce::String measure =
        "(function(){ const app = window.__realEditorCheck.app; const box = (sel) => { const el = document.querySelector(sel);"
        "    if (!el || el.getClientRects().length === 0) return null; const r = app.clientBox(el);"
        "    return [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v)); };"
        "  const top = box('#topbar'), side = box('#chrome-side');"
        // The bar's columns in layout pixels, its cells' rows, and the cells whose meter lies
        // a column or more from where their name starts.
        "  const tracks = getComputedStyle(document.getElementById('perf-jacks')).gridTemplateColumns.split(' ').map(parseFloat);"
        "  const cells = [...document.querySelectorAll('.perf-cell')];"
        "  const apart = cells.filter((c) => c.querySelector('.perf-meter').offsetLeft - c.firstElementChild.offsetLeft >= Math.min(...tracks))"
        "    .map((c) => c.firstElementChild.textContent);"
        "  return JSON.stringify({ win: [innerWidth, innerHeight], drawn: app.uiScaleState().drawn,"
        "    sideBeside: side[1] < top[3], titleWhole: top[3] <= box('#chrome')[3] + 1, pane: box('#controls-pane'), chrome: box('#chrome'),"
        "    keyboard: box('#keyboard-dock'), perf: box('.perf-bar'), columns: tracks.length, cells: cells.length,"
        "    rows: new Set(cells.map((c) => c.offsetTop)).size, apart }); })();";
    for (const int percent : { 150, 200 }) {
        SCOPED_TRACE(juce::String(percent) + " %");
        ASSERT_TRUE(evaluate("window.__realEditorCheck.choose(" + juce::String(percent) + ");").has_value());
        ASSERT_TRUE(pollPage("window.__realEditorCheck.app.uiScaleState().drawn;",
                             [&](const juce::var& v) { return std::abs(static_cast<double>(v) - percent / 100.0) < 1e-9; })
                        .has_value());
        ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->getWidth() != 1360; }, kStepTimeoutMs));
        waitForViewport(editor_->getWidth(), editor_->getHeight());
        if (HasFatalFailure())
            return;
        for (const char* pageKey : { "voice", "arp" }) {
            SCOPED_TRACE(pageKey);
            ASSERT_TRUE(evaluate("window.__realEditorCheck.app.clickPageTab('" + juce::String(pageKey) + "'); true;").has_value());
            const auto seen = settledEvaluate(measure);
            ASSERT_TRUE(seen.has_value());
            std::cout << "[ figures  ] " << percent << " %, " << pageKey << ": " << seen->toString() << std::endl;
            const juce::var m = juce::JSON::parse(seen->toString());
            const int width = m["win"][0], height = m["win"][1];
            const double layoutWidth = width / static_cast<double>(m["drawn"]);
            EXPECT_EQ(static_cast<bool>(m["sideBeside"]), layoutWidth > 1359.0)
                << "the header's layout does not follow its " << layoutWidth << " layout pixels";
            const juce::var pane = m["pane"];
            EXPECT_GE(static_cast<int>(pane[3]) - static_cast<int>(pane[1]), height / 2) << "the controls pane";
            EXPECT_TRUE(static_cast<bool>(m["titleWhole"])) << "the title row is cut";
            if (juce::String(pageKey) == "arp") {
                EXPECT_TRUE(m["keyboard"].isArray()) << "the keyboard did not open on the Seq page";
            }
            for (const char* part : { "chrome", "pane", "keyboard", "perf" }) {
                const juce::var b = m[part];
                if (!b.isArray())
                    continue;
                EXPECT_TRUE(static_cast<int>(b[0]) >= -1 && static_cast<int>(b[1]) >= -1 && static_cast<int>(b[2]) <= width + 1
                            && static_cast<int>(b[3]) <= height + 1)
                    << part << " lies outside the window: " << juce::JSON::toString(b);
            }
            const int columns = m["columns"], cells = m["cells"];
            ASSERT_GT(columns, 0);
            EXPECT_LE(static_cast<int>(m["rows"]), (cells + 1 + columns - 1) / columns) << "the performance bar's rows";
            EXPECT_EQ(m["apart"].size(), 0) << "meters a column away from their names: " << juce::JSON::toString(m["apart"], true);
        }
    }
}

}  // namespace

}  // namespace console_scale_test

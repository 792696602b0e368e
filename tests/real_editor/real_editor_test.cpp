// The real editor in a window: the processor's own createEditor, the web view
// helper found beside this program (as beside the Standalone), WebKitGTK, and
// the page as built and compiled into the editor. Nothing is stood in for.
//
// The check a player's first minute depends on: the page loads and confirms
// the ready payload (and adopts the registry from it), a parameter the page
// writes through its own transport reaches the processor, and the 33 ms tick
// sends that parameter, and only it, back in "paramsChanged", which the page
// adopts into its values. Beyond it: the console, routes and cables as
// Chromium builds them, and every live and display push arriving on the page.
//
// Run by CTest under xvfb-run; on its own it starts an Xvfb itself when no
// display is set. Every wait is on a condition, with generous limits for a
// loaded machine (the first start of the helper and WebKit takes seconds).
#include "real_editor_fixture.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace real_editor_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

TEST_F(RealEditor, PageConfirmsTheReadyPayloadAndAWriteFromItComesBackInParamsChanged)
{
    // The page loads, its bridge installs itself, and the 33 ms tick's offer is confirmed.
    openPage();
    if (HasFatalFailure())
        return;

    // The page built its tables from the payload: every parameter, with the
    // processor's current value.
    const auto registry = evaluate("window.__realEditorCheck.app.defsById.size;");
    ASSERT_TRUE(registry.has_value());
    EXPECT_EQ(static_cast<int>(*registry), 897);
    const auto adopted = evaluate("window.__realEditorCheck.app.state.values.cutoff;");
    ASSERT_TRUE(adopted.has_value());
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(*adopted)), plain("cutoff"));

    // The page writes the cutoff through the transport all its controls use.
    const double written = 3456.5;
    ASSERT_NE(plain("cutoff"), static_cast<float>(written));
    ASSERT_TRUE(evaluate(kRecordParamsChanged).has_value());
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.postToEngine({ type: 'setParam', id: 'cutoff', value: "
                         + juce::String(written) + " }); true;")
                    .has_value());

    ASSERT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("cutoff") - written) < 0.01; }, kStepTimeoutMs))
        << "the processor's cutoff stayed at " << plain("cutoff");
    const float held = plain("cutoff");

    // The tick sends it back, alone, and the page adopts it.
    const auto seen = pollPage("JSON.stringify(window.__realEditorCheck.seen);", [](const juce::var& v) {
        return v.toString() != "[]";
    });
    ASSERT_TRUE(seen.has_value());
    const juce::var pushes = juce::JSON::parse(seen->toString());
    ASSERT_TRUE(pushes.isArray());
    ASSERT_EQ(pushes.size(), 1) << seen->toString();
    auto* changed = pushes[0].getDynamicObject();
    ASSERT_NE(changed, nullptr) << seen->toString();
    ASSERT_EQ(changed->getProperties().size(), 1) << seen->toString();
    ASSERT_TRUE(changed->hasProperty("cutoff")) << seen->toString();
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(changed->getProperty("cutoff"))), held);
    const auto value = evaluate("window.__realEditorCheck.app.state.values.cutoff;");
    ASSERT_TRUE(value.has_value());
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(*value)), held);
}

// The console WebKitGTK builds from the processor's registry: the Voice page with as many
// modules as headless Chromium builds from the same registry (one count, kept with the
// page's fixtures), packed into as many columns as its pane holds, at the widths the style
// sheet gives, its rails' controls writing to the processor; and a picture of the window,
// kept beside the test for people.
TEST_F(RealEditor, BuildsTheConsoleChromiumBuildsAndKeepsAPictureOfIt)
{
    openConsole();
    if (HasFatalFailure())
        return;

    // The controls the default patch leaves doing nothing are dimmed as in Chromium, with the
    // style sheet's look.
    expectChromiumCount("inert", "document.querySelectorAll('.ctl--inert').length;");
    const auto dim = evaluate("getComputedStyle(document.querySelector('.ctl--inert')).opacity;");
    ASSERT_TRUE(dim.has_value());
    EXPECT_EQ(dim->toString(), "0.34");

    const auto page = evaluate("window.__realEditorCheck.app.pageState().activePage;");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->toString(), "voice");

    // The packer's columns: as many as the pane's width holds, every voice rail in one.
    const auto packed = evaluate(
        "(function(){ const app = window.__realEditorCheck.app; const pane = document.getElementById('sections');"
        "  const cols = pane.querySelectorAll(':scope > .pack-col').length;"
        "  return JSON.stringify({ cols, want: app.packColumnCount(pane.clientWidth),"
        "    rails: pane.querySelectorAll('.pack-col > [data-rail]').length }); })();");
    ASSERT_TRUE(packed.has_value());
    const auto columns = juce::JSON::parse(packed->toString());
    EXPECT_GT(static_cast<int>(columns["want"]), 1) << packed->toString();
    EXPECT_EQ(static_cast<int>(columns["cols"]), static_cast<int>(columns["want"])) << packed->toString();
    EXPECT_GT(static_cast<int>(columns["rails"]), 0) << packed->toString();

    // The widths the packer counts on hold in WebKitGTK as in Chromium: a column and the
    // rail in it are 210 px, and the reverb module spanning three columns is 646 px.
    const auto widths = evaluate(
        "(function(){ const w = (el) => el ? el.getBoundingClientRect().width : -1;"
        "  const col = document.querySelector('#sections > .pack-col');"
        "  return JSON.stringify({ col: w(col), rail: w(col && col.firstElementChild),"
        "    module: w(document.querySelector('#sections-fx [data-rail=\"plate\"]')),"
        "    span: document.querySelector('#sections-fx [data-rail=\"plate\"]')?.dataset.span ?? null }); })();");
    ASSERT_TRUE(widths.has_value());
    const auto measured = juce::JSON::parse(widths->toString());
    EXPECT_DOUBLE_EQ(static_cast<double>(measured["col"]), 210.0) << widths->toString();
    EXPECT_DOUBLE_EQ(static_cast<double>(measured["rail"]), 210.0) << widths->toString();
    EXPECT_EQ(measured["span"].toString(), "3") << widths->toString();
    EXPECT_DOUBLE_EQ(static_cast<double>(measured["module"]), 646.0) << widths->toString();

    // A switch on a built rail, pressed, reaches the processor.
    ASSERT_EQ(plain("env_trigger"), 0.0f);
    ASSERT_TRUE(evaluate("document.querySelector('.control-module--env1 .ctl[data-param=\"env_trigger\"]"
                         " .seg-btn[data-index=\"1\"]').click(); true;")
                    .has_value());
    EXPECT_TRUE(pumpMessagesUntil([&] { return plain("env_trigger") == 1.0f; }, kStepTimeoutMs))
        << "env_trigger stayed at " << plain("env_trigger");

    // Let the web view paint what it built, then keep the picture.
    keepPicture("real_editor_console.png");
}

// The modulation matrix in WebKitGTK: the Voice page carries as many route sockets as
// Chromium builds from the same registry; a route made through the page's own writer
// reaches the processor's route table, comes back in "routesChanged" and patches the
// socket; the socket's arrow key writes the route's depth to the processor; and a picture
// of the patched console is kept beside the test.
TEST_F(RealEditor, MakesARouteThatComesBackFromTheProcessor)
{
    openConsole();
    expectChromiumCount("sockets", "window.__realEditorCheck.app.jackCounts().sockets;");
    if (HasFatalFailure())
        return;

    // Every "routesChanged" the page receives, recorded before the page adopts it.
    ASSERT_TRUE(evaluate("(function(){ const c = window.__realEditorCheck; c.routes = [];"
                         "  const bridge = window.orvaneFromHost; const adopt = bridge.routesChanged;"
                         "  bridge.routesChanged = (list) => { c.routes.push(list); return adopt(list); };"
                         "  return true; })();")
                    .has_value());

    // LFO 1 (source 0) into Cutoff (destination 0): the lowest free slot.
    ASSERT_FALSE(processor_->routes().read(0).active);
    const auto slot = evaluate("window.__realEditorCheck.app.addModRoute(0, 0);");
    ASSERT_TRUE(slot.has_value());
    ASSERT_EQ(static_cast<int>(*slot), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return processor_->routes().read(0).active; }, kStepTimeoutMs))
        << "the route never reached the processor";
    const RouteSlot made = processor_->routes().read(0);
    EXPECT_EQ(made.source, 0);
    EXPECT_EQ(made.destination, 0);

    const auto pushed = pollPage("JSON.stringify(window.__realEditorCheck.routes);",
                                 [](const juce::var& v) { return v.toString().contains("\"destination\""); });
    ASSERT_TRUE(pushed.has_value());
    const juce::var lists = juce::JSON::parse(pushed->toString());
    ASSERT_TRUE(lists.isArray());
    const juce::var& last = lists[lists.size() - 1];
    ASSERT_EQ(last.size(), 1) << pushed->toString();
    EXPECT_EQ(static_cast<int>(last[0]["slot"]), 0);
    EXPECT_EQ(static_cast<int>(last[0]["source"]), 0);
    EXPECT_EQ(static_cast<int>(last[0]["destination"]), 0);
    const auto patched = evaluate(
        "document.querySelector('.jack[data-jack=\"dst:0:0\"]').classList.contains('jack--patched');");
    ASSERT_TRUE(patched.has_value());
    EXPECT_TRUE(static_cast<bool>(*patched));

    // The socket's arrow raises the route's depth by 1/50 of its -15..+15 travel.
    ASSERT_TRUE(evaluate("(function(){ const el = document.querySelector('.jack[data-jack=\"dst:0:0\"]');"
                         "  el.scrollIntoView({ block: 'center' }); el.focus();"
                         "  el.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true }));"
                         "  return true; })();")
                    .has_value());
    EXPECT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("mod1_depth") - 0.6f) < 1e-4f; }, kStepTimeoutMs))
        << "mod1_depth stayed at " << plain("mod1_depth");

    keepPicture("real_editor_matrix.png");
}

// The jacks of every page, pressed at their centres through the display server as a player
// presses them, at two window sizes: every source jack (the outputs a cable starts from)
// and every socket near the pane's right edge, where the web view's overlay scrollbar
// lies. A primary press starts a cable from the jack, a right-click opens its menu (on a
// jack under the scrollbar both once scrolled the pane instead), and every source jack
// dragged onto the Pan knob in the header makes a cable.
TEST_F(PlayerInTheWindow, EveryJackStartsACableAndOpensItsMenuAtBothWindowSizes)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;

    // The page's log of what reached it: the cable drag each primary press started (read
    // after the jacks' own handlers ran), each right-click on a jack and each menu opened.
    ASSERT_TRUE(evaluate(
        "(function(){ const c = window.__realEditorCheck; const app = c.app; c.log = [];"
        "  const keyOf = (t) => { const el = t instanceof Element ? t.closest('[data-jack]') : null;"
        "    return el ? el.dataset.jack : null; };"
        "  addEventListener('pointerdown', (e) => { if (e.button === 0) {"
        "    const d = app.patchDragState(); c.log.push(['drag', keyOf(e.target), d ? d.from : null]); } });"
        "  addEventListener('contextmenu', (e) => { c.log.push(['ctx', keyOf(e.target)]); }, true);"
        "  new MutationObserver((records) => { const m = app.patchMenuModel();"
        "    if (m && records.some((r) => r.type === 'childList' && r.target.id === 'patch-menu'))"
        "      c.log.push(['menu', m.kind, m.index]); })"
        "    .observe(document.getElementById('patch-menu'), { childList: true });"
        // The jacks of the page to press, in document order: every source jack, and the
        // sockets whose centre lies within 48 px of the pane's right edge.
        "  c.jacks = () => { const pane = document.getElementById('controls-pane').getBoundingClientRect();"
        "    return JSON.stringify([...document.querySelectorAll('.jack[data-jack]')]"
        "      .filter((el) => el.getClientRects().length > 0).filter((el) => { const r = el.getBoundingClientRect();"
        "        return el.dataset.jack.startsWith('src:') || r.left + r.width / 2 > pane.right - 48; })"
        "      .map((el) => el.dataset.jack)); };"
        // Scrolls a jack (or the Pan knob's dial) into its scrolling box's view when it is
        // out of view there (the pane, or a header that gave way to it and rests short of
        // the jack), as a player scrolls to it, and gives its centre.
        "  const shown = (el) => { const box = el.closest('#controls-pane, #chrome');"
        "    let r = el.getBoundingClientRect(); const b = box ? box.getBoundingClientRect() : null;"
        "    if (b && (r.top < b.top || r.bottom > b.bottom)) {"
        "      el.scrollIntoView({ block: 'center' }); r = el.getBoundingClientRect(); }"
        "    return JSON.stringify([Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]); };"
        "  c.centre = (key) => shown(document.querySelector('.jack[data-jack=\"' + key + '\"]'));"
        "  c.pan = () => shown(document.querySelector('.knob[data-jack=\"anchor:voice_pan\"] svg'));"
        "  return true; })();")
                    .has_value());

    // The log from `from` on, once it holds `count` entries of `kind` there.
    auto logAfter = [&](int from, const char* kind, int count) {
        const auto seen = pollPage(
            "JSON.stringify(window.__realEditorCheck.log.slice(" + juce::String(from) + "));",
            [&](const juce::var& v) {
                const juce::var entries = juce::JSON::parse(v.toString());
                int n = 0;
                for (int i = 0; i < entries.size(); ++i)
                    n += entries[i][0].toString() == kind ? 1 : 0;
                return n >= count;
            });
        return seen.has_value() ? juce::JSON::parse(seen->toString()) : juce::var();
    };
    auto logLength = [&] { return static_cast<int>(*evaluate("window.__realEditorCheck.log.length;")); };
    // The Pan knob's centre, scrolled into view where the header gave way and taken once the
    // header has come to rest: its scrolling settles a moment after it ends, as it does after
    // the player's wheel, and a point taken before then may lie on another control by the time
    // the cable is dropped.
    auto restedPan = [&] {
        screenPointFrom("window.__realEditorCheck.pan();");
        pollPage("(function(){ const s = window.__realEditorCheck.app.headerRoomState();"
                 "  return !s.scrolling && (s.hiddenFor === s.scroll || s.hiddenFor === null); })();",
                 [](const juce::var& v) { return static_cast<bool>(v); });
        return screenPointFrom("window.__realEditorCheck.pan();");
    };
    auto routeCount = [&] {
        return static_cast<int>(*evaluate("window.__realEditorCheck.app.slotRoutes.filter(Boolean).length;"));
    };

    for (const WindowSize size : kWindowSizes) {
        resizeWindow(size.width, size.height);
        if (HasFatalFailure())
            return;
        for (const char* pageKey : { "voice", "arp", "circuit" }) {
            SCOPED_TRACE(juce::String(size.width) + " x " + juce::String(size.height) + ", page " + pageKey);
            const auto listed = evaluate("(function(){ const c = window.__realEditorCheck; c.app.closePatchMenu();"
                                         " c.app.renderPage('" + juce::String(pageKey) + "'); return c.jacks(); })();");
            ASSERT_TRUE(listed.has_value());
            const juce::var jacks = juce::JSON::parse(listed->toString());
            ASSERT_GT(jacks.size(), 0);
            int sources = 0;
            int cables = 0;
            for (int j = 0; j < jacks.size(); ++j) {
                const juce::String key = jacks[j].toString();
                const auto at = screenPointFrom("window.__realEditorCheck.centre('" + key + "');");

                // A primary press and release: the press starts a drag from the jack, the
                // release on the same jack abandons it.
                int from = logLength();
                input.moveTo(at);
                input.press(1);
                input.release(1);
                const juce::var drag = logAfter(from, "drag", 1);
                ASSERT_TRUE(drag.isArray()) << "the press at " << key << "'s centre never reached the page";
                EXPECT_EQ(drag[0][1].toString(), key) << "the press at " << key << "'s centre landed elsewhere";
                EXPECT_EQ(drag[0][2].toString(), key) << "no cable started from " << key;

                // A right-click opens its menu: every destination for a source jack, every
                // source for a socket.
                from = logLength();
                input.press(3);
                input.release(3);
                const juce::var menu = logAfter(from, "menu", 1);
                ASSERT_TRUE(menu.isArray()) << "the right-click on " << key << " opened no menu";
                EXPECT_EQ(menu[0][1].toString(), key) << "the right-click at " << key << "'s centre landed elsewhere";
                const bool source = key.startsWith("src:");
                EXPECT_EQ(menu[1][1].toString(), source ? "dests" : "sources") << key;
                EXPECT_EQ(static_cast<int>(menu[1][2]), key.fromFirstOccurrenceOf(":", false, false).getIntValue())
                    << key;
                ASSERT_TRUE(evaluate("window.__realEditorCheck.app.closePatchMenu(); true;").has_value());
                if (!source) {
                    if (HasFailure())
                        return;
                    continue;
                }

                // A source jack dragged onto the Pan knob makes a cable, which goes again.
                ++sources;
                const int before = routeCount();
                const auto pan = restedPan();
                ASSERT_FALSE(HasFatalFailure());
                input.moveTo(at);
                input.press(1);
                for (int step = 1; step <= 4; ++step)
                    input.moveTo(at + (pan - at) * step / 4);
                const auto over = pollPage("JSON.stringify(window.__realEditorCheck.app.patchDragState());",
                                           [](const juce::var& v) { return v.toString().contains("anchor:voice_pan"); });
                input.release(1);
                ASSERT_TRUE(over.has_value()) << "the cable from " << key << " never reached the Pan knob";
                const auto made = pollPage("window.__realEditorCheck.app.slotRoutes.filter(Boolean).length;",
                                           [&](const juce::var& v) { return static_cast<int>(v) > before; });
                ASSERT_TRUE(made.has_value()) << "no cable from " << key;
                ++cables;
                ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                                     "  app.slotRoutes.forEach((r, slot) => { if (r) app.removeModRoute(slot); });"
                                     "  app.closePatchMenu(); return true; })();")
                                .has_value());
                if (HasFailure())
                    return;
            }
            EXPECT_GT(sources, 0);
            EXPECT_EQ(cables, sources);
            std::cout << "[ jacks    ] " << jacks.size() << " pressed, " << cables << " cables made on " << pageKey
                      << " at " << size.width << " x " << size.height << std::endl;
        }
    }
}

// A right-click anywhere outside the page's own menus, through the display server: on a
// knob, on the header's band and on the performance bar's label. The page hears each one, and
// the web view shows no menu of its own (its Back, Forward, Stop and Reload: a reload
// dropped the undo history and every unsaved panel state).
TEST_F(PlayerInTheWindow, ARightClickOpensNoMenuOfTheWebViewsOwn)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;
    // A tooltip may open while the pointer rests on a knob on a slow machine; a menu
    // of the web view's own is what must not.
    const auto menus = [&] { return input.mappedPopups(orvane::RealInput::Tooltips::Left).size(); };
    const auto popupsBefore = menus();

    ASSERT_TRUE(evaluate("(function(){ const c = window.__realEditorCheck; c.heard = [];"
                         "  addEventListener('contextmenu', (e) => { c.heard.push(e.target.className || e.target.id); },"
                         "    true); return true; })();")
                    .has_value());
    const char* places[] = {
        "document.querySelector('.knob[data-param=\"cutoff\"] svg')",
        "document.getElementById('perf-band')",
        "document.querySelector('.perf-bar-label')",
    };
    int heard = 0;
    for (const char* place : places) {
        SCOPED_TRACE(place);
        input.moveTo(screenPointFrom("(function(){ const r = " + juce::String(place)
                                     + ".getBoundingClientRect(); return JSON.stringify([Math.round(r.left + Math.min(12, r.width / 2)),"
                                       " Math.round(r.top + Math.min(12, r.height / 2))]); })();"));
        input.press(3);
        input.release(3);
        ++heard;
        ASSERT_TRUE(pollPage("window.__realEditorCheck.heard.length;",
                             [&](const juce::var& v) { return static_cast<int>(v) >= heard; })
                        .has_value());
        // Two more round trips through the web view: whatever the view did with the
        // right-click it did before answering them, and its display requests have gone out.
        ASSERT_TRUE(evaluate("1;").has_value());
        ASSERT_TRUE(evaluate("1;").has_value());
        EXPECT_EQ(menus(), popupsBefore) << "the web view opened a menu of its own";
    }
    EXPECT_EQ(editor_->getWebView()->getRefusedNavigationCount(), 0);
}

// What the host hears of one parameter through the processor's listeners (the framework's
// VST3 wrapper is one): "begin", "change" and "end" in order.
class HostEar final : public juce::AudioProcessorListener {
public:
    HostEar(juce::AudioProcessor& p, int index) : processor_(p), index_(index) { processor_.addListener(this); }
    ~HostEar() override { processor_.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float) override { note(i, "change"); }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int i) override { note(i, "begin"); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int i) override { note(i, "end"); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    // The heard words, repeated changes written once ("begin change end").
    juce::String heard() const { return heard_.joinIntoString(" "); }

private:
    void note(int i, const char* what) {
        if (i == index_ && (heard_.isEmpty() || heard_[heard_.size() - 1] != what)) heard_.add(what);
    }
    juce::AudioProcessor& processor_;
    const int index_;
    juce::StringArray heard_;
};

// The keyboard as a player meets it, through the display server: the page has the keys as
// soon as it is shown, so the first shortcut works. A knob dragged right after the window
// opened is undone by one Ctrl+Z; a write the page made before any click is undone by the
// next Ctrl+Z; and after the window lost the focus to another and got it back, Ctrl+Z
// still reaches the page. The drag reaches the host as one edit gesture around its changes
// (touch automation records it); the undo as changes alone.
TEST_F(PlayerInTheWindow, TheFirstShortcutAfterTheWindowOpensWorks)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;

    // A key before any press: the page wrote Drive itself (one undo step); Ctrl+Z undoes it.
    const float drive = plain("drive");
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.setParam(window.__realEditorCheck.app.defsById.get('drive'), 2.5); true;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("drive") - 2.5f) < 1e-4f; }, kStepTimeoutMs));
    input.tap("z", { "Control_L" });
    EXPECT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("drive") - drive) < 1e-4f; }, kStepTimeoutMs))
        << "the first Ctrl+Z after the window opened was lost (drive at " << plain("drive") << ")";

    // Reso dragged up with the pointer, then one Ctrl+Z.
    const float reso = plain("reso");
    const auto dial = screenCentreOf(".knob[data-param=\"reso\"] svg");
    auto host = std::make_unique<HostEar>(*processor_, processor_->parameters().getParameter("reso")->getParameterIndex());
    input.moveTo(dial);
    input.press(1);
    for (int step = 1; step <= 4; ++step)
        input.moveTo(dial.translated(0, -10 * step));
    input.release(1);
    ASSERT_TRUE(pumpMessagesUntil([&] { return plain("reso") > reso + 0.05f; }, kStepTimeoutMs))
        << "the drag did not move Reso";
    EXPECT_TRUE(pumpMessagesUntil([&] { return host->heard() == "begin change end"; }, kStepTimeoutMs))
        << "the host heard the drag as: " << host->heard();
    host = std::make_unique<HostEar>(*processor_, processor_->parameters().getParameter("reso")->getParameterIndex());
    input.tap("z", { "Control_L" });
    EXPECT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("reso") - reso) < 1e-4f; }, kStepTimeoutMs))
        << "Ctrl+Z after the drag did not undo it (reso at " << plain("reso") << ")";
    EXPECT_EQ(host->heard(), "change") << "the undo reached the host as a gesture";
    host.reset();

    // Another window takes the focus and gives it back; the page has the keys again.
    {
        juce::Component other;
        other.setWantsKeyboardFocus(true);
        other.setBounds(window_.getRight() + 10, 0, 200, 200);
        other.addToDesktop(0);
        other.setVisible(true);
        other.grabKeyboardFocus();
        other.toFront(true);
        ASSERT_TRUE(pumpMessagesUntil([&] { return other.hasKeyboardFocus(true); }, kStepTimeoutMs));
        window_.toFront(true);
        ASSERT_TRUE(pumpMessagesUntil([&] { return window_.getPeer() != nullptr && window_.getPeer()->isFocused(); },
                                      kStepTimeoutMs));
    }
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.setParam(window.__realEditorCheck.app.defsById.get('drive'), 3.5); true;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("drive") - 3.5f) < 1e-4f; }, kStepTimeoutMs));
    input.tap("z", { "Control_L" });
    EXPECT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("drive") - drive) < 1e-4f; }, kStepTimeoutMs))
        << "Ctrl+Z after the window came back was lost (drive at " << plain("drive") << ")";
}

// The reverb console in WebKitGTK, pressed and painted through the display server as a
// player does: the FX page carries the reverb's module with its ten algorithm pills; a press
// on Room sets the processor's algorithm to 9 and lights the pill; on the Seq page a stroke
// dragged across the mapping generator's surface from step 2 to step 9 (16 steps in use)
// reaches the processor's step values, the steps between on the line, and one Ctrl+Z takes
// the whole stroke back. A picture of the FX page is kept.
TEST_F(PlayerInTheWindow, PressesTheReverbsPillsAndPaintsTheMappingGenerator)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;
    // The centre of the first element matching `selector`, scrolled into the pane's view first.
    auto centreOf = [&](const juce::String& selector) {
        const auto at = evaluate("(function(){ const el = document.querySelector('" + selector + "');"
                                 "  el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();"
                                 "  return JSON.stringify([Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]); })();");
        const juce::var xy = juce::JSON::parse(at.value_or(juce::var("[0,0]")).toString());
        return onScreen(xy[0], xy[1]);
    };

    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.clickPageTab('fx'); true;").has_value());
    const auto pills = pollPage(
        "(function(){ const el = document.querySelector('[data-rail=\"plate\"].control-module--calderine');"
        "  return el ? el.querySelectorAll('.calderine-pill').length : 0; })();",
        [](const juce::var& v) { return static_cast<int>(v) == 10; });
    ASSERT_TRUE(pills.has_value()) << "the reverb's module was not built with its ten pills";
    ASSERT_EQ(plain("plate_velm_mode"), 0.0f);
    const auto room = centreOf(".calderine-pill[data-mode=\"9\"]");
    pumpMessagesUntil([] { return false; }, 200);
    input.moveTo(room);
    input.press(1);
    input.release(1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return plain("plate_velm_mode") == 9.0f; }, kStepTimeoutMs))
        << "plate_velm_mode stayed at " << plain("plate_velm_mode");
    const auto lit = pollPage("JSON.stringify(window.__realEditorCheck.app.velmModeUiState().active);",
                              [](const juce::var& v) { return v.toString() == "[9]"; });
    EXPECT_TRUE(lit.has_value());
    const auto drawn = pollPage(
        "(function(){ const s = window.__realEditorCheck.app.velmVizState();"
        "  return s.kinds.length === 6 && s.pending.length === 0 && Object.keys(s.draws).length === 6; })();",
        [](const juce::var& v) { return static_cast<bool>(v); });
    EXPECT_TRUE(drawn.has_value()) << "the six reverb pictures were not drawn";
    input.moveTo(onScreen(2, 2));  // the pill's tooltip closes before the picture is kept
    ASSERT_TRUE(evaluate("document.body.style.outline = '1px solid transparent'; true;").has_value());
    keepPicture("real_editor_reverb.png");

    // The mapping generator with 16 steps in use, from the host.
    processor_->parameters().getParameter("map_steps")->setValueNotifyingHost(
        processor_->parameters().getParameter("map_steps")->convertTo0to1(16.0f));
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.clickPageTab('arp'); true;").has_value());
    ASSERT_TRUE(pollPage("window.__realEditorCheck.app.mapEditorState().steps;",
                         [](const juce::var& v) { return static_cast<int>(v) == 16; })
                    .has_value());
    const auto box = evaluate(
        "(function(){ const c = document.querySelector('canvas.map-editor'); c.scrollIntoView({ block: 'center' });"
        "  const r = c.getBoundingClientRect();"
        "  return JSON.stringify([r.left + c.clientLeft, r.top + c.clientTop, c.clientWidth, c.clientHeight]); })();");
    ASSERT_TRUE(box.has_value());
    const juce::var b = juce::JSON::parse(box->toString());
    const double left = b[0], top = b[1], width = b[2], height = b[3];
    // Step s (counting from 1) at value v.
    auto stepAt = [&](int step, double value) {
        return onScreen(juce::roundToInt(left + (step - 0.5) / 16.0 * width),
                        juce::roundToInt(top + height / 2.0 - value * height / 2.0 * 0.94));
    };
    pumpMessagesUntil([] { return false; }, 200);
    input.moveTo(stepAt(2, -0.5));
    input.press(1);
    input.moveTo(stepAt(9, 0.9));
    input.release(1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return plain("map_v9") > 0.8f && plain("map_v2") < -0.4f; }, kStepTimeoutMs))
        << "map_v2 " << plain("map_v2") << ", map_v9 " << plain("map_v9");
    for (int step = 3; step <= 8; ++step) {
        const juce::String id = "map_v" + juce::String(step);
        const float want = plain("map_v2") + (plain("map_v9") - plain("map_v2")) * static_cast<float>(step - 2) / 7.0f;
        EXPECT_NEAR(plain(id.toRawUTF8()), want, 2e-3f) << id << ": the steps between lie on the stroke's line";
    }
    EXPECT_EQ(plain("map_v1"), 0.0f);
    EXPECT_EQ(plain("map_v10"), 0.0f);

    input.tap("z", { "Control_L" });
    EXPECT_TRUE(pumpMessagesUntil(
        [&] {
            for (int step = 2; step <= 9; ++step)
                if (plain(("map_v" + juce::String(step)).toRawUTF8()) != 0.0f)
                    return false;
            return true;
        },
        kStepTimeoutMs))
        << "one Ctrl+Z did not take the stroke back (map_v5 at " << plain("map_v5") << ")";
}

// The words of the console fit where they are printed in WebKitGTK too, at the two window
// sizes of the Chromium check, on every page: the same page-side walk (shared with the
// Chromium suite) finds no text cut by its box and no two printed texts overlapping.
TEST_F(RealEditor, EveryPrintedTextFitsAtBothWindowSizes)
{
    openConsole();
    if (HasFatalFailure())
        return;
    const juce::String walk = juce::File(ORVANE_LABEL_MISFITS_FILE).loadFileAsString();
    ASSERT_TRUE(walk.contains("findMisfits")) << ORVANE_LABEL_MISFITS_FILE;
    for (const WindowSize size : kWindowSizes) {
        resizeWindow(size.width, size.height);
        if (HasFatalFailure())
            return;
        for (const char* pageKey : { "voice", "arp", "circuit" }) {
            SCOPED_TRACE(juce::String(size.width) + " x " + juce::String(size.height) + ", page " + pageKey);
            // The page is rebuilt for the window (the packer re-packs after a resize), and
            // walked once it has been laid out and painted (what is fitted to the layout, as
            // the performance bar's cells, is fitted then).
            ASSERT_TRUE(evaluate("(function(){ const c = window.__realEditorCheck; c.framed = false;"
                                 "  c.app.renderPage('" + juce::String(pageKey) + "'); c.app.packColumns();"
                                 "  requestAnimationFrame(() => requestAnimationFrame(() => { c.framed = true; }));"
                                 "  return true; })();")
                            .has_value());
            ASSERT_TRUE(pollPage("window.__realEditorCheck.framed;", [](const juce::var& v) { return static_cast<bool>(v); })
                            .has_value());
            const auto found = evaluate("JSON.stringify((" + walk + ")());");
            ASSERT_TRUE(found.has_value());
            const juce::var misfits = juce::JSON::parse(found->toString());
            EXPECT_EQ(misfits["cut"].size(), 0) << juce::JSON::toString(misfits["cut"]);
            EXPECT_EQ(misfits["overlaps"].size(), 0) << juce::JSON::toString(misfits["overlaps"]);
        }
    }
}

// Tooltips in the real window, through the display server. A knob's help tooltip opens when
// the pointer rests on it (the time it takes here is the yardstick below), and once it has
// closed the page shows again where it was (a composited view once left that rectangle
// unpainted). While a cable is dragged onto the knob, and while the amount panel that the
// drop opens stands beside it, no tooltip opens over them, for three times that long;
// leaving the knob gives it its tooltip back.
TEST_F(PlayerInTheWindow, NoTooltipCoversACableDragAndAClosedOneLeavesNothing)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;
    const auto rest = screenCentreOf(".perf-bar-label");
    const auto knob = screenCentreOf(".knob[data-param=\"cutoff\"] svg");
    const auto lfo = screenCentreOf(".jack[data-jack=\"src:0\"]");
    const auto popups = [&] { return input.mappedPopups(); };
    const auto baseline = popups().size();

    // The yardstick: the knob's tooltip opens after the pointer rests on it.
    input.moveTo(rest);
    ASSERT_TRUE(evaluate("1;").has_value());
    // The picture the closed tooltip's rectangle is held to is taken once the window stands
    // still: on a busy machine the page may still be settling its layout or painting when the
    // pointer comes to rest, and a picture of that moment is one it never shows again.
    juce::Image before = orvane::captureScreenArea(window_.getScreenBounds());
    const auto standsStill = [&] {
        juce::Image next = orvane::captureScreenArea(window_.getScreenBounds());
        bool still = next.getBounds() == before.getBounds();
        for (int y = 0; still && y < next.getHeight(); ++y)
            for (int x = 0; still && x < next.getWidth(); ++x)
                still = next.getPixelAt(x, y) == before.getPixelAt(x, y);
        before = next;
        return still;
    };
    pumpMessagesUntil(standsStill, kStepTimeoutMs);
    input.moveTo(knob);
    const double hoverStart = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(pumpMessagesUntil([&] { return popups().size() > baseline; }, kStepTimeoutMs))
        << "no tooltip opened over the knob";
    const double opensAfterMs = juce::Time::getMillisecondCounterHiRes() - hoverStart;
    const auto tip = popups().back();

    // It closes when the pointer leaves, and the page shows again where it stood.
    input.moveTo(rest);
    ASSERT_TRUE(pumpMessagesUntil([&] { return popups().size() == baseline; }, kStepTimeoutMs));
    const auto area = tip.getIntersection(window_.getScreenBounds()) - window_.getScreenPosition();
    ASSERT_FALSE(area.isEmpty());
    const auto same = [&] {
        const juce::Image now = orvane::captureScreenArea(window_.getScreenBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (now.getPixelAt(x, y) != before.getPixelAt(x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(pumpMessagesUntil(same, kStepTimeoutMs)) << "the closed tooltip left its rectangle unpainted";

    // A cable from LFO 1 dragged onto the knob and held there.
    const int quietMs = juce::jmax(1500, static_cast<int>(3 * opensAfterMs));
    input.moveTo(lfo);
    input.press(1);
    for (int step = 1; step <= 4; ++step)
        input.moveTo(lfo + (knob - lfo) * step / 4);
    ASSERT_TRUE(pollPage("JSON.stringify(window.__realEditorCheck.app.patchDragState());",
                         [](const juce::var& v) { return v.toString().contains("anchor:cutoff"); })
                    .has_value());
    const auto untitled = evaluate(
        "(function(){ let e = document.elementFromPoint(" + juce::String(knob.x - window_.getScreenX()) + ", "
        + juce::String(knob.y - window_.getScreenY()) + "); const t = [];"
        "  for (; e; e = e.parentElement) if (e.getAttribute('title')) t.push(e.tagName); return t.length; })();");
    ASSERT_TRUE(untitled.has_value());
    EXPECT_EQ(static_cast<int>(*untitled), 0) << "titles left over the drag's target";
    // A hand never rests quite still: the pointer wanders a pixel over the target.
    const auto wander = [&] {
        input.moveTo(knob.translated(1, 0));
        input.moveTo(knob.translated(1, 1));
        input.moveTo(knob);
    };
    wander();
    EXPECT_FALSE(pumpMessagesUntil([&] { return popups().size() > baseline; }, quietMs))
        << "a tooltip opened over the drag's target";

    // Dropped: the route is made and its amount panel opens beside the knob, under no tooltip.
    input.release(1);
    ASSERT_TRUE(pollPage("JSON.stringify(window.__realEditorCheck.app.attenuverterState());",
                         [](const juce::var& v) { return v.toString().contains("\"slot\":0"); })
                    .has_value());
    wander();
    EXPECT_FALSE(pumpMessagesUntil([&] { return popups().size() > baseline; }, quietMs))
        << "a tooltip opened over the amount panel";

    // The pointer leaves: the knob has its tooltip again.
    input.moveTo(rest);
    EXPECT_TRUE(pollPage("JSON.stringify([window.__realEditorCheck.app.dragTooltipsState().parked,"
                         " Boolean(document.querySelector('.knob[data-param=\"cutoff\"]').title)]);",
                         [](const juce::var& v) { return v.toString() == "[0,true]"; })
                    .has_value());
}

// The patch cables in WebKitGTK: in CABLES mode, the routes the Chromium suite draws made
// here through the page's own route writer hang as as many cables as Chromium draws (one
// count, kept with the page's fixtures), over a console with the same module count; and a
// picture of the patched window is kept beside the test.
TEST_F(RealEditor, DrawsTheCablesChromiumDraws)
{
    openConsole();
    if (HasFatalFailure())
        return;

    // LFO 1 into Cutoff, Env 1 into Pan (a plug on a header knob), LFO 1 into Env 1
    // Attack, Env 2 into Cutoff 2: the four routes of the Chromium suite, in slot order.
    const auto made = evaluate(
        "(function(){ const app = window.__realEditorCheck.app; app.setPatchMode('cables');"
        "  return JSON.stringify([[0, 0], [1, 8], [0, 30], [2, 9]].map(([s, d]) => app.addModRoute(s, d))); })();");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->toString(), "[0,1,2,3]");
    ASSERT_TRUE(pumpMessagesUntil([&] { return processor_->routes().read(3).active; }, kStepTimeoutMs))
        << "the routes never reached the processor";

    expectChromiumCount("cables", "document.querySelectorAll('#patch-layer > g.cable[data-slot] > .cable-line').length;");

    keepPicture("real_editor_cables.png");
}

// The effects chain editor in WebKitGTK: over a console with Chromium's module count, the
// strip holds the ten chips in the order Chromium draws from the same registry (kept with
// the page's fixtures); Amp pressed and carried past Reverb with pointer events writes the
// whole order to the processor, the retired ensemble's position last; and a picture of the
// window is kept beside the test.
TEST_F(RealEditor, DrawsTheChainChromiumDrawsAndReordersIt)
{
    openConsole();
    if (HasFatalFailure())
        return;
    const auto counts = juce::JSON::parse(juce::File(ORVANE_CONSOLE_COUNTS_FILE));
    const juce::var* wanted = counts.getDynamicObject()->getProperties().getVarPointer("chain");
    ASSERT_TRUE(wanted != nullptr && wanted->isArray()) << "no \"chain\" in " << ORVANE_CONSOLE_COUNTS_FILE;
    const juce::String chromium = juce::JSON::toString(*wanted, true);
    const auto drawn = pollPage("JSON.stringify(window.__realEditorCheck.app.chainEditorState().order);",
                                [&](const juce::var& v) { return juce::JSON::parse(v.toString()).size() >= 10; });
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(drawn->toString()), true), chromium);

    // The FX tab scrolls the strip into view; Amp pressed, carried right of Reverb in a few
    // moves and released there.
    ASSERT_EQ(plain("amp_pos"), 2.0f);
    const auto dragged = evaluate(
        "(function(){ const chip = (id) => document.querySelector('.chain-row > .chain-chip[data-chain-id=\"' + id + '\"]');"
        "  document.querySelector('.page-tab[data-page=\"fx\"]').click();"
        "  const a = chip('amp_pos').getBoundingClientRect(); const r = chip('plate_pos').getBoundingClientRect();"
        "  const at = (type, x, y, buttons) => new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1,"
        "    pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: y });"
        "  const y = a.top + a.height / 2; const x0 = a.left + a.width / 2; const x1 = r.right + 3;"
        "  chip('amp_pos').dispatchEvent(at('pointerdown', x0, y, 1));"
        "  for (let i = 1; i <= 6; i += 1) window.dispatchEvent(at('pointermove', x0 + (x1 - x0) * i / 6, y, 1));"
        "  window.dispatchEvent(at('pointerup', x1, y, 0));"
        "  return JSON.stringify(window.__realEditorCheck.app.chainEditorState()); })();");
    ASSERT_TRUE(dragged.has_value());
    const auto after = juce::JSON::parse(dragged->toString());
    EXPECT_FALSE(static_cast<bool>(after["dragging"])) << dragged->toString();
    EXPECT_EQ(after["order"][9].toString(), "amp_pos") << dragged->toString();
    EXPECT_TRUE(pumpMessagesUntil([&] { return plain("amp_pos") == 9.0f && plain("ens_pos") == 10.0f; }, kStepTimeoutMs))
        << "amp_pos " << plain("amp_pos") << ", ens_pos " << plain("ens_pos");
    EXPECT_EQ(plain("wah_pos"), 0.0f);
    EXPECT_EQ(plain("cab_pos"), 2.0f);
    EXPECT_EQ(plain("plate_pos"), 8.0f);

    // Under Xvfb the helper's window shows a scrolled pane only once the document's style
    // changes again: a transparent outline on the body makes that change.
    ASSERT_TRUE(evaluate("document.body.style.outline = '1px solid transparent'; true;").has_value());
    keepPicture("real_editor_chain.png");
}

// Every push of the live state and the displays reaches the page in WebKitGTK: the page's
// bridge object is replaced by a recording stand-in, the page asks through its own transport
// for a route, a note, the arpeggiator, the meters' shape and slot 1's filter curve, and the
// processor renders on this thread. The stand-in receives the route list, the mod and arp
// frames, the analysis, the effect meters in the shape form and then (its script having
// returned true) only in the frame form, and the filter curve.
TEST_F(RealEditor, DeliversEveryLiveAndDisplayPushToThePage)
{
    openPage();
    if (HasFatalFailure())
        return;

    // The stand-in keeps, per call, the method and the argument's outline (keys in order,
    // array lengths, the slot); route lists whole.
    ASSERT_TRUE(evaluate(
        "(function(){ const c = window.__realEditorCheck; c.calls = [];"
        "  const outline = (method, arg) => {"
        "    const o = { method };"
        "    if (Array.isArray(arg)) { o.length = arg.length; o.numbers = arg.every((v) => typeof v === 'number'); }"
        "    else if (arg && typeof arg === 'object') {"
        "      o.keys = Object.keys(arg);"
        "      for (const k of o.keys) if (Array.isArray(arg[k])) o[k + 'Length'] = arg[k].length;"
        "      if (Array.isArray(arg.scope)) o.scopeWindow = arg.scope.map((ch) => ch.length);"
        "      if ('slot' in arg) o.slot = arg.slot;"
        "    }"
        "    if (method === 'routesChanged') o.routes = arg;"
        "    return o; };"
        "  window.orvaneFromHost = new Proxy({}, { get: (target, name) =>"
        "    typeof name === 'string' ? (arg) => { c.calls.push(outline(name, arg)); } : undefined });"
        "  return true; })();")
                    .has_value());

    // The page opened on the scope view, which stops the spectrum; the spectrum view brings it back.
    ASSERT_TRUE(evaluate("(function(){ const post = window.__realEditorCheck.app.postToEngine;"
                         "  post({ type: 'setModRoute', slot: 5, source: 0, destination: 0 });"
                         "  post({ type: 'setParam', id: 'arp_on', value: 1 });"
                         "  post({ type: 'noteOn', note: 60, vel: 1 });"
                         "  post({ type: 'fxShape' });"
                         "  post({ type: 'filterResponse', slot: 1 });"
                         "  post({ type: 'analysisView', view: 'spectrum', windowMs: 20 });"
                         "  return true; })();")
                    .has_value());

    // What the stand-in has seen so far, as one outline per method of interest.
    const juce::String kSeen =
        "(function(){ const calls = window.__realEditorCheck.calls;"
        "  const last = (m, f) => { const all = calls.filter((x) => x.method === m && (!f || f(x)));"
        "    return all.length ? all[all.length - 1] : null; };"
        "  const fx = calls.filter((x) => x.method === 'fxMeters');"
        "  let lastShape = -1; fx.forEach((x, i) => { if (x.keys.length > 1) lastShape = i; });"
        "  return JSON.stringify({"
        "    routes: last('routesChanged', (x) => x.routes.length > 0),"
        "    mod: last('mod'), arp: last('arp'), analysis: last('analysis'),"
        "    shape: lastShape < 0 ? null : fx[lastShape],"
        "    frame: lastShape < 0 || lastShape === fx.length - 1 ? null : fx[lastShape + 1],"
        "    framesAfterShape: lastShape < 0 ? 0 : fx.length - 1 - lastShape,"
        "    filter: last('filterResponse') }); })();";
    // Complete once every push has come and the shape form has stopped: a few frames in a row
    // after the last shape. (A frame can come before the shape the test asks for, while the
    // page's own earlier confirmation still stands, so the frames counted follow the last one.)
    auto complete = [](const juce::var& seen) {
        for (const char* key : { "routes", "mod", "arp", "analysis", "shape", "frame", "filter" })
            if (!seen[key].isObject())
                return false;
        return static_cast<int>(seen["framesAfterShape"]) >= 4;
    };

    // The processor renders here, a block at a time between the editor's ticks.
    const juce::var seen = renderUntil(kSeen, complete);
    ASSERT_TRUE(complete(seen)) << juce::JSON::toString(seen, true);

    const juce::var& route = seen["routes"]["routes"];
    ASSERT_EQ(route.size(), 1) << juce::JSON::toString(seen["routes"], true);
    EXPECT_EQ(static_cast<int>(route[0]["slot"]), 5);
    EXPECT_EQ(static_cast<int>(route[0]["source"]), 0);
    EXPECT_EQ(static_cast<int>(route[0]["destination"]), 0);

    EXPECT_EQ(static_cast<int>(seen["mod"]["length"]), 493);
    EXPECT_TRUE(static_cast<bool>(seen["mod"]["numbers"]));
    EXPECT_EQ(static_cast<int>(seen["arp"]["length"]), 84);
    EXPECT_TRUE(static_cast<bool>(seen["arp"]["numbers"]));

    const juce::var& analysis = seen["analysis"];
    EXPECT_EQ(juce::JSON::toString(analysis["keys"]),
              juce::JSON::toString(juce::JSON::parse(
                  R"(["scope","spectrum","prePeak","voices","lastNote","audioPatchRejected","sampleRate"])")));
    EXPECT_EQ(juce::JSON::toString(analysis["scopeWindow"]), juce::JSON::toString(juce::JSON::parse("[2048,2048]")));
    EXPECT_EQ(static_cast<int>(analysis["spectrumLength"]), 128);

    const juce::var& shape = seen["shape"];
    EXPECT_EQ(juce::JSON::toString(shape["keys"]),
              juce::JSON::toString(juce::JSON::parse(
                  R"(["frame","ids","names","posParams","floorDb","overDb","auxLabels","auxKinds","specLoHz","specHiHz","specFloorDb","cabSpecs"])")));
    EXPECT_EQ(static_cast<int>(shape["frameLength"]), 1198);
    EXPECT_EQ(static_cast<int>(shape["cabSpecsLength"]), 10);
    EXPECT_EQ(static_cast<int>(seen["frame"]["frameLength"]), 1198);
    // The shape's script returned true: the editor took it as confirmed, and only frames followed.
    EXPECT_TRUE(editor_->isShapeConfirmed());
    EXPECT_GE(static_cast<int>(seen["framesAfterShape"]), 4);

    const juce::var& filter = seen["filter"];
    EXPECT_EQ(static_cast<int>(filter["slot"]), 1);
    EXPECT_EQ(juce::JSON::toString(filter["keys"]),
              juce::JSON::toString(juce::JSON::parse(R"(["slot","db","loHz","hiHz","status"])")));
    EXPECT_EQ(static_cast<int>(filter["dbLength"]), 128);
    EXPECT_EQ(static_cast<int>(filter["statusLength"]), 10);
}

// The voice pictures in WebKitGTK: once the console is built, the filter curves ask the
// editor for their measurements and slot 1's measured curve comes back and is drawn; the
// envelope, waveform and LFO pictures have drawn at their laid-out size; a held note rendered
// here moves the envelopes' dots. A picture of the window is kept beside the test.
TEST_F(RealEditor, DrawsTheVoicePicturesAndTheMeasuredFilterCurve)
{
    openConsole();
    if (HasFatalFailure())
        return;

    const auto measured = pollPage(
        "JSON.stringify((function(){ const s = window.__realEditorCheck.app.filterResponseState();"
        "  return { seq: s.seq, rejects: s.rejects, dark: s.slots[1].dark, measured: s.slots[1].measured,"
        "    points: s.slots[1].points, drawn: Boolean(s.slots[1].painted && s.slots[1].painted.ys),"
        "    title: s.slots[1].title }; })());",
        [](const juce::var& v) { return static_cast<bool>(juce::JSON::parse(v.toString())["drawn"]); });
    ASSERT_TRUE(measured.has_value());
    const auto curve = juce::JSON::parse(measured->toString());
    EXPECT_GE(static_cast<int>(curve["seq"]), 1) << measured->toString();
    EXPECT_EQ(static_cast<int>(curve["rejects"]), 0) << measured->toString();
    EXPECT_FALSE(static_cast<bool>(curve["dark"])) << measured->toString();
    EXPECT_EQ(static_cast<int>(curve["points"]), 128) << measured->toString();
    EXPECT_TRUE(curve["title"].toString().startsWith("Filter 1 response, measured. ")) << measured->toString();

    // A held note, rendered here between the editor's ticks, until Env 1's dot shows.
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.postToEngine({ type: 'noteOn', note: 60, vel: 1 }); true;")
                    .has_value());
    const juce::String pictures =
        "JSON.stringify((function(){ const app = window.__realEditorCheck.app; const p = app.voicePictureState();"
        "  const env = app.envelopeGeometry();"
        "  return { env: env.map((e) => ({ draws: e.draws, width: e.width, dot: Boolean(e.dot), stage: e.stage })),"
        "    wave: p.wave.map((w) => w.draws > 0 && w.width > 0), lfo: p.lfo.map((l) => l.draws > 0 && l.width > 0) };"
        "  })());";
    const juce::var shown = renderUntil(pictures, [](const juce::var& v) { return static_cast<bool>(v["env"][0]["dot"]); });
    ASSERT_EQ(shown["env"].size(), 3) << juce::JSON::toString(shown, true);
    for (int n = 0; n < 3; ++n) {
        EXPECT_GT(static_cast<int>(shown["env"][n]["draws"]), 0) << n;
        EXPECT_GT(static_cast<int>(shown["env"][n]["width"]), 0) << n;
    }
    EXPECT_TRUE(static_cast<bool>(shown["env"][0]["dot"])) << juce::JSON::toString(shown, true);
    EXPECT_NE(shown["env"][0]["stage"].toString(), "idle");
    EXPECT_EQ(juce::JSON::toString(shown["wave"], true), "[true, true, true, true]");
    EXPECT_EQ(juce::JSON::toString(shown["lfo"], true), "[true, true, true]");

    keepPicture("real_editor_pictures.png");
}

// The instruments in WebKitGTK: with the processor rendering a held note and the tape delay
// on, the master meter and the delay rail's meter read levels above the floor, the scope has
// drawn the output, and the Voice page (with its instrument panel) keeps Chromium's module
// count. A picture of the window is kept.
TEST_F(RealEditor, ShowsTheOutputAndTheDelaysLevelsOnTheMeters)
{
    openConsole();
    if (HasFatalFailure())
        return;
    processor_->parameters().getParameter("tape_on")->setValueNotifyingHost(1.0f);
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.postToEngine({ type: 'noteOn', note: 60, vel: 0.8 }); true;")
                    .has_value());

    const juce::String kShown =
        "(function(){ const app = window.__realEditorCheck.app;"
        "  const meter = app.meterGeometry(); const fx = app.fxMeterState(); const tape = fx.rails.tape || null;"
        "  const scope = app.scopeDrawState();"
        "  return JSON.stringify({ meter: meter ? meter.rows.map((r) => r.fill) : [],"
        "    tape: tape ? { visible: tape.visible, in: tape.in.fill, out: tape.out.fill } : null,"
        "    frames: fx.seq, draws: scope.draws, span: scope.span, channels: scope.channels }); })();";
    auto shown = [](const juce::var& v) {
        const juce::var& meter = v["meter"];
        if (!meter.isArray() || meter.size() == 0)
            return false;
        for (const auto& fill : *meter.getArray())
            if (!(static_cast<double>(fill) > 0.0))
                return false;
        const juce::var& tape = v["tape"];
        return tape.isObject() && static_cast<bool>(tape["visible"]) && static_cast<double>(tape["out"]) > 0.0 &&
               static_cast<int>(v["span"]) > 0;
    };
    const juce::var seen = renderUntil(kShown, shown);
    ASSERT_TRUE(shown(seen)) << juce::JSON::toString(seen, true);
    EXPECT_EQ(seen["meter"].size(), 2) << "a row per output channel";
    EXPECT_EQ(static_cast<int>(seen["channels"]), 2);
    EXPECT_GT(static_cast<int>(seen["draws"]), 0);
    EXPECT_GT(static_cast<double>(seen["tape"]["in"]), 0.0);
    expectChromiumCount("voice", "window.__realEditorCheck.app.consoleModules().length;");
    keepPicture("real_editor_instruments.png");
}

// The effect pictures in WebKitGTK: with the amplifier and the cabinet switched on and a held
// note rendered, the FX tab shows their pictures drawn at their boxes' size in the "live"
// state (the amplifier's drive turned down, so it runs clean), the amplifier's tube read from
// its preamp level and the cabinet's measured response under its drivers. A picture of the
// FX page is kept.
TEST_F(RealEditor, DrawsTheAmplifierAndCabinetPicturesLive)
{
    openConsole();
    if (HasFatalFailure())
        return;
    processor_->parameters().getParameter("amp_drive")->setValueNotifyingHost(0.0f);
    processor_->parameters().getParameter("amp_on")->setValueNotifyingHost(1.0f);
    processor_->parameters().getParameter("cab_on")->setValueNotifyingHost(1.0f);
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.clickPageTab('fx');"
                         "window.__realEditorCheck.app.postToEngine({ type: 'noteOn', note: 48, vel: 0.8 }); true;")
                    .has_value());

    const juce::String kPictures =
        "(function(){ const app = window.__realEditorCheck.app; const s = app.fxVizState();"
        "  const box = (k) => { const c = document.querySelector(`.fx-viz[data-kind=\"${k}\"] canvas`);"
        "    return c ? { width: c.width, css: c.clientWidth, label: c.getAttribute('aria-label') } : null; };"
        "  const pick = (k) => ({ state: s.states[k], draws: s.draws[k] || 0, pending: s.pending.includes(k), box: box(k),"
        "    known: s.models[k].known, inDb: s.models[k].inDb, drivers: s.models[k].drivers,"
        "    resp: s.models[k].respDb, title: document.querySelector(`.fx-viz[data-kind=\"${k}\"]`).title });"
        "  return JSON.stringify({ amp: pick('amp'), cab: pick('cab') }); })();";
    // Live, and drawn again since both were first seen live, so that the pictures on screen
    // are the live ones. (Whether a picture is queued at the moment of a look says nothing:
    // while notes sound, every meter frame queues both for the page's next frame, and on a
    // busy machine a look can fall between the two at every turn.)
    auto isLive = [](const juce::var& v) {
        return v["amp"]["state"].toString() == "live" && v["cab"]["state"].toString() == "live";
    };
    int ampDrawsAtLive = -1, cabDrawsAtLive = -1;
    auto drawnLive = [&](const juce::var& v) {
        if (!isLive(v))
            return false;
        const int amp = v["amp"]["draws"], cab = v["cab"]["draws"];
        if (ampDrawsAtLive < 0) {
            ampDrawsAtLive = amp;
            cabDrawsAtLive = cab;
            return false;
        }
        return amp > ampDrawsAtLive && cab > cabDrawsAtLive;
    };
    const juce::var seen = renderUntil(kPictures, drawnLive);
    ASSERT_TRUE(isLive(seen) && ampDrawsAtLive >= 0 && static_cast<int>(seen["amp"]["draws"]) > ampDrawsAtLive
                && static_cast<int>(seen["cab"]["draws"]) > cabDrawsAtLive)
        << juce::JSON::toString(seen, true);
    for (const char* kind : { "amp", "cab" }) {
        const juce::var& p = seen[kind];
        EXPECT_GT(static_cast<int>(p["box"]["css"]), 40) << kind;
        EXPECT_GE(static_cast<int>(p["box"]["width"]), static_cast<int>(p["box"]["css"])) << kind << ": drawn at the box's size";
    }
    EXPECT_GT(static_cast<double>(seen["amp"]["inDb"]), -60.0) << juce::JSON::toString(seen, true);
    EXPECT_TRUE(seen["amp"]["box"]["label"].toString().startsWith("Amp CLEAN: clean, ")) << juce::JSON::toString(seen, true);
    EXPECT_EQ(static_cast<int>(seen["cab"]["drivers"]), 4) << "the 4x12's four drivers";
    EXPECT_EQ(static_cast<int>(seen["cab"]["resp"]), 32) << "the measured response";
    EXPECT_TRUE(seen["cab"]["title"].toString().contains(" — low band ")) << juce::JSON::toString(seen, true);
    keepPicture("real_editor_fx.png");
}

// A tuning file in WebKitGTK: on the Circuit page, a small scale sent by the page's own
// tuning request is parsed by the editor, comes back from the processor's side as a "tuning"
// answer, and the picker's status shows the name it answers with; a text that is no tuning
// comes back as a failure the status reports.
TEST_F(RealEditor, ATuningFileSentFromThePageComesBackAndThePickerShowsIt)
{
    openPage();
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(evaluate("(function(){ const c = window.__realEditorCheck; c.tunings = [];"
                         "  const bridge = window.orvaneFromHost; const adopt = bridge.tuning;"
                         "  bridge.tuning = (answer) => { c.tunings.push(answer); return adopt(answer); };"
                         "  c.app.renderPage('circuit'); return true; })();")
                    .has_value());
    const juce::String picker = "JSON.stringify(window.__realEditorCheck.app.tuningPickerState());";
    const auto fresh =
        pollPage(picker, [](const juce::var& v) { return v.toString().contains("\"installed\":true"); });
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(juce::JSON::parse(fresh->toString())["text"].toString(), "12-TET");

    // Five equal steps to the octave, as the picker sends a chosen ".scl".
    const juce::String scale = "! five.scl\n5-EDO test\n 5\n!\n 240.0\n 480.0\n 720.0\n 960.0\n 2/1\n";
    const auto sent = evaluate("window.__realEditorCheck.app.requestTuningLoad({ type: 'loadScl', text: "
                               + juce::JSON::toString(scale) + ", kbm: null, file: 'five.scl' });");
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(static_cast<bool>(*sent));
    const auto answered = pollPage("JSON.stringify(window.__realEditorCheck.tunings);",
                                   [](const juce::var& v) { return v.toString() != "[]"; });
    ASSERT_TRUE(answered.has_value());
    const juce::var answers = juce::JSON::parse(answered->toString());
    ASSERT_EQ(answers.size(), 1) << answered->toString();
    EXPECT_TRUE(static_cast<bool>(answers[0]["ok"])) << answered->toString();
    EXPECT_TRUE(static_cast<bool>(answers[0]["loaded"])) << answered->toString();
    EXPECT_EQ(answers[0]["file"].toString(), "five.scl");
    const juce::String name = answers[0]["name"].toString();
    ASSERT_TRUE(name.isNotEmpty() && name != "12-TET") << answered->toString();

    const auto shown = pollPage(picker, [&](const juce::var& v) {
        return juce::JSON::parse(v.toString())["text"].toString() == name;
    });
    ASSERT_TRUE(shown.has_value());
    const juce::var status = juce::JSON::parse(shown->toString());
    EXPECT_EQ(status["title"].toString(),
              name + juce::String::fromUTF8(" \xe2\x80\x94 loaded from five.scl. Set Scale to FILE to hear it."));
    EXPECT_FALSE(static_cast<bool>(status["bad"]));

    // A text that is no tuning: the answer is a failure and the status says so.
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.requestTuningLoad({ type: 'loadTun', text: 'not a tuning',"
                         " kbm: null, file: 'bad.tun' });")
                    .has_value());
    const auto failed = pollPage(picker, [](const juce::var& v) {
        return juce::JSON::parse(v.toString())["text"].toString() == "could not read that file";
    });
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(juce::JSON::parse(failed->toString())["title"].toString(),
              "bad.tun did not parse; the previous tuning is still in use.");
}

}  // namespace

// A patch loaded in WebKitGTK: the small patch of the Chromium suite, read forward,
// expanded and applied through the page's own writers, sets the processor's values and its
// route table (slot 0 routes Macro 1 into Cutoff at the patch's depth, every other slot
// cleared), and leaves the machine's own quality settings alone.
TEST_F(RealEditor, AppliesAPatchToTheProcessor)
{
    openPage();
    if (HasFatalFailure())
        return;
    // Routes the patch does not have, made first: slot 0 is replaced by the load, slot 1 cleared.
    const auto made = evaluate("(function(){ const app = window.__realEditorCheck.app;"
                               "  return JSON.stringify([app.addModRoute(1, 8), app.addModRoute(2, 9)]); })();");
    ASSERT_TRUE(made.has_value());
    ASSERT_EQ(made->toString(), "[0,1]");
    ASSERT_TRUE(pumpMessagesUntil([&] { return processor_->routes().read(1).active; }, kStepTimeoutMs));
    const float renderQuality = plain("render_quality");
    const float solver = plain("solver");

    const auto applied = evaluate(
        "(function(){ const app = window.__realEditorCheck.app;"
        "  const patch = { format: 12, values: { cutoff: 1234, reso: 0.8, osc1_wave: 'PLS', render_quality: 0, solver: 3 },"
        "    routes: [{ slot: 0, source: 22, destination: 0, depth: 2.5 }] };"
        "  return JSON.stringify(app.presetApply(app.presetExpand(app.presetMigrate(patch)))); })();");
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(juce::JSON::parse(applied->toString())["routes"].toString(), "1") << applied->toString();

    ASSERT_TRUE(pumpMessagesUntil([&] {
        const RouteSlot r = processor_->routes().read(0);
        return std::abs(plain("cutoff") - 1234.0f) < 0.01f && r.active && r.source == 22 && r.destination == 0
               && std::abs(plain("mod1_depth") - 2.5f) < 1e-4f;
    }, kStepTimeoutMs)) << "cutoff " << plain("cutoff") << ", slot 0 source " << processor_->routes().read(0).source
                        << ", mod1_depth " << plain("mod1_depth");
    EXPECT_NEAR(plain("reso"), 0.8f, 1e-4f);
    EXPECT_EQ(plain("osc1_wave"), 3.0f);
    for (int slot = 1; slot < 64; ++slot)
        EXPECT_FALSE(processor_->routes().read(slot).active) << "slot " << slot;
    EXPECT_EQ(plain("render_quality"), renderQuality);
    EXPECT_EQ(plain("solver"), solver);
}

// The patch library through the real editor, its worker and a scratch patch folder: the
// first listing exports the factory bank into "Factory" and reaches the page; a patch the
// page writes through its file store becomes a file and a row of the next listing, and its
// removal deletes the file; loading it tells the processor its name; a state restored into
// the open editor names its patch on the page again.
TEST_F(RealEditor, KeepsPatchesInTheFolderAndTheLoadedNameInTheProcessor)
{
    openPage();
    if (HasFatalFailure())
        return;
    const juce::File folder = scratch_.get().getChildFile("patches");
    const juce::File factory = folder.getChildFile("Factory");

    // The ready payload's listing: the bank exported read-only, Init and the 52 shipped rows
    // on the page, the folder's own files none yet.
    const auto listed = pollPage("(function(){ const s = window.__realEditorCheck.app.patchStoreState();"
                            "  return s.listedGeneration > 0 && s.writable === true && s.factoryExported > 0; })();",
                            [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); });
    ASSERT_TRUE(listed.has_value()) << "no listing reached the page";
    const auto factoryFiles = factory.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json");
    EXPECT_EQ(factoryFiles.size(), 52);
    for (const auto& f : factoryFiles) {
        // The mode's write bits, whoever runs the test (root may write anything).
        struct stat st {};
        ASSERT_EQ(::stat(f.getFullPathName().toRawUTF8(), &st), 0) << f.getFullPathName();
        EXPECT_EQ(st.st_mode & 0222, 0u) << f.getFileName() << " is writable";
    }
    EXPECT_TRUE(factory.getChildFile(".bank-version").existsAsFile());
    const auto rows = evaluate("window.__realEditorCheck.app.presetAll().length;");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(static_cast<int>(*rows), 53);
    const auto exported = evaluate("JSON.stringify(window.__realEditorCheck.app.patchStoreState().factoryExportPosted);");
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->toString(), "false") << "the folder already held this bank version";

    // A patch written through the file store.
    const auto written = evaluate(
        "(function(){ const app = window.__realEditorCheck.app;"
        "  const row = { id: 'pReal1', name: 'Real Editor Pad', author: 'Test', tags: [], category: 'Pad', teaches: '',"
        "    factory: false, format: 12, values: { cutoff: 777, reso: 1.25 }, routes: [{ slot: 2, source: 22, destination: 0, depth: 1.5 }],"
        "    basedOn: null, bank: '', factoryId: '' };"
        "  app.presetStore.unshift(row); app.patchStore.write(row); return true; })();");
    ASSERT_TRUE(written.has_value());
    const auto fileOf = [&folder]() {
        for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json"))
            if (f.loadFileAsString().contains("\"pReal1\""))
                return f;
        return juce::File();
    };
    ASSERT_TRUE(pumpMessagesUntil([&] { return fileOf().existsAsFile(); }, kStepTimeoutMs)) << "no file in " << folder.getFullPathName();
    const auto lastWrite = pollPage("JSON.stringify(window.__realEditorCheck.app.patchStoreState().lastWrite);",
                                    [](const juce::var& v) { return v.toString().contains("pReal1"); });
    ASSERT_TRUE(lastWrite.has_value());
    EXPECT_TRUE(lastWrite->toString().contains("\"ok\":true")) << lastWrite->toString();
    const int generation = static_cast<int>(*evaluate("window.__realEditorCheck.app.patchStoreState().listedGeneration;"));
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.presetStoreRequestList() && true;").has_value());
    const auto relisted = pollPage(
        "(function(){ const app = window.__realEditorCheck.app;"
        "  const row = app.presetStore.find((r) => r.id === 'pReal1');"
        "  return JSON.stringify([app.patchStoreState().listedGeneration, row ? row.file : null]); })();",
        [&](const juce::var& v) {
            const auto seen = juce::JSON::parse(v.toString());
            return static_cast<int>(seen[0]) > generation && seen[1].toString().endsWith(".json");
        });
    ASSERT_TRUE(relisted.has_value());
    EXPECT_EQ(juce::JSON::parse(relisted->toString())[1].toString(), fileOf().getFileName());

    // Loading it: the values reach the processor and the identity holds its name.
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.presetLoad('pReal1') !== null;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] {
        const auto identity = processor_->getPatchIdentity();
        return identity.name == "Real Editor Pad" && identity.id == "pReal1" && !identity.edited;
    }, kStepTimeoutMs)) << "the processor holds \"" << processor_->getPatchIdentity().name << "\"";
    EXPECT_NEAR(plain("cutoff"), 777.0f, 0.01f);

    // A project saved now and restored after another patch was loaded names the saved one.
    juce::MemoryBlock saved;
    processor_->getStateInformation(saved);
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.presetLoad('factory:init') !== null;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return processor_->getPatchIdentity().name == "Init"; }, kStepTimeoutMs));
    processor_->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const auto named = pollPage("JSON.stringify(window.__realEditorCheck.app.patchChipState());", [](const juce::var& v) {
        return v.toString().contains("\"name\":\"Real Editor Pad\"");
    });
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->toString(), "{\"name\":\"Real Editor Pad\",\"id\":\"pReal1\",\"edited\":false,\"identified\":true}");

    // Its removal deletes the file.
    const juce::File file = fileOf();
    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                         "  app.presetStore.splice(app.presetStore.findIndex((r) => r.id === 'pReal1'), 1);"
                         "  app.patchStore.remove('pReal1'); return true; })();")
                    .has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return !file.exists(); }, kStepTimeoutMs)) << file.getFullPathName() << " is still there";
}

// SAVE in the header, pressed through the display server as a player presses it: with a
// saved patch loaded and a knob dragged, the first press only asks (the file is left as it
// was), the second rewrites that patch's file in the folder with the new value, and the
// chip's edited dot goes out.
TEST_F(PlayerInTheWindow, SavePressedTwiceRewritesTheLoadedPatchsFile)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    const juce::File folder = scratch_.get().getChildFile("patches");

    // A patch of the player's in the folder, loaded.
    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                         "  const row = { id: 'pSave1', name: 'Saved In The Window', author: '', tags: [], category: '',"
                         "    teaches: '', factory: false, format: 12, values: { cutoff: 777 }, routes: [], basedOn: null,"
                         "    bank: '', factoryId: '' };"
                         "  app.presetStore.unshift(row); app.patchStore.write(row); return true; })();")
                    .has_value());
    const auto fileOf = [&folder]() {
        for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json"))
            if (f.loadFileAsString().contains("\"pSave1\""))
                return f;
        return juce::File();
    };
    const auto storedCutoff = [&fileOf]() {
        const auto patch = juce::JSON::parse(fileOf().loadFileAsString());
        return static_cast<double>(patch["values"]["cutoff"]);
    };
    ASSERT_TRUE(pumpMessagesUntil([&] { return fileOf().existsAsFile(); }, kStepTimeoutMs)) << "no file in " << folder.getFullPathName();
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.presetLoad('pSave1') !== null;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("cutoff") - 777.0f) < 0.01f; }, kStepTimeoutMs));

    // Cutoff dragged up with the pointer; the chip shows the edit.
    const auto dial = screenCentreOf(".knob[data-param=\"cutoff\"] svg");
    input.moveTo(dial);
    input.press(1);
    for (int step = 1; step <= 4; ++step)
        input.moveTo(dial.translated(0, -10 * step));
    input.release(1);
    ASSERT_TRUE(pumpMessagesUntil([&] { return plain("cutoff") > 800.0f; }, kStepTimeoutMs)) << "the drag did not move Cutoff";
    ASSERT_TRUE(pollPage("!document.getElementById('patch-chip-dot').hidden;",
                         [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); })
                    .has_value())
        << "the edited dot never showed";
    const auto moved = evaluate("window.__realEditorCheck.app.state.values.cutoff;");
    ASSERT_TRUE(moved.has_value());

    // The first press asks and writes nothing. The question stays up for a minute here (4 s
    // for a player), so a slow machine cannot run it out between the two presses.
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.setHeaderSaveConfirmMs(60000);").has_value());
    const auto save = screenCentreOf("#patch-save");
    input.moveTo(save);
    input.press(1);
    input.release(1);
    ASSERT_TRUE(pollPage("document.getElementById('patch-save').textContent;",
                         [](const juce::var& v) { return v.toString() == "OVERWRITE?"; })
                    .has_value())
        << "SAVE did not ask";
    EXPECT_DOUBLE_EQ(storedCutoff(), 777.0);

    // The second rewrites the file, and the patch is loaded unedited. The page's value may
    // already be the processor's echo of the drag (a float) or still the drag's own double,
    // so the file is checked to the parameter's precision, not to the last bit.
    input.press(1);
    input.release(1);
    const auto sameValue = [](double a, double b) { return std::abs(a - b) <= 1e-5 * std::abs(b); };
    ASSERT_TRUE(pumpMessagesUntil([&] { return sameValue(storedCutoff(), static_cast<double>(*moved)); }, kStepTimeoutMs))
        << "the file still holds cutoff " << storedCutoff() << ", not " << static_cast<double>(*moved);
    const auto settled = pollPage("JSON.stringify([document.getElementById('patch-chip-dot').hidden,"
                                  "  document.getElementById('patch-save').textContent,"
                                  "  window.__realEditorCheck.app.patchChipState()]);",
                                  [](const juce::var& v) { return v.toString().startsWith("[true,\"SAVE\""); });
    ASSERT_TRUE(settled.has_value()) << "the chip's dot did not go out";
    EXPECT_EQ(settled->toString(),
              "[true,\"SAVE\",{\"name\":\"Saved In The Window\",\"id\":\"pSave1\",\"edited\":false,\"identified\":true}]");
}

// The preset browser in WebKitGTK, played through the display server: two patches written
// into the scratch folder and listed back from it, the Presets tab pressed, the "My patches"
// tab narrowing the list to them, "pad" typed into the search box with the caret after each
// key, and a press on a row loading that patch into the processor. A picture of the open
// browser is kept.
TEST_F(PlayerInTheWindow, OpensThePresetBrowserSearchesAndLoadsAPressedRow)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    const juce::File folder = scratch_.get().getChildFile("patches");

    // Two files of the player's written into the folder, then the folder listed again.
    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                         "  for (const [id, name, cutoff] of [['pWin1', 'Window Bass', 555], ['pWin2', 'Window Pad', 888]]) {"
                         "    const row = { id, name, author: '', tags: [], category: '', teaches: '', factory: false,"
                         "      format: 12, values: { cutoff }, routes: [], basedOn: null, bank: '', factoryId: '' };"
                         "    app.patchStore.write(row); }"
                         "  return true; })();")
                    .has_value());
    const auto filesWritten = [&folder]() {
        int found = 0;
        for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json"))
            found += f.loadFileAsString().contains("\"pWin") ? 1 : 0;
        return found;
    };
    ASSERT_TRUE(pumpMessagesUntil([&] { return filesWritten() == 2; }, kStepTimeoutMs)) << "no files in " << folder.getFullPathName();
    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                         "  window.__listedBefore = app.patchStoreState().listedGeneration;"
                         "  app.presetStoreRequestList(); return true; })();")
                    .has_value());
    ASSERT_TRUE(pollPage("(function(){ const app = window.__realEditorCheck.app;"
                         "  return app.patchStoreState().listedGeneration > window.__listedBefore"
                         "    && app.presetRowById('pWin1') !== null && app.presetRowById('pWin2') !== null; })();",
                         [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); })
                    .has_value())
        << "the folder's files were not listed";

    // The Presets tab opens the browser over the console with the folder's patches.
    const auto tab = screenCentreOf("#preset-open");
    input.moveTo(tab);
    input.press(1);
    input.release(1);
    const auto opened = pollPage("(function(){ const app = window.__realEditorCheck.app;"
                                 "  return app.presetBrowserState().open && document.getElementById('preset-search') !== null"
                                 "    ? JSON.stringify([app.presetBrowserState().shown, document.getElementById('preset-open')"
                                 "      .getAttribute('aria-pressed')]) : false; })();",
                                 [](const juce::var& v) { return v.isString(); });
    ASSERT_TRUE(opened.has_value()) << "the Presets tab did not open the browser";
    EXPECT_EQ(opened->toString(), "[55,\"true\"]") << "Init, the 52 shipped patches and the folder's two";

    // The "My patches" tab narrows the list to the folder's two patches.
    const auto mine = screenCentreOf(".preset-bank-tab[data-bank=\"mine\"]");
    input.moveTo(mine);
    input.press(1);
    input.release(1);
    const auto narrowed = pollPage("JSON.stringify([...document.querySelectorAll('.preset-row')].map((r) => r.dataset.presetId).sort());",
                                   [](const juce::var& v) { return v.toString() == "[\"pWin1\",\"pWin2\"]"; });
    ASSERT_TRUE(narrowed.has_value()) << "the My patches tab did not narrow the list to the folder's patches";

    // "pad" typed into the search box through the display server: the caret stays after each
    // key (the box is never rebuilt by its own filter) and the list follows the text.
    const auto search = screenCentreOf("#preset-search");
    input.moveTo(search);
    input.press(1);
    input.release(1);
    ASSERT_TRUE(pollPage("document.activeElement === document.getElementById('preset-search');",
                         [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); })
                    .has_value());
    const char* keys[] = { "p", "a", "d" };
    for (int i = 0; i < 3; ++i) {
        input.tap(keys[i]);
        const juce::String want = "[true," + juce::String(i + 1) + ",\"" + juce::String("pad").substring(0, i + 1) + "\"]";
        const auto caret = pollPage("(function(){ const el = document.getElementById('preset-search');"
                                    "  return JSON.stringify([document.activeElement === el, el.selectionStart, el.value]); })();",
                                    [&](const juce::var& v) { return v.toString() == want; });
        ASSERT_TRUE(caret.has_value()) << "after the key " << keys[i] << " the search box did not hold the text with its caret";
    }
    ASSERT_TRUE(pollPage("JSON.stringify([...document.querySelectorAll('.preset-row')].map((r) => r.dataset.presetId));",
                         [](const juce::var& v) { return v.toString() == "[\"pWin2\"]"; })
                    .has_value())
        << "the search did not narrow the list to Window Pad";

    // A press on the row loads it into the processor.
    const auto row = screenCentreOf(".preset-row[data-preset-id=\"pWin2\"] .preset-row-desc");
    input.moveTo(row);
    input.press(1);
    input.release(1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return std::abs(plain("cutoff") - 888.0f) < 0.01f; }, kStepTimeoutMs))
        << "cutoff stayed at " << plain("cutoff");
    const auto loaded = pollPage("JSON.stringify([window.__realEditorCheck.app.patchChipState().name,"
                                 "  document.querySelector('.preset-row[data-loaded=\"1\"]')?.dataset.presetId]);",
                                 [](const juce::var& v) { return v.toString() == "[\"Window Pad\",\"pWin2\"]"; });
    EXPECT_TRUE(loaded.has_value()) << "the loaded row was not marked";
    keepPicture("real_editor_presets.png");
}

// Sound Designer Mode in WebKitGTK, played through the display server: the mode ticked in
// the Settings dialog, the browser opened from the Presets tab, and the factory folder line's
// "Bring the factory bank into my patches" pressed. The folder then holds one file for each
// of the 52 shipped patches, each naming the patch it stands for, and the next listing shows
// those files in the list in place of the shipped rows (only Init stays a shipped row).
TEST_F(PlayerInTheWindow, SoundDesignerModeBringsTheFactoryBankIntoTheFolder)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    const juce::File folder = scratch_.get().getChildFile("patches");
    const auto press = [&](const juce::String& selector) { pressCentreOf(input, selector); };
    const auto shown = [this](const juce::String& script) {
        return pollPage(script, [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); }).has_value();
    };

    press("#settings-toggle");
    ASSERT_TRUE(shown("!document.getElementById('settings-modal').hidden;")) << "Settings did not open";
    // The box sits below the dialog's fold at this window size: scrolled to, as a player scrolls.
    ASSERT_TRUE(evaluate("document.getElementById('settings-sound-designer').scrollIntoView({ block: 'center' }); true;")
                    .has_value());
    press("#settings-sound-designer");
    ASSERT_TRUE(shown("window.__realEditorCheck.app.soundDesignerState();")) << "the box did not turn the mode on";
    press("#settings-done");
    ASSERT_TRUE(shown("document.getElementById('settings-modal').hidden;"));
    press("#preset-open");
    ASSERT_TRUE(shown("document.querySelector('.preset-factory-folder[data-state=\"offer\"] .preset-factory-import') !== null;"))
        << "the factory folder line offers nothing";
    ASSERT_TRUE(evaluate("document.querySelector('.preset-factory-import').scrollIntoView({ block: 'center' }); true;").has_value());

    // The files a player sees in the folder: a write in progress is a hidden temporary file,
    // complete before it takes its name, which a count that read it could find gone by the
    // time it is parsed.
    const auto linkedFiles = [&folder]() {
        int found = 0;
        for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json"))
            found += juce::JSON::parse(f).getProperty("factoryId", {}).toString().startsWith("factory:") ? 1 : 0;
        return found;
    };
    EXPECT_EQ(linkedFiles(), 0);
    ASSERT_TRUE(evaluate("window.__listedBefore = window.__realEditorCheck.app.patchStoreState().listedGeneration; true;")
                    .has_value());
    press(".preset-factory-import");
    ASSERT_TRUE(pumpMessagesUntil([&] { return linkedFiles() >= 52; }, kStepTimeoutMs))
        << linkedFiles() << " linked files in " << folder.getFullPathName();
    EXPECT_EQ(linkedFiles(), 52);
    const auto line = pollPage("(function(){ const line = document.querySelector('.preset-factory-folder');"
                               "  return JSON.stringify([line.dataset.state,"
                               "    line.querySelector('.preset-factory-folder-report').textContent]); })();",
                               [](const juce::var& v) { return v.toString().startsWith("[\"complete\""); });
    ASSERT_TRUE(line.has_value()) << "the line never said the bank was in the folder";
    EXPECT_EQ(line->toString(), "[\"complete\",\"Brought 52 patches into your folder, in their banks.\"]");

    // The folder listed again: the files stand in the list, each read from its file.
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.presetStoreRequestList() && true;").has_value());
    const auto relisted = pollPage(
        "(function(){ const app = window.__realEditorCheck.app;"
        "  if (app.patchStoreState().listedGeneration <= window.__listedBefore) return false;"
        "  const rows = app.presetQuery({});"
        "  const files = rows.filter((r) => app.presetFactoryIdOk(r.factoryId) && String(r.file).endsWith('.json'));"
        "  return JSON.stringify([rows.filter((r) => r.factory === true).map((r) => r.id), files.length,"
        "    new Set(files.map((r) => r.factoryId)).size, app.presetBrowserState().shown]); })();",
        [](const juce::var& v) { return v.isString() && v.toString().contains(",52,52,"); });
    ASSERT_TRUE(relisted.has_value()) << "the next listing did not show the files";
    EXPECT_EQ(relisted->toString(), "[[\"factory:init\"],52,52,53]") << "[shipped rows, files, entries, shown]";
    keepPicture("real_editor_factory_folder.png");
}

// The console scale in WebKitGTK, where the engine reports element rectangles in the
// console's layout pixels while the pointer comes in screen pixels. At 70, 125 and 200 %,
// chosen through the Settings dialog's picker: the editor takes the size the page asks for
// (within its limits), the console keeps Chromium's module count, and every cable's two
// ends sit on their sockets on screen. At 125 % a cable is dragged through the display
// server: the band's end follows the pointer and the drop opens the amount panel beside
// its knob; a picture is kept. "Reset Window" brings back 100 % and the standard window.
TEST_F(PlayerInTheWindow, ScalesTheConsoleWithTheWindowAndKeepsCablesOnTheirSockets)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(evaluate(
        "(function(){ const c = window.__realEditorCheck; const app = c.app;"
        "  c.mid = (el) => { const r = app.clientBox(el); return [r.left + r.width / 2, r.top + r.height / 2]; };"
        // How far each drawn cable end lies from its jack's centre on screen, in pixels.
        "  c.ends = () => { const out = [];"
        "    for (const cable of app.cableModel({ onPage: () => true })) {"
        "      const g = document.querySelector('#patch-layer g.cable[data-slot=\"' + cable.slot + '\"]');"
        "      const dots = g ? [...g.querySelectorAll('.cable-dot')].map(c.mid) : [];"
        "      const ends = [cable.from, cable.to].map((k) => app.anchorFor(k)).filter((a) => a && a.onPage).map((a) => c.mid(a.el));"
        "      if (dots.length !== ends.length || dots.length === 0) { out.push(-1); continue; }"
        "      dots.forEach(([x, y], i) => out.push(Math.round(Math.hypot(x - ends[i][0], y - ends[i][1]) * 10) / 10)); }"
        "    return JSON.stringify(out); };"
        // How far the clip that keeps pane cables inside the controls pane lies from the
        // pane's visible box, in the layer's layout pixels: [x, y, width, height].
        "  c.clip = () => { const rect = document.querySelector('#patch-pane-clip rect');"
        "    const pane = document.getElementById('controls-pane'); if (!rect) return 'null';"
        "    const p = app.layoutBox(pane); const l = app.layoutBox(document.getElementById('patch-layer'));"
        "    const want = [p.left - l.left + pane.clientLeft, p.top - l.top + pane.clientTop, pane.clientWidth, pane.clientHeight];"
        "    return JSON.stringify(['x', 'y', 'width', 'height'].map((a, i) => Math.round((Number(rect.getAttribute(a)) - want[i]) * 10) / 10)); };"
        "  c.choose = (percent) => { const s = document.getElementById('settings-ui-scale');"
        "    s.value = String(percent); s.dispatchEvent(new Event('change')); return true; };"
        "  app.setPatchMode('cables');"
        "  return JSON.stringify([[0, 0], [1, 8], [0, 30], [2, 9]].map(([s, d]) => app.addModRoute(s, d))); })();")
                    .has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return processor_->routes().read(3).active; }, kStepTimeoutMs))
        << "the routes never reached the processor";

    struct Stop {
        int percent, width, height;
    };
    // 70 % asks for 952 x 602, which the editor raises to 952 x 640; 200 % asks for
    // 2720 x 1720, which it lowers to the screen's 1920 x 1200.
    for (const Stop stop : { Stop{ 70, 952, 640 }, Stop{ 200, 1920, 1200 }, Stop{ 125, 1700, 1075 } }) {
        SCOPED_TRACE(juce::String(stop.percent) + " %");
        ASSERT_TRUE(evaluate("window.__realEditorCheck.choose(" + juce::String(stop.percent) + ");").has_value());
        ASSERT_TRUE(pumpMessagesUntil(
            [&] { return editor_->getWidth() == stop.width && editor_->getHeight() == stop.height; }, kStepTimeoutMs))
            << "the editor stayed at " << editor_->getWidth() << " x " << editor_->getHeight();
        // The host follows the editor.
        window_.setSize(stop.width, stop.height);
        waitForViewport(stop.width, stop.height);
        if (HasFatalFailure())
            return;
        const auto scale = evaluate("document.documentElement.style.getPropertyValue('--ui-scale');");
        ASSERT_TRUE(scale.has_value());
        EXPECT_DOUBLE_EQ(scale->toString().getDoubleValue(), stop.percent / 100.0);

        // Built again at this scale: Chromium's module count, and the four cables on their jacks.
        ASSERT_TRUE(evaluate("window.__realEditorCheck.app.renderPage('voice'); true;").has_value());
        expectChromiumCount("voice", "window.__realEditorCheck.app.consoleModules().length;");
        expectChromiumCount("cables", "document.querySelectorAll('#patch-layer > g.cable[data-slot] > .cable-line').length;");
        const auto ends = evaluate("window.__realEditorCheck.ends();");
        ASSERT_TRUE(ends.has_value());
        const juce::var gaps = juce::JSON::parse(ends->toString());
        ASSERT_GT(gaps.size(), 0);
        for (int i = 0; i < gaps.size(); ++i) {
            EXPECT_GE(static_cast<double>(gaps[i]), 0.0) << "a cable drawn without both of its ends: " << ends->toString();
            EXPECT_LE(static_cast<double>(gaps[i]), 1.5) << "a cable end off its jack: " << ends->toString();
        }
        // Cables between the pane's jacks are clipped to the pane's visible box, not to a
        // box shrunk or shifted by the scale; a later change of the pane's height (the
        // performance bar settling its rows) is followed.
        std::string lastClip;
        const auto clip = pollPage("window.__realEditorCheck.clip();", [&](const juce::var& v) {
            lastClip = v.toString().toStdString();
            const juce::var offsets = juce::JSON::parse(v.toString());
            if (offsets.size() != 4)
                return false;
            for (int i = 0; i < offsets.size(); ++i)
                if (std::abs(static_cast<double>(offsets[i])) > 1.5)
                    return false;
            return true;
        });
        EXPECT_TRUE(clip.has_value()) << "the pane's clip is off: " << lastClip;
    }

    // At 125 %: Env 1 carried onto the Cutoff knob through the display server.
    const auto to = screenPointFrom("(function(){ const el = document.querySelector('.knob[data-param=\"cutoff\"] svg');"
                          "  el.scrollIntoView({ block: 'center' });"
                          "  return JSON.stringify(window.__realEditorCheck.mid(el)); })();");
    const auto from = screenPointFrom("JSON.stringify(window.__realEditorCheck.mid(document.querySelector('.jack[data-jack=\"src:1\"]')));");
    const auto routesBefore = static_cast<int>(*evaluate("window.__realEditorCheck.app.slotRoutes.filter(Boolean).length;"));
    input.moveTo(from);
    input.press(1);
    const auto midway = from + (to - from) / 2 + juce::Point<int>(0, 30);
    input.moveTo(from + (midway - from) / 2);
    input.moveTo(midway);
    // The band's end, in the layer's layout pixels, is the pointer's place divided by the scale.
    const auto local = editor_->getLocalPoint(nullptr, midway);
    const auto band = pollPage("JSON.stringify(window.__realEditorCheck.app.patchDragState()?.pointer ?? null);",
                               [&](const juce::var& v) {
                                   const juce::var p = juce::JSON::parse(v.toString());
                                   return p.isObject() && std::abs(static_cast<double>(p["x"]) - local.x / 1.25) < 20;
                               });
    ASSERT_TRUE(band.has_value());
    const juce::var pointer = juce::JSON::parse(band->toString());
    EXPECT_NEAR(static_cast<double>(pointer["x"]), local.x / 1.25, 1.5) << band->toString();
    EXPECT_NEAR(static_cast<double>(pointer["y"]), local.y / 1.25, 1.5) << band->toString();
    input.moveTo(midway + (to - midway) / 2);
    input.moveTo(to);
    const auto over = pollPage("JSON.stringify(window.__realEditorCheck.app.patchDragState());",
                               [](const juce::var& v) { return v.toString().contains("anchor:cutoff"); });
    input.release(1);
    ASSERT_TRUE(over.has_value()) << "the cable never reached the Cutoff knob";
    const auto made = pollPage("window.__realEditorCheck.app.slotRoutes.filter(Boolean).length;",
                               [&](const juce::var& v) { return static_cast<int>(v) > routesBefore; });
    ASSERT_TRUE(made.has_value()) << "no cable from Env 1";

    // The drop opened the amount panel beside the knob, 6 layout pixels (7.5 on screen) away.
    const auto placed = pollPage(
        "(function(){ const c = window.__realEditorCheck; const open = document.getElementById('patch-attenuverter');"
        "  if (open.hidden) return 'null';"
        "  const p = c.app.clientBox(open); const k = c.app.clientBox(document.querySelector('.knob[data-param=\"cutoff\"]'));"
        "  return JSON.stringify({ placement: open.dataset.placement, gap: open.dataset.placement === 'below'"
        "    ? p.top - k.bottom : k.top - p.bottom, left: p.left - k.left }); })();",
        [](const juce::var& v) { return v.toString() != "null"; });
    ASSERT_TRUE(placed.has_value());
    const juce::var panel = juce::JSON::parse(placed->toString());
    EXPECT_NEAR(static_cast<double>(panel["gap"]), 7.5, 1.5) << placed->toString();
    EXPECT_LE(std::abs(static_cast<double>(panel["left"])), 1.5) << placed->toString();

    keepPicture("real_editor_scale_125.png");

    // "Reset Window": 100 % and the standard window.
    ASSERT_TRUE(evaluate("document.getElementById('settings-reset-window').click(); true;").has_value());
    ASSERT_TRUE(pumpMessagesUntil([&] { return editor_->getWidth() == 1360 && editor_->getHeight() == 860; }, kStepTimeoutMs))
        << "the editor stayed at " << editor_->getWidth() << " x " << editor_->getHeight();
    const auto reset = evaluate("document.documentElement.style.getPropertyValue('--ui-scale');");
    ASSERT_TRUE(reset.has_value());
    EXPECT_EQ(reset->toString(), "1");
}

}  // namespace real_editor_test

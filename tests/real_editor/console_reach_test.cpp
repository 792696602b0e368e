// Every control of the console within the player's reach in the real window, at every scale
// in every window from the editor's minimum up: the page-side walk the Chromium suite shares
// (plugin/ui/test/support/reach_walk.js) counts, for each case, the controls no scrolling
// brings into sight, the controls and texts under another element, the texts cut (the
// text-fit walk's cut texts, texts out of sight, performance cells not whole) and a keyboard
// too short to play. One editor stays open; each case changes the window, the scale, the page
// and the keyboard in place and is measured by one page script. Where the header gives way and
// scrolls, the player then scrolls it with the display's wheel over it, down to its foot and
// back up to its start, a notch at a time: wherever it comes to rest, it shows each of its
// texts and controls whole or not at all, and the notches down reach its foot.
#include "real_editor_fixture.h"

#include <iostream>

namespace console_reach_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

class ConsoleReach : public RealEditor {
protected:
    // The page-side walks, read once.
    static juce::String readWalk(const char* path, const char* name)
    {
        const auto text = juce::File(path).loadFileAsString();
        EXPECT_TRUE(text.contains(name)) << path;
        return text;
    }

    // What the page looks like once laid out, for waiting until a change has settled (the
    // columns are packed for the new size at once, as the window's resize does a moment later;
    // the performance bar fits its cells after its own layout, the pane's height follows).
    static constexpr const char* kLayoutShape =
        "(function(){ const app = window.__realEditorCheck.app; const pane = document.getElementById('controls-pane');"
        "  const size = (id) => { const el = document.getElementById(id); return el ? [el.offsetWidth, el.offsetHeight] : null; };"
        "  return JSON.stringify([innerWidth, innerHeight, app.uiScaleState().drawn, app.pageState().activeTab,"
        "    [...document.querySelectorAll('#sections > *, #sections-fx > *')].map((c) => c.childElementCount),"
        "    pane.clientWidth, pane.clientHeight, size('chrome'), size('keyboard-dock'), size('perf-jacks'),"
        "    [...document.querySelectorAll('.perf-cell')].map((c) => c.style.gridColumn).join()]); })();";

    // The header's scrolling box: [scroll position, height shown, content height, the scroll
    // position it last hid what it would show in part for, still scrolling].
    static constexpr const char* kHeaderScroll =
        "(function(){ const h = document.getElementById('chrome'); const s = window.__realEditorCheck.app.headerRoomState();"
        "  return JSON.stringify([h.scrollTop, h.clientHeight, h.scrollHeight, s.hiddenFor, s.scrolling]); })();";

    struct HeaderScroll {
        double scroll = 0, height = 0, content = 0;
    };

    // Notches of the wheel the player turns for the header to move, and how long each but the
    // last is waited for.
    static constexpr int kWheelTurns = 3;
    static constexpr int kWheelTurnMs = 3000;

    // Whether the header moves from `from` and comes to rest, having hidden there what it
    // shows in part, within `limitMs`.
    bool headerMovedFrom(double from, int limitMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
        while (juce::Time::getMillisecondCounter() < deadline) {
            const auto answer = evaluate(kHeaderScroll);
            if (!answer.has_value())
                return false;
            const juce::var state = juce::JSON::parse(answer->toString());
            const double scroll = state[0];
            if (scroll != from && !static_cast<bool>(state[4]) && !state[3].isVoid() && static_cast<double>(state[3]) == scroll)
                return true;
            pumpMessagesUntil([] { return false; }, 20);
        }
        return false;
    }

    std::optional<HeaderScroll> headerScroll()
    {
        const auto answer = evaluate(kHeaderScroll);
        if (!answer.has_value())
            return std::nullopt;
        const juce::var v = juce::JSON::parse(answer->toString());
        return HeaderScroll{ v[0], v[1], v[2] };
    }

    // Where the header scrolls: the player's wheel over it (buttons 5 and 4 of the display's
    // pointer), notch by notch down to its foot and back up to its start, what the header
    // shows walked wherever it comes to rest after each notch; the notches down must bring its
    // foot into view. Adds each failing rest to `failing`.
    void scrollHeaderAsAPlayer(orvane::RealInput& input, const juce::String& at, const juce::String& walk,
                               const juce::String& spotScript, juce::StringArray& failing)
    {
        auto now = headerScroll();
        ASSERT_TRUE(now.has_value());
        if (now->content <= now->height + 1)
            return;
        struct Way {
            const char* name;
            int button;
        };
        for (const Way way : { Way{ "down", 5 }, Way{ "up", 4 } }) {
            const bool down = way.button == 5;
            for (int notch = 0; notch < 100; ++notch) {
                if (down ? now->scroll + now->height >= now->content - 1 : now->scroll <= 0)
                    break;
                const auto spot = evaluate(spotScript);
                ASSERT_TRUE(spot.has_value());
                const juce::var xy = juce::JSON::parse(spot->toString());
                if (!xy.isArray()) {
                    failing.add(at + ": no point of the header off its controls for the wheel");
                    return;
                }
                const double from = now->scroll;
                input.moveTo(onScreen(static_cast<int>(xy[0]), static_cast<int>(xy[1])));
                // The wheel's event reaches the page through the web view's process: waited
                // for until the header has moved and come to rest.
                // Now and then a notch never reaches the page (seen under Xvfb right after a
                // scale change); the player turns the wheel again, and so does the test: up to
                // three notches, the last waited for as long as any step.
                bool moved = false;
                for (int turn = 0; turn < kWheelTurns && !moved; ++turn) {
                    input.press(way.button);
                    input.release(way.button);
                    moved = headerMovedFrom(from, turn + 1 < kWheelTurns ? kWheelTurnMs : kStepTimeoutMs);
                }
                ASSERT_TRUE(moved) << at << ": the header never moved or never came to rest after "
                                   << kWheelTurns << " notches " << way.name;
                now = headerScroll();
                ASSERT_TRUE(now.has_value());
                const auto answer = evaluate(walk);
                ASSERT_TRUE(answer.has_value());
                const juce::var found = juce::JSON::parse(answer->toString());
                const int cut = found["cut"].size();
                std::cout << "[ header   ] " << at << ", scrolled " << way.name << " to " << now->scroll << " (" << now->height
                          << " of " << now->content << " shown): cut " << cut << std::endl;
                if (cut == 0)
                    continue;
                juce::String report = at + ", the header scrolled " + way.name + " to " + juce::String(now->scroll) + ": cut "
                                      + juce::String(cut);
                for (int i = 0; i < juce::jmin(cut, 6); ++i)
                    report << "\n    cut: " << found["cut"][i].toString();
                failing.add(report);
            }
            if (down && now->scroll + now->height < now->content - 1)
                failing.add(at + ": the wheel leaves the header at " + juce::String(now->scroll) + ".."
                            + juce::String(now->scroll + now->height) + " of " + juce::String(now->content)
                            + ", short of its foot");
        }
    }
};

// The scales at either end and between, the windows from the editor's minimum to what a
// 1600 x 1000 screen leaves inside a host's frame, the console's three pages, and the keyboard
// shut and open: 96 cases. In each, no control is out of the player's reach, none and no text
// is covered, no text is cut, and the keyboard's keys keep a playable height (or it folds
// away). Every failing case is reported with its counts and what it found.
TEST_F(ConsoleReach, EveryControlIsWithinReachAtEveryScaleInEveryWindow)
{
    openConsole();
    if (HasFatalFailure())
        return;
    const juce::String reachWalk = readWalk(ORVANE_REACH_WALK_FILE, "reachWalk");
    const juce::String misfits = readWalk(ORVANE_LABEL_MISFITS_FILE, "findMisfits");
    const juce::String measure = "JSON.stringify((" + reachWalk + ")({ scale: window.__realEditorCheck.app.uiScaleState().drawn, cut: (" + misfits
                                 + ")({ cutOnly: true }).cut }));";
    const juce::String measureHeader =
        "JSON.stringify((" + reachWalk + ")({ scale: window.__realEditorCheck.app.uiScaleState().drawn, headerOnly: true }));";
    const juce::String headerSpot = "JSON.stringify((" + readWalk(ORVANE_HEADER_SPOT_FILE, "headerSpot") + ")());";
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();

    constexpr WindowSize kWindows[] = { { 900, 640 }, { 1000, 700 }, { 1360, 860 }, { 1598, 975 } };
    constexpr int kPercents[] = { 70, 100, 150, 200 };
    constexpr const char* kPages[] = { "voice", "arp", "fx" };
    constexpr bool kKeyboard[] = { false, true };
    constexpr const char* kKinds[] = { "unreachable", "covered", "cut", "keys", "holes" };

    juce::StringArray failing;
    int cases = 0;
    const auto started = juce::Time::getMillisecondCounter();
    for (const WindowSize window : kWindows) {
        resizeWindow(window.width, window.height);
        if (HasFatalFailure())
            return;
        for (const int percent : kPercents) {
            for (const char* pageKey : kPages) {
                for (const bool keyboard : kKeyboard) {
                    const juce::String at = juce::String(window.width) + " x " + juce::String(window.height) + ", "
                                            + juce::String(percent) + " %, " + pageKey + (keyboard ? ", keyboard" : "");
                    SCOPED_TRACE(at);
                    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app; app.setUiScale("
                                         + juce::String(percent / 100.0) + ", false); app.clickPageTab('" + pageKey
                                         + "'); app.setKeyboardOpen(" + (keyboard ? "true" : "false")
                                         + ", { auto: true }); app.packColumns(); return true; })();")
                                    .has_value());
                    ASSERT_TRUE(settledEvaluate(kLayoutShape).has_value());
                    const auto answer = evaluate(measure);
                    ASSERT_TRUE(answer.has_value());
                    const juce::var found = juce::JSON::parse(answer->toString());
                    ++cases;
                    juce::String counts;
                    int total = 0;
                    for (const char* kind : kKinds) {
                        const int n = found[kind].size();
                        total += n;
                        counts << (counts.isEmpty() ? "" : ", ") << kind << " " << n;
                    }
                    std::cout << "[ reach    ] " << at << ": " << counts << std::endl;
                    if (total > 0) {
                        juce::String report = at + ": " + counts;
                        for (const char* kind : kKinds)
                            for (int i = 0; i < juce::jmin(found[kind].size(), 6); ++i)
                                report << "\n    " << kind << ": " << found[kind][i].toString();
                        failing.add(report);
                    }
                    // The header is the same above every page: the wheel walks it on the first.
                    if (pageKey == kPages[0]) {
                        scrollHeaderAsAPlayer(input, at, measureHeader, headerSpot, failing);
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }
    std::cout << "[ reach    ] " << cases << " cases in " << (juce::Time::getMillisecondCounter() - started) / 1000.0 << " s, "
              << failing.size() << " failing" << std::endl;
    EXPECT_EQ(failing.size(), 0) << failing.joinIntoString("\n");
}

}  // namespace

}  // namespace console_reach_test

// Every control of the console within the player's reach in the real window, at every scale
// in every window from the editor's minimum up: the page-side walk the Chromium suite shares
// (plugin/ui/test/support/reach_walk.js) counts, for each case, the controls no scrolling
// brings into sight, the controls and texts under another element, the texts cut (the
// text-fit walk's cut texts, texts out of sight, performance cells not whole) and a keyboard
// too short to play. One editor stays open; each case changes the window, the scale, the page
// and the keyboard in place and is measured by one page script.
#include "real_editor_fixture.h"

#include <iostream>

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
                                 + ")().cut }));";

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
                    if (total == 0)
                        continue;
                    juce::String report = at + ": " + counts;
                    for (const char* kind : kKinds)
                        for (int i = 0; i < juce::jmin(found[kind].size(), 6); ++i)
                            report << "\n    " << kind << ": " << found[kind][i].toString();
                    failing.add(report);
                }
            }
        }
    }
    std::cout << "[ reach    ] " << cases << " cases in " << (juce::Time::getMillisecondCounter() - started) / 1000.0 << " s, "
              << failing.size() << " failing" << std::endl;
    EXPECT_EQ(failing.size(), 0) << failing.joinIntoString("\n");
}

}  // namespace

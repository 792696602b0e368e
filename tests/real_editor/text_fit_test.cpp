// Texts in the real window: WebKitGTK measures text and zoomed boxes differently from
// headless Chromium, so what fits there is checked here, in the web view that ships, with the
// page-side walk the Chromium suite shares (plugin/ui/test/support/label_misfits.js): a text
// cut by its box without an ellipsis, a text on two lines that is meant to be one, and two
// texts printed over each other are each a failure.
#include "real_editor_fixture.h"

#include <iostream>

namespace text_fit_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// The console scales a player can choose at either end and in between.
constexpr int kZoomPercents[] = { 70, 100, 200 };

// The console scales a player can choose, each in the window it asks for (1360 x 860 times the
// scale, held to the editor's smallest height, 640) where that fits a 1600 x 1000 screen, else
// in the window that screen leaves beside a host's frame (1598 x 975); and windows the player
// made narrower than the default (1291 px, where the header's side column still rode beside
// its title row) or that a host gave a larger scale.
constexpr struct {
    int width, height, percent;
} kScaleStops[] = {
    { 952, 640, 70 },   { 1088, 688, 80 },   { 1224, 774, 90 },  { 1360, 860, 100 }, { 1598, 975, 125 },
    { 1598, 975, 150 }, { 1598, 975, 200 },  { 1291, 860, 100 }, { 1598, 975, 100 },
};

class TextFit : public RealEditor {
protected:
    // The page-side walk, read once.
    const juce::String& walk()
    {
        if (walk_.isEmpty()) {
            walk_ = juce::File(ORVANE_LABEL_MISFITS_FILE).loadFileAsString();
            EXPECT_TRUE(walk_.contains("findMisfits")) << ORVANE_LABEL_MISFITS_FILE;
        }
        return walk_;
    }

    // Runs the script (which may change the page), then waits until the page has laid out and
    // painted twice since.
    void runAndSettle(const juce::String& script)
    {
        ASSERT_TRUE(evaluate("(function(){ const c = window.__realEditorCheck; const app = c.app; c.framed = false;"
                             + script
                             + "  requestAnimationFrame(() => requestAnimationFrame(() => { c.framed = true; }));"
                               "  return true; })();")
                        .has_value());
        ASSERT_TRUE(pollPage("window.__realEditorCheck.framed;", [](const juce::var& v) { return static_cast<bool>(v); })
                        .has_value());
    }

    // The walk's findings {cut, wrapped, overlaps} for `options` (a script object literal),
    // each finding prefixed with `where`, appended to `found`.
    void collectMisfits(const juce::String& options, const juce::String& where, juce::StringArray& found)
    {
        const auto answer = evaluate("JSON.stringify((" + walk() + ")(" + options + "));");
        ASSERT_TRUE(answer.has_value());
        const juce::var misfits = juce::JSON::parse(answer->toString());
        for (const char* kind : { "cut", "wrapped", "overlaps" })
            for (int i = 0; i < misfits[kind].size(); ++i)
                found.add(where + ": " + kind + ": " + misfits[kind][i].toString());
    }

    void setZoom(int percent)
    {
        runAndSettle("app.setUiScale(" + juce::String(percent / 100.0) + ", false);");
    }

    // A window size and a console scale.
    struct Stop {
        WindowSize window;
        int percent;

        juce::String name() const
        {
            return juce::String(window.width) + " x " + juce::String(window.height) + ", " + juce::String(percent) + " %";
        }
    };

    // Makes the window the stop's size, then the scale the stop's, each waited for.
    void goTo(const Stop& stop)
    {
        resizeWindow(stop.window.width, stop.window.height);
        if (HasFatalFailure())
            return;
        setZoom(stop.percent);
    }

    // Runs `each(stop)` at every stop of kScaleStops, the window and the scale made the
    // stop's first; ends at the first fatal failure.
    template <typename Each>
    void atEachScaleStop(Each each)
    {
        for (const auto& at : kScaleStops) {
            const Stop stop{ { at.width, at.height }, at.percent };
            SCOPED_TRACE(stop.name());
            goTo(stop);
            if (HasFatalFailure())
                return;
            each(stop);
            if (HasFatalFailure())
                return;
        }
    }

    juce::String walk_;
};


// Every view a player meets at the editor's standard window (1360 x 860) at 70, 100 and 200 %,
// at its smallest window (900 x 640), and at 200 % in the window a 1600 x 1000 screen leaves
// it (1592 x 966, laid out 796 px wide): the console's three pages (with the header, the
// performance bar and, on the Seq page, the step sequencer and the keyboard), the preset
// browser (with its folded tag rows) holding a patch with a name as long as a name may be and
// one based on it, just after a save, and the settings dialog. Nothing is cut without an
// ellipsis, nothing meant to be one line wraps, no text covers or touches another.
TEST_F(TextFit, EveryTextOfEveryViewFitsAtEachZoom)
{
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    // A name of the longest a name may be, saved from a shipped patch, and a copy saved from
    // it: the copy's row says it is based on the long name.
    const juce::String longName = juce::String::repeatedString("L", 300);
    const juce::String saveLongName = "app.presetLoad('factory:square-lead'); app.presetSaveAsCopy('" + longName + "');";
    runAndSettle(saveLongName + "app.presetSaveAsCopy('Copy of a long name');");

    const Stop stops[] = {
        { { 1360, 860 }, 70 }, { { 1360, 860 }, 100 }, { { 1360, 860 }, 200 }, { { 900, 640 }, 100 }, { { 1592, 966 }, 200 },
    };
    juce::StringArray found;
    for (const Stop& stop : stops) {
        const juce::String at = stop.name();
        SCOPED_TRACE(at);
        goTo(stop);
        if (HasFatalFailure())
            return;
        const int before = found.size();
        for (const char* pageKey : { "voice", "arp", "circuit" }) {
            runAndSettle("app.renderPage('" + juce::String(pageKey) + "'); app.packColumns();");
            collectMisfits("{}", at + ", " + pageKey, found);
        }
        // Saved again with the browser open, so it says so in its save line.
        runAndSettle("app.setPresetBrowser(true);" + saveLongName);
        collectMisfits("{ root: '#preset-browser' }", at + ", preset browser", found);
        runAndSettle("app.setPresetBrowser(false); app.openSettingsModal();");
        collectMisfits("{ root: '#settings-modal' }", at + ", settings", found);
        runAndSettle("app.closeSettingsModal();");
        std::cout << "[ misfits  ] " << at << ": " << (found.size() - before) << std::endl;
    }
    for (const auto& line : found)
        std::cout << "[ misfit   ] " << line << std::endl;
    EXPECT_EQ(found.size(), 0) << found.joinIntoString("\n");
}


// The console (the header, the Voice page and the performance bar) at each scale in the window
// it asks for, and in narrower windows: no text is cut, wraps or overlaps another, nothing is
// drawn over a text (the header's row of tools over the band's values), the header at rest
// shows each text whole or not at all (where it gives way to the controls pane and scrolls),
// and Undo and Redo share a line of the title row. The header's figures are printed per stop.
TEST_F(TextFit, NothingCoversOrCutsATextAtAnyScale)
{
    openConsole();
    if (HasFatalFailure())
        return;
    const juce::String figures =
        "(function(){ const box = (id) => { const el = document.getElementById(id); return [el.offsetLeft, el.offsetTop,"
        "  el.offsetWidth, el.offsetHeight]; };"
        "  const tools = document.querySelector('.perf-band-group[data-group=\"toggles\"]');"
        "  const undo = document.getElementById('undo-btn').getBoundingClientRect();"
        "  const redo = document.getElementById('redo-btn').getBoundingClientRect();"
        "  return JSON.stringify({ header: box('chrome'), toolsIn: tools.parentElement.id, tools: [tools.offsetTop, tools.offsetHeight],"
        "    chip: box('patch-chip')[2], undoRedoApart: Math.abs(undo.top - redo.top) > 0.5 }); })();";
    juce::StringArray found;
    atEachScaleStop([&](const Stop& at) {
        runAndSettle("app.renderPage('voice'); app.packColumns();");
        collectMisfits("{}", at.name(), found);
        const auto seen = evaluate(figures);
        ASSERT_TRUE(seen.has_value());
        std::cout << "[ figures  ] " << at.name() << ": " << seen->toString() << std::endl;
        EXPECT_FALSE(static_cast<bool>(juce::JSON::parse(seen->toString())["undoRedoApart"])) << "Undo and Redo on two lines";
    });
    if (HasFatalFailure())
        return;
    for (const auto& line : found)
        std::cout << "[ misfit   ] " << line << std::endl;
    EXPECT_EQ(found.size(), 0) << found.joinIntoString("\n");
}


// The header at three window widths and each zoom, with names a player may give a patch: a
// shipped patch's, one as long as a name may be (one word, and many), and one in a script
// written right to left. Every control of the header keeps its text on one line; the name is
// cut with an ellipsis, its whole text in the chip's tooltip; and whatever the name, nothing
// else on the row moves, nothing leaves the title row or lies under the master output panel,
// and a press where SAVE AS was still lands on SAVE AS.
TEST_F(TextFit, HeaderControlsKeepOneLineAndTheirPlacesWhateverTheName)
{
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    struct Name {
        const char* what;
        juce::String text;
    };
    const Name names[] = {
        { "a shipped name", "Breathing Square Lead" },
        { "the longest name in one word", juce::String::repeatedString("L", 300) },
        { "the longest name in words", juce::String::repeatedString("Long name ", 30).trimEnd() },
        { "a name written right to left",
          juce::String::fromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d \xd7\x90\xd7\xa8\xd7\x95\xd7\x9a "
                                 "\xd7\x9e\xd7\x90\xd7\x95\xd7\x93 \xd7\x9e\xd7\x90\xd7\x95\xd7\x93") },
    };
    // Saved as the player's own patches (the shipped one is loaded as it ships).
    juce::StringArray ids;
    for (const Name& name : names) {
        const auto saved = evaluate(
            "(function(){ const app = window.__realEditorCheck.app; app.presetLoad('factory:square-lead');"
            "  const name = " + juce::JSON::toString(name.text) + ";"
            "  if (name === 'Breathing Square Lead') return 'factory:square-lead';"
            "  return app.presetSaveAsCopy(name).id; })();");
        ASSERT_TRUE(saved.has_value());
        ids.add(saved->toString());
    }

    // Where the row's controls are, and what they print: [left, top, width, height] of each.
    const juce::String places =
        "JSON.stringify(['patch-prev', 'patch-chip', 'patch-next', 'patch-save', 'patch-save-as', 'undo-btn', 'redo-btn',"
        "  'master-out'].map((id) => { const r = document.getElementById(id).getBoundingClientRect();"
        "  return id + ' ' + [r.left, r.top, r.width, r.height].map((v) => Math.round(v)).join(','); }));";
    // The controls that lie outside the title row, or under the master output panel.
    const juce::String strays =
        "(function(){ const row = document.getElementById('topbar').getBoundingClientRect();"
        "  const side = document.getElementById('chrome-side').getBoundingClientRect();"
        "  const out = [];"
        "  for (const el of document.querySelectorAll('#topbar button, #topbar .knob, #topbar .logo')) {"
        "    const r = el.getBoundingClientRect(); if (r.width === 0) continue;"
        "    const name = el.id || el.className;"
        "    if (r.left < row.left - 0.5 || r.right > row.right + 0.5 || r.top < row.top - 0.5 || r.bottom > row.bottom + 0.5)"
        "      out.push(name + ' leaves the title row');"
        "    if (r.right > side.left + 0.5 && r.left < side.right - 0.5 && r.bottom > side.top + 0.5 && r.top < side.bottom - 0.5)"
        "      out.push(name + ' lies under the master output');"
        "  } return JSON.stringify(out); })();";
    // What a press at the middle of where SAVE AS was finds.
    const auto pressedAt = [](const juce::String& xy) {
        return "(function(){ const at = document.elementFromPoint(" + xy + ");"
               "  return at && at.closest('#patch-save-as') ? 'SAVE AS' : (at ? (at.closest('[id]') || at).id : 'nothing'); })();";
    };

    for (const WindowSize size : { WindowSize{ 900, 860 }, WindowSize{ 1360, 860 }, WindowSize{ 1600, 860 } }) {
        resizeWindow(size.width, size.height);
        if (HasFatalFailure())
            return;
        for (const int percent : kZoomPercents) {
            const juce::String at = juce::String(size.width) + " px, " + juce::String(percent) + " %";
            SCOPED_TRACE(at);
            setZoom(percent);
            juce::String firstPlaces, saveAsMiddle;
            for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
                SCOPED_TRACE(names[i].what);
                runAndSettle("app.presetLoad('" + ids[i] + "');");
                juce::StringArray found;
                collectMisfits("{ root: '#chrome' }", at + ", " + names[i].what, found);
                EXPECT_EQ(found.size(), 0) << found.joinIntoString("\n");

                const auto placed = evaluate(places);
                ASSERT_TRUE(placed.has_value());
                if (i == 0) {
                    firstPlaces = placed->toString();
                    // In screen pixels, as a press reports its place.
                    saveAsMiddle = evaluate("(function(){ const r = window.__realEditorCheck.app.clientBox("
                                            "document.getElementById('patch-save-as'));"
                                            " return (r.left + r.width / 2) + ', ' + (r.top + r.height / 2); })();")
                                       .value_or(juce::var("0, 0"))
                                       .toString();
                } else {
                    EXPECT_EQ(placed->toString(), firstPlaces) << "the row moved";
                }
                const auto stray = evaluate(strays);
                ASSERT_TRUE(stray.has_value());
                EXPECT_EQ(stray->toString(), "[]");
                EXPECT_EQ(evaluate(pressedAt(saveAsMiddle)).value_or(juce::var()).toString(), "SAVE AS");
                const auto chip = evaluate("JSON.stringify([document.getElementById('patch-chip-name').textContent,"
                                           " document.getElementById('patch-chip').title]);");
                ASSERT_TRUE(chip.has_value());
                const juce::var nameAndTitle = juce::JSON::parse(chip->toString());
                EXPECT_TRUE(nameAndTitle[1].toString().contains(nameAndTitle[0].toString()))
                    << "the chip's tooltip does not carry the whole name: " << chip->toString();
            }
            if (size.width == 1360 && percent == 100)
                keepPicture("real_editor_header_1360.png");
        }
    }
}


// Every shipped patch's name in the header's chip at the editor's standard window, as the host
// names the patch it holds (the chip then also shows the edited dot: what plays is not that
// patch), shows whole; and the five widest names, each loaded as a player loads it, show whole
// at every scale in the window it asks for and in the narrower windows (kScaleStops), wherever
// the chip's line of the title row lies. The instrument plays first, so the output meter
// beside the title row shows its rows, as it does once a player has heard a note.
TEST_F(TextFit, EveryShippedNameShowsWholeInTheHeader)
{
    openConsole();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(evaluate("window.__realEditorCheck.app.postToEngine({ type: 'noteOn', note: 60, vel: 0.8 }); true;")
                    .has_value());
    const auto meter = renderUntil("JSON.stringify({ rows: window.__realEditorCheck.app.meterGeometry().rows.length });",
                                   [](const juce::var& m) { return static_cast<int>(m["rows"]) == 2; });
    ASSERT_EQ(static_cast<int>(meter["rows"]), 2) << "the output meter shows no rows";
    // Shows each shipped patch's name (`how` puts the patch `entry` in the chip), or only
    // those of `ids` (a list, or null for all), and answers {count, out: the names not shown
    // whole, widest: the ids of the five widest names}. A name is whole when its width is
    // within a pixel of the chip's room, as the walk holds every text: WebKit rounds a zoomed
    // box's scroll width up and its client width down.
    const auto showEach = [this](const juce::String& how, const juce::String& ids) {
        return evaluate(
            "(function(){ const app = window.__realEditorCheck.app; const name = document.getElementById('patch-chip-name');"
            "  const wanted = " + ids + "; const presets = app.factoryBankDocument().presets"
            "    .filter((p) => wanted === null || wanted.includes(p.id));"
            "  const out = [], widths = [];"
            "  for (const entry of presets) { " + how + "; widths.push([entry.id, name.scrollWidth]);"
            "    if (name.textContent !== entry.name) out.push(entry.id + ' shows ' + name.textContent);"
            "    else if (name.scrollWidth > name.clientWidth + 1) out.push(entry.name + ': ' + name.scrollWidth + ' px in ' + name.clientWidth); }"
            "  const widest = widths.sort((a, b) => b[1] - a[1]).slice(0, 5).map((w) => w[0]);"
            "  return JSON.stringify({ count: presets.length, out, widest }); })();");
    };
    const auto expectWhole = [](const std::optional<juce::var>& shown, int atLeast) {
        if (!shown.has_value())
            return juce::var();
        const juce::var seen = juce::JSON::parse(shown->toString());
        EXPECT_GE(static_cast<int>(seen["count"]), atLeast);
        EXPECT_EQ(seen["out"].size(), 0) << juce::JSON::toString(seen["out"], true);
        return seen["widest"];
    };
    const Stop standard{ { 1360, 860 }, 100 };
    goTo(standard);
    if (HasFatalFailure())
        return;
    const juce::var widest = expectWhole(
        showEach("window.orvaneFromHost.patchIdentity({ id: entry.id, name: entry.name, edited: false })", "null"), 50);
    ASSERT_EQ(widest.size(), 5);
    atEachScaleStop([&](const Stop&) { expectWhole(showEach("app.presetLoad(entry.id)", juce::JSON::toString(widest, true)), 5); });
}
}  // namespace

}  // namespace text_fit_test

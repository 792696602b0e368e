// The player's gestures in the real window, through the display server's pointer and
// keyboard: dialogs closed every way a player closes them, each leaving the next press to
// land where it is aimed; the preset browser's Delete, its foot and its steps; and the
// modulator rails' motion bars as WebKit lays out their title rows.
#include "real_editor_fixture.h"

#include <iostream>

namespace real_editor_gestures_test {

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// A fixture of this file's own, so the test command runs it as a program of its own.
class GesturesInTheWindow : public PlayerInTheWindow {};

struct Closing {
    const char* name;
    const char* opener;   // pressed to open the dialog
    const char* openTest; // a script: is the dialog open?
    const char* closeKey; // a key that closes it, or null
    const char* closer;   // else a selector pressed to close it
    const char* tab;      // the page tab pressed next
};

constexpr const char* kAboutOpen =
    "(function(){ const o = document.getElementById('about-overlay');"
    "  return o !== null && !o.classList.contains('modal--hidden'); })();";
constexpr const char* kSettingsOpen =
    "(function(){ const m = document.getElementById('settings-modal');"
    "  return !m.hidden && m.getClientRects().length > 0; })();";

constexpr Closing kClosings[] = {
    { "the About screen closed with Escape", "#topbar .logo", kAboutOpen, "Escape", nullptr, "arp" },
    { "the About screen closed with its close button", "#topbar .logo", kAboutOpen, nullptr, "#about-close", "circuit" },
    { "Settings closed with Escape", "#settings-toggle", kSettingsOpen, "Escape", nullptr, "voice" },
};

TEST_F(GesturesInTheWindow, ThePressAfterADialogClosesLandsOnItsTab)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    openConsole();
    if (HasFatalFailure())
        return;

    const auto isTrue = [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); };
    for (const auto& c : kClosings) {
        SCOPED_TRACE(c.name);
        pressCentreOf(input, c.opener);
        ASSERT_TRUE(pollPage(c.openTest, isTrue).has_value()) << "the dialog did not open";
        if (c.closeKey != nullptr)
            input.tap(c.closeKey);
        else
            pressCentreOf(input, c.closer);
        ASSERT_TRUE(pollPage(juce::String("!") + c.openTest, isTrue).has_value()) << "the dialog did not close";

        // One press on the tab, and nothing else: the page must show that tab's page.
        pressCentreOf(input, juce::String("#page-tabs [data-page=\"") + c.tab + "\"]");
        const auto shown = pollPage("window.__realEditorCheck.app.pageState().activePage;",
                                    [&c](const juce::var& v) { return v.toString() == c.tab; });
        EXPECT_TRUE(shown.has_value()) << "the first press after closing did not reach the " << c.tab << " tab";
    }
}

}  // namespace

namespace {

// The preset browser in the real window over a folder holding 40 files it cannot read:
// with their details opened by a press, the list still shows a whole row whose Delete
// nothing covers; the first press asks (and the page knows the pointer is on the button,
// so the question stands while it stays), the second deletes the file. Then, over all
// banks, Down on the last row wraps to Init with Init's row on screen.
TEST_F(GesturesInTheWindow, TheBrowserKeepsDeleteInReachDeletesOnTheSecondPressAndStepsIntoView)
{
    orvane::RealInput input;
    ASSERT_TRUE(input.isAvailable()) << input.getProblem();
    const juce::File folder = scratch_.get().getChildFile("patches");
    ASSERT_TRUE(folder.createDirectory());
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(folder.getChildFile("broken-" + juce::String(i) + ".json").replaceWithText("not a patch"));
    openConsoleWithFolderListed();
    if (HasFatalFailure())
        return;
    const auto isTrue = [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); };

    ASSERT_TRUE(evaluate("(function(){ const app = window.__realEditorCheck.app;"
                         "  for (const [id, name] of [['pDel1', 'Doomed Bass'], ['pDel2', 'Kept Pad']]) {"
                         "    app.patchStore.write({ id, name, author: '', tags: [], category: '', teaches: '', factory: false,"
                         "      format: 12, values: { cutoff: 700 }, routes: [], basedOn: null, bank: '', factoryId: '' }); }"
                         "  app.presetStoreRequestList(); return true; })();")
                    .has_value());
    ASSERT_TRUE(pollPage("window.__realEditorCheck.app.presetRowById('pDel2') !== null;", isTrue).has_value());
    const auto doomedFile = [&folder]() {
        for (const auto& f : folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.json"))
            if (f.loadFileAsString().contains("\"pDel1\""))
                return f;
        return juce::File();
    };
    ASSERT_TRUE(doomedFile().existsAsFile());

    pressCentreOf(input, "#preset-open");
    ASSERT_TRUE(pollPage("document.querySelector('.preset-store-files summary') !== null;", isTrue).has_value());
    pressCentreOf(input, ".preset-bank-tab[data-bank=\"mine\"]");
    pressCentreOf(input, ".preset-store-files summary");
    ASSERT_TRUE(pollPage("document.querySelector('.preset-store-files').open"
                         " && document.querySelector('.preset-row[data-preset-id=\"pDel1\"]') !== null;",
                         isTrue)
                    .has_value())
        << "the refused files' details did not open";

    // Nothing covers the row's Delete or the foot's switch, and the row shows whole.
    const auto reach = evaluate(
        "(function(){ const list = document.querySelector('.preset-list').getBoundingClientRect();"
        "  const row = document.querySelector('.preset-row[data-preset-id=\"pDel1\"]').getBoundingClientRect();"
        "  const free = (el) => { const r = el.getBoundingClientRect();"
        "    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
        "    return hit !== null && (hit === el || el.contains(hit)); };"
        "  return JSON.stringify([row.top >= list.top && row.bottom <= list.bottom,"
        "    free(document.querySelector('.preset-row[data-preset-id=\"pDel1\"] .preset-row-delete')),"
        "    free(document.getElementById('preset-confirm-switch'))]); })();");
    EXPECT_EQ(reach.value_or(juce::var()).toString(), "[true,true,true]") << "[row whole, Delete free, switch free]";

    // Delete pressed twice with the pointer: asked, then deleted with its file.
    const juce::String del = ".preset-row[data-preset-id=\"pDel1\"] .preset-row-delete";
    pressCentreOf(input, del);
    const auto asked = pollPage("JSON.stringify([document.querySelector('" + juce::String(".preset-row[data-preset-id=\\\"pDel1\\\"] .preset-row-delete")
                                    + "').textContent, window.__realEditorCheck.app.deleteQuestionState()]);",
                                [](const juce::var& v) { return v.toString().startsWith("[\"Delete?\""); });
    ASSERT_TRUE(asked.has_value()) << "the first press did not ask";
    EXPECT_EQ(asked->toString(), "[\"Delete?\",{\"id\":\"pDel1\",\"pointerOn\":true,\"minimumPassed\":false}]");
    pressCentreOf(input, del);
    EXPECT_TRUE(pumpMessagesUntil([&] { return !doomedFile().existsAsFile(); }, kStepTimeoutMs)) << "the file was not deleted";
    EXPECT_TRUE(pollPage("window.__realEditorCheck.app.presetRowById('pDel1') === null"
                         " && window.__realEditorCheck.app.presetRowById('pDel2') !== null;",
                         isTrue)
                    .has_value());

    // All banks: the last row loaded from the list's end, then Down wraps to Init, on screen.
    pressCentreOf(input, ".preset-bank-tab:not([data-bank])");
    const auto lastId = evaluate("(function(){ const rows = window.__realEditorCheck.app.presetQuery();"
                                 "  return rows[rows.length - 1].id; })();")
                            .value_or(juce::var())
                            .toString();
    ASSERT_TRUE(lastId.isNotEmpty());
    // The list brought to its end by the page itself (the row the press is aimed at built).
    ASSERT_TRUE(pollPage("window.__realEditorCheck.app.scrollRowIntoView('" + lastId + "')"
                         " && document.querySelector('.preset-list').scrollTop > 0;",
                         isTrue)
                    .has_value());
    pressCentreOf(input, ".preset-row[data-preset-id=\"" + lastId + "\"] .preset-row-desc");
    ASSERT_TRUE(pollPage("window.__realEditorCheck.app.patchChipState().id === '" + lastId + "';", isTrue).has_value());
    pressCentreOf(input, ".preset-title");
    input.tap("Down");
    const auto stepped = pollPage(
        "(function(){ const list = document.querySelector('.preset-list').getBoundingClientRect();"
        "  const row = document.querySelector('.preset-row[data-loaded=\"1\"]'); if (!row) return 'none';"
        "  const r = row.getBoundingClientRect();"
        "  return row.dataset.presetId + (r.top >= list.top - 0.5 && r.bottom <= list.bottom + 0.5 ? ' in view' : ' out of view'); })();",
        [](const juce::var& v) { return v.toString().startsWith("factory:init"); });
    ASSERT_TRUE(stepped.has_value()) << "Down on the last row did not load Init";
    EXPECT_EQ(stepped->toString(), "factory:init in view");
}

}  // namespace

namespace {

// WebKit measures the title rows' text its own way: every modulator rail's motion bar is
// still a 22 x 3 px track at the right end of its title row, meeting nothing else there
// (a row that wraps otherwise in WebKit included).
TEST_F(GesturesInTheWindow, EveryMotionBarSitsAtTheRightOfItsTitleRowAndMeetsNothing)
{
    openConsole();
    if (HasFatalFailure())
        return;
    const auto bars = evaluate(
        "(function(){ const out = [];"
        "  for (const bar of document.querySelectorAll('.control-module > .module-head > .rail-motion')) {"
        "    const head = bar.parentElement; const b = bar.getBoundingClientRect(); const h = head.getBoundingClientRect();"
        "    const right = h.right;"
        "    const meets = [...head.children].some((el) => { if (el === bar) return false;"
        "      const r = el.getBoundingClientRect();"
        "      return r.width > 0 && r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom; });"
        "    if (Math.round(b.width) !== 22 || Math.round(b.height) !== 3 || Math.abs(b.right - right) > 1 || meets)"
        "      out.push(head.parentElement.className + ' ' + JSON.stringify([b.width, b.height, b.right, right, meets]));"
        "  }"
        "  return JSON.stringify([document.querySelectorAll('.rail-motion').length, out]); })();");
    ASSERT_TRUE(bars.has_value());
    const auto seen = juce::JSON::parse(bars->toString());
    EXPECT_GE(static_cast<int>(seen[0]), 10) << "the Voice page's modulator rails carry bars";
    EXPECT_EQ(juce::JSON::toString(seen[1], true), "[]") << "bars out of place";
}

}  // namespace

}  // namespace real_editor_gestures_test

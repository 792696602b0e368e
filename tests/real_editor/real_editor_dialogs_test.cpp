// Dialogs in the real window, closed the ways a player closes them, through the display
// server's pointer and keyboard: each way leaves the page ready for the next press, which
// lands on what it is aimed at (a page tab) the first time.
#include "real_editor_fixture.h"

#include <iostream>

using namespace realeditor;
using orvane::pumpMessagesUntil;

namespace {

// A fixture of this file's own, so the test command runs it as a program of its own.
class DialogsInTheWindow : public PlayerInTheWindow {};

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

TEST_F(DialogsInTheWindow, ThePressAfterADialogClosesLandsOnItsTab)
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

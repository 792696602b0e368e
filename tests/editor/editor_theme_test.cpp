// The page's theme kept on the native side: the theme the page reports is shown at once
// wherever the page has not drawn, and a new editor's window starts in it; a first run
// starts in the system's preference; a report of anything but "dark" or "light" changes
// nothing.
#include "editor_fixture.h"

#include "editor/PageTheme.h"
#include "webview/testing/ScratchFolder.h"

namespace editor_theme_test {

using namespace editortest;

namespace {

class EditorTheme : public EditorTest {
protected:
    void SetUp() override {
        // Where the web view keeps its storage, and so where the theme is remembered.
        ::setenv("XDG_DATA_HOME", scratch_.get().getFullPathName().toRawUTF8(), 1);
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
    }
    juce::Colour reopenedBackground() {
        editor.reset();
        editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
        return page.getOptions()->getBackgroundColour();
    }
    juce::Colour shown() const { return editor->getWebView()->getBackgroundColour(); }

    orvane::ScratchFolder scratch_{"orvane-editor-theme"};
};

const juce::Colour kDark = orvane::pageBackground(orvane::PageTheme::dark);
const juce::Colour kLight = orvane::pageBackground(orvane::PageTheme::light);

TEST_F(EditorTheme, TheReportedThemeIsShownNowAndByTheNextEditorFromItsFirstFrame) {
    const juce::Colour system = juce::Desktop::getInstance().isDarkModeActive() ? kDark : kLight;
    EXPECT_EQ(page.getOptions()->getBackgroundColour(), system) << "a first run follows the system";
    EXPECT_EQ(shown(), system);

    for (const auto& [theme, colour] : {std::pair{"light", kLight}, std::pair{"dark", kDark}}) {
        SCOPED_TRACE(theme);
        event(juce::String(R"({"type":"theme","theme":")") + theme + "\"}");
        EXPECT_EQ(shown(), colour);
        EXPECT_EQ(reopenedBackground(), colour);
    }

    // Anything else is not a theme: the window keeps the one it has, and so does the next.
    for (const char* hostile : {R"({"type":"theme","theme":"light "})", R"({"type":"theme","theme":"blue"})",
                                R"({"type":"theme","theme":1})", R"({"type":"theme"})", R"({"type":"theme","theme":null})"}) {
        SCOPED_TRACE(hostile);
        event(hostile);
        EXPECT_EQ(shown(), kDark);
        EXPECT_EQ(reopenedBackground(), kDark);
    }
}

}  // namespace

}  // namespace editor_theme_test

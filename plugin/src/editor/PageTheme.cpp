#include "editor/PageTheme.h"

#include "patches/PatchFileWriter.h"

namespace orvane {

namespace {

constexpr const char* kThemeFileName = "page-theme";

const char* nameOf(PageTheme theme) {
    return theme == PageTheme::light ? "light" : "dark";
}

}  // namespace

std::optional<PageTheme> pageThemeNamed(const juce::String& name) {
    if (name == "dark")
        return PageTheme::dark;
    if (name == "light")
        return PageTheme::light;
    return std::nullopt;
}

juce::Colour pageBackground(PageTheme theme) {
    return theme == PageTheme::light ? juce::Colour(0xffeef3f5) : juce::Colour(0xff080c11);
}

PageTheme rememberedPageTheme(const juce::File& folder) {
    const auto file = folder.getChildFile(kThemeFileName);
    if (file.existsAsFile())
        if (const auto theme = pageThemeNamed(file.loadFileAsString().trim()))
            return *theme;
    return juce::Desktop::getInstance().isDarkModeActive() ? PageTheme::dark : PageTheme::light;
}

void rememberPageTheme(const juce::File& folder, PageTheme theme) {
    const auto file = folder.getChildFile(kThemeFileName);
    if (file.existsAsFile() && file.loadFileAsString().trim() == nameOf(theme))
        return;
    // Written whole or not at all, as every file of the plug-in: a cut file on a full
    // disk would read as no theme. A failure keeps the theme remembered before.
    if (folder.createDirectory().wasOk())
        writeFileAtomically(file, nameOf(theme));
}

}  // namespace orvane

// PageTheme: the page's colour theme as the native side keeps it, so that a new editor's
// window shows the page's own background from its first frame, before the helper, WebKit
// and the page have started (else the window showed the framework's black, the toolkit's
// off-white and the web view's white on the way).
//
// The theme is the page's preference, kept in the web view's local storage, which the
// native side cannot read. So the page reports every theme it applies (the page event
// {"type": "theme", "theme": "dark" | "light"}), and the editor writes it to a small file
// beside that storage (the web view's user-data folder, which is per host application as
// the storage is). Without a remembered theme (a first run) the system's light or dark
// preference decides, as the page's own first choice does.
//
// Message thread; reading and writing the file costs one small file access.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvane {

enum class PageTheme { dark, light };

// "dark" or "light"; nothing for any other text.
std::optional<PageTheme> pageThemeNamed(const juce::String& name);

// The page's background behind everything it draws (its deepest layer, --bg-0).
juce::Colour pageBackground(PageTheme theme);

// The theme remembered in `folder`, else the system's preference.
PageTheme rememberedPageTheme(const juce::File& folder);

// Remembers the theme in `folder` (written only when it changed). A folder that cannot be
// written loses nothing but the next start's first frames.
void rememberPageTheme(const juce::File& folder, PageTheme theme);

}  // namespace orvane

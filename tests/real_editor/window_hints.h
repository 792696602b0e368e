// The size hints a window carries for the window manager (WM_NORMAL_HINTS), read from the
// display server through a connection of the test's own. Kept apart from the tests because
// Xlib's headers and the framework's do not mix in one file.
#pragma once

#include <optional>

namespace realeditor {

struct WindowSizeHints {
    bool hasMinimum = false, hasMaximum = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// The hints of the X window `window` (a native window handle), or nothing when the display
// cannot be opened or the window carries none.
std::optional<WindowSizeHints> readWindowSizeHints(void* window);

}  // namespace realeditor

// WindowManagerHints: the minimum and maximum size of a top-level X window as the window
// manager reads them (the window's WM_NORMAL_HINTS).
//
// The framework writes those hints from a window's constrainer, and then, in the same move or
// resize, writes them again with the window's size and position alone, so a window manager
// never sees the limits of a window the framework moved or resized. This object keeps the
// limits in the hints: it writes them, watches the window's properties through a display
// connection of its own, and writes them again (keeping what else the hints say) whenever
// another writer has replaced them.
//
// Message thread only (the connection is read from the message loop). Kept apart from the
// framework's GUI headers, which do not mix with Xlib's.
#pragma once

namespace orvane {

class WindowManagerHints {
public:
    struct Limits {
        int minWidth, minHeight, maxWidth, maxHeight;
    };

    WindowManagerHints() = default;
    ~WindowManagerHints();
    WindowManagerHints(const WindowManagerHints&) = delete;
    WindowManagerHints& operator=(const WindowManagerHints&) = delete;

    // Keeps `limits` (the window's own pixels, without a frame the window manager adds) in
    // the hints of the X window `nativeWindow` from now on, in place of any window kept
    // before. False when there is no display.
    bool keep(void* nativeWindow, Limits limits);
    // Forgets the window (sends nothing to it: it may be gone already).
    void stop();

private:
    void readEvents();
    void writeUnlessHeld();

    void* display_ = nullptr;  // an X Display*
    bool displayTried_ = false;
    unsigned long window_ = 0;  // an X Window, 0 for none
    Limits limits_{};
};

}  // namespace orvane

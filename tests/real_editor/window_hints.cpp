/*
 * Asks the X server for a window's normal size hints over a connection opened and closed within
 * the call, then copies them into a struct free of Xlib types.
 */
#include "window_hints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace realeditor {

std::optional<WindowSizeHints> readWindowSizeHints(void* window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    XSizeHints hints{};
    long supplied = 0;
    const Status got = XGetWMNormalHints(display, static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window)), &hints, &supplied);
    XCloseDisplay(display);
    if (got == 0) return std::nullopt;
    WindowSizeHints read;
    // The flags mark which fields the client set, so check them before using the sizes.
    read.hasMinimum = (hints.flags & PMinSize) != 0;
    read.hasMaximum = (hints.flags & PMaxSize) != 0;
    read.minWidth = hints.min_width;
    read.minHeight = hints.min_height;
    read.maxWidth = hints.max_width;
    read.maxHeight = hints.max_height;
    return read;
}

}  // namespace realeditor

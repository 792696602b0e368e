/*
 * Holds a minimum and maximum size in the WM_NORMAL_HINTS of one X window. keep() opens a private
 * display connection on first use, selects the window's events and writes the limits; from then on
 * the message loop calls readEvents(), and a change of the hints by another writer leads to
 * writeUnlessHeld(). That method reads before it writes, so the event raised by its own write
 * finds the limits held and the exchange ends there.
 */
#include "editor/WindowManagerHints.h"

// The framework's event loop first: Xlib's macros would break its declarations.
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace orvane {

namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

WindowManagerHints::~WindowManagerHints() {
    if (display_ == nullptr) return;
    // Must come before the connection is closed: the callback captures `this`, and the descriptor
    // number is read from the open connection.
    juce::LinuxEventLoop::unregisterFdCallback(ConnectionNumber(asDisplay(display_)));
    // Closing the connection also ends what it selected on the window; nothing is sent to a
    // window that may be gone.
    XCloseDisplay(asDisplay(display_));
}

bool WindowManagerHints::keep(void* nativeWindow, Limits limits) {
    // Tried once per object: after a failed open, later calls return false without trying again.
    if (!displayTried_) {
        displayTried_ = true;
        display_ = XOpenDisplay(nullptr);
        if (display_ != nullptr)
            juce::LinuxEventLoop::registerFdCallback(ConnectionNumber(asDisplay(display_)), [this](int) { readEvents(); });
    }
    if (display_ == nullptr || nativeWindow == nullptr) return false;
    auto* display = asDisplay(display_);
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindow));
    if (window != window_) {
        window_ = window;
        // X keeps an event mask per client, so this leaves the framework's own selection on the
        // window as it is. StructureNotifyMask is what brings DestroyNotify.
        XSelectInput(display, window_, PropertyChangeMask | StructureNotifyMask);
    }
    limits_ = limits;
    writeUnlessHeld();
    return true;
}

// Later events no longer match, while the connection stays open for the next keep().
void WindowManagerHints::stop() { window_ = 0; }

void WindowManagerHints::readEvents() {
    auto* display = asDisplay(display_);
    bool replaced = false;
    // The queue is emptied before anything is written, so several changes in one batch cost one
    // write, and a window destroyed later in the batch is not written to.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) window_ = 0;
        if (event.type == PropertyNotify && event.xproperty.window == window_ && event.xproperty.atom == XA_WM_NORMAL_HINTS)
            replaced = true;
    }
    if (replaced && window_ != 0) writeUnlessHeld();
}

void WindowManagerHints::writeUnlessHeld() {
    auto* display = asDisplay(display_);
    XSizeHints hints{};
    long supplied = 0;
    // The window has no such hints yet: with the flags cleared, just the two limits set below
    // count as given.
    if (XGetWMNormalHints(display, window_, &hints, &supplied) == 0) hints.flags = 0;
    const bool held = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 && hints.min_width == limits_.minWidth
                      && hints.min_height == limits_.minHeight && hints.max_width == limits_.maxWidth
                      && hints.max_height == limits_.maxHeight;
    if (held) return;
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = limits_.minWidth;
    hints.min_height = limits_.minHeight;
    hints.max_width = limits_.maxWidth;
    hints.max_height = limits_.maxHeight;
    // The other fields go back as they were read. The flush sends the request now instead of
    // leaving it in Xlib's buffer.
    XSetWMNormalHints(display, window_, &hints);
    XFlush(display);
}

}  // namespace orvane

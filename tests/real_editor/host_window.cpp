/*
 * Keeps two nested X windows on one private display connection, the outer one taller than the
 * inner by the toolbar. The constructor either opens the connection and makes both windows or
 * leaves the display null, and the members that use the windows then do nothing or answer with an
 * empty value. Changes end with a sync, so the server has handled them before the call returns.
 */
#include "host_window.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace realeditor {

namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

PixelSize sizeOf(Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    // A null display, or a query the server refuses, gives 0 x 0.
    if (display == nullptr || XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

}  // namespace

HostWindow::HostWindow(int toolbarHeight, PixelSize content) : toolbarHeight_(toolbarHeight)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    display_ = display;
    const int screen = DefaultScreen(display);
    top_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(content.width),
                               static_cast<unsigned>(content.height + toolbarHeight), 0, 0, 0x3c3c3c);
    content_ = XCreateSimpleWindow(display, top_, 0, toolbarHeight, static_cast<unsigned>(content.width),
                                   static_cast<unsigned>(content.height), 0, 0, 0x000000);
    // A mapped child stays unseen until its parent is mapped, so the two windows appear together.
    XMapWindow(display, content_);
    XMapWindow(display, top_);
    XSync(display, False);
}

HostWindow::~HostWindow()
{
    if (display_ == nullptr)
        return;
    // Destroying the outer window destroys its subwindows too, so content_ needs no call of its
    // own.
    XDestroyWindow(asDisplay(display_), top_);
    XCloseDisplay(asDisplay(display_));
}

// The pointer carries the window's id as its value and must not be dereferenced; it is null when
// no display opened.
void* HostWindow::viewParent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(content_)); }

void HostWindow::setContentSize(PixelSize content)
{
    if (display_ == nullptr)
        return;
    auto* display = asDisplay(display_);
    // With a 34 pixel toolbar, content of 1360 x 860 makes the outer window 1360 x 894.
    XResizeWindow(display, top_, static_cast<unsigned>(content.width), static_cast<unsigned>(content.height + toolbarHeight_));
    XResizeWindow(display, content_, static_cast<unsigned>(content.width), static_cast<unsigned>(content.height));
    XSync(display, False);
}

void HostWindow::hide()
{
    if (display_ == nullptr)
        return;
    XUnmapWindow(asDisplay(display_), top_);
    XSync(asDisplay(display_), False);
}

void HostWindow::show()
{
    if (display_ == nullptr)
        return;
    XMapWindow(asDisplay(display_), top_);
    XSync(asDisplay(display_), False);
}

bool HostWindow::isShown() const
{
    XWindowAttributes attributes{};
    return display_ != nullptr && XGetWindowAttributes(asDisplay(display_), top_, &attributes) != 0
           && attributes.map_state == IsViewable;
}

PixelSize HostWindow::outerSize() const { return sizeOf(asDisplay(display_), top_); }

PixelSize HostWindow::contentSize() const { return sizeOf(asDisplay(display_), content_); }

PixelSize HostWindow::screenSize()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen(display);
    const PixelSize size{ DisplayWidth(display, screen), DisplayHeight(display, screen) };
    XCloseDisplay(display);
    return size;
}

}  // namespace realeditor

#include "webview/testing/RealInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace orvane {

namespace {

Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// Whether a window names itself a tooltip in its window type (as the
// toolkits' tooltip windows do).
bool isTooltip(Display* d, Window w)
{
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltip = XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, type, 0, 16, False, XA_ATOM, &actualType, &format, &items, &after, &data) != Success)
        return false;
    bool found = false;
    if (data != nullptr && actualType == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i)
            found = found || atoms[i] == tooltip;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

// The popups and tooltips belong to other clients (the web view's helper), and
// one can be destroyed between the tree query that lists it and the reads of
// its attributes. That BadWindow is the probe's own race, not an error of the
// editor: while the probe runs, such errors on its own connection are dropped
// and every other error goes to the handler that was in place.
Display* probeDisplay = nullptr;
XErrorHandler outerHandler = nullptr;

int dropVanishedWindows(Display* d, XErrorEvent* event)
{
    if (d == probeDisplay && (event->error_code == BadWindow || event->error_code == BadDrawable))
        return 0;
    return outerHandler != nullptr ? outerHandler(d, event) : 0;
}

}  // namespace

RealInput::RealInput()
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        problem_ = "no X display to drive";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        problem_ = "the X display has no XTEST extension";
        return;
    }
    display_ = display;
}

RealInput::~RealInput()
{
    if (display_ != nullptr)
        XCloseDisplay(dpy(display_));
}

void RealInput::sync() const
{
    XSync(dpy(display_), False);
}

void RealInput::moveTo(juce::Point<int> screen)
{
    if (display_ == nullptr)
        return;
    XTestFakeMotionEvent(dpy(display_), -1, screen.x, screen.y, CurrentTime);
    sync();
}

void RealInput::press(int button)
{
    if (display_ == nullptr)
        return;
    XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), True, CurrentTime);
    sync();
}

void RealInput::release(int button)
{
    if (display_ == nullptr)
        return;
    XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void RealInput::tap(const char* key, const std::vector<const char*>& modifiers)
{
    if (display_ == nullptr)
        return;
    auto* d = dpy(display_);
    auto code = [d](const char* name) { return XKeysymToKeycode(d, XStringToKeysym(name)); };
    for (const char* m : modifiers)
        XTestFakeKeyEvent(d, code(m), True, CurrentTime);
    XTestFakeKeyEvent(d, code(key), True, CurrentTime);
    XTestFakeKeyEvent(d, code(key), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(d, code(*it), False, CurrentTime);
    sync();
}

std::vector<juce::Rectangle<int>> RealInput::mappedPopups(Tooltips tooltips) const
{
    std::vector<juce::Rectangle<int>> found;
    if (display_ == nullptr)
        return found;
    auto* d = dpy(display_);
    sync();
    probeDisplay = d;
    outerHandler = XSetErrorHandler(dropVanishedWindows);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        count = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0)
            continue;
        if (a.map_state != IsViewable || !a.override_redirect || a.width <= 1 || a.height <= 1)
            continue;
        if (tooltips == Tooltips::Left && isTooltip(d, children[i]))
            continue;
        found.emplace_back(a.x, a.y, a.width, a.height);
    }
    if (children != nullptr)
        XFree(children);
    XSync(d, False);
    XSetErrorHandler(outerHandler);
    probeDisplay = nullptr;
    return found;
}

}  // namespace orvane

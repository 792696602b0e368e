#include "webview/testing/RealInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace orvane {

namespace {

Display* dpy(void* display)
{
    return static_cast<Display*>(display);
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

std::vector<juce::Rectangle<int>> RealInput::mappedPopups() const
{
    std::vector<juce::Rectangle<int>> found;
    if (display_ == nullptr)
        return found;
    auto* d = dpy(display_);
    sync();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0)
            continue;
        if (a.map_state == IsViewable && a.override_redirect && a.width > 1 && a.height > 1)
            found.emplace_back(a.x, a.y, a.width, a.height);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

}  // namespace orvane

/*
 * Finds and manipulates the framework's windows from outside, over Xlib. Both entry points open a
 * connection of their own, closed on return, so they share no state: the window id that the search
 * returns is what a caller passes to the resize. Order matters in the second one, which has the
 * resize carried out before it sends the close request.
 */
#include "embedded_window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace realeditor {

namespace {

// unique_ptr skips its deleter for null, so a failed XOpenDisplay never reaches XCloseDisplay.
struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

::Window asWindow(void* handle) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle)); }

// The children of `window`, in the server's stacking order.
template <typename Visit>
void forEachChild(Display* display, ::Window window, Visit visit)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned i = 0; i < count; ++i)
        visit(children[i]);
    // Xlib allocates the list, and leaves it null for a window without children.
    if (children != nullptr)
        XFree(children);
}

}  // namespace

unsigned long findEmbeddedWindow(void* topWindow)
{
    const Connection display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return 0;
    ::Window found = 0;
    int count = 0;
    forEachChild(display.get(), asWindow(topWindow), [&](::Window child) {
        forEachChild(display.get(), child, [&](::Window grandchild) {
            found = grandchild;
            ++count;
        });
    });
    // An ambiguous tree counts as not found: two children with one grandchild each give a count of
    // 2, hence 0.
    return count == 1 ? found : 0;
}

bool resizeThenAskToClose(unsigned long embedded, int width, int height, void* topWindow)
{
    const Connection display(XOpenDisplay(nullptr));
    if (display == nullptr)
        return false;
    auto hasSize = [&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display.get(), embedded, &attributes) != 0 && attributes.width == width
               && attributes.height == height;
    };
    // A size the window already has would be no change, and bring no ConfigureNotify.
    if (hasSize())
        return false;
    XResizeWindow(display.get(), embedded, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The query waits for a reply, so the server has processed the buffered resize by then.
    const bool resized = hasSize();

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = asWindow(topWindow);
    close.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, through `l`.
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // Sent to the window's owner, the framework's connection.
    const bool sent = XSendEvent(display.get(), asWindow(topWindow), False, NoEventMask, &close) != 0;
    // XSendEvent only buffers its request; this flushes it and waits until the server has
    // processed it.
    XSync(display.get(), False);
    return resized && sent;
}

}  // namespace realeditor

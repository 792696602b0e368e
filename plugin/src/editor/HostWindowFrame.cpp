#include "editor/HostWindowFrame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace orvane {

namespace {

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

bool outerSize(Display* display, ::Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    width = attributes.width + 2 * attributes.border_width;
    height = attributes.height + 2 * attributes.border_width;
    return true;
}

// The frame a window manager declares for `window` (left, right, top, bottom), if any.
void addFrameExtents(Display* display, ::Window window, int& width, int& height) {
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == None) return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
        const auto* sides = reinterpret_cast<const long*>(data);
        width += static_cast<int>(sides[0] + sides[1]);
        height += static_cast<int>(sides[2] + sides[3]);
    }
    if (data != nullptr) XFree(data);
}

// A window manager marks the top-level windows of its clients with WM_STATE; its own frame
// windows around them are no host's.
bool isClientTopLevel(Display* display, ::Window window) {
    const Atom state = XInternAtom(display, "WM_STATE", True);
    if (state == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool marked = XGetWindowProperty(display, window, state, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                           &after, &data) == Success
                        && type != None;
    if (data != nullptr) XFree(data);
    return marked;
}

}  // namespace

HostFrame hostFrameAround(void* nativeWindow) {
    HostFrame frame;
    if (nativeWindow == nullptr) return frame;
    const DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (display == nullptr) return frame;
    const auto own = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindow));

    // Up the tree to the window just below the root, noting the window the editor's lies in.
    ::Window top = own, holder = 0;
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display.get(), top, &root, &parent, &children, &count) == 0) return frame;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) break;
        if (holder == 0) holder = parent;
        top = parent;
    }
    if (top == own || isClientTopLevel(display.get(), own)) return frame;

    // Measured from the window the host gave the view, not from the editor's own: the two
    // differ while the host's window has not yet followed the editor's size (a window opened
    // at another size, the editor just gone to its minimum), and what the host's window
    // leaves over around a smaller editor is room of the editor's, not the host's furniture.
    // A host that holds the editor's window in its outermost one itself: from the editor's.
    const ::Window inner = holder == top ? own : holder;
    int innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0;
    if (!outerSize(display.get(), inner, innerWidth, innerHeight) || !outerSize(display.get(), top, outerWidth, outerHeight))
        return frame;
    addFrameExtents(display.get(), top, outerWidth, outerHeight);
    frame.embedded = true;
    frame.width = std::max(0, outerWidth - innerWidth);
    frame.height = std::max(0, outerHeight - innerHeight);
    return frame;
}

}  // namespace orvane

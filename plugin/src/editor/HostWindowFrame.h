// HostWindowFrame: what a host puts around an editor whose window it holds, read from the X
// server. A plug-in's editor lives in an X window the host made a child of its own window,
// which may add a toolbar, a title bar of the window manager, borders... none of which the
// framework knows of. The host's outermost window (the child of the root window the editor's
// window lies under, with the frame a window manager that draws it without reparenting
// declares in _NET_FRAME_EXTENTS) less the window the host gave the editor's (the one the
// editor's window lies in; the editor's own when that is the outermost) is what the host adds,
// whatever size the editor has in it. A window the window manager marks as a client's
// top-level one (WM_STATE) is no embedded one, even inside the manager's frame.
//
// Message thread only. Kept apart from the framework's GUI headers, which do not mix with
// Xlib's.
#pragma once

namespace orvane {

struct HostFrame {
    // The window lies inside a window of another program (or of this one) rather than
    // directly under the root window.
    bool embedded = false;
    // What the outermost window adds across and down, in the display's pixels.
    int width = 0, height = 0;
};

// The frame around the X window `nativeWindow`; not embedded (and nothing added) when the
// window is a top-level one, or the display or the window cannot be read.
HostFrame hostFrameAround(void* nativeWindow);

}  // namespace orvane

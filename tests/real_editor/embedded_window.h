// The web view's embedded window inside an editor's top-level window, and what a test asks of
// the display server about it, through a connection of the test's own (kept apart from the
// tests because Xlib's headers and the framework's do not mix in one file).
#pragma once

namespace realeditor {

// The window embedded two levels below the top-level window `topWindow` (a native window
// handle): the framework's embedding keeps a window of its own between the top-level window and
// the window it embeds. 0 when there is not exactly one such window, or no display.
unsigned long findEmbeddedWindow(void* topWindow);

// Resizes `embedded` to `width` x `height` (its embedder hears of it as a ConfigureNotify), then
// asks `topWindow` to close as a window manager does (WM_DELETE_WINDOW), and waits until the
// server has handled both: the framework's connection then holds the two events in that order.
// False when the display cannot be opened, or the window had that size already or did not take it.
bool resizeThenAskToClose(unsigned long embedded, int width, int height, void* topWindow);

}  // namespace realeditor

// WindowFit: the editor's window as the screen and the window around the editor allow it.
//
// - A size the page asks for (its console scale's window) is kept within the editor's limits
//   and within the usable area of the screen the editor's window is on, less the window's
//   frame and whatever the window draws around the editor (a title bar, a notice). For an
//   editor inside a host's window that is what the host's outermost window adds around the
//   editor's own (its toolbar, the window manager's title bar: see HostWindowFrame), read from
//   the X server. A screen smaller than the minimum leaves the minimum. A window the editor's
//   own program made (a ResizableWindow, as the Standalone program's) is also moved back onto
//   that area when the new size leaves part of it off the screen; a host's window is the
//   host's to place.
// - An editor taken into a host's window starts there at its minimum size and asks for the
//   size it had once the host has taken it in (the editor opens at 1360 x 860, so that is its
//   size in every host window, however the host's window was sized when it opened). A host
//   learns the plug-in view's size when it attaches the view, and some take that size as the
//   least their window may have (the toolkit's size request of the window part the view lives
//   in, in Ardour): attached at its minimum, the editor's window can be made as small as the
//   editor allows, by the player and by the page's smaller scales. The size it then asks for
//   is kept within the screen too, less what the host draws around its view.
// - A ResizableWindow holding the editor carries the editor's limits, its furniture added, in
//   its constrainer and in the window manager's size hints (written again after every move or
//   resize: see WindowManagerHints), so the window manager offers no size outside them. (A
//   host learns them from the editor's own constrainer.)
// - The web view covers the part of the editor its window shows: a window forced below the
//   editor's minimum shows the page whole, smaller, instead of cutting off its right and
//   bottom edges (the page then shrinks the console to fit).
//
// Message thread only.
#pragma once

#include "editor/WindowManagerHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvane {

struct WindowLimits {
    int minWidth, minHeight, maxWidth, maxHeight;
};

// `width` x `height` within the limits, then within `room` (the screen's room for the editor;
// an empty room is no screen and limits nothing), never below the minimum.
juce::Point<int> windowSizeWithin(int width, int height, const WindowLimits& limits, juce::Rectangle<int> room);

class EditorWindowFit : private juce::ComponentListener, private juce::AsyncUpdater {
public:
    // Follows `editor` and its top-level window from now on; `view` is the editor's child
    // that shows the page.
    EditorWindowFit(juce::Component& editor, juce::Component& view, WindowLimits limits);
    ~EditorWindowFit() override;
    EditorWindowFit(const EditorWindowFit&) = delete;
    EditorWindowFit& operator=(const EditorWindowFit&) = delete;

    // Resizes the editor to the size the page asked for, within its limits and the screen.
    void resizeEditor(int width, int height);
    // The room the screen leaves the editor (see the top of this file); empty while the
    // editor's window is on no screen.
    juce::Rectangle<int> screenRoom() const;
    // Puts the view over the part of the editor its window shows.
    void fitView();

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentBeingDeleted(juce::Component&) override;

    // Asks for the size the editor had before a host took it in at its minimum, whatever size
    // the host has given it since.
    void handleAsyncUpdate() override;

    void followTopLevel();
    // A host's window has just taken the editor in: the editor goes to its minimum until the
    // host has read that size.
    void attachAtMinimum();
    // What the top-level window draws around the editor, in pixels across and down.
    juce::Point<int> furniture() const;
    // What a host's window adds around the top-level window it holds (an embedded one), in
    // the editor's pixels; nothing for a window of the editor's own program.
    std::optional<juce::Point<int>> hostFrame() const;
    void carryLimits();
    void keepOnScreen();

    juce::Component& editor_;
    juce::Component& view_;
    const WindowLimits limits_;
    juce::Component* topLevel_ = nullptr;
    WindowManagerHints hints_;
    // The size to ask for once a host has taken the editor in at its minimum.
    std::optional<juce::Point<int>> sizeAfterAttach_;
    bool attachedInHost_ = false;
};

}  // namespace orvane

// A host's window for a plug-in's view, as a desktop host makes one: a top-level X window
// with a toolbar strip across its top and, below it, the window part the plug-in's view is
// embedded in. Made through a display connection of the test's own, kept apart from the
// tests because Xlib's headers and the framework's do not mix in one file.
#pragma once

namespace realeditor {

struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize& other) const { return width == other.width && height == other.height; }
};

class HostWindow {
public:
    // A window of `content` below a toolbar `toolbarHeight` pixels high, at the screen's
    // top left, shown.
    HostWindow(int toolbarHeight, PixelSize content);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // The X window the view is embedded in (a native window handle).
    void* viewParent() const;
    // Resizes the window so that its view part is `content`, the toolbar kept.
    void setContentSize(PixelSize content);
    // Takes the window off the screen and puts it back, as it was (the view part and what is
    // embedded in it kept).
    void hide();
    void show();
    bool isShown() const;
    // The sizes the display server holds for the whole window and for its view part.
    PixelSize outerSize() const;
    PixelSize contentSize() const;

    // The default screen's size.
    static PixelSize screenSize();

private:
    void* display_ = nullptr;  // an X Display*
    unsigned long top_ = 0, content_ = 0;
    int toolbarHeight_ = 0;
};

}  // namespace realeditor

// RealInput: the pointer and keyboard of the X display, driven as a player
// drives them (through the XTEST extension, so the events reach whatever
// window is under the pointer or has the focus, the web view's helper
// included), and a look at the top-level windows other programs open on the
// display (a menu, a tooltip). For tests of the real editor in a window.
//
// Each call flushes its events to the server and waits until the server has
// handled them, so they are queued for their windows in order before it
// returns; when the receiving program acts on them is the test's to wait for.
// Message thread, after TestDisplay::get().
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane {

class RealInput {
public:
    RealInput();
    ~RealInput();
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    // False (with the reason) when the display or its XTEST extension is missing.
    bool isAvailable() const { return display_ != nullptr; }
    const juce::String& getProblem() const { return problem_; }

    // Screen coordinates, in pixels.
    void moveTo(juce::Point<int> screen);
    // Buttons: 1 primary, 2 middle, 3 secondary.
    void press(int button);
    void release(int button);
    // A key by its X keysym name ("z", "Escape", "F5"), with modifier keysym
    // names held around it ("Control_L", "Shift_L", "Alt_L").
    void tap(const char* key, const std::vector<const char*>& modifiers = {});

    // The mapped top-level windows that bypass the window manager (menus,
    // tooltips, drop-downs), with their screen bounds; without the tooltips
    // (the windows that call themselves one) when asked.
    enum class Tooltips { Included, Left };
    std::vector<juce::Rectangle<int>> mappedPopups(Tooltips tooltips = Tooltips::Included) const;

private:
    void sync() const;

    void* display_ = nullptr;  // an X Display*, the test's own connection
    juce::String problem_;
};

}  // namespace orvane

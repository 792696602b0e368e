// ScreenCapture: what the X display shows in a rectangle of the screen, as an
// image, and written as a PNG file. For tests that keep a picture of a real
// window for people to look at (nothing asserts on pixels). The rectangle is
// clipped to the screen; the embedded windows of other processes (the web
// view's) are captured as drawn. Message thread, after TestDisplay::get().
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane {

// The screen's pixels inside `area`; a null image when the display cannot be
// read or the area lies off the screen.
juce::Image captureScreenArea(juce::Rectangle<int> area);

// Captures `area` and writes it to `file` as a PNG (through a sibling
// temporary file, moved into place). False when nothing could be written.
bool writeScreenPng(juce::Rectangle<int> area, const juce::File& file);

}  // namespace orvane

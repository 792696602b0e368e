// ScreenCapture: what the X display shows in a rectangle of the screen, as an
// image, written as a PNG file for people to look at, or as the colours of a grid of
// points for a test that follows what a window shows over time. The rectangle is
// clipped to the screen; the embedded windows of other processes (the web view's) are
// captured as drawn. Message thread, after TestDisplay::get().
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane {

// The screen's pixels inside `area`; a null image when the display cannot be
// read or the area lies off the screen.
juce::Image captureScreenArea(juce::Rectangle<int> area);

// The screen's colours at `columns` x `rows` points spread evenly over `area` (row by
// row, each point at the middle of its cell), read one screen row at a time so that a
// test can sample a window many times a second, all from one moment of the screen (the
// server serves no other client meanwhile); empty when the display cannot be read or a
// point lies off the screen.
std::vector<juce::Colour> sampleScreenGrid(juce::Rectangle<int> area, int columns, int rows);

// Captures `area` and writes it to `file` as a PNG (through a sibling
// temporary file, moved into place). False when nothing could be written.
bool writeScreenPng(juce::Rectangle<int> area, const juce::File& file);

}  // namespace orvane

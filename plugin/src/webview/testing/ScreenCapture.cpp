#include "webview/testing/ScreenCapture.h"

#include "webview/testing/TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace orvane {

namespace {

// XDestroyImage is a macro, so it cannot be named as a deleter.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayHandle openTestDisplay()
{
    const auto& display = TestDisplay::get();
    if (!display.isAvailable())
        return { nullptr, &XCloseDisplay };
    return { XOpenDisplay(display.getName().toRawUTF8()), &XCloseDisplay };
}

juce::Rectangle<int> screenBounds(Display* x)
{
    const int screen = DefaultScreen(x);
    return { 0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen) };
}

// The screen's pixels in `area` (inside the screen), or null.
std::unique_ptr<XImage, ImageDeleter> grab(Display* x, juce::Rectangle<int> area)
{
    return std::unique_ptr<XImage, ImageDeleter>(
        XGetImage(x, RootWindow(x, DefaultScreen(x)), area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                  static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap));
}

juce::Colour colourAt(XImage* shot, int px, int y)
{
    const unsigned long p = XGetPixel(shot, px, y);
    const auto channel = [p](unsigned long mask) {
        if (mask == 0)
            return static_cast<juce::uint8>(0);
        int shift = 0;
        while (((mask >> shift) & 1UL) == 0)
            ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<juce::uint8>((((p & mask) >> shift) * 255UL) / max);
    };
    return { channel(shot->red_mask), channel(shot->green_mask), channel(shot->blue_mask) };
}

}  // namespace

juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    const auto x = openTestDisplay();
    if (x == nullptr)
        return {};
    const auto clipped = area.getIntersection(screenBounds(x.get()));
    if (clipped.isEmpty())
        return {};

    XSync(x.get(), False);
    const auto shot = grab(x.get(), clipped);
    if (shot == nullptr)
        return {};

    juce::Image image(juce::Image::RGB, clipped.getWidth(), clipped.getHeight(), false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < clipped.getHeight(); ++y)
        for (int px = 0; px < clipped.getWidth(); ++px)
            pixels.setPixelColour(px, y, colourAt(shot.get(), px, y));
    return image;
}

std::vector<juce::Colour> sampleScreenGrid(juce::Rectangle<int> area, int columns, int rows)
{
    // One display connection for the sampler's life: opening one per sample would cost more
    // than the sample.
    static DisplayHandle x = openTestDisplay();
    if (x == nullptr || columns <= 0 || rows <= 0 || area.isEmpty()
        || !screenBounds(x.get()).contains(area))
        return {};
    XSync(x.get(), False);
    // The rows are read with the server held for this connection alone, so that they show one
    // moment of the screen: read while other clients draw, the top of a sample could come from
    // before a window's repaint and the rest from after it. (Reading the whole area in one
    // request would take the server a hundred times as long.)
    struct Hold {
        Display* x;
        explicit Hold(Display* display) : x(display) { XGrabServer(x); }
        ~Hold()
        {
            XUngrabServer(x);
            XFlush(x);
        }
    } hold(x.get());
    std::vector<juce::Colour> colours;
    colours.reserve(static_cast<size_t>(columns * rows));
    for (int row = 0; row < rows; ++row) {
        const int y = area.getY() + (2 * row + 1) * area.getHeight() / (2 * rows);
        const auto line = grab(x.get(), { area.getX(), y, area.getWidth(), 1 });
        if (line == nullptr)
            return {};
        for (int column = 0; column < columns; ++column)
            colours.push_back(colourAt(line.get(), (2 * column + 1) * area.getWidth() / (2 * columns), 0));
    }
    return colours;
}

bool writeScreenPng(juce::Rectangle<int> area, const juce::File& file)
{
    const auto image = captureScreenArea(area);
    if (!image.isValid())
        return false;
    const auto temporary = file.getSiblingFile("." + file.getFileName() + ".part");
    {
        temporary.deleteFile();
        juce::FileOutputStream out(temporary);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(image, out))
            return false;
    }
    return temporary.moveFileTo(file);
}

}  // namespace orvane

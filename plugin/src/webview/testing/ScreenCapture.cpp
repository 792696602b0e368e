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

}  // namespace

juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    const auto& display = TestDisplay::get();
    if (!display.isAvailable())
        return {};
    std::unique_ptr<Display, decltype(&XCloseDisplay)> x(XOpenDisplay(display.getName().toRawUTF8()), &XCloseDisplay);
    if (x == nullptr)
        return {};
    const int screen = DefaultScreen(x.get());
    const juce::Rectangle<int> screenArea(0, 0, DisplayWidth(x.get(), screen), DisplayHeight(x.get(), screen));
    const auto clipped = area.getIntersection(screenArea);
    if (clipped.isEmpty())
        return {};

    XSync(x.get(), False);
    std::unique_ptr<XImage, ImageDeleter> shot(
        XGetImage(x.get(), RootWindow(x.get(), screen), clipped.getX(), clipped.getY(),
                  static_cast<unsigned>(clipped.getWidth()), static_cast<unsigned>(clipped.getHeight()), AllPlanes,
                  ZPixmap));
    if (shot == nullptr)
        return {};

    juce::Image image(juce::Image::RGB, clipped.getWidth(), clipped.getHeight(), false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < clipped.getHeight(); ++y) {
        for (int px = 0; px < clipped.getWidth(); ++px) {
            const unsigned long p = XGetPixel(shot.get(), px, y);
            const auto channel = [p](unsigned long mask) {
                if (mask == 0)
                    return static_cast<juce::uint8>(0);
                int shift = 0;
                while (((mask >> shift) & 1UL) == 0)
                    ++shift;
                const unsigned long max = mask >> shift;
                return static_cast<juce::uint8>((((p & mask) >> shift) * 255UL) / max);
            };
            pixels.setPixelColour(px, y, juce::Colour(channel(shot->red_mask), channel(shot->green_mask),
                                                     channel(shot->blue_mask)));
        }
    }
    return image;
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

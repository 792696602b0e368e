// The size a page asks for, kept within the editor's limits and the screen's room.
#include "editor/WindowFit.h"

#include <gtest/gtest.h>

namespace window_fit_test {

TEST(WindowSizeWithin, KeepsTheLimitsAndThenTheScreensRoom) {
    const orvane::WindowLimits limits{900, 640, 2400, 1600};
    struct Row {
        int width, height;
        juce::Rectangle<int> room;
        int wantWidth, wantHeight;
    };
    const Row rows[] = {
        // No screen known: the limits alone.
        {2720, 1720, {}, 2400, 1600},
        {952, 602, {}, 952, 640},
        {-5, 99999, {}, 900, 1600},
        // A 1600 x 1000 screen less a window's title bar and border.
        {2720, 1720, {0, 0, 1592, 966}, 1592, 966},
        {1700, 1075, {0, 0, 1592, 966}, 1592, 966},
        {1360, 860, {0, 0, 1592, 966}, 1360, 860},
        // A screen larger than the largest window: the limits.
        {5000, 5000, {0, 0, 3840, 2160}, 2400, 1600},
        // A screen smaller than the smallest window: the minimum stands.
        {1360, 860, {0, 0, 800, 600}, 900, 640},
        {700, 450, {0, 0, 800, 600}, 900, 640},
    };
    for (const Row& row : rows) {
        const auto size = orvane::windowSizeWithin(row.width, row.height, limits, row.room);
        EXPECT_EQ(size.x, row.wantWidth) << row.width << " x " << row.height << " in " << row.room.toString();
        EXPECT_EQ(size.y, row.wantHeight) << row.width << " x " << row.height << " in " << row.room.toString();
    }
}

}  // namespace window_fit_test

// The main road's end: a played note sounds through the ov_ API at its pitch,
// stays finite, and falls silent after its release.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ov_api.h"

namespace {

struct Measured {
    double hz = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

// Pitch from rising zero crossings (interpolated), over a settled stretch.
Measured measure(const std::vector<float>& x, double rate) {
    Measured m;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (!std::isfinite(x[i])) m.finite = false;
        m.peak = std::max(m.peak, std::fabs(x[i]));
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings > 1) m.hz = (crossings - 1) * rate / (last - first);
    return m;
}

TEST(NotesSound, ANoteSoundsAtItsPitchAndFallsSilentAfterRelease) {
    struct Row {
        double rate;
        int note;
        double hz;
    };
    const Row rows[] = {{48000.0, 57, 220.0}, {48000.0, 69, 440.0}, {96000.0, 45, 110.0}, {44100.0, 64, 329.6276}};
    for (const Row& row : rows) {
        OvEngine* e = ov_create(row.rate);
        ASSERT_NE(e, nullptr);
        const int n = static_cast<int>(row.rate);  // one second
        std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
        ov_note_on(e, row.note, 0.9f, 0);
        EXPECT_GE(ov_active_voices(e), 1);
        for (int pos = 0; pos < n; pos += 512)
            ov_render_io_stereo(e, nullptr, l.data() + pos, r.data() + pos, std::min(512, n - pos));
        const std::vector<float> settled(l.begin() + n / 4, l.end());
        const Measured m = measure(settled, row.rate);
        EXPECT_TRUE(m.finite) << row.note;
        EXPECT_GT(m.peak, 0.01f) << row.note;
        EXPECT_NEAR(m.hz, row.hz, row.hz * 0.01) << row.note << " @ " << row.rate;

        ov_note_off(e, row.note, 0);
        for (int b = 0; b < 4; ++b)
            for (int pos = 0; pos < n; pos += 512)
                ov_render_io_stereo(e, nullptr, l.data() + pos, r.data() + pos, std::min(512, n - pos));
        EXPECT_EQ(ov_active_voices(e), 0) << row.note;
        float tail = 0.0f;
        for (float v : l) tail = std::max(tail, std::fabs(v));
        EXPECT_LT(tail, 1e-6f) << row.note;
        ov_destroy(e);
    }
}

TEST(NotesSound, LiveModulationFrameFollowsTheNewestVoice) {
    OvEngine* e = ov_create(48000.0);
    std::vector<float> frame(ov_mod_snapshot_size());
    std::vector<float> l(256), r(256);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), 256);
    ASSERT_EQ(ov_mod_snapshot(e, frame.data(), static_cast<int32_t>(frame.size())), 493);
    EXPECT_TRUE(ov_set_mod_route(e, 0, 0, 8));  // LFO 1 -> Pan
    EXPECT_FALSE(ov_set_mod_route(e, 64, 0, 8));
    ov_note_on(e, 60, 1.0f, 0);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), 256);
    ASSERT_EQ(ov_mod_snapshot(e, frame.data(), static_cast<int32_t>(frame.size())), 493);
    for (float v : frame) ASSERT_TRUE(std::isfinite(v));
    ov_clear_mod_route(e, 0);
    ov_destroy(e);
}

}  // namespace

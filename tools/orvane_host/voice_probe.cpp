// orvane_voice_probe: whether the engine itself makes sound. It plays one
// note straight through the ov_ functions (no plug-in, no host) and prints
// the peak of half a second of output. The demo-phrase test uses it to tell
// "the voices do not sound yet" from "the plug-in lost the sound".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ov_api.h"

int main() {
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    OvEngine* engine = ov_create(kRate);
    if (engine == nullptr) {
        std::fprintf(stderr, "orvane_voice_probe: could not create the engine\n");
        return 1;
    }
    std::vector<float> left(kBlock), right(kBlock);
    float peak = 0.0f;
    ov_note_on(engine, 60, 0.8f, 0);
    for (int b = 0; b < static_cast<int>(kRate / 2) / kBlock; ++b) {
        ov_render_io_stereo(engine, nullptr, left.data(), right.data(), kBlock);
        for (int i = 0; i < kBlock; ++i)
            if (std::isfinite(left[i]) && std::isfinite(right[i]))
                peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    }
    ov_note_off(engine, 60, 0);
    ov_destroy(engine);
    // -80 dBFS: far below any note, far above rounding noise.
    std::printf("engine peak: %.9g\nengine sounds: %s\n", static_cast<double>(peak), peak > 1.0e-4f ? "yes" : "no");
    return 0;
}

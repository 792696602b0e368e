// The reverb slot through the engine's API: the external input routed into the effects, the
// slot switched by plate_on, an impulse's tail measured in what ov_render_io_stereo delivers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/engine_rig.h"

namespace {

using ovtest::kRate;
using ovtest::Rig;

struct Stereo {
    std::vector<float> l, r;
};

// An impulse of 0.5 on both inputs, then silence, for `seconds`.
Stereo renderImpulse(Rig& rig, double seconds) {
    const auto n = static_cast<size_t>(seconds * kRate) / 256 * 256;
    std::vector<float> in(n, 0.0f);
    in[0] = 0.5f;
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t pos = 0; pos < n; pos += 256)
        ov_render_io_stereo(rig.api(), in.data() + pos, out.l.data() + pos, out.r.data() + pos, 256);
    return out;
}

double energy(const std::vector<float>& x, double from, double to) {
    double sum = 0.0;
    const size_t last = std::min(x.size(), static_cast<size_t>(to * kRate));
    for (auto i = static_cast<size_t>(from * kRate); i < last; ++i) sum += double(x[i]) * x[i];
    return sum;
}

TEST(ReverbRender, AnImpulseLeavesADecayingStereoTailOnlyWhileTheSlotIsOn) {
    Rig on;
    on.set("ext_route", 2.0f).set("plate_on", 1.0f).set("plate_mix", 0.5f);
    const Stereo tail = renderImpulse(on, 2.6);
    const double early = energy(tail.l, 0.05, 0.55) + energy(tail.r, 0.05, 0.55);
    const double late = energy(tail.l, 2.0, 2.5) + energy(tail.r, 2.0, 2.5);
    EXPECT_GT(early, 1e-4);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early * 0.1);  // 2.2 s to -60 dB: about 27 dB down 1.5 s later
    double side = 0.0;
    for (size_t i = 2400; i < 26400; ++i) side += std::fabs(tail.l[i] - tail.r[i]);
    EXPECT_GT(side, 0.01) << "a mono impulse should come back in stereo";

    Rig off;
    off.set("ext_route", 2.0f).set("plate_on", 0.0f).set("plate_mix", 0.5f);
    const Stereo dry = renderImpulse(off, 1.1);
    EXPECT_EQ(energy(dry.l, 0.001, 1.0) + energy(dry.r, 0.001, 1.0), 0.0);
}

}  // namespace

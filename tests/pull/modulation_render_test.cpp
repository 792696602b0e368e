// The modulation slot through the engine's API, with the external input routed into the
// effects: the chorus (and, in its mode, the ensemble) turns a mono sine into two different
// sides, and the flanger at depth 0 cuts its comb into white noise.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/tone_measure.h"
#include "support/engine_rig.h"

namespace modulation_render_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;
using ovtest::rmsDb;

struct Stereo {
    std::vector<float> l, r;
};

Stereo renderStereo(Rig& rig, const std::vector<float>& in) {
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (size_t pos = 0; pos < in.size(); pos += 256) {
        const auto n = static_cast<int32_t>(std::min<size_t>(256, in.size() - pos));
        ov_render_io_stereo(rig.api(), in.data() + pos, out.l.data() + pos, out.r.data() + pos, n);
    }
    return out;
}

Rig& modulationOn(Rig& rig, float mode) {
    rig.set("ext_route", 2.0f).set("modfx_on", 1.0f).set("modfx_mode", mode);
    return rig;
}

TEST(ModulationRender, ChorusAndEnsembleSpreadAMonoSineIntoTwoSides) {
    struct Row {
        const char* name;
        float mode;
    };
    const Row rows[] = {{"CHORUS", 0.0f}, {"ENSEMBLE", 3.0f}};
    const std::vector<float> in = tone::sine(24000, 440.0 / kRate, 0.25);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        const Stereo out = renderStereo(modulationOn(rig, r.mode), in);
        std::vector<float> side(in.size());
        for (size_t i = 0; i < in.size(); ++i) side[i] = out.l[i] - out.r[i];
        EXPECT_GT(rmsDb(out.l, 12000, 24000), rmsDb(in, 12000, 24000) - 20.0);
        EXPECT_GT(rmsDb(side, 12000, 24000) - rmsDb(out.l, 12000, 24000), -30.0);
        // Switched off, the same render keeps a mono source mono.
        Rig off;
        const Stereo dry = renderStereo(modulationOn(off, r.mode).set("modfx_on", 0.0f), in);
        EXPECT_EQ(dry.l, dry.r);
    }
}

// The transfer at one frequency, output over input: the cross spectrum over the input's own,
// summed over Hann-windowed stretches (a plain long stretch would let the comb's 5 ms of history
// at its edges fill the notches).
double transferDb(const std::vector<float>& in, const std::vector<float>& out, size_t from, double hz) {
    constexpr size_t kSegment = 8192;
    std::complex<double> cross;
    double power = 0.0;
    for (size_t start = from; start + kSegment <= in.size(); start += kSegment / 2) {
        std::complex<double> x, y;
        for (size_t i = 0; i < kSegment; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSegment);
            const std::complex<double> w = hann * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
            x += static_cast<double>(in[start + i]) * w;
            y += static_cast<double>(out[start + i]) * w;
        }
        cross += y * std::conj(x);
        power += std::norm(x);
    }
    return 20.0 * std::log10(std::abs(cross) / power);
}

TEST(ModulationRender, FlangerAtDepthZeroCutsItsCombIntoWhiteNoise) {
    std::vector<float> noise(96000);
    uint32_t seed = 12345u;
    for (float& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed) * 0x1p-31 * 0.1);
    }
    Rig rig;
    modulationOn(rig, 1.0f).set("modfx_depth", 0.0f).set("modfx_mix", 0.5f);
    const Stereo out = renderStereo(rig, noise);
    constexpr double kDelay = 0.00505;
    for (int32_t k : {0, 1, 2, 5}) {
        const double notch = (2 * k + 1) / (2.0 * kDelay), peak = (k + 1) / kDelay;
        SCOPED_TRACE(testing::Message() << "notch " << notch << " Hz");
        EXPECT_LT(transferDb(noise, out.l, 4800, notch), transferDb(noise, out.l, 4800, peak) - 30.0);
    }
}

}  // namespace

}  // namespace modulation_render_test

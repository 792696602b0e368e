// The cabinet through the engine's API, with the external input routed into the effects: an
// impulse comes out as the selected kernel times `cab_level`, 128 samples late, and a `cab_ir`
// change under a held tone crossfades without a step.
#include <algorithm>
#include <cmath>
#include <memory>

#include "cabinet/cabinet_fixture.h"
#include "support/engine_rig.h"

namespace cab_render_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;

std::vector<float> renderInput(Rig& rig, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t pos = 0; pos < in.size(); pos += 256) {
        const auto n = static_cast<int32_t>(std::min<size_t>(256, in.size() - pos));
        ov_render_io(rig.api(), in.data() + pos, out.data() + pos, n);
    }
    return out;
}

// Kernel ir of a cabinet prepared at the rig's rate, back in the time domain.
std::vector<double> kernelAt(int32_t ir) {
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(kRate);
    return cabtest::kernelSamples(cab->kernel(ir));
}

TEST(CabRender, ImpulseComesOutAsTheSelectedKernelTimesTheLevel128SamplesLate) {
    std::vector<float> in(6000, 0.0f);
    in[0] = 0.25f;
    // The rest of the path, measured with the cabinet off: a plain gain.
    Rig bare;
    bare.set("ext_route", 2.0f);
    const std::vector<float> passed = renderInput(bare, in);
    const double gain = passed[0] / 0.25;
    ASSERT_GT(gain, 0.01);
    for (size_t i = 1; i < passed.size(); ++i) ASSERT_EQ(passed[i], 0.0f) << i;

    Rig rig;
    rig.set("ext_route", 2.0f).set("cab_on", 1.0f).set("cab_ir", 3.0f).set("cab_level", 0.7f);
    renderInput(rig, std::vector<float>(8192, 0.0f));  // the switch to kernel 3 crossfades
    const std::vector<float> out = renderInput(rig, in);
    const std::vector<double> h = kernelAt(3);
    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double want = i >= 128 && i - 128 < h.size() ? 0.25 * gain * 0.7 * h[i - 128] : 0.0;
        worst = std::max(worst, std::fabs(out[i] - want));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(std::find_if(out.begin(), out.end(), [](float v) { return v != 0.0f; }) - out.begin(), 128);
}

TEST(CabRender, ACabinetChangeUnderAHeldToneCrossfadesWithoutAStep) {
    Rig rig;
    rig.set("ext_route", 2.0f).set("cab_on", 1.0f);
    std::vector<float> in(48000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 700.0 * i / kRate));
    std::vector<float> out = renderInput(rig, in);  // kernel 0 settles
    rig.set("cab_ir", 8.0f);                          // SUB118: a very different cabinet
    const std::vector<float> after = renderInput(rig, in);
    auto largestStep = [](const std::vector<float>& y, size_t from, size_t to) {
        float m = 0.0f;
        for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(y[i] - y[i - 1]));
        return m;
    };
    const float steadyOld = largestStep(out, 24000, 48000);
    const float steadyNew = largestStep(after, 24000, 48000);
    const float across = largestStep(after, 0, 6000);
    ASSERT_GT(steadyOld, 1e-3f);
    EXPECT_LE(across, 1.05f * std::max(steadyOld, steadyNew));
    // The change is heard: the level of the tone moves between the two cabinets.
    auto peak = [](const std::vector<float>& y) {
        float m = 0.0f;
        for (size_t i = 24000; i < y.size(); ++i) m = std::max(m, std::fabs(y[i]));
        return m;
    };
    EXPECT_GT(std::fabs(20.0f * std::log10(peak(after) / peak(out))), 1.0f);
}

// A size of 2 is the same cabinet twice as large: the loudest peak of the rendered impulse
// response moves an octave down.
TEST(CabRender, SizeTwoRendersTheCabinetAnOctaveLower) {
    double peak[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        Rig rig;
        rig.set("ext_route", 2.0f).set("cab_on", 1.0f).set("cab_ir", 9.0f).set("cab_size", k == 0 ? 1.0f : 2.0f);
        renderInput(rig, std::vector<float>(9600, 0.0f));  // the crossfade and the size's glide end
        std::vector<float> in(32768, 0.0f);
        in[0] = 0.25f;
        const std::vector<float> out = renderInput(rig, in);
        peak[k] = k == 0 ? cabtest::loudestHz(out, kRate, 300.0, 10000.0)
                         : cabtest::loudestHz(out, kRate, peak[0] / 2.0 / 1.26, peak[0] / 2.0 * 1.26);
    }
    EXPECT_NEAR(1200.0 * std::log2(peak[1] / (peak[0] / 2.0)), 0.0, 10.0) << peak[0];
}

// A mono input through the stereo render: with no air both channels are the same cabinet;
// with air each channel adds its own receiver's room to that same dry cabinet.
TEST(CabRender, TheAirRoomGivesLeftAndRightTheirOwnRooms) {
    std::vector<float> in(24000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.05 * i) + std::sin(0.0137 * i));
    auto render = [&](float air) {
        Rig rig;
        rig.set("ext_route", 2.0f).set("cab_on", 1.0f).set("cab_air", air);
        std::vector<float> l(in.size()), r(in.size());
        for (size_t pos = 0; pos < in.size(); pos += 256) {
            const auto n = static_cast<int32_t>(std::min<size_t>(256, in.size() - pos));
            ov_render_io_stereo(rig.api(), in.data() + pos, l.data() + pos, r.data() + pos, n);
        }
        return std::pair{l, r};
    };
    const auto [dryL, dryR] = render(0.0f);
    const auto [roomL, roomR] = render(0.8f);
    double dry = 0.0, left = 0.0, right = 0.0, apart = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(dryL[i], dryR[i]) << i;
        if (i < 4800) continue;
        dry += std::pow(dryL[i], 2.0);
        left += std::pow(roomL[i] - dryL[i], 2.0);
        right += std::pow(roomR[i] - dryR[i], 2.0);
        apart += std::pow(roomL[i] - roomR[i], 2.0);
    }
    ASSERT_GT(dry, 0.0);
    EXPECT_GT(left, 0.01 * dry);
    EXPECT_GT(right, 0.01 * dry);
    EXPECT_GT(apart, 0.1 * std::min(left, right));  // the two rooms differ
}

}  // namespace

}  // namespace cab_render_test

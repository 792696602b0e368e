// The noise generator of every voice draws its own stream: two keys of a noise patch are two
// noises, which add in power (+3 dB), not one noise twice over (+6 dB, and a chord of noise
// louder than its single key by the number of keys).
#include <cmath>
#include <vector>

#include "voice_rig.h"

namespace noise_voices_test {

namespace {

using voicetest::Rig;

// RMS of the left output over [from, from + length) of a render of the keys held from 0.
double heldNoiseRms(const std::vector<int32_t>& keys) {
    Rig rig;
    rig.set("osc1_level", 0.0f);
    rig.set("noise_level", 1.0f);
    for (int32_t key : keys) rig.on(key);
    const int32_t from = 4800, length = 24000;
    std::vector<float> in(static_cast<size_t>(from + length), 0.0f), left(in.size()), right(in.size());
    ov_render_io_stereo(rig.h(), in.data(), left.data(), right.data(), from + length);
    double squares = 0.0;
    for (int32_t i = from; i < from + length; ++i) squares += static_cast<double>(left[static_cast<size_t>(i)]) * left[static_cast<size_t>(i)];
    return std::sqrt(squares / length);
}

TEST(NoiseVoices, KeysOfANoisePatchAddInPower) {
    const double one = heldNoiseRms({60});
    ASSERT_GT(one, 1e-3);
    for (const std::vector<int32_t>& keys : {std::vector<int32_t>{60, 72}, std::vector<int32_t>{48, 55, 60, 64}}) {
        const double ratio = heldNoiseRms(keys) / one;
        const double power = std::sqrt(static_cast<double>(keys.size()));
        EXPECT_NEAR(ratio, power, 0.1 * power) << keys.size() << " keys: " << 20.0 * std::log10(ratio) << " dB over one";
    }
}

}  // namespace

}  // namespace noise_voices_test

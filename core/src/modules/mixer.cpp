#include "modules/mixer.h"

#include <algorithm>

namespace ov {

Mixer::Mixer() = default;

void Mixer::prepare(const double& sampleRate) {
    saturator_.prepare(sampleRate, 0);
    reset();
}

void Mixer::reset() {
    lastOutput_ = 0.0f;
    saturator_.reset();
}

void Mixer::setGain(int32_t channel, float gain) {
    if (channel < 0 || channel >= kChannels) return;
    gain_[channel] = std::clamp(gain, 0.0f, 1.0f);
}

void Mixer::process(const float* in, float* out) {
    // Plain weighted sum: leak, stereo fan, drive stage and soft clip are not built yet.
    float s = 0.0f;
    for (int32_t i = 0; i < kChannels; ++i) s += gain_[i] * in[i];
    lastOutput_ = s;
    out[0] = s;
}

}  // namespace ov

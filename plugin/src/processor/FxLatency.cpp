/*
 * Adds up the delay of the engaged effect stages per bus and returns the longer sum.
 */
#include "processor/FxLatency.h"

#include <algorithm>

namespace fxlatency {
namespace {

int roundHalfUp(float v) noexcept {
    const float x = v + 0.5f;
    // Truncation toward zero, kept inside int range; a NaN counts as 0.
    if (!(x > -2.0e9f && x < 2.0e9f)) return 0;
    return static_cast<int>(x);
}

}  // namespace

int latencySamples(const std::array<float, kParamCount>& v) noexcept {
    int bus[2] = {0, 0};
    auto add = [&](bool engaged, int samples, float busParam) {
        if (engaged) bus[busParam >= 0.5f ? 1 : 0] += samples;
    };
    add(v[kStompOn] >= 0.5f && v[kStompMix] > 0.0f, kStompSamples, v[kStompBus]);
    add(v[kAmpOn] >= 0.5f, kAmpSamples, v[kAmpBus]);
    add(v[kCabOn] >= 0.5f, kCabSamples, v[kCabBus]);
    // A quality of 0.4 rounds to 0 and leaves the fat stage out; 0.5 rounds to 1 and lets it
    // count.
    const int quality = std::clamp(roundHalfUp(v[kRenderQuality]), 0, 4);
    add(v[kFatOn] >= 0.5f && roundHalfUp(v[kFatMode]) == 3 && v[kFatDrive] > 0.0f && quality != 0, kFatSamples,
        v[kFatBus]);
    // Stomp and amplifier on bus A make 151, the cabinet on B 128: 151 is returned.
    return std::max(bus[0], bus[1]);
}

}  // namespace fxlatency

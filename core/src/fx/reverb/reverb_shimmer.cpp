#include "fx/reverb/reverb_shimmer.h"

#include <algorithm>

namespace ov {
namespace {

// The degrees of each snapping scale in semitones above the root, as constant data: the
// table is read on the audio thread when the reverb derives its shimmer intervals, so it
// must neither allocate nor be built on first use.
struct ShimmerScale {
    std::array<double, 8> degrees;
    int32_t count;
};

constexpr std::array<ShimmerScale, kShimmerScaleCount> kScales = {{
    {{}, 0},                          // CHROMATIC
    {{0, 2, 4, 5, 7, 9, 11, 12}, 8},  // MAJOR
    {{0, 2, 3, 5, 7, 8, 10, 12}, 8},  // MINOR
    {{0, 2, 4, 7, 9, 12}, 6},         // PENTATONIC
    {{0, 5, 7, 12}, 4},               // FIFTHS
}};

}  // namespace

double snapToScale(double semitones, double scale) {
    if (!std::isfinite(scale) || !std::isfinite(semitones)) return semitones;
    const double rounded = std::floor(scale + 0.5);
    if (rounded <= 0.0 || rounded >= kShimmerScaleCount) return semitones;
    const ShimmerScale& row = kScales[static_cast<size_t>(rounded)];
    const double magnitude = std::fabs(semitones);
    double best = row.degrees[0];
    for (int32_t k = 1; k < row.count; ++k) {
        const double d = row.degrees[static_cast<size_t>(k)];
        if (std::fabs(d - magnitude) < std::fabs(best - magnitude)) best = d;
    }
    return semitones < 0.0 ? -best : best;
}

void ReverbShimmer::prepare(double sampleRate, ReverbRandom& random) {
    for (PitchShifter& v : voices) v.prepare(sampleRate, random);
    const auto length = static_cast<size_t>(std::floor(kDelaySeconds * sampleRate + 0.5)) + 8;
    delayL.assign(length, 0.0);
    delayR.assign(length, 0.0);
    reset();
}

void ReverbShimmer::reset() {
    for (PitchShifter& v : voices) v.reset();
    std::fill(delayL.begin(), delayL.end(), 0.0);
    std::fill(delayR.begin(), delayR.end(), 0.0);
    index = 0;
    zeroRun = delayL.size();
    delay = 0.0;
    highPassL = highPassR = toneL = toneR = valueL = valueR = 0.0;
}

}  // namespace ov

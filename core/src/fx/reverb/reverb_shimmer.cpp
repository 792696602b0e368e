#include "fx/reverb/reverb_shimmer.h"

#include <algorithm>
#include <vector>

namespace ov {
namespace {

const std::array<std::vector<double>, kShimmerScaleCount>& scales() {
    static const std::array<std::vector<double>, kShimmerScaleCount> table = {{
        {},                                  // CHROMATIC
        {0, 2, 4, 5, 7, 9, 11, 12},          // MAJOR
        {0, 2, 3, 5, 7, 8, 10, 12},          // MINOR
        {0, 2, 4, 7, 9, 12},                 // PENTATONIC
        {0, 5, 7, 12},                       // FIFTHS
    }};
    return table;
}

}  // namespace

double snapToScale(double semitones, double scale) {
    if (!std::isfinite(scale) || !std::isfinite(semitones)) return semitones;
    const double rounded = std::floor(scale + 0.5);
    if (rounded <= 0.0 || rounded >= kShimmerScaleCount) return semitones;
    const std::vector<double>& degrees = scales()[static_cast<size_t>(rounded)];
    const double magnitude = std::fabs(semitones);
    double best = degrees.front();
    for (double d : degrees)
        if (std::fabs(d - magnitude) < std::fabs(best - magnitude)) best = d;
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
    delay = 0.0;
    highPassL = highPassR = toneL = toneR = valueL = valueR = 0.0;
}

}  // namespace ov

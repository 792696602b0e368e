/*
 * Sizes and clears a pitch shifter's grain buffer: prepare rounds the grain and jitter times to
 * whole samples, then resets the positions.
 */
#include "fx/reverb/pitch_shifter.h"

#include <algorithm>

namespace ov {

void PitchShifter::prepare(double sampleRate, ReverbRandom& random) {
    grainLength_ = std::max(static_cast<int32_t>(std::floor(kGrainSeconds * sampleRate + 0.5)), 1);
    jitterRange_ = static_cast<int32_t>(std::floor(kJitterSeconds * sampleRate + 0.5));
    jitter_ = std::floor(0.5 * kJitterSeconds * sampleRate + 0.5);
    // Held by pointer, so the caller's generator must outlive its use here.
    random_ = &random;
    setRatio(2.0);
    buffer_.assign(static_cast<size_t>(grainLength_ + jitterRange_ + 8), 0.0);
    reset();
}

void PitchShifter::reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0);
    index_ = 0;
    phase_ = 0.0;
    offset1_ = offset2_ = 0.0;
}

}  // namespace ov

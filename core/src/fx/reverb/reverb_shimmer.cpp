/*
 * Makes the pitch-shifted signal of a reverb and sends it through a filter and a delay. prepare
 * allocates and then resets; processFed makes one sample step with one or two pairs of voices.
 * Steps can also be noted as records instead of computed, and these records sit in the memory of
 * the left delay ring. catchUp replays them to restore the filter state, and has to run before
 * that ring is used as a delay again.
 */
#include "fx/reverb/reverb_shimmer.h"

#include <algorithm>

namespace ov {
namespace {

// The degrees of each snapping scale in semitones above the root, as constant data: the
// table is read on the audio thread when the reverb derives its shimmer intervals, so it
// must neither allocate nor be built on first use.
struct ShimmerScale {
    std::array<double, 8> degrees;
    // Shorter scales leave zeros at the end of degrees, so loops must stop at count.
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

// Moves an interval to the nearest degree by its size and then restores its sign. Scale 0, or one
// outside the table, returns the interval unchanged, and sizes above 12 end at 12.
double snapToScale(double semitones, double scale) {
    if (!std::isfinite(scale) || !std::isfinite(semitones)) return semitones;
    const double rounded = std::floor(scale + 0.5);
    if (rounded <= 0.0 || rounded >= kShimmerScaleCount) return semitones;
    const ShimmerScale& row = kScales[static_cast<size_t>(rounded)];
    const double magnitude = std::fabs(semitones);
    double best = row.degrees[0];
    for (int32_t k = 1; k < row.count; ++k) {
        const double d = row.degrees[static_cast<size_t>(k)];
        // The strict comparison keeps the earlier, lower degree on a tie: in the major scale 6
        // lies between 5 and 7 and becomes 5, and -6 becomes -5.
        if (std::fabs(d - magnitude) < std::fabs(best - magnitude)) best = d;
    }
    return semitones < 0.0 ? -best : best;
}

void ReverbShimmer::prepare(double sampleRate, ReverbRandom& random) {
    for (PitchShifter& v : voices) v.prepare(sampleRate, random);
    const auto length = static_cast<size_t>(std::floor(kDelaySeconds * sampleRate + 0.5)) + 8;
    delayL.assign(length, 0.0);
    delayR.assign(length, 0.0);
    // As many records as the quiet time asks for, but no more than fit into delayL, and at least
    // one so that the modulo in catchUp never divides by zero.
    quietCapacity = static_cast<int32_t>(std::max<size_t>(
        std::min(static_cast<size_t>(std::ceil(kQuietSeconds * sampleRate)), length / kQuietRecord), 1));
    reset();
}

void ReverbShimmer::reset() {
    for (PitchShifter& v : voices) v.reset();
    std::fill(delayL.begin(), delayL.end(), 0.0);
    std::fill(delayR.begin(), delayR.end(), 0.0);
    index = 0;
    // A run as long as the ring means that it holds only zeros, so reading it can be skipped.
    zeroRun = delayL.size();
    delay = 0.0;
    highPassL = highPassR = toneL = toneR = valueL = valueR = 0.0;
    quietAt = quietCount = 0;
    quietLost = false;
}

void ReverbShimmer::processFed(double tL, double tR, bool voice2, double c180, double cTone, double feedback,
                               double delayTarget) {
    // The filter must be brought up to date, and the records cleared out of delayL, before this
    // step uses either.
    if (quietCount > 0) catchUp(c180);
    double sL = 0.0, sR = 0.0;
    PitchShifter::processPair(voices[0], voices[1], tL, tR, sL, sR);
    if (voice2) {
        double s2L = 0.0, s2R = 0.0;
        PitchShifter::processPair(voices[2], voices[3], tL, tR, s2L, s2R);
        sL = (sL + s2L) * kVoiceMix;
        sR = (sR + s2R) * kVoiceMix;
    }
    filter(sL, sR, c180, cTone);
    // Moves by 1/5000 of the distance per sample, covering about 63% of a jump in 5000 samples, so
    // a new delay time does not make the read position leap.
    delay += (delayTarget - delay) * 0.0002;
    const auto length = static_cast<int32_t>(delayL.size());
    // tanh bounds what enters the ring to between -1 and 1. With no feedback, zeros are written
    // until one full turn has replaced the old samples; after that neither writes nor reads are
    // needed.
    if (feedback != 0.0) {
        delayL[static_cast<size_t>(index)] = std::tanh(toneL * feedback);
        delayR[static_cast<size_t>(index)] = std::tanh(toneR * feedback);
        zeroRun = 0;
    } else if (zeroRun < delayL.size()) {
        delayL[static_cast<size_t>(index)] = 0.0;
        delayR[static_cast<size_t>(index)] = 0.0;
        ++zeroRun;
    }
    if (zeroRun < delayL.size()) {
        valueL = ringRead(delayL.data(), length, index, delay);
        valueR = ringRead(delayR.data(), length, index, delay);
    } else {
        valueL = valueR = 0.0;
    }
    if (++index == length) index = 0;
}

// Replays the noted steps, oldest last in the undo pass and first in the replay, so each read sees
// the voice buffers as they stood at its own step.
void ReverbShimmer::catchUp(double c180) {
    const int32_t n = quietCount;
    // The oldest record. With quietAt 3, five records and a capacity of 8 it is 6, and the records
    // run 6, 7, 0, 1, 2.
    const int32_t first = (quietAt - n + quietCapacity) % quietCapacity;
    auto record = [&](int32_t k) {
        const int32_t at = first + k < quietCapacity ? first + k : first + k - quietCapacity;
        return delayL.data() + static_cast<size_t>(at) * kQuietRecord;
    };
    // A record holds four values per group, one per voice: three read values at 0, 4 and 8, the
    // buffer position at 12 and the sample at 16. Entry 20 is the tone coefficient, and a nonzero
    // entry 21 says that the second pair ran too.
    auto stepped = [](const double* r) { return r[21] != 0.0 ? 4 : 2; };
    // The buffers as they were before the first noted step: newest first, each step's sample
    // out (kept in its note) and the one it overwrote back in.
    for (int32_t k = n - 1; k >= 0; --k) {
        double* r = record(k);
        for (int32_t v = 0; v < stepped(r); ++v) voices[static_cast<size_t>(v)].exchange(static_cast<int32_t>(r[12 + v]), r[16 + v]);
    }
    // With quietLost set the filter starts from zero instead of from its present state.
    if (quietLost) highPassL = highPassR = toneL = toneR = 0.0;
    // Then in order: each step's samples written again and its reads and filter step made.
    for (int32_t k = 0; k < n; ++k) {
        double* r = record(k);
        std::array<PitchShifter::Snapshot, 4> s{};
        for (int32_t v = 0; v < stepped(r); ++v) {
            voices[static_cast<size_t>(v)].exchange(static_cast<int32_t>(r[12 + v]), r[16 + v]);
            s[static_cast<size_t>(v)] = {r[v], r[4 + v], r[8 + v], static_cast<int32_t>(r[12 + v])};
        }
        double sL = 0.0, sR = 0.0;
        PitchShifter::readPairAt(voices[0], voices[1], s[0], s[1], sL, sR, true);
        if (stepped(r) == 4) {
            double s2L = 0.0, s2R = 0.0;
            PitchShifter::readPairAt(voices[2], voices[3], s[2], s[3], s2L, s2R, true);
            sL = (sL + s2L) * kVoiceMix;
            sR = (sR + s2R) * kVoiceMix;
        }
        // The tone coefficient comes from the record, while c180 is the caller's current value for
        // all replayed steps.
        filter(sL, sR, c180, r[20]);
    }
    // The records were stored at the front of the left ring, so it must be zeroed before it can
    // serve as silent delay memory again.
    std::fill(delayL.begin(), delayL.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(quietCapacity) * kQuietRecord), 0.0);
    quietAt = quietCount = 0;
    quietLost = false;
}

}  // namespace ov

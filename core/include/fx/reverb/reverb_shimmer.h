#pragma once
// The reverb's shimmer path: the tail, pitched up (or down) by one or two grain voices per
// channel (pitch_shifter.h), band-limited between a fixed 180 Hz high-pass and a tone low-pass,
// softly saturated at twice the shimmer amount and delayed before it goes back into the
// diffusers on the next sample. Each pass through the tank climbs another interval, which is the
// shimmer's rising halo. Intervals may be snapped to a scale (snapToScale).
//
// prepare allocates (four voices, two delay rings of 3.1 s); process allocates nothing.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/clean_state.h"
#include "fx/reverb/pitch_shifter.h"
#include "fx/reverb/ring_read.h"

namespace ov {

// Scales of the shimmer's interval snapping, by index: 0 CHROMATIC (no snapping), 1 MAJOR,
// 2 MINOR, 3 PENTATONIC, 4 FIFTHS.
inline constexpr int32_t kShimmerScaleCount = 5;

// The degree of the scale (index = floor(scale + 0.5)) nearest to |semitones|, the first one on a
// tie, with the sign of semitones; CHROMATIC or an index out of range returns semitones as given.
double snapToScale(double semitones, double scale);

struct ReverbShimmer {
    static constexpr double kHighPassHz = 180.0;
    static constexpr double kDelaySeconds = 3.1;  // a synced delay reaches 60 / 40 x 2 = 3 s
    static constexpr double kVoiceMix = 0.707;    // two voices at -3 dB each

    // Voice 1 left, right; voice 2 left, right.
    std::array<PitchShifter, 4> voices;
    std::vector<double> delayL, delayR;
    int32_t index = 0;
    double delay = 0.0;  // samples, glides toward its target by 0.0002 per sample
    double highPassL = 0.0, highPassR = 0.0;  // the 180 Hz low-pass states (subtracted)
    double toneL = 0.0, toneR = 0.0;
    double valueL = 0.0, valueR = 0.0;  // read from the delay, fed into the tank next sample
    // Samples since the delay rings last took anything but +0 (saturating at their length): at
    // the length both rings hold only +0, so a +0 write changes nothing and every read is +0.
    size_t zeroRun = 0;

    void prepare(double sampleRate, ReverbRandom& random);
    void reset();

    // One sample of the tail (tL, tR) through the voices, filters and delay; leaves the next
    // feed in valueL, valueR. c180 and cTone are one-pole coefficients, feedback the saturator's
    // gain (0: nothing is fed back).
    void process(double tL, double tR, bool voice2, double c180, double cTone, double feedback, double delayTarget) {
        double sL = 0.0, sR = 0.0;
        PitchShifter::processPair(voices[0], voices[1], tL, tR, sL, sR);
        if (voice2) {
            double s2L = 0.0, s2R = 0.0;
            PitchShifter::processPair(voices[2], voices[3], tL, tR, s2L, s2R);
            sL = (sL + s2L) * kVoiceMix;
            sR = (sR + s2R) * kVoiceMix;
        }
        highPassL = cleanState(highPassL + (sL - highPassL) * c180);
        highPassR = cleanState(highPassR + (sR - highPassR) * c180);
        toneL = cleanState(toneL + (sL - highPassL - toneL) * cTone);
        toneR = cleanState(toneR + (sR - highPassR - toneR) * cTone);
        delay += (delayTarget - delay) * 0.0002;
        const auto length = static_cast<int32_t>(delayL.size());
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
};

}  // namespace ov

#pragma once
// The reverb's shimmer path: the tail, pitched up (or down) by one or two grain voices per
// channel (pitch_shifter.h), band-limited between a fixed 180 Hz high-pass and a tone low-pass,
// softly saturated at twice the shimmer amount and delayed before it goes back into the
// diffusers on the next sample. Each pass through the tank climbs another interval, which is the
// shimmer's rising halo. Intervals may be snapped to a scale (snapToScale).
//
// prepare allocates (four voices, two delay rings of 3.1 s); process allocates nothing.
//
// While nothing is fed back (feedback 0) and the delay rings hold only +0, the shimmer's output
// is +0 whatever the voices give, and what they give matters only for the filters' states once
// feedback returns. Then the voices only step (buffers, phases, random draws, as always) and each
// step is noted in the left ring, which is otherwise unused then (the overwritten sample, the
// read's state, the tone coefficient, voice 2 on or off; up to 35 ms of them); when feedback
// returns, the voices' buffers are put back as they were, the noted reads and filter steps are
// made in order, and the ring is cleared. The result is what stepping every sample gives, to
// the bit, where the quiet lasted no longer than what is kept; after a longer quiet the filters
// start from rest 35 ms back, where what they held before has decayed by more than 300 dB.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/clean_state.h"
#include "dsp/force_inline.h"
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
    // The quiet steps noted in delayL (see above): kQuietRecord doubles each, a ring of
    // quietCapacity records; quietLost once older ones were overwritten.
    static constexpr size_t kQuietRecord = 22;
    static constexpr double kQuietSeconds = 0.035;
    bool deferQuiet = true;  // false: the voices are read every sample (tests compare)
    int32_t quietCapacity = 0;
    int32_t quietAt = 0;
    int32_t quietCount = 0;
    bool quietLost = false;

    void prepare(double sampleRate, ReverbRandom& random);
    void reset();

    // Whether the next sample at this feedback is a quiet one (see above). A quiet sample leaves
    // what this looks at as it is, so for a run of samples at one feedback the answer holds for
    // the run.
    bool quietFor(double feedback) const {
        return feedback == 0.0 && zeroRun >= delayL.size() && deferQuiet && quietCapacity > 0;
    }

    // One sample of the tail (tL, tR) through the voices, filters and delay; leaves the next
    // feed in valueL, valueR. c180 and cTone are one-pole coefficients, feedback the saturator's
    // gain (0: nothing is fed back). knownQuiet: quietFor(feedback) was found true earlier in a
    // run of samples at this feedback (and is so still).
    OV_FORCE_INLINE void process(double tL, double tR, bool voice2, double c180, double cTone, double feedback,
                                 double delayTarget, bool knownQuiet = false) {
        if (knownQuiet || quietFor(feedback)) {
            stepQuiet(tL, tR, voice2, cTone);
            delay += (delayTarget - delay) * 0.0002;
            valueL = valueR = 0.0;
            if (++index == static_cast<int32_t>(delayL.size())) index = 0;
            return;
        }
        processFed(tL, tR, voice2, c180, cTone, feedback, delayTarget);
    }

    // process past the quiet case (out of line: the quiet step, the usual one, stays in the
    // caller's frame).
    void processFed(double tL, double tR, bool voice2, double c180, double cTone, double feedback, double delayTarget);

    // The voices' output through the 180 Hz high-pass and the tone low-pass.
    void filter(double sL, double sR, double c180, double cTone) {
        highPassL = cleanState(highPassL + (sL - highPassL) * c180);
        highPassR = cleanState(highPassR + (sR - highPassR) * c180);
        toneL = cleanState(toneL + (sL - highPassL - toneL) * cTone);
        toneR = cleanState(toneR + (sR - highPassR - toneR) * cTone);
    }

    // One quiet sample: the voices stepped without their reads, the step noted.
    OV_FORCE_INLINE void stepQuiet(double tL, double tR, bool voice2, double cTone) {
        double* r = delayL.data() + static_cast<size_t>(quietAt) * kQuietRecord;
        // Voice 1 left and right, then voice 2's, in the order their draws are made.
        noteQuietStep(r, 0, tL);
        noteQuietStep(r, 1, tR);
        if (voice2) {
            noteQuietStep(r, 2, tL);
            noteQuietStep(r, 3, tR);
        }
        r[20] = cTone;
        r[21] = voice2 ? 1.0 : 0.0;
        if (++quietAt == quietCapacity) quietAt = 0;
        if (quietCount < quietCapacity) ++quietCount;
        else quietLost = true;
    }

    // Voice v's quiet step with input x, noted in record r.
    OV_FORCE_INLINE void noteQuietStep(double* r, int32_t v, double x) {
        PitchShifter::Snapshot s;
        r[16 + v] = voices[static_cast<size_t>(v)].stepWithoutRead(x, s);
        r[v] = s.phase;
        r[4 + v] = s.offset1;
        r[8 + v] = s.offset2;
        r[12 + v] = s.index;
    }

    // Makes the noted reads and filter steps (see above) and clears the notes.
    void catchUp(double c180);
};

}  // namespace ov

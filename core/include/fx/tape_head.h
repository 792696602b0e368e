#pragma once
// One head of the tape delay (left or right): its two lines, the allpass diffuser and the filter,
// saturator and grain states the delay's modes keep per head. The delay (fx/tape_delay.h)
// decides what is read and written; the head only stores and reads.
//
// Lines: the main line holds ceil(1.5 x rate) + 256 samples (every time up to 1500 ms plus wow
// and the diffuser's length), the long line ceil(5.151 x rate) + 256 (the reverse grains read up
// to about 3 x the longest window back); both receive every written sample. A read at a delay
// of D samples returns the sample written D samples before the next write, interpolated by
// four-point Lagrange between the written samples; D is clamped to 4 .. length - 4, so the
// interpolation never reaches the sample about to be written or wraps onto the newest. The main
// line's samples are the newest of the long line's, so one ring of the long length stores both
// and a main read is a read of it bounded by the main length (0.3 MB less per head at 48 kHz).
//
// Diffuser: four Schroeder allpasses in series (y = buf - a x; buf = x + a y), 4.3, 7.9, 13.1 and
// 21.7 ms x scale long, each rounded to the nearest prime (at equal distance the larger) so their
// echoes never line up; laid end to end in one buffer. A repeat that passes it is spread over
// about its total length, which the delay subtracts from the read to keep the repeat's time.
//
// Everything is allocated in allocate() (the delay's prepare); reads and writes allocate nothing.
// Written samples and every filter state that is not finite or below 1e-30 are stored as 0.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/lagrange.h"
#include "dsp/one_pole_tpt.h"
#include "fx/tape_record_head.h"

namespace ov {

// One reverse grain: it reads the long line backwards from its start, faded in and out.
struct TapeGrain {
    bool active = false;
    double position = 0.0;  // samples since its start
    double length = 0.0;    // window + fade, samples
    double fade = 0.0;      // samples
    double rate = 1.0;      // reverse playback rate
};

class TapeHead {
public:
    static constexpr int32_t kDiffuserStages = 4;
    static constexpr double kDiffuserMs[kDiffuserStages] = {4.3, 7.9, 13.1, 21.7};

    // The prime nearest to n (at equal distance the larger); 2 for n below 3.
    static int32_t nearestPrime(int32_t n);
    // Length in samples of one diffuser stage: lround(ms x scale x 0.001 x rate), 2 when below 3,
    // then the nearest prime.
    static int32_t diffuserStageLength(double ms, double scale, double sampleRate);

    // Sizes and zeroes the lines and the diffuser; then clear().
    void allocate(int32_t mainLength, int32_t longLength, double sampleRate, double diffuserScale);
    // Lines, write indices, diffuser, filters, saturator memory and grains.
    void clear();
    // The states a mode change invalidates: every filter of the head and the grains (the lines,
    // the diffuser and the saturator's memory stay).
    void clearFilters();
    void clearDiffuser();

    float readMain(double delaySamples) const { return read(delaySamples, mainLength_); }
    // The main-line read `ahead` samples from now, as readMain will read then, for a read that
    // reaches no sample written before then (0 <= ahead < the ring's length).
    float readMainAhead(double delaySamples, int32_t ahead) const { return read(delaySamples, mainLength_, ahead); }
    float readLong(double delaySamples) const { return read(delaySamples, longLength()); }
    // Stores x (0 when not finite or below 1e-30 in magnitude) in both lines.
    void write(float x) {
        line_[static_cast<size_t>(write_)] = cleanSample(x);
        if (++write_ == longLength()) write_ = 0;
    }
    // The four allpasses with coefficient a.
    float diffuse(float x, float a);

    int32_t mainLength() const { return mainLength_; }
    int32_t longLength() const { return static_cast<int32_t>(line_.size()); }
    int32_t diffuserLength() const { return diffuserLength_; }
    int32_t diffuserStage(int32_t k) const { return stageLength_[k]; }
    size_t bytes() const { return (line_.capacity() + diffuser_.capacity()) * sizeof(float); }
    // x, or 0 when not finite or below 1e-30 in magnitude.
    static float cleanSample(float x) {
        const float a = std::fabs(x);
        return (a >= 1e-30f && a <= std::numeric_limits<float>::max()) ? x : 0.0f;
    }

    // Per-head states the modes run.
    Biquad bump;            // TAPE: head bump
    OnePoleTpt highCut;     // TAPE: playback treble loss
    TapeRecordHead record;  // TAPE: saturating record head
    OnePoleTpt damping;     // DIGITAL, REVERSE, MULTI: in the loop
    OnePoleTpt toneLow;     // DIGITAL: on the repeats below 7.5 ips
    OnePoleTpt toneHigh;    // DIGITAL: low-pass whose residue is the high-pass above 7.5 ips
    OnePoleTpt antiAlias;   // REVERSE: on the written signal of a head read faster than 1
    TapeGrain grains[2];
    double grainCountdown = 0.0;  // samples until the next grain starts

private:
    // A read of the ring as a line of `length` samples (at most the ring's). Position = write
    // index - delay: the four samples around it are at whole offsets d + 2 .. d - 1 behind the
    // write index (d = floor(delay)); t is measured from the older of the middle two.
    float read(double delaySamples, int32_t length, int32_t ahead = 0) const {
        const int32_t n = static_cast<int32_t>(line_.size());
        const double d = std::clamp(delaySamples, 4.0, static_cast<double>(length - 4));
        const int32_t whole = static_cast<int32_t>(d);
        const float t = static_cast<float>(1.0 - (d - whole));
        int32_t writing = write_ + ahead;  // the write index then
        if (writing >= n) writing -= n;
        int32_t i = writing - whole - 2;  // the sample before the position
        if (i < 0) i += n;
        if (i + 3 < n) {  // the four samples lie in a row
            const float* x = line_.data() + i;
            return lagrange4(x[0], x[1], x[2], x[3], t);
        }
        auto at = [&](int32_t k) { return line_[static_cast<size_t>(i + k < n ? i + k : i + k - n)]; };
        return lagrange4(at(0), at(1), at(2), at(3), t);
    }

    std::vector<float> line_;  // the long line; the main line is its newest mainLength_ samples
    int32_t mainLength_ = 0;
    int32_t write_ = 0;
    std::vector<float> diffuser_;
    int32_t stageOffset_[kDiffuserStages] = {};
    int32_t stageLength_[kDiffuserStages] = {};
    int32_t stageIndex_[kDiffuserStages] = {};
    int32_t diffuserLength_ = 0;
};

}  // namespace ov

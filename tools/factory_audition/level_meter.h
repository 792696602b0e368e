// The levels a bank is voiced by, measured on a rendered stereo (or mono) buffer:
// integrated loudness by ITU-R BS.1770 (K-weighting, 400 ms blocks with 75 % overlap,
// the absolute gate at -70 LUFS and the relative gate 10 LU under the ungated level),
// sample peak, the DC offset while the patch sounds, and the peak of a stretch of the
// render (the level at the end of a tail, or long after the notes).
//
// Every figure is in dB (LUFS for loudness, dBFS for peaks); a stretch that holds no
// sound reads -inf. Non-finite samples are counted and left out of every figure.
#pragma once

#include <cstdint>
#include <vector>

namespace orvanebank {

// A view of the channels of one render, all of the same length.
struct Channels {
    std::vector<const float*> data;
    int64_t length = 0;
};

// The K-weighting filter's two biquads at a sample rate, in the direct form
// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2: the head's high shelf (+4 dB above about
// 1.7 kHz) and the high-pass at about 38 Hz, both designed from their analog
// prototypes so that any rate reads as 48 kHz does.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
Biquad kWeightingShelf(double sampleRate);
Biquad kWeightingHighPass(double sampleRate);

// Integrated loudness (LUFS) of samples [from, to) of every channel, each channel
// weighted 1 (left and right); -inf when no block passes the absolute gate (less than
// 400 ms of sound, or silence).
double integratedLoudness(const Channels& audio, double sampleRate, int64_t from, int64_t to);

// The largest finite magnitude of samples [from, to) of any channel, in dBFS.
double peakDb(const Channels& audio, int64_t from, int64_t to);

// The DC offset of samples [from, to): the largest magnitude of a channel's mean over the
// stretch (0 for an empty stretch).
double dcOffset(const Channels& audio, int64_t from, int64_t to);

// Seconds from sample `from` (the last note-off) to the end of the last 10 ms stretch that
// peaks above floorDb: how long the patch takes to fall for good below the floor (0 when it
// never rises above it after `from`).
double quietAfter(const Channels& audio, double sampleRate, int64_t from, double floorDb);

// Non-finite samples of any channel over the whole render.
int64_t nonFiniteCount(const Channels& audio);

// dBFS of a linear magnitude, -inf for 0.
double toDb(double magnitude);

}  // namespace orvanebank

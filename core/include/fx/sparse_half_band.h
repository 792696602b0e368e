#pragma once
// A true half-band 2x decimator for the inner levels of an oversampling cascade (from 4x down
// to 2x and above), where the band that reaches the output is a small part of the stage's rate
// and the transition can be wide. The low-pass is the N-tap Kaiser-windowed sinc at a quarter
// of the stage's rate (cutoff 0.25): every tap an even, non-zero distance from the centre is
// zero, so only the taps an odd distance away and the centre tap are stored and computed.
//
// The odd-distance taps meet every second high-rate sample (the later one of each pair when
// the centre M = (N - 1) / 2 is odd, the earlier one when it is even), so those samples go to a
// window of their own; the centre tap meets one sample of the other kind, kept in a short
// delay line. The result is the N-tap filter's output at every second sample, summed in a
// different order (the wide dot product of dsp/fir_dot.h, then the centre term).
//
// Delay: (N - 1) / 2 high-rate samples, as for any linear-phase N-tap stage, the decimator
// keeping the later sample of its pair. Cost: one dot product of about N / 2 taps per output
// against one of N taps for the full stage. Nothing allocates.
#include <array>
#include <cstdint>

#include "dsp/fir_design.h"
#include "dsp/fir_dot.h"
#include "fx/half_band_oversampler.h"

namespace ov {

// The N newest samples of a stream, oldest first, kept twice so the window is contiguous: each
// sample at its index and Period further on, the index counting 0..Period - 1 (Period >= N; a
// period longer than N lets a run of calls that is a whole part of it start at a multiple).
template <int N, int Period = N>
struct SampleWindow {
    static_assert(Period >= N, "the ring must hold the window");
    float ring[2 * Period + kFirWidePad] = {};  // the pad stays 0
    int32_t writeIndex = 0;

    void reset() {
        for (float& v : ring) v = 0.0f;
        writeIndex = 0;
    }
    void push(float x) {
        writeAt(writeIndex, x);
        writeIndex = writeIndex + 1 == Period ? 0 : writeIndex + 1;
    }
    // x written at index w without moving the index (a run's call; the run's owner moves it).
    void writeAt(int32_t w, float x) {
        ring[w] = x;
        ring[w + Period] = x;
    }
    const float* window() const { return ring + writeIndex + (Period - N); }
    // The window the next push will leave, read before it: all but its newest sample are there.
    const float* windowAfterPush() const { return ring + (writeIndex + 1 == Period ? 0 : writeIndex + 1) + (Period - N); }
    // The same for a push at index w (w < Period), with no wrap: a window that starts at Period
    // reads the second copy.
    const float* windowAfterPushAt(int32_t w) const { return ring + w + 1 + (Period - N); }
};

template <int N>
struct SparseHalfbandShape {
    static_assert(N % 2 == 1 && N >= 7, "half-band designs have an odd length");
    static constexpr int kCentre = (N - 1) / 2;
    static constexpr bool kOddCentre = kCentre % 2 == 1;
    // Taps an odd distance from the centre (the non-zero ones besides the centre).
    static constexpr int kTaps = kOddCentre ? (N + 1) / 2 : (N - 1) / 2;
    // Its design: the shared Kaiser designer at a quarter of the stage's rate.
    static std::array<float, static_cast<std::size_t>(N)> design(double beta) {
        return designKaiserSinc<static_cast<std::size_t>(N)>(0.25, beta);
    }
};

// Delay: outputs the result is held back by (a cascade's make-up delay, so an inner level delays
// as the long stage it stands for). With Delay > 0 the dot product reads a window that many pairs
// older from a ring that long, and the centre tap a sample that much further back, with the same
// operations on the same values: the same bits as the stage without it followed by a delay line,
// without the delay line's own ring and index. Both rings then share one write index.
// Calls: the stage's calls per base-rate sample in a cascade (the run form's length; it makes
// the rings' period a multiple of it, with Delay > 0).
template <int N, int Delay = 0, int Calls = 1>
struct SparseHalfbandDecimator {
    static_assert(Delay >= 0, "a delay cannot be negative");
    using Shape = SparseHalfbandShape<N>;
    // The centre tap meets the sample of the other kind this many pairs back.
    static constexpr int kCentreLag = Shape::kOddCentre ? (Shape::kCentre - 1) / 2 : Shape::kCentre / 2;
    // Pairs kept in the rings: the taps' window and the make-up delay.
    static constexpr int kHeld = Shape::kTaps + Delay;
    static_assert(Delay == 0 || kCentreLag + Delay <= kHeld, "the centre's sample must still be held");
    // The rings' period: kHeld, or (Delay > 0) kHeld rounded up to a multiple of Calls.
    static constexpr int kPeriod = Delay == 0 ? kHeld : (kHeld + Calls - 1) / Calls * Calls;

    SampleWindow<kHeld, kPeriod> taken;  // the samples the odd-distance taps meet
    // The other samples, for the centre tap: a ring of kCentreLag + 1 with its own index, or
    // (Delay > 0) kPeriod kept twice, at taken's write index.
    float other[Delay == 0 ? kCentreLag + 1 : 2 * kPeriod] = {};
    int32_t otherIndex = 0;
    float taps[Shape::kTaps + kFirWidePad] = {};  // the pad stays 0 (the dots read it whole)
    float centre = 0.0f;

    void design(double beta) {
        const auto h = Shape::design(beta);
        // Odd M: h[0], h[2], ..., h[N - 1] meet the later samples; even M: h[1], ..., h[N - 2]
        // meet the earlier ones; oldest first either way.
        for (int j = 0; j < Shape::kTaps; ++j) taps[j] = h[static_cast<std::size_t>(2 * j + (Shape::kOddCentre ? 0 : 1))];
        centre = h[static_cast<std::size_t>(Shape::kCentre)];
    }
    void reset() {
        taken.reset();
        for (float& v : other) v = 0.0f;
        otherIndex = 0;
    }

    // first and second are consecutive high-rate samples, first the earlier one.
    // The dot product reads the window before the new sample is written, the sample from its
    // register (a wide load over the fresh store would wait for it).
    float process(float first, float second) {
        const float taken0 = Shape::kOddCentre ? second : first;
        float dot;
        if constexpr (Delay == 0) {
            dot = WideFirDot::dotNewest<Shape::kTaps, 1>(taps, taken.windowAfterPush(), taken0);
        } else {
            dot = WideFirDot::dotPadded<Shape::kTaps>(taps, taken.windowAfterPush());
        }
        return dot + centre * delayOther(Shape::kOddCentre ? first : second, taken0);
    }

#if defined(OV_WIDE_AVX)
    // process with the wide order's AVX form: the same bits. The dot product reads the window
    // before the new sample is written, the sample from its register.
    OV_AVX_FUNCTION float processAvx(float first, float second) {
        const float taken0 = Shape::kOddCentre ? second : first;
        float dot;
        if constexpr (Delay == 0) {
            dot = AvxFirDot::dot<Shape::kTaps, true, 1>(taps, taken.windowAfterPush(), taken0);
        } else {
            dot = AvxFirDot::dot<Shape::kTaps, true, 0>(taps, taken.windowAfterPush());
        }
        return dot + centre * delayOther(Shape::kOddCentre ? first : second, taken0);
    }

    // processAvx as call J of a run of Calls calls (Delay > 0) that leaves the write index where
    // the run began until endRun: the window read, the centre's sample read and both samples
    // written at the index plus J, with no wrap (the index starts each run at a multiple of
    // Calls, which the period is a multiple of), so every address is the index plus a constant.
    // The same bits as processAvx.
    template <int32_t J>
    OV_AVX_FUNCTION float processAvxInRun(float first, float second) {
        static_assert(Delay > 0 && J < Calls, "runs are for the delayed stage's calls");
        const int32_t w = taken.writeIndex + J;
        const float taken0 = Shape::kOddCentre ? second : first;
        const float dot = AvxFirDot::dot<Shape::kTaps, true, 0>(taps, taken.windowAfterPushAt(w));
        const float x = Shape::kOddCentre ? first : second;
        const float out = other[w + kPeriod - (kCentreLag + Delay)];
        other[w] = x;
        other[w + kPeriod] = x;
        taken.writeAt(w, taken0);
        return dot + centre * out;
    }
#endif
    // The write index after a run of Calls calls (see processAvxInRun).
    void endRun() {
        static_assert(Delay > 0, "runs are for the delayed stage's calls");
        taken.writeIndex = taken.writeIndex + Calls == kPeriod ? 0 : taken.writeIndex + Calls;
    }

private:
    // Pushes the taps' sample t, writes x and returns the sample of x's kind kCentreLag + Delay
    // calls back.
    float delayOther(float x, float t) {
        if constexpr (Delay == 0) {
            taken.push(t);
            other[otherIndex] = x;
            otherIndex = otherIndex == kCentreLag ? 0 : otherIndex + 1;
            return other[otherIndex];
        } else {
            // Slot w of the doubled ring holds the sample written k calls back at w + kPeriod - k
            // (for 1 <= k <= kPeriod), read before x goes to w.
            const int32_t w = taken.writeIndex;
            const float out = other[w + kPeriod - (kCentreLag + Delay)];
            other[w] = x;
            other[w + kPeriod] = x;
            taken.push(t);
            return out;
        }
    }
};

}  // namespace ov

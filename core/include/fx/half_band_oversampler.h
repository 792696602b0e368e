#pragma once
// The 2x resampling stages of the effects that run nonlinear models above the base rate (the
// pedal circuits, the amplifier's stages, the fat stage): an N-tap Kaiser-windowed sinc low-pass
// (N odd, unit gain at DC) split into its two polyphase halves for interpolation, and the same
// low-pass used unscaled for decimation. Effects cascade k stages each way for 2^k oversampling.
//
// Interpolator (P = (N + 1) / 2 taps per phase): phase A = 2 h[0], 2 h[2], ..., 2 h[N-1];
// phase B = 0, 2 h[1], 2 h[3], ..., 2 h[N-2]. Each phase's first coefficient meets the oldest
// sample of the window; since h is symmetric this equals zero-stuffing by 2 and filtering with
// 2h, so the band below the cutoff passes at unity gain. Delay: (N - 1) / 2 high-rate samples.
// Decimator: the N taps against the N newest high-rate samples, one output per pair (the pair's
// later sample is the newest), i.e. filtering with h and keeping every second sample.
//
// Both stages keep doubled ring histories (each sample written twice, one window apart) so every
// dot product reads a contiguous window. Cost: two P-tap dot products per input (interpolator),
// one N-tap dot product per output (decimator). Designs run in the owner's prepare; process()
// never allocates.
//
// Design instances: design (63 taps, P 32), design65 (65, P 33), design95 (95, P 48). Callers pass
// the cutoff as a fraction of the oversampled rate (0.22 for the pedals and the fat stage, 0.2375
// for the amplifier) and Kaiser beta 9.
#include <array>
#include <cstdint>

#include "dsp/fir_design.h"
#include "dsp/fir_dot.h"

namespace ov {

// The two high-rate samples made from one input, in time order.
struct HalfbandPair {
    float even;
    float odd;
};

// Dot selects the dot product's summation order (dsp/fir_dot.h): the dependent chain by default,
// WideFirDot for the pedal circuits' 16x and 4x frames.
template <int N, class Dot = SerialFirDot>
struct HalfbandInterpolator {
    static_assert(N % 2 == 1, "half-band designs have an odd length");
    static constexpr int kTaps = N;
    static constexpr int kPhaseTaps = (N + 1) / 2;

    float ring[2 * kPhaseTaps + kFirWidePad] = {};  // the pad stays 0
    int32_t writeIndex = 0;
    float phaseA[kPhaseTaps + kFirWidePad] = {};  // the pads stay 0 (the dot reads them whole)
    float phaseB[kPhaseTaps + kFirWidePad] = {};

    // Clears the history; the phases stay.
    void reset() {
        for (float& v : ring) v = 0.0f;
        writeIndex = 0;
    }

    // The history as process(x) leaves it, without the dot products: for an owner that knows
    // what the stage would return (a stage fed the exact negation of another stage's input).
    void record(float x) {
        ring[writeIndex] = x;
        ring[writeIndex + kPhaseTaps] = x;
        writeIndex = writeIndex + 1 == kPhaseTaps ? 0 : writeIndex + 1;
    }

    HalfbandPair process(float x) {
        if constexpr (Dot::kNewestFromRegisters) {
            // The dot products read the window before x is written, x from its register (the
            // slot it goes to still holds the sample it replaces).
            const int32_t next = writeIndex + 1 == kPhaseTaps ? 0 : writeIndex + 1;
            HalfbandPair out;
            out.even = Dot::template dotNewest<kPhaseTaps, 1>(phaseA, ring + next, x);
            out.odd = Dot::template dotNewest<kPhaseTaps, 1>(phaseB, ring + next, x);
            ring[writeIndex] = x;
            ring[writeIndex + kPhaseTaps] = x;
            writeIndex = next;
            return out;
        }
        ring[writeIndex] = x;
        ring[writeIndex + kPhaseTaps] = x;
        writeIndex = writeIndex + 1 == kPhaseTaps ? 0 : writeIndex + 1;
        const float* window = ring + writeIndex;  // oldest first
        HalfbandPair out;
        Dot::template dotPairPadded<kPhaseTaps>(phaseA, phaseB, window, out.even, out.odd);
        return out;
    }

#if defined(OV_WIDE_AVX)
    // process with the wide order's AVX form: the same bits as process with WideFirDot. The dot
    // product reads the window before x is written, x itself from its register (the slot it
    // goes to still holds the sample it replaces).
    OV_AVX_FUNCTION HalfbandPair processAvx(float x) {
        const int32_t next = writeIndex + 1 == kPhaseTaps ? 0 : writeIndex + 1;
        HalfbandPair out;
        AvxFirDot::dotPair<kPhaseTaps, true, 1>(phaseA, phaseB, ring + next, out.even, out.odd, x);
        ring[writeIndex] = x;
        ring[writeIndex + kPhaseTaps] = x;
        writeIndex = next;
        return out;
    }

    // processAvx as call J of a run of calls that leaves the write index where the run began
    // until endRun: the window read at writeIndex + J + 1 (a doubled-ring window needs no wrap
    // there) and x written at writeIndex + J, so no call wraps the index and every address is
    // the index plus a constant. The run's caller keeps writeIndex + calls <= kPhaseTaps (a
    // cascade whose phase length is a multiple of its calls per base-rate sample, every base-rate
    // sample's calls made in one run). The same bits as processAvx.
    template <int32_t J>
    OV_AVX_FUNCTION HalfbandPair processAvxInRun(float x) {
        const int32_t w = writeIndex + J;
        HalfbandPair out;
        AvxFirDot::dotPair<kPhaseTaps, true, 1>(phaseA, phaseB, ring + w + 1, out.even, out.odd, x);
        ring[w] = x;
        ring[w + kPhaseTaps] = x;
        return out;
    }
#endif
    // The write index after a run of calls (see processAvxInRun).
    void endRun(int32_t calls) { writeIndex = writeIndex + calls == kPhaseTaps ? 0 : writeIndex + calls; }
};

template <int N, class Dot = SerialFirDot>
struct HalfbandDecimator {
    static_assert(N % 2 == 1, "half-band designs have an odd length");
    static constexpr int kTaps = N;

    float ring[2 * N + kFirWidePad] = {};  // the pad stays 0
    int32_t writeIndex = 0;
    float taps[N + kFirWidePad] = {};  // the pad stays 0 (the dot reads it whole)

    void setTaps(const std::array<float, N>& design) {
        for (int i = 0; i < N; ++i) taps[i] = design[i];
    }

    // Clears the history; the taps stay.
    void reset() {
        for (float& v : ring) v = 0.0f;
        writeIndex = 0;
    }

    // first and second are consecutive high-rate samples, first the earlier one.
    float process(float first, float second) {
        if constexpr (Dot::kNewestFromRegisters) {
            // The dot product reads the window before the pair is written, the pair from its
            // registers.
            const int32_t at = writeIndex + 2 >= N ? writeIndex + 2 - N : writeIndex + 2;
            const float y = Dot::template dotNewest<N, 2>(taps, ring + at, second, first);
            write(first);
            write(second);
            return y;
        }
        write(first);
        write(second);
        return Dot::template dotPadded<N>(taps, ring + writeIndex);
    }

#if defined(OV_WIDE_AVX)
    // process with the wide order's AVX form: the same bits as process with WideFirDot. The dot
    // product reads the window before the pair is written, the pair from its registers.
    OV_AVX_FUNCTION float processAvx(float first, float second) {
        const int32_t at = writeIndex + 2 >= N ? writeIndex + 2 - N : writeIndex + 2;
        const float y = AvxFirDot::dot<N, true, 2>(taps, ring + at, second, first);
        write(first);
        write(second);
        return y;
    }
#endif

private:
    void write(float x) {
        ring[writeIndex] = x;
        ring[writeIndex + N] = x;
        writeIndex = writeIndex + 1 == N ? 0 : writeIndex + 1;
    }
};

struct HalfbandOversampler {
    // Fill the phases of one interpolator stage from the Kaiser design of its length; the ring
    // and write index are not touched.
    static void design(HalfbandInterpolator<63>& stage, double cutoff, double beta);
    static void design65(HalfbandInterpolator<65>& stage, double cutoff, double beta);
    static void design95(HalfbandInterpolator<95>& stage, double cutoff, double beta);

    // The matching decimator taps: the same low-pass, unscaled.
    template <int N, class Dot>
    static void designDecimator(HalfbandDecimator<N, Dot>& stage, double cutoff, double beta) {
        stage.setTaps(designKaiserSinc<static_cast<std::size_t>(N)>(cutoff, beta));
    }

    // Splits any N-tap design into the two phases (the common step of the three instances).
    template <int N, class Dot>
    static void splitPhases(HalfbandInterpolator<N, Dot>& stage,
                            const std::array<float, static_cast<std::size_t>(N)>& h) {
        constexpr int kP = HalfbandInterpolator<N, Dot>::kPhaseTaps;
        for (int j = 0; j < kP; ++j) stage.phaseA[j] = 2.0f * h[2 * j];
        stage.phaseB[0] = 0.0f;
        for (int j = 1; j < kP; ++j) stage.phaseB[j] = 2.0f * h[2 * j - 1];
    }
};

}  // namespace ov

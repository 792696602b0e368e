#pragma once
// ov::BucketBrigadeVoice: one voice of the string ensemble, a modelled 512-stage bucket-brigade
// delay. Per sample:
//   clock  = 17066.67 Hz + depth x 5973.33 Hz x LFO; delay = rate x 256 / clock (15 ms at rest,
//            11.1 .. 23.1 ms at full depth)
//   compressor: the input (plus 0.6 x feedback x the last output) divided by an envelope
//            (attack/release one-pole of 4.7 ms, floor 0.2) and pi/2
//   anti-alias filter: four trapezoidal one-poles at 2218.7 Hz; the ring buffer; a Catmull-Rom
//            read at the fractional delay; reconstruction one-pole at 0.62 x clock / 2
//   the brigade's curve r - 0.0015 r^2 - 0.006 r^3 + 0.0015 (held at 0.9925 / -0.9955 outside
//            +-1), its noise (xorshift32, 0.0006 x law), the output filter (as the input one)
//   expander: the mirror of the compressor; clock bleed, a sine at clock / 2 of 0.004 x law.
// `law` is the ensemble's depth-law value, which scales noise and bleed and which the ensemble's
// level normaliser divides out again. Every state that is not finite or below 1e-30 is stored as
// 0. Memory: ceil(0.02307692 x rate) + 8 floats. Cost: about 60 flops, an inline exp (within
// about an ulp of the library's) and a sin.
#include <cstdint>
#include <vector>

#include "dsp/fir_dot.h"
#include "dsp/one_pole_tpt.h"

namespace ov {

class BucketBrigadeVoice {
public:
    static constexpr double kCentreClockHz = 17066.666666666668;
    static constexpr double kClockSwingHz = 5973.333333333333;
    static constexpr double kStages = 512.0;
    static constexpr double kFilterHz = 2218.6666666666674;
    static constexpr double kEnvelopeSeconds = 0.0047;
    static constexpr double kEnvelopeFloor = 0.2;
    static constexpr int32_t kFilterPoles = 4;

    // Sizes the buffer and derives the filters; voice i of the ensemble starts its LFO phase at
    // i / 3 and its noise at 1374314001 + i x 625341585 (0x9e3779b9 if that is 0). Then reset().
    void prepare(double sampleRate, int32_t index);
    // Buffer and filters cleared, envelopes 1, clock phase 0; the LFO phase and the noise back at
    // their starts, so a render from reset repeats exactly.
    void reset();

    // Advances the LFO phase by rateHz / rate (the ensemble reads the phase for its sine LFO, or
    // takes the value from an ov::Lfo, first).
    void advancePhase(double rateHz) { phase_ = phaseAfter(phase_, rateHz); }
    // The LFO phase one sample after `phase`; and the phase set directly (to one stepped ahead).
    double phaseAfter(double phase, double rateHz) const {
        const double p = phase + rateHz / sampleRate_;
        return p >= 1.0 ? p - 1.0 : p;
    }
    void setPhase(double phase) { phase_ = phase; }

    // The half of one sample the signal never touches: for LFO value m, the clock, the read
    // delay, the reconstruction filter's coefficient, the noise and bleed terms (law applied),
    // and where the clock phase and the noise generator stand after it. Each follows from the
    // one before, so a run of them can be stepped ahead of the signal (the steps of a
    // sample hold no chain of the signal's, which then runs on without waiting for them).
    struct Motion {
        double m = 0.0, clock = kCentreClockHz, delay = 0.0, c = 0.0, noise = 0.0, bleed = 0.0, clockPhase = 0.0;
        uint32_t seed = 1u;
    };
    // The motions of the next kLength samples under the ensemble's sine LFO, field by field.
    struct MotionRun {
        static constexpr int32_t kLength = 32;
        alignas(32) double phase[kLength];  // the LFO phase after each sample
        alignas(32) double m[kLength];
        alignas(32) double clock[kLength];
        alignas(32) double delay[kLength];
        alignas(32) double c[kLength];
        alignas(32) double noise[kLength];
        alignas(32) double bleed[kLength];
        alignas(32) double clockPhase[kLength];
        uint32_t seed[kLength];
    };
    // Fills `run` from where the voice stands (LFO phase, clock phase, noise) with a sine LFO of
    // rateHz: entry k is, to the bit, what sineTurns of the phase, then advancePhase and
    // nextMotion give at the k-th sample from now. The samples' own steps run side by side, four
    // at a time with `wide` (the AVX form; only where useAvx allows it), else two.
    void stepSineRun(MotionRun& run, double rateHz, double depth, double law, bool wide) const;
    // Where the voice stands now, as the motion of its last sample.
    Motion lastMotion() const;
    // The motion of the sample after `before`.
    Motion nextMotion(const Motion& before, double m, double depth, double law) const;

    // One sample: input x, LFO value m (-1..1), depth 0..1, feedback 0..1, law (the depth law).
    double process(double x, double m, double depth, double feedback, double law);
    // The signal's half of one sample, after `motion` (the next one after lastMotion()): process
    // gives nextMotion, then this, to the bit.
    double processMotion(double x, double feedback, const Motion& motion);
    // process for two voices of the same rate at once (same input and settings, their own LFO
    // values): with SSE2 as the lanes of one register, each lane to the bit what process gives.
    static void processPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double ma, double mb,
                            double depth, double feedback, double law, double& ya, double& yb);
    // processMotion for two voices at once, as the lanes of one register where the build has them.
    static void processMotionPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double feedback,
                                  const Motion& ma, const Motion& mb, double& ya, double& yb);

    double phase() const { return phase_; }
    double lfoValue() const { return lfoValue_; }
    double delaySamples() const { return delaySamples_; }
    double clockHz() const { return clockHz_; }
    uint32_t noiseSeed() const { return noiseSeed_; }
    int32_t length() const { return static_cast<int32_t>(buffer_.size()); }
    double envelopeCoefficient() const { return envelopeCoefficient_; }
    double filterK() const { return filterK_; }

    // The four charges around a read `delay` samples back (the one before, the two either side,
    // the one after) and the fraction between the middle two.
    struct Taps {
        double t;
        double x[4];
    };

    // For a signal half run elsewhere (fx/modulation/brigade_lanes.h): takes the motion's LFO
    // value, clock, delay, clock phase and noise as the voice's own; stores the filtered input at
    // the write position, gives the charges around the read `delay` back and moves the write on.
    void adopt(const Motion& motion);
    // adopt for entry k of a sine run, with the LFO phase after it.
    void adopt(const MotionRun& run, int32_t k) {
        phase_ = run.phase[k];
        lfoValue_ = run.m[k];
        clockHz_ = run.clock[k];
        delaySamples_ = run.delay[k];
        clockPhase_ = run.clockPhase[k];
        noiseSeed_ = run.seed[k];
    }
    Taps writeThenTaps(float v, double delay) {
        buffer_[static_cast<size_t>(write_)] = v;
        const Taps taps = readTaps(delay);
        write_ = write_ + 1 < length() ? write_ + 1 : 0;
        return taps;
    }
    // writeThenTaps with the four charges left as the line's floats: the first of them where they
    // lie in a row of the line, else copied in order into `spare`, which is then returned.
    const float* writeThenCharges(float v, double delay, double& t, float* spare) {
        buffer_[static_cast<size_t>(write_)] = v;
        const int32_t n = length();
        int32_t k = chargesAt(delay, t);
        write_ = write_ + 1 < n ? write_ + 1 : 0;
        const float* b = buffer_.data();
        if (k + 3 < n) return b + k;
        for (int32_t i = 0; i < 4; ++i) {
            spare[i] = b[k];
            if (++k == n) k = 0;
        }
        return spare;
    }

private:
#if defined(OV_WIDE_AVX)
    // stepSineRun's AVX parts: the signal-free values from the phases `before`, and the bleed.
    OV_AVX_FUNCTION void stepSignalFreeWide(MotionRun& run, const double* before, double* step, double depth) const;
    OV_AVX_FUNCTION static void stepBleedWide(MotionRun& run, double law);
#endif
    Taps readTaps(double delay) const;
    // Where the four charges around a read `delay` samples back begin, and the fraction t between
    // the middle two.
    int32_t chargesAt(double delay, double& t) const {
        const int32_t n = length();
        // The delay stays below the length, so one wrap brings the position into the ring.
        double position = static_cast<double>(write_) - delay;
        if (position < 0.0) position += n;
        // The position is now non-negative (the delay stays 4 below the length), where truncation
        // is the floor.
        const auto whole = static_cast<int32_t>(position);
        t = position - whole;
        const int32_t k = whole - 1;
        return k < 0 ? k + n : k;
    }
    double readCatmullRom(double delay) const;
    // Stores the filtered input at the write position, reads the charge `delay` samples back and
    // moves the write position on.
    double writeAndRead(float v, double delay);

    std::vector<float> buffer_;
    int32_t write_ = 0;
    double sampleRate_ = 48000.0;
    double envelopeCoefficient_ = 0.0;  // A = (1 / rate) / (1 / rate + 4.7 ms)
    double filterK_ = 0.0;
    OnePoleTpt inputFilter_[kFilterPoles];
    OnePoleTpt outputFilter_[kFilterPoles];
    double reconstruction_ = 0.0;
    double startPhase_ = 0.0;
    uint32_t startSeed_ = 1u;
    double phase_ = 0.0;
    double clockPhase_ = 0.0;
    double compressorEnvelope_ = 1.0;
    double expanderEnvelope_ = 1.0;
    double lastOut_ = 0.0;
    double lfoValue_ = 0.0;
    double delaySamples_ = 0.0;
    double clockHz_ = kCentreClockHz;
    uint32_t noiseSeed_ = 1u;
};

}  // namespace ov

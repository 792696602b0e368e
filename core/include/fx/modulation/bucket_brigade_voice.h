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
    void advancePhase(double rateHz);

    // One sample: input x, LFO value m (-1..1), depth 0..1, feedback 0..1, law (the depth law).
    double process(double x, double m, double depth, double feedback, double law);
    // process for two voices of the same rate at once (same input and settings, their own LFO
    // values): with SSE2 as the lanes of one register, each lane to the bit what process gives.
    static void processPair(BucketBrigadeVoice& a, BucketBrigadeVoice& b, double x, double ma, double mb,
                            double depth, double feedback, double law, double& ya, double& yb);

    double phase() const { return phase_; }
    double lfoValue() const { return lfoValue_; }
    double delaySamples() const { return delaySamples_; }
    double clockHz() const { return clockHz_; }
    uint32_t noiseSeed() const { return noiseSeed_; }
    int32_t length() const { return static_cast<int32_t>(buffer_.size()); }

    // The four charges around a read `delay` samples back (the one before, the two either side,
    // the one after) and the fraction between the middle two.
    struct Taps {
        double t;
        double x[4];
    };

private:
    Taps readTaps(double delay) const;
    double readCatmullRom(double delay) const;
    // Stores the filtered input at the write position, reads the charge `delay` samples back and
    // moves the write position on.
    double writeAndRead(float v, double delay);
    // The next noise value in -1..1.
    double nextNoise();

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

#pragma once
// ov::BrigadeLanes: the signal half of the ensemble's three brigade voices (what
// BucketBrigadeVoice::processMotion does after the motion: compressor, anti-alias filter, the
// charge written and read, reconstruction, the brigade's curve and noise, output filter,
// expander and bleed) with the states laid out lane by lane, so the three run as the lanes of one
// AVX register (a fourth lane repeats the third) or of two SSE2 registers. Each lane takes the
// voice's own operations in its order, so each output equals processMotion's to the bit. The
// voices keep their lines and motion; their own signal states stay unused while they run here.
#include <cstdint>

#include "dsp/fir_dot.h"
#include "fx/modulation/bucket_brigade_voice.h"

namespace ov {

class BrigadeLanes {
public:
    static constexpr int32_t kLanes = 4;
    static constexpr int32_t kVoices = 3;
    static constexpr int32_t kPoles = BucketBrigadeVoice::kFilterPoles;

    // Envelopes 1, every other state 0 (as BucketBrigadeVoice::reset), with the coefficients of
    // the voices' rate.
    void reset(const BucketBrigadeVoice& voice);

    // What the motions of one sample give the signal half, lane by lane (lane 3 repeats lane 2):
    // the read delay, the reconstruction coefficient, the noise and the bleed.
    struct Motions {
        alignas(32) double delay[kLanes];
        alignas(32) double c[kLanes];
        alignas(32) double noise[kLanes];
        alignas(32) double bleed[kLanes];
        // Lane i from voice i's motion, lane 3 from voice 2's.
        void take(int32_t voice, double delayValue, double cValue, double noiseValue, double bleedValue) {
            for (int32_t lane = voice; lane < (voice == kVoices - 1 ? kLanes : voice + 1); ++lane) {
                delay[lane] = delayValue;
                c[lane] = cValue;
                noise[lane] = noiseValue;
                bleed[lane] = bleedValue;
            }
        }
    };

    // One sample of the three voices after their motions (each voice has adopted its own, the
    // next after its last): the voices step their lines, y gets their outputs. `wide`: the AVX
    // form (useAvx).
    void process(BucketBrigadeVoice (&voices)[kVoices], const Motions& motions, double x, double feedback,
                 double y[kVoices], bool wide);
    // process over n samples in one call: sample j takes motions[j] and input x[j], and its
    // outputs go to y[3 j .. 3 j + 2].
    void processRun(BucketBrigadeVoice (&voices)[kVoices], const Motions* motions, const double* x, double feedback,
                    double* y, int32_t n, bool wide);

    // The states, lane i for voice i (lane 3 repeats lane 2).
    struct State {
        alignas(32) double compressor[kLanes];
        alignas(32) double expander[kLanes];
        alignas(32) double lastOut[kLanes];
        alignas(32) double reconstruction[kLanes];
        alignas(32) double input[kPoles][kLanes];
        alignas(32) double output[kPoles][kLanes];
    };
    // The line's values of one sample, lane by lane.
    struct Sample {
        alignas(32) double v[kLanes];  // the filtered input written to the line
        alignas(32) double t[kLanes], xm1[kLanes], x0[kLanes], x1[kLanes], x2[kLanes];
        alignas(32) double y[kLanes];
    };

private:
    // The halves before and after the line: lanes j, j + 1 (SSE2), all four (AVX), or lane j alone.
    void inPair(double x, double feedback, Sample& d, int32_t j);
    void outPair(const Motions& m, Sample& d, int32_t j);
#if defined(OV_WIDE_AVX)
    OV_AVX_FUNCTION void inWide(double x, double feedback, Sample& d);
    // processRun's AVX form: per sample the half before the line, then each voice writes its
    // filtered input and its four charges come out as one register, turned into the lanes'
    // registers of each charge for the half after it.
    OV_AVX_FUNCTION void processWide(BucketBrigadeVoice (&voices)[kVoices], const Motions* motions, const double* x,
                                     double feedback, double* y, int32_t n);
    OV_AVX_FUNCTION void outWide(const Motions& m, __m256d t, __m256d xm1, __m256d x0, __m256d x1, __m256d x2,
                                 Sample& d);
#endif
    void inLane(double x, double feedback, Sample& d, int32_t j);
    void outLane(const Motions& m, Sample& d, int32_t j);

    State s_{};
    double a_ = 0.0;  // the envelopes' coefficient
    double k_ = 0.0;  // the filters' coefficient
};

}  // namespace ov

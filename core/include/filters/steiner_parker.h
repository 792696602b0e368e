#pragma once
// ov::SteinerParker: filter model 9 ("STEINER"), a two-pole (12 dB per octave) filter with three
// input nodes, low-pass, band-pass and high-pass. Its two integrators are fed through
// diode-pair elements (sinhCurve, diode_pair_curve.h) and its feedback amplifier saturates as
// 2 tanh(x / 2); the output is the feedback amplifier's. The input blend moves the signal
// continuously across the three nodes (splitInput): 0 the low-pass node, 0.5 the band-pass
// node, 1 the high-pass node, in between two neighbouring nodes share it linearly.
// Each sample the two node voltages are solved by a two-dimensional Newton iteration (at most
// 8, from the previous sample's, stopping when both updates are below 0.000244; the Jacobian's
// determinant is kept at least 0.001 in magnitude), and the three curves are antiderivative
// anti-aliased. No oversampling.
//
// Coefficients of the modulated cutoff fc (recomputed only when fc changes; an offset of
// exactly 0 uses the set cutoff without a power of two): s = sin(pi fc / rate),
// l = 2 / (sqrt(s^2 + 4) + 3 s), integrator A = s / ((1 - s^2) l), B = (1 - l^2) / (s l).
// The feedback gain is kq = 1 + 1.5 (B - 1) resonance / 4: 1 at resonance 0, 1.5 B - 0.5 at 4.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance 0..4 (the bank's taper delivers at most
// 2.7529); drive 0.1..100; input blend 0..1 (written by the owning bank).
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1, blend 0. States are doubles, stored as 0 when not finite or below
// 1e-30; a non-finite audio sample reads as 0.
// Cost per sample: at most eight 2 x 2 solves with three curve evaluations each (a tanh from
// the log-cosh grid, two expm1), two more evaluations at the previous diode arguments. The
// offset's exp2 runs only when the offset changes, the coefficients (a sine, two roots) only
// when the modulated cutoff does.
#include <cstdint>

#include "filters/filter_inputs.h"
#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"

namespace ov {

class SteinerParker final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.0f;

    // The input t shared across the three nodes by the blend b (0..1).
    struct NodeInputs {
        double lowpass, bandpass, highpass;
    };
    static NodeInputs splitInput(double t, float blend);

    SteinerParker();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and coefficients, at the same rate.
    void adoptCutoffWork(const FilterModel& source) override;
    // 0..1 (clamped; NaN ignored).
    void setInputBlend(float b);

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    float inputBlend() const { return inputBlend_; }
    // The cutoff the coefficients were computed for (-1: none since reset), and they.
    double coefFc() const { return coefFc_; }
    double coefA() const { return coefA_; }
    double coefB() const { return coefB_; }
    // The feedback gain of the last sample.
    double feedbackGain() const { return kq_; }
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    const LogCoshGrid* grid_;
    double coefFc_ = -1.0;
    double coefA_ = 0.0;
    double coefB_ = 0.0;
    OctaveFactor octaveFactor_;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float inputBlend_ = 0.0f;
    double stage_[2] = {};
    double node_[2] = {};
    double prevH_ = 0.0;
    double prevI_ = 0.0;
    double prevT_ = 0.0;
    double prevFT_ = 0.0;
    float lastOut_ = 0.0f;
    double kq_ = 1.0;
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

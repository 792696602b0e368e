#pragma once
// ov::OnePole: filter model 1 ("1-POLE"), a single saturating one-pole low-pass: a tanh at the
// input (first-order antiderivative anti-aliased, so its half-sample average is part of the
// response) into one trapezoidal stage of gain G = t / (1 + t), t = tan(pi fc / rate).
// Small-signal it is 3 dB down at the cutoff (less the half-sample average, cos(pi fc / rate))
// with a 6 dB per octave skirt. It has no resonance: setResonance does nothing.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; drive 0.1..100, the input gain into the tanh.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// drive 1. States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per sample: one exact log-cosh evaluation (exp, log1p; the previous argument's is kept),
// a tanh instead of the quotient when the input barely moved, and a tangent only when the
// modulated cutoff changes.
#include "filters/filter_inputs.h"
#include "filters/filter_model.h"

namespace ov {

class OnePole final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float) override {}
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and stage gain, at the same rate.
    void adoptCutoffWork(const FilterModel& source) override;

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float drive() const { return drive_; }
    // The stage gain G of the last processed sample and the cutoff it was made for.
    double stageGain() const { return g_; }
    double stageCutoff() const { return stageFc_; }

private:
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float drive_ = 1.0f;
    double state_ = 0.0;
    double xPrev_ = 0.0;
    double fPrev_ = 0.0;  // log cosh xPrev_
    float lastOut_ = 0.0f;
    // G for the modulated cutoff stageFc_ (-1: none yet at this rate).
    double stageFc_ = -1.0;
    double g_ = 0.0;
    OctaveFactor octaveFactor_;
};

}  // namespace ov

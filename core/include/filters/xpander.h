#pragma once
// ov::Xpander: filter model 6 ("15-MODE"), a four-pole cascade of one-pole low-passes
// (trapezoidal integrators) with a nonlinear drive stage at the head of its resonance loop. The
// output mixes the drive stage's output and the four pole outputs with the weights of one of
// fifteen modes (xpander_modes.h, "LP 6" .. "PHS+L"). The drive stage's curve is one of five
// characters (clip_curves.h):
//   0 "TUBE"   x/(1+x) above 0, x/(1-2.5x) below     guarded Newton step
//   1 "TAPE"   tanh x                                 (any character outside 0..4 runs TAPE)
//   2 "DIODE"  x/sqrt(1 + a x^2), a = 2 / 10          guarded
//   3 "FOLD"   sin x folded to +-3pi/2, flat beyond   guarded
//   4 "CLEAN"  linear to 0.6, then a tanh knee to 0.8 guarded, output x cleanGain
// The loop is solved without a unit delay: each sample Newton's method finds the fourth pole's
// output (at most 8 iterations from the previous sample's, stopping below 0.000244); the drive
// stage is antiderivative anti-aliased, and its half-sample delay is taken out of the poles'
// tuning (each pole gets a quarter of a half turn less half a sample of phase at the cutoff).
// The guarded characters, whose slope can vanish or turn negative, floor the Newton slope at
// 1e-6 in magnitude and limit each step to +-16.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance (the loop gain) 0..4.2, untapered by the bank;
// drive 0.1..100 (the input gain; below 1 the output is scaled by 1/drive so only the character
// changes; for CLEAN above 1 the output rises by cleanGain, at most 1.275). The mode (0..14)
// and the drive character are written by the owning bank.
// 2 in (audio, cutoff offset in octaves), 1 out, at most the largest float below 5 in
// magnitude. Construction: 96000 Hz, cutoff 800 Hz, resonance 0, drive 1, "LP 24", "TAPE".
// States are doubles, stored as 0 when not finite or below 1e-30; a non-finite audio sample
// reads as 0.
// Cost per sample: at most eight curve evaluations in the solver and one more to commit; the
// antiderivative at the previous drive-stage input is carried over from the previous sample.
// Three tangents only when the modulated cutoff changes, the offset's exp2 only when the offset
// does. No oversampling.
#include <cstdint>
#include <limits>

#include "filters/filter_inputs.h"
#include "filters/filter_model.h"
#include "filters/xpander_modes.h"

namespace ov {

class Xpander final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.2f;

    enum DriveCharacter : int32_t { kTube = 0, kTape = 1, kDiode = 2, kFold = 3, kClean = 4 };

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and pole gain, at the same rate.
    void adoptCutoffWork(const FilterModel& source) override;

    // Mode row 0..14 (clamped).
    void setMode(int32_t mode);
    // Stored as given: a value outside 0..4 runs TAPE.
    void setDriveChar(int32_t c) { driveChar_ = c; }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t mode() const { return mode_; }
    int32_t driveChar() const { return driveChar_; }
    double cleanGain() const { return cleanGain_; }
    // The factor the mix leaves with: the row gain, 1/drive below drive 1, cleanGain for CLEAN.
    double outputGain() const;
    // The input's gain into the loop: drive, times 1 + resonance on the compensated rows.
    double inputGain() const;
    // The modulated cutoff of the last sample (Hz), -1 before the first.
    double modulatedCutoffHz() const { return coefFc_; }
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    void updateCoefficients(double fc);
    template <class Curve>
    double loop(const Curve& curve, int32_t tag, bool guarded, double u0);

    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    double cleanGain_ = 1.0;
    int32_t mode_ = 3;       // "LP 24"
    int32_t driveChar_ = 1;  // "TAPE"
    double stage_[4] = {};
    double y4_ = 0.0;
    double xPrev_ = 0.0;
    // F(cachedX_) of the character with cacheTag_; a NaN cachedX_ matches no argument.
    double cachedX_ = std::numeric_limits<double>::quiet_NaN();
    double cachedF_ = 0.0;
    int32_t cacheTag_ = kTape;
    float lastOut_ = 0.0f;
    double coefFc_ = -1.0;  // modulated cutoff of G (-1: none yet)
    OctaveFactor octaveFactor_;
    double poleGain_ = 0.0;  // G = g / (1 + g)
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

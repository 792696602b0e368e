#pragma once
// ov::Ladder: the transistor-ladder low-pass, filter model 0 ("LADDER") and the model a new
// bank starts with. Zero-delay-feedback form: one tanh at the ladder's input (antiderivative
// anti-aliased), four linear trapezoidal one-pole stages, and negative feedback from the
// fourth stage, solved each sample by a Newton iteration on the fourth stage's output.
//
// Settings (clamped by the setters):
//   cutoff 20..20000 Hz; the offset input moves it by 2^offset, clamped to 20 Hz .. 0.45 x the
//     processing rate. The stages are tuned to a pre-warped design frequency that puts the
//     loop's -180 degree point (where it self-oscillates) on the cutoff, the anti-aliasing's
//     half-sample delay included.
//   resonance 0..4.2 (the feedback gain; the loop oscillates from about 4)
//   drive 0.1..100 (input gain into the tanh; below 1 the output is scaled back up by 1/drive)
//   poles 1..4 (which stage is the output), high-pass and band-pass mixes of the stage outputs
//     (band-pass wins over high-pass)
//   thickness 0..1 (written by the bank): restores the bass the feedback thins out as the
//     resonance rises, through a low-passed extra feedback and an input pre-emphasis
//   quality 0..4 (written by the engine's render-quality step through setQuality):
//     0 one evaluation per sample, no iteration; 1 Newton, coefficients kept through offset
//     changes under 1e-4 octave; 2 Newton; 3 Newton at 2x; 4 Newton at 4x (the cutoff limit
//     becomes 0.45 x the oversampled rate). The log-cosh grid replaces exp/log in the tanh
//     step whenever the drive exceeds 1 or oversampling is on.
//
// Output: the chosen mix times the output gain, clamped to +-4.9999995. States are doubles; a
// value that is not finite or below 1e-30 is stored as 0, so a NaN input cannot latch.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// 4 poles, resonance 0, drive 1, thickness 0, quality 2.
// Cost per input sample: one core (quality 0..2), two (3) or four (4) cores plus the 23-tap
// resampling; a core is up to 8 Newton steps (usually one or two) plus a final evaluation, each
// one antiderivative tanh step: a table lookup (log cosh and tanh together, exact to ~1e-14 or
// from the grid) and a division. Coefficients (up to five tangents, rational-form, and an
// arctangent) are recomputed only on a change, which under an envelope is every sample.
#include <cstdint>

#include "filters/filter_model.h"
#include "filters/filter_resampler_2x.h"

namespace ov {

// The ladder's per-setting coefficients (doubles).
struct LadderCoefs {
    double g = 0.0;           // one-pole gain G = t / (1 + t), t = tan(pi fd / rate)
    double g4 = 0.0;          // G^4
    double k = 0.0;           // feedback gain (resonance)
    double kThick = 0.0;      // feedback gain with thickness active, else k
    double driveGain = 1.0;   // input gain into the tanh
    double thickA = 0.0;      // one-pole gain of the thickness low-pass on the fourth stage
    double outGain = 1.0;     // 1/drive below drive 1, else 1
    double thickBoost = 0.0;  // input pre-emphasis amount
    double inputA = 0.0;      // one-pole gain of the thickness input filter
    bool thickActive = false;
};

class Ladder final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.2f;

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    void setPoles(int32_t n) override;
    void setHighpass(bool on) override { highpass_ = on; }
    float lastOutput() const override { return lastOut_; }

    void setBandpass(bool on) { bandpass_ = on; }
    void setThickness(float t);
    // Quality tier 0..4 (clamped): invalidates the cached coefficients and refreshes the
    // nonlinearity method.
    void setQuality(int32_t q);
    // Chooses the exact or the grid log-cosh for the current drive and quality; when the
    // method changes, the cached antiderivative at the previous argument is re-evaluated.
    void updateNonlinearity();

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t poles() const { return poles_; }
    bool highpass() const { return highpass_; }
    bool bandpass() const { return bandpass_; }
    float thickness() const { return thickness_; }
    int32_t quality() const { return quality_; }
    bool usesGrid() const { return useGrid_; }
    // The coefficients of the last processed sample.
    const LadderCoefs& coefs() const { return coef_; }
    // How many times the core ran since construction (one per sample at the processing rate).
    uint64_t coreRuns() const { return coreRuns_; }

private:
    struct CoefKey {
        double octaves = 0.0;
        double rate = 0.0;
        double cutoff = 0.0;
        float drive = 0.0f;
        float resonance = 0.0f;
        float thickness = 0.0f;
    };

    // Refreshes the coefficient set for this offset and processing rate unless it is current.
    void computeCoefs(double octaves, double rate);
    bool coefsCurrent(double octaves, double rate) const;
    void designCoefs(double octaves, double rate);
    double tick(double x);
    // The core sample with the log-cosh method fixed (Curve: the exact or the grid evaluation),
    // so the Newton loop carries no method test and no call.
    template <class Curve>
    double tickWith(double x, const Curve& curve);
    double logCosh(double x) const;

    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    int32_t poles_ = 4;
    bool highpass_ = false;
    bool bandpass_ = false;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float thickness_ = 0.0f;
    bool coefValid_ = false;
    CoefKey coefKey_;
    LadderCoefs coef_;
    int32_t quality_ = 2;
    double s1_ = 0.0, s2_ = 0.0, s3_ = 0.0, s4_ = 0.0;
    double y4_ = 0.0;
    double xPrev_ = 0.0;
    double fPrev_ = 0.0;
    bool useGrid_ = false;
    double thickState_ = 0.0;
    double inputState_ = 0.0;
    float lastOut_ = 0.0f;
    // log2(cutoff / rate) and log2(20 Hz / rate) for the stage-gain lookup, with the cutoff and
    // rate they were taken for.
    double ratioKeyCutoff_ = -1.0;
    double ratioKeyRate_ = -1.0;
    double log2CutoffRatio_ = 0.0;
    double log2LowestRatio_ = 0.0;
    FilterUpsampler2x up_[2];
    FilterDownsampler2x down_[2];
    uint64_t coreRuns_ = 0;
};

}  // namespace ov

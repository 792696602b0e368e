#pragma once
// General drive stage: a soft clipper with separate positive and negative ceilings, an
// envelope-tracked bias (asymmetric clipping only while signal is present; after the clipper it
// is removed only up to the clipper's own range, so a hot input leaves no offset past it), an optional
// pre-emphasis / de-emphasis low shelf around the clipper, a DC blocker and a level-dependent
// output low-pass. The clipper can run at 1x, 2x or 4x through chained 31-tap half-band stages
// and is anti-aliased by first-order ADAA.
//
// Clip curve for input v, threshold T (ceiling for v >= 0, max(0.001, asymmetry) * ceiling for
// v < 0), knee width g = knee * T:
//   |v| <= T : c(v) = v
//   |v| >  T : h = (|v| - T) / g,  c(v) = v - sign(v) g h^2 / (h + 1)
// slope 1/(1+h)^2, tending to (1 + knee) T. Only the correction term is ADAA-filtered.
//
// Use: write `settings`, call updateCoefficients(), usually store compensationGain(amplitude) in
// settings.outputGain (read per sample), then process() per sample. Units: Hz for the corners,
// dB for the emphasis depth, linear for the rest.
//
// Non-finite input enters the clipper as 0 and the output is always finite: a NaN burst leaves
// silence (plus the DC blocker's recovery), never a NaN.
//
// Latency: 0 samples at 1x, 14.5 at 2x, 21.75 at 4x (host-rate samples; the half-band stages
// delay 15 samples at their own rate and each decimator aligns to the later sample of a pair).
// Cost per call: a few dozen flops at 1x; plus 2 x 16-tap and 1 x 31-tap dot products at 2x;
// plus 6 x 16-tap and 3 x 31-tap at 4x, the 16-tap ones four at a time and two of the 31-tap
// ones two at a time as vector lanes (dsp/upsampler_2x.h, dsp/downsampler_2x.h). The stage block
// (about 3 KB) is allocated by the constructor, except for a saturator made for 1x only; nothing
// allocates afterwards. Non-copyable.
#include <cstdint>
#include <memory>

#include "dsp/downsampler_2x.h"
#include "dsp/upsampler_2x.h"

namespace ov {

// Owner-facing settings, in the order owners write them.
struct SaturatorSettings {
    float knee = 1.0f;           // width of the soft region relative to the threshold
    float asymmetry = 1.0f;      // negative threshold as a fraction of the ceiling (>= 0.001 used)
    float bias = 0.0f;           // envelope amount added before and removed after the clipper
    float emphasisDb = 0.0f;     // pre-emphasis shelf depth in dB; active when above 0
    float emphasisHz = 160.0f;   // shelf corner, Hz (limited to 0.45 of the rate)
    float smoothHz = 96000.0f;   // output low-pass cutoff, Hz; off at or above 0.49 of the rate
    float slew = 0.0f;           // level dependence of the output low-pass (negative counts as 0)
    float dcHz = 10.0f;          // DC blocker corner, Hz
    float ceiling = 1.0f;        // clip ceiling for positive input
    float outputGain = 1.0f;     // gain after the clipper (read per sample)
};

// Values derived from the settings and the rate by updateCoefficients().
struct SaturatorCoefficients {
    float thresholdPos = 1.0f;
    float thresholdNeg = 1.0f;
    double kneePos = 1.0;  // g for v >= 0
    double kneeNeg = 1.0;  // g for v < 0
    bool emphasisOn = false;
    double envCoef = 0.0;
    double dcPole = 0.0;
    double smoothCoef = 1.0;  // 1 = output low-pass off
    double emphB0 = 1.0;
    double emphB1 = 0.0;
    double emphA1 = 0.0;
};

// Everything reset() clears. Every member is stored cleaned (non-finite or < 1e-30 -> 0).
struct SaturatorState {
    double clipPrevIn = 0.0;
    double clipPrevAd = 0.0;
    double env = 0.0;
    double preX1 = 0.0;
    double preY1 = 0.0;
    double deX1 = 0.0;
    double deY1 = 0.0;
    double dcX1 = 0.0;
    double dcY1 = 0.0;
    double smooth = 0.0;
};

class OversamplingSaturator {
public:
    static constexpr double kDefaultRate = 48000.0;
    static constexpr int kMaxExponent = 2;
    static constexpr int kCompensationPoints = 96;

    OversamplingSaturator();
    // maxExponent 0 (or below): a saturator that only ever runs at 1x and holds no stage block
    // (prepare then runs it at 1x whatever exponent it is given); above 0 as the default.
    explicit OversamplingSaturator(int maxExponent);
    ~OversamplingSaturator();
    OversamplingSaturator(const OversamplingSaturator&) = delete;
    OversamplingSaturator& operator=(const OversamplingSaturator&) = delete;

    // sampleRate: rate of the process() calls (not above 0 or NaN -> 48000). exponent: 0..2
    // (clamped; 0 for a saturator without stages), oversampling by 2^exponent. Designs the
    // stage taps, updates the coefficients and resets. Runs where the owner prepares.
    void prepare(double sampleRate, int exponent);
    // Clears the stage histories and every state value; settings and coefficients stay.
    void reset();
    // Recomputes the coefficients from `settings` and the rate, and the remembered ADAA
    // antiderivative with them (a reshaped curve continues without a jump).
    void updateCoefficients();

    float process(float x);
    // x = a.process(x) and y = b.process(y) (a and b prepared alike, e.g. a stereo pair's two
    // channels), the two saturators' stages taken in turn so their dependent chains overlap.
    static void processPair(OversamplingSaturator& a, OversamplingSaturator& b, float& x, float& y);

    // One ADAA step of the clip curve for input v; advances the ADAA memory.
    double clipAdaa(double v);
    // The static clip curve c(v) at the current coefficients.
    double clipCurve(double v) const;
    // Output gain that makes the clipper's output RMS equal the input RMS for a sine of the
    // given amplitude (with the bias its envelope would produce).
    float compensationGain(float amplitude) const;

    // Host-rate samples of delay through the oversampling stages.
    double latencySamples() const;

    double sampleRate() const { return sampleRate_; }
    int exponent() const { return exponent_; }
    int factor() const { return factor_; }
    const SaturatorCoefficients& coefficients() const { return coef_; }
    const SaturatorState& state() const { return state_; }

    SaturatorSettings settings;

private:
    struct Stages {
        Upsampler2x up[kMaxExponent];
        Downsampler2x down[kMaxExponent];
    };

    double correction(double v) const;            // c(v) - v
    double correctionAntiderivative(double v) const;  // its antiderivative, 0 at |v| <= T
    double clipOversampled(double v);
    // process() in its parts: the envelope, emphasis and bias in front of the clipper (returns
    // its drive), the up stages, the down stages, and everything after the clipper.
    double drive(float x);
    void upsample(double v, float* hi);
    double downsample(float* hi);
    float finish(double w);

    std::unique_ptr<Stages> stages_;
    double sampleRate_ = kDefaultRate;
    std::int32_t exponent_ = 0;
    std::int32_t factor_ = 1;
    SaturatorCoefficients coef_;
    SaturatorState state_;
};

}  // namespace ov

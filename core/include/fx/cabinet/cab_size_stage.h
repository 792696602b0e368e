#pragma once
// ov::CabSizeStage: `cab_size` as a stage after the convolution. The kernels are built at size 1;
// this stage turns their output into the cabinet at size ratio r (every feature moving as 1 / r,
// r 2 an octave lower) without rebuilding them:
//  - the scale cascade divides out each section of the size-1 description and applies it again
//    at size r (a high- or low-pass as the ratio T / R of one biquad, a peak or shelf as T
//    followed by the exact inverse of R, a one-pole as T / R): an identity at r = 1;
//  - for cabinets with more drivers, the driver comb removes the size-1 paths of the other
//    drivers baked into the kernel and adds them back at r times their delay:
//    y = x + LPcur(sum g_k in[r d_k]) - LPref(sum g_k out[d_k]).
// The stage comes to life the first time the ratio leaves 1 and then runs while anything moves;
// back at exactly 1 with every glide done it runs max(64, lround(0.25 x rate)) samples more, so
// the cascade's states decay, and stops. The ratio glides with a 4 ms one-pole; every 32
// samples a changed ratio rebuilds the cascade with 32-sample coefficient ramps (a section whose
// ramp would leave the stability triangle jumps to its target). Biquads run with f32
// coefficients and f64 states. prepare() sizes the comb lines (the only allocation).
#include <complex>
#include <cstdint>
#include <vector>

namespace ov {

class CabSizeStage {
public:
    static constexpr int32_t kMaxScaleBiquads = 20;
    static constexpr int32_t kMaxScaleOnePoles = 2;
    static constexpr int32_t kMaxCombTaps = 3;
    static constexpr int32_t kRampSamples = 32;

    void prepare(double rate);
    // The requested ratio (clamped to 0.25..4) for the playing cabinet; rebuilds without ramps
    // when the cabinet changed while the stage lives.
    void update(float ratio, int32_t cabinet);
    // After prepare: an existing stage starts at its target ratio, without a glide.
    void snapToTarget();
    float process(float x);
    // Clears every state and line.
    void reset();

    bool active() const { return active_; }   // the stage exists
    bool running() const { return running_; }  // it has work: the cabinet runs it
    bool moving() const;                        // ratio or coefficients still gliding
    float currentRatio() const { return current_; }
    float targetRatio() const { return target_; }
    int32_t builtFor() const { return builtFor_; }
    int32_t rampLeft() const { return ramp_; }
    int32_t settleLength() const { return settleLength_; }
    int32_t combTaps() const { return combTaps_; }
    float combDelay(int32_t k) const { return combDelay_[k]; }
    int32_t biquadCount() const { return biquads_; }
    int32_t onePoleCount() const { return onePoles_; }
    // Longest comb read at the current ratio, in samples (0 without taps).
    float longestCombDelay() const;

    // The cascade's and the comb's response at w radians per sample, from the coefficients in
    // use; the comb as its reference (size 1) or current factor.
    std::complex<double> cascadeResponse(double w) const;
    std::complex<double> driverCombResponse(double w, bool reference) const;
    // What the stage does at a settled ratio, for the display: |sections at r / sections at 1|
    // times |comb at r / comb at 1|, from the cabinet's description alone.
    static double settledMagnitude(int32_t cabinet, float ratio, double rate, double w);

private:
    struct Biquad {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float t0 = 1.0f, t1 = 0.0f, t2 = 0.0f, ta1 = 0.0f, ta2 = 0.0f;  // targets
        float d0 = 0.0f, d1 = 0.0f, d2 = 0.0f, da1 = 0.0f, da2 = 0.0f;  // steps
        double s1 = 0.0, s2 = 0.0;
    };
    struct OnePole {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
        float t0 = 1.0f, t1 = 0.0f, ta1 = 0.0f;
        float d0 = 0.0f, d1 = 0.0f, da1 = 0.0f;
        double s = 0.0;
    };

    // The other drivers' paths as the kernel holds them: gains and whole-sample delays of the
    // taps that still fit the comb line at size 4.
    static int32_t combTapsFor(int32_t cabinet, double rate, int32_t lineLength, float gains[kMaxCombTaps],
                               float delays[kMaxCombTaps]);
    static int32_t combLineLength(double rate);
    void buildDriverComb(int32_t cabinet);
    void buildScaleCascade(float ratio, bool instant);
    void stepRamps();
    float processComb(float x);
    void refreshRunning();

    double rate_ = 0.0;
    float smoothCoef_ = 0.0f;
    Biquad biquad_[kMaxScaleBiquads];
    OnePole onePole_[kMaxScaleOnePoles];
    int32_t biquads_ = 0, onePoles_ = 0;
    int32_t builtFor_ = -1;
    float current_ = 1.0f, target_ = 1.0f, built_ = 1.0f;
    int32_t ramp_ = 0;
    int32_t rebuildCountdown_ = 0;
    int32_t settleLeft_ = 0, settleLength_ = 64;
    bool active_ = false, running_ = false;

    // Driver comb.
    std::vector<float> combIn_, combOut_;
    int32_t combMask_ = 0, combWrite_ = 0;
    int32_t combTaps_ = 0;
    float combGain_[kMaxCombTaps] = {};
    float combDelay_[kMaxCombTaps] = {};
    OnePole combCurrent_;            // the other drivers' beaming at the current size
    float refB0_ = 1.0f, refB1_ = 0.0f, refA1_ = 0.0f;  // and at size 1
    double refState_ = 0.0;
};

}  // namespace ov

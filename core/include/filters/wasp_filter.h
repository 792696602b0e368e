#pragma once
// ov::WaspFilter: filter model 10 ("WASP"), a two-integrator state-variable filter built in the
// modelled circuit from CMOS inverters and transconductance integrators. Its character comes
// from three saturations: each integrator's transconductance stage is a tanh, each integrator
// output and the summing inverter are soft-clipped against asymmetric supply rails (RailClip),
// and the resonance path is a first-order network computed from the component values. The loop
// variable is solved each sample by a one-dimensional Newton iteration (at most 8, from the
// previous sample's, stopping below 0.000244); the tanh stages and the output nodes are
// antiderivative anti-aliased, the antiderivatives at the previous arguments carried over.
// An input high-pass at 26.8 Hz removes DC before the loop.
//
// Responses (written by the owning bank): 0 "LOWPASS", 1 "BANDPASS", 2 "HIGHPASS", 3 "NOTCH"
// (low-pass plus high-pass); any other value outputs silence.
// Variants (the modelled build): 0 "EDP" (5 V supply, 100 kOhm in the resonance network) and 1
// "DOEPFER" (12 V, 1 MOhm). The rails are 25/48 and 23/48 of the supply (knees an eighth of
// that); the resonance network puts the resonance control's 50 kOhm between Rp = (1 - r) 50k
// and Rq = r 50k + 1k, r = resonance / 4.
// With drive above a quarter of the lower rail (1.4375 for DOEPFER, 115/192 for EDP) the core
// runs at four times the rate, through two chained 2x interpolators (the filters' 23-tap
// pair) and two binomial 2x decimators, primed on entry; it returns to the base rate at or
// below 0.95 of the threshold.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x the core's rate; resonance 0..4 (recomputes both coefficient
// sets); drive 0.1..100. Output scaled by 1/3.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1, LOWPASS, DOEPFER; prepare derives everything from the variant.
// States are doubles, stored as 0 when not finite or below 1e-30; a non-finite audio sample
// reads as 0.
// Cost per core sample: two tanh (log-cosh grid) and three polynomial clips per Newton
// iteration, less the first iteration's first tanh, usually the one the last call's final step
// read; the cutoff's tangent only when the modulated cutoff or the core's rate changes,
// the offset's exp2 only when the offset does.
// Four cores per sample when oversampling.
#include <cstdint>

#include "filters/binomial_decimator_2x.h"
#include "filters/filter_inputs.h"
#include "filters/filter_model.h"
#include "filters/filter_resampler_2x.h"
#include "filters/log_cosh_grid.h"
#include "filters/rail_clip.h"

namespace ov {

// The coefficients of one processing rate.
struct WaspCoefs {
    double rate = 96000.0;
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;  // the resonance network, first order
    double sumGain = 0.8;
    double intScale = 1.0;
    double hpCoef = 0.0;  // input high-pass, tan(pi 26.8 / rate)
    RailClip sumClip{6.25, 5.75, 0.78, 0.72};
};

class WaspFilter final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.0f;
    enum Response : int32_t { kLowpass = 0, kBandpass = 1, kHighpass = 2, kNotch = 3 };
    enum Variant : int32_t { kEdp = 0, kDoepfer = 1 };

    // The supply of a variant (12 V for DOEPFER, 5 V otherwise).
    static double supplyVolts(int32_t variant) { return variant == kDoepfer ? 12.0 : 5.0; }
    // The resonance network's coefficients at `rate` for a resonance 0..4 and a variant.
    static WaspCoefs makeCoefs(double rate, float resonance, int32_t variant);

    WaspFilter();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and cutoff terms, when both run the same rate, resonance and
    // variant (so the same coefficient sets).
    void adoptCutoffWork(const FilterModel& source) override;

    // Stored as given: a response outside 0..3 is silent.
    void setResponse(int32_t r) { response_ = r; }
    // Stored as given (1 DOEPFER, anything else the EDP build); then updateVariant.
    void setVariant(int32_t v);
    // Rails, threshold and both coefficient sets from the variant and the resonance.
    void updateVariant();

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t response() const { return response_; }
    int32_t variant() const { return variant_; }
    float oversampleThreshold() const { return osThreshold_; }
    // The previous sample ran at four times the rate.
    bool oversampling() const { return oversampling_; }
    const WaspCoefs& coefs1x() const { return coef1x_; }
    const WaspCoefs& coefs4x() const { return coef4x_; }
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    // One core sample at the coefficients' rate; factor is 2^(cutoff offset in octaves).
    double core(double x, double factor, const WaspCoefs& w);

    const LogCoshGrid* grid_;
    OctaveFactor octaveFactor_;
    FilterUpsampler2x<> upStage_[2];
    BinomialDecimator2x downStage_[2];
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    int32_t response_ = kLowpass;
    int32_t variant_ = kDoepfer;
    double sampleRate_ = kDefaultRate;
    double tuneScale_ = 0.94;
    double outGain_ = 1.0;
    RailClip rails_{6.25, 5.75, 0.78, 0.72};
    WaspCoefs coef1x_;
    WaspCoefs coef4x_;
    float osThreshold_ = 1.44f;
    bool oversampling_ = false;
    double stage_[2] = {};  // s1 band-pass node, s2 low-pass node
    double prevSum_ = 0.0;
    double loopOut_ = 0.0;
    double prevU1_ = 0.0, prevU2_ = 0.0;
    double cachedF1_ = 0.0, cachedF2_ = 0.0;
    bool cacheValid1_ = false, cacheValid2_ = false;
    // The first integrator's tanh where the last call's final step read it.
    double heldU1_ = 0.0, heldTanh1_ = 0.0;
    bool heldValid1_ = false;
    double fbState_ = 0.0;
    double hpState_ = 0.0;
    float lastOut_ = 0.0f;
    // The integrator gain terms of the last core's cutoff and rate (tan only when they change).
    double termsFc_ = -1.0, termsRate_ = 0.0, termT_ = 0.0, termO_ = 0.0, termQ_ = 0.0;
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

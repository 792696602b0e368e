#pragma once
// ov::RingModT<2, 1>: the voice's ring modulator, between the mixer and the first shaper.
// Input 0 is the mixer bus x, input 1 the carrier c (a modulation source the voice delivers,
// 0 when off). The bus, offset by the AM blend, and the carrier form the lattice inputs
// a = e + c and b = c - e with e = (am + x)/2; they are interpolated to four times the rate
// (two cascaded 2x stages of a 39-tap Kaiser sinc, cutoff 0.18, beta 9), run through the
// lattice and decimated back by the mirror stages.
//   IDEAL: (a^2 - b^2)/2 = c (x + am), a four-quadrant multiplier.
//   DIODE: four diodes with a conduction knee from vb to vl and slope `slope`, evaluated with
//          first-order antiderivative anti-aliasing, a mismatch (`imbalance`) that lets some
//          carrier and bus leak through, and an output transformer: a high-pass at
//          transformerHz whose corner rises up to 8 times as the carrier falls quiet.
// The result, limited to +-5, is crossfaded with the dry bus by `mix` (0: the bus passes
// untouched and nothing runs).
// Latency of the wet path: 27.75 samples (interpolators 19 taps of delay at 2x and at 4x,
// decimators 9 output samples at 2x and at 1x). 2 in, 1 out.
// Construction (the registry defaults): DIODE, mix 0, AM blend 0, imbalance 1, vb 0.2,
// vl 0.8, slope 1, transformer 20 Hz, 96000 Hz.
// Cost per sample with mix > 0: eight 20-tap and three 39-tap dot products (in the wide order
// of dsp/fir_dot.h, eight partial sums as vector lanes, in their AVX form on processors that
// have it: the same sums, so the same bits) and four lattice evaluations; no allocation.
#include <array>
#include <cstdint>

#include "dsp/force_inline.h"
#include "fx/half_band_oversampler.h"
#include "modules/module.h"

namespace ov {

// The shared resampling coefficients (built once per process): the interpolator's two
// polyphase halves of the 39-tap design, every tap doubled, and the decimator's taps as
// designed.
const HalfbandInterpolator<39, WideFirDot>& ringUpsampleTaps();
const std::array<float, 39>& ringDownsampleTaps();
// Whether this build and processor run the resampling stages' AVX form.
bool ringStagesTakeAvx();

template <int Inputs, int Outputs>
class RingModT final : public Module {
    static_assert(Inputs == 2 && Outputs == 1, "the ring modulator has a bus and a carrier input and one output");

public:
    static constexpr double kDefaultRate = 96000.0;
    enum Mode : int32_t { kDiode = 0, kIdeal = 1 };

    RingModT() : avx_(ringStagesTakeAvx()) {
        updateDiodeGains();
        updateKnee();
    }

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = Inputs;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return Outputs; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;

    void setMode(int32_t mode) {
        mode_ = mode == kIdeal ? kIdeal : kDiode;
        previousAdKnownA_ = previousAdKnownB_ = false;
    }
    void setMix(float mix);              // 0..1
    void setAmBlend(float amount);       // finite
    void setImbalance(float amount);     // >= 0; recomputes the diode gains
    void setDiodeVb(float volts);        // >= 0
    void setDiodeVl(float volts);        // >= 0; a knee narrower than 1e-6 is widened to it
    void setDiodeSlope(float slope);     // >= 0; recomputes the diode gains
    void setTransformerHz(float hz);     // <= 0 switches the transformer off
    // gainPlus, gainMinus = (1 +- 0.05 imbalance) slope; leakSum = 0.01 imbalance,
    // leakDifference = 0.005 imbalance.
    void updateDiodeGains();

    // Antiderivative of the diode current for x >= 0 (knee from vb to vl), and the current.
    double diodeAd1(double x) const;
    double diodeCurrent(double x) const;
    // One lattice evaluation at the oversampled rate (updates the antiderivative memory).
    double lattice(double a, double b);

    // Whether the resampling stages may take their AVX form (on by default where the processor
    // has it; off, the portable form, which gives the same bits).
    void allowAvx(bool on) { avx_ = on && ringStagesTakeAvx(); }
    bool avx() const { return avx_; }

    double sampleRate() const { return sampleRate_; }
    int32_t mode() const { return mode_; }
    float mix() const { return mix_; }
    float amBlend() const { return amBlend_; }
    float imbalance() const { return imbalance_; }
    float diodeVb() const { return diodeVb_; }
    float diodeVl() const { return diodeVl_; }
    float diodeSlope() const { return diodeSlope_; }
    float transformerHz() const { return transformerHz_; }
    double gainPlus() const { return gainPlus_; }
    double gainMinus() const { return gainMinus_; }
    double leakSum() const { return leakSum_; }
    double leakDifference() const { return leakDifference_; }
    double transformerCoefficient() const { return transformerCoefficient_; }
    double carrierLevel() const { return level_; }

private:
    // The lattice between the up and the down stages: the 1x pair in, the 1x result out.
    template <bool Avx>
    OV_FORCE_INLINE double oversampled(float a, float b);
#if defined(OV_WIDE_AVX)
    // oversampled<true> compiled for AVX as a whole, so the stages' AVX steps inline into it
    // instead of being called one by one (the lattice's arithmetic is the same: AVX without
    // FMA, so the same roundings).
    OV_AVX_FUNCTION double oversampledAvx(float a, float b);
#endif
    double kneeWidth() const;
    // diodeAd1's body and the odd extension of it, inlined into the lattice step (called out
    // of line, each of the step's eight evaluations saved and restored the step's registers).
    OV_FORCE_INLINE double diodeAd1Inline(double x) const;
    OV_FORCE_INLINE double oddAntiderivative(double u) const;
    // lattice's body, inlined into the oversampled loop.
    OV_FORCE_INLINE double latticeStep(double a, double b);
    // The knee's terms the diode curve reads at every evaluation, from vb and vl.
    void updateKnee();

    bool avx_ = false;
    int32_t mode_ = kDiode;
    float mix_ = 0.0f;
    float amBlend_ = 0.0f;
    float imbalance_ = 1.0f;
    float diodeVb_ = 0.2f;
    float diodeVl_ = 0.8f;
    float diodeSlope_ = 1.0f;
    float transformerHz_ = 20.0f;
    double gainPlus_ = 1.0;
    double gainMinus_ = 1.0;
    double leakSum_ = 0.0;
    double leakDifference_ = 0.0;
    // The knee as the diode curve reads it: its start a = vb, width w, end a + w, and w / 2,
    // 6 w and w^2 / 6 (kept up to date by the vb and vl setters).
    double kneeStart_ = 0.0;
    double kneeWidth_ = 0.0;
    double kneeEnd_ = 0.0;
    double kneeHalf_ = 0.0;
    double kneeSix_ = 0.0;
    double kneeSquareSixth_ = 0.0;
    double previousA_ = 0.0;
    double previousB_ = 0.0;
    // The arms' antiderivatives at previousA_ and previousB_, as the last lattice step computed
    // them at its inputs (kept only when the stored input is that input bit for bit, and until
    // the diode curve or the mode changes), so the next step does not evaluate them again.
    double previousAdA_ = 0.0;
    double previousAdB_ = 0.0;
    bool previousAdKnownA_ = false;
    bool previousAdKnownB_ = false;
    double transformerIn_ = 0.0;
    double transformerOut_ = 0.0;
    double level_ = 0.0;
    double transformerCoefficient_ = 1.0;
    int32_t countdown_ = 0;
    double attack_ = 0.0;
    double release_ = 0.0;
    double sampleRate_ = kDefaultRate;
    HalfbandInterpolator<39, WideFirDot> upA_[2];
    HalfbandInterpolator<39, WideFirDot> upB_[2];
    HalfbandDecimator<39, WideFirDot> down_[2];
};

using RingMod = RingModT<2, 1>;
extern template class RingModT<2, 1>;

}  // namespace ov

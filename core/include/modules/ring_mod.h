#pragma once
// ov::RingModT<2, 1>: the voice's ring modulator. Input 0 is the audio from the mixer,
// input 1 the second (carrier) input; the product runs through a diode-ring and transformer
// model and is mixed with the dry audio by `mix` (0 = input 0 unchanged).
// 2 in, 1 out. Construction (the registry defaults of ring_mix, ring_am_blend,
// ring_imbalance, ring_diode_vb, ring_diode_vl, ring_diode_h, ring_xfmr_hz): mix 0, AM blend
// 0, imbalance 1, diode breakpoint 0.2 and linear limit 0.8, diode slope 1, transformer
// corner 20 Hz, two unit gains, 96000 Hz.
#include "modules/module.h"

namespace ov {

template <int Inputs, int Outputs>
class RingModT final : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;

    void prepare(const double& sampleRate) override {
        sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
        reset();
    }
    void reset() override {}
    int32_t numInputs() const override { return Inputs; }
    int32_t numOutputs() const override { return Outputs; }
    void process(const float* in, float* out) override {
        // Dry path only (input 0 through): the diode ring and transformer are not built yet.
        for (int k = 0; k < Outputs; ++k) out[k] = in[0];
    }

    double sampleRate() const { return sampleRate_; }
    float mix() const { return mix_; }
    float amBlend() const { return amBlend_; }
    float imbalance() const { return imbalance_; }
    float diodeVb() const { return diodeVb_; }
    float diodeVl() const { return diodeVl_; }
    float diodeSlope() const { return diodeSlope_; }
    float transformerHz() const { return transformerHz_; }

private:
    int32_t mode_ = 0;
    float mix_ = 0.0f;
    float amBlend_ = 0.0f;
    float imbalance_ = 1.0f;
    float diodeVb_ = 0.2f;
    float diodeVl_ = 0.8f;
    float diodeSlope_ = 1.0f;
    float transformerHz_ = 20.0f;
    double gainA_ = 1.0;
    double gainB_ = 1.0;
    double sampleRate_ = kDefaultRate;
};

using RingMod = RingModT<2, 1>;

}  // namespace ov

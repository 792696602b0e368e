#pragma once
// ov::Vca: voltage-controlled amplifier, the voice's output amplifiers (VCA 1 and VCA 2)
// and its two CV amps. Input 0 is the signal, input 1 the control (gain) voltage.
//   plain (LINEAR, offset 0, feedthrough 0): out = in0 x max(in1, 0)
//   otherwise: c = max(in1 + offset, 0); EXP maps c to 10^((min(c, 1) - 1) x expRangeDb / 20)
//              (unity at control 1 and above, expRangeDb down at control 0, silent at c = 0);
//              out = feedthrough x 0.001 x in1 + c x in0  (control bleed of a real VCA)
// 2 in, 1 out. Construction: LINEAR, offset 0, range 96 dB, feedthrough 0 (plain), the
// registry defaults of vca1_response, vca1_offset, vca1_exp_range and vca1_cv_ft.
// A non-finite or overflowing result leaves as 0. Cost: two multiplies plain; a pow in EXP.
#include <limits>

#include "modules/module.h"

namespace ov {

class Vca final : public Module {
public:
    enum Response : int32_t { kLinear = 0, kExp = 1 };
    static constexpr float kDefaultExpRangeDb = 96.0f;

    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 2;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override;

    void setResponse(int32_t response);          // 0 LINEAR, 1 EXP; others read as LINEAR
    void setOffset(float offset);                // clamped to 0..1
    void setExpRangeDb(float db);                // dB; non-finite reads as 96
    void setCvFeedthrough(float feedthrough);    // clamped to 0..1
    void setCvFeed(float feedthrough) { setCvFeedthrough(feedthrough); }

    int32_t response() const { return response_; }
    float offset() const { return offset_; }
    float expRangeDb() const { return expRangeDb_; }
    float cvFeedthrough() const { return feedthrough_; }
    bool plain() const { return plain_; }

private:
    void updatePlain() { plain_ = response_ == kLinear && offset_ == 0.0f && feedthrough_ == 0.0f; }

    int32_t response_ = kLinear;
    float offset_ = 0.0f;
    float expRangeDb_ = kDefaultExpRangeDb;
    float feedthrough_ = 0.0f;
    bool plain_ = true;
    // The exponential gain remembered with its exponent: a control voltage that holds (a
    // sustained envelope, a held selector) asks for the same power every sample.
    float expExponent_ = std::numeric_limits<float>::quiet_NaN();  // a NaN matches nothing
    float expGain_ = 0.0f;
};

}  // namespace ov

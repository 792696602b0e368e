#pragma once
// ov::Noise: the voice's noise generator (white, pink, crackle, vinyl), shared by the
// mixer's noise channel (through the noise tap) and the modulation matrix. Its level is
// applied inside the module. 0 in, 1 out. Construction: 96000 Hz, WHITE, level 0, state 0.
#include "modules/module.h"

namespace ov {

class Noise final : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 0; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    int32_t type() const { return type_; }
    float level() const { return level_; }

private:
    double sampleRate_ = kDefaultRate;
    int32_t type_ = 0;
    float level_ = 0.0f;
};

}  // namespace ov

#pragma once
// ov::OscVA: the virtual-analog oscillator core (band-limited waveforms, FM, hard and soft
// sync). Input 0 is the FM input, input 1 the sync input; output 0 the audio, output 1 the
// sync pulse it sends to the oscillator it drives. 2 in, 2 out. Construction: SAW (wave 2),
// 440 Hz, 96000 Hz. The voice uses it through ov::OscSlot.
#include "modules/module.h"

namespace ov {

class OscVA : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr int32_t kWaveSaw = 2;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 2; }
    void process(const float* in, float* out) override;

    int32_t wave() const { return wave_; }
    double frequency() const { return frequency_; }
    double sampleRate() const { return sampleRate_; }

private:
    int32_t wave_ = kWaveSaw;
    double frequency_ = 440.0;
    double sampleRate_ = kDefaultRate;
};

}  // namespace ov

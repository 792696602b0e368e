#pragma once
// ov::Adsr: the envelope generator (attack, decay, sustain, release in seconds; sustain a
// level 0..1), with analog and snap personalities, punch, loop and hold. Output 0..about
// 1.28 (a singing retrigger overshoots). 0 in, 1 out. Construction: 48000 Hz, attack
// 0.01 s, decay 0.1 s, sustain 0.7, release 0.05 s, stage idle, output 0.
#include "modules/module.h"

namespace ov {

class Adsr final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    enum Stage : int32_t { kIdle = 0, kAttack, kHold, kDecay, kSustain, kRelease };

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 0; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    float attack() const { return attack_; }
    float decay() const { return decay_; }
    float sustain() const { return sustain_; }
    float release() const { return release_; }
    int32_t stage() const { return stage_; }
    double output() const { return output_; }

private:
    double sampleRate_ = kDefaultRate;
    float attack_ = 0.01f;
    float decay_ = 0.1f;
    float sustain_ = 0.7f;
    float release_ = 0.05f;
    int32_t stage_ = kIdle;
    double output_ = 0.0;
};

}  // namespace ov

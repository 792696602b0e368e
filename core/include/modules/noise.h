#pragma once
// ov::Noise: the voice's noise generator, shared by the mixer's noise channel (through the noise
// tap) and the modulation matrix. Colours: 0 WHITE (a trapezoidal one-pole at 16 kHz softens
// the top octave), 1 PINK (three-pole -3 dB/octave filter), 2 CRACKLE (sparse impulses of
// random sign and size in about 0.3 % of samples, exact zeros elsewhere), 3 VINYL (a slow
// low-passed bed plus softened crackle). Output clamp(y, -1.5, 1.5) x level.
//
// Random numbers come from the seed and a draw counter (the oscillator's hash,
// modules/step_jitter.h); reset() restarts the counter, so the same seed gives the same noise.
// At level 0 or below nothing runs and no number is drawn: the sequence of a note depends
// only on when its level was raised.
// 0 in, 1 out. Construction: 96000 Hz, WHITE, level 0, seed 0, state 0.
// Cost per sample: one or two hash draws and a few multiplies; no allocation.
#include <cstdint>

#include "modules/module.h"
#include "modules/step_jitter.h"

namespace ov {

class Noise final : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;
    enum Type : int32_t { kWhite = 0, kPink = 1, kCrackle = 2, kVinyl = 3 };

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;

    void setType(int32_t type);   // 0..3
    void setLevel(float level);   // finite; 0 or below switches the generator off
    void setSeed(uint32_t seed);

    double sampleRate() const { return sampleRate_; }
    int32_t type() const { return type_; }
    float level() const { return level_; }
    uint32_t seed() const { return rng_.seed; }
    uint32_t counter() const { return rng_.counter; }
    double lowpassCoefficient() const { return lowpassCoefficient_; }

private:
    float nextRandom() { return drawJitter(rng_); }
    double junction(double x, double& state) const;
    double crackle();

    double sampleRate_ = kDefaultRate;
    int32_t type_ = kWhite;
    float level_ = 0.0f;
    StepJitter rng_{};  // seed and draw counter (the amount field is unused here)
    double pink_[3] = {};
    double bed_ = 0.0;
    double lowpassCoefficient_ = 0.0;
    double lowpass_[2] = {};
};

}  // namespace ov

#pragma once
// ov::EnclosureReflections: `cab_size_reso`, the box's own reflections added to the cabinet:
// six taps, a first and a second reflection across three distances of the cabinet (its width,
// its depth, and a third by enclosure: the air volume behind a sealed baffle, the open back's
// remaining path, the port's side), gains 0.14 / -0.07, -0.115 / 0.0575 and 0.09 / -0.045.
// Each distance x gives delays 2 x rate / 343 and twice that, clamped to the line, then scaled
// by the size ratio and clamped again. y = x + 1.25 s sum(g_k line[d_k]), s the resonance
// amount; the amount and the delays glide with the cabinet's 4 ms one-pole. The reflections run
// while the amount is above 0 or anything still glides. prepare() sizes the line
// (max(64, ceil(0.05 x rate) + 4) samples), the only allocation.
#include <complex>
#include <cstdint>
#include <vector>

namespace ov {

class EnclosureReflections {
public:
    static constexpr int32_t kTaps = 6;
    static constexpr float kGains[kTaps] = {0.14f, -0.07f, -0.115f, 0.0575f, 0.09f, -0.045f};

    void prepare(double rate);
    // New targets for the cabinet, its size ratio and the resonance amount (clamped to 0..1);
    // the line is cleared when the reflections start.
    void update(int32_t cabinet, float ratio, float amount);
    // Delays and amount jump to their targets (after prepare).
    void snapToTargets();
    float process(float x);
    // Clears the line.
    void reset();

    bool running() const { return running_; }
    bool moving() const;
    float targetDelay(int32_t k) const { return target_[k]; }
    float delay(int32_t k) const { return delay_[k]; }
    float longestDelay() const;
    // |1 + 1.25 s sum(g_k e^(-j w d_k))| at the targets, 1 while the reflections are off.
    static double responseMagnitude(int32_t cabinet, float ratio, float amount, double rate, double w);

private:
    static void targetsFor(int32_t cabinet, float ratio, double rate, int32_t lineLength, float out[kTaps]);

    double rate_ = 0.0;
    float smoothCoef_ = 0.0f;
    std::vector<float> line_;
    int32_t write_ = 0;
    float delay_[kTaps] = {};
    float target_[kTaps] = {};
    float amount_ = 0.0f, amountTarget_ = 0.0f;
    bool running_ = false;
};

}  // namespace ov

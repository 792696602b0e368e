/*
 * Wraps a ReverbEngine with held settings, a 10 ms bypass fade and a meter of how far the output
 * departs from the input. Changes go into pendingSettings_, and commitSettings hands that whole
 * record to the engine. prepare builds the engine; without one, renderEngine returns false and
 * leaves its outputs untouched.
 */
#include "fx/plate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "fx/fx_rate.h"

namespace ov {

void Plate::prepare(double sampleRate) {
    sampleRate_ = std::max(1000.0, effectRate(sampleRate));
    fadeStep_ = static_cast<float>(1.0 / (0.01 * sampleRate_));
    wetCoef_ = 1.0 - std::exp(-2.0 * std::numbers::pi * 2000.0 / sampleRate_);
    wetMeter_ = PlateWetMeter{};
    pendingSettings_.decaySeconds = decay_;
    pendingSettings_.size = size_;
    pendingSettings_.damping = damping_;
    pendingSettings_.diffusion = diffusion_;
    pendingSettings_.mix = mix_;
    pendingSettings_.width = width_;
    // Frees the old engine before the new one is built, so the two do not exist together.
    // engineRate_ must be set before rebuildEngine reads it.
    engine_.reset();
    engineRate_ = sampleRate_;
    rebuildEngine(pendingSettings_);
    engine_->reset();
    bypassFade_ = mix_ == 0.0f ? 1.0f : 0.0f;
    justPrepared_ = true;
}

void Plate::rebuildEngine(const ReverbSettings& settings) {
    engine_ = std::make_unique<ReverbEngine>(engineRate_, settings, ReverbEngine::kSlotTag);
    builtSettings_ = settings;
}

void Plate::commitSettings() {
    if (engine_) engine_->setSettings(pendingSettings_);
}

bool Plate::renderEngine(float inL, float inR, float& outL, float& outR) {
    if (!engine_) return false;
    engine_->processFrame(inL, inR, outL, outR);
    return true;
}

float Plate::stepBypassFade() {
    const float target = mix_ == 0.0f ? 1.0f : 0.0f;
    // min and max stop the step at the target. At 48000 the step is 1/480, so a full fade takes
    // about 480 calls.
    if (bypassFade_ < target) bypassFade_ = std::min(target, bypassFade_ + fadeStep_);
    else if (bypassFade_ > target) bypassFade_ = std::max(target, bypassFade_ - fadeStep_);
    return bypassFade_;
}

void Plate::meterWet(float in, float out) {
    PlateWetMeter& m = wetMeter_;
    const float d = out - in;
    m.peak = std::max(m.peak, std::fabs(d));
    m.count += 1;
    m.sumSquares += static_cast<double>(d) * d;
    m.follower = cleanState(m.follower + (d - m.follower) * wetCoef_);
    const double e = d - m.follower;
    m.residuePeak = std::max(m.residuePeak, static_cast<float>(std::fabs(e)));
    m.residueSumSquares += e * e;
    m.residueCount += 1;
}

PlateWetMeter Plate::takeWetMeter() {
    const PlateWetMeter period = wetMeter_;
    const double follower = wetMeter_.follower;
    wetMeter_ = PlateWetMeter{};
    // The follower carries over; restarted from zero, it would show a false residue until it
    // settled again.
    wetMeter_.follower = follower;
    return period;
}

void Plate::setMix(float mix) {
    mix_ = std::isnan(mix) ? 0.0f : std::clamp(mix, 0.0f, 1.0f);
    // A float widens to double exactly, so a repeated mix compares equal and skips the commit.
    if (static_cast<double>(mix_) == pendingSettings_.mix) return;
    pendingSettings_.mix = mix_;
    commitSettings();
}

}  // namespace ov

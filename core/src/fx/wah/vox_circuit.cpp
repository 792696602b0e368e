#include "fx/wah/vox_circuit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "fx/fx_rate.h"
#include "fx/wah/wah_follower.h"

namespace ov {
namespace {

constexpr double kInductorLossOhms = 15.0;
// The pot's law: a log taper from heel to toe over the circuit's swept range.
constexpr double kTaperBase = 0.005751209055032596;
constexpr double kTaperSpan = 0.953017 * 25.0;
// The node voltage to the stage's output: the stage gain over the level the node peaks at.
constexpr double kOutputScale = 25.0 * 0.9932885906040269 / 7.31018;

}  // namespace

void VoxCircuit::prepare(double sampleRate) {
    const double rate = effectRate(sampleRate);
    const double T = 1.0 / rate;
    halfT_ = T / 2.0;
    kC_ = halfT_ / kCouplingFarads;
    gIn_ = 1.0 / (kC_ + kInputOhms);
    kL_ = T / (kInductorLossOhms * T + 1.0);
    kLd_ = 1.0 / (kInductorLossOhms * T + 1.0);
    potCoef_ = wahCoef(6.0, rate);
    setVoiceOhms(voiceOhms_);
}

void VoxCircuit::setVoiceOhms(double ohms) {
    voiceOhms_ = ohms;
    rV_ = 1.0 / (1.0 / voiceOhms_ + kStageLoadConductance);
    gSum_ = gIn_ + kL_ + 1.0 / rV_;
    updateNode();
}

double VoxCircuit::potTargetFor(double t, double stretchOct) const {
    const double p = std::clamp(t, 0.0, 1.0);
    const double base = (std::pow(kTaperBase, p) * kTaperSpan + 1.0) * kCouplingFarads / halfT_;
    return stretchOct == 0.0 ? base : base * std::exp2(-2.0 * stretchOct);
}

bool VoxCircuit::stepPot() {
    const double diff = potTarget_ - pot_;
    if (std::fabs(diff) <= 1e-9 * potTarget_) {
        if (pot_ == potTarget_) return true;
        pot_ = potTarget_;
    } else {
        pot_ += diff * potCoef_;
    }
    updateNode();
    return pot_ == potTarget_;
}

void VoxCircuit::settlePot() {
    pot_ = potTarget_;
    updateNode();
}

void VoxCircuit::reset() {
    for (int32_t c = 0; c < kChannels; ++c) s0_[c] = s1_[c] = s2_[c] = 0.0;
}

void VoxCircuit::updateNode() { gInv_ = 1.0 / (pot_ + gSum_); }

double VoxCircuit::process(int32_t channel, double x) {
    double& s0 = s0_[channel];
    double& s1 = s1_[channel];
    double& s2 = s2_[channel];
    const double e = (s1 * pot_ + (x - s0) * gIn_ - s2 * kLd_) * gInv_;
    s0 = cleanState((x - s0 - e) * gIn_ * 2.0 * kC_ + s0);
    s1 = cleanState(e);
    s2 = cleanState(e * kL_ + s2 * kLd_);
    return std::isfinite(e) ? e * kOutputScale : 0.0;
}

// The node's companions are backward-Euler steps: the inductor integrates e x T (1 H), the pot
// holds s1 x pot (a capacitance of pot x T). The node resonates at 1 / (2 pi sqrt(1 H x pot T)),
// which is where the measured response peaks.
double VoxCircuit::peakHz() const {
    const double lc = pot_ * 2.0 * halfT_;
    return lc > 0.0 ? 1.0 / (2.0 * std::numbers::pi * std::sqrt(lc)) : 0.0;
}

}  // namespace ov

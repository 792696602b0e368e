#include "fx/fat/fat_dynamics.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"

namespace ov {
namespace {

double levelDb(double power) { return 10.0 * std::log10(std::max(power, 1e-14)); }
double gainOf(double dB) { return dB == 0.0 ? 1.0 : std::pow(10.0, dB / 20.0); }
double finitePower(double p) { return std::isfinite(p) ? p : 0.0; }

}  // namespace

double fatCoef(double ms, double sampleRate) {
    return 1.0 - std::exp(-1.0 / std::max(1.0, ms * 0.001 * sampleRate));
}

// --- Level detector --------------------------------------------------------------------------

void FatLevelDetector::prepare(double sampleRate) {
    squashAttack_ = fatCoef(1.0, sampleRate);
    squashRelease_ = fatCoef(80.0, sampleRate);
    densityAttack_ = fatCoef(2.0, sampleRate);
    densityRelease_ = fatCoef(120.0, sampleRate);
    reset();
}

void FatLevelDetector::reset() {
    rest();
    meter_ = {};
}

void FatLevelDetector::rest() {
    env_ = 0.0;
    preGain_ = postGain_ = densityGain_ = 1.0;
}

void FatLevelDetector::squash(double power, double density) {
    const double p = finitePower(power);
    env_ = cleanState(env_ + (p - env_) * (p > env_ ? squashAttack_ : squashRelease_));
    const double level = levelDb(env_);
    double down = 0.0, up = 0.0;
    if (level > -1.0) down = -(level + 1.0) * 0.75;
    else if (density > 0.0 && level < -24.0) up = std::min((-24.0 - level) * 0.5, 12.0 * density);
    preGain_ = down != 0.0 ? gainOf(down) : 1.0;
    postGain_ = up != 0.0 ? gainOf(up) : 1.0;
    meter_.take(down + up);
}

void FatLevelDetector::densityStep(double power, double density) {
    const double p = finitePower(power);
    env_ = cleanState(env_ + (p - env_) * (p > env_ ? densityAttack_ : densityRelease_));
    const double level = levelDb(env_) + 12.0;
    const double down = level > 0.0 ? -2.0 / 3.0 * level : 0.0;
    const double g = std::max(-12.0 * density, down);
    densityGain_ = (gainOf(g) - 1.0) * density + 1.0;
    meter_.take(20.0 * std::log10(densityGain_));
}

// --- Transient tracker -----------------------------------------------------------------------

void TransientTracker::prepare(double sampleRate) {
    fastAttack_ = fatCoef(0.5, sampleRate);
    fastRelease_ = fatCoef(20.0, sampleRate);
    slowAttack_ = fatCoef(5.0, sampleRate);
    slowRelease_ = fatCoef(200.0, sampleRate);
    reset();
}

void TransientTracker::reset() {
    fast_ = slow_ = 0.0;
    gain_ = 1.0;
    meter_ = {};
}

double TransientTracker::step(double level, double transient) {
    const double x = std::isfinite(level) ? level : 0.0;
    fast_ = cleanState(fast_ + (x - fast_) * (x > fast_ ? fastAttack_ : fastRelease_));
    slow_ = cleanState(slow_ + (x - slow_) * (x > slow_ ? slowAttack_ : slowRelease_));
    const double r = std::clamp(std::log2((fast_ + 1e-5) / (slow_ + 1e-5)), -1.0, 1.0);
    const double g = transient * 9.0 * r;
    gain_ = gainOf(g);
    meter_.take(g);
    return gain_;
}

// --- Automatic gain --------------------------------------------------------------------------

void FatAutoGain::prepare(double sampleRate) {
    coef_ = fatCoef(50.0, sampleRate);
    reset();
}

void FatAutoGain::reset() {
    inPower_ = outPower_ = 0.0;
    gain_ = 1.0;
}

void FatAutoGain::step(double inPower, double outPower, bool driven) {
    inPower_ = cleanState(inPower_ + (finitePower(inPower) - inPower_) * coef_);
    outPower_ = cleanState(outPower_ + (finitePower(outPower) - outPower_) * coef_);
    double target = 1.0;
    if (driven && inPower_ > 1e-10 && outPower_ > 1e-10)
        target = std::clamp(std::sqrt(inPower_ / outPower_), kMinGain, kMaxGain);
    gain_ += (target - gain_) * coef_;
    if (std::fabs(gain_ - target) <= 1e-6 || !std::isfinite(gain_)) gain_ = target;
}

}  // namespace ov

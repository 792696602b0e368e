/*
 * Runs a two-integrator state-variable filter and mixes its taps into two voicings. Resonance and
 * tuning both end in updateNorm(), because step() solves the highpass from g_, k_ and norm_
 * together.
 */
#include "fx/wah/wah_band_filter.h"

#include "dsp/clean_state.h"

namespace ov {

void WahBandFilter::setResonance(double reso, bool morley) {
    const double b = reso / 4.2;
    q_ = 11.4 * b + 0.6;
    liftLessOne_ = 0.0;
    invLift_ = 1.0;
    if (morley) {
        const double d = 18.5 * b + 1.5;
        q_ = d / 4.0;
        liftLessOne_ = d - 1.0;
        invLift_ = 1.0 / d;
    }
    k_ = 1.0 / q_;
    updateNorm();
}

void WahBandFilter::setTuning(double g) {
    g_ = g;
    updateNorm();
}

void WahBandFilter::reset() {
    for (int32_t c = 0; c < kChannels; ++c) s1_[c] = s2_[c] = 0.0;
}

WahBandFilter::Taps WahBandFilter::step(int32_t channel, double x) {
    double& s1 = s1_[channel];
    double& s2 = s2_[channel];
    const double hp = (x - (g_ + k_) * s1 - s2) * norm_;
    const double bp = hp * g_ + s1;
    s1 = cleanState(2.0 * bp - s1);
    const double lp = bp * g_ + s2;
    s2 = cleanState(2.0 * lp - s2);
    return {lp, bp, hp};
}

double WahBandFilter::processMuTron(int32_t channel, double x, int32_t response) {
    const Taps t = step(channel, x);
    const double y = response == kLowpass ? t.lp : (response == kHighpass ? t.hp : t.bp);
    return k_ * y;
}

double WahBandFilter::processMorley(int32_t channel, double x) {
    const Taps t = step(channel, x);
    return (t.bp * k_ * liftLessOne_ + x) * invLift_;
}

}  // namespace ov

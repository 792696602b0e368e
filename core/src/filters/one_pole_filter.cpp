/*
 * Saturates each sample with tanh and passes it through a trapezoidal one-pole low-pass. The
 * saturation is averaged over the move from the previous argument, so xPrev_ and fPrev_ carry
 * history alongside the integrator state. The gain is recomputed only when the modulated cutoff
 * moves, and copies can take it over from another instance.
 */
#include "filters/one_pole_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/tanh_log_cosh_table.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"
#include "filters/prewarp_tan.h"

namespace ov {

void OnePole::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    stageFc_ = -1.0;
    reset();
}

void OnePole::reset() {
    state_ = 0.0;
    xPrev_ = 0.0;
    fPrev_ = 0.0;
    lastOut_ = 0.0f;
}

void OnePole::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void OnePole::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void OnePole::adoptCutoffWork(const FilterModel& source) {
    // The cast is unchecked, so source must be a OnePole.
    const OnePole& s = static_cast<const OnePole&>(source);
    if (s.sampleRate_ != sampleRate_) return;
    octaveFactor_ = s.octaveFactor_;
    stageFc_ = s.stageFc_;
    g_ = s.g_;
}

void OnePole::process(const float* in, float* out) {
    const double fc = movedCutoff(cutoff_, octaveFactor_.of(in[1]), 0.45 * sampleRate_);
    if (fc != stageFc_) {
        const TanFraction t = prewarpTanFraction(std::numbers::pi * fc / sampleRate_);
        // This is tan / (1 + tan) with one division: a tangent of 1 gives 0.5.
        g_ = t.num / (t.num + t.den);
        stageFc_ = fc;
    }
    // The input tanh, anti-aliased: its mean over the move from the previous argument.
    const double x = drive_ * filterAudioInput(in[0]);
    const double fx = logCosh(x);
    const double d = x - xPrev_;
    // A move from 0 to 1 yields log cosh 1 = 0.434, not tanh 1 = 0.762. Very short moves use the
    // midpoint, where the quotient would lose its precision.
    const double w = std::fabs(d) > kAdaaStepTolerance ? (fx - fPrev_) / d : std::tanh(0.5 * (x + xPrev_));
    xPrev_ = cleanState(x);
    fPrev_ = xPrev_ == x ? fx : 0.0;  // log cosh 0
    const double y = (1.0 - g_) * state_ + g_ * w;
    state_ = cleanState(2.0 * y - state_);
    out[0] = lastOut_ = static_cast<float>(y);
}

void OnePole::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

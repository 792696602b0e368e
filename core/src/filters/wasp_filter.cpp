/*
 * Runs a two-integrator filter loop with soft supply rails, solving each sample's feedback by
 * Newton's method. makeCoefs turns rate, resonance and variant into one coefficient set for the
 * base rate and one for four times that rate. process calls core once per sample, or four times
 * between resamplers while the drive is above a threshold taken from the supply. Both rates share
 * the same loop states, so a switch between them carries the states over. prepare has to run
 * before processing, since it hands over the resampler taps and builds the coefficients.
 */
#include "filters/wasp_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/clean_state.h"
#include "filters/filter_inputs.h"

namespace ov {
namespace {

constexpr int kWaspMaxNewtonIterations = 8;
constexpr double kWaspNewtonTolerance = 0.000244;
constexpr double kTransconductance = 0.30596;  // the integrators' input scale
constexpr double kInputHighpassHz = 26.8;
constexpr double kIntegratorSeconds = 2.7e-6;  // 2 pi fc 2.7 us: the summing node's own lag
constexpr float kReturnFraction = 0.95f;  // back to the base rate at or below 95 % of the threshold

// The rails of a supply: 25/48 above, 23/48 below, knees an eighth of each.
RailClip supplyRails(double volts) {
    // The two fractions add up to the whole supply: 4.8 V gives rails of 2.5 and 2.3 with knees of
    // 0.3125 and 0.2875.
    const double pos = volts * 25.0 / 48.0, neg = volts * 23.0 / 48.0;
    return {pos, neg, pos / 8.0, neg / 8.0};
}

// One anti-aliased tanh step with the tanh at the new argument (or at the midpoint), and that
// argument (at).
struct TanhStep {
    // F holds the antiderivative at the new argument only when atArgument is true; the midpoint
    // branch leaves it 0.
    double value, slope, tanhAt, F, at;
    bool atArgument;
};

// The tanh at one argument, read by an earlier step.
struct HeldTanh {
    double at, tanh;
    bool valid;
};

// tanhStep where a midpoint that falls on held.at to the bit takes held.tanh instead of a grid
// read (the same function of the same double). The first loop step usually does: it starts from
// the last call's output, where that call's final step read the tanh and its previous argument
// was committed, so a - p is 0 and the midpoint is that argument.
TanhStep tanhStep(double a, double p, double fOfP, const LogCoshGrid& grid, const HeldTanh& held = {0.0, 0.0, false}) {
    // The mean of tanh between p and a is the difference of the antiderivative over the distance.
    // From p = 0 to a = 1 that is 0.434, with a slope of 0.762 - 0.434 = 0.328. Near zero distance
    // the quotient loses its digits, so the midpoint takes over.
    const double d = a - p;
    if (std::fabs(d) > kAdaaStepTolerance) {
        const LogCoshAndSlope e = grid.evalExact(a);
        const double value = (e.value - fOfP) / d;
        return {value, (e.slope - value) / d, e.slope, e.value, a, true};
    }
    const double mid = 0.5 * (a + p);
    const double t = held.valid && std::bit_cast<uint64_t>(mid) == std::bit_cast<uint64_t>(held.at)
                         ? held.tanh
                         : grid.evalExact(mid).slope;
    // The factor 0.5 is there because moving a moves the midpoint only half as far.
    return {t, 0.5 * (1.0 - t * t), t, 0.0, mid, false};
}

}  // namespace

WaspCoefs WaspFilter::makeCoefs(double rate, float resonance, int32_t variant) {
    const double V = supplyVolts(variant);
    const double tuneScale = 16.0 / 17.0;
    // A resonance of 2 gives r = 0.5, hence rp = 25000 and rq = 26000.
    const double r = std::clamp(resonance, 0.0f, kMaxResonance) / 4.0;
    const double r13 = variant == kDoepfer ? 1.0e6 : 1.0e5;
    const double rp = (1.0 - r) * 50000.0;
    const double rq = r * 50000.0 + 1000.0;
    const double g = r13 + 100000.0;
    const double s = r13 + 151000.0;
    const double h = rp * 27000.0 * g * 2.2e-7 * 2.0 * rate;
    const double m = s * 27000.0;
    const double f = (rq * rp + 1.377e9) * g * 2.2e-7 * 2.0 * rate;
    const double e = (rq + 27000.0) * s - rq * rq;
    WaspCoefs w;
    w.rate = rate;
    // Bilinear transform of (m + h s) / (e + f s); h and f already carry the factor 2 * rate. The
    // three results feed the one-state feedback filter that core advances through fbState_.
    w.b0 = (h + m) / (f + e);
    w.b1 = (m - h) / (f + e);
    w.a1 = (e - f) / (f + e);
    const double o = 16.0 / (w.b0 + 3.0);
    // Equals 16 / (b0 + 19): b0 = 1 gives o = 4 and a gain of 0.8.
    w.sumGain = o / (o + 1.0);
    // core multiplies termT_ by the same 16/17, so it cancels there and leaves 2 tan(pi fc / rate)
    // / sqrt(sumGain). It stays in effect in termQ_ only.
    w.intScale = 1.0 / (std::sqrt(w.sumGain) * tuneScale);
    w.hpCoef = std::tan(std::numbers::pi * kInputHighpassHz / rate);
    const double pos = V * 25.0 / 48.0, neg = V * 23.0 / 48.0;
    w.sumClip = {pos, neg, std::min(0.75 * pos, 2.0 * pos / o), std::min(0.75 * neg, 2.0 * neg / o)};
    return w;
}

WaspFilter::WaspFilter() : grid_(&LogCoshGrid::get()) {}

void WaspFilter::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    const std::array<float, kFilterResamplerTaps> design = designFilterResampler();
    for (FilterUpsampler2x<>& up : upStage_) up.setTaps(design);
    // Needs sampleRate_ already set, as both coefficient sets are built from it.
    updateVariant();
    reset();
}

void WaspFilter::reset() {
    stage_[0] = stage_[1] = 0.0;
    prevSum_ = loopOut_ = 0.0;
    prevU1_ = prevU2_ = 0.0;
    cachedF1_ = cachedF2_ = 0.0;
    // With the flags down, the next core call reads the grid at the zeroed arguments instead of
    // using values from before the reset.
    cacheValid1_ = cacheValid2_ = false;
    heldValid1_ = false;
    fbState_ = hpState_ = 0.0;
    lastOut_ = 0.0f;
    for (FilterUpsampler2x<>& up : upStage_) up.reset();
    for (BinomialDecimator2x& down : downStage_) down.reset();
    oversampling_ = false;
}

void WaspFilter::updateVariant() {
    const double V = supplyVolts(variant_);
    tuneScale_ = 16.0 / 17.0;
    outGain_ = 1.0 / 3.0;
    rails_ = supplyRails(V);
    osThreshold_ = static_cast<float>(rails_.limitNeg / 4.0);
    coef1x_ = makeCoefs(sampleRate_, resonance_, variant_);
    coef4x_ = makeCoefs(4.0 * sampleRate_, resonance_, variant_);
    // The cached terms contain intScale, which changes with resonance and variant. No cutoff is
    // negative, so -1 forces core to compute them again.
    termsFc_ = -1.0;
}

void WaspFilter::setVariant(int32_t v) {
    variant_ = v;
    updateVariant();
}

void WaspFilter::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void WaspFilter::setResonance(float r) {
    if (r != r) return;
    resonance_ = std::clamp(r, 0.0f, kMaxResonance);
    updateVariant();
}

void WaspFilter::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void WaspFilter::adoptCutoffWork(const FilterModel& source) {
    const WaspFilter& s = static_cast<const WaspFilter&>(source);
    // The copied terms depend on these three settings through intScale. The cutoff needs no check,
    // because core compares the moved cutoff with termsFc_ anyway.
    if (s.sampleRate_ != sampleRate_ || s.resonance_ != resonance_ || s.variant_ != variant_) return;
    octaveFactor_ = s.octaveFactor_;
    termsFc_ = s.termsFc_;
    termsRate_ = s.termsRate_;
    termT_ = s.termT_;
    termO_ = s.termO_;
    termQ_ = s.termQ_;
}

void WaspFilter::process(const float* in, float* out) {
    // Hysteresis: with a threshold of 0.575, oversampling starts above 0.575 and stops at about
    // 0.546 or below, so a drive hovering near the threshold does not toggle the rate.
    const float threshold = oversampling_ ? osThreshold_ * kReturnFraction : osThreshold_;
    const bool on = drive_ > threshold;
    const float x = static_cast<float>(filterAudioInput(in[0]));
    const double factor = octaveFactor_.of(in[1]);
    double y;
    if (!on) {
        oversampling_ = false;
        y = core(x, factor, coef1x_);
    } else {
        if (!oversampling_) {
            // On entry the resamplers are given the present input and the last output to start
            // from, because they did not run while the base rate was in use.
            for (FilterUpsampler2x<>& up : upStage_) up.prime(x);
            for (BinomialDecimator2x& down : downStage_) down.prime(lastOut_);
            oversampling_ = true;
        }
        const FilterUpsampledPair half = upStage_[0].process(x);
        const FilterUpsampledPair a = upStage_[1].process(half.first);
        const FilterUpsampledPair b = upStage_[1].process(half.second);
        const float q0 = static_cast<float>(core(a.first, factor, coef4x_));
        const float q1 = static_cast<float>(core(a.second, factor, coef4x_));
        const float q2 = static_cast<float>(core(b.first, factor, coef4x_));
        const float q3 = static_cast<float>(core(b.second, factor, coef4x_));
        y = downStage_[0].process(downStage_[1].process(q0, q1), downStage_[1].process(q2, q3));
    }
    out[0] = lastOut_ = static_cast<float>(y);
}

double WaspFilter::core(double x, double factor, const WaspCoefs& w) {
    const double k = kTransconductance;
    const double fc = movedCutoff(cutoff_, factor, 0.45 * w.rate);
    // The rate is part of the key because the same cutoff needs a different tangent at 1x and 4x.
    // The four oversampled calls of a sample share one set of terms.
    if (fc != termsFc_ || w.rate != termsRate_) {
        termsFc_ = fc;
        termsRate_ = w.rate;
        termT_ = std::tan(std::numbers::pi * fc / w.rate) * w.intScale * 2.0 * tuneScale_;
        termO_ = termT_ / k;
        termQ_ = fc * 2.0 * std::numbers::pi * kIntegratorSeconds * tuneScale_ / k;
    }
    const double t = termT_, o = termO_, q = termQ_;

    // Input high-pass (trapezoidal one-pole), so DC never reaches the loop.
    const double e0 = 3.0 * drive_ * x;
    // d is half the state's move. Under a constant input hpState_ settles at e0, so d and the
    // high-passed e both go to zero.
    const double d = (e0 - hpState_) * w.hpCoef / (w.hpCoef + 1.0);
    const double e = e0 - (hpState_ + d);
    hpState_ = cleanState(hpState_ + 2.0 * d);

    // The antiderivative at the previous argument stays fixed through the iterations, so it is
    // fetched once, from the grid only when the last call could not keep it.
    const double F1 = cacheValid1_ ? cachedF1_ : grid_->evalExact(prevU1_).value;
    const double F2 = cacheValid2_ ? cachedF2_ : grid_->evalExact(prevU2_).value;
    const double s1 = stage_[0], s2 = stage_[1];

    double l = loopOut_;
    const HeldTanh held1{heldU1_, heldTanh1_, heldValid1_};
    for (int iteration = 0; iteration < kWaspMaxNewtonIterations; ++iteration) {
        ++newtonIterations_;
        const TanhStep w1 = tanhStep(k * l, prevU1_, F1, *grid_, held1);
        const double A = rails_.rangeClamp(w1.value * o + s1);
        const CurvePoint B = rails_.at(A);
        const TanhStep w2 = tanhStep(k * B.f, prevU2_, F2, *grid_);
        const double T2 = w2.tanhAt;
        const double H = rails_.rangeClamp(w2.value * o + s2);
        const CurvePoint J = rails_.at(H);
        // The inverting sum of low-pass, feedback filter and input. T2 * q adds a part
        // proportional to the second integrator's rate of change, and J.slope carries it through
        // the rail by the chain rule.
        const double M = -w.sumGain * (T2 * q * J.slope + J.f + w.b0 * B.f + fbState_ + e);
        const CurvePoint O = w.sumClip.at(M);
        const double Q = w1.slope * t * B.slope;
        // Derivative of l - O.f by l, using o * k = t. The change of J.slope itself is left out,
        // which affects how fast the loop converges but not the solution it heads for.
        const double slope =
            (w2.slope * t * Q * J.slope + Q * w.b0 + q * k * (1.0 - T2 * T2) * J.slope * Q) * O.slope * w.sumGain + 1.0;
        const double step = (l - O.f) / slope;
        l -= step;
        if (std::fabs(step) < kWaspNewtonTolerance) break;
    }

    // The loop's last A and B belong to l before its final step. The path is evaluated again at
    // the cleaned l, so the committed states match the stored loopOut_.
    l = cleanState(l);
    const double u1 = k * l;
    const TanhStep w1 = tanhStep(u1, prevU1_, F1, *grid_);
    const double A = rails_.rangeClamp(w1.value * o + s1);
    const double B = rails_.at(A).f;
    const double u2 = k * B;
    const TanhStep w2 = tanhStep(u2, prevU2_, F2, *grid_);
    const double T2 = w2.tanhAt;
    const double F = rails_.rangeClamp(w2.value * o + s2);
    const CurvePoint Jf = rails_.at(F);
    const double I = -w.sumGain * (T2 * q * Jf.slope + Jf.f + w.b0 * B + fbState_ + e);

    double y;
    // The responses combine new values with those of the previous call, so prevSum_ may be
    // overwritten only after this switch. An unlisted response is silent, yet the states still
    // advance.
    switch (response_) {
        case kLowpass: y = rails_.step(F, s2); break;
        case kBandpass: y = rails_.step(A, s1); break;
        case kHighpass: y = w.sumClip.step(I, prevSum_); break;
        case kNotch: y = w.sumClip.step(I, prevSum_) + rails_.step(F, s2); break;
        default: y = 0.0; break;
    }

    stage_[0] = cleanState(A);
    stage_[1] = cleanState(F);
    prevU1_ = cleanState(u1);
    prevU2_ = cleanState(u2);
    cachedF1_ = w1.atArgument ? w1.F : 0.0;
    // Reusable only if the step read the grid at u1 itself and cleanState left u1 unchanged;
    // otherwise F would belong to another argument.
    cacheValid1_ = w1.atArgument && prevU1_ == u1;
    heldU1_ = w1.at;
    heldTanh1_ = w1.tanhAt;
    heldValid1_ = true;
    cachedF2_ = w2.atArgument ? w2.F : 0.0;
    cacheValid2_ = w2.atArgument && prevU2_ == u2;
    fbState_ = cleanState(w.b1 * B - (w.b0 * B + fbState_) * w.a1);
    prevSum_ = cleanState(I);
    loopOut_ = l;
    // outGain_ of 1/3 takes back the factor 3 applied to the input.
    return y * outGain_;
}

void WaspFilter::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

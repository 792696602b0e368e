#include "dsp/oversampling_saturator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/fir_design.h"

namespace ov {
namespace {

constexpr double kPi = std::numbers::pi;
// Half-band stage design shared by every up and down stage of the saturator.
constexpr double kStageCutoff = 0.19;
constexpr double kStageBeta = 9.0;
// Below this step the ADAA divided difference is ill-conditioned; the curve at the midpoint is used.
constexpr double kAdaaTolerance = 1e-8;
// Below this h the closed-form antiderivative cancels badly; its Taylor series takes over.
constexpr double kSeriesLimit = 0.05;
// Guards for settings that would otherwise divide by zero: a knee of 0 (hard clip) becomes a
// very narrow knee, a ceiling at or below 0 a tiny one.
constexpr float kMinKnee = 1e-6f;
constexpr float kMinCeiling = 1e-9f;
// Drive values beyond this are clipped to it before the clipper: the curve is flat there anyway,
// and it keeps the float stage histories far from overflow.
constexpr double kMaxDrive = 1e30;
// Host-rate delay of the stages per exponent: 15 samples at each stage's rate, minus half an
// input sample per decimator (its output lines up with the later sample of each pair).
constexpr double kLatency[OversamplingSaturator::kMaxExponent + 1] = {0.0, 14.5, 21.75};

float atLeast(float v, float floor) { return v >= floor ? v : floor; }  // NaN -> floor

// One period of the unit sine at the compensation's points, computed at load: a drive that
// moves with a route asks for the gain again on every change.
const std::array<double, OversamplingSaturator::kCompensationPoints> kCompensationSines = [] {
    std::array<double, OversamplingSaturator::kCompensationPoints> t{};
    for (int i = 0; i < OversamplingSaturator::kCompensationPoints; ++i)
        t[static_cast<size_t>(i)] = std::sin(2.0 * kPi * i / OversamplingSaturator::kCompensationPoints);
    return t;
}();

}  // namespace

OversamplingSaturator::OversamplingSaturator() : stages_(std::make_unique<Stages>()) {}

OversamplingSaturator::OversamplingSaturator(int maxExponent)
    : stages_(maxExponent > 0 ? std::make_unique<Stages>() : nullptr) {}

OversamplingSaturator::~OversamplingSaturator() = default;

void OversamplingSaturator::prepare(double sampleRate, int exponent) {
    sampleRate_ = (sampleRate > 0.0 && sampleRate < std::numeric_limits<double>::infinity()) ? sampleRate : kDefaultRate;
    exponent_ = std::clamp(exponent, 0, stages_ != nullptr ? kMaxExponent : 0);
    factor_ = 1 << exponent_;
    if (stages_ != nullptr) {
        const std::array<float, 31> design = designKaiserSinc31(kStageCutoff, kStageBeta);
        for (int s = 0; s < kMaxExponent; ++s) {
            stages_->up[s].setTaps(design);
            stages_->down[s].setTaps(design);
        }
    }
    updateCoefficients();
    reset();
}

void OversamplingSaturator::reset() {
    for (int s = 0; stages_ != nullptr && s < kMaxExponent; ++s) {
        stages_->up[s].reset();
        stages_->down[s].reset();
    }
    state_ = SaturatorState{};
}

void OversamplingSaturator::updateCoefficients() {
    const double fs = sampleRate_;
    const SaturatorSettings& s = settings;
    SaturatorCoefficients& c = coef_;

    const float ceiling = atLeast(s.ceiling, kMinCeiling);
    const double knee = atLeast(s.knee, kMinKnee);
    c.thresholdPos = ceiling;
    c.thresholdNeg = std::max(0.001f, s.asymmetry) * ceiling;
    c.kneePos = knee * c.thresholdPos;
    c.kneeNeg = knee * c.thresholdNeg;
    // The ADAA step divides F(v) - F(previous) by the step: both must be the same curve's
    // antiderivative, so the remembered one follows a reshaped curve (otherwise a warmth move
    // during a note divides the difference of two curves by a small step: a loud click).
    state_.clipPrevAd = cleanState(correctionAntiderivative(state_.clipPrevIn));

    // 5 Hz one-pole envelope follower.
    c.envCoef = 1.0 - std::exp(-10.0 * kPi / fs);
    c.dcPole = std::clamp(1.0 - 2.0 * kPi * s.dcHz / fs, 0.0, 0.999999);
    c.smoothCoef = s.smoothHz >= 0.49 * fs ? 1.0 : 1.0 - std::exp(-2.0 * kPi * std::max(0.0f, s.smoothHz) / fs);

    c.emphasisOn = s.emphasisDb > 0.0f;
    if (c.emphasisOn) {
        // First-order low shelf: gain v at DC, 1 at Nyquist (bilinear, prewarped at the corner).
        // The corner is kept between 1 Hz and 0.45 of the rate so both the shelf and its
        // inverse after the clipper stay stable.
        const double f = std::clamp(static_cast<double>(s.emphasisHz), 1.0, 0.45 * fs);
        const double u = std::tan(kPi * f / fs);
        const double v = std::pow(10.0, -s.emphasisDb / 20.0);
        const double w = 1.0 / (u + 1.0);
        c.emphB0 = (v * u + 1.0) * w;
        c.emphB1 = (v * u - 1.0) * w;
        c.emphA1 = (u - 1.0) * w;
    } else {
        c.emphB0 = 1.0;
        c.emphB1 = 0.0;
        c.emphA1 = 0.0;
    }
}

double OversamplingSaturator::correction(double v) const {
    const double a = std::fabs(v);
    const bool positive = v >= 0.0;
    const double t = positive ? coef_.thresholdPos : coef_.thresholdNeg;
    if (!(a > t)) return 0.0;
    const double g = positive ? coef_.kneePos : coef_.kneeNeg;
    const double h = (a - t) / g;
    const double c = g * h * h / (h + 1.0);
    return positive ? -c : c;
}

double OversamplingSaturator::correctionAntiderivative(double v) const {
    const double a = std::fabs(v);
    const bool positive = v >= 0.0;
    const double t = positive ? coef_.thresholdPos : coef_.thresholdNeg;
    if (!(a > t)) return 0.0;
    const double g = positive ? coef_.kneePos : coef_.kneeNeg;
    const double h = (a - t) / g;
    double bracket;  // ln(1 + h) + h^2/2 - h
    if (h < kSeriesLimit) {
        const double h2 = h * h;
        const double h3 = h2 * h;
        bracket = h3 / 3.0 - h2 * h2 / 4.0 + h3 * h2 / 5.0 - h3 * h3 / 6.0;
    } else {
        bracket = std::log(1.0 + h) + h * h / 2.0 - h;
    }
    return -g * g * bracket;
}

double OversamplingSaturator::clipCurve(double v) const { return v + correction(v); }

double OversamplingSaturator::clipAdaa(double v) {
    const double ad = correctionAntiderivative(v);
    const double step = v - state_.clipPrevIn;
    const double corr = std::fabs(step) < kAdaaTolerance ? correction((v + state_.clipPrevIn) / 2.0)
                                                          : (ad - state_.clipPrevAd) / step;
    state_.clipPrevIn = cleanState(v);
    state_.clipPrevAd = cleanState(ad);
    return v + corr;
}

void OversamplingSaturator::upsample(double v, float* hi) {
    Stages& st = *stages_;
    const UpsampledPair p = st.up[0].process(static_cast<float>(v));
    if (exponent_ == 1) {
        hi[0] = p.even;
        hi[1] = p.odd;
        return;
    }
    // The second stage takes both samples of the first at once: the four 4x samples in order.
    st.up[1].processTwo(p.even, p.odd, hi);
}

double OversamplingSaturator::downsample(float* hi) {
    Stages& st = *stages_;
    if (exponent_ == 1) return st.down[0].process(hi[0], hi[1]);
    float mid[2];
    st.down[1].processTwo(hi, mid);
    return st.down[0].process(mid[0], mid[1]);
}

double OversamplingSaturator::clipOversampled(double v) {
    float hi[4];
    upsample(v, hi);
    for (int i = 0; i < factor_; ++i) hi[i] = static_cast<float>(clipAdaa(hi[i]));
    return downsample(hi);
}

double OversamplingSaturator::drive(float xIn) {
    const SaturatorCoefficients& c = coef_;
    SaturatorState& s = state_;
    const double x = xIn;
    const double bias = settings.bias;

    s.env = cleanState(s.env + (std::fabs(x) - s.env) * c.envCoef);

    double y = x;
    if (c.emphasisOn) {
        y = c.emphB0 * x + c.emphB1 * s.preX1 - c.emphA1 * s.preY1;
        s.preX1 = cleanState(x);
        s.preY1 = cleanState(y);
    }

    double v = y + bias * s.env;
    // A corrupted sample carries no signal: it drives the clipper as silence. Finite extremes
    // saturate at kMaxDrive, where the curve is flat.
    if (!(std::fabs(v) <= kMaxDrive)) v = std::isfinite(v) ? std::copysign(kMaxDrive, v) : 0.0;
    return v;
}

float OversamplingSaturator::finish(double w) {
    const SaturatorCoefficients& c = coef_;
    SaturatorState& s = state_;
    const double bias = settings.bias;
    // The bias comes back out after the clipper, but never more of it than the clipper can pass
    // ((1 + knee) x threshold on its side). Unbounded, a hot envelope would leave an offset far
    // past the clipper's range that the DC blocker lets out as a long thump once the input stops.
    const double passed = std::clamp(bias * s.env, -(c.thresholdNeg + c.kneeNeg), c.thresholdPos + c.kneePos);
    const double z = settings.outputGain * (w - passed);

    double u = c.dcPole * s.dcY1 + (z - s.dcX1);
    s.dcX1 = cleanState(z);
    s.dcY1 = cleanState(u);

    if (c.emphasisOn) {
        const double inv = (u + c.emphA1 * s.deX1 - c.emphB1 * s.deY1) / c.emphB0;
        s.deX1 = cleanState(u);
        s.deY1 = cleanState(inv);
        u = inv;
    }

    float out;
    if (c.smoothCoef >= 1.0) {
        out = static_cast<float>(u);
    } else {
        // The low-pass slows down as the level rises.
        const double k = c.smoothCoef / (std::fabs(s.smooth) * std::max(0.0f, settings.slew) + 1.0);
        const double r = s.smooth + k * (u - s.smooth);
        s.smooth = cleanState(r);
        out = static_cast<float>(r);
    }
    return std::isfinite(out) ? out : 0.0f;
}

float OversamplingSaturator::process(float x) {
    const double v = drive(x);
    return finish(exponent_ == 0 ? clipAdaa(v) : clipOversampled(v));
}

// Each saturator's steps in their own order (the same bits as two process() calls), the two
// taken stage by stage in turn: their dependent chains are independent of each other and overlap.
void OversamplingSaturator::processPair(OversamplingSaturator& a, OversamplingSaturator& b, float& x, float& y) {
    if (a.exponent_ != b.exponent_ || a.exponent_ == 0 || &a == &b) {
        x = a.process(x);
        y = b.process(y);
        return;
    }
    const double va = a.drive(x);
    const double vb = b.drive(y);
    float hiA[4];
    float hiB[4];
    a.upsample(va, hiA);
    b.upsample(vb, hiB);
    for (int i = 0; i < a.factor_; ++i) {
        hiA[i] = static_cast<float>(a.clipAdaa(hiA[i]));
        hiB[i] = static_cast<float>(b.clipAdaa(hiB[i]));
    }
    const double wa = a.downsample(hiA);
    const double wb = b.downsample(hiB);
    x = a.finish(wa);
    y = b.finish(wb);
}

float OversamplingSaturator::compensationGain(float amplitude) const {
    const double a = std::max(1e-6, static_cast<double>(amplitude));
    const double offset = settings.bias * a * 2.0 / kPi;  // mean of |a sin| times the bias
    double y[kCompensationPoints];
    double sum = 0.0;
    for (int i = 0; i < kCompensationPoints; ++i) {
        const double s = a * kCompensationSines[static_cast<size_t>(i)] + offset;
        y[i] = clipCurve(s);
        sum += y[i];
    }
    const double mean = sum / kCompensationPoints;
    double sq = 0.0;
    for (double yi : y) sq += (yi - mean) * (yi - mean);
    const double rms = std::sqrt(sq / kCompensationPoints);
    return static_cast<float>(a / std::numbers::sqrt2 / std::max(1e-12, rms));
}

double OversamplingSaturator::latencySamples() const { return kLatency[exponent_]; }

}  // namespace ov

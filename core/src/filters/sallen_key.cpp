/*
 * Models a two-stage resonant filter with a nonlinear feedback loop, in two revisions and with
 * low-pass or high-pass response. process() looks up a calibrated gain, then one of the two
 * solvers finds the loop's value for the current sample by Newton's method, starting from the last
 * solution in y_. Only after that do the trapezoidal stages move on, since the equation is built
 * from their old states. The curves are averaged between successive arguments, so prev1_ and
 * prev2_ must also keep their old values until the solve is done.
 */
#include "filters/sallen_key.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"

namespace ov {
namespace {

constexpr int kMaxNewtonUpdates = 8;
constexpr double kSallenKeyNewtonTolerance = 0.000244;
constexpr double kMinDerivative = 0.001;
// The solvers use the curves' full slope at the midpoint of a short step.
constexpr double kMidpointSlope = 1.0;
// Feedback per unit of resonance: VINTAGE k (its curve's small-signal gain is 24), LATE kk (its
// feedback curve's is 4); both make a loop gain of 0.9 x resonance.
constexpr double kVintageFeedback = 0.25 * 0.15;
constexpr double kLateFeedback = 0.25 * 0.15 * 24.0 * 0.25;
constexpr double kVintageOutputScale = 1.0 / 24.0;

// The three curves: value, antiderivative and slope, from one log-cosh evaluation (log cosh
// and tanh to double precision).
struct VintageCurve {  // 72 tanh(a / 3)
    const LogCoshGrid& grid;
    CurvePoint operator()(double a) const {
        const LogCoshAndSlope e = grid.evalExact(a / 3.0);
        // The antiderivative of 72 tanh(a / 3) is 72 x 3 log cosh(a / 3), hence 216.
        return {72.0 * e.slope, 216.0 * e.value, 24.0 * (1.0 - e.slope * e.slope)};
    }
};

struct KneeCurve {  // a up to |a| = 2, then sign(a) (2 + tanh(|a| - 2))
    const LogCoshGrid& grid;
    CurvePoint operator()(double a) const {
        const double m = std::fabs(a);
        if (m <= 2.0) return {a, 0.5 * a * a, 1.0};
        const LogCoshAndSlope e = grid.evalExact(m - 2.0);
        // The final 2.0 is what 0.5 a^2 reaches at |a| = 2. Without it the antiderivative would
        // jump at the knee and a step across it would get a wrong mean.
        return {std::copysign(2.0 + e.slope, a), e.value + 2.0 * (m - 2.0) + 2.0, 1.0 - e.slope * e.slope};
    }
};

struct FeedbackCurve {  // 2 tanh(2a)
    const LogCoshGrid& grid;
    CurvePoint operator()(double a) const {
        const LogCoshAndSlope e = grid.evalExact(2.0 * a);
        return {2.0 * e.slope, e.value, 4.0 * (1.0 - e.slope * e.slope)};
    }
};

// A trapezoidal stage of gain G on state s: returns G v + (1 - G) s and moves the state.
double stageStep(double v, double& s, double g) {
    const double out = (1.0 - g) * s + g * v;
    // From s = 0, v = 1 and g = 0.25, the output is 0.25 and the state becomes 0.5.
    s = cleanState(2.0 * out - s);
    return out;
}

// Newton from start on residual(v) -> {value, derivative}; counts its updates.
struct Residual {
    double value;
    double derivative;
};
template <class Function>
double newton(double start, Function residual, uint64_t& updates) {
    double v = start;
    for (int i = 0; i < kMaxNewtonUpdates; ++i) {
        const Residual r = residual(v);
        double d = r.derivative;
        // The negated test also catches a NaN derivative. A flat slope is replaced by 0.001 of the
        // same sign, which bounds the division.
        if (!(std::fabs(d) >= kMinDerivative)) d = d < 0.0 ? -kMinDerivative : kMinDerivative;
        const double step = r.value / d;
        v -= step;
        ++updates;
        // The step is applied before this test, so the converged value includes it. After eight
        // updates the latest value is returned even if it has not settled.
        if (std::fabs(step) < kSallenKeyNewtonTolerance) break;
    }
    return v;
}

}  // namespace

SallenKey::SallenKey() : grid_(&LogCoshGrid::get()) {}

void SallenKey::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    fMin_ = kCalMinHz;
    fMax_ = kCalMaxFraction * sampleRate_;
    logMin_ = std::log(fMin_);
    logSpan_ = std::log(fMax_) - logMin_;
    table_ = sallenKeyCalTable(sampleRate_);
    reset();
}

void SallenKey::reset() {
    s1_ = s2_ = s3_ = 0.0;
    prev1_ = prev2_ = 0.0;
    y_ = 0.0;
    lastOut_ = 0.0f;
    // The negative cutoff and row mark the cache as empty, so the next process() reads g_ from the
    // table that prepare() has just chosen.
    cachedFc_ = -1.0;
    cachedRow_ = -1;
}

void SallenKey::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void SallenKey::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void SallenKey::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void SallenKey::adoptCutoffWork(const FilterModel& source) {
    const SallenKey& s = static_cast<const SallenKey&>(source);
    // g_ was read from the source's table at its rate, so both must match before it can be reused.
    if (s.table_ != table_ || s.sampleRate_ != sampleRate_) return;
    octaveFactor_ = s.octaveFactor_;
    cachedFc_ = s.cachedFc_;
    cachedRow_ = s.cachedRow_;
    g_ = s.g_;
}

void SallenKey::process(const float* in, float* out) {
    const bool highpass = response_ != kLowpass12;
    const int32_t row = highpass ? 1 : 0;
    const double fc = movedCutoff(cutoff_, octaveFactor_.of(in[1]), 0.45 * sampleRate_);
    // The row is part of the key because a change of response at a fixed cutoff also needs a new
    // g_.
    if (fc != cachedFc_ || row != cachedRow_) {
        g_ = calInterpolate(table_->row(row), calPosition(fc, fMin_, fMax_, logMin_, logSpan_, CalTable160x2::kColumns));
        cachedFc_ = fc;
        cachedRow_ = row;
    }
    // Turns the integrator gain into the one-pole gain that stageStep() expects: 1 becomes 0.5.
    const double g = g_ / (1.0 + g_);
    const double x = drive_ * filterAudioInput(in[0]);
    const double y = revision_ != kVintage ? processLate(x, g, highpass) : processVintage(x, g, highpass);
    out[0] = lastOut_ = static_cast<float>(y);
}

double SallenKey::processVintage(double x, double g, bool highpass) {
    const VintageCurve curve{*grid_};
    const double h = 1.0 - g;
    const double k = resonance_ * kVintageFeedback;
    // The share of this sample's feedback that returns to the node at once. With g = 0.5 and
    // resonance 1, k is 0.0375 and m is 0.009375; times the curve's slope of 24 that is a loop
    // gain of 0.225.
    const double m = h * g * k;
    // The node the feedback element sees, without this sample's feedback: the two-stage
    // low-pass, or the high-passed input plus the feedback's band-pass path.
    double a0;
    if (highpass) {
        // This stage sees only the input, so it can move before the solve.
        const double low = stageStep(x, s1_, g);
        a0 = k * (h * s2_ - h * g * s3_) + (x - low);
    } else {
        a0 = g * g * x + h * g * s1_ + h * s2_;
    }
    const double fPrev = curve(prev1_).F;
    const double cv = newton(
        y_,
        [&](double v) {
            const AdaaStep s = adaaStep(curve, a0 + m * v, prev1_, fPrev, kMidpointSlope);
            // The derivative follows from the chain rule: the curve's argument changes by m for
            // each unit of v.
            return Residual{v - s.value, 1.0 - s.slope * m};
        },
        newtonUpdates_);
    y_ = cleanState(cv);
    // Rebuilt from the solved value, because the last argument Newton evaluated came before its
    // final step.
    prev1_ = cleanState(m * cv + a0);
    if (highpass) {
        const double y3 = stageStep(cv, s3_, g);
        stageStep(cv - y3, s2_, g);
    } else {
        // The feedback is subtracted here and added again at the second stage. Its net weight
        // there is g - g * g = g * h, the factor used in m.
        const double y1 = stageStep(x - k * cv, s1_, g);
        stageStep(y1 + k * cv, s2_, g);
    }
    return cv * kVintageOutputScale;
}

// Here the unknown is the knee's argument, not the feedback curve's output as in processVintage(),
// so y_ and prev1_ hold a different quantity. The output is the knee's clipped value.
double SallenKey::processLate(double x, double g, bool highpass) {
    const KneeCurve knee{*grid_};
    const FeedbackCurve feedback{*grid_};
    const double h = 1.0 - g;
    const double kk = resonance_ * kLateFeedback;
    const double q = g * h;
    const double kneePrev = knee(prev1_).F;
    const double feedbackPrev = feedback(prev2_).F;
    if (highpass) {
        const double low = stageStep(x, s1_, g);
        const double hp = x - low;
        // The band-pass path's output before this sample's clipped value adds its share q.
        const double b0 = h * s2_ - q * s3_;
        const double d = newton(
            y_,
            [&](double v) {
                const AdaaStep c = adaaStep(knee, v, prev1_, kneePrev, kMidpointSlope);
                const AdaaStep w = adaaStep(feedback, kk * (q * c.value + b0), prev2_, feedbackPrev, kMidpointSlope);
                return Residual{v - hp - w.value, 1.0 - c.slope * q * w.slope * kk};
            },
            newtonUpdates_);
        y_ = cleanState(d);
        // Evaluated again at the solution, and against the old prev1_, so it has to come before
        // the commit below.
        const double clipped = adaaStep(knee, d, prev1_, kneePrev, kMidpointSlope).value;
        prev1_ = y_;
        prev2_ = cleanState(kk * (b0 + q * clipped));
        const double y3 = stageStep(clipped, s3_, g);
        stageStep(clipped - y3, s2_, g);
        return clipped;
    }
    // The second stage's output without feedback. The feedback w adds q * w, since it enters the
    // first stage negatively and the second positively.
    const double a0 = h * s2_ + g * g * x + q * s1_;
    const double a = newton(
        y_,
        [&](double v) {
            const AdaaStep c = adaaStep(knee, v, prev1_, kneePrev, kMidpointSlope);
            const AdaaStep w = adaaStep(feedback, kk * c.value, prev2_, feedbackPrev, kMidpointSlope);
            return Residual{v - a0 - q * w.value, 1.0 - c.slope * kk * w.slope * q};
        },
        newtonUpdates_);
    y_ = cleanState(a);
    const double clipped = adaaStep(knee, a, prev1_, kneePrev, kMidpointSlope).value;
    prev1_ = y_;
    // Needs the old prev2_, which the next line replaces.
    const double j = adaaStep(feedback, kk * clipped, prev2_, feedbackPrev, kMidpointSlope).value;
    prev2_ = cleanState(kk * clipped);
    const double y1 = stageStep(x - j, s1_, g);
    stageStep(j + y1, s2_, g);
    return clipped;
}

void SallenKey::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

#include "filters/cem3320.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/cascade_newton.h"
#include "filters/filter_inputs.h"
#include "filters/ota_curves.h"

namespace ov {
namespace {

constexpr int kCemMaxNewtonIterations = 8;
constexpr double kCemNewtonTolerance = 0.000244;
// Each stage's clip sees (input + own output) / c, c the chip's stage scale.
constexpr double kScale = kCemStageScale;
// The coupling from one stage into the next (and of the input into the first).
constexpr double kCoupling = 0.999000989010989;
// The clips on the nodes (A on stage 1's output, B on stage 4's, both of the two-pole
// integrators), residual form, held to +-1.2.
constexpr KneeShape kNodeClip{1.2, 0.12};
constexpr double kNodeLimit = 1.2;
constexpr double kFeedbackKnee = 0.68796;
constexpr double kStateLimit = 1.5;
// Two-pole wiring: the damping at resonance 0 (falling to 0 at the top, 4.3 as a float, so the
// top leaves exactly the fixed part) and the fixed damping and low-pass leak.
constexpr double kDampingSpan = 1.4142;
constexpr float kDampingTop = 4.3f;
constexpr double kFixedDamping = 0.091;

CurvePoint nodeClip(double x) { return quadraticKneeResidual(x, kNodeClip, kNodeClip); }
AdaaStep nodeStep(double a, double p, double rOfP) {
    return adaaResidualStep(nodeClip, a, p, rOfP, -kNodeLimit, kNodeLimit);
}
double holdState(double v) { return cleanState(std::clamp(v, -kStateLimit, kStateLimit)); }

}  // namespace

double Cem3320::slopeTune() {
    return std::sqrt(std::pow(2.0, 0.25) - 1.0) / std::sqrt((std::sqrt(5.2458578444496) - 0.2739080399999998) / 2.0);
}

Cem3320::Cem3320() : grid_(&LogCoshGrid::get()) { resetCarriedAntiderivatives(); }

void Cem3320::resetCarriedAntiderivatives() {
    fbPrevF_ = scaledTanhTriple(0.0, kFeedbackKnee, *grid_).F;
    clipAPrevR_ = clipBPrevR_ = nodeClip(0.0).F;
}

void Cem3320::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    slopeTune_ = slopeTune();
    paths_.prepare(cem3320CalTable, sampleRate_);
    reset();
}

void Cem3320::reset() {
    for (int i = 0; i < 4; ++i) stage_[i] = stagePrev_[i] = 0.0;
    fbPrev_ = clipAPrev_ = clipBPrev_ = 0.0;
    resetCarriedAntiderivatives();
    svBand_ = svLow_ = svPrev1_ = svPrev2_ = svBandPrev_ = svLowPrev_ = 0.0;
    lastOut_ = 0.0f;
    paths_.reset();
}

void Cem3320::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void Cem3320::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void Cem3320::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void Cem3320::process(const float* in, float* out) {
    const float x = static_cast<float>(filterAudioInput(in[0]));
    const bool fourPole = slope_ == kFourPole;
    const double y = paths_.process(x, drive_ > kOversampleDrive, lastOut_, cutoff_, in[1],
                                    [this, fourPole](double v, const CalReading& table) {
                                        return fourPole ? fourPoleCore(v, table.row0, table.row1 * resonance_)
                                                        : twoPoleCore(v, table.row0);
                                    });
    out[0] = lastOut_ = static_cast<float>(y);
}

double Cem3320::fourPoleCore(double x, double g, double kf) {
    const auto feedbackCurve = [this](double a) { return scaledTanhTriple(a, kFeedbackKnee, *grid_); };
    const double e0 = drive_ * x * kCoupling;
    // The two node clips' and the feedback curve's antiderivatives at their previous arguments
    // are carried from the last call (clipBPrevR_, clipAPrevR_, fbPrevF_); the stages' previous
    // arguments are rebuilt from the new states, so their F is read here.
    double stagePrevF[4];
    for (int i = 0; i < 4; ++i) stagePrevF[i] = cemStageClip(stagePrev_[i]).F;

    // Stage i (inverting) integrates its clip of (input + own output) / c: y_i = s_i - c g w_i.
    // Stage 1's input is the coupled signal less the feedback, its own output taken after
    // clip A; stage i's input is the coupled output of stage i - 1.
    double y[4] = {stage_[0], stage_[1], stage_[2], stage_[3]};
    AdaaStep b{}, a1{}, m{};
    double e1 = 0.0, w[4] = {}, bAt = 0.0, aAt = 0.0;
    for (int iteration = 0; iteration < kCemMaxNewtonIterations; ++iteration) {
        bAt = y[3];
        aAt = y[0];
        b = nodeStep(bAt, clipBPrev_, clipBPrevR_);
        m = adaaStep(feedbackCurve, b.value, fbPrev_, fbPrevF_, 0.5);
        a1 = nodeStep(aAt, clipAPrev_, clipAPrevR_);
        e1 = e0 - kf * m.value;
        const double arg[4] = {(e1 + a1.value) / kScale, (kCoupling * a1.value + y[1]) / kScale,
                               (kCoupling * y[1] + y[2]) / kScale, (kCoupling * y[2] + y[3]) / kScale};
        double residual[4], slope[4];
        for (int i = 0; i < 4; ++i) {
            const AdaaStep st = adaaStep(cemStageClip, arg[i], stagePrev_[i], stagePrevF[i], 0.5);
            w[i] = st.value;
            slope[i] = st.slope;
            residual[i] = y[i] - stage_[i] + kScale * g * w[i];
        }
        const CascadeJacobian j{
            {1.0 + g * slope[0] * a1.slope, 1.0 + g * slope[1], 1.0 + g * slope[2], 1.0 + g * slope[3]},
            {kCoupling * g * slope[1] * a1.slope, kCoupling * g * slope[2], kCoupling * g * slope[3]},
            -g * kf * slope[0] * m.slope * b.slope};
        double delta[4];
        ++newtonIterations_;
        if (!solveCascadeNewton(j, residual, delta)) break;
        if (iteration > 0 && largestMagnitude(delta) < kCemNewtonTolerance) break;
        for (int i = 0; i < 4; ++i) y[i] -= delta[i];
    }

    // Commit: the states from the last evaluation's integrations, the clips' previous arguments
    // from the latest solution, each stage's previous clip argument from the new states. A
    // curve's F at its new previous argument is the one its last step read, when that step read
    // the curve there (not at a midpoint) and the argument is kept as it is (both curves' F
    // depend on |x| only, so a zero's sign does not matter); otherwise it is read again.
    fbPrev_ = cleanState(b.value);
    clipBPrev_ = cleanState(y[3]);
    clipAPrev_ = cleanState(y[0]);
    fbPrevF_ = m.atArgument && fbPrev_ == b.value ? m.F : feedbackCurve(fbPrev_).F;
    clipBPrevR_ = b.atArgument && clipBPrev_ == bAt ? b.F : nodeClip(clipBPrev_).F;
    clipAPrevR_ = a1.atArgument && clipAPrev_ == aAt ? a1.F : nodeClip(clipAPrev_).F;
    for (int i = 0; i < 4; ++i) stage_[i] = holdState(stage_[i] - kScale * g * w[i]);
    stagePrev_[0] = cleanState((e1 + a1.value) / kScale);
    stagePrev_[1] = cleanState((kCoupling * a1.value + stage_[1]) / kScale);
    stagePrev_[2] = cleanState((kCoupling * stage_[1] + stage_[2]) / kScale);
    stagePrev_[3] = cleanState((kCoupling * stage_[2] + stage_[3]) / kScale);
    return b.value;
}

double Cem3320::twoPoleCore(double x, double g) {
    const double g2 = g * slopeTune_;
    const double damping = kDampingSpan - kDampingSpan * (static_cast<double>(resonance_) / kDampingTop) + kFixedDamping;
    const double input = drive_ * x;
    const double bandPrevR = nodeClip(svBandPrev_).F;
    const double lowPrevR = nodeClip(svLowPrev_).F;
    const double prev1F = cemStageClip(svPrev1_).F;
    const double prev2F = cemStageClip(svPrev2_).F;

    // Band-pass integrator b takes (input - low - damping x band) / c through a stage clip, the
    // low-pass integrator l takes (band - 0.091 low) / c; both nodes read through clip A.
    double band = svBand_, low = svLow_;
    AdaaStep lowClip{}, w1{}, w2{};
    for (int iteration = 0; iteration < kCemMaxNewtonIterations; ++iteration) {
        const AdaaStep bandClip = nodeStep(band, svBandPrev_, bandPrevR);
        lowClip = nodeStep(low, svLowPrev_, lowPrevR);
        w1 = adaaStep(cemStageClip, (input - lowClip.value - damping * bandClip.value) / kScale, svPrev1_, prev1F, 0.5);
        w2 = adaaStep(cemStageClip, (bandClip.value - kFixedDamping * lowClip.value) / kScale, svPrev2_, prev2F, 0.5);
        const double r1 = band - svBand_ - kScale * g2 * w1.value;
        const double r2 = low - svLow_ - kScale * g2 * w2.value;
        const double m = 1.0 + g2 * w1.slope * damping * bandClip.slope;
        const double n = 1.0 + kFixedDamping * g2 * w2.slope * lowClip.slope;
        const double u = g2 * w1.slope * lowClip.slope;
        const double v = -g2 * w2.slope * bandClip.slope;
        const double det = n * m - u * v;
        const double dBand = (n * r1 - u * r2) / det;
        const double dLow = (m * r2 - v * r1) / det;
        ++newtonIterations_;
        if (!std::isfinite(dBand) || !std::isfinite(dLow)) break;
        if (iteration > 0 && largerMagnitude(dBand, dLow) < kCemNewtonTolerance) break;
        band -= dBand;
        low -= dLow;
    }

    // Commit from the last evaluation; the stage clips' previous arguments are rebuilt from the
    // new states through clip A's curve.
    const double bandNext = holdState(svBand_ + kScale * g2 * w1.value);
    const double lowNext = holdState(svLow_ + kScale * g2 * w2.value);
    svBandPrev_ = bandNext;
    svLowPrev_ = lowNext;
    const double kb = std::clamp(quadraticKneeClip(bandNext, kNodeClip, kNodeClip).f, -kNodeLimit, kNodeLimit);
    const double kl = std::clamp(quadraticKneeClip(lowNext, kNodeClip, kNodeClip).f, -kNodeLimit, kNodeLimit);
    svPrev1_ = cleanState((input - kl - damping * kb) / kScale);
    svPrev2_ = cleanState((kb - kFixedDamping * kl) / kScale);
    svBand_ = bandNext;
    svLow_ = lowNext;
    return lowClip.value;
}

void Cem3320::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

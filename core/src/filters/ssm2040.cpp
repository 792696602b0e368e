#include "filters/ssm2040.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/cascade_newton.h"
#include "filters/filter_inputs.h"
#include "filters/ota_curves.h"
#include "filters/ota_curves_lanes.h"

namespace ov {
namespace {

constexpr int kSsmMaxNewtonIterations = 8;
constexpr double kSsmNewtonTolerance = 0.000244;
// The table's gain scaled to the stages' input divider: stages 2..4 divide by 0.5408, the
// first by 0.53092, so it runs 1.8% faster.
constexpr double kStageDivider = 0.5408;
constexpr double kFirstStageDivider = 0.53092;
// Input and feedback against the first stage's own output.
constexpr double kInputWeight = 0.05;
// The fourth stage's clipped output to the output clip.
constexpr double kOutputGain = 20.0;
constexpr KneeShape kOutputClip{3.0, 0.75};
constexpr double kOutputLimit = 3.0;
constexpr KneeShape kFeedbackClip{0.6, 0.15};

CurvePoint outputClip(double x) { return quadraticKneeResidual(x, kOutputClip, kOutputClip); }
CurvePoint feedbackClip(double x) { return quadraticKneeClip(x, kFeedbackClip, kFeedbackClip); }
AdaaStep stageClipStep(double a, double p, double rOfP) {
    return adaaResidualStep(ssmStageClip, a, p, rOfP, -kSsmStageLow, kSsmStageHigh);
}

// The state limiter: r plus the anti-aliased step of clamp(r, +-0.4) - r from the previous
// unlimited value p, then clamped to +-0.4. The residual's antiderivative is 0 inside the
// limits and -(|x| - 0.4)^2 / 2 beyond.
double limiterResidualF(double x) {
    const double over = std::fabs(x) - Ssm2040::kStateLimit;
    return over > 0.0 ? -0.5 * over * over : 0.0;
}
double limitState(double r, double p) {
    constexpr double limit = Ssm2040::kStateLimit;
    double v;
    if (std::fabs(r) <= limit && std::fabs(p) <= limit) {
        v = r;
    } else if (std::fabs(r - p) > kAdaaStepTolerance) {
        v = r + (limiterResidualF(r) - limiterResidualF(p)) / (r - p);
    } else {
        const double m = 0.5 * (r + p);
        v = r + (std::fabs(m) <= limit ? 0.0 : std::copysign(limit, m) - m);
    }
    return std::clamp(v, -limit, limit);
}

}  // namespace

Ssm2040::Ssm2040() : grid_(&LogCoshGrid::get()) {}

void Ssm2040::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    bindCalLookup(cal_, ssm2040CalTable(sampleRate_), sampleRate_);
    reset();
}

void Ssm2040::reset() {
    for (int i = 0; i < 4; ++i) stage_[i] = tanhPrev_[i] = clipPrev_[i] = limitPrev_[i] = 0.0;
    outPrev_ = fbPrev_ = 0.0;
    lastOut_ = 0.0f;
    reading_ = CalReading{};
}

void Ssm2040::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void Ssm2040::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void Ssm2040::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void Ssm2040::adoptCutoffWork(const FilterModel& source) {
    const Ssm2040& s = static_cast<const Ssm2040&>(source);
    if (s.cal_.table != cal_.table || s.cal_.rate != cal_.rate) return;
    octaveFactor_ = s.octaveFactor_;
    reading_ = s.reading_;
}

void Ssm2040::process(const float* in, float* out) {
    const CalReading& table =
        readCalLookup(cal_, movedCutoff(cutoff_, octaveFactor_.of(in[1]), kCalMaxFraction * sampleRate_), reading_);
    const double g = kStageDivider * table.row0;
    const double kf = table.row1 * resonance_;
    const double input = drive_ * filterAudioInput(in[0]);
    double clipPrevR[4];
    for (int n = 0; n < 4; ++n) clipPrevR[n] = ssmStageClip(clipPrev_[n]).F;
#if OV_LOG_COSH_LANES
    // The four stages' tanh steps are independent within an iteration: two pairs of lanes, each
    // lane with the scalar step's bits.
    const auto tanhPair = [this](__m128d a) { return tanhLanes(a, *grid_); };
    const __m128d prev01 = _mm_loadu_pd(tanhPrev_), prev23 = _mm_loadu_pd(tanhPrev_ + 2);
    const __m128d prevF01 = tanhPair(prev01).F, prevF23 = tanhPair(prev23).F;
    const __m128d stage01 = _mm_loadu_pd(stage_), stage23 = _mm_loadu_pd(stage_ + 2);
    const __m128d gLanes = _mm_set1_pd(g);
#else
    const auto tanhCurve = [this](double a) { return tanhTriple(a, *grid_); };
    double tanhPrevF[4];
    for (int n = 0; n < 4; ++n) tanhPrevF[n] = tanhCurve(tanhPrev_[n]).F;
#endif
    const double outPrevR = outputClip(outPrev_).F;
    const double fbPrevF = feedbackClip(fbPrev_).F;

    // Stage n (inverting) integrates tanh(T_n): y_n = s_n - g u_n, T_n = (c(n-1) + c_n) / 0.5408
    // with c_n the stage's clipped output, and T_1 = (0.05 a + c_1) / 0.53092 for the first,
    // a the input less the clipped feedback of the output Y = clip(20 c_4).
    double y[4] = {stage_[0], stage_[1], stage_[2], stage_[3]};
    double t[4] = {}, u[4] = {}, c4 = 0.0;
    AdaaStep output{};
    for (int iteration = 0; iteration < kSsmMaxNewtonIterations; ++iteration) {
        AdaaStep c[4];
        for (int n = 0; n < 4; ++n) c[n] = stageClipStep(y[n], clipPrev_[n], clipPrevR[n]);
        c4 = c[3].value;
        output = adaaResidualStep(outputClip, kOutputGain * c4, outPrev_, outPrevR, -kOutputLimit, kOutputLimit);
        const AdaaStep fb = adaaStep(feedbackClip, output.value, fbPrev_, fbPrevF, 0.5);
        const double a = input - kf * fb.value;
        t[0] = (kInputWeight * a + c[0].value) / kFirstStageDivider;
        for (int n = 1; n < 4; ++n) t[n] = (c[n - 1].value + c[n].value) / kStageDivider;
        double residual[4], slope[4];
#if OV_LOG_COSH_LANES
        const AdaaStepLanes t01 = adaaStepLanes(tanhPair, _mm_loadu_pd(t), prev01, prevF01, 0.5);
        const AdaaStepLanes t23 = adaaStepLanes(tanhPair, _mm_loadu_pd(t + 2), prev23, prevF23, 0.5);
        _mm_storeu_pd(u, t01.value);
        _mm_storeu_pd(u + 2, t23.value);
        _mm_storeu_pd(slope, t01.slope);
        _mm_storeu_pd(slope + 2, t23.slope);
        _mm_storeu_pd(residual, _mm_add_pd(_mm_sub_pd(_mm_loadu_pd(y), stage01), _mm_mul_pd(gLanes, t01.value)));
        _mm_storeu_pd(residual + 2, _mm_add_pd(_mm_sub_pd(_mm_loadu_pd(y + 2), stage23), _mm_mul_pd(gLanes, t23.value)));
#else
        for (int n = 0; n < 4; ++n) {
            const AdaaStep s = adaaStep(tanhCurve, t[n], tanhPrev_[n], tanhPrevF[n], 0.5);
            u[n] = s.value;
            slope[n] = s.slope;
            residual[n] = y[n] - stage_[n] + g * u[n];
        }
#endif
        const double first = g * slope[0] / kFirstStageDivider;
        const CascadeJacobian j{{1.0 + first * c[0].slope, 1.0 + g * slope[1] * c[1].slope / kStageDivider,
                                 1.0 + g * slope[2] * c[2].slope / kStageDivider,
                                 1.0 + g * slope[3] * c[3].slope / kStageDivider},
                                {g * slope[1] * c[0].slope / kStageDivider, g * slope[2] * c[1].slope / kStageDivider,
                                 g * slope[3] * c[2].slope / kStageDivider},
                                -first * kf * kInputWeight * fb.slope * kOutputGain * output.slope * c[3].slope};
        double delta[4];
        ++newtonIterations_;
        if (!solveCascadeNewton(j, residual, delta)) break;
        if (iteration > 0 && largestMagnitude(delta) < kSsmNewtonTolerance) break;
        for (int n = 0; n < 4; ++n) y[n] -= delta[n];
    }

    // Commit: each state integrates the last evaluation's tanh through the limiter; the curves'
    // previous arguments from the last evaluation and the latest solution.
    for (int n = 0; n < 4; ++n) {
        const double r = stage_[n] - g * u[n];
        stage_[n] = cleanState(limitState(r, limitPrev_[n]));
        limitPrev_[n] = cleanState(r);
        tanhPrev_[n] = cleanState(t[n]);
        clipPrev_[n] = cleanState(y[n]);
    }
    outPrev_ = cleanState(kOutputGain * c4);
    fbPrev_ = cleanState(output.value);
    out[0] = lastOut_ = static_cast<float>(output.value);
}

void Ssm2040::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

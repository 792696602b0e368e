#include "filters/roland_ota.h"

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

constexpr int kRolandOtaMaxNewtonIterations = 8;
constexpr double kRolandOtaNewtonTolerance = 0.000244;
constexpr double kInputKnee = 3.0;   // input stage 3 tanh(x / 3)
constexpr double kPoleKnee = 1.25;   // poles 1.25 tanh(x / 1.25)
// Input gain per unit of resonance: 3.7 x drive at the top of the range.
constexpr double kResonanceMakeUp = 0.6;

}  // namespace

RolandOta::RolandOta() : grid_(&LogCoshGrid::get()) { inputPrevF_ = scaledTanhTriple(0.0, kInputKnee, *grid_).F; }

void RolandOta::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    paths_.prepare(rolandOtaCalTable, sampleRate_);
    reset();
}

void RolandOta::reset() {
    for (int i = 0; i < 4; ++i) stage_[i] = stagePrev_[i] = 0.0;
    inputPrev_ = 0.0;
    inputPrevF_ = scaledTanhTriple(0.0, kInputKnee, *grid_).F;
    lastOut_ = 0.0f;
    paths_.reset();
}

void RolandOta::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void RolandOta::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void RolandOta::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void RolandOta::process(const float* in, float* out) {
    const float x = static_cast<float>(filterAudioInput(in[0]));
    const double y = paths_.process(x, drive_ > kOversampleDrive, lastOut_, cutoff_, in[1],
                                    [this](double v, const CalReading& table) { return core(v, table); });
    out[0] = lastOut_ = static_cast<float>(y);
}

double RolandOta::core(double x, const CalReading& table) {
    const double g = table.row0;
    const double kf = table.row1 * resonance_;
    g_ = g;
    kf_ = kf;
    const double u0 = drive_ * x * (1.0 + kResonanceMakeUp * resonance_);

    const auto inputCurve = [this](double a) { return scaledTanhTriple(a, kInputKnee, *grid_); };
    // The input stage's F at its previous argument is carried from the last call (inputPrevF_);
    // the poles' previous arguments are committed from the new states, not the evaluated ones,
    // so their F is read here.
#if OV_LOG_COSH_LANES
    // The four poles' steps are independent within an iteration: two pairs of lanes, each lane
    // with the scalar step's bits.
    const auto poleCurve = [this](__m128d a) { return scaledTanhLanes(a, kPoleKnee, *grid_); };
    const __m128d prev01 = _mm_loadu_pd(stagePrev_), prev23 = _mm_loadu_pd(stagePrev_ + 2);
    const __m128d prevF01 = poleCurve(prev01).F, prevF23 = poleCurve(prev23).F;
    const __m128d s01 = _mm_loadu_pd(stage_), s23 = _mm_loadu_pd(stage_ + 2);
#else
    const auto poleCurve = [this](double a) { return scaledTanhTriple(a, kPoleKnee, *grid_); };
    double polePrevF[4];
    for (int i = 0; i < 4; ++i) polePrevF[i] = poleCurve(stagePrev_[i]).F;
#endif

    // Pole i integrates w_i = fs(y(i-1) - y_i) (y0 the input stage's v): y_i = s_i + g w_i.
    double y[4] = {stage_[0], stage_[1], stage_[2], stage_[3]};
    double u = 0.0, v = 0.0, w[4] = {};
    AdaaStep input{};
    for (int iteration = 0; iteration < kRolandOtaMaxNewtonIterations; ++iteration) {
        u = u0 - kf * y[3];
        input = adaaStep(inputCurve, u, inputPrev_, inputPrevF_, 0.5);
        v = input.value;
        double residual[4], slope[4];
#if OV_LOG_COSH_LANES
        const __m128d y01 = _mm_loadu_pd(y), y23 = _mm_loadu_pd(y + 2);
        const __m128d gLanes = _mm_set1_pd(g);
        const AdaaStepLanes p01 = adaaStepLanes(poleCurve, _mm_sub_pd(_mm_set_pd(y[0], v), y01), prev01, prevF01, 0.5);
        const AdaaStepLanes p23 = adaaStepLanes(poleCurve, _mm_sub_pd(_mm_set_pd(y[2], y[1]), y23), prev23, prevF23, 0.5);
        _mm_storeu_pd(w, p01.value);
        _mm_storeu_pd(w + 2, p23.value);
        _mm_storeu_pd(slope, p01.slope);
        _mm_storeu_pd(slope + 2, p23.slope);
        _mm_storeu_pd(residual, _mm_sub_pd(_mm_sub_pd(y01, s01), _mm_mul_pd(gLanes, p01.value)));
        _mm_storeu_pd(residual + 2, _mm_sub_pd(_mm_sub_pd(y23, s23), _mm_mul_pd(gLanes, p23.value)));
#else
        double previous = v;
        for (int i = 0; i < 4; ++i) {
            const AdaaStep pole = adaaStep(poleCurve, previous - y[i], stagePrev_[i], polePrevF[i], 0.5);
            w[i] = pole.value;
            slope[i] = pole.slope;
            residual[i] = y[i] - stage_[i] - g * w[i];
            previous = y[i];
        }
#endif
        const CascadeJacobian j{{1.0 + g * slope[0], 1.0 + g * slope[1], 1.0 + g * slope[2], 1.0 + g * slope[3]},
                                {-g * slope[1], -g * slope[2], -g * slope[3]},
                                g * kf * slope[0] * input.slope};
        double delta[4];
        ++newtonIterations_;
        if (!solveCascadeNewton(j, residual, delta)) break;
        if (iteration > 0 && largestMagnitude(delta) < kRolandOtaNewtonTolerance) break;
        for (int i = 0; i < 4; ++i) y[i] -= delta[i];
    }

    // Commit from the last evaluation: each pole's new output is its integration of w_i. The
    // input stage's next F(previous) is the one its last step read, when that step read the
    // curve at u and u is kept as it is (F depends on |u| only, so a zero's sign does not matter).
    inputPrev_ = cleanState(u);
    inputPrevF_ = input.atArgument && inputPrev_ == u ? input.F : inputCurve(inputPrev_).F;
    double previous = v;
    for (int i = 0; i < 4; ++i) {
        const double yi = stage_[i] + g * w[i];
        stagePrev_[i] = cleanState(previous - yi);
        stage_[i] = cleanState(yi);
        previous = yi;
    }
    return stage_[3];
}

void RolandOta::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

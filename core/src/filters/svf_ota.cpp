#include "filters/svf_ota.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"

namespace ov {
namespace {

constexpr int kMaxNewtonUpdates = 8;
constexpr double kSvfNewtonTolerance = 0.000244;
constexpr int kLastEntry = SvfGainTable::kColumns - 1;

// tanh from the log-cosh grid: the grid's slope is the curve, its value the antiderivative.
struct GridTanh {
    const LogCoshGrid& grid;
    CurvePoint operator()(double x) const {
        const LogCoshAndSlope e = grid.eval(x);
        return {e.slope, e.value, 1.0 - e.slope * e.slope};
    }
};

}  // namespace

SvfOta::SvfOta() : grid_(&LogCoshGrid::get()) {}

void SvfOta::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    log2Min_ = std::log2(kCalMinHz);
    log2Max_ = std::log2(kCalMaxFraction * sampleRate_);
    indexScale_ = kLastEntry / (log2Max_ - log2Min_);
    table_ = svfGainTable(sampleRate_);
    reset();
}

void SvfOta::reset() {
    bp_ = lp_ = inPrev_ = xPrev_ = 0.0;
    xPrevF_ = 0.0;
    const LogCoshAndSlope rest = grid_->eval(0.0);
    bpF_ = rest.value;
    bpT_ = rest.slope;
    lastOut_ = 0.0f;
}

void SvfOta::setCutoff(double hz) {
    if (hz != hz) return;
    cutoff_ = std::clamp(hz, 20.0, 20000.0);
    log2Cutoff_ = std::log2(cutoff_);
}

void SvfOta::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void SvfOta::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void SvfOta::setMorph(float m) {
    if (m == m) morph_ = std::clamp(m, 0.0f, 1.0f);
}

void SvfOta::process(const float* in, float* out) {
    const GridTanh curve{*grid_};
    // Integrator gain for the modulated cutoff, on the table's log2 grid.
    const double octaves = in[1] == in[1] ? static_cast<double>(in[1]) : 0.0;
    const double b = octaves + log2Cutoff_;
    const double* t = table_->value;
    double g;
    if (b > log2Min_ && b < log2Max_) {
        const double q = (b - log2Min_) * indexScale_;
        const int i = std::min(static_cast<int>(q), kLastEntry - 1);
        g = t[i] + (q - i) * (t[i + 1] - t[i]);
    } else {
        g = b > log2Min_ ? t[kLastEntry] : t[0];
    }
    g_ = g;
    const double u = 1.0 / (0.5 * resonance_ + 0.5);  // damping

    // Input stage.
    const double h = drive_ * filterAudioInput(in[0]);
    const AdaaStep input = adaaStep(curve, h, xPrev_, xPrevF_, 0.5);
    const double l = input.value;
    xPrev_ = cleanState(h);
    xPrevF_ = input.atArgument && xPrev_ == h ? input.F : grid_->eval(xPrev_).value;

    // The high-pass argument of the previous sample, where this sample's step starts.
    const double hpPrev = inPrev_ - u * bp_ - lp_;
    const double hpPrevF = grid_->eval(hpPrev).value;

    // Newton on the new band-pass value w: w = bp + 2g (mean tanh of the high-pass node), the
    // high-pass node seeing the low-pass integrator already moved by this sample's band-pass.
    const double bp = bp_;
    const double lp = lp_;
    double w = bp;
    double c1 = bpT_;
    double b1 = 0.5 * (1.0 - c1 * c1);
    for (int update = 0; update < kMaxNewtonUpdates; ++update) {
        if (update > 0) {
            const AdaaStep s = adaaStep(curve, w, bp, bpF_, 0.5);
            c1 = s.value;
            b1 = s.slope;
        }
        const double e = l - u * w - (2.0 * g * c1 + lp);
        const AdaaStep hp = adaaStep(curve, e, hpPrev, hpPrevF, 0.5);
        const double r = (w - bp) - 2.0 * g * hp.value;
        const double d = 4.0 * g * g * hp.slope * b1 + 2.0 * g * u * hp.slope + 1.0;
        const double step = r / d;
        w -= step;
        ++newtonUpdates_;
        if (std::fabs(step) < kSvfNewtonTolerance) break;
    }

    // The band-pass current into the low-pass integrator over the move from bp to w.
    double dv;
    LogCoshAndSlope atW{0.0, 0.0};
    bool haveW = false;
    if (std::fabs(w - bp) <= kAdaaStepTolerance) {
        dv = grid_->eval(0.5 * (w + bp)).slope;
    } else {
        atW = grid_->eval(w);
        haveW = true;
        dv = (atW.value - bpF_) / (w - bp);
    }
    const double lpNew = cleanState(2.0 * g * dv + lp);
    const double bpNew = cleanState(w);
    const LogCoshAndSlope atBp = haveW && bpNew == w ? atW : grid_->eval(bpNew);
    bpF_ = atBp.value;
    bpT_ = atBp.slope;
    bp_ = bpNew;
    lp_ = lpNew;
    inPrev_ = cleanState(l);

    // Morph: low-pass -> band-pass -> high-pass -> notch.
    const float m = morph_;
    double y;
    if (m <= 1.0f / 3.0f) {
        const double a = 3.0 * m;
        y = a * bpNew + (1.0 - a) * lpNew;
    } else if (m <= 2.0f / 3.0f) {
        const double c = 3.0 * (m - 1.0 / 3.0);
        y = bpNew + c * (l - u * bpNew - lpNew - bpNew);
    } else {
        const double d = 3.0 * (m - 2.0 / 3.0) - 1.0;
        y = l - u * bpNew + d * lpNew;
    }
    out[0] = lastOut_ = static_cast<float>(y);
}

void SvfOta::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

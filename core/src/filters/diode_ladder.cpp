#include "filters/diode_ladder.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "filters/filter_inputs.h"

namespace ov {
namespace {

constexpr int kMaxNewtonUpdates = 16;
constexpr double kResidualTolerance = 1e-10;
constexpr double kSingularPivot = 1e-300;
// Each node capacitor leaks through 0.3 of the branch conductance.
constexpr double kNodeLeak = 0.3;

// The Newton system of the ladder, J delta = r: J is symmetric tridiagonal (each node couples
// to its neighbours through the same branch) plus the feedback's corner J[0][3]. Partial
// pivoting never leaves the diagonal here: columns 0..2 are strictly diagonally dominant (each
// diagonal is h >= 1 plus the column's other entries in magnitude, the branch slopes being
// >= 0), elimination keeps them so, and column 3 is the last. So the elimination runs down the
// diagonal and fills in only column 3. r becomes delta; false (r unspecified) when a pivot's
// magnitude is below kSingularPivot.
struct LadderJacobian {
    double diag[4];  // J[b][b]
    double off[3];   // J[b][b + 1] = J[b + 1][b]
    double corner;   // J[0][3]
};

bool solveLadder(const LadderJacobian& j, double r[4]) {
    // Each pivot's reciprocal is taken as soon as the pivot is known, so the back substitution
    // only multiplies.
    auto usable = [](double pivot) { return std::fabs(pivot) >= kSingularPivot; };
    const double p0 = j.diag[0];
    if (!usable(p0)) return false;
    const double i0 = 1.0 / p0;
    const double m1 = j.off[0] * i0;
    const double p1 = j.diag[1] - m1 * j.off[0];
    const double fill1 = -m1 * j.corner;  // row 1, column 3
    r[1] -= m1 * r[0];
    if (!usable(p1)) return false;
    const double i1 = 1.0 / p1;
    const double m2 = j.off[1] * i1;
    const double p2 = j.diag[2] - m2 * j.off[1];
    const double fill2 = j.off[2] - m2 * fill1;  // row 2, column 3
    r[2] -= m2 * r[1];
    if (!usable(p2)) return false;
    const double i2 = 1.0 / p2;
    const double m3 = j.off[2] * i2;
    const double p3 = j.diag[3] - m3 * fill2;
    r[3] -= m3 * r[2];
    if (!usable(p3)) return false;
    r[3] /= p3;
    r[2] = (r[2] - fill2 * r[3]) * i2;
    r[1] = (r[1] - j.off[1] * r[2] - fill1 * r[3]) * i1;
    r[0] = (r[0] - j.off[0] * r[1] - j.corner * r[3]) * i0;
    return true;
}

}  // namespace

void DiodeLadder::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    fMin_ = kCalMinHz;
    fMax_ = kCalMaxFraction * sampleRate_;
    logMin_ = std::log(fMin_);
    logSpan_ = std::log(fMax_) - logMin_;
    table_ = diodeCalTable(sampleRate_);
    reset();
}

void DiodeLadder::reset() {
    cachedFc_ = -1.0;
    g_ = 0.0;
    for (int b = 0; b < 4; ++b) node_[b] = integ_[b] = branchPrev_[b] = branchPrevF_[b] = 0.0;
    lastOut_ = 0.0f;
}

void DiodeLadder::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void DiodeLadder::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void DiodeLadder::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void DiodeLadder::adoptCutoffWork(const FilterModel& source) {
    const DiodeLadder& s = static_cast<const DiodeLadder&>(source);
    if (s.table_ != table_ || s.sampleRate_ != sampleRate_) return;
    octaveFactor_ = s.octaveFactor_;
    cachedFc_ = s.cachedFc_;
    g_ = s.g_;
}

void DiodeLadder::process(const float* in, float* out) {
    const double fc = movedCutoff(cutoff_, octaveFactor_.of(in[1]), 0.45 * sampleRate_);
    if (fc != cachedFc_) {
        cachedFc_ = fc;
        g_ = calInterpolate(table_->row(0), calPosition(fc, fMin_, fMax_, logMin_, logSpan_, CalTable160::kColumns));
    }
    const double g = g_;
    const double h = 1.0 + kNodeLeak * g;
    const double k = resonance_;
    const double x = drive_ * filterAudioInput(in[0]);
    const double* s = integ_;
    const double* p = branchPrev_;
    const double* fp = branchPrevF_;

    // Newton on the node voltages n1..n4 from the previous sample's solution. Node b's
    // residual is its trapezoidal capacitor equation: h n_b - s_b = g (current in - current out).
    // A pass that finds the nodes solved leaves F at the branch voltages it evaluated, which
    // are the next sample's previous voltages.
    double n[4] = {node_[0], node_[1], node_[2], node_[3]};
    double u[4];
    double fu[4];
    bool solvedAt[4] = {false, false, false, false};
    for (int update = 0; update < kMaxNewtonUpdates; ++update) {
        u[0] = x - k * n[3] - n[0];
        u[1] = n[0] - n[1];
        u[2] = n[1] - n[2];
        u[3] = n[2] - n[3];
        double i[4], d[4];
        for (int b = 0; b < 4; ++b) {
            const AdaaStep step = adaaStep(diodeCurve, u[b], p[b], fp[b], 0.5);
            i[b] = step.value;
            d[b] = step.slope;
            fu[b] = step.F;
            solvedAt[b] = step.atArgument;
        }
        double r[4] = {h * n[0] - s[0] - g * (i[0] - i[1]), h * n[1] - s[1] - g * (i[1] - i[2]),
                       h * n[2] - s[2] - g * (i[2] - i[3]), h * n[3] - s[3] - g * i[3]};
        const double largest = std::max(std::max(std::fabs(r[0]), std::fabs(r[1])), std::max(std::fabs(r[2]), std::fabs(r[3])));
        if (largest < kResidualTolerance) break;
        solvedAt[0] = solvedAt[1] = solvedAt[2] = solvedAt[3] = false;
        const LadderJacobian jacobian{{h + g * (d[0] + d[1]), h + g * (d[1] + d[2]), h + g * (d[2] + d[3]), h + g * d[3]},
                                      {-g * d[1], -g * d[2], -g * d[3]},
                                      k * g * d[0]};
        if (!solveLadder(jacobian, r)) break;
        for (int b = 0; b < 4; ++b) n[b] -= r[b];
        ++newtonUpdates_;
    }

    for (double& v : n) v = cleanState(v);
    const double next[4] = {x - k * n[3] - n[0], n[0] - n[1], n[1] - n[2], n[2] - n[3]};
    for (int b = 0; b < 4; ++b) {
        const double v = cleanState(next[b]);
        branchPrevF_[b] = solvedAt[b] && v == u[b] ? fu[b] : diodeCurve(v).F;
        branchPrev_[b] = v;
    }
    for (int b = 0; b < 4; ++b) {
        integ_[b] = cleanState(2.0 * n[b] - integ_[b]);
        node_[b] = n[b];
    }
    out[0] = lastOut_ = static_cast<float>(n[3] * kOutputGain);
}

void DiodeLadder::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov

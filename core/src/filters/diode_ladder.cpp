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

// Solves m x = r in place (r becomes x) by Gaussian elimination with partial pivoting (largest
// magnitude in the column). False, with r unspecified, when a pivot is below kSingularPivot.
bool solveReal4(double m[4][4], double r[4]) {
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        if (!(std::fabs(m[pivot][col]) >= kSingularPivot)) return false;
        if (pivot != col) {
            std::swap(m[pivot], m[col]);
            std::swap(r[pivot], r[col]);
        }
        const double inv = 1.0 / m[col][col];
        for (int row = col + 1; row < 4; ++row) {
            const double factor = m[row][col] * inv;
            if (factor == 0.0) continue;
            for (int c = col + 1; c < 4; ++c) m[row][c] -= factor * m[col][c];
            r[row] -= factor * r[col];
        }
    }
    for (int row = 3; row >= 0; --row) {
        double v = r[row];
        for (int c = row + 1; c < 4; ++c) v -= m[row][c] * r[c];
        r[row] = v / m[row][row];
    }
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

void DiodeLadder::process(const float* in, float* out) {
    const double fc = modulatedCutoff(cutoff_, in[1], 0.45 * sampleRate_);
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
        double jacobian[4][4] = {{h + g * (d[0] + d[1]), -g * d[1], 0.0, k * g * d[0]},
                                 {-g * d[1], h + g * (d[1] + d[2]), -g * d[2], 0.0},
                                 {0.0, -g * d[2], h + g * (d[2] + d[3]), -g * d[3]},
                                 {0.0, 0.0, -g * d[3], h + g * d[3]}};
        if (!solveReal4(jacobian, r)) break;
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

}  // namespace ov

/*
 * Turns a network of resistors and capacitors into the coefficients of its voltage transfer
 * function from the input node to the output node. Elements are added first; transfer() then
 * replaces the capacitors by voltage sources, solves the remaining resistive circuit once for
 * several right-hand sides, and reads a state-space model off the capacitor currents. A matrix
 * recursion turns that model into numerator and denominator in ascending powers of s. The ok flag
 * is set only after the solve succeeds and the coefficients prove finite, so callers must check it
 * before using them.
 */
#include "fx/amp/rc_network.h"

#include <cmath>
#include <utility>

namespace ov {

namespace {

constexpr int32_t kMaxUnknowns = RcNetwork::kMaxNodes + 1 + RcNetwork::kMaxCapacitors;
constexpr int32_t kMaxRhs = RcNetwork::kMaxCapacitors + 1;

// Gaussian elimination with partial pivoting on n unknowns and r right-hand sides, in place.
bool solve(double (&m)[kMaxUnknowns][kMaxUnknowns], double (&rhs)[kMaxUnknowns][kMaxRhs], int32_t n, int32_t r) {
    for (int32_t col = 0; col < n; ++col) {
        int32_t pivot = col;
        for (int32_t row = col + 1; row < n; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        // Written as a negated comparison so that a NaN pivot fails as well as a vanishing one.
        if (!(std::fabs(m[pivot][col]) > 1e-300)) return false;
        if (pivot != col) {
            for (int32_t k = 0; k < n; ++k) std::swap(m[col][k], m[pivot][k]);
            for (int32_t k = 0; k < r; ++k) std::swap(rhs[col][k], rhs[pivot][k]);
        }
        for (int32_t row = col + 1; row < n; ++row) {
            const double f = m[row][col] / m[col][col];
            if (f == 0.0) continue;
            for (int32_t k = col; k < n; ++k) m[row][k] -= f * m[col][k];
            for (int32_t k = 0; k < r; ++k) rhs[row][k] -= f * rhs[col][k];
        }
    }
    // Back substitution runs from the last row up, because a row needs the unknowns after it,
    // which by then stand solved in rhs.
    for (int32_t col = n - 1; col >= 0; --col) {
        for (int32_t k = 0; k < r; ++k) {
            double v = rhs[col][k];
            for (int32_t j = col + 1; j < n; ++j) v -= m[col][j] * rhs[j][k];
            rhs[col][k] = v / m[col][col];
        }
    }
    return true;
}

}  // namespace

void RcNetwork::resistor(int32_t p, int32_t q, double ohms) {
    // Once the table is full, a further element is dropped without any report to the caller.
    if (resistorCount_ < kMaxResistors) resistors_[resistorCount_++] = {p, q, ohms};
}

void RcNetwork::capacitor(int32_t p, int32_t q, double farads) {
    if (capacitorCount_ < kMaxCapacitors) capacitors_[capacitorCount_++] = {p, q, farads};
}

RcNetwork::Transfer RcNetwork::transfer() const {
    Transfer t{};
    const int32_t nc = capacitorCount_;
    t.order = nc;
    // Unknowns: node voltages 1..nodes-1, then the source current, then the capacitor currents.
    const int32_t nv = nodes_ - 1;
    const int32_t n = nv + 1 + nc;
    // This must come before the arrays are filled: a larger node count would index past their
    // fixed size, and below two nodes there is nothing but ground.
    if (nodes_ < 2 || nodes_ > kMaxNodes) return t;
    double m[kMaxUnknowns][kMaxUnknowns] = {};
    double rhs[kMaxUnknowns][kMaxRhs] = {};
    // Node 0 is ground and has no equation, so its stamps are skipped and node 1 lands at index 0.
    auto stamp = [&](int32_t row, int32_t col, double v) {
        if (row > 0 && col > 0) m[row - 1][col - 1] += v;
    };
    for (int32_t i = 0; i < resistorCount_; ++i) {
        const Element& e = resistors_[i];
        const double g = 1.0 / e.value;
        stamp(e.p, e.p, g);
        stamp(e.q, e.q, g);
        stamp(e.p, e.q, -g);
        stamp(e.q, e.p, -g);
    }
    // A voltage source between p and q: its current leaves p; its row fixes V_p - V_q.
    auto source = [&](int32_t index, int32_t p, int32_t q) {
        const int32_t k = nv + index;
        if (p > 0) {
            m[p - 1][k] += 1.0;
            m[k][p - 1] += 1.0;
        }
        if (q > 0) {
            m[q - 1][k] -= 1.0;
            m[k][q - 1] -= 1.0;
        }
    };
    source(0, input_, 0);
    // Sources that close a loop, such as a capacitor straight from the input to ground, make the
    // system singular, and transfer() then returns early.
    for (int32_t c = 0; c < nc; ++c) source(1 + c, capacitors_[c].p, capacitors_[c].q);
    // Right-hand sides: each capacitor voltage at 1 alone, then the input at 1 alone.
    for (int32_t c = 0; c < nc; ++c) rhs[nv + 1 + c][c] = 1.0;
    rhs[nv][nc] = 1.0;
    if (!solve(m, rhs, n, nc + 1)) return t;

    // dx/dt = A x + B u from the capacitor currents; y = C x + D u at the output node.
    double a[kMaxCapacitors][kMaxCapacitors] = {};
    double bIn[kMaxCapacitors] = {};
    double cOut[kMaxCapacitors] = {};
    auto outputOf = [&](int32_t column) { return output_ > 0 ? rhs[output_ - 1][column] : 0.0; };
    for (int32_t k = 0; k < nc; ++k) {
        // A capacitor's current over its capacitance is dV/dt. With 1000 ohms from input to output
        // and 1e-6 farads from output to ground, a is -1000, bIn is 1000 and cOut is 1, which ends
        // as 1000 / (s + 1000).
        for (int32_t j = 0; j < nc; ++j) a[k][j] = rhs[nv + 1 + k][j] / capacitors_[k].value;
        bIn[k] = rhs[nv + 1 + k][nc] / capacitors_[k].value;
        cOut[k] = outputOf(k);
    }
    const double d = outputOf(nc);

    // Faddeev-LeVerrier: M_k = A M_(k-1) + c_(n-k+1) I, c_(n-k) = -tr(A M_k) / k.
    double coeff[kMaxCapacitors + 1] = {};
    coeff[nc] = 1.0;
    double mk[kMaxCapacitors][kMaxCapacitors] = {};
    double num[kMaxCapacitors + 1] = {};
    for (int32_t k = 1; k <= nc; ++k) {
        double next[kMaxCapacitors][kMaxCapacitors] = {};
        for (int32_t i = 0; i < nc; ++i) {
            for (int32_t j = 0; j < nc; ++j) {
                double s = 0.0;
                for (int32_t l = 0; l < nc; ++l) s += a[i][l] * mk[l][j];
                next[i][j] = s + (i == j ? coeff[nc - k + 1] : 0.0);
            }
        }
        double trace = 0.0;
        for (int32_t i = 0; i < nc; ++i)
            for (int32_t l = 0; l < nc; ++l) trace += a[i][l] * next[l][i];
        coeff[nc - k] = -trace / k;
        double cmb = 0.0;
        for (int32_t i = 0; i < nc; ++i)
            for (int32_t j = 0; j < nc; ++j) cmb += cOut[i] * next[i][j] * bIn[j];
        num[nc - k] += cmb;
        for (int32_t i = 0; i < nc; ++i)
            for (int32_t j = 0; j < nc; ++j) mk[i][j] = next[i][j];
    }
    for (int32_t j = 0; j <= nc; ++j) {
        t.a[j] = coeff[j];
        // The recursion's numerator stops one power below the denominator; the direct path d adds
        // the top power back.
        t.b[j] = num[j] + d * coeff[j];
    }
    bool finite = true;
    for (int32_t j = 0; j <= nc; ++j) finite = finite && std::isfinite(t.a[j]) && std::isfinite(t.b[j]);
    t.ok = finite;
    return t;
}

}  // namespace ov

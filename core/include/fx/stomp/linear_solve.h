#pragma once
// Small dense linear solvers for the pedal's transistor Newton steps (double):
//   solve4        Gaussian elimination with partial pivoting on a 4x4 system; reports failure,
//                 leaving x untouched, when a pivot falls below 1e-300 in magnitude
//   solve4Blocks  the same system by 2x2 block elimination (Schur complement of the upper-left
//                 block): fewer operations; reports failure (x untouched) when either 2x2
//                 determinant falls below 1e-300, so the caller can fall back to solve4
#include <cmath>
#include <utility>

namespace ov {

inline constexpr double kSingularPivot = 1e-300;

inline bool solve4(const double a[4][4], const double b[4], double x[4]) {
    double m[4][5];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = a[r][c];
        m[r][4] = b[r];
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        if (!(std::fabs(m[pivot][col]) >= kSingularPivot)) return false;
        if (pivot != col)
            for (int c = col; c < 5; ++c) std::swap(m[col][c], m[pivot][c]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < 5; ++c) m[r][c] -= f * m[col][c];
        }
    }
    double y[4];
    for (int r = 3; r >= 0; --r) {
        double s = m[r][4];
        for (int c = r + 1; c < 4; ++c) s -= m[r][c] * y[c];
        y[r] = s / m[r][r];
    }
    for (int r = 0; r < 4; ++r) x[r] = y[r];
    return true;
}

inline bool solve4Blocks(const double a[4][4], const double b[4], double x[4]) {
    // [A B; C D] [p; q] = [e; f]: q = (D - C A^-1 B)^-1 (f - C A^-1 e), p = A^-1 (e - B q).
    const double detA = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    if (!(std::fabs(detA) >= kSingularPivot)) return false;
    const double ia00 = a[1][1] / detA, ia01 = -a[0][1] / detA, ia10 = -a[1][0] / detA, ia11 = a[0][0] / detA;
    // A^-1 B (2x2) and A^-1 e.
    const double ab00 = ia00 * a[0][2] + ia01 * a[1][2], ab01 = ia00 * a[0][3] + ia01 * a[1][3];
    const double ab10 = ia10 * a[0][2] + ia11 * a[1][2], ab11 = ia10 * a[0][3] + ia11 * a[1][3];
    const double ae0 = ia00 * b[0] + ia01 * b[1], ae1 = ia10 * b[0] + ia11 * b[1];
    const double s00 = a[2][2] - (a[2][0] * ab00 + a[2][1] * ab10), s01 = a[2][3] - (a[2][0] * ab01 + a[2][1] * ab11);
    const double s10 = a[3][2] - (a[3][0] * ab00 + a[3][1] * ab10), s11 = a[3][3] - (a[3][0] * ab01 + a[3][1] * ab11);
    const double g0 = b[2] - (a[2][0] * ae0 + a[2][1] * ae1), g1 = b[3] - (a[3][0] * ae0 + a[3][1] * ae1);
    const double detS = s00 * s11 - s01 * s10;
    if (!(std::fabs(detS) >= kSingularPivot)) return false;
    const double q0 = (s11 * g0 - s01 * g1) / detS, q1 = (s00 * g1 - s10 * g0) / detS;
    x[2] = q0;
    x[3] = q1;
    x[0] = ae0 - (ab00 * q0 + ab01 * q1);
    x[1] = ae1 - (ab10 * q0 + ab11 * q1);
    return true;
}

}  // namespace ov

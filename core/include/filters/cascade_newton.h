#pragma once
// The Newton step of a four-stage filter cascade whose last stage feeds back into the first
// (the OTA models CASCADE, PRO 3 and PRO 2). Stage i depends on itself and on stage i - 1, so
// the Jacobian J is lower bidiagonal, plus one corner J[0][3] for the feedback. J delta = r is
// solved in linear time: forward substitution of r (z) and of the first unit vector (q) through
// the bidiagonal part, then the corner's rank-one correction
//   delta = z - q corner z3 / (1 + corner q3).
// Returns false (delta unspecified) when the result is not finite; with the models' slopes the
// diagonal is at least 1 and corner q3 >= 0, so that takes a non-finite input.
// Cost: about 20 flops and two divisions per diagonal entry.
#include <cmath>

namespace ov {

struct CascadeJacobian {
    double diag[4];   // J[i][i]
    double below[3];  // J[i + 1][i]
    double corner;    // J[0][3]
};

inline bool solveCascadeNewton(const CascadeJacobian& j, const double r[4], double delta[4]) {
    double z[4], q[4];
    double inv = 1.0 / j.diag[0];
    z[0] = r[0] * inv;
    q[0] = inv;
    for (int i = 1; i < 4; ++i) {
        inv = 1.0 / j.diag[i];
        z[i] = (r[i] - j.below[i - 1] * z[i - 1]) * inv;
        q[i] = -j.below[i - 1] * q[i - 1] * inv;
    }
    const double scale = j.corner * z[3] / (1.0 + j.corner * q[3]);
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        delta[i] = z[i] - q[i] * scale;
        finite = finite && std::isfinite(delta[i]);
    }
    return finite;
}

// The larger of two magnitudes as fmax gives it (a NaN loses to a number), inline.
inline double largerMagnitude(double a, double b) {
    a = std::fabs(a);
    b = std::fabs(b);
    return a > b || b != b ? a : b;
}

inline double largestMagnitude(const double v[4]) {
    return largerMagnitude(largerMagnitude(v[0], v[1]), largerMagnitude(v[2], v[3]));
}

}  // namespace ov

#pragma once
// A rational transfer function in s of order N, H(s) = (b0 + b1 s + ... + bN s^N) /
// (a0 + a1 s + ... + aN s^N), mapped to z by the bilinear transform s = K (1 - z^-1) / (1 + z^-1)
// (K = 2 x the rate it runs at, no pre-warping) and run as one direct-form section of order N
// in double precision (transposed direct form II).
//
// The amplifier's tone networks are built this way: the passive tone stack (third order), the
// bass models' active network (fourth order), the mid bell (second order) and the extra network
// (first order). Designs run in setters; a design whose digital a0 is 0 or not finite leaves
// the section passing its input. States that are not finite or below 1e-30 are stored as 0 and
// a non-finite output is returned as 0. Cost per sample: 2N + 1 multiplies. Plain data.
#include <cmath>
#include <cstdint>

#include "dsp/clean_state.h"

namespace ov {

template <int N>
struct AnalogSection {
    static constexpr int kOrder = N;
    // Digital coefficients, normalised to a[0] = 1.
    double b[N + 1] = {};
    double a[N + 1] = {};
    double z[N] = {};

    AnalogSection() { setPassThrough(); }

    void setPassThrough() {
        for (int k = 0; k <= N; ++k) b[k] = a[k] = 0.0;
        b[0] = a[0] = 1.0;
    }

    void reset() {
        for (double& s : z) s = 0.0;
    }

    // Analog coefficients, lowest power first; K = 2 x the section's rate. Returns false (and
    // passes the signal) when the mapped denominator cannot be normalised.
    bool design(const double (&sb)[N + 1], const double (&sa)[N + 1], double k) {
        double db[N + 1] = {};
        double da[N + 1] = {};
        // s^j = K^j (1 - z^-1)^j (1 + z^-1)^(N - j) / (1 + z^-1)^N; the common factor cancels.
        for (int j = 0; j <= N; ++j) {
            double poly[N + 1] = {};
            poly[0] = 1.0;
            int degree = 0;
            for (int m = 0; m < j; ++m) degree = multiply(poly, degree, -1.0);
            for (int m = j; m < N; ++m) degree = multiply(poly, degree, 1.0);
            const double kj = std::pow(k, j);
            for (int i = 0; i <= N; ++i) {
                db[i] += sb[j] * kj * poly[i];
                da[i] += sa[j] * kj * poly[i];
            }
        }
        if (!(std::fabs(da[0]) > 0.0) || !std::isfinite(da[0])) {
            setPassThrough();
            return false;
        }
        for (int i = 0; i <= N; ++i) {
            b[i] = db[i] / da[0];
            a[i] = da[i] / da[0];
        }
        return true;
    }

    double process(double x) {
        const double y = b[0] * x + z[0];
        for (int i = 0; i < N - 1; ++i) z[i] = cleanState(b[i + 1] * x - a[i + 1] * y + z[i + 1]);
        z[N - 1] = cleanState(b[N] * x - a[N] * y);
        return std::isfinite(y) ? y : 0.0;
    }

private:
    // poly x (1 + sign z^-1); returns the new degree.
    static int multiply(double (&poly)[N + 1], int degree, double sign) {
        for (int i = degree + 1; i > 0; --i) poly[i] += sign * poly[i - 1];
        return degree + 1;
    }
};

}  // namespace ov

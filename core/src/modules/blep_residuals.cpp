#include "modules/blep_residuals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "dsp/fir_design.h"

namespace ov {
namespace {

constexpr int kGridPoints = kResidualSegments * (kResidualPoints - 1) + 1;  // 2049
constexpr double kGridStep = 1.0 / (kResidualPoints - 1);                   // 1/64
constexpr double kKernelBeta = 9.51;
constexpr double kKernelCutoff = 0.475;  // sin(0.475 pi x): a low-pass at 0.2375 of the rate

double kernel(double x, double windowNorm) {
    const double half = kResidualHalfWidth;
    if (std::abs(x) >= half) return 0.0;
    const double r = x / half;
    const double window = besselI0(kKernelBeta * std::sqrt(1.0 - r * r)) / windowNorm;
    const double sinc = x != 0.0 ? std::sin(kKernelCutoff * std::numbers::pi * x) / (std::numbers::pi * x) : kKernelCutoff;
    return window * sinc;
}

std::unique_ptr<ResidualTables> buildResidualTables() {
    const double windowNorm = besselI0(kKernelBeta);
    std::vector<double> h(kGridPoints), b(kGridPoints), a(kGridPoints);
    for (int i = 0; i < kGridPoints; ++i) h[i] = kernel(i * kGridStep - kResidualHalfWidth, windowNorm);
    // Running trapezoid integrals: b of the kernel, a of b; total = the kernel's whole area.
    b[0] = 0.0;
    a[0] = 0.0;
    for (int i = 1; i < kGridPoints; ++i) {
        b[i] = b[i - 1] + 0.5 * (h[i - 1] + h[i]) * kGridStep;
        a[i] = a[i - 1] + 0.5 * (b[i - 1] + b[i]) * kGridStep;
    }
    const double total = b[kGridPoints - 1];

    auto t = std::make_unique<ResidualTables>();
    for (int s = -kResidualHalfWidth; s < kResidualHalfWidth; ++s) {
        for (int k = 0; k < kResidualPoints; ++k) {
            const int i = (s + kResidualHalfWidth) * (kResidualPoints - 1) + k;
            const double x = i * kGridStep - kResidualHalfWidth;
            t->step[s + kResidualHalfWidth][k] = static_cast<float>(b[i] / total - (s >= 0 ? 1.0 : 0.0));
            t->ramp[s + kResidualHalfWidth][k] = static_cast<float>(a[i] / total - std::max(x, 0.0));
        }
    }
    for (int c = 0; c < kResidualSegments; ++c) {
        for (int k = 0; k < kResidualPoints; ++k) {
            t->stepColumns[k][c] = t->step[c][k];
            t->rampColumns[k][c] = t->ramp[c][k];
        }
    }
    return t;
}

}  // namespace

const ResidualTables& residualTables() {
    static const std::unique_ptr<ResidualTables> tables = buildResidualTables();
    return *tables;
}

double residualAt(const ResidualTable& table, double x) {
    if (!(x > -kResidualHalfWidth && x < kResidualHalfWidth)) return 0.0;
    const int s = std::clamp(static_cast<int>(std::floor(x)), -kResidualHalfWidth, kResidualHalfWidth - 1);
    const double f = (x - s) * (kResidualPoints - 1);
    const int k = std::clamp(static_cast<int>(std::floor(f)), 0, kResidualPoints - 1);
    const float* row = table[s + kResidualHalfWidth];
    const double r0 = row[k];
    const double r1 = row[std::min(k + 1, kResidualPoints - 1)];
    return r0 + (r1 - r0) * (f - k);
}

void ResidualRing::clear() {
    std::fill(std::begin(ring_), std::end(ring_), 0.0f);
    index_ = 0;
}

void ResidualRing::add(const ResidualColumns& table, double amplitude, double fraction) {
    if (amplitude == 0.0 || !std::isfinite(amplitude) || !std::isfinite(fraction)) return;
    // x = i - fraction runs over one segment per i, always at the same position inside it:
    // the segment is i + floor(-fraction), the position the fractional part of -fraction.
    const double shifted = -fraction;
    const double whole = std::floor(shifted);
    // Segment s = i + offset must lie in -16..15 for some i in -16..15.
    if (!(whole > -2.0 * kResidualHalfWidth && whole < 2.0 * kResidualHalfWidth)) return;
    const double f = (shifted - whole) * (kResidualPoints - 1);
    const int k = std::clamp(static_cast<int>(f), 0, kResidualPoints - 2);
    const double w = f - k;
    const int offset = static_cast<int>(whole);
    // The slots i whose segment is in the table (-16 < x < 16: at f = 0 segment -16 starts at
    // x = -16 itself, which is left out).
    int first = std::max(-kResidualHalfWidth, -kResidualHalfWidth - offset);
    const int end = std::min(kResidualHalfWidth, kResidualHalfWidth - offset);
    if (first + offset == -kResidualHalfWidth && f == 0.0) ++first;
    // Slot i reads points k and k + 1 of segment i + offset: column entry i + offset + 16.
    const float* lo = table[k];
    const float* hi = table[k + 1];
    const int base = offset + kResidualHalfWidth;
    // Each slot as r = lo + (hi - lo) w (the difference in float, the rest in double), then
    // slot += float(amplitude r). The slots are distinct, so their order does not matter.
#if defined(__SSE2__) || defined(_M_X64)
    // Four slots at a time where they do not wrap around the ring: the same operations per lane
    // (packed float subtracts and adds, conversions, double multiplies and adds round as the
    // scalar ones do), so the same bits.
    const __m128d wide = _mm_set1_pd(w);
    const __m128d scale = _mm_set1_pd(amplitude);
#endif
    for (int i = first; i < end;) {
        const int slot = (index_ + i) & (kSize - 1);
        const int c = i + base;
#if defined(__SSE2__) || defined(_M_X64)
        if (i + 4 <= end && slot + 4 <= kSize) {
            const __m128 a = _mm_loadu_ps(lo + c);
            const __m128 d = _mm_sub_ps(_mm_loadu_ps(hi + c), a);
            const __m128d r01 = _mm_add_pd(_mm_cvtps_pd(a), _mm_mul_pd(_mm_cvtps_pd(d), wide));
            const __m128d r23 =
                _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), wide));
            const __m128 add =
                _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(scale, r01)), _mm_cvtpd_ps(_mm_mul_pd(scale, r23)));
            _mm_storeu_ps(ring_ + slot, _mm_add_ps(_mm_loadu_ps(ring_ + slot), add));
            i += 4;
            continue;
        }
#endif
        const double r = lo[c] + (hi[c] - lo[c]) * w;
        ring_[slot] += static_cast<float>(amplitude * r);
        ++i;
    }
}

}  // namespace ov

#include "modules/blep_residuals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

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

void ResidualRing::add(const ResidualTable& table, double amplitude, double fraction) {
    if (amplitude == 0.0 || !std::isfinite(amplitude) || !std::isfinite(fraction)) return;
    // x = i - fraction runs over one segment per i, always at the same position inside it:
    // the segment is i + floor(-fraction), the position the fractional part of -fraction.
    const double shifted = -fraction;
    const double whole = std::floor(shifted);
    const double f = (shifted - whole) * (kResidualPoints - 1);
    const int k = std::clamp(static_cast<int>(f), 0, kResidualPoints - 2);
    const double w = f - k;
    const int offset = static_cast<int>(whole);
    for (int i = -kResidualHalfWidth; i < kResidualHalfWidth; ++i) {
        const int s = i + offset;
        // -16 < x < 16, x = s + f/64.
        if (s < -kResidualHalfWidth || s >= kResidualHalfWidth) continue;
        if (s == -kResidualHalfWidth && f == 0.0) continue;
        const float* row = table[s + kResidualHalfWidth];
        const double r = row[k] + (row[k + 1] - row[k]) * w;
        float& slot = ring_[(index_ + i) & (kSize - 1)];
        slot += static_cast<float>(amplitude * r);
    }
}

}  // namespace ov

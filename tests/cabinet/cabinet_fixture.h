#pragma once
// Helpers shared by the cabinet tests: a kernel taken back to the time domain, a direct
// convolution, and a prepared cabinet switched on.
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/cabinet/cab.h"
#include "fx/cabinet/fft_in_place.h"

namespace cabtest {

// The first 128 samples of each partition's inverse transform, in order (the bins a partition
// does not keep are the conjugates of the mirrored ones).
inline std::vector<double> kernelSamples(const ov::CabKernel& kernel) {
    std::vector<double> out;
    for (const ov::CabSpectrum& s : kernel) {
        std::vector<std::complex<double>> x(ov::kSpectrumSize);
        for (size_t b = 0; b < x.size(); ++b) x[b] = b < s.size() ? std::conj(s[b]) : s[x.size() - b];
        ov::fftInPlace(x.data(), static_cast<int32_t>(x.size()));
        for (size_t k = 0; k < ov::kPartitionSize; ++k) out.push_back(x[k].real() / static_cast<double>(x.size()));
    }
    return out;
}

// y[n] = sum h[k] x[n - delay - k].
inline std::vector<double> convolve(const std::vector<double>& h, const std::vector<float>& x, int32_t delay) {
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double acc = 0.0;
        for (size_t k = 0; k < h.size() && k + static_cast<size_t>(delay) <= n; ++k)
            acc += h[k] * x[n - static_cast<size_t>(delay) - k];
        y[n] = acc;
    }
    return y;
}

// The loudest frequency of a response within loHz..hiHz (parabolic refinement on the log
// magnitude); the response is zero-padded to the next power of two.
inline double loudestHz(const std::vector<float>& response, double rate, double loHz, double hiHz) {
    int32_t n = 1;
    while (n < static_cast<int32_t>(response.size())) n <<= 1;
    std::vector<std::complex<double>> y(static_cast<size_t>(n));
    for (size_t i = 0; i < response.size(); ++i) y[i] = response[i];
    ov::fftInPlace(y.data(), n);
    const double binHz = rate / n;
    size_t best = 0;
    for (auto b = static_cast<size_t>(loHz / binHz); b < static_cast<size_t>(hiHz / binHz); ++b)
        if (best == 0 || std::abs(y[b]) > std::abs(y[best])) best = b;
    const double a = std::log(std::abs(y[best - 1])), m = std::log(std::abs(y[best])), c = std::log(std::abs(y[best + 1]));
    return (static_cast<double>(best) + 0.5 * (a - c) / (a - 2.0 * m + c)) * binHz;
}

inline std::unique_ptr<ov::Cab> preparedCab(double rate, const ov::CabSettings& s) {
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(rate);
    cab->setSettings(s);
    return cab;
}

inline ov::CabSettings cabOn(float level = 1.0f) {
    ov::CabSettings s;
    s.off = false;
    s.level = level;
    return s;
}

}  // namespace cabtest

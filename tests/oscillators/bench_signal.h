#pragma once
// Bench measurements for the oscillator tests: a windowed FFT magnitude spectrum, the strongest
// non-harmonic component of a periodic tone (its aliases) relative to the fundamental,
// frequency from rising zero crossings, and band power for noise slopes.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace bench {

inline constexpr double kPi = std::numbers::pi;

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// In-place radix-2 FFT (n a power of 2), negative exponent.
inline void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[start + k];
                const std::complex<double> t = w * x[start + k + len / 2];
                x[start + k] = u + t;
                x[start + k + len / 2] = u - t;
                w *= wl;
            }
        }
    }
}

// Modified Bessel function of order 0 (power series), for the Kaiser window.
inline double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200 && term > 1e-21 * sum; ++k) {
        const double q = x / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}

// Magnitudes of bins 0..n/2 of x[first, first + n) under a Kaiser window of beta 20 (side
// lobes near -190 dB, main lobe about +-7 bins), scaled so a sine reads about its amplitude.
inline std::vector<double> spectrum(const std::vector<float>& x, std::size_t first, std::size_t n) {
    constexpr double kBeta = 20.0;
    std::vector<std::complex<double>> buf(n);
    double gain = 0.0;
    const double norm = besselI0(kBeta);
    for (std::size_t i = 0; i < n; ++i) {
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
        const double w = besselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        buf[i] = x[first + i] * w;
        gain += w;
    }
    fft(buf);
    std::vector<double> mag(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) mag[k] = 2.0 * std::abs(buf[k]) / gain;
    return mag;
}

struct AliasReading {
    double fundamental;  // amplitude
    double worstAlias;   // amplitude of the strongest component off the harmonic series
    double worstAliasHz;
    double aliasDb() const { return db(worstAlias / fundamental); }
};

// Fundamental f0 at sample rate fs: every bin within `guard` bins of a harmonic is the tone's;
// the strongest other bin between 20 Hz and maxHz is its worst alias.
inline AliasReading aliasLevel(const std::vector<double>& mag, double fs, double f0, double maxHz, int guard = 16) {
    const std::size_t n = (mag.size() - 1) * 2;
    const double binHz = fs / static_cast<double>(n);
    AliasReading r{0.0, 0.0, 0.0};
    const auto f0Bin = static_cast<std::size_t>(std::lround(f0 / binHz));
    for (std::size_t k = f0Bin - guard; k <= f0Bin + guard; ++k) r.fundamental = std::max(r.fundamental, mag[k]);
    const auto last = std::min(mag.size() - 1, static_cast<std::size_t>(maxHz / binHz));
    for (std::size_t k = static_cast<std::size_t>(20.0 / binHz); k <= last; ++k) {
        const double hz = static_cast<double>(k) * binHz;
        const double h = std::round(hz / f0);
        if (h >= 1.0 && std::abs(hz - h * f0) <= guard * binHz) continue;
        if (mag[k] > r.worstAlias) {
            r.worstAlias = mag[k];
            r.worstAliasHz = hz;
        }
    }
    return r;
}

// Mean frequency over rising zero crossings of x[first, end), with linear interpolation.
inline double zeroCrossingHz(const std::vector<float>& x, std::size_t first, double fs) {
    double firstCross = -1.0, lastCross = -1.0;
    int count = 0;
    for (std::size_t i = first + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (firstCross < 0.0) firstCross = t;
            lastCross = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * fs / (lastCross - firstCross) : 0.0;
}

}  // namespace bench

/*
 * Builds cabinet impulse responses and turns them into partitioned spectra for convolution. A
 * response comes from a filter chain, gains delayed copies for the neighbouring drivers of a
 * multi-driver cabinet, and is faded at its end. partitionKernel then scales it to a spectral peak
 * of 1 and transforms it block by block, while kernelBandsDb measures its level per frequency
 * band. buildCabKernelBank runs these steps for every model at one sample rate.
 */
#include "fx/cabinet/cabinet_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dsp/constants.h"
#include "fx/cabinet/cabinet_chain.h"
#include "fx/cabinet/fft_in_place.h"

namespace ov {
namespace {

// Gives 1 for n of 1 or less. n must not exceed 2^30, the largest power of two an int32_t can
// hold.
int32_t nextPowerOfTwo(int64_t n) {
    int32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// The last N / 10 samples (at least 1 when that is below 2) fade by a raised cosine, so the cut
// at the kernel's end does not ring.
std::vector<float> fadedFloats(const std::vector<double>& ir) {
    const auto n = static_cast<int32_t>(ir.size());
    std::vector<float> out(ir.begin(), ir.end());
    int32_t t = n / 10;
    if (t < 2) t = 1;
    for (int32_t l = 0; l < t; ++l)
        out[static_cast<size_t>(n - t + l)] *= static_cast<float>((1.0 + std::cos(std::numbers::pi * l / t)) / 2.0);
    return out;
}

}  // namespace

int32_t cabinetKernelLength(double rate) {
    // 4096 samples at 48000 Hz and 8192 at 96000, so the response lasts about 85 ms at either
    // rate.
    return std::max(128, static_cast<int32_t>(std::lround(rate * 4096.0 / 48000.0)));
}

int32_t partitionCountFor(int32_t samples) {
    // Rounds up so a partly filled last block counts; zero samples still take one partition.
    return std::max(1, (samples + kPartitionSize - 1) / kPartitionSize);
}

std::vector<float> buildPhysicalIr(const CabinetSpec& spec, double rate, int32_t length) {
    const int32_t n = std::max(1, length);
    std::vector<double> ir = chainImpulseResponse(buildDriverChain(spec, rate, false), n);
    if (spec.drivers > 1) {
        const double s = spec.spacingIn * kMetresPerInch;
        // Distances from the miked driver to the others in a square of four: two along the sides,
        // one across the diagonal. A pair uses only the first.
        const double grid[3] = {s, s, std::numbers::sqrt2 * s};
        const int32_t others = spec.drivers == 2 ? 1 : 3;
        const std::vector<double> offAxis = chainImpulseResponse(buildDriverChain(spec, rate, true), n);
        for (int32_t k = 0; k < others; ++k) {
            const double v = std::sqrt(grid[k] * grid[k] + kMicDistanceM * kMicDistanceM);
            // Only the path beyond the microphone's own distance becomes delay, because the
            // on-axis response already starts at sample 0. The gain g falls with distance in the
            // same geometry.
            const auto d = static_cast<int32_t>(std::lround((v - kMicDistanceM) / kSpeedOfSound * rate));
            // A copy that would start past the kernel's end adds nothing.
            if (d >= n) continue;
            const double g = kMicDistanceM / v;
            for (int32_t j = 0; j < n - d; ++j) ir[static_cast<size_t>(d + j)] += g * offAxis[static_cast<size_t>(j)];
        }
    }
    return fadedFloats(ir);
}

std::vector<float> buildVoicedIr(double rate, int32_t length) {
    const CabinetChain chain = buildCabinetChain(buildVoicedSections(1.0), rate);
    return fadedFloats(chainImpulseResponse(chain, std::max(1, length)));
}

double kernelPeakMagnitude(const float* samples, int32_t n) {
    // fftInPlace leaves the data untransformed unless the length is a power of two, so the size is
    // rounded up and the rest stays zero.
    const int32_t size = std::max(64, nextPowerOfTwo(std::max(1, n)));
    std::vector<std::complex<double>> x(static_cast<size_t>(size));
    for (int32_t i = 0; i < std::min(n, size); ++i) x[static_cast<size_t>(i)] = samples[i];
    fftInPlace(x.data(), size);
    double peak = 0.0;
    for (const std::complex<double>& v : x) peak = std::max(peak, std::hypot(v.real(), v.imag()));
    return peak;
}

// Only grows the kernel, and reallocates only spectra of the wrong size; partitionKernel trims any
// surplus itself.
void resizePartitions(CabKernel& kernel, int32_t partitions) {
    if (static_cast<int32_t>(kernel.size()) < partitions) kernel.resize(static_cast<size_t>(partitions));
    for (CabSpectrum& s : kernel) {
        if (static_cast<int32_t>(s.size()) == kKernelBins) continue;
        s.assign(kKernelBins, {});
    }
}

int32_t partitionKernel(CabKernel& kernel, const float* samples, int32_t count) {
    if (count > kMaxIrSamples)
        std::fprintf(stderr, "Cab: IR truncated from %d to %d samples (kMaxIrSamples)\n", count, kMaxIrSamples);
    const int32_t n = std::clamp(count, 0, kMaxIrSamples);
    const int32_t p = partitionCountFor(n);
    resizePartitions(kernel, p);
    kernel.resize(static_cast<size_t>(p));
    const double peak = n > 0 ? kernelPeakMagnitude(samples, n) : 0.0;
    // A silent or empty response keeps a scale of 1 instead of dividing by almost nothing.
    const double m = peak > 1e-30 ? 1.0 / peak : 1.0;
    std::vector<std::complex<double>> x(kSpectrumSize);
    for (int32_t part = 0; part < p; ++part) {
        // x still holds the previous partition's spectrum; clearing it also zero-pads whatever the
        // samples do not fill.
        std::fill(x.begin(), x.end(), std::complex<double>());
        for (int32_t k = 0; k < kPartitionSize && part * kPartitionSize + k < n; ++k)
            x[static_cast<size_t>(k)] = samples[part * kPartitionSize + k] * m;
        fftInPlace(x.data(), kSpectrumSize);
        CabSpectrum& s = kernel[static_cast<size_t>(part)];
        // The samples are real, so the upper half of the spectrum only mirrors the lower as
        // conjugates.
        std::copy(x.begin(), x.begin() + kKernelBins, s.begin());
    }
    return p;
}

void kernelBandsDb(const float* samples, int32_t n, double rate, float out[kCabKernelBands]) {
    // Padding to at least twice the length narrows the bins, which helps the low bands.
    const int32_t h = nextPowerOfTwo(2 * static_cast<int64_t>(std::max(1, n)));
    std::vector<std::complex<double>> x(static_cast<size_t>(h));
    for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = samples[i];
    fftInPlace(x.data(), h);
    const double binHz = rate / h;
    for (int32_t m = 0; m < kCabKernelBands; ++m) {
        // Bands are equal steps on a logarithmic scale from 20 Hz to 20 kHz, so half way up lies
        // about 632 Hz.
        const double loHz = 20.0 * std::pow(1000.0, static_cast<double>(m) / kCabKernelBands);
        const double hiHz = 20.0 * std::pow(1000.0, static_cast<double>(m + 1) / kCabKernelBands);
        const int32_t lo = std::max(1, static_cast<int32_t>(std::floor(loHz / binHz)));
        // Each band gets at least one bin unless it starts at or above half the rate; such a band
        // is empty and reads the floor of -240 dB.
        const int32_t hi = std::min(std::max(static_cast<int32_t>(std::ceil(hiHz / binHz)), lo + 1), h / 2);
        double sum = 0.0;
        for (int32_t b = lo; b < hi; ++b) sum += std::norm(x[static_cast<size_t>(b)]);
        const double mean = hi > lo ? sum / (hi - lo) : 0.0;
        out[m] = static_cast<float>(10.0 * std::log10(std::max(mean, 1e-24)));
    }
}

std::shared_ptr<const CabKernelBank> buildCabKernelBank(double rate) {
    auto bank = std::make_shared<CabKernelBank>();
    bank->rate = rate;
    const int32_t length = cabinetKernelLength(rate);
    for (int32_t i = 0; i < kCabinetModelCount; ++i) {
        const std::vector<float> ir =
            i == 0 ? buildVoicedIr(rate, length) : buildPhysicalIr(kCabinetSpecs[i], rate, length);
        const auto n = static_cast<int32_t>(ir.size());
        // Every response has the same length, so each pass stores the same partition count. The
        // bands below are measured on ir itself, before the peak scaling.
        bank->partitions = partitionKernel(bank->kernels[i], ir.data(), n);
        kernelBandsDb(ir.data(), n, rate, bank->bandsDb[i]);
    }
    return bank;
}

}  // namespace ov

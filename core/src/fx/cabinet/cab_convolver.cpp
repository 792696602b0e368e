#include "fx/cabinet/cab_convolver.h"

#include <algorithm>
#include <cmath>

#include "fx/cabinet/fft_in_place.h"
#include "spectrum_lanes_x86.h"

namespace ov {
namespace {

constexpr int32_t kHalfBins = kSpectrumSize / 2;  // bins 0..128 carry a real signal's spectrum
constexpr int32_t kSumPairs = kHalfBins / 2;       // bins 0..127 as pairs

}  // namespace

void CabConvolver::allocate(int32_t partitions) {
    const int32_t p = std::max(partitions, 0);
    kernel_ = nullptr;
    inputSpectra_.assign(static_cast<size_t>(p), CabSpectrum(kKernelBins));
    work_.assign(kSpectrumSize, {});
    inputOrder_.assign(static_cast<size_t>(p), nullptr);
    kernelOrder_.assign(static_cast<size_t>(p), nullptr);
    partitions_ = 0;
    reset();
}

bool CabConvolver::loadKernel(const CabKernel& kernel) {
    const auto p = static_cast<int32_t>(kernel.size());
    if (p == 0 || p != inputSlots()) return false;
    for (const CabSpectrum& s : kernel)
        if (static_cast<int32_t>(s.size()) != kKernelBins) return false;
    kernel_ = &kernel;
    partitions_ = p;
    reset();
    return true;
}

void CabConvolver::reset() {
    std::fill(std::begin(block_), std::end(block_), 0.0f);
    blockPos_ = 0;
    std::fill(std::begin(overlap_), std::end(overlap_), 0.0f);
    for (CabSpectrum& s : inputSpectra_) std::fill(s.begin(), s.end(), std::complex<double>());
    inputRing_ = 0;
    std::fill(std::begin(output_), std::end(output_), 0.0f);
    readIndex_ = 0;
    outputCount_ = kPartitionSize;
}

float CabConvolver::process(float x) {
    if (partitions_ == 0) return x;
    block_[blockPos_++] = std::isfinite(x) ? x : 0.0f;
    if (blockPos_ == kPartitionSize) {
        runBlock();
        blockPos_ = 0;
    }
    const float y = output_[readIndex_];
    readIndex_ = readIndex_ + 1 == kOutputCapacity ? 0 : readIndex_ + 1;
    --outputCount_;
    return y;
}

void CabConvolver::processRun(const float* in, float* out, int32_t n) {
    if (partitions_ == 0) {
        if (out != in) std::copy(in, in + n, out);
        return;
    }
    // Up to the end of the input block at a time. Its last output is read before the block runs,
    // where process reads it after: the block's outputs go beyond the unread ones, so the value
    // is the same.
    for (int32_t k = 0; k < n;) {
        const int32_t count = std::min(n - k, kPartitionSize - blockPos_);
        for (int32_t j = 0; j < count; ++j) {
            const float x = in[k + j];
            block_[blockPos_ + j] = std::isfinite(x) ? x : 0.0f;
            out[k + j] = output_[readIndex_];
            readIndex_ = readIndex_ + 1 == kOutputCapacity ? 0 : readIndex_ + 1;
        }
        blockPos_ += count;
        outputCount_ -= count;
        if (blockPos_ == kPartitionSize) {
            runBlock();
            blockPos_ = 0;
        }
        k += count;
    }
}

void CabConvolver::runBlock() {
    std::complex<double>* acc = work_.data();
    for (int32_t k = 0; k < kPartitionSize; ++k) {
        acc[k] = {block_[k], 0.0};
        acc[k + kPartitionSize] = {};
    }
    fftInPlace(acc, kSpectrumSize, lanes_);
    CabSpectrum& in = inputSpectra_[static_cast<size_t>(inputRing_)];
    std::copy(acc, acc + kKernelBins, in.begin());

    // Partition i meets the block spectrum of age i. Only bins 0..128 are summed; the rest
    // mirror them, conjugated, since input and kernel are real.
    std::fill(acc, acc + kHalfBins + 1, std::complex<double>());
    double* sum = reinterpret_cast<double*>(acc);
    int32_t slot = inputRing_;
    bool summed = false;
#if defined(OV_WIDE_LANES)
    if (lanes_ == SpectrumLanes::Wide) {
        // Bins 0..127 summed over every partition in registers (the same products and sums in
        // the same order), then bin 128 as the other lanes do it.
        // (Bin 128 is accumulateSpectrumProduct's leftover bin, one complex value per register.)
        for (int32_t i = 0; i < partitions_; ++i) {
            const double* u = reinterpret_cast<const double*>(inputSpectra_[static_cast<size_t>(slot)].data());
            const double* h = reinterpret_cast<const double*>((*kernel_)[static_cast<size_t>(i)].data());
            inputOrder_[static_cast<size_t>(i)] = u;
            kernelOrder_[static_cast<size_t>(i)] = h;
            spectrum_x86::accumulatePair(sum + 2 * kHalfBins, u + 2 * kHalfBins, h + 2 * kHalfBins);
            slot = slot == 0 ? partitions_ - 1 : slot - 1;
        }
        spectrum_x86::sumProductsWide(sum, inputOrder_.data(), kernelOrder_.data(), partitions_, kSumPairs);
        summed = true;
    }
#endif
    for (int32_t i = 0; !summed && i < partitions_; ++i) {
        const double* h = reinterpret_cast<const double*>((*kernel_)[static_cast<size_t>(i)].data());
        const double* u = reinterpret_cast<const double*>(inputSpectra_[static_cast<size_t>(slot)].data());
        accumulateSpectrumProduct(sum, u, h, kHalfBins + 1, lanes_);
        slot = slot == 0 ? partitions_ - 1 : slot - 1;
    }
    // Inverse by conjugation: conj(acc) over the full circle is acc mirrored, so the forward
    // transform of the mirrored conjugate gives 256 x the (real) result.
    for (int32_t b = 0; b <= kHalfBins; ++b) acc[b] = std::conj(acc[b]);
    for (int32_t b = kHalfBins + 1; b < kSpectrumSize; ++b) acc[b] = std::conj(acc[kSpectrumSize - b]);
    fftInPlace(acc, kSpectrumSize, lanes_);
    constexpr double kScale = 1.0 / kSpectrumSize;

    int32_t write = readIndex_ + outputCount_;
    for (int32_t k = 0; k < kPartitionSize; ++k) {
        if (write >= kOutputCapacity) write -= kOutputCapacity;
        const float y = static_cast<float>(acc[k].real() * kScale) + overlap_[k];
        output_[write++] = std::isfinite(y) ? y : 0.0f;
        const float tail = static_cast<float>(acc[k + kPartitionSize].real() * kScale);
        overlap_[k] = std::isfinite(tail) ? tail : 0.0f;
    }
    outputCount_ += kPartitionSize;
    inputRing_ = inputRing_ + 1 == partitions_ ? 0 : inputRing_ + 1;
}

}  // namespace ov

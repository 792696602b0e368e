// ov::CabConvolver: one uniformly partitioned overlap-add convolution with a fixed latency of
// one 128-sample block. Every 128 input samples the block is zero-padded to 256 and transformed,
// its spectrum (bins 0..128, as the kernel's) enters a ring of the last P block spectra, the ring
// is multiplied with the P
// kernel partitions (input of age i with partition i), and the inverse transform's first half
// plus the previous block's second half gives the next 128 outputs; the second half is kept.
// A read always finds a sample: after a reset the output ring holds the 128 zero samples of the
// latency, and it never holds more than 129.
//
// allocate() sizes the input list (prepare time); loadKernel points the convolver at a ready
// kernel without allocating or copying it: the kernel must stay unchanged and alive while the
// convolver plays it (the cabinet's kernel bank, built at prepare, does). A convolver with no
// kernel (partition count 0) passes its input through. A
// non-finite input sample enters as 0. Cost per 128 samples: two 256-point transforms and P
// complex multiply-adds over the 129 bins of a real signal's spectrum.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/cabinet/cabinet_kernels.h"
#include "fx/cabinet/spectrum_lanes.h"

namespace ov {

class CabConvolver {
public:
    // lanes: how the transforms and the spectrum products step (the same bits at every width;
    // the tests pick the narrower ones).
    explicit CabConvolver(SpectrumLanes lanes = bestSpectrumLanes()) : lanes_(lanes) {}

    static constexpr int32_t kOutputCapacity = 130;

    // Sizes the input list to P spectra of 129 zeroed bins and drops the kernel.
    void allocate(int32_t partitions);
    // Plays the P kernel spectra from where they are; false (and nothing changed) when the
    // kernel does not hold exactly the allocated count, or a partition is not 129 bins. On
    // success the convolver is reset.
    bool loadKernel(const CabKernel& kernel);
    void reset();

    float process(float x);
    // process over n samples (out may be in).
    void processRun(const float* in, float* out, int32_t n);

    int32_t partitions() const { return partitions_; }
    // Spectra of the kernel played (P once loaded, 0 before) and of the input list (P after
    // allocate).
    int32_t kernelSlots() const { return kernel_ != nullptr ? static_cast<int32_t>(kernel_->size()) : 0; }
    int32_t inputSlots() const { return static_cast<int32_t>(inputSpectra_.size()); }

private:
    void runBlock();

    SpectrumLanes lanes_;
    const CabKernel* kernel_ = nullptr;
    CabKernel inputSpectra_;  // ring of the last P block spectra
    CabSpectrum work_;        // 256-bin scratch: the block's transform, then the sum
    // With the AVX lanes: each block's lists of input spectra and kernel partitions in the order
    // they meet (input of age i with partition i).
    std::vector<const double*> inputOrder_;
    std::vector<const double*> kernelOrder_;
    int32_t partitions_ = 0;
    int32_t inputRing_ = 0;   // slot the next block overwrites
    float block_[kPartitionSize] = {};
    int32_t blockPos_ = 0;
    float overlap_[kPartitionSize] = {};
    float output_[kOutputCapacity] = {};
    int32_t readIndex_ = 0;
    int32_t outputCount_ = kPartitionSize;
};

}  // namespace ov

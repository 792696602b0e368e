// The ten cabinet kernels: impulse responses computed for the running rate, normalised so that
// their loudest frequency has gain 1, and cut into 128-sample partitions, each zero-padded to
// 256 points and transformed, for the uniformly partitioned convolution (cab_convolver.h). A
// partition keeps bins 0..128 of its spectrum: the others mirror them, conjugated, since the
// response is real, and the convolution never reads them.
//
// Kernel length L = max(128, round(rate x 4096 / 48000)) samples, P = max(1, ceil(L / 128))
// partitions: 44.1 kHz 3763 / 30, 48 kHz 4096 / 32, 96 kHz 8192 / 64, 192 kHz 16384 / 128. The
// last L / 10 samples of every response carry a raised-cosine fade. Everything here runs at
// prepare time and allocates; nothing runs per sample.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/cabinet/cabinet_spec.h"

namespace ov {

inline constexpr int32_t kPartitionSize = 128;
inline constexpr int32_t kSpectrumSize = 256;
inline constexpr int32_t kKernelBins = kSpectrumSize / 2 + 1;  // bins 0..128 of a partition kept
inline constexpr int32_t kMaxIrSamples = 524288;
inline constexpr int32_t kCabKernelBands = 32;

using CabSpectrum = std::vector<std::complex<double>>;
using CabKernel = std::vector<CabSpectrum>;  // P spectra of kKernelBins bins

int32_t cabinetKernelLength(double rate);
// max(1, ceil(samples / 128)).
int32_t partitionCountFor(int32_t samples);

// Cabinets 1..9: the facing driver's chain, plus for multi-driver cabinets the other drivers
// heard off-axis, delayed and attenuated by their extra distance to a microphone 2 inches in
// front of the facing cone (one neighbour for two drivers; two neighbours and the diagonal of a
// 2 x 2 grid for four). max(1, length) samples.
std::vector<float> buildPhysicalIr(const CabinetSpec& spec, double rate, int32_t length);
// Cabinet 0: the hand-voiced section list alone. max(1, length) samples.
std::vector<float> buildVoicedIr(double rate, int32_t length);

// The largest bin magnitude of the first n samples zero-padded to the next power of two of at
// least 64 points.
double kernelPeakMagnitude(const float* samples, int32_t n);

// Makes room for P spectra of kKernelBins zeroed bins (the list may hold more afterwards).
void resizePartitions(CabKernel& kernel, int32_t partitions);

// Normalises samples[0 .. count) to a peak magnitude of 1 (a silent response stays as it is) and
// stores it as exactly P partition spectra; returns P. A count above kMaxIrSamples is cut to it
// with a warning line on the standard error stream.
int32_t partitionKernel(CabKernel& kernel, const float* samples, int32_t count);

// The response's power in 32 log-spaced bands from 20 Hz to 20 kHz, in dB, for the display:
// the mean |X|^2 of the bins of each band of a transform of at least twice the length.
void kernelBandsDb(const float* samples, int32_t n, double rate, float out[kCabKernelBands]);

// The ten kernels of one rate (index = `cab_ir`) with their display bands: built once per
// prepare and never changed after, so the pair of cabinets of a chain holds one bank (1.3 MB at
// 48 kHz, 2.6 MB at 96 kHz) and their convolvers read it in place.
struct CabKernelBank {
    double rate = 0.0;
    int32_t partitions = 0;  // P, the same for every kernel of the rate
    CabKernel kernels[kCabinetModelCount];
    float bandsDb[kCabinetModelCount][kCabKernelBands] = {};
};
std::shared_ptr<const CabKernelBank> buildCabKernelBank(double rate);

}  // namespace ov

#pragma once
// The effect meters' live spectrum: 32 log-spaced bands from 20 Hz to 20 kHz of the last 2048
// samples of an analysis ring.
//
// The ring is copied oldest first, Hann-windowed, transformed by a 2048-point radix-2 FFT in
// single precision (SpectrumFftTables); band i covers the bins from max(1, trunc(lo / binWidth))
// up to but excluding min(1024, max(first + 1, trunc(hi / binWidth))) with lo, hi =
// 20 x 1000^(i / 32), 20 x 1000^((i + 1) / 32) Hz and binWidth = rate / 2048, and reads the
// largest bin magnitude / 512 in dB (so a full-scale sine on a bin reads 0 dB: the window's
// coherent gain is one half); -100 dB when that is not above 1e-6 or the band lies above the
// last bin. Never below -100, never non-finite.
//
// Any thread; everything on the stack (about 24 KB), no allocation. Cost: one FFT, about 30 us.
#include <cstdint>

#include "dsp/analysis_ring.h"

namespace ov {

inline constexpr int32_t kSpectrumBands = 32;
inline constexpr float kSpectrumFloorDb = -100.0f;

// A rate that is not above 0 (or not finite) reads as 48000.
void computeSpectrumBands(const AnalysisRing& ring, float sampleRate, float out[kSpectrumBands]);

}  // namespace ov

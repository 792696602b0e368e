#pragma once
// The effect meter frame: the newest effect telemetry snapshot flattened into 1198 floats whose
// header describes the frame's own shape, for the editor to push to the page.
//
//   [0..17]      header: 18 (header length), 20 (slot record stride), 11 (slot records), sample
//                rate, window, generation & 0xFFFFFF, sleeping, enabled, head in / out peak dB,
//                12 (scope boundaries), 64 (scope columns), 0.5 (scope knee), 32 (spectrum
//                bands), 32 (cabinet bands), feedback in / out peak dB, 2 (feedback signals)
//   [18..237]    11 slot records of 20, slot type s at 18 + 20 s: position, bypassed, stereo bits
//                (1 input, 2 output), input peak L R, RMS L R, hold L R (dB), input over, output
//                peak L R, RMS L R, hold L R (dB), output over, aux 0..2
//   [238..1005]  scope, boundary-major (238 + 64 b + c), each column packed
//   [1006..1037] spectrum of the left EQ's output, dB (floor -100; -100 everywhere while bypassed)
//   [1038..1069] cabinet response of the left cabinet, dB relative to its 250 Hz..2.5 kHz mean
//   [1070..1197] feedback scope, signal-major, packed like the scope
//
// Levels: 20 log10 v for v > 1e-6, else (and for anything non-finite) -120. Aux values of kind 1
// are levels; the other kinds pass as measured, a non-finite one as 0. A scope column packs its
// two codes as (max + 128) x 256 + (min + 128): min = (p & 255) - 128, max = (p >> 8) - 128;
// a code c stands for the sample 0.5 c / (127 - |c|).
#include <cstdint>

#include "fx/fx_meters.h"

namespace ov {

class FxChain;

struct FxMeterFrame {
    static constexpr int32_t kSize = 1198;
    static constexpr int32_t kHeader = 18;
    static constexpr int32_t kSlotStride = 20;
    static constexpr int32_t kSlotsAt = kHeader;
    static constexpr int32_t kScopeAt = kSlotsAt + kFxSlotCount * kSlotStride;
    static constexpr int32_t kSpectrumAt = kScopeAt + FxMeters::kBoundaries * FxMeters::kScopeColumns;
    static constexpr int32_t kCabinetAt = kSpectrumAt + 32;
    static constexpr int32_t kFeedbackScopeAt = kCabinetAt + 32;
    static_assert(kFeedbackScopeAt + 2 * FxMeters::kScopeColumns == kSize);

    // dB of a linear level: 20 log10 v above 1e-6, else -120.
    static float levelDb(float v);
    static float packScopeColumn(int8_t minCode, int8_t maxCode);

    // Header, slot records, scope and feedback scope from one snapshot (spectrum and cabinet
    // blocks untouched).
    static void writeSnapshot(const FxTelemetrySnapshot& s, float* out);
    // The whole frame of a running chain (message thread, one reader at a time): the newest
    // snapshot, the spectrum of the left EQ unless the snapshot reads it bypassed, and the left
    // cabinet's response. Nothing allocates.
    static void read(FxChain& chain, float* out);
};

}  // namespace ov

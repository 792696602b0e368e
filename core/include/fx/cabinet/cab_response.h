#pragma once
// The cabinet's display response: 32 log-spaced bands, band i centred on 20 x 1000^((i + 0.5) / 32)
// Hz, in dB relative to the mean of the bands centred within 250 Hz..2.5 kHz (bands 12..21), so
// the curve shows the cabinet's shape rather than its level.
//
// Cab::responseDb sums its terms per band (model band level, size stage, enclosure reflections,
// microphone chain, air room) and hands them to writeCabResponse. It runs on the message thread
// against the running cabinet: whatever it reads of the cabinet's state must be published for
// it race-free (relaxed atomics), never read from the audio thread's own members.
#include <cstdint>

namespace ov {

inline constexpr int32_t kCabResponseBands = 32;

// Centre of display band i in Hz.
double cabResponseBandHz(int32_t band);

// Writes min(count, 32) bands of bandsDb less the mean of those written that are centred within
// 250..2500 Hz (nothing subtracted when none is), then 0 into out[32 .. count - 1]. Does nothing
// for a null out or a count of 0 or less.
void writeCabResponse(const float bandsDb[kCabResponseBands], float* out, int32_t count);

}  // namespace ov

#pragma once
// ov::filterDriveGain: the output gain a filter bank applies after a model so that turning the
// drive up or down keeps the loudness roughly where it was. Each model saturates differently,
// so each has its own measured curve: a knee-and-exponent compensation for the drive's effect
// on level, a base gain, a make-up interpolated over five drive points (1, 3.162, 10, 31.62,
// 100: every 10 dB of drive) and a peak limit that keeps the model's loudest output below 4.5.
//
// model 0..13 (FilterModelIndex; out-of-range values are clamped), drive 0.1..100 (clamped;
// a NaN drive reads as 1). Computed in double, returned as float. Also used by the wah.
// Cost: two or three pow calls and a log10; the bank calls it only when drive or model change.
#include <cstdint>

namespace ov {

float filterDriveGain(int32_t model, float drive);

}  // namespace ov

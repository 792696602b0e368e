#pragma once
// ov::taperResonance: maps the one user resonance range 0..4.2 onto a model's own resonance
// range 0..A through the rational curve A x / (x + (1 - x) B), x = r / 4.2: linear for B = 1,
// rising early for B < 1 and late for B > 1, so that the knee where each circuit starts to
// ring sits at a similar place of the user range. The ladder, the one-pole and the 15-mode
// filter take the user value unchanged (they clamp it themselves).
//
// model 0..13 (FilterModelIndex; out-of-range values take the value unchanged), r in any
// range (clamped to 0..4.2 for tapered models; NaN reads as 0). Float. Cost: one divide.
#include <cstdint>

namespace ov {

inline constexpr float kUserResonanceMax = 4.2f;

float taperResonance(int32_t model, float r);

}  // namespace ov

#pragma once
// The voice's feedback saturation: the curve the feedback return is bent through before it
// re-enters the mixer, chosen by "feedback_sat" (0 MIXER, 1 TAPE, 2 TUBE, 3 DIODE, 4 FOLD).
// x is the return already scaled by the feedback level; the result is what the loop carries.
//
//   mode   curve                                                   limits
//   MIXER  x (the mixer applies the level itself)                  none
//   TAPE   tanh x                                                  +-1
//   TUBE   1.4 tanh(x / 1.4) for x >= 0, 0.7 tanh(x / 0.7) below    +1.4, -0.7
//   DIODE  x to |x| = 0.7, a parabola to |x| = 1.3, then sign x     +-1
//   FOLD   sin x to |x| = 3 pi / 2, then -1 above and +1 below      +-1
//
// A mode outside 1..4 reads as MIXER. A non-finite input gives 0 (the loop is never fed a
// NaN or an infinity). Pure, single precision, allocation-free; the editor's picture of the
// curve and the voice both call it.
#include <cmath>
#include <cstdint>

namespace ov {

inline constexpr int32_t kFeedbackSatModes = 5;

inline float feedbackSaturation(int32_t mode, float x) {
    if (!std::isfinite(x)) return 0.0f;
    const float a = std::fabs(x);
    switch (mode) {
        case 1: return std::tanh(x);  // TAPE
        case 2: return x >= 0.0f ? 1.4f * std::tanh(x / 1.4f) : 0.7f * std::tanh(x / 0.7f);  // TUBE
        case 3:  // DIODE: the parabola (|x| - 0.7)^2 / 1.2 joins the line and the rail smoothly
            if (a <= 0.7f) return x;
            if (a >= 1.3f) return std::copysign(1.0f, x);
            return std::copysign(a - 0.8333333f * (a - 0.7f) * (a - 0.7f), x);
        case 4: return a <= 4.712389f ? std::sin(x) : (x > 0.0f ? -1.0f : 1.0f);  // FOLD: one fold, flat beyond
        default: return x;  // MIXER
    }
}

}  // namespace ov

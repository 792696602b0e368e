/*
 * Adds a draw scaled by amount to the height when amount is positive.
 */
#include "modules/step_jitter.h"

namespace ov {

double jitterStep(StepJitter& j, double height) {
    if (!(j.amount > 0.0f)) return height;
    const float r = drawJitter(j);
    return height + r * j.amount * 0.02;
}

}  // namespace ov

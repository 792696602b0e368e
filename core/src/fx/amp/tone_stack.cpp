/*
 * Computes the third-order analog transfer function of an amplifier's tone stack from its
 * component values and three knob positions, then hands it to a digital filter section. The analog
 * step keeps no state, so design() can be run again whenever a knob, the model or the rate
 * changes.
 */
#include "fx/amp/tone_stack.h"

#include <algorithm>

namespace ov {

namespace {

// Limits a knob to 0..1; NaN fails the first comparison and becomes 0.
double knob(double v) { return v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0; }

}  // namespace

ToneStackCoefficients toneStackAnalog(const AmpModel& model, double bass, double mid, double treble) {
    const double t = knob(treble);
    const double l = knob(bass);
    double m = knob(mid);
    const double c1 = model.toneC1, c2 = model.toneC2, c3 = model.toneC3;
    const double r1 = model.toneR1, r2 = model.toneR2, r4 = model.toneR4;
    double r3 = model.toneR3;
    if (!model.midIsPot) {
        // A fixed middle resistor, shunted by what the bass pot leaves.
        const double rest = std::max(1000.0, (1.0 - l) * r2);
        // Two resistors in parallel. With the bass at 1 the rest is held at 1000 ohms, so a 6800
        // ohm r3 drops to about 872. Setting m to 1 then makes the mid knob irrelevant, which is
        // why m2 and r3s are taken only afterwards.
        r3 = r3 * rest / (r3 + rest);
        m = 1.0;
    }
    const double m2 = m * m;
    const double r3s = r3 * r3;
    const double c123 = c1 * c2 * c3;

    ToneStackCoefficients k{};
    // Index j goes with s to the power j: entry 1 sums R*C time constants, entry 3 products of
    // three. The zero b[0] means that DC does not pass.
    k.b[0] = 0.0;
    k.b[1] = t * c1 * r1 + m * c3 * r3 + l * (c1 * r2 + c2 * r2) + (c1 * r3 + c2 * r3);
    k.b[2] = t * (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4) - m2 * (c1 * c3 * r3s + c2 * c3 * r3s) +
             m * (c1 * c3 * r1 * r3 + c1 * c3 * r3s + c2 * c3 * r3s) +
             l * (c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4) +
             l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) + (c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4);
    k.b[3] = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m2 * c123 * (r1 * r3s + r3s * r4) +
             m * c123 * (r1 * r3s + r3s * r4) + t * c123 * r1 * r3 * r4 - t * m * c123 * r1 * r3 * r4 +
             t * l * c123 * r1 * r2 * r4;
    k.a[0] = 1.0;
    k.a[1] = (c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4) + m * c3 * r3 + l * (c1 * r2 + c2 * r2);
    k.a[2] = m * (c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3s + c2 * c3 * r3s) +
             l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) - m2 * (c1 * c3 * r3s + c2 * c3 * r3s) +
             l * (c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4) +
             (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3 + c1 * c3 * r3 * r4 +
              c2 * c3 * r3 * r4);
    k.a[3] = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m2 * c123 * (r1 * r3s + r3s * r4) +
             m * c123 * (r3s * r4 + r1 * r3s - r1 * r3 * r4) + l * c123 * r1 * r2 * r4 + c123 * r1 * r3 * r4;
    return k;
}

void ToneStack::design(const AmpModel& m, double bass, double mid, double treble, double rate) {
    const ToneStackCoefficients k = toneStackAnalog(m, bass, mid, treble);
    section_.design(k.b, k.a, 2.0 * rate);
}

}  // namespace ov

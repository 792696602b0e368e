#pragma once
// The passive three-knob tone stack of the amplifier models: the input drives C1 into the top
// of the treble pot R1 (its wiper is the output) and the slope resistor R4 into the junction of
// C2 and C3; C2 meets the treble pot's foot and the bass pot R2 (a variable resistor, l R2) down
// to the middle pot R3, whose wiper takes C3 and whose lower part m R3 goes to ground. Its
// third-order transfer function in s with the pots at treble t, bass l and middle m (linear,
// 0..1) is mapped to z by the bilinear transform at the rate it runs at (K = 2 x rate) and run as
// one third-order section.
//
// A model whose middle is a fixed resistor replaces the middle pot by R3 in parallel with the
// bass pot's remaining part max(1000, (1 - l) R2), with m = 1. The stack's response falls to
// 0 at DC (the input is capacitively coupled) and its passband sits some 5 to 20 dB below unity.
// Design: a few dozen multiplies, in the setters. Cost per sample: a third-order section.
#include "fx/amp/amp_models.h"
#include "fx/amp/analog_section.h"

namespace ov {

// Analog coefficients of the stack, lowest power of s first.
struct ToneStackCoefficients {
    double b[4];
    double a[4];
};

ToneStackCoefficients toneStackAnalog(const AmpModel& m, double bass, double mid, double treble);

class ToneStack {
public:
    // The stack of model m with the knobs (each clamped to 0..1) at the given rate.
    void design(const AmpModel& m, double bass, double mid, double treble, double rate);
    void reset() { section_.reset(); }
    double process(double x) { return section_.process(x); }
    const AnalogSection<3>& section() const { return section_; }

private:
    AnalogSection<3> section_;
};

}  // namespace ov

#pragma once
// The bass models' active tone network, in place of the between-stage tone stack: a bass and a
// treble section side by side, mixed into the next grid.
//
//   bass     input - R1 - top of the bass pot; the pot's upper part bridged by C3, its lower
//            part by C4; the pot's foot - R2 - ground; its wiper - R3 - output
//   treble   input - C1 - top of the treble pot; the pot's foot - C2 - ground; its wiper - R4 -
//            output
//   load     R5 and the last resistor from the output to ground (the last one is 1e12 ohm, i.e.
//            absent, on "BASS XL")
//
// The eleven values are {R1, R2, R3, R4, R5, C1, C2, C3, C4, pot track, last resistor}. The
// bass and treble knobs follow the bass models' pot taper (0.2 a below 0.5, 1.8 a - 0.8 from
// there) and are kept at least 1 kohm from either end of the track. The four capacitors make a
// fourth-order transfer function in s (fx/amp/rc_network.h), mapped to z by the bilinear
// transform at the rate it runs at. Without component values (R1 not above 0) the network
// passes the signal unchanged. Design: a few small solves, in the setters.
#include "fx/amp/analog_section.h"

namespace ov {

// The bass models' pot taper.
double bassPotTaper(double a);

class BassNetwork {
public:
    static constexpr int kValues = 11;

    void design(const double (&values)[kValues], double bass, double treble, double rate);
    void reset() { section_.reset(); }
    double process(double x) { return section_.process(x); }
    const AnalogSection<4>& section() const { return section_; }
    // The analog coefficients of the last design (lowest power first; a pass-through is 1 / 1).
    const double* analogB() const { return b_; }
    const double* analogA() const { return a_; }

private:
    AnalogSection<4> section_;
    double b_[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
    double a_[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
};

}  // namespace ov

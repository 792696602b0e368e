#pragma once
// The first-order network two models add to their tone path, from four values {R, Cx, Ra, Rb}:
// with Rp = Rb + (Ra - Rb) x `amp_mid`, H(s) = (1 + s Rp Cx) / (1 + s T) with
// T = max((Rp + R) Cx, 1 / (2 pi 0.45 R8)), mapped by the bilinear transform at the rate R8 it
// runs at. "CHIME" puts a mid-dependent shelf after its between-stage stack; "HI-GAIN" (Ra = Rb
// = 0) a fixed low-pass after its second stage. Without values (Cx not above 0) it passes the
// signal. Cost per sample: a first-order section.
#include <algorithm>
#include <numbers>

#include "fx/amp/analog_section.h"

namespace ov {

class ExtraNetwork {
public:
    void design(const double (&values)[4], double mid, double rate) {
        if (!(values[1] > 0.0) || !(rate > 0.0)) {
            section_.setPassThrough();
            return;
        }
        const double rp = values[3] + (values[2] - values[3]) * mid;
        const double t = std::max((rp + values[0]) * values[1], 1.0 / (2.0 * std::numbers::pi * 0.45 * rate));
        const double b[2] = {1.0, rp * values[1]};
        const double a[2] = {1.0, t};
        section_.design(b, a, 2.0 * rate);
    }
    void reset() { section_.reset(); }
    double process(double x) { return section_.process(x); }

private:
    AnalogSection<1> section_;
};

}  // namespace ov

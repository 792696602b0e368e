/*
 * Turns a four-capacitor tone network with a bass and a treble pot into one fourth-order filter
 * section. The knobs become pot fractions, the parts are entered as a netlist, and the solved
 * transfer function is normalised and handed to the section. When the network is absent or cannot
 * be solved, the coefficients stay at unity and the section passes the signal.
 */
#include "fx/amp/bass_network.h"

#include <algorithm>

#include "fx/amp/rc_network.h"

namespace ov {

namespace {

enum Node : int32_t { kGround = 0, kIn, kBassTop, kBassWiper, kBassFoot, kTrebleTop, kTrebleWiper, kTrebleFoot, kOut, kNodes };

// The tapered knob as a pot fraction, kept 1 kohm inside the track.
double potFraction(double knob, double track) {
    // For a track of 2000 ohms or less both limits become 0.5, which centres the wiper and keeps
    // clamp's lower bound from passing its upper one. A 250000 ohm track gives 0.004.
    const double edge = track > 2000.0 ? 1000.0 / track : 0.5;
    return std::clamp(bassPotTaper(std::clamp(knob, 0.0, 1.0)), edge, 1.0 - edge);
}

}  // namespace

// Two straight lines that meet at 0.1 for a = 0.5 and reach 1 at a = 1; a = 0.75 gives 0.55.
double bassPotTaper(double a) { return a < 0.5 ? a * 0.2 : 1.8 * a - 0.8; }

void BassNetwork::design(const double (&v)[kValues], double bass, double treble, double rate) {
    std::fill(b_, b_ + 5, 0.0);
    std::fill(a_, a_ + 5, 0.0);
    b_[0] = a_[0] = 1.0;
    // Written as a negation so that a NaN also counts as no network.
    if (!(v[0] > 0.0)) {
        section_.setPassThrough();
        return;
    }
    const double track = v[9];
    const double l = potFraction(bass, track);
    const double t = potFraction(treble, track);
    RcNetwork n(kNodes, kIn, kOut);
    n.resistor(kIn, kBassTop, v[0]);
    n.resistor(kBassTop, kBassWiper, (1.0 - l) * track);
    n.resistor(kBassWiper, kBassFoot, l * track);
    n.resistor(kBassFoot, kGround, v[1]);
    n.resistor(kBassWiper, kOut, v[2]);
    n.capacitor(kBassTop, kBassWiper, v[7]);
    n.capacitor(kBassWiper, kBassFoot, v[8]);
    n.capacitor(kIn, kTrebleTop, v[5]);
    n.resistor(kTrebleTop, kTrebleWiper, (1.0 - t) * track);
    n.resistor(kTrebleWiper, kTrebleFoot, t * track);
    n.capacitor(kTrebleFoot, kGround, v[6]);
    n.resistor(kTrebleWiper, kOut, v[3]);
    n.resistor(kOut, kGround, v[4]);
    n.resistor(kOut, kGround, v[10]);
    const RcNetwork::Transfer h = n.transfer();
    if (!h.ok || h.order != 4 || !(h.a[0] != 0.0)) {
        section_.setPassThrough();
        return;
    }
    // Normalised by the denominator's constant term.
    for (int i = 0; i < 5; ++i) {
        b_[i] = h.b[i] / h.a[0];
        a_[i] = h.a[i] / h.a[0];
    }
    if (!section_.design(b_, a_, 2.0 * rate)) {
        std::fill(b_, b_ + 5, 0.0);
        std::fill(a_, a_ + 5, 0.0);
        b_[0] = a_[0] = 1.0;
    }
}

}  // namespace ov

#pragma once
// The DC operating point of one triode stage at supply B, solved when a model is loaded.
//
//   grounded cathode   Vp = B - Rp Ip(bias, Vp) by Newton from 0.6 B (at most 60 steps, stop
//                      below 1e-13 V), Vp kept in [0.5, 2B]; current Ip(bias, Vp)
//   cathode resistor   I = Ip(t - I Rk, max(0.5, B - I (Rp + Rk))) for the grid's DC voltage t
//                      by Newton from 5e-4 A (at most 80 steps, stop below 1e-14 A), I kept in
//                      [0, B / (Rp + Rk)]; plate B - I Rp, cathode I Rk
//
// Whatever the stage holds (a negative or non-finite supply, bias or resistance), the results
// stay inside those ranges (an empty range reads as 0) and are finite.
#include "fx/amp/triode_stage.h"

namespace ov {

struct StageOperatingPoint {
    double plateVolts;    // the plate voltage at rest (V)
    double cathodeVolts;  // the cathode's voltage at rest (V)
    double current;       // quiescent plate current (A)
};

// The stage's cathode current with its grid held at gridVolts (V) (the cathode-resistor form).
double solveCathodeCurrent(const TriodeStage& s, double gridVolts, double supply);

// The operating point by the stage's form: grounded with its fixed bias, or with a cathode
// resistor and its grid at gridVolts.
StageOperatingPoint solveOperatingPoint(const TriodeStage& s, double gridVolts, double supply);

}  // namespace ov

#pragma once
// The two-transistor fuzz network and its Newton solvers.
//
// Nodes: v1 the base of transistor 1 (emitter grounded), v2 its collector and the base of
// transistor 2, v3 the emitter of transistor 2, v4 its collector. 100 k joins v1 and v3 (the DC
// feedback), 33 k pulls v2 to the 9 V supply, the output node between the supply resistor A and
// the collector resistor B feeds v4, and v3 reaches ground through the emitter network (the fuzz
// pot with its 20 uF bypass; 1 k at DC). For the audio path the input capacitor behind the
// cleanup resistance drives v1, and capacitors join v1 to v2 and v2 to v4; capacitors are
// integrated by backward Euler with their voltages as states.
//
//   ebersMoll     the transport-form Ebers-Moll currents of one NPN transistor and their slopes
//   solveFaceBias the quiescent point: every capacitor open, no input, the output node unloaded;
//                 Newton from (0.1, 0.4, 0.3, 5) V, each step scaled so no node moves more than
//                 0.05 V, until the largest residual is below 1e-15 A or 400 steps
//   FaceCore      one oversampled sample: Newton from the previous solution (at most 8 steps,
//                 until every node moves less than 1e-7 V), the 4x4 step by block elimination, or
//                 by Gaussian elimination when forced or when a block is singular; a junction
//                 voltage that would rise past its critical voltage by more than 2 n Vt is cut
//                 logarithmically (the whole step is scaled to the tightest cut); a singular
//                 system keeps the last node values. Returns the voltage across the 500 k load.
// Every stored state goes through cleanState.
#include <cstdint>

#include "fx/stomp/stomp_math.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

inline constexpr double kFaceCelsius = 23.3;
inline constexpr double kFaceSupplyVolts = 9.0;

// One transistor's constants at the circuit's temperature.
struct FaceTransistor {
    double saturation;  // IS
    double betaF, betaR;
    double nVtBe, nVtBc;
    double criticalBe, criticalBc;  // n Vt ln(n Vt / (sqrt 2 IS))
    double leakage;     // extra collector-base leakage (0 at 23.3 degrees)

    static FaceTransistor at(const FaceVariant& v, double celsius);
};

struct EbersMollCurrents {
    double collector, base, emitter;
    double collectorDbe, collectorDbc;  // slopes against the junction voltages
    double baseDbe, baseDbc;
};

EbersMollCurrents ebersMoll(const FaceTransistor& t, double vbe, double vbc, StompMath& math);

// The linear terms around the transistors, for one solve: the bias (DC) or one audio sample.
struct FaceTerms {
    double inputG = 0.0;        // input branch conductance to v1
    double inputSource = 0.0;   // its source current (inputG x (x - input capacitor voltage))
    double capAG = 0.0, capA = 0.0;  // v1-v2 capacitor: conductance and previous voltage
    double capBG = 0.0, capB = 0.0;  // v2-v4 capacitor
    double emitterG = 1e-3;     // emitter network conductance
    double emitterSource = 0.0; // current the bypass capacitor's state pushes out of v3
    double collectorG = 0.0;    // v4's conductance toward the output node's supply side
    double collectorSource = 0.0;
};

struct FaceOperatingPoint {
    double v[4];
    int32_t iterations;
    double residual;          // largest |node current| at the end, A
    double collectorCurrent;  // transistor 2
    double emitterCurrent;
    double outputVolts;       // the output node: 9 - Ic x A
};

FaceOperatingPoint solveFaceBias(const FaceVariant& variant, const FaceTransistor& t, StompMath& math);

// Node currents F and their Jacobian J at v.
void faceResiduals(const FaceTransistor& t, const FaceTerms& k, const double v[4], StompMath& math, double f[4],
                   double jacobian[4][4], EbersMollCurrents& second);

}  // namespace ov

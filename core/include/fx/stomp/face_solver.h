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
#include <cmath>
#include <cstdint>

#include "fx/stomp/stomp_math.h"
#include "fx/stomp/stomp_variants.h"

namespace ov {

inline constexpr double kFaceCelsius = 23.3;
inline constexpr double kFaceSupplyVolts = 9.0;
inline constexpr double kFaceFeedbackG = 1.0 / 100000.0;  // v1 to v3
inline constexpr double kFacePullUpG = 1.0 / 33000.0;     // v2 to the supply

// One transistor's constants at the circuit's temperature.
struct FaceTransistor {
    double saturation;  // IS
    double betaF, betaR;
    double nVtBe, nVtBc;
    double criticalBe, criticalBc;  // n Vt ln(n Vt / (sqrt 2 IS))
    double leakage;     // extra collector-base leakage (0 at 23.3 degrees)
    // Reciprocals, so a transistor evaluation divides nothing.
    double invNVtBe, invNVtBc, invBetaF, invBetaR;

    static FaceTransistor at(const FaceVariant& v, double celsius);
};

struct EbersMollCurrents {
    double collector, base, emitter;
    double collectorDbe, collectorDbc;  // slopes against the junction voltages
    double baseDbe, baseDbc;
};

inline EbersMollCurrents ebersMoll(const FaceTransistor& t, double vbe, double vbc, StompMath& math) {
    const ValueSlope be = math.exp(vbe * t.invNVtBe);
    const ValueSlope bc = math.exp(vbc * t.invNVtBc);
    const double fe = t.saturation * (be.value - 1.0);
    const double fc = t.saturation * (bc.value - 1.0);
    const double gbe = t.saturation * be.slope * t.invNVtBe;
    const double gbc = t.saturation * bc.slope * t.invNVtBc;
    const double reverse = 1.0 + t.invBetaR;
    EbersMollCurrents c{};
    c.collector = fe - reverse * fc + t.leakage;
    c.base = fe * t.invBetaF + fc * t.invBetaR - t.leakage;
    c.emitter = c.collector + c.base;
    c.collectorDbe = gbe;
    c.collectorDbc = -reverse * gbc;
    c.baseDbe = gbe * t.invBetaF;
    c.baseDbc = gbc * t.invBetaR;
    return c;
}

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
    double inverseCollectorCurrent;
    double emitterCurrent;
    double outputVolts;       // the output node: 9 - Ic x A
};

FaceOperatingPoint solveFaceBias(const FaceVariant& variant, const FaceTransistor& t, StompMath& math);

// Node currents F (leaving each node) and their Jacobian J at v; the second transistor's
// currents come back in second.
inline void faceResiduals(const FaceTransistor& t, const FaceTerms& k, const double v[4], StompMath& math, double f[4],
                   double j[4][4], EbersMollCurrents& q2) {
    const EbersMollCurrents q1 = ebersMoll(t, v[0], v[0] - v[1], math);
    q2 = ebersMoll(t, v[1] - v[2], v[1] - v[3], math);
    const double capA = k.capAG * ((v[0] - v[1]) - k.capA);
    const double capB = k.capBG * ((v[1] - v[3]) - k.capB);
    // Currents leaving each node.
    f[0] = q1.base + (v[0] - v[2]) * kFaceFeedbackG + capA - (k.inputSource - k.inputG * v[0]);
    f[1] = q1.collector + q2.base + (v[1] - kFaceSupplyVolts) * kFacePullUpG - capA + capB;
    f[2] = (v[2] - v[0]) * kFaceFeedbackG + k.emitterG * v[2] - k.emitterSource - q2.emitter;
    f[3] = q2.collector - capB + k.collectorG * v[3] - k.collectorSource;

    const double emitterDbe = q2.collectorDbe + q2.baseDbe;
    const double emitterDbc = q2.collectorDbc + q2.baseDbc;
    j[0][0] = q1.baseDbe + q1.baseDbc + kFaceFeedbackG + k.capAG + k.inputG;
    j[0][1] = -q1.baseDbc - k.capAG;
    j[0][2] = -kFaceFeedbackG;
    j[0][3] = 0.0;
    j[1][0] = q1.collectorDbe + q1.collectorDbc - k.capAG;
    j[1][1] = -q1.collectorDbc + q2.baseDbe + q2.baseDbc + kFacePullUpG + k.capAG + k.capBG;
    j[1][2] = -q2.baseDbe;
    j[1][3] = -q2.baseDbc - k.capBG;
    j[2][0] = -kFaceFeedbackG;
    j[2][1] = -(emitterDbe + emitterDbc);
    j[2][2] = kFaceFeedbackG + k.emitterG + emitterDbe;
    j[2][3] = emitterDbc;
    j[3][0] = 0.0;
    j[3][1] = q2.collectorDbe + q2.collectorDbc - k.capBG;
    j[3][2] = -q2.collectorDbe;
    j[3][3] = -q2.collectorDbc + k.capBG + k.collectorG;
}

}  // namespace ov

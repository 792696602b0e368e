#include "fx/stomp/face_solver.h"

#include <algorithm>
#include <cmath>

#include "fx/stomp/linear_solve.h"

namespace ov {

namespace {
constexpr double kBoltzmannOverCharge = 8.617333262e-5;
constexpr double kFeedbackG = 1.0 / 100000.0;
constexpr double kPullUpG = 1.0 / 33000.0;
constexpr double kBiasStart[4] = {0.1, 0.4, 0.3, 5.0};
constexpr double kBiasMaxMove = 0.05;
constexpr double kBiasResidual = 1e-15;
constexpr int32_t kBiasSteps = 400;

double criticalVolts(double nVt, double saturation) { return nVt * std::log(nVt / (std::sqrt(2.0) * saturation)); }
}  // namespace

FaceTransistor FaceTransistor::at(const FaceVariant& v, double celsius) {
    const double vt = (celsius + 273.15) * kBoltzmannOverCharge;
    FaceTransistor t{};
    t.saturation = v.saturationAmp;
    t.betaF = v.forwardGain;
    t.betaR = v.reverseGain;
    t.nVtBe = v.emissionBe * vt;
    t.nVtBc = v.emissionBc * vt;
    t.criticalBe = criticalVolts(t.nVtBe, t.saturation);
    t.criticalBc = criticalVolts(t.nVtBc, t.saturation);
    t.leakage = (std::pow(2.0, (celsius - kFaceCelsius) / v.leakageDoublingC) - 1.0) * v.saturationAmp / v.reverseGain;
    return t;
}

EbersMollCurrents ebersMoll(const FaceTransistor& t, double vbe, double vbc, StompMath& math) {
    const ValueSlope be = math.exp(vbe / t.nVtBe);
    const ValueSlope bc = math.exp(vbc / t.nVtBc);
    const double fe = t.saturation * (be.value - 1.0);
    const double fc = t.saturation * (bc.value - 1.0);
    const double gbe = t.saturation * be.slope / t.nVtBe;
    const double gbc = t.saturation * bc.slope / t.nVtBc;
    EbersMollCurrents c{};
    c.collector = fe - (1.0 + 1.0 / t.betaR) * fc + t.leakage;
    c.base = fe / t.betaF + fc / t.betaR - t.leakage;
    c.emitter = c.collector + c.base;
    c.collectorDbe = gbe;
    c.collectorDbc = -(1.0 + 1.0 / t.betaR) * gbc;
    c.baseDbe = gbe / t.betaF;
    c.baseDbc = gbc / t.betaR;
    return c;
}

void faceResiduals(const FaceTransistor& t, const FaceTerms& k, const double v[4], StompMath& math, double f[4],
                   double j[4][4], EbersMollCurrents& q2) {
    const EbersMollCurrents q1 = ebersMoll(t, v[0], v[0] - v[1], math);
    q2 = ebersMoll(t, v[1] - v[2], v[1] - v[3], math);
    const double capA = k.capAG * ((v[0] - v[1]) - k.capA);
    const double capB = k.capBG * ((v[1] - v[3]) - k.capB);
    // Currents leaving each node.
    f[0] = q1.base + (v[0] - v[2]) * kFeedbackG + capA - (k.inputSource - k.inputG * v[0]);
    f[1] = q1.collector + q2.base + (v[1] - kFaceSupplyVolts) * kPullUpG - capA + capB;
    f[2] = (v[2] - v[0]) * kFeedbackG + k.emitterG * v[2] - k.emitterSource - q2.emitter;
    f[3] = q2.collector - capB + k.collectorG * v[3] - k.collectorSource;

    const double emitterDbe = q2.collectorDbe + q2.baseDbe;
    const double emitterDbc = q2.collectorDbc + q2.baseDbc;
    j[0][0] = q1.baseDbe + q1.baseDbc + kFeedbackG + k.capAG + k.inputG;
    j[0][1] = -q1.baseDbc - k.capAG;
    j[0][2] = -kFeedbackG;
    j[0][3] = 0.0;
    j[1][0] = q1.collectorDbe + q1.collectorDbc - k.capAG;
    j[1][1] = -q1.collectorDbc + q2.baseDbe + q2.baseDbc + kPullUpG + k.capAG + k.capBG;
    j[1][2] = -q2.baseDbe;
    j[1][3] = -q2.baseDbc - k.capBG;
    j[2][0] = -kFeedbackG;
    j[2][1] = -(emitterDbe + emitterDbc);
    j[2][2] = kFeedbackG + k.emitterG + emitterDbe;
    j[2][3] = emitterDbc;
    j[3][0] = 0.0;
    j[3][1] = q2.collectorDbe + q2.collectorDbc - k.capBG;
    j[3][2] = -q2.collectorDbe;
    j[3][3] = -q2.collectorDbc + k.capBG + k.collectorG;
}

FaceOperatingPoint solveFaceBias(const FaceVariant& variant, const FaceTransistor& t, StompMath& math) {
    // DC: no capacitor current, no input, 1 k emitter network, A and B in series to v4.
    FaceTerms dc;
    dc.emitterG = 1e-3;
    dc.collectorG = 1.0 / (variant.supplyOhm + variant.collectorOhm);
    dc.collectorSource = kFaceSupplyVolts * dc.collectorG;
    FaceOperatingPoint op{};
    for (int32_t n = 0; n < 4; ++n) op.v[n] = kBiasStart[n];
    double f[4], jac[4][4];
    EbersMollCurrents second{};
    int32_t step = 0;
    for (;; ++step) {
        faceResiduals(t, dc, op.v, math, f, jac, second);
        op.residual = std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2]), std::fabs(f[3])});
        if (op.residual < kBiasResidual || step == kBiasSteps) break;
        const double rhs[4] = {-f[0], -f[1], -f[2], -f[3]};
        double d[4];
        if (!solve4(jac, rhs, d)) break;
        const double largest = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]), std::fabs(d[3])});
        const double scale = largest > kBiasMaxMove ? kBiasMaxMove / largest : 1.0;
        for (int32_t n = 0; n < 4; ++n) op.v[n] += scale * d[n];
    }
    op.iterations = step;
    op.collectorCurrent = second.collector;
    op.emitterCurrent = second.emitter;
    op.outputVolts = kFaceSupplyVolts - second.collector * variant.supplyOhm;
    return op;
}

}  // namespace ov

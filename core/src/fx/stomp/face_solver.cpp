/*
 * Derives the values the per-sample solver starts from. FaceTransistor::at turns a variant and a
 * temperature into junction voltages, gains and leakage, and solveFaceBias finds the DC rest point
 * by a damped Newton iteration on faceResiduals, the same equations that run for the signal.
 */
#include "fx/stomp/face_solver.h"

#include <algorithm>
#include <cmath>

#include "fx/stomp/linear_solve.h"

namespace ov {

namespace {
constexpr double kBoltzmannOverCharge = 8.617333262e-5;
constexpr double kBiasStart[4] = {0.1, 0.4, 0.3, 5.0};
constexpr double kBiasMaxMove = 0.05;
constexpr double kBiasResidual = 1e-15;
constexpr int32_t kBiasSteps = 400;

// The voltage where an exponential junction curve bends most sharply, above which Newton steps
// need limiting. With nVt = 0.026 and a saturation current of 1e-6 it is about 0.255 V.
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
    // Zero at kFaceCelsius, because 2^0 - 1 = 0; one doubling interval above it the leakage equals
    // saturation / reverse gain.
    t.leakage = (std::pow(2.0, (celsius - kFaceCelsius) / v.leakageDoublingC) - 1.0) * v.saturationAmp / v.reverseGain;
    t.invNVtBe = 1.0 / t.nVtBe;
    t.invNVtBc = 1.0 / t.nVtBc;
    t.invBetaF = 1.0 / t.betaF;
    t.invBetaR = 1.0 / t.betaR;
    return t;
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
        // Leaving after the residual evaluation means that the residual and currents stored below
        // belong to the final voltages, on success and on giving up alike.
        if (op.residual < kBiasResidual || step == kBiasSteps) break;
        const double rhs[4] = {-f[0], -f[1], -f[2], -f[3]};
        double d[4];
        if (!solve4(jac, rhs, d)) break;
        const double largest = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]), std::fabs(d[3])});
        // Scales all nodes together: a largest move of 0.2 V gives 0.25, so no node moves more
        // than 0.05 V per step.
        const double scale = largest > kBiasMaxMove ? kBiasMaxMove / largest : 1.0;
        for (int32_t n = 0; n < 4; ++n) op.v[n] += scale * d[n];
    }
    op.iterations = step;
    op.collectorCurrent = second.collector;
    op.inverseCollectorCurrent = 1.0 / second.collector;
    op.emitterCurrent = second.emitter;
    op.outputVolts = kFaceSupplyVolts - second.collector * variant.supplyOhm;
    return op;
}

}  // namespace ov

/*
 * Simulates a two-transistor circuit at sixteen times the sample rate by solving four node
 * voltages with Newton's method for each fast sample. prepare computes the rate-dependent
 * coefficients and a DC bias point per variant. process refreshes what the controls changed, then
 * passes solve to the oversampler. solve reads the capacitor voltages and last node values from
 * state_ and writes them back for the next sample. Capacitors follow backward Euler: a conductance
 * of farads times rate16_ in series with the stored voltage.
 */
#include "fx/stomp/face.h"

#include <algorithm>
#include <cmath>

#include "fx/stomp/linear_solve.h"

namespace ov {

namespace {
constexpr double kLoadOhm = 500000.0;
constexpr double kOutputCapFarad = 1e-8;
constexpr double kBypassCapFarad = 2e-5;
constexpr double kFacePotOhm = 1000.0;
constexpr double kCleanupOhm = 50000.0;
constexpr double kNodeSettled = 1e-7;
constexpr int32_t kSteps = 8;
constexpr double kRatioLow = 0.5, kRatioHigh = 2.0;


// The share of a junction step that the logarithmic cut allows (1 when no cut applies).
double junctionShare(double before, double step, double nVt, double critical) {
    const double after = before + step;
    if (!(after > critical) || !(step > 2.0 * nVt)) return 1.0;
    // A forward step of 10 nVt that lands above the critical voltage is cut to nVt * ln(11), about
    // 2.4 nVt, so the share is 0.24. Uncut, the exponential junction current could grow out of
    // range.
    const double cut = nVt * std::log1p(step / nVt);
    return cut / step;
}
}  // namespace

double FaceCircuit::inputCapFarad(double tone) {
    const double t = std::clamp(tone, 0.0, 1.0);
    // The two curves meet at t = 0.5, where both give 2.2e-6; the ends are 3.3e-6 at 0 and 2.2e-7
    // at 1.
    return t >= 0.5 ? 2.2e-5 * std::pow(0.01, t) : 2.2e-6 * std::pow(1.5, 1.0 - 2.0 * t);
}

void FaceCircuit::prepare(double rate, StompMath& math) {
    rate16_ = 16.0 * rate;
    loadG_ = 1.0 / (1.0 / (kOutputCapFarad * rate16_) + kLoadOhm);
    outputCapR_ = 1.0 / (kOutputCapFarad * rate16_);
    bypassG_ = kBypassCapFarad * rate16_;
    for (int32_t v = 0; v < kStompVariants; ++v) {
        const FaceVariant& fv = kFaceVariants[v];
        transistor_[v] = FaceTransistor::at(fv, kFaceCelsius);
        bias_[v] = solveFaceBias(fv, transistor_[v], math);
        capAG_[v] = fv.feedbackCapFarad * rate16_;
        capBG_[v] = (fv.feedbackCapFarad + fv.extraCapFarad) * rate16_;
        OutputNode& o = output_[v];
        // The output node is eliminated by hand so that the solver keeps four unknowns. o.x is the
        // resistance of that node's three branches in parallel, and collectorG, supplySource and
        // capCarry fold it into a conductance and a current source at v[3].
        o.x = 1.0 / (loadG_ + 1.0 / fv.collectorOhm + 1.0 / fv.supplyOhm);
        o.collectorG = (1.0 - o.x / fv.collectorOhm) / fv.collectorOhm;
        o.supplySource = o.x * (kFaceSupplyVolts / fv.supplyOhm) / fv.collectorOhm;
        o.capCarry = o.x * loadG_ / fv.collectorOhm;
        o.supplyG = 1.0 / fv.supplyOhm;
        o.toCollectorG = 1.0 / fv.collectorOhm;
    }
    oversampler_.design();
    // Forces updateDrive to recompute, since its coefficients depend on the rate. It must run
    // before reset, which needs pot_ for the rest voltage of the bypass capacitor.
    driveFor_ = -1.0f;
    updateDrive(1.0);
    reset();
}

void FaceCircuit::updateDrive(double drive) {
    const auto d32 = static_cast<float>(drive);
    if (d32 == driveFor_) return;
    driveFor_ = d32;
    pot_ = drivePotPosition(drive);
    // The upper pot part r is in series with the lower part and the bypass capacitor in parallel.
    // e is the share of v[2] that reaches the tap. Nothing divides by r, so pot_ = 1 works and
    // gives r = 0 and e = 1.
    const double d = 1.0 / (pot_ * kFacePotOhm) + bypassG_;
    const double r = (1.0 - pot_) * kFacePotOhm;
    const double e = 1.0 / (d * r + 1.0);
    potG_ = d * e;
    potCarry_ = bypassG_ * e;
    potShare_ = e;
    potHold_ = bypassG_ * r * e;
}

void FaceCircuit::loadQuiescent(int32_t variant) {
    const FaceOperatingPoint& q = bias_[variant];
    for (int32_t n = 0; n < 4; ++n) state_.v[n] = q.v[n];
    state_.capA = q.v[0] - q.v[1];
    state_.capB = q.v[1] - q.v[3];
    // Capacitor voltages are stored as input side minus node side, so at rest with zero input this
    // one is -v[0].
    state_.inputCap = -q.v[0];
    state_.bypassCap = pot_ * q.v[2];
    state_.outputCap = q.outputVolts;
    variantFor_ = variant;
}

void FaceCircuit::reset() {
    oversampler_.reset();
    ring_.reset();
    toneFor_ = cleanupFor_ = -1.0;
    loadQuiescent(variantFor_ < 0 ? 1 : variantFor_);
    variantFor_ = -1;  // the next sample loads its own variant's point
}

double FaceCircuit::solve(double x, int32_t variant, StompMath& math, StompClipCounts& clips,
                          StompSolverStats& stats) {
    const FaceTransistor& t = transistor_[variant];
    const OutputNode& o = output_[variant];
    FaceTerms k;
    k.inputG = inputG_;
    k.inputSource = inputG_ * (x - state_.inputCap);
    k.capAG = capAG_[variant];
    k.capA = state_.capA;
    k.capBG = capBG_[variant];
    k.capB = state_.capB;
    k.emitterG = potG_;
    k.emitterSource = potCarry_ * state_.bypassCap;
    k.collectorG = o.collectorG;
    k.collectorSource = o.supplySource + o.capCarry * state_.outputCap;

    // Starting from the last sample's solution keeps the number of Newton steps low when the
    // signal moves little.
    double v[4] = {state_.v[0], state_.v[1], state_.v[2], state_.v[3]};
    double f[4], jac[4][4];
    EbersMollCurrents second{};
    bool settled = false;
    int32_t steps = 0;
    while (steps < kSteps) {
        faceResiduals(t, k, v, math, f, jac, second);
        const double rhs[4] = {-f[0], -f[1], -f[2], -f[3]};
        double d[4];
        // If the block solver is switched off or reports failure, the general solver gets the same
        // system.
        const bool solved = (!forceGeneral_ && solve4Blocks(jac, rhs, d)) || solve4(jac, rhs, d);
        if (!solved) break;  // singular: keep the last node values
        ++steps;
        // The tightest of the four junction limits scales the whole step, which keeps its
        // direction.
        double share = 1.0;
        share = std::min(share, junctionShare(v[0], d[0], t.nVtBe, t.criticalBe));
        share = std::min(share, junctionShare(v[0] - v[1], d[0] - d[1], t.nVtBc, t.criticalBc));
        share = std::min(share, junctionShare(v[1] - v[2], d[1] - d[2], t.nVtBe, t.criticalBe));
        share = std::min(share, junctionShare(v[1] - v[3], d[1] - d[3], t.nVtBc, t.criticalBc));
        double largest = 0.0;
        for (int32_t n = 0; n < 4; ++n) {
            v[n] += share * d[n];
            largest = std::max(largest, std::fabs(share * d[n]));
        }
        if (largest < kNodeSettled) {
            settled = true;
            break;
        }
    }
    for (double& n : v) n = cleanState(n);
    // The currents left by faceResiduals belong to the voltages before the last step, so they are
    // evaluated again at the final ones.
    second = ebersMoll(t, v[1] - v[2], v[1] - v[3], math);

    const double inputCurrent = inputG_ * (x - v[0] - state_.inputCap);
    state_.inputCap = cleanState(state_.inputCap + inputCurrent * inputCapR_);
    state_.capA = cleanState(v[0] - v[1]);
    state_.capB = cleanState(v[1] - v[3]);
    state_.bypassCap = cleanState(potShare_ * v[2] + potHold_ * state_.bypassCap);
    // Rebuilds the eliminated output node from v[3]. The load current must be taken with the old
    // outputCap before that is overwritten.
    const double node = o.x * (o.supplyG * kFaceSupplyVolts + v[3] * o.toCollectorG + loadG_ * state_.outputCap);
    const double load = loadG_ * (node - state_.outputCap);
    state_.outputCap = cleanState(state_.outputCap + load * outputCapR_);
    for (int32_t n = 0; n < 4; ++n) state_.v[n] = v[n];

    const double ratio = second.collector * bias_[variant].inverseCollectorCurrent;
    // Written as a negated range so that a NaN ratio counts as out.
    const bool ratioOut = !(ratio >= kRatioLow && ratio <= kRatioHigh);
    const bool ordered = v[2] <= v[1] && v[1] <= kFaceSupplyVolts && v[3] <= kFaceSupplyVolts;
    clips.add(v[0] - v[1] > 0.0 || v[1] - v[3] > 0.0 || v[1] - v[2] < 0.0 || ratioOut);
    ++stats.solved;
    stats.iterations += static_cast<uint64_t>(steps);
    if (!settled || !ordered || ratioOut) ++stats.flagged;
    return load * kLoadOhm;
}

double FaceCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips,
                            StompSolverStats& stats) {
    updateDrive(c.drive);
    // Must follow updateDrive, because the rest voltage of the bypass capacitor uses pot_.
    if (c.variant != variantFor_) loadQuiescent(c.variant);
    if (!(c.tone == toneFor_) || !(c.cleanup == cleanupFor_)) {
        inputCapR_ = 1.0 / (inputCapFarad(c.tone) * rate16_);
        inputG_ = 1.0 / (kCleanupOhm * std::clamp(c.cleanup, 0.0, 1.0) + inputCapR_);
        toneFor_ = c.tone;
        cleanupFor_ = c.cleanup;
    }
    const int32_t variant = c.variant;
    const auto core = [&](double s) { return solve(s, variant, math, clips, stats); };
#if defined(OV_WIDE_AVX)
    if (avx_) return ring_.process(oversampler_.processAvx(x, core));
#endif
    return ring_.process(oversampler_.process(x, core));
}

}  // namespace ov

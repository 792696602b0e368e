/*
 * Simulates an overdrive circuit whose gain stage, diode node and summing amplifier run at sixteen
 * times the sample rate, while the coupling filters and the tone stage run at the plain rate.
 * process takes a sample through enter, which refreshes coefficients, then core for each fast
 * sample, then leave. Capacitors follow the trapezoidal rule, each with one stored state that is
 * read before it is overwritten. processPair runs two circuits side by side in two lanes and
 * repeats the arithmetic of core, so a change to one must be made in the other.
 */
#include "fx/stomp/klon.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {
constexpr double kKlonPotOhm = 100000.0;
constexpr double kToneCapFarad = 3.9e-9;
constexpr double kToneFeedbackOhm = 100000.0;

}  // namespace

// The capacitor becomes a conductance capG with a stored current s, and the resistor is folded in,
// so the branch current is g * v - carry * s. At a rate16 of 768000, 27 nF gives a capG of about
// 0.0415, which is 24 ohm beside the 12000 ohm resistor.
void KlonCircuit::SeriesRc::design(double farad, double ohm, double rate16) {
    capG = 2.0 * farad * rate16;
    g = 1.0 / (ohm + 1.0 / capG);
    carry = g / capG;
}

void KlonCircuit::prepare(double rate) {
    rate_ = rate;
    rate16_ = 16.0 * rate;
    couplingK_ = onePoleCoefficient(kCouplingHz, rate);
    for (int32_t v = 0; v < kStompVariants; ++v) {
        const double is = kKlonVariants[v].diodeSaturationAmp;
        // Computed once per variant so that the fast loop takes no logarithm.
        critical_[v] = KlonDiodeNode::kNvt * std::log(KlonDiodeNode::kNvt / (std::sqrt(2.0) * is));
    }
    groundCapG_ = 2.0 * 68e-9 * rate16_;
    groundG_ = 1.0 / 10000.0 + groundCapG_;
    feedbackCapG_ = 2.0 * 390e-12 * rate16_;
    coupling_.design(1e-6, 1000.0, rate16_);
    clean_.design(27e-9, 12000.0, rate16_);
    driveCapG_ = 2.0 * 82e-9 * rate16_;
    driveShuntG_ = 1.0 / 15000.0;
    sumCapG_ = 2.0 * 820e-12 * rate16_;
    sumG_ = 1.0 / 392000.0;
    // The tone stage runs after downsampling, so its capacitor uses rate, not rate16_.
    toneCapG_ = 2.0 * kToneCapFarad * rate;
    allowAvx(true);
    oversampler_.design();
    reset();
}

void KlonCircuit::reset() {
    oversampler_.reset();
    groundState_ = feedbackState_ = 0.0;
    coupling_.s = clean_.s = 0.0;
    driveState_ = sumState_ = 0.0;
    diodes_.reset();
    toneState_ = amplifier_ = 0.0;
    inputCoupling_ = {};
    outputCoupling_ = {};
    ring_.reset();
    // The value -1 makes enter recompute both sets of coefficients. prepare relies on this,
    // because they depend on the rate.
    driveFor_ = toneFor_ = -1.0;
}

void KlonCircuit::updateDrive(double drive) {
    const double p = drivePotPosition(drive);
    // One pot position sets two resistances that add up to 100k: p = 0.25 puts 25k in the feedback
    // and 75k in series with the drive branch. Raising p therefore raises the gain of the first
    // stage and also lets more current through the branch.
    const double ra = p * kKlonPotOhm;
    const double rb = (1.0 - p) * kKlonPotOhm;
    feedbackG_ = 1.0 / ra + 1.0 / 422000.0 + feedbackCapG_;
    const double gR = driveCapG_ + driveShuntG_;
    // Resistance of the whole drive branch: the 82 nF and 15k pair in parallel, then 2000 ohm and
    // the pot part in series. driveCarry_ is the share of the stored capacitor current that
    // reaches the branch.
    driveW_ = 1.0 / (1.0 / gR + 2000.0 + rb);
    driveCarry_ = driveW_ / gR;
}

// Runs one fast sample through the three stages in signal order. The gain and summing stages are
// first solved as linear amplifiers and then limited, and their feedback capacitors are updated
// from the limited output, so the stored states match the voltage really reached.
template <class Math>
double KlonCircuit::core(double u, int32_t variant, Math& math, StompClipCounts& clips,
                         StompSolverStats& stats) {
    // Gain stage: the inverting input follows u; the ground leg's current flows through the
    // feedback.
    const double ground = groundG_ * u - groundState_;
    const double open = u + (ground + feedbackState_) * (1.0 / feedbackG_);
    const double vg = klonGainLimit(open, math);
    // Trapezoidal update: the new state is twice the conductance times the present voltage, minus
    // the old state.
    groundState_ = cleanState(2.0 * groundCapG_ * u - groundState_);
    feedbackState_ = cleanState(2.0 * (feedbackCapG_) * (vg - u) - feedbackState_);

    // Diode node: Norton source from the coupling branch and the drive branch's state.
    const double j = coupling_.g * vg - coupling_.carry * coupling_.s + driveCarry_ * driveState_;
    const double y = coupling_.g + driveW_;
    const double vd = diodes_.solve(j, y, kKlonVariants[variant].diodeSaturationAmp, critical_[variant], math,
                                    stats.iterations);
    // The coupling current still needs the old coupling_.s, so the update has to come after j was
    // formed from it. In the same way drive is taken before driveState_ changes.
    coupling_.update(coupling_.current(vg - vd));
    const double drive = driveW_ * vd - driveCarry_ * driveState_;
    const double gR = driveCapG_ + driveShuntG_;
    driveState_ = cleanState(2.0 * driveCapG_ * (drive + driveState_) * (1.0 / gR) - driveState_);

    // Summing amplifier.
    const double clean = clean_.current(u);
    clean_.update(clean);
    const double sum = -(drive + clean + sumState_) * (1.0 / (sumG_ + sumCapG_));
    const double c = klonOutputLimit(sum, math);
    // This state is kept with the opposite sign to the feedback state of the gain stage: it is
    // added to the input currents above, hence the factor -2 here.
    sumState_ = cleanState(-2.0 * sumCapG_ * c - sumState_);

    const bool gainLimited = std::fabs(open) > kKlonGainKnee;
    const bool sumLimited = std::fabs(sum) > kKlonOutputKnee;
    clips.add(std::fabs(diodes_.junction) > KlonDiodeNode::kNvt || gainLimited || sumLimited);
    ++stats.solved;
    // A sample is flagged when the diode iteration did not settle or a limiter was past its knee;
    // diode conduction alone counts as clipping but not as a flag.
    if (!diodes_.settled || gainLimited || sumLimited) ++stats.flagged;
    return c;
}

inline double KlonCircuit::enter(double x, const StompControls& c) {
    // The negated equality also recomputes when the control is NaN, which compares unequal to
    // everything.
    if (!(c.drive == driveFor_)) {
        updateDrive(c.drive);
        driveFor_ = c.drive;
    }
    if (!(c.tone == toneFor_)) {
        const double t = std::clamp(c.tone, 0.001, 0.999);
        const double r1 = 4700.0 + 10000.0 * t;
        const double r2 = 1800.0 + 10000.0 * (1.0 - t);
        // The capacitor node sees the summed signal through r2 and the amplifier output through
        // r1. The output itself depends on that node by way of the feedback resistor, and putting
        // it into the node equation gives the factor h, so no iteration is needed. At t = 0.355
        // both resistors are 8250 ohm, toneIn_ is 0 and, once the state has died away, the stage
        // merely inverts.
        const double h = 1.0 + kToneFeedbackOhm / r1;
        const double l = 1.0 / r1 + 1.0 / r2 + h * toneCapG_;
        toneIn_ = (1.0 / r2 - 1.0 / r1) / l;
        toneStateGain_ = h / l;
        toneFor_ = c.tone;
    }
    return x - inputCoupling_.process(x, couplingK_);
}

inline double KlonCircuit::leave(double summed, StompMath& math) {
    const double r = toneIn_ * summed + toneStateGain_ * toneState_;
    // Uses the capacitor current formed with the old toneState_, so this line must stay ahead of
    // the state update.
    amplifier_ = klonOutputLimit(-(summed + kToneFeedbackOhm * (toneCapG_ * r - toneState_)), math);
    toneState_ = cleanState(2.0 * toneCapG_ * r - toneState_);
    const double coupled = amplifier_ - outputCoupling_.process(amplifier_, couplingK_);
    return ring_.process(coupled * kOutputTrim);
}

double KlonCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips,
                            StompSolverStats& stats) {
    const int32_t variant = c.variant;
    const double u = enter(x, c);
    // In table mode (the normal one) the core reads the tables without the mode test in each read.
    StompTableMath tables;
#if defined(OV_WIDE_AVX)
    if (avx_ && !math.exact())
        return leave(oversampler_.processAvx(u, [&](double s) { return core(s, variant, tables, clips, stats); }), math);
#endif
    const double summed = math.exact()
                              ? oversampler_.process(u, [&](double s) { return core(s, variant, math, clips, stats); })
                              : oversampler_.process(u, [&](double s) { return core(s, variant, tables, clips, stats); });
    return leave(summed, math);
}

namespace {

#if defined(OV_DOUBLE_LANES)
// A limiter applied to the lanes where the mask is set, each by its one-lane form.
template <class Limit>
__m128d limitedLanes(__m128d v, int mask, Limit&& limit) {
    // Lanes outside the mask keep their value, which matches core only as long as the limiter
    // leaves values up to its knee unchanged.
    if (mask == 0) return v;
    double vs[2];
    _mm_storeu_pd(vs, v);
    for (int l = 0; l < 2; ++l)
        if (mask & (1 << l)) vs[l] = limit(vs[l]);
    return _mm_loadu_pd(vs);
}
#endif

}  // namespace

void KlonCircuit::processPair(KlonCircuit& a, KlonCircuit& b, double& xa, double& xb, const StompControls& ca,
                              const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                              StompClipCounts& clipsB, StompSolverStats& statsA, StompSolverStats& statsB) {
#if defined(OV_DOUBLE_LANES)
    if (!mathA.exact() && !mathB.exact()) {
        // enter has to run before the coefficients are loaded, as it may replace the feedback and
        // drive values. a and b must be different circuits, because their states are loaded
        // together and stored back separately.
        const double ua = a.enter(xa, ca);
        const double ub = b.enter(xb, cb);
        const StompTableMath tables;
        const auto lanes = [&](double KlonCircuit::*member) { return loadLanes(a.*member, b.*member); };
        // Coefficients.
        const __m128d groundG = lanes(&KlonCircuit::groundG_);
        const __m128d perFeedbackG = _mm_div_pd(_mm_set1_pd(1.0), lanes(&KlonCircuit::feedbackG_));
        const __m128d groundCapG2 = _mm_mul_pd(_mm_set1_pd(2.0), lanes(&KlonCircuit::groundCapG_));
        const __m128d feedbackCapG2 = _mm_mul_pd(_mm_set1_pd(2.0), lanes(&KlonCircuit::feedbackCapG_));
        const __m128d couplingG = loadLanes(a.coupling_.g, b.coupling_.g);
        const __m128d couplingCarry = loadLanes(a.coupling_.carry, b.coupling_.carry);
        const __m128d cleanG = loadLanes(a.clean_.g, b.clean_.g);
        const __m128d cleanCarry = loadLanes(a.clean_.carry, b.clean_.carry);
        const __m128d driveW = lanes(&KlonCircuit::driveW_);
        const __m128d driveCarry = lanes(&KlonCircuit::driveCarry_);
        const __m128d driveCapG2 = _mm_mul_pd(_mm_set1_pd(2.0), lanes(&KlonCircuit::driveCapG_));
        const __m128d perDriveR = _mm_div_pd(
            _mm_set1_pd(1.0), _mm_add_pd(lanes(&KlonCircuit::driveCapG_), lanes(&KlonCircuit::driveShuntG_)));
        const __m128d perSum =
            _mm_div_pd(_mm_set1_pd(1.0), _mm_add_pd(lanes(&KlonCircuit::sumG_), lanes(&KlonCircuit::sumCapG_)));
        const __m128d sumCapG2 = _mm_mul_pd(_mm_set1_pd(-2.0), lanes(&KlonCircuit::sumCapG_));
        const __m128d y = _mm_add_pd(couplingG, driveW);
        // _mm_set_pd takes the high lane first, so b comes before a; lane 0 belongs to a
        // throughout.
        const __m128d is =
            _mm_set_pd(kKlonVariants[cb.variant].diodeSaturationAmp, kKlonVariants[ca.variant].diodeSaturationAmp);
        const __m128d critical = _mm_set_pd(b.critical_[cb.variant], a.critical_[ca.variant]);
        // State, in registers over the sixteen fast samples.
        __m128d groundState = lanes(&KlonCircuit::groundState_);
        __m128d feedbackState = lanes(&KlonCircuit::feedbackState_);
        __m128d couplingS = loadLanes(a.coupling_.s, b.coupling_.s);
        __m128d cleanS = loadLanes(a.clean_.s, b.clean_.s);
        __m128d driveState = lanes(&KlonCircuit::driveState_);
        __m128d sumState = lanes(&KlonCircuit::sumState_);
        KlonDiodeNode::Lanes diodes = KlonDiodeNode::lanesOf(a.diodes_, b.diodes_, tables);
        const __m128d sign = _mm_set1_pd(-0.0);
        double summedA, summedB;
        decltype(a.oversampler_)::processLanes(
            a.oversampler_, b.oversampler_, ua, ub,
            [&](__m128d u) {
                // Gain stage.
                const __m128d ground = _mm_sub_pd(_mm_mul_pd(groundG, u), groundState);
                const __m128d open = _mm_add_pd(u, _mm_mul_pd(_mm_add_pd(ground, feedbackState), perFeedbackG));
                const int gainLimited =
                    _mm_movemask_pd(_mm_cmpgt_pd(absLanes(open), _mm_set1_pd(kKlonGainKnee)));
                const __m128d vg = limitedLanes(open, gainLimited, [&](double v) { return klonGainLimit(v, tables); });
                groundState = cleanLanes(_mm_sub_pd(_mm_mul_pd(groundCapG2, u), groundState));
                feedbackState = cleanLanes(_mm_sub_pd(_mm_mul_pd(feedbackCapG2, _mm_sub_pd(vg, u)), feedbackState));
                // Diode node.
                const __m128d j = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(couplingG, vg), _mm_mul_pd(couplingCarry, couplingS)),
                                             _mm_mul_pd(driveCarry, driveState));
                const __m128d vd = KlonDiodeNode::solveLanes(diodes, j, y, is, critical, tables, statsA.iterations,
                                                             statsB.iterations);
                // Also needs the old couplingS, as in core, so it precedes the update below.
                const __m128d coupled =
                    _mm_sub_pd(_mm_mul_pd(couplingG, _mm_sub_pd(vg, vd)), _mm_mul_pd(couplingCarry, couplingS));
                couplingS = cleanLanes(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(2.0), coupled), couplingS));
                const __m128d drive = _mm_sub_pd(_mm_mul_pd(driveW, vd), _mm_mul_pd(driveCarry, driveState));
                driveState = cleanLanes(
                    _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(driveCapG2, _mm_add_pd(drive, driveState)), perDriveR), driveState));
                // Summing amplifier.
                const __m128d clean = _mm_sub_pd(_mm_mul_pd(cleanG, u), _mm_mul_pd(cleanCarry, cleanS));
                cleanS = cleanLanes(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(2.0), clean), cleanS));
                const __m128d sum =
                    _mm_mul_pd(_mm_xor_pd(sign, _mm_add_pd(_mm_add_pd(drive, clean), sumState)), perSum);
                const int sumLimited =
                    _mm_movemask_pd(_mm_cmpgt_pd(absLanes(sum), _mm_set1_pd(kKlonOutputKnee)));
                const __m128d c = limitedLanes(sum, sumLimited, [&](double v) { return klonOutputLimit(v, tables); });
                sumState = cleanLanes(_mm_sub_pd(_mm_mul_pd(sumCapG2, c), sumState));
                const int conducting = _mm_movemask_pd(
                    _mm_cmpgt_pd(absLanes(diodes.junction), _mm_set1_pd(KlonDiodeNode::kNvt)));
                const int clipped = conducting | gainLimited | sumLimited;
                // Bit 0 stands for a and bit 1 for b. If only a settled, ~1 & 3 = 2, so b is
                // flagged and a is not.
                const int flagged = (~diodes.settled & 3) | gainLimited | sumLimited;
                clipsA.add((clipped & 1) != 0);
                clipsB.add((clipped & 2) != 0);
                ++statsA.solved;
                ++statsB.solved;
                statsA.flagged += flagged & 1;
                statsB.flagged += flagged >> 1;
                return c;
            },
            summedA, summedB, a.avx_ && b.avx_);
        const auto keep = [&](__m128d v, double KlonCircuit::*member) { storeLanes(v, a.*member, b.*member); };
        // The registers must go back into the objects, since the next call may take the
        // one-circuit path or pair them differently.
        keep(groundState, &KlonCircuit::groundState_);
        keep(feedbackState, &KlonCircuit::feedbackState_);
        storeLanes(couplingS, a.coupling_.s, b.coupling_.s);
        storeLanes(cleanS, a.clean_.s, b.clean_.s);
        keep(driveState, &KlonCircuit::driveState_);
        keep(sumState, &KlonCircuit::sumState_);
        KlonDiodeNode::keepLanes(diodes, a.diodes_, b.diodes_);
        xa = a.leave(summedA, mathA);
        xb = b.leave(summedB, mathB);
        return;
    }
#endif
    xa = a.process(xa, ca, mathA, clipsA, statsA);
    xb = b.process(xb, cb, mathB, clipsB, statsB);
}

}  // namespace ov

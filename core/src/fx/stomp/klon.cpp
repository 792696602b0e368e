#include "fx/stomp/klon.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {
constexpr double kPotOhm = 100000.0;
constexpr double kToneCapFarad = 3.9e-9;
constexpr double kToneFeedbackOhm = 100000.0;

}  // namespace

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
    toneCapG_ = 2.0 * kToneCapFarad * rate;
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
    driveFor_ = toneFor_ = -1.0;
}

void KlonCircuit::updateDrive(double drive) {
    const double p = drivePotPosition(drive);
    const double ra = p * kPotOhm;
    const double rb = (1.0 - p) * kPotOhm;
    feedbackG_ = 1.0 / ra + 1.0 / 422000.0 + feedbackCapG_;
    const double gR = driveCapG_ + driveShuntG_;
    driveW_ = 1.0 / (1.0 / gR + 2000.0 + rb);
    driveCarry_ = driveW_ / gR;
}

template <class Math>
double KlonCircuit::core(double u, int32_t variant, Math& math, StompClipCounts& clips,
                         StompSolverStats& stats) {
    // Gain stage: the inverting input follows u; the ground leg's current flows through the
    // feedback.
    const double ground = groundG_ * u - groundState_;
    const double open = u + (ground + feedbackState_) / feedbackG_;
    const double vg = klonGainLimit(open, math);
    groundState_ = cleanState(2.0 * groundCapG_ * u - groundState_);
    feedbackState_ = cleanState(2.0 * (feedbackCapG_) * (vg - u) - feedbackState_);

    // Diode node: Norton source from the coupling branch and the drive branch's state.
    const double j = coupling_.g * vg - coupling_.carry * coupling_.s + driveCarry_ * driveState_;
    const double y = coupling_.g + driveW_;
    const double vd = diodes_.solve(j, y, kKlonVariants[variant].diodeSaturationAmp, critical_[variant], math,
                                    stats.iterations);
    coupling_.update(coupling_.current(vg - vd));
    const double drive = driveW_ * vd - driveCarry_ * driveState_;
    const double gR = driveCapG_ + driveShuntG_;
    driveState_ = cleanState(2.0 * driveCapG_ * (drive + driveState_) / gR - driveState_);

    // Summing amplifier.
    const double clean = clean_.current(u);
    clean_.update(clean);
    const double sum = -(drive + clean + sumState_) / (sumG_ + sumCapG_);
    const double c = klonOutputLimit(sum, math);
    sumState_ = cleanState(-2.0 * sumCapG_ * c - sumState_);

    const bool gainLimited = std::fabs(open) > kKlonGainKnee;
    const bool sumLimited = std::fabs(sum) > kKlonOutputKnee;
    clips.add(std::fabs(diodes_.junction) > KlonDiodeNode::kNvt || gainLimited || sumLimited);
    ++stats.solved;
    if (!diodes_.settled || gainLimited || sumLimited) ++stats.flagged;
    return c;
}

double KlonCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips,
                            StompSolverStats& stats) {
    if (!(c.drive == driveFor_)) {
        updateDrive(c.drive);
        driveFor_ = c.drive;
    }
    if (!(c.tone == toneFor_)) {
        const double t = std::clamp(c.tone, 0.001, 0.999);
        const double r1 = 4700.0 + 10000.0 * t;
        const double r2 = 1800.0 + 10000.0 * (1.0 - t);
        const double h = 1.0 + kToneFeedbackOhm / r1;
        const double l = 1.0 / r1 + 1.0 / r2 + h * toneCapG_;
        toneIn_ = (1.0 / r2 - 1.0 / r1) / l;
        toneStateGain_ = h / l;
        toneFor_ = c.tone;
    }
    const int32_t variant = c.variant;
    const double u = x - inputCoupling_.process(x, couplingK_);
    // In table mode (the normal one) the core reads the tables without the mode test in each read.
    StompTableMath tables;
    const double summed = math.exact()
                              ? oversampler_.process(u, [&](double s) { return core(s, variant, math, clips, stats); })
                              : oversampler_.process(u, [&](double s) { return core(s, variant, tables, clips, stats); });
    const double r = toneIn_ * summed + toneStateGain_ * toneState_;
    amplifier_ = klonOutputLimit(-(summed + kToneFeedbackOhm * (toneCapG_ * r - toneState_)), math);
    toneState_ = cleanState(2.0 * toneCapG_ * r - toneState_);
    const double coupled = amplifier_ - outputCoupling_.process(amplifier_, couplingK_);
    return ring_.process(coupled * kOutputTrim);
}

}  // namespace ov

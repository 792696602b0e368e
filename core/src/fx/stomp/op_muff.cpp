/*
 * Runs a clipping circuit at four times the base rate: input saturation, gain stage, diode
 * clipper, output stage, then tone network. process redoes the tone design and the drive gain only
 * when their control or the variant changes, then passes the chain to the oversampler as a lambda.
 * prepare must run first because the rate it stores scales the coefficients.
 */
#include "fx/stomp/op_muff.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {
constexpr double kOpMuffClipMark = 0.7071067811865476;  // of the rail
constexpr double kOpMuffPotOhm = 10000.0;
}  // namespace

double OpMuffCircuit::driveFactor(double drive) {
    if (drive >= 1.0) return drive;
    const double q = std::clamp(std::log(std::max(drive, 0.02) / 0.02) / std::log(50.0), 0.0, 1.0);
    return kLowestDriveFactor * std::pow(20.0 / 7.0, q);
}

ToneNetwork::Parts OpMuffCircuit::toneParts(double tone) {
    // Keeps both pot sections above zero ohms: a tone of 0 gives 10 and 9990.
    const double t = std::clamp(tone, 0.001, 0.999);
    return {5600.0, 120e-9, t * kOpMuffPotOhm, 100e-9, 1200.0, (1.0 - t) * kOpMuffPotOhm, 100000.0};
}

void OpMuffCircuit::prepare(double rate) {
    rate4_ = 4.0 * rate;
    gain_.prepare(rate4_);
    output_.k = onePoleCoefficient(kOutputHz, rate4_);
    output_.stepLimit = kOutputSlew / rate4_;
    allowAvx(true);
    oversampler_.design();
    reset();
}

void OpMuffCircuit::reset() {
    oversampler_.reset();
    gain_.reset();
    diode_.reset();
    output_.reset();
    tone_.reset();
    toneFor_ = -1.0;
    variantFor_ = -1;
    driveFor_ = -1.0;
}

double OpMuffCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const OpMuffVariant& variant = kOpMuffVariants[c.variant];
    if (!(c.tone == toneFor_) || c.variant != variantFor_) {
        tone_.design(toneParts(c.tone), rate4_);
        toneFor_ = c.tone;
    }
    if (!(c.drive == driveFor_) || c.variant != variantFor_) {
        stageGain_ = driveFactor(c.drive) * variant.inputScale * kDiodeDrive;
        driveFor_ = c.drive;
    }
    // Set only after both tests, since each compares against the old variant.
    variantFor_ = c.variant;
    const double rail = variant.railVolts;
    const double capG = variant.diodeCapG * rate4_;
    const auto core = [&](double s) {
        const double vi = rail * math.tanh(kInputGain * s / rail);
        const double y = gain_.solve(vi, rail, math);
        const double v = diode_.solve(y * stageGain_, 1.0, capG, math);
        clips.add(std::fabs(vi) >= kOpMuffClipMark * rail || std::fabs(y) >= kOpMuffClipMark * rail ||
                  diode_.conducting);
        return tone_.process(output_.process(v, math));
    };
#if defined(OV_WIDE_AVX)
    if (avx_) return oversampler_.processAvx(x, core);
#endif
    return oversampler_.process(x, core);
}

}  // namespace ov

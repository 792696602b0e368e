/*
 * Runs chorus, flanger and phaser one sample at a time. Chorus and flanger share one power-of-two
 * ring: each reads its delayed value first and writes afterwards, so write_ names the next slot to
 * fill. The phaser leaves the ring alone and runs a chain of first-order all-passes with its own
 * feedback. prepare must come before processing, as it sizes the ring and sets the rate, and
 * drained tells when no sound is left in either path.
 */
#include "fx/modulation/modulation_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/lagrange.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

constexpr double kChorusBaseSeconds = 0.0175;
constexpr double kChorusSwingSeconds = 0.0125;
constexpr double kFlangerBaseSeconds = 0.00505;
constexpr double kFlangerSwingSeconds = 0.00495;
constexpr double kFlangerFeedback = 0.92;
constexpr double kPhaserFeedback = 0.85;
// The phaser's corner 447.2 Hz x 20^(depth x LFO / 2): its logarithm is the centre plus the swing.
const double kPhaserLogSwing = std::log(20.0) / 2.0;
const double kPhaserLogCentre = std::log(200000.0) / 2.0;

}  // namespace

int32_t ModulationLine::lengthFor(double sampleRate) {
    // The longest chorus delay is 0.0175 + 0.0125 = 0.03 s, and 8 samples are spare for the
    // four-point read. An effect rate of 48000 needs 1448, so the doubling stops at 2048; a power
    // of two is what lets mask_ wrap the index.
    const auto need = static_cast<int64_t>(std::ceil(0.03 * effectRate(sampleRate))) + 8;
    int32_t length = 64;
    while (length < need) length *= 2;
    return length;
}

void ModulationLine::prepare(double sampleRate) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    buffer_.assign(static_cast<size_t>(lengthFor(sampleRate_)), 0.0f);
    mask_ = static_cast<uint32_t>(buffer_.size() - 1);
    clear();
}

void ModulationLine::clear() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_ = 0;
    silentRun_ = length();
    lastOut_ = 0.0;
    delaySamples_ = 0.0;
    phaserHz_ = 0.0;
    clearAllpasses();
}

void ModulationLine::clearAllpasses() {
    std::fill(std::begin(allpass_), std::end(allpass_), 0.0);
    phaserOut_ = 0.0;
}

bool ModulationLine::drained() const {
    // A full ring length of zero writes proves that no slot still holds sound. The fed-back
    // outputs and the all-pass states lie outside the ring, so they are checked apart.
    if (silentRun_ < length() || lastOut_ != 0.0 || phaserOut_ != 0.0) return false;
    for (double s : allpass_)
        if (s != 0.0) return false;
    return true;
}

void ModulationLine::write(double v) {
    const double clean = cleanState(v);
    buffer_[write_] = static_cast<float>(clean);
    // A float below the state floor would not be clean either: count what was stored.
    if (buffer_[write_] == 0.0f) silentRun_ = std::min(silentRun_ + 1, length());
    else silentRun_ = 0;
    write_ = (write_ + 1) & mask_;
}

double ModulationLine::clampDelay(double d) const {
    const double hi = static_cast<double>(length() - 8);
    return std::isfinite(d) ? std::clamp(d, 2.0, hi) : 2.0;
}

double ModulationLine::read(double delay) const {
    const double position = static_cast<double>(write_) - clampDelay(delay);
    const double whole = std::floor(position);
    // A delay of 2.3 with write_ at 10 gives position 7.7: i is 7, t is 0.7, and slots 6 to 9 are
    // read, all written already.
    const auto t = static_cast<float>(position - whole);
    // The ring wraps by masking: a negative index in two's complement lands on the buffer's end.
    const auto i = static_cast<uint32_t>(static_cast<int64_t>(whole));
    return lagrange4(buffer_[(i - 1) & mask_], buffer_[i & mask_], buffer_[(i + 1) & mask_], buffer_[(i + 2) & mask_], t);
}

double ModulationLine::chorus(double a, double p, double q, bool sine, double depth) {
    const double base = kChorusBaseSeconds * sampleRate_;
    const double swing = kChorusSwingSeconds * sampleRate_ * depth;
    const double d1 = clampDelay(base + p * swing);
    // In sine mode the second voice mirrors the first about the base delay; otherwise q moves it
    // independently.
    const double d2 = clampDelay(sine ? base - p * swing : base + q * swing);
    const double y = 0.5 * (read(d1) + read(d2));
    delaySamples_ = d1;
    write(a);
    return y;
}

double ModulationLine::flanger(double a, double p, double depth, double feedback) {
    // At full depth the delay sweeps from 0.1 ms to 10 ms as p goes from -1 to 1.
    const double d = clampDelay(kFlangerBaseSeconds * sampleRate_ + kFlangerSwingSeconds * sampleRate_ * depth * p);
    const double r = cleanState(read(d));
    lastOut_ = r;
    delaySamples_ = d;
    write(feedback * kFlangerFeedback * r + a);
    return r;
}

double ModulationLine::phaser(double a, double p, double depth, double feedback, int32_t stages) {
    // At depth 1, p from -1 to 1 sweeps 100 Hz to 2000 Hz. The upper clamp keeps the tangent below
    // clear of its pole at half the rate.
    const double f = std::clamp(std::exp(depth * kPhaserLogSwing * p + kPhaserLogCentre), 20.0, 0.45 * sampleRate_);
    phaserHz_ = f;
    delaySamples_ = 0.0;
    const double g = std::tan(std::numbers::pi * f / sampleRate_);
    const double c = (g - 1.0) / (g + 1.0);
    double t = feedback * kPhaserFeedback * phaserOut_ + a;
    const int32_t n = std::clamp(stages, 1, kMaxStages);
    for (int32_t k = 0; k < n; ++k) {
        const double y = c * t + allpass_[k];
        allpass_[k] = cleanState(t - c * y);
        t = y;
    }
    phaserOut_ = cleanState(t);
    return phaserOut_;
}

}  // namespace ov

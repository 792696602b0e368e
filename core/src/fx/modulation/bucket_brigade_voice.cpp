#include "fx/modulation/bucket_brigade_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/sine_turns.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kLongestDelaySeconds = 256.0 / (BucketBrigadeVoice::kCentreClockHz - BucketBrigadeVoice::kClockSwingHz);
constexpr double kReconstructionShare = 0.62;
constexpr double kNoiseLevel = 0.0006;
constexpr double kBleedLevel = 0.004;

double wrapped(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

// The brigade's transfer: a slight even and odd bend with an offset, held outside +-1.
double brigadeCurve(double r) {
    if (r > 1.0) return 0.9925;
    if (r < -1.0) return -0.9955;
    return r - 0.0015 * r * r - 0.006 * r * r * r + 0.0015;
}

double envelopeStep(double envelope, double level, double a) {
    return std::max(cleanState(a * level + (1.0 - a) * envelope), BucketBrigadeVoice::kEnvelopeFloor);
}

}  // namespace

void BucketBrigadeVoice::prepare(double sampleRate, int32_t index) {
    sampleRate_ = std::max(effectRate(sampleRate), 1000.0);
    buffer_.assign(static_cast<size_t>(std::ceil(sampleRate_ * kLongestDelaySeconds)) + 8, 0.0f);
    const double dt = 1.0 / sampleRate_;
    envelopeCoefficient_ = dt / (dt + kEnvelopeSeconds);
    filterK_ = onePoleTptCoefficient(kFilterHz, sampleRate_);
    startPhase_ = index / 3.0;
    startSeed_ = 1374314001u + static_cast<uint32_t>(index) * 625341585u;
    if (startSeed_ == 0) startSeed_ = 0x9e3779b9u;
    reset();
}

void BucketBrigadeVoice::reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_ = 0;
    compressorEnvelope_ = expanderEnvelope_ = 1.0;
    lastOut_ = 0.0;
    lfoValue_ = 0.0;
    clockPhase_ = 0.0;
    for (OnePoleTpt& f : inputFilter_) f.reset();
    for (OnePoleTpt& f : outputFilter_) f.reset();
    reconstruction_ = 0.0;
    phase_ = startPhase_;
    noiseSeed_ = startSeed_;
    delaySamples_ = sampleRate_ * 256.0 / kCentreClockHz;
    clockHz_ = kCentreClockHz;
}

double BucketBrigadeVoice::stepSine(double rateHz) {
    const double m = sineTurns(phase_);
    advancePhase(rateHz);
    return m;
}

void BucketBrigadeVoice::advancePhase(double rateHz) { phase_ = wrapped(phase_ + rateHz / sampleRate_); }

double BucketBrigadeVoice::readCatmullRom(double delay) const {
    const int32_t n = length();
    // The delay stays below the length, so one wrap brings the position into the ring.
    double position = static_cast<double>(write_) - delay;
    if (position < 0.0) position += n;
    const double whole = std::floor(position);
    const double t = position - whole;
    int32_t k = static_cast<int32_t>(whole) - 1;
    if (k < 0) k += n;
    double p[4];
    for (double& v : p) {
        v = buffer_[static_cast<size_t>(k)];
        if (++k == n) k = 0;
    }
    const double xm1 = p[0], x0 = p[1], x1 = p[2], x2 = p[3];
    return x0 + 0.5 * t * (x1 - xm1 + t * (2.0 * xm1 - 5.0 * x0 + 4.0 * x1 - x2 + t * (3.0 * (x0 - x1) + x2 - xm1)));
}

double BucketBrigadeVoice::process(double x, double m, double depth, double feedback, double law) {
    lfoValue_ = m;
    const double a = envelopeCoefficient_;
    // 1. The LFO sweeps the brigade's clock.
    clockHz_ = kCentreClockHz + depth * kClockSwingHz * m;
    // A chaotic LFO may overshoot 1 a little: the read stays inside the ring.
    delaySamples_ = std::clamp(sampleRate_ * (kStages / 2.0) / clockHz_, 2.0, static_cast<double>(length() - 4));
    // 2. Compressor.
    const double w = (x + 0.6 * feedback * lastOut_) / (compressorEnvelope_ * kHalfPi);
    compressorEnvelope_ = envelopeStep(compressorEnvelope_, std::fabs(w), a);
    // 3. Anti-alias filter into the brigade.
    double v = w;
    for (OnePoleTpt& f : inputFilter_) v = f.lowPass(v, filterK_);
    buffer_[static_cast<size_t>(write_)] = static_cast<float>(cleanState(v));
    // 4. The delayed charge.
    const double r = readCatmullRom(delaySamples_);
    write_ = write_ + 1 < length() ? write_ + 1 : 0;
    // 5. Reconstruction low-pass, following the clock.
    const double cornerHz = std::clamp(kReconstructionShare * clockHz_ / 2.0, 1.0, 0.45 * sampleRate_);
    const double c = 1.0 - std::exp(-kTwoPi * cornerHz / sampleRate_);
    reconstruction_ = cleanState(reconstruction_ + c * (r - reconstruction_));
    // 6. The brigade's curve, 7. its noise, through the output filter.
    const double y = brigadeCurve(reconstruction_);
    noiseSeed_ ^= noiseSeed_ << 13;
    noiseSeed_ ^= noiseSeed_ >> 17;
    noiseSeed_ ^= noiseSeed_ << 5;
    const double noise = static_cast<double>(static_cast<int32_t>(noiseSeed_)) * 0x1p-31;
    double f = y + law * kNoiseLevel * noise;
    for (OnePoleTpt& p : outputFilter_) f = p.lowPass(f, filterK_);
    // 8. Expander and the clock's bleed at half the clock.
    expanderEnvelope_ = envelopeStep(expanderEnvelope_, std::fabs(f), a);
    clockPhase_ = wrapped(clockPhase_ + clockHz_ / 2.0 / sampleRate_);
    const double out = sineTurns(clockPhase_) * law * kBleedLevel + f * expanderEnvelope_ * kHalfPi;
    lastOut_ = cleanState(out);
    return lastOut_;
}

}  // namespace ov

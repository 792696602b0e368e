/*
 * Adds short echoes to the signal, as from sound crossing the enclosure and coming back, using one
 * circular delay line read at several taps. prepare sizes the line and must come first; update
 * sets the target delays and amount, and process glides towards them one sample at a time. Input
 * is written to the line without feedback, so an echo never feeds another. responseMagnitude gives
 * the settled response from the same targets without touching the line.
 */
#include "fx/cabinet/enclosure_reflections.h"

#include <algorithm>
#include <cmath>

#include "dsp/constants.h"
#include "fx/cabinet/cab_glide.h"
#include "fx/cabinet/cabinet_spec.h"

namespace ov {
namespace {

constexpr float kAmountScale = 1.25f;


// Holds 50 ms plus a margin, for example 2404 samples at 48000 Hz.
int32_t lineLengthFor(double rate) { return std::max(64, static_cast<int32_t>(std::ceil(0.05 * rate)) + 4); }

}  // namespace

void EnclosureReflections::targetsFor(int32_t cabinet, float ratio, double rate, int32_t lineLength, float out[kTaps]) {
    const CabinetSpec& spec = kCabinetSpecs[std::clamp(cabinet, 0, kCabinetModelCount - 1)];
    const double width = std::clamp(spec.baffleIn * kMetresPerInch, 0.2, 1.2);
    const double depthIn = spec.drivers < 4 ? std::max(0.72 * spec.baffleIn, spec.coneIn + 3.0)
                                            : spec.spacingIn + spec.coneIn + 3.0;
    const double depth = std::clamp(depthIn * kMetresPerInch, 0.2, 1.2);
    double third = 0.58 * width;  // ported: across to the port
    if (spec.enclosure == Sealed)
        third = std::max(0.004, spec.drivers * spec.boxL * 0.001) / (depth * width);  // the box's air depth
    else if (spec.enclosure == OpenBack)
        third = std::max(0.24, spec.openDepthM - depth) / 2.0;
    third = std::clamp(third, 0.12, 0.8);
    const double distances[3] = {width, depth, third};
    // Leaves room in the line for the older neighbour that process interpolates with.
    const double hi = lineLength - 3.0;
    for (int32_t k = 0; k < 3; ++k) {
        // Doubled because the sound goes there and back; the second bounce below takes twice as
        // long again.
        const double d = 2.0 * distances[k] * rate / kSpeedOfSound;
        for (int32_t bounce = 0; bounce < 2; ++bounce) {
            const double base = std::clamp(d * (bounce + 1), 1.0, hi);
            // Clamped again because ratio can push a valid base delay out of range.
            out[2 * k + bounce] = static_cast<float>(std::clamp(base * ratio, 1.0, hi));
        }
    }
}

void EnclosureReflections::prepare(double rate) {
    rate_ = rate;
    // Smoothing with a 4 ms time constant; at 48000 Hz the coefficient is about 0.0052 per sample.
    smoothCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (rate * 0.004)));
    line_.assign(static_cast<size_t>(lineLengthFor(rate)), 0.0f);
    write_ = 0;
    running_ = false;
}

void EnclosureReflections::update(int32_t cabinet, float ratio, float amount) {
    if (line_.empty()) return;
    // A NaN amount keeps the previous target.
    if (!std::isnan(amount)) amountTarget_ = std::clamp(amount, 0.0f, 1.0f);
    targetsFor(cabinet, std::clamp(ratio, 0.25f, 4.0f), rate_, static_cast<int32_t>(line_.size()), target_);
    // Starting from idle clears the line, or echoes of old audio would sound. While running it is
    // left alone so that changes glide.
    if (amountTarget_ > 0.0f && !running_) {
        std::fill(line_.begin(), line_.end(), 0.0f);
        write_ = 0;
        running_ = true;
    }
}

void EnclosureReflections::reset() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    write_ = 0;
}

// Jumps to the targets without a glide; the line's contents stay.
void EnclosureReflections::snapToTargets() {
    std::copy(std::begin(target_), std::end(target_), std::begin(delay_));
    amount_ = amountTarget_;
}

bool EnclosureReflections::moving() const {
    if (!running_) return false;
    // Exact comparison, so a value counts as moving until it equals its target.
    if (amount_ != amountTarget_) return true;
    for (int32_t k = 0; k < kTaps; ++k)
        if (delay_[k] != target_[k]) return true;
    return false;
}

float EnclosureReflections::longestDelay() const {
    float d = 0.0f;
    // Takes in both current and target delays, so the result covers a glide in either direction.
    for (int32_t k = 0; k < kTaps; ++k) d = std::max({d, delay_[k], target_[k]});
    return d;
}

float EnclosureReflections::process(float x) {
    const auto length = static_cast<int32_t>(line_.size());
    line_[static_cast<size_t>(write_)] = x;
    cabGlide(amount_, amountTarget_, smoothCoef_);
    float sum = 0.0f;
    for (int32_t k = 0; k < kTaps; ++k) {
        if (delay_[k] != target_[k]) cabGlide(delay_[k], target_[k], smoothCoef_);
        const auto whole = static_cast<int32_t>(delay_[k]);
        const float frac = delay_[k] - static_cast<float>(whole);
        // Linear interpolation between two stored samples. With write_ 4, a delay of 10.25 and a
        // length of 2404, i wraps from -6 to 2398, j is 2397, and the tap reads 0.75 of the first
        // plus 0.25 of the second.
        int32_t i = write_ - whole;
        if (i < 0) i += length;
        const int32_t j = i == 0 ? length - 1 : i - 1;
        const float a = line_[static_cast<size_t>(i)];
        sum += kGains[k] * (a + (line_[static_cast<size_t>(j)] - a) * frac);
    }
    write_ = write_ + 1 == length ? 0 : write_ + 1;
    // Stops only once the fade-out and all delay glides have finished, so the echoes are not cut
    // off.
    if (amountTarget_ == 0.0f && !moving()) running_ = false;
    return cleanCabinetSample(x + kAmountScale * amount_ * cleanCabinetSample(sum));
}

double EnclosureReflections::responseMagnitude(int32_t cabinet, float ratio, float amount, double rate, double w) {
    // Written as a negation so that a NaN amount also gives the flat response.
    if (!(amount > 0.0f)) return 1.0;
    float delays[kTaps];
    targetsFor(cabinet, std::clamp(ratio, 0.25f, 4.0f), rate, lineLengthFor(rate), delays);
    std::complex<double> h(1.0, 0.0);
    for (int32_t k = 0; k < kTaps; ++k)
        h += static_cast<double>(kAmountScale * std::min(amount, 1.0f) * kGains[k]) * std::polar(1.0, -w * delays[k]);
    return std::abs(h);
}

}  // namespace ov

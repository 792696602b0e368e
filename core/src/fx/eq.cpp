/*
 * Runs a signal through a low shelf, a mid peak and a high shelf in series. The setters redesign a
 * band only when one of its values moved, while prepare() redesigns all three because the
 * coefficients depend on the rate. process() also gathers a peak and power window after each band
 * and pushes the finished samples into a ring for the spectrum. When the effect is off, the
 * windows and the ring stand still too.
 */
#include "fx/eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/adopt_setting.h"

namespace ov {
namespace {

enum Band : int32_t { kLow = 0, kMid = 1, kHigh = 2 };

// The shelves of slope 1 (RBJ): A = 10^(gain / 40), w = 2 pi f / rate, alpha' = sqrt(2 A) sin w.
// sign +1 gives the low shelf, -1 the high shelf (the two differ only in the sign of cos w's
// terms and of b1 and a1).
void designShelf(Biquad& b, double hz, double gainDb, double rate, double sign) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * hz / rate;
    // One signed cosine serves both shelves. At 0 dB a is 1 and the b and a coefficients come out
    // equal, so the shelf passes the signal unchanged.
    const double c = sign * std::cos(w);
    const double alpha = std::sqrt(2.0 * a) * std::sin(w);
    const double a0 = (a + 1.0) + (a - 1.0) * c + alpha;
    b.b0 = a * ((a + 1.0) - (a - 1.0) * c + alpha) / a0;
    b.b1 = sign * 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0;
    b.b2 = a * ((a + 1.0) - (a - 1.0) * c - alpha) / a0;
    b.a1 = -sign * 2.0 * ((a - 1.0) + (a + 1.0) * c) / a0;
    b.a2 = ((a + 1.0) + (a - 1.0) * c - alpha) / a0;
}

}  // namespace

Eq::Eq() {
    for (Biquad& b : bands_) b.b0 = 1.0;  // pass-through until designed
}

void Eq::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    designLow();
    designMid();
    designHigh();
    reset();
}

void Eq::reset() {
    for (Biquad& b : bands_) b.reset();
    for (BandWindow& w : windows_) w = BandWindow{};
    ring_.clear();
}

double Eq::designFrequency(float hz) const { return std::min(kMaxDesignFraction * sampleRate_, double(hz)); }

void Eq::designLow() {
    designShelf(bands_[kLow], designFrequency(lowFreq_), lowGain_, sampleRate_, 1.0);
    ++designs_;
}

void Eq::designHigh() {
    designShelf(bands_[kHigh], designFrequency(highFreq_), highGain_, sampleRate_, -1.0);
    ++designs_;
}

// Peak (RBJ): alpha = sin w / (2 q).
void Eq::designMid() {
    // Dividing by 40 puts half the decibels into a, because the gain at the centre is a squared:
    // 12 dB gives an a of about 2 and a gain of about 4.
    const double a = std::pow(10.0, midGain_ / 40.0);
    const double w = 2.0 * std::numbers::pi * designFrequency(midFreq_) / sampleRate_;
    const double alpha = std::sin(w) / (2.0 * midQ_);
    const double a0 = 1.0 + alpha / a;
    Biquad& b = bands_[kMid];
    b.b0 = (1.0 + alpha * a) / a0;
    b.b1 = -2.0 * std::cos(w) / a0;
    b.b2 = (1.0 - alpha * a) / a0;
    b.a1 = b.b1;
    b.a2 = (1.0 - alpha / a) / a0;
    ++designs_;
}

void Eq::setLow(float freqHz, float gainDb) {
    // The single | runs both calls: with || a moved frequency would leave the new gain unstored.
    const bool moved = adoptSetting(lowFreq_, freqHz, 20.0f, 1000.0f) | adoptSetting(lowGain_, gainDb, -15.0f, 15.0f);
    if (moved) designLow();
}

void Eq::setMid(float freqHz, float gainDb, float q) {
    const bool moved = adoptSetting(midFreq_, freqHz, 100.0f, 8000.0f) | adoptSetting(midGain_, gainDb, -15.0f, 15.0f) |
                       adoptSetting(midQ_, q, 0.3f, 4.0f);
    if (moved) designMid();
}

void Eq::setHigh(float freqHz, float gainDb) {
    const bool moved =
        adoptSetting(highFreq_, freqHz, 1000.0f, 16000.0f) | adoptSetting(highGain_, gainDb, -15.0f, 15.0f);
    if (moved) designHigh();
}

void Eq::setSettings(const EqSettings& s) {
    settings_ = s;
    off_ = s.off;
    setLow(s.lowFreq, s.lowGain);
    setMid(s.midFreq, s.midGain, s.midQ);
    setHigh(s.highFreq, s.highGain);
}

float Eq::process(float x) {
    if (off_) return x;
    const float gains[kBands] = {lowGain_, midGain_, highGain_};
    float y = x;
    for (int32_t k = 0; k < kBands; ++k) {
        // A band at 0 dB is skipped and its filter keeps its old state. Its window still counts,
        // and then measures the same signal that entered the band.
        if (gains[k] != 0.0f) y = static_cast<float>(bands_[k].process(y));
        BandWindow& w = windows_[k];
        w.peak = std::max(w.peak, std::fabs(y));
        ++w.count;
        w.sumSquares += double(y) * y;
    }
    ring_.push(std::isfinite(y) ? y : 0.0f);  // the spectrum reader never sees a NaN
    return y;
}

void Eq::takeBandWindows(BandWindow out[kBands]) {
    for (int32_t k = 0; k < kBands; ++k) {
        // A window covers the samples since the last call, so its count is 0 when none were
        // processed; check that before dividing for a mean.
        out[k] = windows_[k];
        windows_[k] = BandWindow{};
    }
}

}  // namespace ov

#include "modules/osc_wt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "dsp/force_inline.h"

namespace ov::wt {
namespace {

double frac(double x) { return x - std::floor(x); }

// log2(1 + (k + 1)/64) for the top six mantissa bits k: rounds the band up by less than 0.09.
const std::array<double, 64>& mantissaLog2() {
    static const std::array<double, 64> table = [] {
        std::array<double, 64> t{};
        for (int k = 0; k < 64; ++k) t[static_cast<size_t>(k)] = std::log2(1.0 + (k + 1) / 64.0);
        return t;
    }();
    return table;
}

}  // namespace

OscWt::OscWt() : residuals_(&residualTables()) { mantissaLog2(); }

void OscWt::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    tables_ = tableSetFor(sampleRate_);
    residuals_ = &residualTables();
    reset();
}

void OscWt::reset() {
    if (phaseMode_ != 1) phase_ = 0.0;
    syncOut_ = 0.0;
    direction_ = 1.0;
    ring_.clear();
    cachedIncrement_ = 0.0;
    bandKey_ = kNoBandKey;
    bandLo_ = bandHi_ = 0;
    bandFraction_ = 0.0f;
    bindTables();
}

// PLS reads two SAW tables; every other wave its own.
void OscWt::bindTables() {
    if (tables_ == nullptr) {
        loTable_ = hiTable_ = nullptr;
        return;
    }
    const int32_t type = wave_ == kWavePulse ? kWaveSaw : wave_;
    loTable_ = tables_->table(type, bandLo_);
    hiTable_ = tables_->table(type, bandHi_);
}

void OscWt::process(const float* in, float* out) {
    out[0] = static_cast<float>(tickInline(in[0], in[1]));
    out[1] = static_cast<float>(syncOut_);
}

void OscWt::setWave(int32_t wave) {
    wave_ = std::clamp<int32_t>(wave, 0, kWaveTypes - 1);
    bindTables();
}
void OscWt::setSyncMode(int32_t mode) { syncMode_ = std::clamp<int32_t>(mode, 0, 2); }
void OscWt::setPhaseMode(int32_t mode) { phaseMode_ = mode == 1 ? 1 : 0; }
void OscWt::setPhase(double phase) { phase_ = std::isfinite(phase) ? frac(phase) : 0.0; }

void OscWt::chooseBands(double increment) {
    cachedIncrement_ = increment;
    double level = 0.0;
    const double magnitude = std::abs(increment);
    if (magnitude > 1e-12 && std::isfinite(magnitude) && tables_ != nullptr) {
        // Quarter-octave index of |increment| x rate above 8.18 Hz, with log2 from the
        // exponent and the top six mantissa bits.
        const auto bits = std::bit_cast<uint64_t>(magnitude);
        // The bands read nothing of the increment but those bits: a pitch that moves within
        // them (the drift and the pitch routes move it nearly every sample) keeps its bands.
        const uint64_t key = bits >> 46;
        if (key == bandKey_) return;
        bandKey_ = key;
        const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        const auto k = static_cast<size_t>((bits >> 46) & 63);
        level = 4.0 * (exponent + mantissaLog2()[k]) + tables_->baseBand;
    } else {
        bandKey_ = kNoBandKey;
    }
    level = std::clamp(level, 0.0, static_cast<double>(kBands - 1));
    bandLo_ = static_cast<int32_t>(level);
    bandHi_ = std::min(bandLo_ + 1, kBands - 1);
    bandFraction_ = static_cast<float>(level - bandLo_);
    bindTables();
}

double OscWt::readTables(double x) const {
    const double pos = x * kTableLength;
    const int32_t i = std::clamp(static_cast<int32_t>(pos), 0, kTableLength - 1);
    const double f = pos - i;
    const float* lo = loTable_;
    double y = lo[i] + (lo[i + 1] - lo[i]) * f;
    if (bandHi_ != bandLo_) {
        const float* hi = hiTable_;
        const double z = hi[i] + (hi[i + 1] - hi[i]) * f;
        y += (z - y) * bandFraction_;
    }
    return y;
}

double OscWt::read(double x) const { return readInline(x); }

OV_FORCE_INLINE double OscWt::readInline(double x) const {
    if (tables_ == nullptr) return 0.0;
    if (wave_ != kWavePulse) return readTables(x);
    // Two saws a pulse width apart: +1 while x < pw, -1 after, band-limited.
    return readTables(frac(x - pw_)) - readTables(x) + (2.0 * pw_ - 1.0);
}

// The sample after next reads its tables about two steps h further on (unless its band, its
// step or a sync moves it): those lines are asked for now, so that read finds them in the cache
// (the tables are megabytes; the lines one phase step apart miss it). A hint only: nothing is
// read or written. Two steps ahead rather than one: between two samples of this core the voice
// runs all its other modules, and the line is asked for a whole sample earlier.
OV_FORCE_INLINE void OscWt::prefetchAhead(double h) const {
    const double x = phase_ + 2.0 * h;
    if (loTable_ == nullptr || !(std::abs(x) < 2.0)) return;
    // The point of x wrapped into the cycle by its low bits (off by one below 0: a hint).
    const auto at = [](double position) {
        return static_cast<size_t>(static_cast<uint32_t>(static_cast<int32_t>(position * kTableLength)) &
                                   (kTableLength - 1));
    };
    size_t i = at(x);
    __builtin_prefetch(loTable_ + i);
    __builtin_prefetch(hiTable_ + i);
    if (wave_ == kWavePulse) {
        i = at(x - pw_);
        __builtin_prefetch(loTable_ + i);
        __builtin_prefetch(hiTable_ + i);
    }
}

double OscWt::tick(double fm, double sync) { return tickInline(fm, sync); }

OV_FORCE_INLINE double OscWt::tickInline(double fm, double sync) {
    syncOut_ = 0.0;
    if (!std::isfinite(fm)) fm = 0.0;
    if (!std::isfinite(sync)) sync = 0.0;
    double inc = (fm * fmDepth_ + 1.0) * frequency_ / sampleRate_;
    if (!std::isfinite(inc)) inc = 0.0;
    const double h = direction_ * inc;
    if (inc != cachedIncrement_) {
        // chooseBands's own first test, inline: a finite step (inc is) whose exponent and top
        // six mantissa bits are those the bands were chosen from keeps them (a chosen key
        // means tables to choose from).
        const double magnitude = std::abs(inc);
        if (magnitude > 1e-12 && std::bit_cast<uint64_t>(magnitude) >> 46 == bandKey_) {
            cachedIncrement_ = inc;
        } else {
            chooseBands(inc);
        }
    }

    if (syncMode_ != 0 && sync > 0.0) {
        // The restart (or reversal) happens at fraction n of this sample's advance, in the
        // interval that ends with the value this sample outputs: its residual goes to n - 1,
        // and the phase runs the rest of the advance from the sync point, so the synced core
        // keeps sub-sample timing.
        const double n = std::min(sync, 1.0);
        const double atSync = frac(phase_ + n * h);
        if (syncMode_ == 1) {
            const double before = read(atSync);
            const double slopeBefore = (read(frac(atSync + 1.0 / kTableLength)) - before) * kTableLength * h;
            const double slopeAfter = (read(1.0 / kTableLength) - read(0.0)) * kTableLength * inc;
            direction_ = 1.0;
            phase_ = frac((1.0 - n) * inc);
            ring_.add(residuals_->stepColumns, read(0.0) - before, std::max(n, 1e-12) - 1.0);
            ring_.add(residuals_->rampColumns, std::clamp(slopeAfter - slopeBefore, -2.5, 2.5), std::max(n, 1e-12) - 1.0);
        } else {
            const double slope = (read(frac(atSync + 1.0 / kTableLength)) - read(atSync)) * kTableLength;
            ring_.add(residuals_->rampColumns, slope * inc * -2.0 * (direction_ > 0.0 ? 1.0 : -1.0), std::max(n, 1e-12) - 1.0);
            direction_ = -direction_;
            phase_ = frac(atSync + direction_ * inc * (1.0 - n));
        }
        return ring_.push(static_cast<float>(read(phase_)));
    }

    const double old = phase_;
    phase_ += h;
    if (phase_ >= 1.0) {
        syncOut_ = h != 0.0 ? (1.0 - old) / h : 0.0;
        phase_ -= 1.0;
    } else if (phase_ < 0.0) {
        syncOut_ = h != 0.0 ? old / -h : 0.0;
        phase_ += 1.0;
    }
    if (!(phase_ >= 0.0 && phase_ < 1.0)) phase_ = std::isfinite(phase_) ? frac(phase_) : 0.0;
    syncOut_ = std::clamp(syncOut_, 0.0, 1.0);
    const double y = readInline(phase_);
    prefetchAhead(h);
    return ring_.push(static_cast<float>(y));
}

}  // namespace ov::wt

/*
 * Makes a cabinet sound larger or smaller by dividing out its filter response at size 1 and
 * applying the response at another ratio. A cascade of biquads and one-poles handles the cabinet's
 * sections, and a comb handles the delayed sound of its other drivers. update sets the target
 * ratio and cabinet; process then glides the ratio, redesigns the cascade at intervals and ramps
 * the coefficients between designs. prepare must come first, since update builds nothing without a
 * rate and comb lines. settledMagnitude works out the same response from the cabinet's description
 * alone, without touching the running state.
 */
#include "fx/cabinet/cab_size_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"
#include "fx/cabinet/cabinet_filter_designs.h"
#include "fx/cabinet/cabinet_sections.h"
#include "fx/cabinet/cabinet_spec.h"

namespace ov {
namespace {

// Zeroing values under 1e-20 keeps decaying filter states out of the slow denormal range, and
// zeroing non-finite ones stops a bad sample from circulating for good.
double cleanSizeState(double v) { return (std::isfinite(v) && std::fabs(v) >= 1e-20) ? v : 0.0; }

// Replaces a divisor at or near zero with a tiny positive one, so that a degenerate design does
// not divide by zero.
double safeDivisor(double v) { return std::fabs(v) <= 1e-300 ? 1e-300 : v; }

// The beaming of a driver of the cabinet's cone seen off-axis, at size ratio r.
double beamingHz(const CabinetSpec& spec, double ratio) {
    // The frequency whose wavelength equals the cone's diameter: a 12 inch cone, 0.3048 m, gives
    // about 1.1 kHz at ratio 1 and half that at ratio 2. The floors keep both divisors above zero.
    return kSpeedOfSound / (std::max(spec.coneIn, 1.0) * kMetresPerInch) / std::max(ratio, 1e-6);
}

const CabinetSpec& specOf(int32_t cabinet) { return kCabinetSpecs[std::clamp(cabinet, 0, kCabinetModelCount - 1)]; }

// Cabinet 0 and any negative index take the hand-voiced sections; the others go through the
// clamped table lookup.
CabinetSections sectionsOf(int32_t cabinet, double ratio) {
    return cabinet <= 0 ? buildVoicedSections(ratio) : buildCabinetSections(specOf(cabinet), ratio, false);
}

// The gain is a separate argument so that a caller can pass it negated and get the inverse of a
// peak or shelf. High-pass and low-pass designs ignore it.
BiquadCoefficients designOf(const CabinetSection& s, double gainDb, double rate) {
    switch (s.type) {
        case SectionType::Highpass:
            return designHighpass(s.freqHz, s.q, rate);
        case SectionType::Lowpass:
            return designLowpass(s.freqHz, s.q, rate);
        case SectionType::LowShelf:
            return designLowShelf(s.freqHz, gainDb, rate);
        default:
            return designPeak(s.freqHz, s.q, gainDb, rate);
    }
}

OnePoleCoefficients onePoleOf(const CabinetSection& s, double rate) {
    return s.type == SectionType::OnePoleHighpass ? designOnePoleHighpass(s.freqHz, rate)
                                                  : designOnePoleLowpass(s.freqHz, rate);
}

// The stability triangle of a second-order section. With a1 = -1.9, a2 = 0.95 passes because 1.9 <
// 1.95, while a2 = 0.89 fails because 1.9 >= 1.89.
bool unstable(float a1, float a2) { return std::fabs(a2) >= 1.0f || std::fabs(a1) >= 1.0f + a2; }

}  // namespace

void CabSizeStage::prepare(double rate) {
    rate_ = rate;
    smoothCoef_ = static_cast<float>(1.0 - std::exp(-1.0 / (rate * 0.004)));
    const int32_t length = combLineLength(rate);
    combIn_.assign(static_cast<size_t>(length), 0.0f);
    combOut_.assign(static_cast<size_t>(length), 0.0f);
    combMask_ = length - 1;
    // A quarter of a second, 12000 samples at 48 kHz, for old filter states to die away once the
    // ratio is back at 1.
    settleLength_ = std::max(64, static_cast<int32_t>(std::lround(0.25 * rate)));
    rebuildCountdown_ = kRampSamples;
    built_ = 1.0f;
    ramp_ = 0;
    // Matches no cabinet index, so a stage that was already active rebuilds its comb and cascade
    // for the new rate on the next update.
    builtFor_ = -1;
    for (Biquad& b : biquad_) b = Biquad{};
    for (OnePole& p : onePole_) p = OnePole{};
    biquads_ = onePoles_ = 0;
    combTaps_ = 0;
    combCurrent_ = OnePole{};
    refB0_ = 1.0f;
    refB1_ = refA1_ = 0.0f;
    settleLeft_ = 0;
    reset();
}

// Clears only the signal memory; coefficients, ramps and the gliding ratio keep their values.
void CabSizeStage::reset() {
    for (Biquad& b : biquad_) b.s1 = b.s2 = 0.0;
    for (OnePole& p : onePole_) p.s = 0.0;
    combCurrent_.s = 0.0;
    refState_ = 0.0;
    std::fill(combIn_.begin(), combIn_.end(), 0.0f);
    std::fill(combOut_.begin(), combOut_.end(), 0.0f);
    combWrite_ = 0;
}

void CabSizeStage::update(float ratio, int32_t cabinet) {
    // A NaN keeps the previous target. The upper limit of 4 is also what combTapsFor assumes when
    // it checks that a delay fits its line.
    if (!std::isnan(ratio)) target_ = std::clamp(ratio, 0.25f, 4.0f);
    if (rate_ <= 0.0 || combIn_.empty()) return;
    // The stage wakes at ratio 1, where each section cancels its own inverse and the comb cancels
    // itself, so switching it on makes no jump. The countdown of 1 lets the next process call
    // rebuild at once.
    if (!active_ && target_ != 1.0f) {
        current_ = 1.0f;
        reset();
        buildDriverComb(std::max(0, cabinet));
        buildScaleCascade(1.0f, true);
        rebuildCountdown_ = 1;
        active_ = true;
    } else if (active_ && builtFor_ != cabinet) {
        // Another cabinet's sections share nothing with the old ones, so they are put in place
        // without a ramp, at the ratio reached so far.
        buildDriverComb(cabinet);
        buildScaleCascade(current_, true);
    }
    refreshRunning();
}

// Skips both the glide and the ramp. An idle stage is left alone, as it has no cascade to move.
void CabSizeStage::snapToTarget() {
    if (!active_) return;
    current_ = target_;
    buildScaleCascade(target_, true);
    refreshRunning();
}

void CabSizeStage::refreshRunning() {
    // Stays true until target, glide, built cascade, ramp and settling time are all done, so a
    // return to ratio 1 is played out in full.
    running_ = active_ && (target_ != 1.0f || current_ != 1.0f || built_ != 1.0f || ramp_ > 0 || settleLeft_ > 0);
}

// current_ can reach the target between two rebuilds; the comparison with built_ covers the wait
// until the cascade catches up.
bool CabSizeStage::moving() const { return running_ && (current_ != target_ || ramp_ > 0 || current_ != built_); }

float CabSizeStage::longestCombDelay() const {
    float d = 0.0f;
    for (int32_t k = 0; k < combTaps_; ++k) d = std::max(d, combDelay_[k]);
    // Delays grow with the ratio, so the larger end of a glide bounds all the values on the way.
    return d * std::max(current_, target_);
}

// Room for 8 ms plus a few spare samples, rounded up to a power of two for masking: about 388
// samples at 48 kHz become 512.
int32_t CabSizeStage::combLineLength(double rate) {
    int32_t length = 64;
    while (length < static_cast<int32_t>(std::ceil(0.008 * rate)) + 4) length <<= 1;
    return length;
}

// Models a microphone on the axis of one driver and finds how much later and weaker each other
// driver arrives. The gain is the ratio of the two distances: a driver spaced as far away as the
// microphone is gives h = 1.414 times that distance and a gain of 0.707.
int32_t CabSizeStage::combTapsFor(int32_t cabinet, double rate, int32_t lineLength, float gains[kMaxCombTaps],
                                  float delays[kMaxCombTaps]) {
    if (cabinet <= 0) return 0;  // the hand-voiced cabinet has no other drivers
    const CabinetSpec& spec = specOf(cabinet);
    if (spec.drivers < 2) return 0;
    const double s = spec.spacingIn * kMetresPerInch;
    // Two neighbours and the diagonal one of a square of four drivers; a pair uses only the first
    // entry.
    const double offsets[3] = {s, s, std::numbers::sqrt2 * s};
    const int32_t others = spec.drivers == 2 ? 1 : 3;
    int32_t taps = 0;
    for (int32_t k = 0; k < others && taps < kMaxCombTaps; ++k) {
        const double h = std::sqrt(offsets[k] * offsets[k] + kMicDistanceM * kMicDistanceM);
        const auto l = static_cast<int32_t>(std::lround((h - kMicDistanceM) / kSpeedOfSound * rate));
        if (l <= 0 || 4 * l >= lineLength - 2) continue;  // must still fit at size 4
        gains[taps] = static_cast<float>(kMicDistanceM / h);
        delays[taps] = static_cast<float>(l);
        ++taps;
    }
    return taps;
}

// Delays and gains belong to the cabinet at size 1 and stay fixed; only the scaling by current_ in
// processComb and the combCurrent_ low-pass follow the ratio. The latter is left an identity here
// until buildScaleCascade designs it.
void CabSizeStage::buildDriverComb(int32_t cabinet) {
    builtFor_ = cabinet;
    std::fill(std::begin(combGain_), std::end(combGain_), 0.0f);
    std::fill(std::begin(combDelay_), std::end(combDelay_), 0.0f);
    combCurrent_ = OnePole{};
    refB0_ = 1.0f;
    refB1_ = refA1_ = 0.0f;
    combTaps_ = combIn_.empty() ? 0
                                : combTapsFor(cabinet, rate_, static_cast<int32_t>(combIn_.size()), combGain_, combDelay_);
    if (combTaps_ > 0) {
        // The reference low-pass stands in for the off-axis beaming baked into the kernel.
        const OnePoleCoefficients ref = designOnePoleLowpass(beamingHz(specOf(cabinet), 1.0), rate_);
        refB0_ = static_cast<float>(ref.b0);
        refB1_ = static_cast<float>(ref.b1);
        refA1_ = static_cast<float>(ref.a1);
    }
}

// Magnitude at w radians per sample once all ramps are over: each section's new response over its
// old one, times the same quotient for the comb. The 1e-12 floors guard frequencies where the old
// response vanishes, such as a high-pass at 0 Hz.
double CabSizeStage::settledMagnitude(int32_t cabinet, float ratio, double rate, double w) {
    const double r = std::clamp(static_cast<double>(ratio), 0.25, 4.0);
    const CabinetSections ref = sectionsOf(cabinet, 1.0);
    const CabinetSections tgt = sectionsOf(cabinet, r);
    double m = 1.0;
    // Sections pair up by index, so both lists must hold the same kinds in the same order.
    for (int32_t k = 0; k < ref.count && k < tgt.count; ++k) {
        const CabinetSection& a = ref.sections[k];
        const CabinetSection& b = tgt.sections[k];
        if (a.type == SectionType::OnePoleHighpass || a.type == SectionType::OnePoleLowpass)
            m *= std::abs(responseAt(onePoleOf(b, rate), w)) / std::max(std::abs(responseAt(onePoleOf(a, rate), w)), 1e-12);
        else
            m *= std::abs(responseAt(designOf(b, b.gainDb, rate), w)) /
                 std::max(std::abs(responseAt(designOf(a, a.gainDb, rate), w)), 1e-12);
    }
    float gains[kMaxCombTaps], delays[kMaxCombTaps];
    const int32_t taps = combTapsFor(cabinet, rate, combLineLength(rate), gains, delays);
    if (taps > 0) {
        const CabinetSpec& spec = specOf(cabinet);
        // The comb at size t: the direct sound plus the other drivers, delayed t times as long and
        // dulled by the beaming low-pass of that size.
        auto comb = [&](double t) {
            std::complex<double> k;
            for (int32_t i = 0; i < taps; ++i) k += static_cast<double>(gains[i]) * std::polar(1.0, -w * delays[i] * t);
            return std::abs(1.0 + responseAt(designOnePoleLowpass(beamingHz(spec, t), rate), w) * k);
        };
        m *= comb(r) / std::max(comb(1.0), 1e-12);
    }
    return m;
}

// Designs the cascade for one ratio into the target coefficients, then jumps to them or sets up a
// ramp. Everything is designed from the section lists again, so errors do not build up over
// successive ratios.
void CabSizeStage::buildScaleCascade(float ratio, bool instant) {
    const int32_t cabinet = std::max(0, builtFor_);
    const CabinetSections ref = sectionsOf(cabinet, 1.0);
    const CabinetSections tgt = sectionsOf(cabinet, ratio);
    int32_t nb = 0, np = 0;
    // Writes targets only; the playing coefficients change in plan or stepRamps. Sections beyond
    // the array's size are dropped.
    auto setBiquad = [&](const BiquadCoefficients& c) {
        if (nb >= kMaxScaleBiquads) return;
        Biquad& b = biquad_[nb++];
        b.t0 = static_cast<float>(c.b0);
        b.t1 = static_cast<float>(c.b1);
        b.t2 = static_cast<float>(c.b2);
        b.ta1 = static_cast<float>(c.a1);
        b.ta2 = static_cast<float>(c.a2);
    };
    for (int32_t k = 0; k < ref.count && k < tgt.count; ++k) {
        const CabinetSection& r = ref.sections[k];
        const CabinetSection& t = tgt.sections[k];
        switch (r.type) {
            case SectionType::Highpass:
            case SectionType::Lowpass: {
                // T / R: both numerators have the shape b0 (1, -/+2, 1).
                const BiquadCoefficients R = designOf(r, r.gainDb, rate_);
                const BiquadCoefficients T = designOf(t, t.gainDb, rate_);
                // The common numerator cancels, leaving R's denominator on top and T's below,
                // scaled by g. One biquad thus does the work of two, and at ratio 1 it has g = 1
                // and equal halves, which passes sound unchanged.
                const double g = T.b0 / safeDivisor(R.b0);
                setBiquad({g, g * R.a1, g * R.a2, T.a1, T.a2});
                break;
            }
            case SectionType::OnePoleHighpass:
            case SectionType::OnePoleLowpass: {
                if (np >= kMaxScaleOnePoles) break;
                const OnePoleCoefficients R = onePoleOf(r, rate_);
                const OnePoleCoefficients T = onePoleOf(t, rate_);
                // The same cancellation for one-poles, whose numerators share one shape as well.
                const double g = T.b0 / safeDivisor(R.b0);
                OnePole& p = onePole_[np++];
                p.t0 = static_cast<float>(g);
                p.t1 = static_cast<float>(g * R.a1);
                p.ta1 = static_cast<float>(T.a1);
                break;
            }
            default:
                // A peak or shelf at the new size, then the exact inverse of the old one.
                setBiquad(designOf(t, t.gainDb, rate_));
                setBiquad(designOf(r, -r.gainDb, rate_));
                break;
        }
    }
    // Stages no longer used become identities.
    for (int32_t k = nb; k < kMaxScaleBiquads; ++k) biquad_[k] = Biquad{};
    for (int32_t k = np; k < kMaxScaleOnePoles; ++k) onePole_[k] = OnePole{};
    // A ramp would blend coefficients of unrelated sections, so a changed count forces the jump.
    if (nb != biquads_ || np != onePoles_) instant = true;  // another cabinet's list
    biquads_ = nb;
    onePoles_ = np;
    if (combTaps_ > 0) {
        const OnePoleCoefficients lp = designOnePoleLowpass(beamingHz(specOf(cabinet), ratio), rate_);
        combCurrent_.t0 = static_cast<float>(lp.b0);
        combCurrent_.t1 = static_cast<float>(lp.b1);
        combCurrent_.ta1 = static_cast<float>(lp.a1);
    }
    // Sets a coefficient to its target, or works out the equal steps that carry it from its
    // present value there in kRampSamples samples.
    auto plan = [instant](float& c, float t, float& d) {
        if (instant) {
            c = t;
            d = 0.0f;
        } else {
            d = (t - c) / kRampSamples;
        }
    };
    for (Biquad& b : biquad_) {
        plan(b.b0, b.t0, b.d0);
        plan(b.b1, b.t1, b.d1);
        plan(b.b2, b.t2, b.d2);
        plan(b.a1, b.ta1, b.da1);
        plan(b.a2, b.ta2, b.da2);
    }
    // The one-poles are named by index here and in stepRamps, so raising kMaxScaleOnePoles means
    // extending both lists.
    for (OnePole* p : {&onePole_[0], &onePole_[1], &combCurrent_}) {
        plan(p->b0, p->t0, p->d0);
        plan(p->b1, p->t1, p->d1);
        plan(p->a1, p->ta1, p->da1);
    }
    ramp_ = instant ? 0 : kRampSamples;
    built_ = ratio;
}

// Needs ramp_ above 0. The last step assigns the targets exactly, which removes the rounding of
// the additions.
void CabSizeStage::stepRamps() {
    const bool last = --ramp_ == 0;
    for (Biquad& b : biquad_) {
        b.b0 += b.d0;
        b.b1 += b.d1;
        b.b2 += b.d2;
        b.a1 += b.da1;
        b.a2 += b.da2;
        // A section that leaves the stable range on the way goes straight to its target. With its
        // steps zeroed, the rest of the ramp no longer moves it.
        if (last || unstable(b.a1, b.a2)) {
            b.b0 = b.t0;
            b.b1 = b.t1;
            b.b2 = b.t2;
            b.a1 = b.ta1;
            b.a2 = b.ta2;
            b.d0 = b.d1 = b.d2 = b.da1 = b.da2 = 0.0f;
        }
    }
    for (OnePole* p : {&onePole_[0], &onePole_[1], &combCurrent_}) {
        p->b0 += p->d0;
        p->b1 += p->d1;
        p->a1 += p->da1;
        if (last || std::fabs(p->a1) >= 1.0f) {
            p->b0 = p->t0;
            p->b1 = p->t1;
            p->a1 = p->ta1;
            p->d0 = p->d1 = p->da1 = 0.0f;
        }
    }
}

// Order per sample: glide the ratio, redesign if due, step the ramp, then filter through biquads,
// one-poles and comb.
float CabSizeStage::process(float x) {
    if (current_ != target_) {
        // Arrives within 1e-6, or where a step no longer moves the float.
        const float next = current_ + (target_ - current_) * smoothCoef_;
        current_ = (next == current_ || std::fabs(target_ - next) < 1e-6f) ? target_ : next;
    }
    // Redesigning is costly, so it happens once per kRampSamples, as long as a ramp lasts: each
    // ramp ends on the sample before the next design may start.
    if (--rebuildCountdown_ <= 0) {
        rebuildCountdown_ = kRampSamples;
        if (current_ != built_) buildScaleCascade(current_, false);
    }
    if (ramp_ > 0) stepRamps();
    float y = x;
    for (int32_t k = 0; k < biquads_; ++k) {
        Biquad& b = biquad_[k];
        const double in = y;
        // Transposed direct form II with states in double, which loses less precision than float
        // when poles lie close to the unit circle.
        const double out = b.b0 * in + b.s1;
        b.s1 = cleanSizeState(b.b1 * in + b.s2 - b.a1 * out);
        b.s2 = cleanSizeState(b.b2 * in - b.a2 * out);
        y = static_cast<float>(out);
    }
    for (int32_t k = 0; k < onePoles_; ++k) {
        OnePole& p = onePole_[k];
        const double in = y;
        const double out = p.b0 * in + p.s;
        p.s = cleanSizeState(p.b1 * in - p.a1 * out);
        y = static_cast<float>(out);
    }
    y = cleanCabinetSample(y);
    if (combTaps_ > 0) y = processComb(y);

    // Only ratio 1 counts as settled, so any other size keeps the stage running. At 1 the filters
    // pass new sound unchanged, and the countdown gives what is left in their states time to fade
    // before running_ drops.
    const bool settled = current_ == 1.0f && target_ == 1.0f && built_ == 1.0f && ramp_ == 0;
    if (!settled) {
        settleLeft_ = settleLength_;
    } else if (settleLeft_ > 0 && --settleLeft_ == 0) {
        running_ = false;
    }
    return y;
}

// Adds the other drivers at the new size, read from past input, and subtracts them at the original
// size, read from past output. That feedback divides the original comb out, so the whole is (1 +
// scaled) / (1 + original).
float CabSizeStage::processComb(float x) {
    // Stored before the reads, because a small ratio can bring a scaled delay below one sample.
    combIn_[static_cast<size_t>(combWrite_)] = x;
    float scaled = 0.0f;
    float original = 0.0f;
    for (int32_t k = 0; k < combTaps_; ++k) {
        // A delay of 20 at ratio 1.33 is 26.6 samples, read as 0.4 of the value 26 back plus 0.6
        // of the one 27 back.
        const float d = combDelay_[k] * current_;
        const auto whole = static_cast<int32_t>(d);
        const float frac = d - static_cast<float>(whole);
        const float a = combIn_[static_cast<size_t>((combWrite_ - whole) & combMask_)];
        const float b = combIn_[static_cast<size_t>((combWrite_ - whole - 1) & combMask_)];
        scaled += combGain_[k] * (a + (b - a) * frac);
        // Whole delays of at least 1, so this never touches the slot at combWrite_, which receives
        // the new output only further down.
        original +=
            combGain_[k] * combOut_[static_cast<size_t>((combWrite_ - static_cast<int32_t>(combDelay_[k])) & combMask_)];
    }
    const double lpScaled = combCurrent_.b0 * static_cast<double>(scaled) + combCurrent_.s;
    combCurrent_.s = cleanSizeState(combCurrent_.b1 * static_cast<double>(scaled) - combCurrent_.a1 * lpScaled);
    const double lpOriginal = refB0_ * static_cast<double>(original) + refState_;
    refState_ = cleanSizeState(refB1_ * static_cast<double>(original) - refA1_ * lpOriginal);
    const float y = cleanCabinetSample(static_cast<float>(x + lpScaled - lpOriginal));
    combOut_[static_cast<size_t>(combWrite_)] = y;
    combWrite_ = (combWrite_ + 1) & combMask_;
    return y;
}

// Uses the coefficients playing now, not the targets, so during a ramp it shows the response of
// that moment.
std::complex<double> CabSizeStage::cascadeResponse(double w) const {
    std::complex<double> h(1.0, 0.0);
    for (int32_t k = 0; k < biquads_; ++k) {
        const Biquad& b = biquad_[k];
        h *= responseAt(BiquadCoefficients{b.b0, b.b1, b.b2, b.a1, b.a2}, w);
    }
    for (int32_t k = 0; k < onePoles_; ++k) {
        const OnePole& p = onePole_[k];
        h *= responseAt(OnePoleCoefficients{p.b0, p.b1, p.a1}, w);
    }
    return h;
}

// One side of the comb at a time: reference gives the original drivers that processComb divides
// out, otherwise those at the present ratio. Without taps both are 1.
std::complex<double> CabSizeStage::driverCombResponse(double w, bool reference) const {
    if (combTaps_ == 0) return {1.0, 0.0};
    const OnePoleCoefficients lp = reference ? OnePoleCoefficients{refB0_, refB1_, refA1_}
                                             : OnePoleCoefficients{combCurrent_.b0, combCurrent_.b1, combCurrent_.a1};
    const double t = reference ? 1.0 : current_;
    std::complex<double> k;
    for (int32_t i = 0; i < combTaps_; ++i) k += static_cast<double>(combGain_[i]) * std::polar(1.0, -w * combDelay_[i] * t);
    return 1.0 + responseAt(lp, w) * k;
}

}  // namespace ov

/*
 * Splits a sample into three bands, pulls loud bands down and quiet ones up around a threshold,
 * and sums them again. process() filters the bands and measures them in dB, follow() turns the
 * levels into a change per band, and the sum applies that change in the same sample. prepare()
 * comes before setTimes(), whose coefficients are worked out from the rate it stores. In silence
 * idleTick() lets the filter tails run out and then moves only the followers, until isQuiet()
 * finds nothing left to move.
 */
#include "fx/comp/multiband_detector.h"

#include <algorithm>
#include <iterator>

#include "dsp/butterworth.h"
#include "fx/comp/comp_gain_cell.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

// The share of the excess that is taken away: of 6 dB over, 5 go and 1 stays.
constexpr float kDownwardSlope = 5.0f / 6.0f;  // 6:1
constexpr float kUpwardSlope = 0.75f;

// A level that is not finite falls to the floor (a silent band), never to 0 dB.
double finiteLevel(double dB) { return std::isfinite(dB) ? dB : dynamics::kFloorDb; }

}  // namespace

MultibandDetector::MultibandDetector() {
    for (Biquad& b : sections_) b.b0 = 1.0;  // pass-through until designed
}

void MultibandDetector::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    setCrossovers(200.0, 2500.0);
    reset();
}

void MultibandDetector::setCrossovers(double f1, double f2) {
    // The two ranges meet at 800 Hz and share this limit, so f1_ can't pass f2_. At a rate of
    // 16000 the limit is 7200, which pulls an f2 of 12000 down to 7200.
    const double limit = 0.45 * sampleRate_;
    f1_ = std::min(std::clamp(f1, 40.0, 800.0), limit);
    f2_ = std::min(std::clamp(f2, 800.0, 12000.0), limit);
    for (Section s : {kLowA, kLowB}) designButterworthLowpass(sections_[s], f1_, sampleRate_);
    for (Section s : {kRestA, kRestB}) designButterworthHighpass(sections_[s], f1_, sampleRate_);
    for (Section s : {kMidA, kMidB}) designButterworthLowpass(sections_[s], f2_, sampleRate_);
    for (Section s : {kHighA, kHighB}) designButterworthHighpass(sections_[s], f2_, sampleRate_);
    designButterworthAllpass(sections_[kAllPass], f2_, sampleRate_);
}

void MultibandDetector::setTimes(double attackMs, double releaseMs, int32_t model) {
    model_ = dynamics::character(model);
    attack_ = dynamics::coefficient(std::clamp(attackMs * dynamics::attackScale(model_), 0.1, 200.0), sampleRate_);
    release_ = dynamics::coefficient(std::clamp(releaseMs, 5.0, 2000.0), sampleRate_);
}

void MultibandDetector::follow(const double levels[kBands]) {
    const bool opto = model_ == dynamics::kOpto;
    const float knee = dynamics::kneeWidthDb(model_);
    for (int32_t b = 0; b < kBands; ++b) {
        double& level = levelDb_[b];
        dynamics::followEnvelope(level, slowDb_[b], levels[b], attack_, release_, opto);
        // Both followers are cleaned because the next sample's step starts from them, and a bad
        // value would stay.
        level = finiteLevel(level);
        slowDb_[b] = finiteLevel(slowDb_[b]);
        // Where neither difference is positive the change stays 0. The upper one is tested first,
        // so a band gets a cut or a lift, not both.
        const auto above = static_cast<float>(level - (thresholdDb_ - kDownwardOffsetDb));
        const auto below = static_cast<float>((thresholdDb_ - kUpwardOffsetDb) - level);
        float change = 0.0f;
        if (above > 0.0f) change = -dynamics::kneeCurveDb(above, knee, kDownwardSlope);
        else if (below > 0.0f) change = std::min(dynamics::kneeCurveDb(below, knee, kUpwardSlope), kMaxUpwardDb);
        changeDb_[b] = change * depth_;
    }
}

float MultibandDetector::process(float x) {
    Biquad* s = sections_;
    double low = s[kLowB].process(s[kLowA].process(x));
    const double rest = s[kRestB].process(s[kRestA].process(x));
    const double mid = s[kMidB].process(s[kMidA].process(rest));
    const double high = s[kHighB].process(s[kHighA].process(rest));
    // The other two bands went through the f2_ split, which turns their phase. The all-pass gives
    // the low band the same turn, so that bands at equal gain add up without a notch.
    low = s[kAllPass].process(low);
    const double band[kBands] = {low, mid, high};
    double levels[kBands];
    for (int32_t b = 0; b < kBands; ++b) levels[b] = dynamics::levelDb(static_cast<float>(std::fabs(band[b])));
    follow(levels);
    double y = 0.0;
    for (int32_t b = 0; b < kBands; ++b) y += band[b] * dynamics::dbToGain(userGainDb_[b] + changeDb_[b]);
    return static_cast<float>(y);
}

void MultibandDetector::idleTick() {
    for (const Biquad& b : sections_) {
        if (b.z1 != 0.0 || b.z2 != 0.0) {
            process(0.0f);
            return;
        }
    }
    const double floor[kBands] = {dynamics::kFloorDb, dynamics::kFloorDb, dynamics::kFloorDb};
    follow(floor);
}

bool MultibandDetector::isQuiet() const {
    for (const Biquad& b : sections_)
        if (b.z1 != 0.0 || b.z2 != 0.0) return false;
    const bool opto = model_ == dynamics::kOpto;
    for (int32_t b = 0; b < kBands; ++b) {
        double level = levelDb_[b];
        double slow = slowDb_[b];
        // One step towards the floor is tried on copies: if nothing moves, the followers have
        // settled.
        dynamics::followEnvelope(level, slow, double(dynamics::kFloorDb), attack_, release_, opto);
        if (level != levelDb_[b] || slow != slowDb_[b]) return false;
    }
    return true;
}

void MultibandDetector::reset() {
    for (Biquad& b : sections_) b.reset();
    std::fill(std::begin(levelDb_), std::end(levelDb_), kRestLevelDb);
    std::fill(std::begin(slowDb_), std::end(slowDb_), kRestLevelDb);
    std::fill(std::begin(changeDb_), std::end(changeDb_), 0.0f);
}

float MultibandDetector::maxLevelDb() const {
    return static_cast<float>(*std::max_element(std::begin(levelDb_), std::end(levelDb_)));
}

float MultibandDetector::maxReductionDb() const {
    // Lifts don't count: changes of +4, -3 and 0 give -3, while +4, +1 and +2 give 0.
    return std::min(0.0f, *std::min_element(std::begin(changeDb_), std::end(changeDb_)));
}

}  // namespace ov

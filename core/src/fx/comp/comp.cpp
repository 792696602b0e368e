/*
 * Compresses a mono or stereo signal, then optionally saturates it, makes up the lost level and
 * mixes the dry signal back in. One cell serves the whole band, or in multiband mode one detector
 * per channel returns the compressed sample itself. The fast path applies only the gain, the fixed
 * makeup and the mix; the full path adds saturation and the automatic makeup. prepare() gives the
 * parts their rate and must come before audio, and idleTick() lets them run down on silence.
 */
#include "fx/comp/comp.h"

#include <algorithm>
#include <cmath>

#include "fx/adopt_setting.h"

namespace ov {
namespace {

float finiteInput(float x) { return std::isfinite(x) ? x : 0.0f; }

// The detectors' own threshold: 0.4 of the compressor's, within -24..0 dB.
float detectorThreshold(float thresholdDb) { return std::clamp(0.4f * thresholdDb, -24.0f, 0.0f); }

}  // namespace

// Hands the stored defaults to the parts: the setters return early when adoptSetting() is false,
// so they would not correct a part that started from another value. The times wait for prepare(),
// as they need the rate.
Comp::Comp() {
    cell_.setModel(model_);
    cell_.setThreshold(thresholdDb_);
    cell_.setRatio(ratio_);
    for (MultibandDetector& d : detectors_) {
        d.setThreshold(detectorThreshold(thresholdDb_));
        d.setDepth(depth_);
    }
}

void Comp::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    for (MultibandDetector& d : detectors_) d.prepare(sampleRate_);
    saturation_.prepare(sampleRate_);
    reset();
    updateTimes();
    for (MultibandDetector& d : detectors_) d.setThreshold(detectorThreshold(thresholdDb_));
}

void Comp::reset() {
    cell_.reset();
    for (MultibandDetector& d : detectors_) d.reset();
    saturation_.reset();
    makeup_.reset();
}

// --- Settings --------------------------------------------------------------------------------

void Comp::updateTimes() {
    cell_.setModel(model_);
    cell_.setTimes(attackMs_, releaseMs_, sampleRate_);
    for (MultibandDetector& d : detectors_) d.setTimes(attackMs_, releaseMs_, model_);
    makeup_.setTimes(releaseMs_, sampleRate_);
    ++timeUpdates_;
}

void Comp::setThreshold(float dB) {
    if (!adoptSetting(thresholdDb_, dB, -60.0f, 0.0f)) return;
    cell_.setThreshold(thresholdDb_);
    for (MultibandDetector& d : detectors_) d.setThreshold(detectorThreshold(thresholdDb_));
}

void Comp::setAttack(float ms) {
    if (adoptSetting(attackMs_, ms, 0.05f, 100.0f)) updateTimes();
}

void Comp::setRelease(float ms) {
    if (adoptSetting(releaseMs_, ms, 5.0f, 2000.0f)) updateTimes();
}

void Comp::setMultibandDepth(float depth) {
    if (!adoptSetting(depth_, depth, 0.0f, 1.0f)) return;
    for (MultibandDetector& d : detectors_) d.setDepth(depth_);
}

void Comp::setBandGain(int32_t band, float dB) {
    // NaN is refused here because std::clamp would let it through; infinities end at -24 or 24 dB.
    if (band < 0 || band >= MultibandDetector::kBands || std::isnan(dB)) return;
    for (MultibandDetector& d : detectors_) d.setBandGain(band, std::clamp(dB, -24.0f, 24.0f));
}

void Comp::setSettings(const CompSettings& s) {
    off_ = s.bypassed;
    const int32_t model = dynamics::character(s.model);
    // Changes of model, attack and release are gathered so that updateTimes() runs once for all
    // three; going through setAttack() and setRelease() could repeat it.
    bool times = model != model_;
    model_ = model;
    times |= adoptSetting(attackMs_, s.attack, 0.05f, 100.0f);
    times |= adoptSetting(releaseMs_, s.release, 5.0f, 2000.0f);
    if (times) updateTimes();
    setThreshold(s.thresholdDb);
    if (adoptSetting(ratio_, s.ratio, 1.0f, 20.0f)) cell_.setRatio(ratio_);
    // The two describe one gain and are taken as a pair: the single-band fast path adds makeupDb_,
    // the other paths multiply by makeupGain_. 6 dB goes with about 1.995.
    if (std::isfinite(s.makeupDb) && std::isfinite(s.makeupGain)) {
        makeupDb_ = s.makeupDb;
        makeupGain_ = s.makeupGain;
    }
    adoptSetting(mix_, s.mix, 0.0f, 1.0f);
    multiband_ = s.multiband;
    setMultibandDepth(s.multibandDepth);
    for (int32_t b = 0; b < MultibandDetector::kBands; ++b) setBandGain(b, s.bandGainDb[b]);
    if (!std::isnan(s.sat)) saturation_.setAmount(std::clamp(s.sat, 0.0f, 1.0f), s.satDrive, s.satNormalisation);
    autoMakeup_ = s.autoMakeup;
}

// --- Processing ------------------------------------------------------------------------------

float Comp::singleBandGainDb(float magnitude) {
    // Moves the cell on by one sample, so call it once per frame; a second call would speed up
    // attack and release.
    cell_.process(dynamics::levelDb(magnitude));
    return cell_.appliedDb(depth_);
}

float Comp::processMono(float x) {
    if (off_) return x;
    x = finiteInput(x);
    if (fastPath()) {
        if (multiband_) return CompSaturation::mix(x, detectors_[0].process(x) * makeupGain_, mix_);
        // Summed in dB, so one conversion covers both: -6 dB of gain and 4 dB of makeup give -2
        // dB, a factor of 0.794.
        return CompSaturation::mix(x, dynamics::dbToGain(singleBandGainDb(std::fabs(x)) + makeupDb_) * x, mix_);
    }
    const float b = multiband_ ? detectors_[0].process(x) : dynamics::dbToGain(singleBandGainDb(std::fabs(x))) * x;
    const float c = saturation_.saturate(0, b);
    // On this path the follower is updated with automatic makeup off as well, so it is current
    // when that is switched on.
    const float g = makeup_.update(x * x, c * c, std::fabs(x), std::fabs(c));
    const float y = (autoMakeup_ ? g : 1.0f) * makeupGain_ * c;
    float dry = x;
    if (saturation_.active()) {
        dry = saturation_.delayDry(0, x);
        saturation_.advance();
    }
    return CompSaturation::mix(dry, y, mix_);
}

void Comp::processStereo(float& l, float& r) {
    if (off_) return;
    l = finiteInput(l);
    r = finiteInput(r);
    float bL = 0.0f, bR = 0.0f;
    float reductionDb = 0.0f;
    if (multiband_) {
        bL = detectors_[0].process(l);
        bR = detectors_[1].process(r);
    } else {
        // The louder side sets one gain for both, which keeps the stereo image: 0.5 and 0.1 are
        // both turned down as 0.5 asks. Multiband has a detector per side instead.
        reductionDb = singleBandGainDb(std::max(std::fabs(l), std::fabs(r)));
    }
    if (fastPath()) {
        if (multiband_) {
            l = CompSaturation::mix(l, bL * makeupGain_, mix_);
            r = CompSaturation::mix(r, bR * makeupGain_, mix_);
        } else {
            const float g = dynamics::dbToGain(reductionDb + makeupDb_);
            l = CompSaturation::mix(l, g * l, mix_);
            r = CompSaturation::mix(r, g * r, mix_);
        }
        return;
    }
    if (!multiband_) {
        const float g = dynamics::dbToGain(reductionDb);
        bL = g * l;
        bR = g * r;
    }
    const float cL = saturation_.saturate(0, bL);
    const float cR = saturation_.saturate(1, bR);
    // Mean power and the larger peak of the two sides yield a single makeup gain, so it does not
    // shift the balance either.
    const float m = makeup_.update(0.5f * (l * l + r * r), 0.5f * (cL * cL + cR * cR),
                                   std::max(std::fabs(l), std::fabs(r)), std::max(std::fabs(cL), std::fabs(cR)));
    const float g = (autoMakeup_ ? m : 1.0f) * makeupGain_;
    float dryL = l, dryR = r;
    // advance() takes no channel, so it comes once per frame, after both sides have been through
    // saturate() and delayDry().
    if (saturation_.active()) {
        dryL = saturation_.delayDry(0, l);
        dryR = saturation_.delayDry(1, r);
        saturation_.advance();
    }
    l = CompSaturation::mix(dryL, g * cL, mix_);
    r = CompSaturation::mix(dryR, g * cR, mix_);
}

bool Comp::settled(bool stereo) const {
    if (!multiband_) return cell_.settled();
    return detectors_[0].isQuiet() && (!stereo || detectors_[1].isQuiet());
}

void Comp::idleTick(bool stereo) {
    if (off_ || settled(stereo)) return;
    if (!multiband_) {
        cell_.settle();
    } else {
        const int32_t channels = stereo ? 2 : 1;
        for (int32_t ch = 0; ch < channels; ++ch) {
            if (!saturation_.active()) {
                detectors_[ch].idleTick();
            } else {
                const float out = detectors_[ch].process(0.0f);
                // The result is dropped: a remaining tail goes through the saturator only to carry
                // its state on.
                if (out != 0.0f) saturation_.saturate(ch, out);
            }
        }
    }
    if (saturation_.active()) saturation_.idleStep();
}

// --- Meter readings --------------------------------------------------------------------------

float Comp::appliedGainReductionDb() const {
    if (off_) return 0.0f;
    return multiband_ ? detectors_[0].maxReductionDb() : cell_.appliedDb(depth_);
}

float Comp::takeDetectorLevelDb() {
    // Taken in multiband mode too, so a peak left from single-band use does not show up after
    // switching back.
    const float peak = cell_.takeInputPeakDb();
    return multiband_ ? detectors_[0].maxLevelDb() : peak;
}

float Comp::maxBandReductionDb() const { return multiband_ && !off_ ? detectors_[0].maxReductionDb() : 0.0f; }

}  // namespace ov

#pragma once
// ov::Comp: the chain's compressor (slot type 3), one instance, run mono or as a stereo pair.
//
//   single band  one gain computer (fx/comp/comp_gain_cell.h) in a VCA, OPTO or FET character,
//                linked on a pair (level of the louder channel); its reduction is scaled by
//                the depth (comp_mb_depth, default 0.6: at 0 only the make-up remains)
//   multiband    one ov::MultibandDetector per channel (not linked): loud bands pushed down,
//                quiet ones lifted (fx/comp/multiband_detector.h)
//   then         the optional saturator (fx/comp/comp_saturation.h), the automatic make-up with
//                its peak guard (fx/comp/comp_auto_makeup.h), the make-up gain and the dry/wet mix
// Without saturation and automatic make-up a fast path applies gain and make-up in one
// multiply. With saturation the dry part of the mix is delayed 26 samples, like the saturator.
//
// Settings (the parameter pull's record, on every pull and again after global modulation):
// threshold -60..0 dB (the detectors get clamp(0.4 x threshold, -24, 0)), ratio 1..20, attack
// 0.05..100 ms, release 5..2000 ms, make-up dB and gain, mix 0..1, depth 0..1, band gains
// -24..24 dB, saturation 0..1; each clamped, a NaN keeps the value held, and only a value that
// moved recomputes anything. A non-finite input sample is taken as silence and the state is
// guarded, so the compressor never latches on a NaN. Nothing allocates after construction.
#include <cstdint>

#include "fx/comp/comp_auto_makeup.h"
#include "fx/comp/comp_gain_cell.h"
#include "fx/comp/comp_saturation.h"
#include "fx/comp/multiband_detector.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

class Comp {
public:
    Comp();

    // Rate (48000 when not above 0 or not finite), detectors, saturators, reset, times.
    void prepare(double sampleRate);
    // Gain reduction, followers, detectors, saturators, dry rings and make-up to rest.
    void reset();

    float processMono(float x);
    void processStereo(float& l, float& r);
    // While the chain sleeps: the reduction and detectors settle (nothing when off).
    void idleTickMono() { idleTick(false); }
    void idleTickStereo() { idleTick(true); }
    // True when the idle tick of that width changes nothing (off, or settled).
    bool idleSettled(bool stereo) const { return off_ || settled(stereo); }

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings ------------------------------------------------------------------------
    void setSettings(const CompSettings& s);
    void setThreshold(float dB);
    void setAttack(float ms);
    void setRelease(float ms);
    void setMultibandDepth(float depth);
    void setBandGain(int32_t band, float dB);
    // Attack and release coefficients of the gain cell, the detectors and the make-up.
    void updateTimes();

    int32_t model() const { return model_; }
    float thresholdDb() const { return thresholdDb_; }
    float ratio() const { return ratio_; }
    float attackMs() const { return attackMs_; }
    float releaseMs() const { return releaseMs_; }
    float makeupDb() const { return makeupDb_; }
    float mix() const { return mix_; }
    float depth() const { return depth_; }
    bool multiband() const { return multiband_; }
    bool autoMakeup() const { return autoMakeup_; }
    uint32_t timeUpdates() const { return timeUpdates_; }

    // --- State ---------------------------------------------------------------------------
    const CompGainCell& gainCell() const { return cell_; }
    const MultibandDetector& detector(int32_t ch) const { return detectors_[ch]; }
    const CompAutoMakeup& makeup() const { return makeup_; }
    const CompSaturation& saturation() const { return saturation_; }
    // Settled for the idle ticks: |reduction| <= 0.001 dB, or (multiband) the detectors quiet.
    bool settled(bool stereo) const;

    // --- Meter readings ------------------------------------------------------------------
    // Applied reduction in dB (0 or below; 0 while off): single band the cell's reduction
    // times the depth, multiband the most negative of 0 and the left detector's band changes.
    float appliedGainReductionDb() const;
    // Single band: the highest input level since the last read (-140 dB floor; starts again
    // at the floor). Multiband: the left detector's highest band level.
    float takeDetectorLevelDb();
    // Multiband: the most negative of 0 and the left detector's band changes; single band: 0.
    float maxBandReductionDb() const;

private:
    bool fastPath() const { return !saturation_.active() && !autoMakeup_; }
    // The single band's gain (dB) for one sample at the given magnitude.
    float singleBandGainDb(float magnitude);
    void idleTick(bool stereo);

    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    int32_t model_ = dynamics::kVca;
    float thresholdDb_ = 0.0f;
    float ratio_ = 1.0f;
    float attackMs_ = 10.0f;
    float releaseMs_ = 100.0f;
    float makeupDb_ = 0.0f;
    float makeupGain_ = 1.0f;
    float mix_ = 1.0f;
    float depth_ = 0.6f;
    bool multiband_ = false;
    bool autoMakeup_ = true;
    uint32_t timeUpdates_ = 0;
    CompGainCell cell_;
    MultibandDetector detectors_[2];
    CompAutoMakeup makeup_;
    CompSaturation saturation_;
};

}  // namespace ov

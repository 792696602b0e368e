#pragma once
// ov::Fat: the chain's fattening stage (slot type 6), one instance with its left/right state
// inside; the chain calls the mono step (channel 0) or processStereo for a pair.
//
// Four modes share one chain of stages:
//   input    the part above 25 Hz, times the drive gain 10^(drive^1.5 x 1.5) (+30 dB at 1); with
//            colour, a +-6 dB tilt around 1 kHz before the curve and its inverse after it
//   curve    TAPE   pre-emphasis (+8 dB above 3.5 kHz), a hysteresis follower, the soft curve,
//                   de-emphasis, DC blocker and a drive-dependent low-pass (18 kHz at drive 0)
//            TUBE   the soft curve with an even-order term (shape) and a DC blocker
//            IRON   the core's fold with the bass below 150 Hz (shape) pushing it, and its
//                   +2 dB resonance at 45 Hz
//            SQUASH a level squasher (down above -1 dB, up below -24 dB with density) around a
//                   clipper run at twice the rate while `oversample` is set (31 samples of
//                   latency on both dry and wet), with a peaking colour between 800 and 6000 Hz
//   dynamics the automatic gain (+-30 dB, the driven input's power against the curve's), the
//            density compressor (other modes), the transient shaper (+-9 dB on the part above
//            100 Hz) and the low body resonance (45, 60 or 80 Hz by mode)
//   output   equal-power dry/wet mix, the automatic gain, the output gain (exactly 1 at 0 dB)
// At drive 0 nothing is saturated or split; density, transient and body still act.
//
// Settings: the pull's record on every pull and after global modulation (setSettings); each
// value clamped, a NaN keeps the value held; a mode change (modeChanges) and a change of
// `oversample` clear the oversampler and look-ahead histories; an automatic-gain switch
// (autoGainRestarts) restarts the gain at 1. A non-finite input sample is taken as silence;
// states cleaned; nothing allocates after construction.
#include <cstdint>

#include "dsp/biquad.h"
#include "fx/fat/fat_dynamics.h"
#include "fx/fat/fat_filters.h"
#include "fx/fat/squash_clipper.h"
#include "fx/first_order_section.h"
#include "fx/fx_pull_settings.h"

namespace ov {

// The fat stage's readings of a meter period.
struct FatMeterReading {
    float gainChangeDb;     // the largest reduction, else the largest lift
    float drivePeak;        // linear, at the drive stage
    float transientGainDb;  // the transient gain with the larger magnitude
    float outputPeak;       // linear
};

class Fat {
public:
    static constexpr int32_t kTape = 0, kTube = 1, kIron = 2, kSquash = 3;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kSquashLatency = SquashClipper::kLatency;

    void prepare(double sampleRate);
    void reset();

    // The mono step on one channel's state (the chain passes channel 0).
    float processChannel(int32_t channel, float x);
    void processStereo(float& l, float& r);
    // While the chain sleeps: the detectors, the automatic gain and the body settle.
    void idleTick();
    // True when idleTick changes nothing (off, or everything it moves at rest).
    bool idleSettled() const {
        return off_ || (level_.envelope() <= 1e-9 && transient_.quiet() && autoGain_.gain() == 1.0 &&
                        bodyState_[0] == 0.0 && bodyState_[1] == 0.0);
    }

    // --- Settings ------------------------------------------------------------------------
    void setSettings(const FatSettings& s);
    void setMode(int32_t mode);
    void setDrive(float drive);
    void setColor(float color);
    void setShape(float shape) { adoptSetting01(shape_, shape); }
    void setDensity(float density) { adoptSetting01(density_, density); }
    void setBody(float body) { adoptSetting01(body_, body); }
    void setTransient(float transient);
    void setMix(float mix);
    void setOutput(float dB);
    void setAutoGain(bool on);
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    // SQUASH clips at twice the rate only while this is set; the render-mode step sets it
    // whenever the effective quality tier is above ECO and clears the histories when it changes.
    bool oversample() const { return oversample_; }
    void setOversample(bool on) { oversample_ = on; }
    // Clears the 2x oversampler and look-ahead histories (both channels).
    void resetOversampling();

    // --- Readings ------------------------------------------------------------------------
    // The samples SQUASH delays both paths by now: 31 while it oversamples a driven input.
    int32_t latency() const { return squashDelays() ? kSquashLatency : 0; }
    FatMeterReading takeMeterReading();
    double sampleRate() const { return sampleRate_; }
    int32_t mode() const { return mode_; }
    float driveGain() const { return static_cast<float>(driveGain_); }
    double autoGain() const { return autoGain_.gain(); }
    double transientGain() const { return transient_.gain(); }
    float outputGain() const { return outGain_; }

private:
    template <int32_t N>
    void run(float* x, const int32_t* channels);
    double saturate(int32_t c, double v);
    bool squashDelays() const { return mode_ == kSquash && oversample_ && driveGain_ != 1.0; }
    static void adoptSetting01(float& held, float v);
    void updateDrive();
    void updateColor();
    void updateMode();

    double sampleRate_ = 48000.0;
    bool off_ = true;
    int32_t mode_ = kTape;
    float drive_ = 0.35f;
    float color_ = 0.0f;
    float shape_ = 0.5f;
    float density_ = 0.3f;
    float transientAmount_ = 0.0f;
    float body_ = 0.2f;
    float mix_ = 1.0f;
    double dryGain_ = 0.0, wetGain_ = 1.0;
    float outDb_ = 0.0f;
    float outGain_ = 1.0f;
    bool autoGainOn_ = true;
    bool oversample_ = true;
    uint32_t modeChanges_ = 0;
    uint32_t autoGainRestarts_ = 0;

    double driveGain_ = 1.0;
    double driveLowpassCoef_ = 1.0;
    double c25_ = 0.0, c150_ = 0.0, c100_ = 0.0;
    double bodyCoef_ = 0.0, bodyLimit_ = 0.0;

    // Per channel.
    double split_[kChannels] = {};
    FirstOrderSection preTilt_[kChannels], postTilt_[kChannels];
    FirstOrderSection emphasis_[kChannels], deEmphasis_[kChannels];
    FatDcBlocker dcBlock_[kChannels];
    double ironBass_[kChannels] = {};
    Biquad ironResonance_[kChannels];
    Biquad squashColour_[kChannels];
    double hysteresis_[kChannels] = {};
    double driveLowpass_[kChannels] = {};
    SquashClipper clipper_[kChannels];
    double bodyState_[kChannels] = {};
    double transientLow_[kChannels] = {};
    float dryRing_[kChannels][kSquashLatency] = {};
    int32_t ringIndex_ = 0;

    FatLevelDetector level_;
    TransientTracker transient_;
    FatAutoGain autoGain_;
    float drivePeak_ = 0.0f;
    float outputPeak_ = 0.0f;
};

}  // namespace ov

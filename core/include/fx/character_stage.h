#pragma once
// ov::CharacterStage: the always-present tone stage of one effect bus (two per chain, bus A and
// bus B, both given the same settings). At the bus input it adds "air" (two first-order high
// shelves plus a push-pull even-harmonic exciter on the band above 3400 Hz) and "saturation"
// (a 4x oversampled soft clipper); at the output of the stereo entries it adds high-band width.
//
// Settings, each clamped to 0..1:
//   air     character_air: shelves at 2500 Hz and 10000 Hz, each 10^(air x 10/40) at the top
//           (about +10 dB together at air 1), exciter blend 0.15 x air
//   warmth  character_warmth ("Saturation"): the saturator's threshold falls from 2.0 (w = 0) to
//           0.09 (w = 1); its output gain keeps the RMS of a 0.37 sine
//   width   character_width: L += s, R -= s with s = width x (all-passed, 1100 Hz high-passed mid)
// Every setting at 0 removes its stage from the path: air 0 and warmth 0 pass the input bit for
// bit; width 0 leaves the pair untouched. Corner frequencies are limited to 0.45 x rate.
//
// Each channel also carries a second saturator configured exactly like the input one: the
// output saturator that the engine's output stage runs per channel when warmth is not 0.
//
// Cost per channel and sample: two compares with everything at 0; with air, two shapers at 4x
// (each two 2x stages up and down) and five first- or second-order sections; with warmth, the
// saturator at 4x. The shapers and saturators allocate their stage blocks at construction;
// nothing allocates afterwards.
#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/oversampling_saturator.h"
#include "fx/first_order_section.h"
#include "modules/shaper.h"

namespace ov {

class CharacterStage {
public:
    static constexpr double kAirLowHz = 2500.0;
    static constexpr double kAirHighHz = 10000.0;
    static constexpr double kEmphasisHz = 9000.0;
    static constexpr double kExciterBandHz = 3400.0;
    static constexpr double kWidthBandHz = 1100.0;
    static constexpr int32_t kAllPassCount = 6;
    // The amplitude whose sine RMS the saturation keeps.
    static constexpr float kCompensationAmplitude = 0.37f;

    struct Channel {
        FirstOrderSection airShelf1;
        FirstOrderSection airShelf2;
        FirstOrderSection emphasis;
        Biquad highpass1;  // isolates the band that feeds the shapers
        Biquad highpass2;  // filters the shapers' even-order sum
        Shaper push;       // driven with +c
        Shaper pull;       // driven with -c
        OversamplingSaturator saturator;
        OversamplingSaturator outputSaturator;

        // The input stage: returns the output and writes the value after the air stage (the
        // meter value) to meterValue.
        float process(const CharacterStage& stage, float x, float& meterValue);
        // The air stage around the shapers: the shelves (their output to shelved) and the band
        // that drives the shapers (returned); then the shapers' even part added back to shelved.
        float airFront(float x, double& shelved);
        float airBack(const CharacterStage& stage, double shelved, float pushed, float pulled);
        void reset();
    };

    struct AllPass {
        double c = 0.0;
        double x1 = 0.0;
        double y1 = 0.0;
    };

    CharacterStage();

    // Stores the rate (48000 when not above 0 or not finite), designs every section, prepares the
    // shapers and saturators, applies the current air and warmth, then reset().
    void prepare(double sampleRate);
    // Clears all filter, shaper and saturator states; settings and coefficients stay.
    void reset();

    // Clamp to 0..1 (NaN reads 0). Air and warmth re-derive their coefficients only on a change.
    void setAir(float air);
    void setWarmth(float warmth);
    void setWidth(float width);

    // Recompute the air shelves and blend, or the saturators' settings, from the stored values.
    void updateAir();
    void updateSaturation();

    // The bus input: the left channel for mono, both channels for a pair (in place).
    float processMono(float x);
    // processMono over n samples, x[k] into y[k].
    void processMonoRun(const float* x, float* y, int32_t n);
    void processStereo(float& l, float& r);
    // The width stage on a pair, in place (nothing at width 0).
    void applyWidth(float& l, float& r) {
        if (width_ != 0.0f) widen(l, r);
    }

    // True when a 0 passes through unchanged and leaves nothing behind: no air, warmth or width.
    bool passesSilenceAsIs() const { return air_ == 0.0f && warmth_ == 0.0f && width_ == 0.0f; }
    // n samples of 0 through a stage that passes silence as is: only its counts move.
    void countSilence(uint64_t n) {
        inCount_ += n;
        outCount_ += n;
    }

    // The stage's peaks before (after the air stage) and after it since the last call; clears.
    void takePeaks(float& inPeak, float& outPeak);

    float air() const { return air_; }
    float warmth() const { return warmth_; }
    float width() const { return width_; }
    float exciterBlend() const { return blend_; }
    double sampleRate() const { return sampleRate_; }
    Channel& channel(int32_t c) { return channels_[c]; }
    const Channel& channel(int32_t c) const { return channels_[c]; }
    // The output saturator of channel 0 (left or mono) or 1 (right), run by the output stage.
    OversamplingSaturator& outputSaturator(int32_t c) { return channels_[c].outputSaturator; }
    float inputPeak() const { return inPeak_; }
    float outputPeak() const { return outPeak_; }
    uint64_t inputCount() const { return inCount_; }
    uint64_t outputCount() const { return outCount_; }

private:
    // The input stage of both channels of a pair (air or warmth on).
    void processPair(float& l, float& r, float& meterL, float& meterR);
    // applyWidth at a width other than 0.
    void widen(float& l, float& r);
    void configureSaturator(OversamplingSaturator& s) const;

    float inPeak_ = 0.0f;
    uint64_t inCount_ = 0;
    float outPeak_ = 0.0f;
    uint64_t outCount_ = 0;
    double sampleRate_ = 48000.0;
    float air_ = 0.0f;
    float warmth_ = 0.0f;
    float width_ = 0.0f;
    float blend_ = 0.0f;
    Channel channels_[2];
    Biquad widthHighpass_;
    AllPass allPass_[kAllPassCount];
};

}  // namespace ov

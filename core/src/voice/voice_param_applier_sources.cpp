// ov::VoiceParamApplier: noise, feedback and external level, the mixer's character, Shape 1
// and Shape 2, the ring modulator and the spare source.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

constexpr int32_t kFeedbackChannel = 5;
constexpr int32_t kExtChannel = 6;
constexpr int32_t kSpareChannel = 7;

float sourceClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Shaper curve choice: 0 TUBE, 1 TAPE, 2 DIODE, anything else FOLD.
int32_t shaperCurve(int32_t m) { return m >= 0 && m <= 2 ? m : 3; }

}  // namespace

void VoiceParamApplier::applyNoiseAndFeedback(Voice& v) const {
    int32_t type = rnd(read(ix_.pNoiseType_));
    if (type < 0 || type > 2) type = 3;
    v.noise_.setType(type);
    const float noise = read(ix_.pNoiseLevel_);
    v.bases_.noiseLevel = noise;
    v.noise_.setLevel(sourceClamped(noise, 0.0f, 1.0f));

    v.bases_.mixerLevel[kFeedbackChannel] = in_.feedback;
    v.mixer_.setLevel(kFeedbackChannel, sourceClamped(in_.feedback, 0.0f, 1.0f));
    v.updateFeedbackGain();
    v.tick_.feedbackCurve = in_.feedbackSat;
    v.updateFeedbackGain();

    v.bases_.mixerLevel[kExtChannel] = in_.extLevel;
    v.mixer_.setLevel(kExtChannel, sourceClamped(in_.extLevel, 0.0f, 1.0f));
}

void VoiceParamApplier::applyShape1(Voice& v) const {
    v.shaper1_.setCurve(shaperCurve(in_.shapeCurve));
    v.bases_.shaperDrive[0] = in_.shapeDrive;
    v.shaper1_.setDrive(sourceClamped(in_.shapeDrive, 1.0f, 100.0f));
    v.bases_.shaperMix[0] = in_.shapeMix;
    v.shaper1_.setMix(sourceClamped(in_.shapeMix, 0.0f, 1.0f));
}

void VoiceParamApplier::applyMixerCharacterAndBends(Voice& v) const {
    const float crosstalk = sourceClamped(read(ix_.pBendCrosstalk_), 0.0f, 1.0f);
    v.tick_.crosstalk = crosstalk;
    v.mixer_.setCrosstalk(crosstalk);
    // The mixer clamps and recomputes on change. While a global route moves the warmth, the
    // block's modulation step writes it from this base after the pull: writing the base here
    // too would switch the saturator twice (resetting it when the base is 0).
    const float warmth = read(ix_.pCharacterWarmth_);
    if (!in_.warmthModulated) v.setCharacterWarmth(warmth, previous_);

    v.tick_.glitch = sourceClamped(read(ix_.pBendGlitch_), 0.0f, 1.0f);
    // Clock bend: a sagging master clock pulls every note toward 440 Hz.
    v.setKeyCurveAmount(sourceClamped(read(ix_.pBendClock_), 0.0f, 1.0f));
    v.setCableFeedback(read(ix_.pBendFeedback_) >= 0.5f);
}

void VoiceParamApplier::applyRingAndSpare(Voice& v) const {
    RingMod& ring = v.ring_;
    const float mix = read(ix_.pRingMix_);
    v.bases_.ringMix = mix;
    ring.setMix(sourceClamped(mix, 0.0f, 1.0f));
    v.refreshStereoSpread();
    ring.setMode(read(ix_.pRingMode_) >= 0.5f ? 1 : 0);
    const float am = read(ix_.pRingAmBlend_);
    v.bases_.ringAmBlend = am;
    ring.setAmBlend(sourceClamped(am, 0.0f, 1.0f));
    const float imbalance = read(ix_.pRingImbalance_);
    v.bases_.ringImbalance = imbalance;
    ring.setImbalance(sourceClamped(imbalance, 0.0f, 1.0f));
    // The diode knee must stay above its threshold, or the lattice would divide by zero.
    const float vb = sourceClamped(read(ix_.pRingDiodeVb_), 0.0f, 4.0f);
    const float vl = std::max(vb + 0.0001f, sourceClamped(read(ix_.pRingDiodeVl_), 0.0f, 8.0f));
    ring.setDiodeVb(vb);
    ring.setDiodeVl(vl);
    ring.setDiodeSlope(sourceClamped(read(ix_.pRingDiodeH_), 0.05f, 4.0f));  // gains recomputed
    const float xfmr = read(ix_.pRingXfmrHz_);
    v.bases_.ringTransformerHz = xfmr;
    ring.setTransformerHz(sourceClamped(xfmr, 0.0f, 400.0f));

    const int32_t carrier = sourceSelector(read(ix_.pRingCarrier_));
    if (carrier < 0) v.ringIn_.setValue(0.0f);
    v.storeDynamicSelector(kSelRingCarrier, carrier);
    const int32_t spare = sourceSelector(read(ix_.pSpareSrc_));
    if (spare < 0) v.auxValue_.setValue(0.0f);
    v.storeDynamicSelector(kSelSpare, spare);
    const float spareLevel = read(ix_.pSpareLevel_);
    v.bases_.mixerLevel[kSpareChannel] = spareLevel;
    v.mixer_.setLevel(kSpareChannel, sourceClamped(spareLevel, 0.0f, 1.0f));

    v.setNoiseDemand(in_.noiseSourceInUse);
}

void VoiceParamApplier::applyShape2(Voice& v) const {
    v.shaper2_.setCurve(shaperCurve(rnd(read(ix_.pShape2Curve_))));
    const float drive = read(ix_.pShape2Drive_);
    v.bases_.shaperDrive[1] = drive;
    v.shaper2_.setDrive(sourceClamped(drive, 1.0f, 100.0f));
    const int32_t pos = rnd(read(ix_.pShape2Pos_));
    v.tick_.shape2Placement = pos == 0 || pos == 1 ? pos : 2;
    v.updateShape2Placement();
    const float mix = read(ix_.pShape2Mix_);
    v.bases_.shaperMix[1] = mix;
    v.shaper2_.setMix(sourceClamped(mix, 0.0f, 1.0f));
    v.updateShape2Placement();
}

}  // namespace ov

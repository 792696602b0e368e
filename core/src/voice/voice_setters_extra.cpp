// ov::Voice: voice-level operations of the parameter application that go beyond storing a
// setting: global retuning, glide switching, power starve, body contact, the FREE LFO
// phase setting, and the stack place and unison gain the voice allocation gives a voice.
#include <algorithm>
#include <cmath>

#include "voice/voice.h"

namespace ov {

void Voice::retune(int32_t semitones, double cents) {
    if (semitones == transpose_ && cents == fineCents_) return;
    setTransposeAndFine(semitones, cents);
    // The glides hold offsets from their target pitch, so a glide in progress follows the new
    // tuning by itself once the target is re-pitched.
    if (note_ >= 0) {
        setNote(note_, noteOffset_);
    } else {
        updateFrequencies();
    }
}

void Voice::setGlideSettings(int32_t mode, int32_t law, double seconds) {
    const int32_t m = mode >= 0 && mode <= 2 ? mode : 0;
    const bool switchedOff = m != glideMode_ && m == 0;
    setGlide(m, law == 1 ? 1 : 0, std::isfinite(seconds) ? std::clamp(seconds, 0.0, 20.0) : 0.0);
    if (switchedOff) {
        glide_.stop();
        duoGlide_.stop();
        updateFrequencies();
    }
}

void Voice::setPowerStarve(float amount) {
    const float x = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    if (x == tick_.starve) return;
    tick_.starve = x;
    // A sagging supply: the oscillators go flat, the output drops, the envelopes slow and the
    // filter closes.
    starvePitchCents_ = x == 0.0f ? 0.0 : -150.0 * x;
    tick_.starveGain = x == 0.0f ? 1.0f : 1.0f - 0.6f * x;
    tick_.starveCutoffOctaves = x == 0.0f ? 0.0f : -1.5f * x;
    setEnvTimeBend(x);
    setSagCents(starvePitchCents_);
    applyVelocity(velocity_);
    updateFrequencies();
}

void Voice::setBodyContact(float amount, int32_t node) {
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    const int32_t n = std::clamp(node, 0, 2);
    if (a == contactNodeAmount_ && n == contactNode_) return;
    contactNodeAmount_ = a;
    contactNode_ = n;
    tick_.contact = a;
    // Per unit of hum: cents on the oscillators, octaves on the cutoff, gain at the VCA.
    tick_.contactPitchCoef = n == 0 ? 60.0f * a : 0.0f;
    tick_.contactFilterCoef = n == 1 ? a : 0.0f;
    tick_.contactOutputCoef = n == 2 ? 0.03f * a : 0.0f;
    if (a == 0.0f) {
        contactGain_ = 0.0f;
        contactCents_ = 0.0;
        contactFilterOctaves_ = 0.0;
    }
    updateFrequencies();
}

void Voice::setLfoPhaseSetting(int lfo, float phase) {
    if (lfo < 0 || lfo > 2) return;
    const float x = std::isfinite(phase) ? std::clamp(phase, 0.0f, 1.0f) : 0.0f;
    const float d = x - lfoPhase_[lfo];
    lfoPhase_[lfo] = x;
    if (d == 0.0f || lfoPhaseMode_[lfo] != 1) return;  // 1 = FREE
    const double p = lfo_[lfo].phase() + static_cast<double>(d);
    lfo_[lfo].setPhase(p - std::floor(p));  // restarts its 8-sample segment
}

void Voice::setStackPlace(float position, float index) {
    perf_.stackPosition = std::isfinite(position) ? position : 0.0f;
    stackIndex_.setValue(index);
    updateLfoPhaseOffsets();
}

void Voice::setStackGain(float target, float gain, float step) {
    stackGainTarget_ = std::isfinite(target) ? target : 1.0f;
    stackGain_ = std::isfinite(gain) ? gain : 1.0f;
    stackGainStep_ = std::isfinite(step) ? step : 0.0f;
}

}  // namespace ov

namespace ov {

void Voice::setCombiner(int32_t operation, int32_t sourceA, int32_t sourceB, float attenA, float attenB, float blend) {
    combiner_.setOperation(operation);
    setDynamicSelector(kSelCombinerA, sourceA);
    setDynamicSelector(kSelCombinerB, sourceB);
    bases_.combAmount[0] = attenA;
    bases_.combAmount[1] = attenB;
    bases_.combBlend = blend;
    auto clampFinite = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; };
    combiner_.setGainA(clampFinite(attenA, -1.0f, 1.0f));
    combiner_.setGainB(clampFinite(attenB, -1.0f, 1.0f));
    combiner_.setMorph(clampFinite(blend, 0.0f, 1.0f));
}

}  // namespace ov

// ov::VoiceParamApplier: stack spread, the four oscillators with sync and FM, and the shared
// analog oscillator settings.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

constexpr int32_t kWaveTri = OscVA::kWaveTri;
constexpr int32_t kSyncSoft = OscVA::kSyncSoft;

float oscClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

void VoiceParamApplier::applyStackSpread(Voice& v) const {
    float pans[4];
    for (int k = 0; k < 4; ++k) {
        const float p = in_.stackSpread != nullptr ? in_.stackSpread[k] : 0.0f;
        pans[k] = std::isfinite(p) ? std::clamp(p, -1.0f, 1.0f) : 0.0f;
    }
    v.setOscFan(in_.stackSpreadActive, pans, v.oscFanNarrow_);  // refreshes the spread on change
}

void VoiceParamApplier::applyOscillators(Voice& v) const {
    for (int k = 0; k < 4; ++k) {
        OscSlot& osc = v.osc_[k];
        int32_t wave = rnd(read(ix_.pOscWave_[k]));
        if (wave < 0 || wave > 2) wave = 3;
        // A triangle core runs backwards after a soft sync; leaving or entering it starts forward.
        if ((osc.wave() == kWaveTri) != (wave == kWaveTri)) osc.setDirection(1.0);
        osc.setWave(wave);

        const float pw = read(ix_.pOscPw_[k]);
        v.bases_.pulseWidth[k] = pw;
        // A modulated value is the tick's: it writes the new knob with the modulation.
        if (!v.modulated(kDestOsc1Pw + k)) osc.setPulseWidth(pw);

        const float level = read(ix_.pOscLevel_[k]);
        v.bases_.mixerLevel[k] = level;
        v.mixer_.setLevel(k, oscClamped(level, 0.0f, 1.0f));

        const int32_t core = rnd(read(ix_.pOscCore_[k])) != 0 ? 1 : 0;
        if (core != osc.core()) {
            osc.setCore(core);
            osc.setDirection(1.0);
            osc.setCoreBias(osc.drawCoreBias());
        }
        osc.setRolloff(oscClamped(read(ix_.pOscRolloff_[k]), 0.0f, 1.0f));
        osc.setModel(rnd(read(ix_.pOscModel_[k])) != 0 ? 1 : 0);
        osc.setWavetableWave(std::clamp(rnd(read(ix_.pOscWtWave_[k])), 0, 11));

        v.setOscTuning(k, nearestAway(read(ix_.pOscOct_[k])), nearestAway(read(ix_.pOscSemi_[k])),
                       static_cast<double>(read(ix_.pOscFine_[k])));
        const int32_t mode = ix_.pOscTuneMode_[k] >= 0 ? rnd(read(ix_.pOscTuneMode_[k])) : 0;
        v.setOscTuneLaw(k, mode, read(ix_.pOscTuneAmt_[k]));  // HERTZ precomputes its frequency

        const float pwm = oscClamped(read(ix_.pOscPwm_[k]), -1.0f, 1.0f);
        v.bases_.pwmDepth[k] = pwm;
        v.pwmDepthNow_[k] = pwm;
        const float pwDepth = read(ix_.pOscPwDepth_[k]);
        v.bases_.pwAmount[k] = pwDepth;
        osc.setPwDepth(oscClamped(pwDepth, 0.0f, 1.0f));
        osc.setPwMode(read(ix_.pOscPwMode_[k]) >= 0.5f ? 1 : 0);
        osc.setPwDc(oscClamped(read(ix_.pOscPwDc_[k]), 0.0f, 1.0f));
    }

    for (int k = 0; k < 3; ++k) {
        OscSlot& osc = v.osc_[k];
        const int32_t sync = rnd(read(ix_.pOscSync_[k]));
        if (sync != kSyncSoft) osc.setDirection(1.0);
        osc.setSyncMode(sync);
        if (sync != v.oscSync(k)) {
            v.setOscSync(k, sync);
            // With an FM input patched the sync links are part of the selectable wiring.
            if (v.hasPatchedFmInput()) {
                v.markRoutingDirty();
                v.applyAudioPatches();
            }
        }
    }

    for (int k = 0; k < 4; ++k) {
        const double fm = read(ix_.pOscFm_[k]);
        v.bases_.fmIndex[k] = fm;
        if (!v.modulated(k < 3 ? kDestOsc1Fm + k : kDestOsc4Fm)) v.osc_[k].setFmDepth(fm);
    }
}

void VoiceParamApplier::applyOscAnalog(Voice& v) const {
    v.setOscResetUs(in_.oscResetUs);  // each oscillator: (1 + 0.15 x note random) x setting
    const double trim = std::clamp(in_.oscResetTrim, 0.0, 1.0);
    for (int k = 0; k < 4; ++k) {
        OscSlot& osc = v.osc_[k];
        osc.setResetTrim(trim);
        osc.setJitter(oscClamped(in_.oscJitter, 0.0f, 1.0f));
        osc.setGrit(oscClamped(in_.oscGrit, 0.0f, 1.0f));
        osc.setSag(oscClamped(in_.oscSag, 0.0f, 1.0f));
        osc.setCurve(oscClamped(in_.oscCurve, -1.0f, 1.0f));
    }
}

}  // namespace ov

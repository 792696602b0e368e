// ov::VoiceParamApplier: voice pitch (tempo, bend range, master pitch), drift, the circuit bends
// (power starve, body contact, oscillator pull, solder bridge) and glide.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

float pitchClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

void VoiceParamApplier::applyPitch(Voice& v) const {
    v.setTempo(std::isfinite(in_.tempo) ? std::clamp(in_.tempo, 20.0, 999.0) : 120.0);
    // With an MPE zone on, the expression refresh gives each sounding voice its range (a zone's
    // voices carry their bend in cents); writing the parameter's range here as well would
    // leave it on the voices the refresh passes over until their next note.
    if (!in_.mpeActive) v.setBendRange(in_.pitchBendRange);
    const double depthRaw = read(ix_.pMasterPitchDepth_);
    const double depth = std::isfinite(depthRaw) ? std::clamp(depthRaw, -24.0, 24.0) : 0.0;
    const int32_t m = rnd(read(ix_.pMasterPitchSrc_));
    v.setMasterPitch(depth, m >= 0 && m < Voice::kModSourceCount ? m : -1);
}

void VoiceParamApplier::applyDrift(Voice& v) const {
    v.tick_.slopCents = pitchClamped(in_.slop, 0.0f, 50.0f);
    v.setPitchRandAmount(in_.pitchRand);
    v.tick_.filterDrift = pitchClamped(in_.filterDrift, 0.0f, 1.0f);
    v.tick_.lfoDrift[0] = in_.lfoDrift[0];
    v.tick_.lfoDrift[1] = in_.lfoDrift[1];
}

void VoiceParamApplier::applyBends(Voice& v) const {
    v.setPowerStarve(read(ix_.pBendStarve_));
    v.setBodyContact(read(ix_.pBendContact_), rnd(read(ix_.pBendContactNode_)));

    const float pull = pitchClamped(read(ix_.pBendPull_), 0.0f, 1.0f);
    if (pull != v.tick_.pull) {
        v.tick_.pull = pull;
        // Oscillators 1..3 lean on their right-hand neighbour; oscillator 4 has none.
        for (int k = 0; k < 3; ++k) v.osc_[k].setPull(pull == 0.0f ? 0.0 : 0.02 * static_cast<double>(pull));
    }
    v.tick_.bridge = pitchClamped(read(ix_.pBendBridge_), 0.0f, 1.0f);
}

void VoiceParamApplier::applyGlide(Voice& v) const {
    // OFF (and any value outside OFF, ALWAYS, LEGATO) stops both glides when it is switched to.
    v.setGlideSettings(rnd(read(ix_.pGlideMode_)), rnd(read(ix_.pGlideLaw_)), static_cast<double>(read(ix_.pGlideTime_)));
}

}  // namespace ov

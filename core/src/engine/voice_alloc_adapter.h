// Private to the voice allocation: the few voice writes it needs that ov::Voice does not
// offer yet. Each is one line to switch over once the voice carries the operation; until
// then the value is kept in the voice manager's per-voice allocation state only.
#pragma once

#include "engine/voice_alloc_state.h"
#include "voice/voice.h"

namespace ov::alloc {

// The voice's main glide from the pitch sounding now to the note.
// TODO(voice): switch to a mutable main-glide accessor (or a main-glide start) on the voice.
inline void startMainGlide(Voice& v, int32_t note, double detune, bool legato) {
    v.startGlide(const_cast<GlideState&>(v.glide()), v.baseHz(), note, detune, legato);
}

// Stack Index (k / (n - 1)): the modulation source and the voice's stack-index node.
// TODO(voice): also write it into the voice once it has a stack-index setter.
inline void writeStackIndex(Voice& /*v*/, VoiceAllocState& s, float index) { s.stackIndex = index; }

// The unison gain ramp the voice's tick runs: target, current gain and per-sample step.
// TODO(voice): also write it into the voice once it has stack-gain setters.
inline void writeStackGain(Voice& /*v*/, VoiceAllocState& s, float target, float gain, float step) {
    s.stackGainTarget = target;
    s.stackGain = gain;
    s.stackGainStep = step;
}

// The voice's current unison gain.
// TODO(voice): read it from the voice once it has a stack-gain getter.
inline float stackGainOf(const Voice& /*v*/, const VoiceAllocState& s) { return s.stackGain; }

}  // namespace ov::alloc

// A voice's modulation: the values of the 50 sources, the per-voice route sums, and how each
// destination's summed value reaches the setting it moves (its law, clamp and gating).
//
// The common rule ("restoring"): a destination whose sum d is not exactly 0 writes
// f(knob, d) and is flagged modulated; the first 0 after that writes f(knob, 0) once and
// clears the flag; an unflagged 0 costs one comparison. Pulse width and FM follow the same rule
// (the PWM depth counts as modulation of the pulse width): a value that stayed where the
// modulation last left it would depend on whether some later parameter change re-applied the
// knob.
#include <algorithm>
#include <cmath>

#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

namespace {

// An LFO or clock rate of 0 Hz would stay 0 under a ratio law; modulation starts it here.
constexpr double kOctFloor = 0.01;

double ratioBase(double hz) { return hz > 0.0 ? hz : kOctFloor; }

}  // namespace

void Voice::setModulated(int d, bool on) {
    const uint64_t bit = uint64_t{1} << (d & 63);
    if (on) {
        modFlags_[d >> 6] |= bit;
    } else {
        modFlags_[d >> 6] &= ~bit;
    }
}

bool Voice::restoring(int d, float& value) {
    value = modDest_[d];
    if (value != 0.0f) {
        setModulated(d, true);
        return true;
    }
    if (!modulated(d)) return false;
    setModulated(d, false);
    return true;
}

// --- Sources ---------------------------------------------------------------------------------

void Voice::computeSources(uint64_t mask) {
    // Dynamic routing and the other per-sample readers want every source every sample: that
    // case runs without the mask's tests.
    if (mask == (uint64_t{1} << kModSourceCount) - 1) {
        computeSourcesOf<true>(mask);
    } else {
        computeSourcesOf<false>(mask);
    }
}

template <bool kEvery>
void Voice::computeSourcesOf(uint64_t mask) {
    auto want = [mask](int s) { return kEvery || ((mask >> s) & 1u) != 0; };
    float* src = sources_;
    // Module sources hold what their module produced in the previous tick: this step runs
    // before the modules. Env 1 and Env 2 are read from their marked graph outputs.
    if (want(kSrcLfo1)) src[kSrcLfo1] = lfo_[0].lastOutput();
    if (want(kSrcEnv1)) src[kSrcEnv1] = compiled_.read(n_.env1);
    if (want(kSrcEnv2)) src[kSrcEnv2] = compiled_.read(n_.env2);
    if (want(kSrcEnv3)) src[kSrcEnv3] = static_cast<float>(env_[2].output()) * env3VelGain_;
    if (want(kSrcVelocity)) src[kSrcVelocity] = velocity_;
    if (want(kSrcKeyFollow)) src[kSrcKeyFollow] = keyFollow_;
    if (want(kSrcRandomNote)) src[kSrcRandomNote] = randomNoteSource_;
    if (want(kSrcStackIndex)) src[kSrcStackIndex] = stackIndex_.value();
    if (want(kSrcPitchBend)) src[kSrcPitchBend] = pitchBend_;
    if (want(kSrcModWheel)) src[kSrcModWheel] = perf_.modWheel;
    if (want(kSrcAftertouch)) src[kSrcAftertouch] = perf_.aftertouch;
    if (want(kSrcEnvFollower)) src[kSrcEnvFollower] = shared_.envFollower != nullptr ? *shared_.envFollower : 0.0f;
    if (want(kSrcRamp1)) src[kSrcRamp1] = ramp_[0].lastOutput() * ramp1VelGain_;
    if (want(kSrcRamp2)) src[kSrcRamp2] = 0.0f;  // retired
    if (want(kSrcSampleHold)) src[kSrcSampleHold] = static_cast<float>(sampleHold_.held());
    if (want(kSrcLag1)) src[kSrcLag1] = static_cast<float>(lag_[0].state());
    if (want(kSrcLag2)) src[kSrcLag2] = static_cast<float>(lag_[1].state());
    if (want(kSrcNoise)) src[kSrcNoise] = noiseTap_.value();
    if (want(kSrcCvAmp1)) src[kSrcCvAmp1] = cvAmpOut_[0];
    if (want(kSrcCvAmp2)) src[kSrcCvAmp2] = cvAmpOut_[1];
    if (want(kSrcLfo2)) src[kSrcLfo2] = lfo_[1].lastOutput();
    if (want(kSrcLfo3)) src[kSrcLfo3] = lfo_[2].lastOutput();

    // Audio-rate sources: what the previous tick's graph left in the buffer.
    const uint64_t audio = audioSourceMask_;
    if (audio != 0) {
        const int32_t nodes[10] = {n_.osc[0], n_.osc[1], n_.osc[2], n_.osc[3], n_.mixer,
                                   n_.ring,   n_.shaper1, n_.postTap, n_.filter1, n_.filter2};
        compiled_.readEach(nodes, 10, audio >> kSrcOsc1, src + kSrcOsc1);
        if (((audio >> kSrcExt) & 1u) != 0) src[kSrcExt] = *extInput_.source();
    }

    if (want(kSrcMapper)) src[kSrcMapper] = mapperOutput();
    for (int m = 0; m < 4; ++m) {
        if (want(kSrcMacro1 + m)) src[kSrcMacro1 + m] = perf_.macros[m];
    }
    if (want(kSrcKeyFollow2)) src[kSrcKeyFollow2] = duoKeyFollow_;
    if (want(kSrcTimbre)) src[kSrcTimbre] = perf_.timbre;
    if (want(kSrcAlternate)) src[kSrcAlternate] = perf_.alternate;
    if (want(kSrcGate)) {
        const int32_t stage = env_[0].stage();
        src[kSrcGate] = stage != Adsr::kIdle && stage != Adsr::kRelease ? 1.0f : 0.0f;
    }
    if (want(kSrcDrift)) src[kSrcDrift] = driftCents_ * 0.02f;
    if (want(kSrcCombiner)) src[kSrcCombiner] = combinerOut_;
    if (want(kSrcArpMod)) src[kSrcArpMod] = perf_.arpMod;
    if (want(kSrcArpVel)) src[kSrcArpVel] = perf_.arpVel;
    if (want(kSrcArpGate)) src[kSrcArpGate] = perf_.arpGate;
    if (want(kSrcWahFollower)) src[kSrcWahFollower] = shared_.wahFollower != nullptr ? *shared_.wahFollower : 0.0f;
    if (want(kSrcModFxLfo)) src[kSrcModFxLfo] = shared_.modFxLfo != nullptr ? *shared_.modFxLfo : 0.0f;
    if (want(kSrcSustainPedal)) src[kSrcSustainPedal] = perf_.sustain ? 1.0f : 0.0f;
}

// The mapper table under SMOOTH (interpolated) and QUANT (stepped) follows its input source
// (0..1 across the table); INCR and KEY hold the value the note path stepped to.
float Voice::mapperFollowing() const {
    const int32_t count = std::clamp(mapper_->count, 2, 128);
    const int32_t mode = mapper_->mode;
    float e = selectedSource(dynamicSelectors_[kSelMapperInput]);
    if (!std::isfinite(e)) e = 0.0f;
    e = std::clamp(e, 0.0f, 1.0f);
    if (mode == 3) return mapper_->values[std::min(static_cast<int32_t>(static_cast<float>(count) * e), count - 1)];
    const float d = static_cast<float>(count - 1) * e;
    const int32_t i = std::min(static_cast<int32_t>(d), count - 2);
    return mapper_->values[i] + (mapper_->values[i + 1] - mapper_->values[i]) * (d - static_cast<float>(i));
}

// --- Route sums ------------------------------------------------------------------------------

void Voice::accumulateRoutes() {
    const ModMatrix& m = *routeTable_;
    const uint16_t* dests = m.destList();
    for (int32_t k = 0, n = m.perVoiceDestCount(); k < n; ++k) modDest_[dests[k]] = 0.0f;
    const ModRoute* r = m.routes();
    for (int32_t i = 0, n = m.perVoiceCount(); i < n; ++i) {
        modDest_[r[i].destination] += sources_[r[i].source] * r[i].scaledDepth;
    }
}

// --- Envelope times and mixer levels ---------------------------------------------------------

// Stage value of envelope e from its knob value and the summed modulation m (octaves for
// the times, sustain units for the sustain).
static float envStageValue(int stage, float base, float m) {
    switch (stage) {
        case 0: return std::clamp(base * std::exp2(m), Adsr::kMinAttack, 16.0f);
        case 2: return std::clamp(base + m, 0.0f, 1.0f);
        default: return std::clamp(base * std::exp2(m), stage == 1 ? Adsr::kMinDecay : Adsr::kMinRelease, 32.0f);
    }
}

void Voice::applyEnvTimeDestination(int env, bool force) {
    if (env < 0 || env > 2) return;
    const unsigned bits = (envRoutedMask_ >> (4 * env)) & 0xfu;
    if (!force && bits == 0) return;
    const EnvTimes& b = envBase_[env];
    const float base[4] = {b.attack, b.decay, b.sustain, b.release};
    for (int k = 0; k < 4; ++k) {
        if (!force && ((bits >> k) & 1u) == 0) continue;
        const float m = modDest_[kDestEnv1Attack + 4 * env + k];
        if (!force && m == envModApplied_[env][k]) continue;
        envModApplied_[env][k] = m;
        setEnvelopeStageTime(env, k, m != 0.0f ? envStageValue(k, base[k], m) : base[k]);
    }
}

void Voice::applyEnvTimeDestinations() {
    for (int e = 0; e < 3; ++e) applyEnvTimeDestination(e, false);
}

void Voice::applyMixerLevelDestination(int destination, int channel, float base) {
    float d;
    if (!restoring(destination, d)) return;
    if (channel >= 0 && channel <= 7) mixer_.setGain(channel, std::clamp(base + d, 0.0f, 1.0f));
}

// --- Filter settings on a slot's banks ---------------------------------------------------------

void Voice::setFilterResonance(int slot, float value, bool withTwin) {
    FilterBank& bank = slot == 0 ? filter1_.bank() : filter2_.bank();
    bank.setResonance(value);
    if (withTwin) (slot == 0 ? filter1_.twin() : filter2_.twin()).setResonance(value);
}

void Voice::setFilterDrive(int slot, float value, bool withTwin) {
    FilterBank& bank = slot == 0 ? filter1_.bank() : filter2_.bank();
    bank.setDrive(value);
    if (withTwin) (slot == 0 ? filter1_.twin() : filter2_.twin()).setDriveAs(value, bank);
}

// Morph is the state-variable model's output blend, written into that model of the slot's
// banks whichever model is active.
void Voice::setFilterMorph(int slot, float value, bool withTwin) {
    filterMorphNow_[slot & 1] = value;
    FilterBank& bank = slot == 0 ? filter1_.bank() : filter2_.bank();
    bank.svf().setMorph(value);
    if (withTwin) (slot == 0 ? filter1_.twin() : filter2_.twin()).svf().setMorph(value);
}

// Vowel is the formant model's, written into that model of the slot's banks whichever model
// is active.
void Voice::setVowel(int slot, float value, bool withTwin) {
    vowelNow_[slot & 1] = value;
    FilterBank& bank = slot == 0 ? filter1_.bank() : filter2_.bank();
    bank.formant().setVowel(value);
    if (withTwin) (slot == 0 ? filter1_.twin() : filter2_.twin()).formant().setVowel(value);
}

// --- Inline destinations 15..29, every tick ----------------------------------------------------

void Voice::applyInlineDestinations() {
    // A destination can only be flagged while it has a route, and the flags are cleared with
    // every route change: the routed bits alone say which destinations need a look.
    const uint32_t routed = inlineRouted_;
    auto due = [routed](int d) { return ((routed >> (d - kDestResonance)) & 1u) != 0; };
    const bool stereo = twinActive_;
    float d;
    for (int k = 0; k < 2; ++k) {
        if (due(kDestResonance + k) && restoring(kDestResonance + k, d)) setFilterResonance(k, bases_.resonance[k] + d, stereo);
    }
    for (int k = 0; k < 2; ++k) {
        if (due(kDestFilterDrive + k) && restoring(kDestFilterDrive + k, d)) {
            setFilterDrive(k, bases_.filterDrive[k] * std::exp2(d), stereo);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (due(kDestFilterMorph + k) && restoring(kDestFilterMorph + k, d)) {
            setFilterMorph(k, std::clamp(bases_.filterMorph[k] + d, 0.0f, 1.0f), stereo);
        }
    }
    if (due(kDestFilterBalance) && restoring(kDestFilterBalance, d)) {
        filterMix_.setBalance(std::clamp(bases_.filterBalance + d, 0.0f, 1.0f));
    }
    if (due(kDestShape1Drive) && restoring(kDestShape1Drive, d)) {
        shaper1_.setDrive(std::clamp(bases_.shaperDrive[0] * std::exp2(d), 1.0f, 100.0f));
    }
    if (due(kDestShape1Mix) && restoring(kDestShape1Mix, d)) shaper1_.setMix(std::clamp(bases_.shaperMix[0] + d, 0.0f, 1.0f));
    if (due(kDestShape2Drive) && restoring(kDestShape2Drive, d)) {
        shaper2_.setDrive(std::clamp(bases_.shaperDrive[1] * std::exp2(d), 1.0f, 100.0f));
    }
    if (due(kDestShape2Mix) && restoring(kDestShape2Mix, d)) {
        shaper2_.setMix(std::clamp(bases_.shaperMix[1] + d, 0.0f, 1.0f));
        updateShape2Placement();
    }
    for (int c = 0; c < 4; ++c) {
        if (due(kDestOsc1Level + c) && restoring(kDestOsc1Level + c, d)) {
            mixer_.setGain(c, std::clamp(bases_.mixerLevel[c] + d, 0.0f, 1.0f));
        }
    }
}

// --- Grouped destinations ----------------------------------------------------------------------

void Voice::applyGroupedDestinations() {
    const int32_t groups = routedGroupMask_;
    float d;
    // Group 0 and the LFO 3 rate of group 14: key tracking and routes move the rate in octaves.
    for (int n = 0; n < 3; ++n) {
        if ((groups & (n < 2 ? 1 : 1 << 14)) == 0) continue;
        const int dest = n < 2 ? kDestLfo1Rate + n : kDestLfo3Rate;
        const float e = lfoKeyTrack_[n] * keyFollow_ + modDest_[dest];
        if (e != 0.0f) {
            setModulated(dest, true);
            lfo_[n].setRate(ratioBase(lfoRateHz_[n]) * lfoRatePower_[n](static_cast<double>(e)));
        } else if (modulated(dest)) {
            setModulated(dest, false);
            lfo_[n].setRate(lfoRateHz_[n]);
        }
    }
    if ((groups & (1 << 1)) != 0) {
        for (int k = 0; k < 2; ++k) {
            if (restoringRouted(kDestCvAmp1Gain + k, d)) cvAmp_[k].setOffset(std::clamp(bases_.cvAmpGain[k] + d, 0.0f, 1.0f));
        }
    }
    if ((groups & (1 << 2)) != 0) {
        if (restoringRouted(kDestRingMix, d)) ring_.setMix(std::clamp(bases_.ringMix + d, 0.0f, 1.0f));
        if (restoringRouted(kDestCombBlend, d)) combiner_.setMorph(std::clamp(bases_.combBlend + d, 0.0f, 1.0f));
    }
    if ((groups & (1 << 3)) != 0 && restoringRouted(kDestSampleHoldRate, d)) {
        const double rate = d != 0.0f ? ratioBase(bases_.sampleHoldRateHz) * std::exp2(static_cast<double>(d))
                                      : bases_.sampleHoldRateHz;
        sampleHold_.setRate(std::max(rate, 0.0));
    }
    if ((groups & (1 << 4)) != 0) {
        for (int k = 0; k < 2; ++k) {
            if (restoringRouted(kDestVowel + k, d)) setVowel(k, std::clamp(bases_.vowel[k] + d, 0.0f, 1.0f));
        }
        for (int k = 0; k < 2; ++k) {
            if (restoringRouted(kDestEnvToCutoff + k, d)) envDepth_[k].setDepth(std::clamp(bases_.envToCutoff[k] + d, -10.0f, 10.0f));
        }
    }
    if ((groups & (1 << 5)) != 0) {
        if (restoring(kDestNoiseLevel, d)) noise_.setLevel(std::clamp(bases_.noiseLevel + d, 0.0f, 1.0f));
        const bool feedbackWas = modulated(kDestFeedback);
        applyMixerLevelDestination(kDestFeedback, 5, bases_.mixerLevel[5]);
        if (modDest_[kDestFeedback] != 0.0f || feedbackWas) updateFeedbackLevel();
        applyMixerLevelDestination(kDestExtLevel, 6, bases_.mixerLevel[6]);
        applyMixerLevelDestination(kDestSpareLevel, 7, bases_.mixerLevel[7]);
    }
    if ((groups & 0x7fc0) != 0) applyModuleDestinations();
}

void Voice::applyModuleDestinations() {
    const int32_t groups = routedGroupMask_;
    float d;
    if ((groups & (1 << 6)) != 0) {
        for (int e = 0; e < 3; ++e) {
            if (restoringRouted(kDestEnv1Punch + 2 * e, d)) env_[e].setPunch(std::clamp(bases_.envPunch[e] + d, -1.0f, 1.0f));
            if (restoringRouted(kDestEnv1Hold + 2 * e, d)) env_[e].setHold(std::max(bases_.envHold[e] + d, 0.0f));
        }
    }
    if ((groups & (1 << 7)) != 0) {
        for (int k = 0; k < 4; ++k) {
            pwmDepthNow_[k] = std::clamp(bases_.pwmDepth[k] + modDest_[kDestOsc1PwmDepth + 2 * k], -1.0f, 1.0f);
            if (restoringRouted(kDestOsc1PwAmount + 2 * k, d)) osc_[k].setPwDepth(std::clamp(bases_.pwAmount[k] + d, 0.0f, 1.0f));
        }
    }
    // LFO smooth, analog and spread: LFOs 1 and 2 in group 8, LFO 3 in group 14.
    for (int n = 0; n < 3; ++n) {
        if ((groups & (n < 2 ? 1 << 8 : 1 << 14)) == 0) continue;
        const int smooth = n == 0 ? kDestLfo1Smooth : n == 1 ? kDestLfo2Smooth : kDestLfo3Smooth;
        if (restoringRouted(smooth, d)) lfo_[n].setSmooth(std::clamp(bases_.lfoSmooth[n] + d, 0.0f, 1.0f));
        if (restoringRouted(smooth + 1, d)) lfo_[n].setAnalog(std::clamp(bases_.lfoAnalog[n] + d, 0.0f, 1.0f));
        if (restoringRouted(smooth + 2, d)) updateLfoPhaseOffset(n, bases_.lfoSpread[n] + d);
    }
    if ((groups & (1 << 9)) != 0) {
        Ramp& r = ramp_[0];
        if (restoringRouted(kDestRamp1Up, d)) r.setRise(std::clamp(bases_.rampUp[0] * std::exp2(d), 0.002f, 20.0f));
        if (restoringRouted(kDestRamp1Hold, d)) r.setHold(std::clamp(bases_.rampHold[0] + d, 0.0f, 20.0f));
        if (restoringRouted(kDestRamp1Down, d)) r.setFall(std::clamp(bases_.rampDown[0] * std::exp2(d), 0.003f, 20.0f));
        if (restoringRouted(kDestRamp1Rest, d)) r.setRest(std::clamp(bases_.rampRest[0] * std::exp2(d), 0.0005f, 20.0f));
        // Ramp 2 is retired: its four destinations are never applied.
    }
    if ((groups & (1 << 10)) != 0) {
        for (int k = 0; k < 2; ++k) {
            if (restoringRouted(kDestLag1Rise + 2 * k, d)) lag_[k].setRiseTime(std::clamp(bases_.lagRise[k] + d, 0.0f, 3600.0f));
            if (restoringRouted(kDestLag1Fall + 2 * k, d)) lag_[k].setFallTime(std::clamp(bases_.lagFall[k] + d, 0.0f, 3600.0f));
        }
    }
    if ((groups & (1 << 11)) != 0 && restoringRouted(kDestSampleHoldDroop, d)) {
        const float g = bases_.sampleHoldDroop + d;
        sampleHold_.setDroop(std::isfinite(g) && g > 0.0f ? std::min(g, 1000000.0f) : 0.0f);
    }
    if ((groups & (1 << 12)) != 0) {
        if (restoringRouted(kDestRingAmBlend, d)) ring_.setAmBlend(std::clamp(bases_.ringAmBlend + d, 0.0f, 1.0f));
        if (restoringRouted(kDestRingImbalance, d)) ring_.setImbalance(std::clamp(bases_.ringImbalance + d, 0.0f, 1.0f));
        if (restoringRouted(kDestRingTransformer, d)) ring_.setTransformerHz(std::clamp(bases_.ringTransformerHz + d, 0.0f, 400.0f));
    }
    if ((groups & (1 << 13)) != 0) {
        if (restoringRouted(kDestCombAAmount, d)) combiner_.setGainA(std::clamp(bases_.combAmount[0] + d, -1.0f, 1.0f));
        if (restoringRouted(kDestCombBAmount, d)) combiner_.setGainB(std::clamp(bases_.combAmount[1] + d, -1.0f, 1.0f));
    }
}

// --- Oscillator pulse width and FM -----------------------------------------------------------

void Voice::applyOscillatorPwFm() {
    // The tick calls this only while pulseWidthOrFmMoving() says something moves or a
    // modulated value waits to be restored.
    const float lfo1 = lfo_[0].lastOutput();
    for (int k = 0; k < 4; ++k) {
        const int pwDest = kDestOsc1Pw + k;
        const float d = modDest_[pwDest];
        if (pwmDepthNow_[k] != 0.0f || d != 0.0f) {
            setModulated(pwDest, true);
            osc_[k].setClampedPulseWidth(std::clamp(lfo1 * pwmDepthNow_[k] + bases_.pulseWidth[k] + d, 0.05f, 0.95f));
        } else if (modulated(pwDest)) {
            setModulated(pwDest, false);
            osc_[k].setPulseWidth(bases_.pulseWidth[k]);
        }
        const int fmDest = k < 3 ? kDestOsc1Fm + k : kDestOsc4Fm;
        const float fm = modDest_[fmDest];
        if (fm != 0.0f) {
            setModulated(fmDest, true);
            osc_[k].setFmDepth(bases_.fmIndex[k] + static_cast<double>(fm));
        } else if (modulated(fmDest)) {
            setModulated(fmDest, false);
            osc_[k].setFmDepth(bases_.fmIndex[k]);
        }
    }
}

}  // namespace ov

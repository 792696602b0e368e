// One sample of one voice. The order is fixed: drifts and glides, the pitch refresh, the
// modulation sources (which therefore read what the modules produced one sample earlier),
// the per-voice routes, the destinations, the modules outside the graph, the feedback
// return, the compiled graph, the output gains, the one-sample feedback hops and the
// circuit bends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/feedback_saturation.h"
#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

namespace {

constexpr float kOutputLimit = 4.9999995f;  // just inside +-5, the render loop's headroom
constexpr uint64_t kAllSources = (uint64_t{1} << kModSourceCount) - 1;

void advanceGlide(GlideState& g) {
    if (!g.active) return;
    g.progress += g.step;
    if (g.progress >= 1.0) {
        g.cents = 0.0;
        g.startCents = 0.0;
        g.step = 0.0;
        g.progress = 1.0;
        g.active = false;
    } else {
        g.cents = (1.0 - g.progress) * g.startCents;
    }
}

}  // namespace

void Voice::setSharedInputs(const VoiceSharedInputs& inputs) { shared_ = inputs; }

inline uint32_t Voice::pitchInputsChanged(bool driftZero) {
    // Exact comparisons; a NaN counts as changed. The cache takes every new value.
    bool osc = false;
    bool shared = false;
    auto track = [](bool& changed, auto& seen, auto now) {
        if (!(seen == now)) {
            seen = now;
            changed = true;
        }
    };
    PitchInputs& seen = pitchSeen_;
    // With no drift this tick wrote +0 into all four terms: a cache that holds zeros (or minus
    // zeros) compares equal to them and needs no look.
    if (!(driftZero && seen.driftZero)) {
        for (int k = 0; k < 4; ++k) track(osc, seen.oscDriftCents[k], oscDriftCents_[k]);
        seen.driftZero = seen.oscDriftCents[0] == 0.0 && seen.oscDriftCents[1] == 0.0 &&
                         seen.oscDriftCents[2] == 0.0 && seen.oscDriftCents[3] == 0.0;
    }
    track(shared, seen.contactCents, contactCents_);
    track(shared, seen.glideCents[0], glide_.cents);
    track(shared, seen.glideCents[1], duoGlide_.cents);
    const int32_t mps = masterPitchSource_;
    track(shared, seen.masterPitchMod, masterPitchDepth_ != 0.0 && mps >= 0 && mps < kModSourceCount ? sources_[mps] : 0.0f);
    track(shared, seen.pitchDest[0], modDest_[kDestPitch]);
    for (int k = 0; k < 4; ++k) track(osc, seen.pitchDest[1 + k], modDest_[kDestOsc1Pitch + k]);
    return (shared ? kPitchSharedMoved : 0u) | (osc ? kPitchOscMoved : 0u);
}

// The modules the per-sample selectors drive (sample and hold, lags, CV amps, combiner, ring
// carrier and aux channel): only while dynamic routing is on.
void Voice::runSelectedModules() {
    float out[1];
    float in[2];
    const int32_t* sel = dynamicSelectors_;
    in[0] = selectedSource(sel[kSelSampleHoldInput]);
    in[1] = selectedSource(sel[kSelSampleHoldTrigger]);
    sampleHold_.process(in, out);
    for (int k = 0; k < 2; ++k) {
        in[0] = selectedSource(sel[kSelLag1Input + k]);
        lag_[k].process(in, out);
    }
    for (int k = 0; k < 2; ++k) {
        in[0] = selectedSource(sel[kSelCvAmp1Input + 2 * k]);
        in[1] = selectedSource(sel[kSelCvAmp1Cv + 2 * k]) + modDest_[kDestCvAmp1Cv + k];
        cvAmp_[k].process(in, out);
        cvAmpOut_[k] = std::clamp(out[0], -10.0f, 10.0f);
    }
    in[0] = selectedSource(sel[kSelCombinerA]);
    in[1] = selectedSource(sel[kSelCombinerB]);
    combiner_.process(in, out);
    combinerOut_ = std::clamp(out[0], -10.0f, 10.0f);
    ringIn_.setValue(selectedSource(sel[kSelRingCarrier]));
    auxValue_.setValue(selectedSource(sel[kSelSpare]));
}

inline bool Voice::pulseWidthOrFmMoving() const {
    // The bit patterns ORed together, sign bits cleared: -0 is still, a NaN moves. PW 1..4 and
    // FM 1..3 are neighbours in the destination list, read as three 64-bit words and a float.
    static_assert(kDestOsc2Pw == kDestOsc1Pw + 1 && kDestOsc4Pw == kDestOsc1Pw + 3 && kDestOsc1Fm == kDestOsc1Pw + 4 &&
                  kDestOsc3Fm == kDestOsc1Fm + 2);
    uint64_t words[5];
    std::memcpy(words, pwmDepthNow_, 2 * sizeof(uint64_t));
    std::memcpy(words + 2, modDest_ + kDestOsc1Pw, 3 * sizeof(uint64_t));
    uint32_t tail[2];
    std::memcpy(tail, modDest_ + kDestOsc3Fm, sizeof(uint32_t));
    std::memcpy(tail + 1, modDest_ + kDestOsc4Fm, sizeof(uint32_t));
    const uint64_t w = words[0] | words[1] | words[2] | words[3] | words[4];
    const uint32_t all = static_cast<uint32_t>(w) | static_cast<uint32_t>(w >> 32) | tail[0] | tail[1];
    // Or a modulated pulse width or FM index waits to go back to its knob.
    static_assert(kDestOsc1Pw == 1 && kDestOsc3Fm == 7 && kDestOsc4Fm >= 64 && kDestOsc4Fm < 128);
    constexpr uint64_t kHeldLow = 0xfeu;  // destinations 1..7
    constexpr uint64_t kHeldHigh = uint64_t{1} << (kDestOsc4Fm - 64);
    return (all & 0x7fffffffu) != 0 || (modFlags_[0] & kHeldLow) != 0 || (modFlags_[1] & kHeldHigh) != 0;
}

inline void Voice::runOutsideModules(bool skipEnv3AndRamp1) {
    float out[1];
    if (!skipEnv3AndRamp1) {
        env_[2].process(nullptr, out);
        ramp_[0].process(nullptr, out);
    }

    // LFO 2 and 3: at audio rate when a patch point or the spare channel plays them, else the
    // control-rate tick (which falls back to the full process where it cannot interpolate).
    const int32_t spare = dynamicRouting_ ? dynamicSelectors_[kSelSpare] : -1;
    for (int n = 1; n < 3; ++n) {
        Lfo& lfo = lfo_[n];
        if (lfo.rate() != 0.0) {
            const bool audio = (n == 1 ? lfo2Audio_ : lfo3Audio_) || spare == (n == 1 ? kSrcLfo2 : kSrcLfo3);
            if (audio) {
                lfo.process(nullptr, out);
            } else {
                lfo.tickControlRate();
            }
        }
    }
    lfo2Value_.setValue(lfo_[1].lastOutput());
    lfo3Value_.setValue(lfo_[2].lastOutput());

    if (dynamicRouting_) runSelectedModules();
    // An env-to-cutoff source (filter 1: selector A, filter 2: selector B) replaces Env 2 at
    // that filter's depth input; an unselected one keeps its last value.
    const int32_t envSource[2] = {selectorA_, selectorB_};
    for (int k = 0; k < 2; ++k) {
        if (envSource[k] >= 0 && envSource[k] < kModSourceCount) envAlt_[k].setValue(sources_[envSource[k]]);
    }
    // A VCA whose gain is neither Env 1 nor Env 2 reads its source through its value node.
    if (vca1GainNode_ == n_.vcaCv[0]) vcaGainValue_[0].setValue(selectedSource(vcaGainSource_[0]));
    if (outBActive_ && vca2GainNode_ == n_.vcaCv[1]) vcaGainValue_[1].setValue(selectedSource(vcaGainSource_[1]));
}

float Voice::applyFeedbackCurve(float s) {
    const float drive = feedbackLevel_;
    const float x = drive * s;
    const int32_t curve = tick_.feedbackCurve;
    if (curve <= 0 || curve > 4) {  // MIXER: the mixer applies the level itself
        feedbackSatIn_ = x;
        feedbackSatOut_ = x;
        return s;
    }
    const float y = feedbackSaturation(curve, x);
    feedbackSatIn_ = x;
    feedbackSatOut_ = y;
    // The mixer applies the level again at its feedback channel: undo it here.
    return y * feedbackMakeup_;
}

// 1. Unison gain ramp.
inline void Voice::stepStackGain() {
    if (stackGainTarget_ != stackGain_) {
        stackGain_ += stackGainStep_;
        if ((stackGain_ > stackGainTarget_) == (stackGainStep_ > 0.0f)) {
            stackGain_ = stackGainTarget_;
            stackGainStep_ = 0.0f;
        }
    }
}

// 5. Cutoff drift.
inline void Voice::stepCutoffDrift() {
    const VoiceTickSettings& t = tick_;
    double cutoffDrift = advanceWalk(filterDriftWalk_) * t.filterDrift * 0.3;
    if (t.starve > 0.0f || t.contact > 0.0f) cutoffDrift += t.starveCutoffOctaves + contactFilterOctaves_;
    cutoffDrift_.setValue(static_cast<float>(cutoffDrift));
}

// 18. Feedback return: the filter mix's previous output, through shaper 2 when it sits in the
// feedback path, then the feedback saturation. (A run takes it only where nothing reads it:
// see canRenderRuns.)
template <class Graph>
inline void Voice::stepFeedbackReturn(Graph& graph) {
    float s = filterMix_.lastOutput();
    feedbackRaw_ = s;
    if (shaper2Feedback_) {
        graph.flush();
        float o;
        shaper2_.process(&s, &o);
        s = o;
    }
    if (feedbackLevel_ > 0.0001f) {
        s = applyFeedbackCurve(s);
    } else {
        feedbackSatIn_ = 0.0f;
        feedbackSatOut_ = 0.0f;
    }
    feedbackReturn_.setValue(s);
}

template <class Graph>
inline void Voice::tickControl(Graph& graph) {
    const VoiceTickSettings& t = tick_;

    // 1. Unison gain ramp.
    stepStackGain();

    // 2. Analog drift: a walk shared by the oscillators plus each oscillator's own.
    const double slop = t.slopCents;
    const double shared = advanceWalk(sharedDrift_);
    driftCents_ = static_cast<float>(slop * shared);
    if (slop == 0.0) {
        for (double& c : oscDriftCents_) c = 0.0;
    } else {
        for (int k = 0; k < 4; ++k) {
            const double own = advanceWalk(oscDrift_[k]);
            oscDriftCents_[k] = slop * driftWeightOwn_[k] * own + slop * shared * driftWeightShared_[k];
        }
    }

    // 3. LFO rate drift.
    for (int n = 0; n < 3; ++n) {
        double scale = 1.0;
        if (t.lfoDrift[n] && slop != 0.0) scale = std::exp2(slop * advanceWalk(lfoDrift_[n]) / 1200.0);
        if (lfo_[n].rateScale() != scale) lfo_[n].setRateScale(scale);  // restarts its 8-sample segment
    }

    // 4. Body contact: the hum, louder under pressure.
    if (t.contact > 0.0f) {
        const float hum = shared_.humSine != nullptr ? *shared_.humSine : 0.0f;
        const float u = (perf_.aftertouch * 0.65f + 0.35f) * hum;
        contactGain_ = u * t.contactOutputCoef;
        contactCents_ = static_cast<double>(u) * t.contactPitchCoef;
        contactFilterOctaves_ = static_cast<double>(u) * t.contactFilterCoef;
    }

    // 5. Cutoff drift.
    stepCutoffDrift();

    // 6. Glides; 7. pitch refresh when a pitch term moved.
    advanceGlide(glide_);
    advanceGlide(duoGlide_);
    const uint32_t pitchMoved = pitchInputsChanged(slop == 0.0);
    if (pitchMoved != 0 || pitchDirty_) {
        graph.flush();
        if ((pitchMoved & kPitchSharedMoved) != 0 || pitchDirty_) {
            updatePitch();
        } else {
            updateOscillatorPitches();
        }
    }

    // 8. Sources; 9. per-voice routes.
    const uint64_t mask = needsSourceTick_ ? kAllSources : routedSourceMask_;
    if (mask != 0) {
        computeSources(mask);
        if (routeTable_ != nullptr) accumulateRoutes();
    }

    // 10. Cutoff offsets (octaves): key tracking plus the Cutoff destinations.
    cutoffMod1_.setValue(keyFollow_ * t.filterKeyTrack[0] + modDest_[kDestCutoff]);
    cutoffMod2_.setValue(keyFollow_ * t.filterKeyTrack[1] + modDest_[kDestCutoff] + modDest_[kDestCutoff2]);
    if (t.lfo2ToCutoff != 0.0f) {
        lfo2Cutoff_.setValue(t.lfo2ToCutoff * lfo_[1].lastOutput());
        lfo2CutoffApplied_ = true;
    } else if (lfo2CutoffApplied_) {
        lfo2Cutoff_.setValue(0.0f);
        lfo2CutoffApplied_ = false;
    }

    // 11. Envelope times (the envelopes run with the voice's per-sample code in a run too).
    if (envRoutedMask_ != 0) applyEnvTimeDestinations();

    // 12. Low-pass gate: open while Env 1 is held.
    const bool lpg1 = filter1_.bank().model() == kFilterLowpassGate;
    const bool lpg2 = filter2_.bank().model() == kFilterLowpassGate;
    if (lpg1 || lpg2) {
        graph.flush();
        const int32_t stage = env_[0].stage();
        const float gate = stage != Adsr::kIdle && stage != Adsr::kRelease ? 1.0f : 0.0f;
        const bool stereo = twinActive_;
        if (lpg1) {
            filter1_.bank().lowpassGate().setGate(gate);
            if (stereo) filter1_.twin().lowpassGate().setGate(gate);
        }
        if (lpg2) {
            filter2_.bank().lowpassGate().setGate(gate);
            if (stereo) filter2_.twin().lowpassGate().setGate(gate);
        }
    }

    // 13., 14. Destinations.
    if (inlineRouted_ != 0) {
        graph.flush();
        applyInlineDestinations();
    }
    if (routedGroupMask_ != 0) {
        graph.flush();
        applyGroupedDestinations();
    }

    // 15. Modules outside the graph; 16. pulse width and FM.
    runOutsideModules(graph.stepsEnv3AndRamp1());
    if (pulseWidthOrFmMoving()) {
        graph.flush();
        applyOscillatorPwFm();
    }

    // 17. Pull: oscillators 1..3 feel the next oscillator's phase.
    if (t.pull > 0.0f) {
        graph.flush();
        for (int k = 0; k < 3; ++k) osc_[k].setPullPhase(osc_[k + 1].phase());
    }

    // 18. Feedback return.
    stepFeedbackReturn(graph);
}

// Steps 1 to 18 of a sample after a quiet run's first (see RunGraph::quiet): of them only the
// unison ramp, the two walks (with the values they feed) and the feedback return move;
// everything else would compute what it computed at the run's first sample.
template <class Graph>
inline void Voice::tickQuiet(Graph& graph) {
    stepStackGain();
    driftCents_ = static_cast<float>(static_cast<double>(tick_.slopCents) * advanceWalk(sharedDrift_));
    stepCutoffDrift();
    if (!graph.stepsEnv3AndRamp1()) {
        float out[1];
        env_[2].process(nullptr, out);
        ramp_[0].process(nullptr, out);
    }
    stepFeedbackReturn(graph);
}

inline float Voice::finishSample(float main, float aux, float gain, float ampDest, float vca2Dest, bool stereo) {
    const VoiceTickSettings& t = tick_;

    // 23. Output B.
    if (outBActive_) {
        float b = aux * gain * t.outBLevel;
        if (vca2Dest != 0.0f) b = std::clamp(b * std::clamp(1.0f + vca2Dest, 0.0f, 2.0f), -kOutputLimit, kOutputLimit);
        outB_ = b;
    }

    // 24. Amp Level.
    if (ampDest != 0.0f) {
        const float k = std::clamp(1.0f + ampDest, 0.0f, 2.0f);
        main = std::clamp(main * k, -kOutputLimit, kOutputLimit);
        if (stereo) side_ = std::clamp(side_ * k, -kOutputLimit, kOutputLimit);
    }

    // 25. Circuit bends.
    if (t.contact > 0.0f) main += feedbackRaw_ * contactGain_ * stackGain_;
    if (t.bridge > 0.0f) main += t.bridge * std::clamp(main * mixer_.lastOutput(), -5.0f, 5.0f);
    if (t.starve > 0.0f) main *= t.starveGain;

    // 26. Glitch: random dropouts, faded in and out.
    if (t.glitch > 0.0f) {
        const double u = RandomWalk::drawUnit(dropoutSeed_, dropoutCounter_);
        if (dropoutHold_ > 0) {
            --dropoutHold_;
        } else if (static_cast<double>(t.glitch) * t.glitch * 0.00018 > u) {
            dropoutHold_ = static_cast<int32_t>(u * 40000000.0 * t.glitch + 384.0);
            dropoutGate_ = 0.0f;
        }
        if (dropoutHold_ == 0) dropoutGate_ = 1.0f;
        dropoutSmoothed_ += (dropoutGate_ - dropoutSmoothed_) * 0.01f;
        main *= dropoutSmoothed_;
        if (stereo) side_ *= dropoutSmoothed_;
    }
    return main;
}

namespace {

// tick() runs the whole graph every sample: nothing is left to flush.
struct WholeGraph {
    void flush() {}
    static bool stepsEnv3AndRamp1() { return false; }
};

}  // namespace

float Voice::tick() {
    WholeGraph whole;
    tickControl(whole);

    // 19. The graph.
    compiled_.run();

    // 20. Output A.
    const VoiceTickSettings& t = tick_;
    const float gain = env1VelGain_ * stackGain_;
    const float main = compiled_.mainOutput() * gain * t.outALevel;

    // 21. Feedback hops take this sample's sources, to play them during the next one.
    carryFeedbackHops();

    // 22. Stereo side: VCA 1's gain applied to the filter mix's twin signal.
    const bool stereo = twinActive_;
    if (stereo) {
        float c = std::max(compiled_.read(vca1GainNode_) + vca1_.offset(), 0.0f);
        if (vca1_.response() == Vca::kExp) {
            c = c > 0.0f ? std::pow(10.0f, (c - 1.0f) * vca1_.expRangeDb() * 0.05f) : 0.0f;
        }
        side_ = c * filterMix_.twinOutput() * gain * t.outALevel;
    }

    // 23. to 26.
    return finishSample(main, compiled_.auxOutput(), gain, modDest_[kDestAmpLevel], modDest_[kDestVca2Volume], stereo);
}

// --- Runs of samples -------------------------------------------------------------------------

// The samples of a run gathered so far: each sample's per-sample part has run, with the graph's
// input-free nodes; the rest of the graph and the output stage wait until flush.
class Voice::RunGraph {
public:
    // Plans the run: the envelopes, LFO 1 and Ramp 1 that nothing reads or moves between
    // samples step over the whole run rather than sample by sample.
    RunGraph(Voice& v, const RunIo& io, int32_t samples) : v_(v), io_(io) {
        const uint64_t mask = v.needsSourceTick_ ? kAllSources : v.routedSourceMask_;
        auto read = [mask](int source) { return ((mask >> source) & 1u) != 0; };
        auto linked = [&v](const Adsr* e) { return v.linkedEnvs_[0] == e || v.linkedEnvs_[1] == e; };
        // Envelope-time routes move an envelope's settings between samples without a flush.
        auto timesRouted = [&v](int env) { return ((v.envRoutedMask_ >> (4 * env)) & 0xfu) != 0; };
        Module* deferred[3];
        int32_t count = 0;
        // Env 1 tells whether the voice still sounds: it steps with the run only where its
        // last sample is known beforehand (the voice sounds while Env 1 is not idle).
        if (!read(kSrcEnv1) && !v.linked_ && !timesRouted(0)) {
            env1Live_ = v.env_[0].samplesBeforeIdle(samples);
            if (env1Live_ >= 0) deferred[count++] = &v.env_[0];
        }
        if (!read(kSrcEnv2) && !linked(&v.env_[1]) && !timesRouted(1)) deferred[count++] = &v.env_[1];
        // LFO 1 is read by the pulse width and FM step whenever a route can move them.
        bool pwFmRouted = false;
        for (int d : {kDestOsc1Pw, kDestOsc2Pw, kDestOsc3Pw, kDestOsc4Pw, kDestOsc1Fm, kDestOsc2Fm, kDestOsc3Fm, kDestOsc4Fm})
            pwFmRouted = pwFmRouted || v.isDestRouted(d);
        if (!read(kSrcLfo1) && !pwFmRouted) deferred[count++] = &v.lfo_[0];
        v.compiled_.planRun(deferred, count);
        // A quiet run: no source is read and the pitch, the LFOs outside the graph and every
        // destination stand still, so after the first sample only the walks and the ramp move.
        quiet_ = mask == 0 && v.tick_.slopCents == 0.0f && !v.glide_.active && !v.duoGlide_.active &&
                 v.lfo_[1].rate() == 0.0 && v.lfo_[2].rate() == 0.0;
        deferOutside_ = !read(kSrcEnv3) && !read(kSrcRamp1) && !linked(&v.env_[2]) && !timesRouted(2);
    }

    bool stepsEnv3AndRamp1() const { return deferOutside_; }
    bool quiet() const { return quiet_; }
    // A quiet run whose sounding samples are known beforehand goes on in one stretch after
    // its first host sample; it ends before host sample stretchEnd.
    bool stretches() const { return quiet_ && env1Live_ >= 0; }
    int32_t stretchEnd(int32_t hostSamples, int32_t factor) const {
        return std::min(hostSamples, (env1Live_ + factor - 1) / factor);
    }
    // Whether the voice sounds at internal sample j of the run (before its tick), all samples
    // before it gathered.
    bool sounding(int32_t j) const { return env1Live_ >= 0 ? j < env1Live_ : v_.isSounding(); }

    // After a sample's per-sample part: its input-free nodes, and what the output stage will
    // read of the per-sample state.
    void endSample() {
        v_.compiled_.runSources(pending_);
        gain_[pending_] = v_.env1VelGain_ * v_.stackGain_;
        ampDest_[pending_] = v_.modDest_[kDestAmpLevel];
        vca2Dest_[pending_] = v_.modDest_[kDestVca2Volume];
        if (++pending_ == kRunLength && !paired_) flush();
    }

    // The gathered samples through the rest of the graph (unless flushPair ran it) and the
    // output stage.
    void flush(bool columnsRun = false) {
        const int32_t n = pending_;
        if (n == 0) return;
        pending_ = 0;
        CompiledGraph& g = v_.compiled_;
        if (!columnsRun) g.runColumns(n);
        const float* main = g.mainRunColumn();
        const float* aux = g.auxRunColumn();
        const float outALevel = v_.tick_.outALevel;
        float* outA = io_.outA + written_;
        float* outBs = io_.outB != nullptr ? io_.outB + written_ : nullptr;
        // Without output B, the bends and the dropouts, the output stage leaves a sample as it
        // is unless the amp level is modulated.
        const VoiceTickSettings& t = v_.tick_;
        const bool plain = !v_.outBActive_ && !(t.contact > 0.0f) && !(t.bridge > 0.0f) && !(t.starve > 0.0f) &&
                           !(t.glitch > 0.0f);
        // Output A's gains over the run first; then, in order, the samples the output stage
        // changes.
        if (main != nullptr) {
            for (int32_t i = 0; i < n; ++i) outA[i] = main[i] * gain_[i] * outALevel;
        } else {
            for (int32_t i = 0; i < n; ++i) outA[i] = 0.0f * gain_[i] * outALevel;
        }
        if (!plain || outBs != nullptr) {
            for (int32_t i = 0; i < n; ++i) {
                if (!(plain && ampDest_[i] == 0.0f))
                    outA[i] = v_.finishSample(outA[i], aux != nullptr ? aux[i] : 0.0f, gain_[i], ampDest_[i], vca2Dest_[i], false);
                if (outBs != nullptr) outBs[i] = v_.outB_;
            }
        } else {
            int32_t amp = 0;
            for (int32_t i = 0; i < n; ++i) amp |= ampDest_[i] != 0.0f ? 1 : 0;
            if (amp != 0) {
                for (int32_t i = 0; i < n; ++i)
                    if (ampDest_[i] != 0.0f)
                        outA[i] = v_.finishSample(outA[i], aux != nullptr ? aux[i] : 0.0f, gain_[i], ampDest_[i], vca2Dest_[i], false);
            }
        }
        g.endRun(n);
        written_ += n;
        if (deferOutside_) {
            float unused[kRunLength];
            v_.env_[2].runKernel()(v_.env_[2], nullptr, nullptr, unused, n);
            v_.ramp_[0].runKernel()(v_.ramp_[0], nullptr, nullptr, unused, n);
        }
    }

    // Paired runs (renderRunPair): a full run waits for flushPair, which takes both voices'
    // gathered samples through their graphs together.
    void pairWith() { paired_ = true; }
    bool full() const { return pending_ == kRunLength; }
    int32_t room() const { return kRunLength - pending_; }
    static void flushPair(RunGraph& a, RunGraph& b) {
        const int32_t nA = a.pending_;
        const int32_t nB = b.pending_;
        if (nA > 0 && nB > 0) {
            CompiledGraph::runColumnsPaired(a.v_.compiled_, nA, &a.v_.filter1_, b.v_.compiled_, nB, &b.v_.filter1_,
                                            &FilterSlot::runPair);
        }
        const bool columnsRun = nA > 0 && nB > 0;
        a.flush(columnsRun);
        b.flush(columnsRun);
    }

    // Host samples [from, to) of a quiet run, after its first, all sounding: sample by sample
    // what tickQuiet and endSample do, with the walks held in locals and the settings they
    // read (constant in a quiet run) read once.
    void tickQuietStretch(int32_t from, int32_t to, int32_t factor) {
        Voice& v = v_;
        const VoiceTickSettings& t = v.tick_;
        RandomWalk shared = v.sharedDrift_;
        RandomWalk filter = v.filterDriftWalk_;
        const double walkKeep = v.walkKeep_, walkStep = v.walkStepScaled_;
        const float filterDrift = t.filterDrift;
        const bool offset = t.starve > 0.0f || t.contact > 0.0f;
        const double offsetOctaves = t.starveCutoffOctaves + v.contactFilterOctaves_;
        const float ampDest = v.modDest_[kDestAmpLevel];
        const float vca2Dest = v.modDest_[kDestVca2Volume];
        const bool stepOutside = !deferOutside_;
        float* const extCell = io_.extCell;
        float* const humCell = io_.humCell;
        // Nothing read sample by sample but value nodes: no other graph step left to run per
        // sample, no cell to fill, Env 3 and Ramp 1 with the graph, a steady stack gain. Then
        // only the walks step per sample, with the cutoff drift's column where the graph reads
        // it; the other value nodes hold what the run's first sample wrote (only the feedback
        // return moves, and a run never reads it), and the values, the feedback return and the
        // follower cell are what the last sample leaves.
        CompiledGraph& g = v.compiled_;
        if (extCell == nullptr && humCell == nullptr && !stepOutside && v.stackGainTarget_ == v.stackGain_ &&
            (!g.hasSourceSteps() || (g.sourcesAreValues() && g.sourceColumn(&v.feedbackReturn_) == nullptr))) {
            const float gain = v.env1VelGain_ * v.stackGain_;
            float* const driftColumn = g.hasSourceSteps() ? g.sourceColumn(&v.cutoffDrift_) : nullptr;
            for (int32_t j = from * factor, end = to * factor; j < end;) {
                const int32_t m = std::min(end - j, kRunLength - pending_);
                if (driftColumn != nullptr) {
                    for (int32_t k = 0; k < m; ++k) {
                        shared.advanceWith(walkKeep, walkStep);
                        double cutoffDrift = filter.advanceWith(walkKeep, walkStep) * filterDrift * 0.3;
                        if (offset) cutoffDrift += offsetOctaves;
                        const float f = static_cast<float>(cutoffDrift);
                        driftColumn[pending_ + k] = std::isfinite(f) ? f : 0.0f;  // as the node's setValue
                    }
                } else {
                    for (int32_t k = 0; k < m; ++k) {
                        shared.advanceWith(walkKeep, walkStep);
                        filter.advanceWith(walkKeep, walkStep);
                    }
                }
                g.holdValueSources(pending_, m, &v.cutoffDrift_);
                std::fill_n(gain_ + pending_, m, gain);
                std::fill_n(ampDest_ + pending_, m, ampDest);
                std::fill_n(vca2Dest_ + pending_, m, vca2Dest);
                j += m;
                pending_ += m;
                if (j == end) {
                    double cutoffDrift = filter.value * filterDrift * 0.3;
                    if (offset) cutoffDrift += offsetOctaves;
                    v.cutoffDrift_.setValue(static_cast<float>(cutoffDrift));
                    const float back = v.filterMix_.lastOutput();
                    v.feedbackRaw_ = back;
                    v.feedbackSatIn_ = 0.0f;
                    v.feedbackSatOut_ = 0.0f;
                    v.feedbackReturn_.setValue(back);
                }
                if (pending_ == kRunLength && !paired_) flush();
            }
            if (io_.followerCell != nullptr) *io_.followerCell = io_.follower[to - 1];
            v.driftCents_ = static_cast<float>(static_cast<double>(t.slopCents) * shared.value);
            v.sharedDrift_ = shared;
            v.filterDriftWalk_ = filter;
            return;
        }
        for (int32_t h = from; h < to; ++h) {
            if (io_.followerCell != nullptr) *io_.followerCell = io_.follower[h];
            for (int32_t s = 0; s < factor; ++s) {
                const int32_t j = h * factor + s;
                if (extCell != nullptr) *extCell = io_.ext[j];
                if (humCell != nullptr) *humCell = io_.hum[j];
                v.stepStackGain();
                shared.advanceWith(walkKeep, walkStep);
                double cutoffDrift = filter.advanceWith(walkKeep, walkStep) * filterDrift * 0.3;
                if (offset) cutoffDrift += offsetOctaves;
                v.cutoffDrift_.setValue(static_cast<float>(cutoffDrift));
                if (stepOutside) {
                    float out[1];
                    v.env_[2].process(nullptr, out);
                    v.ramp_[0].process(nullptr, out);
                }
                // The feedback return without shaper 2 and below the saturation's level, as a
                // run has them.
                const float back = v.filterMix_.lastOutput();
                v.feedbackRaw_ = back;
                v.feedbackSatIn_ = 0.0f;
                v.feedbackSatOut_ = 0.0f;
                v.feedbackReturn_.setValue(back);
                v.compiled_.runSources(pending_);
                gain_[pending_] = v.env1VelGain_ * v.stackGain_;
                ampDest_[pending_] = ampDest;
                vca2Dest_[pending_] = vca2Dest;
                if (++pending_ == kRunLength && !paired_) flush();
            }
        }
        v.driftCents_ = static_cast<float>(static_cast<double>(t.slopCents) * shared.value);
        v.sharedDrift_ = shared;
        v.filterDriftWalk_ = filter;
    }

private:
    Voice& v_;
    const RunIo& io_;
    bool paired_ = false;
    int32_t pending_ = 0;  // samples gathered, not yet through the graph
    int32_t written_ = 0;  // samples finished
    bool deferOutside_ = false;  // Env 3 and Ramp 1 step at each flush
    bool quiet_ = false;         // after the first sample, tickQuiet does the per-sample part
    int32_t env1Live_ = -1;      // Env 1 steps with the run and is idle after this many samples; -1: by sample
    float gain_[kRunLength];
    float ampDest_[kRunLength];
    float vca2Dest_[kRunLength];
};

bool Voice::canRenderRuns() const {
    const VoiceTickSettings& t = tick_;
    if (compiled_.error() != nullptr || twinActive_ || shaper2Feedback_) return false;
    // The bends that listen to the graph or move an oscillator every sample.
    if (t.contact > 0.0f || t.bridge > 0.0f || t.pull > 0.0f) return false;
    // The feedback return reaches the mixer, or its saturation meters move.
    if (compiled_.runsAsSource(n_.feedback) || feedbackLevel_ > 0.0001f) return false;
    if (cableFeedback_) {
        for (const FeedbackHop& hop : hops_)
            if (hop.sourceNode() >= 0) return false;
    }
    // Sources read from graph nodes that run after the per-sample part.
    const uint64_t mask = needsSourceTick_ ? kAllSources : routedSourceMask_;
    if (mask != 0 && (audioSourceMask_ != 0 || ((mask >> kSrcNoise) & 1u) != 0)) return false;
    // Settings of graph nodes that would move every sample: the runs would be single samples.
    if (inlineRouted_ != 0 || routedGroupMask_ != 0) return false;
    if (filter1_.bank().model() == kFilterLowpassGate || filter2_.bank().model() == kFilterLowpassGate) return false;
    if (pulseWidthOrFmMoving()) return false;
    if (t.slopCents != 0.0f || glide_.active || duoGlide_.active) return false;
    return true;
}

inline void Voice::tickRunSample(RunGraph& graph, const RunIo& io, int32_t j) {
    if (io.extCell != nullptr) *io.extCell = io.ext[j];
    if (io.humCell != nullptr) *io.humCell = io.hum[j];
    if (graph.quiet() && j > 0)
        tickQuiet(graph);
    else
        tickControl(graph);
    graph.endSample();
}

int32_t Voice::renderRun(const RunIo& io, int32_t hostSamples, int32_t factor) {
    RunGraph graph(*this, io, hostSamples * factor);
    int32_t h = 0;
    for (; h < hostSamples; ++h) {
        if (!graph.sounding(h * factor)) break;
        if (h > 0 && graph.stretches()) {
            const int32_t end = graph.stretchEnd(hostSamples, factor);
            graph.tickQuietStretch(h, end, factor);
            h = end;
            break;
        }
        if (io.followerCell != nullptr) *io.followerCell = io.follower[h];
        for (int32_t s = 0; s < factor; ++s) tickRunSample(graph, io, h * factor + s);
    }
    graph.flush();
    return h;
}

void Voice::renderRunPair(Voice& a, const RunIo& ioA, Voice& b, const RunIo& ioB, int32_t hostSamples, int32_t factor,
                          int32_t lengths[2]) {
    // Each voice goes on as renderRun takes it until its gathered samples fill a run (or it
    // ends); then both voices' samples go through their graphs together. The voices share
    // nothing, so the order in which their samples are taken changes no value of either.
    RunGraph ga(a, ioA, hostSamples * factor);
    RunGraph gb(b, ioB, hostSamples * factor);
    ga.pairWith();
    gb.pairWith();
    Voice* voices[2] = {&a, &b};
    RunGraph* graphs[2] = {&ga, &gb};
    const RunIo* ios[2] = {&ioA, &ioB};
    const int32_t samples = hostSamples * factor;
    int32_t next[2] = {0, 0};  // each voice's next internal sample; `samples` once it has ended
    lengths[0] = lengths[1] = 0;
    while (next[0] < samples || next[1] < samples) {
        for (int k = 0; k < 2; ++k) {
            Voice& v = *voices[k];
            RunGraph& graph = *graphs[k];
            const RunIo& io = *ios[k];
            int32_t& j = next[k];
            while (j < samples && !graph.full()) {
                const int32_t h = j / factor;
                if (j % factor == 0) {
                    if (!graph.sounding(j)) {
                        j = samples;
                        break;
                    }
                    lengths[k] = h + 1;
                    // A quiet stretch as far as the run has room for whole host samples.
                    const int32_t room = graph.room() / factor;
                    if (h > 0 && graph.stretches() && room > 0) {
                        const int32_t end = std::min(graph.stretchEnd(hostSamples, factor), h + room);
                        graph.tickQuietStretch(h, end, factor);
                        lengths[k] = end;
                        j = end * factor;
                        // The stretch runs to the end of the voice's sounding samples.
                        if (end == graph.stretchEnd(hostSamples, factor)) j = samples;
                        continue;
                    }
                    if (io.followerCell != nullptr) *io.followerCell = io.follower[h];
                }
                v.tickRunSample(graph, io, j);
                ++j;
            }
        }
        RunGraph::flushPair(ga, gb);
    }
}

}  // namespace ov

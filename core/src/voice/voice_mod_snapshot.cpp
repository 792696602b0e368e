// The display voice's part of the live modulation snapshot: its source values (including
// those no route asks the tick to compute), the modulation currently applied to its
// destinations, and where its envelopes and LFOs are.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

// Starts from the values the tick left in sources_. Unless needsSourceTick_ is set, slots outside
// routedSourceMask_ may be stale, so they are refilled straight from the modules and performance
// state; routed slots keep the value the routes summed.
void Voice::sampleSources(float out[kModSourceCount]) const {
    std::copy(std::begin(sources_), std::end(sources_), out);
    if (!needsSourceTick_) {
        auto fill = [&](int s, float v) {
            if (((routedSourceMask_ >> s) & 1u) == 0) out[s] = v;
        };
        fill(kSrcLfo1, lfo_[0].lastOutput());
        fill(kSrcLfo2, lfo_[1].lastOutput());
        fill(kSrcLfo3, lfo_[2].lastOutput());
        fill(kSrcEnv1, static_cast<float>(env_[0].output()));
        fill(kSrcEnv2, static_cast<float>(env_[1].output()));
        // Scaled by the note's velocity gain, as computeSourcesOf does, so a routed and an
        // unrouted Env 3 read alike.
        fill(kSrcEnv3, static_cast<float>(env_[2].output()) * env3VelGain_);
        fill(kSrcVelocity, velocity_);
        fill(kSrcKeyFollow, keyFollow_);
        fill(kSrcRandomNote, randomNoteSource_);
        fill(kSrcStackIndex, stackIndex_.value());
        fill(kSrcPitchBend, pitchBend_);
        fill(kSrcModWheel, perf_.modWheel);
        fill(kSrcAftertouch, perf_.aftertouch);
        fill(kSrcTimbre, perf_.timbre);
        // The shared followers and effect LFO are optional pointers; a null one reads as 0.
        fill(kSrcEnvFollower, shared_.envFollower != nullptr ? *shared_.envFollower : 0.0f);
        fill(kSrcWahFollower, shared_.wahFollower != nullptr ? *shared_.wahFollower : 0.0f);
        fill(kSrcModFxLfo, shared_.modFxLfo != nullptr ? *shared_.modFxLfo : 0.0f);
        fill(kSrcRamp1, ramp1VelGain_ * ramp_[0].lastOutput());
        fill(kSrcRamp2, 0.0f);
        fill(kSrcSampleHold, static_cast<float>(sampleHold_.held()));
        fill(kSrcLag1, static_cast<float>(lag_[0].state()));
        fill(kSrcLag2, static_cast<float>(lag_[1].state()));
        fill(kSrcNoise, noiseTap_.value());
        fill(kSrcCvAmp1, cvAmpOut_[0]);
        fill(kSrcCvAmp2, cvAmpOut_[1]);
        fill(kSrcCombiner, combinerOut_);
        fill(kSrcMapper, mapperValue_);
        for (int m = 0; m < 4; ++m) fill(kSrcMacro1 + m, perf_.macros[m]);
        fill(kSrcKeyFollow2, duoKeyFollow_);
        fill(kSrcAlternate, perf_.alternate);
        const int32_t stage = env_[0].stage();
        // High from attack through sustain, so this range test depends on the numeric order of
        // Adsr's stage constants.
        fill(kSrcGate, stage >= Adsr::kAttack && stage <= Adsr::kSustain ? 1.0f : 0.0f);
        // Scaled so that 50 cents of drift reads 1.0, the same factor the tick uses.
        fill(kSrcDrift, driftCents_ * 0.02f);
        fill(kSrcArpMod, perf_.arpMod);
        fill(kSrcArpVel, perf_.arpVel);
        fill(kSrcArpGate, perf_.arpGate);
        fill(kSrcSustainPedal, perf_.sustain ? 1.0f : 0.0f);
    }
    // Audio-rate sources would only show a random point of a waveform.
    for (int s = kSrcOsc1; s <= kSrcExt; ++s) out[s] = 0.0f;
}

// Returns the graph's own value when the compiled order contains slot 2's junction; otherwise
// rebuilds it with temporary modules on the stack, which leaves the voice's modules untouched.
float Voice::cutoff2Junction() const {
    const std::vector<int32_t>& order = compiled_.order();
    if (std::find(order.begin(), order.end(), n_.sum[1]) != order.end()) return compiled_.read(n_.sum[1]);
    // Not in the program: its modules (all stateless) run here on what they would have read in
    // the last tick. Env 2 and LFO 1 always run; a muted term reads 0, a value node its value.
    auto term = [this](int32_t node, float value) { return graph_.muted(node) ? 0.0f : value; };
    // Stays 0 when the depth node is muted, matching what term() gives for the value nodes.
    float lfo = 0.0f;
    if (!graph_.muted(n_.lfo1Depth)) {
        Scale scale;
        scale.setFactor(lfo1Depth_.factor());
        const float in = lfo_[0].lastOutput();
        scale.process(&in, &lfo);
    }
    EnvCutoffDepth depth;
    depth.setDepth(envDepth_[1].depth());
    depth.setUseSecond(envDepth_[1].useSecond());
    const float envIn[2] = {compiled_.read(n_.env2), envAlt_[1].value()};
    float env = 0.0f;
    depth.process(envIn, &env);
    // The order mirrors the connections into n_.sum[1] in buildGraph: LFO 1, envelope, drift,
    // velocity, matrix, LFO 2. A term added there must be added here too, or the display departs
    // from the filter.
    const float in[Sum::kInputs] = {lfo,
                                    env,
                                    term(n_.cutoffDrift, cutoffDrift_.value()),
                                    term(n_.velCutoff, velCutoff_.value()),
                                    term(n_.cutoffMod[1], cutoffMod2_.value()),
                                    term(n_.lfo2Cutoff, lfo2Cutoff_.value())};
    Sum sum;
    float out = 0.0f;
    sum.process(in, &out);
    return out;
}

// A general pass copies the raw route sums, then the cutoffs, amp level, pulse widths and output B
// volume are overwritten with what they effectively receive. That order matters: run last, the
// general pass would erase them.
void Voice::fillModAmounts(float amount[kModDestinationCount], uint8_t live[kModDestinationCount]) const {
    auto routed = [this](int d) {
        if (routeTable_ == nullptr) return false;
        const uint16_t* list = routeTable_->destList();
        for (int32_t k = 0, n = routeTable_->perVoiceDestCount(); k < n; ++k) {
            if (list[k] == d) return true;
        }
        return false;
    };
    for (int d = 0; d < kModDestinationCount; ++d) {
        // Skipped destinations leave both arrays unwritten, so the caller must have initialised
        // those entries.
        if (d >= kFirstGlobalDest && isGlobalDestination(d)) continue;
        if (d >= kFirstGlobalDest && d < kDestLfo1Rate) continue;
        amount[d] = modDest_[d];
        live[d] = routed(d) ? 1 : 0;
    }

    // The cutoffs show the whole offset reaching each filter, fixed contributions included.
    const VoiceTickSettings& t = tick_;
    // Contributions shared by both cutoffs that need no route; a nonzero one marks both as live.
    const bool fixed = lfo1Depth_.factor() != 0.0f || t.filterDrift != 0.0f || t.starve != 0.0f || t.contact != 0.0f ||
                       velCutoffAmount_ != 0.0f || t.lfo2ToCutoff != 0.0f;
    amount[kDestCutoff] = compiled_.read(n_.sum[0]);
    live[kDestCutoff] = routed(kDestCutoff) || fixed || envDepth_[0].depth() != 0.0f || t.filterKeyTrack[0] != 0.0f;
    amount[kDestCutoff2] = cutoff2Junction();
    // A route to the first cutoff also counts, because cutoffMod2_ carries the sum of both cutoff
    // destinations.
    live[kDestCutoff2] = routed(kDestCutoff2) || routed(kDestCutoff) || fixed || envDepth_[1].depth() != 0.0f ||
                         t.filterKeyTrack[1] != 0.0f;

    const float ampMod = modDest_[kDestAmpLevel];
    float amp = compiled_.read(vca1GainNode_) * env1VelGain_;
    // The route scales the level around 1: envelope 0.5, velocity gain 0.8 and a sum of 0.5 give
    // 0.4 * 1.5 = 0.6. A sum of -1 or lower silences it, and +1 or higher doubles it.
    if (ampMod != 0.0f) amp *= std::clamp(1.0f + ampMod, 0.0f, 2.0f);
    amount[kDestAmpLevel] = amp;
    live[kDestAmpLevel] = 1;

    const float lfo1 = lfo_[0].lastOutput();
    for (int k = 0; k < 4; ++k) {
        // Offset only: applyOscillatorPwFm adds the knob's width and clamps the total to
        // 0.05..0.95, which is not reflected here. LFO 0.5, depth 0.4 and route 0.1 show 0.3.
        amount[kDestOsc1Pw + k] = lfo1 * pwmDepthNow_[k] + modDest_[kDestOsc1Pw + k];
        live[kDestOsc1Pw + k] = routed(kDestOsc1Pw + k) || pwmDepthNow_[k] != 0.0f;
    }

    if (outBActive_) {
        const float volMod = modDest_[kDestVca2Volume];
        float b = compiled_.read(vca2GainNode_) * env1VelGain_;
        if (volMod != 0.0f) b *= std::clamp(1.0f + volMod, 0.0f, 2.0f);
        amount[kDestVca2Volume] = b;
        live[kDestVca2Volume] = 1;
    } else {
        // With output B off there is no level to show, but a route still marks the destination
        // live.
        amount[kDestVca2Volume] = 0.0f;
        live[kDestVca2Volume] = routed(kDestVca2Volume) ? 1 : 0;
    }
}

// Reports each envelope's stage constant as a float, plus its progress through that stage from 0
// to 1. Timed stages use sample counts, the others the distance the level has covered.
void Voice::envelopeTelemetry(float stage[3], float progress[3]) const {
    for (int i = 0; i < 3; ++i) {
        const Adsr& e = env_[i];
        int32_t s = e.stage();
        const double level = e.level();
        double p = 0.0;
        if (!e.snap() && s == Adsr::kDecay && std::fabs(e.output() - e.sustain()) <= 0.001) {
            s = Adsr::kSustain;  // an ANALOG decay only approaches its sustain level
        }
        switch (s) {
            case Adsr::kAttack: {
                // Progress holds at 0 while a dip is still being counted down.
                if (e.dipCount() > 0) break;
                const double span = e.attackPeak() - e.attackStart();
                // Measured from the level where the attack began, which need not be 0: start 0.2,
                // peak 1.0 and level 0.6 give 0.5. A vanishing span counts as complete, avoiding a
                // division by zero.
                p = span <= 1e-12 ? 1.0 : (level - e.attackStart()) / span;
                break;
            }
            case Adsr::kHold:
                p = e.holdSamples() < 1 ? 1.0 : static_cast<double>(e.stageCount()) / e.holdSamples();
                break;
            case Adsr::kDecay:
                if (e.snap()) {
                    p = static_cast<double>(e.stageCount()) / std::max(1, e.decaySamples());
                } else {
                    const double span = e.attackPeak() - e.sustain();
                    // With peak 1.0 and sustain 0.5, a level of 0.75 gives 0.5. A sustain at or
                    // above the peak leaves nothing to fall through and reads 1.
                    p = span <= 1e-12 ? 1.0 : (e.attackPeak() - level) / span;
                }
                break;
            case Adsr::kSustain: p = 1.0; break;
            case Adsr::kRelease:
                // Fraction of the starting level already lost: from 0.8 down to 0.2 gives 0.75.
                p = e.releaseStart() <= 1e-12 ? 1.0 : (e.releaseStart() - level) / e.releaseStart();
                break;
            default: break;
        }
        stage[i] = static_cast<float>(s);
        // Absorbs levels that run past a stage's end points; stages without a case above report 0.
        progress[i] = static_cast<float>(std::clamp(p, 0.0, 1.0));
    }
}

void Voice::lfoDisplayPhases(float phase[3]) const {
    for (int i = 0; i < 3; ++i) {
        double p = lfo_[i].phase() + lfo_[i].phaseOffset();
        // One subtraction wraps the sum only while it stays below 2: 0.75 + 0.5 becomes 0.25.
        if (p >= 1.0) p -= 1.0;
        phase[i] = static_cast<float>(p);
    }
}

}  // namespace ov

// ov::VoiceParamApplier: the three LFOs (shape, smoothing, analog, rate modes, drift, reset
// modes, spreads, phases, key tracking, clock); the oscillator phase modes, macros and the
// mapper source.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "voice/voice.h"
#include "voice/voice_param_applier.h"

namespace ov {
namespace {

float lfoClamped(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

void VoiceParamApplier::applyLfos(Voice& v) const {
    const int32_t shape[3] = {ix_.pLfoShape_, ix_.pLfo2Shape_, ix_.pLfo3Shape_};
    const int32_t smooth[3] = {ix_.pLfoSmooth_, ix_.pLfo2Smooth_, ix_.pLfo3Smooth_};
    const int32_t analog[3] = {ix_.pLfoAnalog_, ix_.pLfo2Analog_, ix_.pLfo3Analog_};
    const int32_t rate[2] = {ix_.pLfoRate_, ix_.pLfo2Rate_};
    for (int j = 0; j < 3; ++j) {
        Lfo& lfo = v.lfo_[j];
        const int32_t s = Voice::sanitizeChoice8(rnd(read(shape[j])));
        if (s != lfo.shape()) lfo.setShape(s);  // restarts its 8-sample segment
        const float sm = read(smooth[j]);
        v.bases_.lfoSmooth[j] = sm;
        lfo.setSmooth(sm);
        v.setLfoAnalog(j, read(analog[j]));
        // The rate knobs are what the pitch refresh starts from when no rate law is in force.
        if (j < 2) v.bases_.lfoRateHz[j] = std::max(static_cast<double>(read(rate[j])), 0.0);
        if (j == 2) v.tick_.lfoDrift[2] = read(ix_.pLfo3Drift_) >= 0.5f;
        if (j > 0) v.setLfoRateMode(j, rnd(read(ix_.pLfoTuneMode_[j])), read(ix_.pLfoTuneAmt_[j]));
    }

    const int32_t phaseMode[3] = {ix_.pLfoPhaseMode_, ix_.pLfo2PhaseMode_, ix_.pLfo3PhaseMode_};
    for (int j = 0; j < 3; ++j) v.setLfoPhaseMode(j, read(phaseMode[j]) >= 0.5f ? 1 : 0);

    const int32_t spread[3] = {ix_.pLfoSpread_, ix_.pLfo2Spread_, ix_.pLfo3Spread_};
    const int spreadDest[3] = {kDestLfo1Spread, kDestLfo2Spread, kDestLfo3Spread};
    for (int j = 0; j < 3; ++j) {
        const float x = lfoClamped(read(spread[j]), 0.0f, 1.0f);
        v.bases_.lfoSpread[j] = x;
        // A modulated spread is the tick's (a changed offset restarts the LFO's segment).
        if (!v.modulated(spreadDest[j])) v.updateLfoPhaseOffset(j, x);
    }

    const int32_t phase[3] = {ix_.pLfoPhase_, ix_.pLfo2Phase_, ix_.pLfo3Phase_};
    for (int j = 0; j < 3; ++j) v.setLfoPhaseSetting(j, read(phase[j]));

    const int32_t keyTrack[3] = {ix_.pLfoKeyTrack_, ix_.pLfo2KeyTrack_, ix_.pLfo3KeyTrack_};
    for (int j = 0; j < 3; ++j) v.setLfoKeyTrack(j, lfoClamped(read(keyTrack[j]), -1.0f, 1.0f));

    if (in_.clockSeconds != nullptr) v.setClock(in_.clockSeconds);
}

void VoiceParamApplier::applyPhaseModesGlideMacrosMapper(Voice& v) const {
    for (int k = 0; k < 4; ++k) v.osc_[k].setPhaseMode(read(ix_.pOscPhaseMode_[k]) >= 0.5f ? 1 : 0);

    applyGlide(v);

    for (int k = 0; k < 4; ++k) {
        const float m = read(ix_.pMacro_[k]);
        v.perf_.macros[k] = std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.0f;
    }
    v.storeDynamicSelector(kSelMapperInput, sourceSelector(read(ix_.pMapSource_)));
}

}  // namespace ov

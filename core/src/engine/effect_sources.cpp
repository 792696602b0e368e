/*
 * Copies the effect chain's switches, wah envelope and LFO outputs into a plain snapshot, then
 * turns that snapshot into modulation sources; an effect that is off leaves its source at the
 * default.
 */
#include "engine/effect_sources.h"

#include "fx/fx_chain.h"

namespace ov {

EffectSourceTaps tapEffectSources(FxChain& fx) {
    EffectSourceTaps t;
    t.masterOn = fx.masterOn();
    t.wahOff = fx.wah().isOff();
    t.wahEnvelope = fx.wah().envelope();
    t.modulationOff = fx.modulation().isOff();
    t.modulationMode = fx.modulation().mode();
    t.modulationLfo = fx.modulation().lfoOutput();
    t.ensembleLfo = fx.ensemble().lfoOutput();
    return t;
}

EffectSources effectSources(const EffectSourceTaps& t) {
    EffectSources s;
    if (!t.masterOn) return s;
    if (!t.wahOff) s.wahFollower = t.wahEnvelope;
    if (!t.modulationOff) {
        // In ensemble mode the ensemble's LFO feeds this source.
        const double lfo = t.modulationMode == Modulation::kEnsembleMode ? t.ensembleLfo : t.modulationLfo;
        s.modFxLfo = static_cast<float>(lfo);
    }
    return s;
}

}  // namespace ov

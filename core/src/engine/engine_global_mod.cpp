// Global modulation: once per block the synth section reduces the routes into global
// destinations to one value each, and the engine moves the effect settings behind them around
// their registry bases. A setting is touched only while it is modulated and once more when its
// modulation returns to 0, so an idle destination costs one comparison per block and the
// pull's value stands otherwise.
#include <cmath>

#include "engine/engine.h"
#include "engine/global_destinations.h"

namespace ov {
namespace {

float clampToRow(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A NaN passes both bounds and an infinity passes an open clamp: such a value would poison
// the effect's state (and a NaN compares unequal to every pending setting, so a reverb would
// commit on every block). The base stands in for it; the destination still counts as
// modulated, so the base is put back once more when the modulation returns to 0.
float finiteOr(float v, float base) { return std::isfinite(v) ? v : base; }

}  // namespace

// After the pulls and the render-mode step, so the bases are the registry's current values.
void Engine::runGlobalModulation() {
    if (!synth_.hasGlobalRoutes()) return;
    synth_.sumGlobalModulation();
    applyGlobalDestinations(synth_.globalDestinations());
}

void Engine::applyGlobalDestinations(const float* accumulator) {
    GlobalModTargets targets{fxSettings_, synth_.fx(), synth_};
    const ParamIndices& ix = indices();
    for (int32_t r = 0; r < kGlobalDestinationRowCount; ++r) {
        if (r == kRowsBeforeEqGroup) applyEqModulation(accumulator);
        const GlobalDestinationRow& row = kGlobalDestinationRows[r];
        const float m = accumulator[row.destination];
        bool& active = globalModActive_[row.destination - kFirstGlobalDest];
        if (m == 0.0f && !active) continue;  // a NaN is "not 0"
        active = m != 0.0f;
        const float base = param(ix.*row.base);
        const float plain = clampToRow(base, row.lo, row.hi);
        const float value = active ? globalLawValue(row.law, base, m) : base;
        const float stored = finiteOr(clampToRow(value, row.lo, row.hi), plain);
        row.store(targets, stored, finiteOr(value, stored));
    }

    FxChain& fx = synth_.fx();
    const uint32_t changed = targets.changedChannelRecords;
    for (int32_t ch = 0; ch < FxPullSettings::kChannels; ++ch) {
        const FxChannelSettings& c = fxSettings_.channel[ch];
        if ((changed & GlobalModTargets::kStompRecords) != 0) fx.stomp(ch).setSettings(c.stomp);
        if ((changed & GlobalModTargets::kAmpRecords) != 0) fx.amp(ch).setSettings(c.amp);
        if ((changed & GlobalModTargets::kCabRecords) != 0) fx.cab(ch).setSettings(c.cab);
    }
    if (targets.tapeChanged) fx.tape().setSettings(fxSettings_.tape);
    // The wah's and the fat stage's setters compare with what they hold, so their records go
    // again as they stand.
    fx.wah().setSettings(fxSettings_.wah);
    fx.fat().setSettings(fxSettings_.fat);
    // The modulation slot and the ensemble compare each value with what they hold.
    fx.modulation().setSettings(fxSettings_.modulation);
    fx.ensemble().setSettings(fxSettings_.ensemble);
    // The reverb slot commits only when the record's commit count moved.
    fx.plate().setSettings(fxSettings_.plate);
    // The compressor's setters compare with what they hold, so its record goes again as it stands.
    fx.comp().setSettings(fxSettings_.comp);
}

// The three bands are designed together, so any modulated EQ value re-sends all seven, each
// from its own base and modulation, to both EQs.
void Engine::applyEqModulation(const float* accumulator) {
    bool modulated = false;
    for (const EqGroupRow& row : kEqGroupRows) modulated |= accumulator[row.destination] != 0.0f;
    if (!modulated && !eqModActive_) return;
    eqModActive_ = modulated;
    for (const EqGroupRow& row : kEqGroupRows) globalModActive_[row.destination - kFirstGlobalDest] = modulated;

    float v[kEqGroupSize];
    const ParamIndices& ix = indices();
    for (int32_t k = 0; k < kEqGroupSize; ++k) {
        const EqGroupRow& row = kEqGroupRows[k];
        const float m = accumulator[row.destination];
        const float base = param(ix.*row.base);
        v[k] = m != 0.0f ? finiteOr(globalLawValue(row.law, base, m), base) : base;
    }
    for (int32_t ch = 0; ch < FxPullSettings::kChannels; ++ch) {
        EqSettings& eq = fxSettings_.channel[ch].eq;
        eq.lowFreq = v[0];
        eq.lowGain = v[1];
        eq.midFreq = v[2];
        eq.midGain = v[3];
        eq.midQ = v[4];
        eq.highFreq = v[5];
        eq.highGain = v[6];
        synth_.fx().eq(ch).setSettings(eq);
    }
}

// After any change of the route set: the voices drop their modulation and rebuild their masks,
// the global accumulator is cleared, and every global setting returns to its base at once (a
// removed route leaves nothing behind, even though no block may run while no global route exists).
void Engine::resetModDestinations() {
    synth_.routesChanged();
    // Only destinations with a setting take a mark; the inert ones stay unmarked.
    for (const GlobalDestinationRow& row : kGlobalDestinationRows) globalModActive_[row.destination - kFirstGlobalDest] = true;
    eqModActive_ = true;
    applyGlobalDestinations(synth_.globalDestinations());
}

}  // namespace ov

// ov::VoiceParamApplier: reading conventions, the fixed order of one voice's application, and
// the patch points with the VCA settings that decide the rewiring.
#include "voice/voice_param_applier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "voice/voice.h"

namespace ov {

VoiceParamApplier::VoiceParamApplier(const VoicePullInputs& inputs, const Engine& engine)
    : in_(inputs), engine_(engine), ix_(engine.indices()) {}

int32_t VoiceParamApplier::rnd(float v) {
    const float x = v + 0.5f;
    // Outside the 32-bit range (and NaN) the conversion is undefined in C++: pin it to the
    // value a hardware truncation produces.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

int32_t VoiceParamApplier::sourceSelector(float v) {
    const int32_t s = rnd(v) - 1;
    return s >= 0 && s < Voice::kModSourceCount ? s : -1;
}

int32_t VoiceParamApplier::nearestAway(float v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::round(static_cast<double>(v));  // halves away from zero
    return static_cast<int32_t>(std::clamp(r, -1.0e9, 1.0e9));
}

double VoiceParamApplier::hzFromTuneAmount(float amount) {
    if (!std::isfinite(amount) || amount == 0.0f) return 0.0;
    const double a = std::min(std::fabs(static_cast<double>(amount)), 50.0);
    const double hz = 0.01 * (std::exp(std::log(1.0 + 2.0e6) * a / 50.0) - 1.0);
    return amount < 0.0f ? -hz : hz;
}

void VoiceParamApplier::operator()(Voice& v) {
    applyStackSpread(v);
    applyPitch(v);
    applyOscillators(v);
    applyNoiseAndFeedback(v);
    applyOscAnalog(v);
    applyShape1(v);
    applyFilters(v);
    applyEnvelopeStages(v);
    applyFilterEnvAndSlopes(v);
    applyMixerCharacterAndBends(v);
    applyPatchPointsAndVcas(v);
    applyDrift(v);
    applyVelocityAndEnvCharacter(v);
    applyBends(v);
    applyModulators(v);
    applyRingAndSpare(v);
    applyLfos(v);
    applyShape2(v);
    applyPhaseModesGlideMacrosMapper(v);
    v.updateDynamicRouting();  // the selectors stored above take effect here
    if (v.pitchDirty()) v.updateFrequencies();
    previous_ = &v;
}

// --- Patch points, VCA 1 and VCA 2, rewiring ------------------------------------------------

void VoiceParamApplier::applyPatchPointsAndVcas(Voice& v) {
    for (int k = 0; k < VoicePullInputs::kPatchPoints; ++k) v.setJackSelect(k, in_.patchSelect[k]);

    for (int k = 0; k < 2; ++k) {
        const float raw = in_.vcaLevel[k];
        // The VCAs allow up to 4 (the registry stops at 2): modulation and old patches go there.
        const float level = std::isfinite(raw) ? std::clamp(raw, 0.0f, 4.0f) : 0.0f;
        int32_t env = in_.vcaEnv[k];
        if (env < 0 || env >= Voice::kModSourceCount) env = 1;  // Env 1
        float& stored = k == 0 ? v.tick_.outALevel : v.tick_.outBLevel;
        const bool levelChanged = stored != level;
        const bool envChanged = v.vcaGainSource(k) != env;
        stored = level;
        if (levelChanged || envChanged) {
            // A VCA that takes its gain from a source other than Env 1 / Env 2 needs that
            // source computed; Env 2 / Env 3 gains link the envelope to the voice's life.
            const bool generic = env != 1 && env != 2;
            v.setVcaControl(k, level, env, generic);
            v.setVcaGainSource(k, env);  // marks the patching dirty on a change
        }
        if (k == 1 && levelChanged) {
            const bool active = level != 0.0f;
            if (active != v.outBActive()) {
                v.setOutBActive(active);
                v.setVca2Enabled(active);
                v.updateSourceMask();
                v.applyFilterRouting();
            }
        }
    }

    if (!v.applyAudioPatches() && in_.rejectedPatchValues != nullptr)
        std::copy(std::begin(in_.patchRaw), std::end(in_.patchRaw), in_.rejectedPatchValues);
    rejectedMask_ = static_cast<uint16_t>(rejectedMask_ | v.jackRefused());
    // The routing again, from the jacks as the bay left them: a refused filter 2 patch (the
    // bay went back to its normal wiring) leaves the routing setting in force. Decided from
    // the requested patch alone, the routing would stay series or parallel until the next
    // pass, which finds the jack at NORM.
    applyRouting(v, v.jackSelect(kJackFilter2In));
}

}  // namespace ov

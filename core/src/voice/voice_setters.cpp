// ov::Voice: the setters through which the parameter application writes voice settings, and
// the masks and links derived from them.
#include <algorithm>
#include <bit>
#include <cmath>

#include "voice/pitch_laws.h"
#include "voice/voice.h"
#include "voice/voice_random.h"

namespace ov {
namespace {

// Limits raw parameter values to their ranges and hands them to the voice's envelopes, LFOs,
// oscillators and mixer. The routing setters store their settings first and then call an update
// method, which rebuilds the derived state from the stored members alone. Selector, VCA control
// and master pitch changes all end in updateSourceMask, whose flags and masks decide which
// modulation sources tickControl computes and whether canRenderRuns allows runs.
constexpr float kMinAttack = 0.0005f;
constexpr float kMinDecay = 0.001f;
constexpr float kMinRelease = 0.001f;
constexpr float kMaxAttack = 16.0f;
constexpr float kMaxDecayRelease = 32.0f;
// stepFeedbackReturn and canRenderRuns compare the level with the same number written out, so the
// three have to change together.
constexpr float kSilentFeedback = 0.0001f;
constexpr int32_t kNoiseChannel = 4;
constexpr int32_t kFeedbackChannel = 5;
constexpr int32_t kMixerCurve = 0;
constexpr int32_t kSrcEnv2Index = 2;
constexpr int32_t kSrcEnv3Index = 10;
constexpr uint32_t kVarianceSaltA = 0xae84c40du;
constexpr uint32_t kVarianceSaltB = 0x65900b3du;
constexpr uint32_t kVarianceSaltC = 0x7ef5de28u;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// A time clamped to its range; NaN takes the floor.
float clampTime(float x, float lo, float hi) { return std::isfinite(x) ? std::clamp(x, lo, hi) : (x > 0.0f ? hi : lo); }

bool validEnv(int env) { return env >= 0 && env <= 2; }

// Maps the 32-bit hash to -1 up to just under 1: hash 0 gives -1, 0x80000000 gives 0 and
// 0xffffffff gives 1 - 2^-31.
double unitFromSeed(uint32_t seed, uint32_t salt) { return static_cast<double>(fmix32(seed ^ salt)) * 0x1p-31 - 1.0; }

}  // namespace

// --- Envelopes ----------------------------------------------------------------------------

void Voice::setEnvelopeTimes(int env, float attack, float decay, float sustain, float release) {
    if (!validEnv(env)) return;
    EnvTimes& base = envBase_[env];
    base.attack = clampTime(attack, kMinAttack, kMaxAttack);
    base.decay = clampTime(decay, kMinDecay, kMaxDecayRelease);
    base.sustain = clampTime(sustain, 0.0f, 1.0f);
    base.release = clampTime(release, kMinRelease, kMaxDecayRelease);
    applyEnvTimeDestination(env, true);
}

// Works on the applied times and leaves envBase_ alone. Stage 0 is attack, 1 decay, 2 sustain and
// 3 release; sustain is a level from 0 to 1, the others are times with a floor.
void Voice::setEnvelopeStageTime(int env, int stage, float value) {
    if (!validEnv(env) || stage < 0 || stage > 3) return;
    EnvTimes& applied = envApplied_[env];
    float* slots[4] = {&applied.attack, &applied.decay, &applied.sustain, &applied.release};
    if (*slots[stage] == value) return;
    *slots[stage] = value;
    Adsr& e = env_[env];
    switch (stage) {
        case 0: {
            // A request of 0.0002 becomes 0.0005; a later 0.0003 meets the same floor, so the
            // setter is not called again while the envelope reports that time.
            const float v = std::max(value, kMinAttack);
            if (v != e.attack()) e.setAttack(v);
            break;
        }
        case 1: {
            const float v = std::max(value, kMinDecay);
            if (v != e.decay()) e.setDecay(v);
            break;
        }
        case 2: {
            const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
            if (v != e.sustain()) e.setSustain(v);
            break;
        }
        default: {
            const float v = std::max(value, kMinRelease);
            if (v != e.release()) e.setRelease(v);
            break;
        }
    }
}

float Voice::envelopeBaseTime(int env, int stage) const {
    if (!validEnv(env)) return 0.0f;
    const EnvTimes& t = envBase_[env];
    const float v[4] = {t.attack, t.decay, t.sustain, t.release};
    return stage >= 0 && stage < 4 ? v[stage] : 0.0f;
}

// Returns the value as requested, which can lie below the floor the envelope was given. An env or
// stage out of range gives 0.
float Voice::envelopeAppliedTime(int env, int stage) const {
    if (!validEnv(env)) return 0.0f;
    const EnvTimes& t = envApplied_[env];
    const float v[4] = {t.attack, t.decay, t.sustain, t.release};
    return stage >= 0 && stage < 4 ? v[stage] : 0.0f;
}

void Voice::setEnvelopePunch(int env, float punch) {
    if (!validEnv(env)) return;
    envBasePunch_[env] = punch;
    bases_.envPunch[env] = punch;
    env_[env].setPunch(std::isfinite(punch) ? std::clamp(punch, -1.0f, 1.0f) : 0.0f);
}

void Voice::setVelocityLevelAmount(int env, float amount) {
    if (!validEnv(env)) return;
    velEnvLevel_[env] = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void Voice::setVelocityRateAmount(int env, float amount) {
    if (!validEnv(env)) return;
    velEnvRate_[env] = std::isfinite(amount) ? std::clamp(amount, -4.0f, 4.0f) : 0.0f;
}

// --- Oscillators, noise, feedback, LFOs -----------------------------------------------------

void Voice::applyOscResetSpread() {
    // Each note's comparators are a little faster or slower (up to +-15 %).
    const double us = std::clamp((1.0 + 0.15 * noteRandom_) * oscResetUs_, 0.0, 100.0);
    // A 10 us reset time with noteRandom_ at -1 becomes 8.5 us. The clamp comes after the spread,
    // so 95 us with noteRandom_ at 1 ends at 100 and not 109.25.
    for (OscSlot& osc : osc_) osc.setResetTimeUs(us);
}

void Voice::setNoiseInUse(bool inUse) {
    if (inUse == noiseInUse_) return;
    noiseInUse_ = inUse;
    mixer_.setGain(kNoiseChannel, inUse ? 0.0f : 1.0f);
}

// Reads the level back from the mixer, so it has to run after the feedback channel's gain or the
// feedback curve has changed.
void Voice::updateFeedbackLevel() {
    feedbackLevel_ = mixer_.gain(kFeedbackChannel);
    const bool audible = feedbackLevel_ > kSilentFeedback;
    // applyFeedbackCurve multiplies by this to cancel the level the mixer applies a second time: a
    // level of 0.25 gives 4. The audible test keeps the division away from zero, and the mixer
    // curve needs no makeup because the level is applied once there.
    feedbackMakeup_ = audible && tick_.feedbackCurve != kMixerCurve ? 1.0f / feedbackLevel_ : 0.0f;
    if (!audible) feedbackSatIn_ = feedbackSatOut_ = 0.0f;
}

void Voice::setLfoAnalog(int lfo, float amount) {
    if (lfo < 0 || lfo > 2) return;
    lfoBaseAnalog_[lfo] = amount;
    bases_.lfoAnalog[lfo] = amount;
    lfo_[lfo].setAnalog(std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f);
}

void Voice::setLfoTuneLaw(int lfo, int32_t mode, float amount) {
    if (lfo < 0 || lfo > 2) return;
    lfoTuneMode_[lfo] = mode;
    lfoTuneAmount_[lfo] = std::isfinite(amount) ? amount : 0.0f;
    if (mode == 2) lfoTuneFixedHz_[lfo] = hertzFromAmount(lfoTuneAmount_[lfo]);
    lfoTuneLawOn_[lfo] = 1;
    pitchLawsStale_ = true;
    updatePitch();
}

// --- Routing masks and links ----------------------------------------------------------------

void Voice::updateMasterPitchRoute() {
    // Depth 0 keeps the source out of the mask even when one is selected. The flag is set first
    // because updateSourceMask reads it.
    masterPitchActive_ = masterPitchDepth_ != 0.0 && masterPitchSource_ >= 0;
    updateSourceMask();
}

void Voice::updateDynamicRouting() {
    dynamicRouting_ = std::any_of(std::begin(dynamicSelectors_), std::end(dynamicSelectors_), [](int32_t s) { return s >= 0; });
    updateSourceMask();
}

void Voice::updateSourceMask() {
    dynamicInputs_ = selectorA_ >= 0 || selectorB_ >= 0 || vcaCvOn_[0] || (vca2Enabled_ && vcaCvOn_[1]);
    needsSourceTick_ = dynamicRouting_ || masterPitchActive_ || dynamicInputs_ || externalInputFlag_;
    uint64_t mask = 0;
    auto add = [&mask](int32_t source) {
        // Drops -1 and other out-of-range numbers, which also keeps the shift below 64. Sources 2
        // and 10 together give 0x404, and naming a source twice changes nothing.
        if (source >= 0 && source < kModSourceCount) mask |= uint64_t{1} << source;
    };
    for (int32_t s : dynamicSelectors_) add(s);
    for (int k = 0; k < 2; ++k) {
        if (extraSelectorOn_[k]) add(extraSelectors_[k]);
    }
    add(selectorA_);
    add(selectorB_);
    if (vcaCvOn_[0]) add(vcaCvSource_[0]);
    if (vca2Enabled_ && vcaCvOn_[1]) add(vcaCvSource_[1]);
    if (masterPitchActive_) add(masterPitchSource_);
    patchSourceMask_ = mask;
    // Takes in routedSourceMask_ too, so this has to be rebuilt when the routes change. A non-zero
    // result can make canRenderRuns refuse.
    audioSourceMask_ = (mask | routedSourceMask_) & kAudioModSourceMask;
}

void Voice::updateLinkedEnvelopes() {
    linkedEnvs_[0] = linkedEnvs_[1] = nullptr;
    for (int k = 0; k < 2; ++k) {
        if (vcaCvDepth_[k] == 0.0f) continue;
        // Points into this voice's own env_ array. RunGraph compares these addresses to keep a
        // linked envelope stepping sample by sample.
        if (vcaCvSource_[k] == kSrcEnv2Index) linkedEnvs_[k] = &env_[1];
        if (vcaCvSource_[k] == kSrcEnv3Index) linkedEnvs_[k] = &env_[2];
    }
    linked_ = linkedEnvs_[0] != nullptr || linkedEnvs_[1] != nullptr;
    // A running Env 2 or Env 3 behind an idle Env 1 makes the voice sound from now on.
    if (linked_) markMaySound();
}

// Key-tracked LFO rates are written every tick, routed or not, so key tracking asks for the
// LFO rate groups (bit 0: LFO 1 and 2; bit 14: LFO 3) on top of what the routes ask for. The
// route bits are kept apart so that a key-tracking change never drops a routed group.
void Voice::updateLfoKeyTrackMask() {
    int32_t mask = routeGroupMask_;
    if (lfoKeyTrack_[0] != 0.0f || lfoKeyTrack_[1] != 0.0f) mask |= 0x1;
    if (lfoKeyTrack_[2] != 0.0f) mask |= 0x4000;
    routedGroupMask_ = mask;
    anyRoutedGroup_ = mask != 0;
    // A rate the tick no longer looks after goes back to its base now.
    for (int n = 0; n < 3; ++n) {
        const int dest = n < 2 ? kDestLfo1Rate + n : kDestLfo3Rate;
        // Bit 0 serves LFO 1 and 2 together, so key tracking on LFO 1 alone also keeps LFO 2's
        // rate with the tick.
        if ((mask & (n < 2 ? 0x1 : 0x4000)) != 0 || !modulated(dest)) continue;
        setModulated(dest, false);
        lfo_[n].setRate(lfoRateHz_[n]);
    }
}

void Voice::setUnitVariance() {
    const float a = unitVariance_;
    if (a == 0.0f || !std::isfinite(a)) {
        varianceA_ = 1.0;
        varianceB_ = varianceC_ = 1.0f;
        return;
    }
    // Each voice keeps its own component tolerances: derived from its seed, not per note.
    varianceA_ = 1.0 + unitFromSeed(voiceSeed(), kVarianceSaltA) * a * 0.06;
    // At amount 1 this lies between 0.96 and about 1.04; amount 0.5 halves the spread.
    varianceB_ = static_cast<float>(1.0 + unitFromSeed(voiceSeed(), kVarianceSaltB) * a * 0.04);
    varianceC_ = static_cast<float>(1.0 + unitFromSeed(voiceSeed(), kVarianceSaltC) * a * 0.1);
}

void Voice::updateOscFan() {
    // Narrowing 0 gives the full width of 1 and narrowing 1 gives 0; a non-finite value counts as
    // no narrowing.
    const float width = 1.0f - (std::isfinite(oscFanNarrow_) ? std::clamp(oscFanNarrow_, 0.0f, 1.0f) : 0.0f);
    uint64_t hash = oscFanOn_ ? 1u : 0u;
    for (float v : {oscFanPan_[0], oscFanPan_[1], oscFanPan_[2], oscFanPan_[3], width}) {
        // Hashes bit patterns in a fixed order, so swapping two different pans counts as a change,
        // and so does 0 against -0.
        hash ^= std::bit_cast<uint32_t>(v);
        hash *= kFnvPrime;
    }
    if (hash == oscFanHash_) return;
    oscFanHash_ = hash;
    mixer_.setPans(oscFanOn_, oscFanPan_, width);
    const bool twin = mixer_.twinActive();
    if (twin == twinActive_) return;
    twinActive_ = twin;
    // The stereo twin of each filter slot runs only while the mixer makes a side signal; a
    // twin that comes back starts from rest.
    if (twin) {
        filter1_.twin().reset();
        filter2_.twin().reset();
    }
    filter1_.setTwinEnabled(twin);
    filter2_.setTwinEnabled(twin);
    filterMix_.setTwinEnabled(twin);
    // side_ is written only while the twin is active, so an old value would otherwise stay.
    if (!twin) side_ = 0.0f;
}

// --- Settings behind the masks ---------------------------------------------------------------

void Voice::setVcaControl(int vca, float depth, int32_t source, bool on) {
    if (vca < 0 || vca > 1) return;
    vcaCvDepth_[vca] = std::isfinite(depth) ? depth : 0.0f;
    vcaCvSource_[vca] = source;
    vcaCvOn_[vca] = on;
    // Both updates read the members stored above: the link depends on depth and source, the mask
    // on source and the on flag.
    updateLinkedEnvelopes();
    updateSourceMask();
}

void Voice::setDynamicSelector(int index, int32_t source) {
    if (index < 0 || index >= kVoiceSelectorCount) return;
    storeDynamicSelector(index, source);
    updateDynamicRouting();
}

// Stores without rebuilding, so several selectors can be written in a row; until
// updateDynamicRouting runs, the flag and masks still describe the old ones.
void Voice::storeDynamicSelector(int index, int32_t source) {
    if (index < 0 || index >= kVoiceSelectorCount) return;
    dynamicSelectors_[index] = source >= 0 && source < kModSourceCount ? source : -1;
}

void Voice::setExtraSelector(int k, int32_t source, bool on) {
    if (k < 0 || k > 1) return;
    extraSelectors_[k] = source;
    extraSelectorOn_[k] = on;
    updateSourceMask();
}

void Voice::setOscFan(bool on, const float pans[4], float narrow) {
    oscFanOn_ = on;
    // A null array sets all four pans to 0, and a non-finite entry sets its own pan to 0. The
    // values are copied, so the caller's array is not kept.
    for (int k = 0; k < 4; ++k) oscFanPan_[k] = pans != nullptr && std::isfinite(pans[k]) ? std::clamp(pans[k], -1.0f, 1.0f) : 0.0f;
    oscFanNarrow_ = narrow;
    updateOscFan();
}

}  // namespace ov

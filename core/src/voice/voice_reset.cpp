// ov::Voice: prepare and reset.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "voice/voice.h"
#include "voice/voice_random.h"

namespace ov {
namespace {

constexpr double kDefaultVoiceRate = 96000.0;
// Fixed offsets that separate the voice's random streams (added to multiples of the seed).
constexpr uint32_t kSharedDriftSalt = 1u;
constexpr uint32_t kFilterDriftSalt = 625341586u;
constexpr uint32_t kOscDriftSalt = 668265263u;
constexpr uint32_t kLfoDriftSalt = 0x85ebca6bu;
constexpr uint32_t kGlitchSalt = 0xb5297a4eu;
constexpr uint32_t kOscNoiseSalt = 0x6a09e667u;
constexpr uint32_t kLfo1Salt = 0x9e3779b9u;
constexpr uint32_t kLfo23Salt = 0x9e3779bau;
constexpr uint32_t kNoiseSalt = 0xbb67ae85u;

void seedWalk(RandomWalk& walk, uint32_t seed) {
    walk.seed = seed;
    walk.counter = 0;
    walk.value = 0.0;
}

}  // namespace

void Voice::prepare(const double& sampleRate) {
    const double rate = sampleRate > 0.0 ? sampleRate : kDefaultVoiceRate;
    graph_.reserve(compiled_);
    compileGraph();
    compiled_.prepareNodes(rate);
    glideRate_ = rate;

    // The slow drift walks: a one-pole at 0.5 Hz driven by unit noise.
    const double leak = 1.0 - std::exp(-std::numbers::pi / rate);
    const double step = std::sqrt(leak);
    for (RandomWalk* walk : {&sharedDrift_, &filterDriftWalk_}) {
        walk->leak = leak;
        walk->step = step;
    }
    for (RandomWalk& walk : oscDrift_) {
        walk.leak = leak;
        walk.step = step;
    }
    for (RandomWalk& walk : lfoDrift_) {
        walk.leak = leak;
        walk.step = step;
    }
    walkKeep_ = 1.0 - leak;
    walkStepScaled_ = step * 0x1p-32;

    env_[2].prepare(rate);
    ramp_[0].prepare(rate);
    ramp_[1].prepare(rate);
    sampleHold_.prepare(rate);
    lag_[0].prepare(rate);
    lag_[1].prepare(rate);
    cvAmp_[0].prepare(rate);
    cvAmp_[1].prepare(rate);
    lfo_[1].prepare(rate);
    lfo_[2].prepare(rate);
    shaper2_.prepare(rate);
    combiner_.prepare(rate);
    reset();
}

void Voice::reset() {
    ensureProgram();
    compiled_.reset();
    env_[2].reset();
    ramp_[0].reset();
    ramp_[1].reset();
    sampleHold_.reset();
    lag_[0].reset();
    lag_[1].reset();
    cvAmp_[0].reset();
    cvAmp_[1].reset();
    lfo_[1].reset();
    lfo_[2].reset();
    shaper2_.reset();
    combiner_.reset();

    feedbackSatIn_ = feedbackSatOut_ = 0.0f;
    outB_ = side_ = 0.0f;
    for (FeedbackHop& hop : hops_) hop.reset();

    ramp1VelGain_ = ramp2VelGain_ = 1.0f;
    env1VelGain_ = 0.0f;
    env3VelGain_ = 1.0f;
    note_ = -1;
    noteStamp_ = 0;
    markStampMoved();
    velocity_ = 0.0f;
    perf_.arpMod = 0.0f;
    perf_.arpVel = 1.0f;
    perf_.arpGate = 0.0f;
    stackIndex_.setValue(0.0f);
    stackGainTarget_ = stackGain_ = 1.0f;
    stackGainStep_ = 0.0f;
    stackGainSnap_ = true;
    pitchRandCents_ = 0.0;

    // Every random stream of the voice restarts from the voice seed.
    const uint32_t v = voiceSeed();
    seedWalk(sharedDrift_, fmix32(2u * v + kSharedDriftSalt));
    seedWalk(filterDriftWalk_, fmix32(2u * v + kFilterDriftSalt));
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t seed = fmix32(8u * v + kOscDriftSalt + k);
        seedWalk(oscDrift_[k], seed);
        oscDriftCents_[k] = 0.0;
        // Each oscillator follows the shared walk by 1 - o and its own walk by +-o.
        const uint32_t mix = fmix32(seed);
        const double o = 0.15 + 0.25 * static_cast<double>(mix >> 8) * 0x1p-24;
        driftWeightOwn_[k] = (mix & 1u) != 0 ? -o : o;
        driftWeightShared_[k] = 1.0 - o;
        osc_[k].setSeed(fmix32(4u * v + kOscNoiseSalt + k));
    }
    for (uint32_t j = 0; j < 3; ++j) seedWalk(lfoDrift_[j], fmix32(2u * v + kLfoDriftSalt + j));
    dropoutSeed_ = fmix32(2u * v + kGlitchSalt);
    dropoutCounter_ = 0;
    // The noise generator too: with one seed for all, every key of a chord played the same
    // noise and the keys added in amplitude (a four-note chord 12 dB over one key, not 6).
    noise_.setSeed(fmix32(4u * v + kNoiseSalt));
    lfo_[0].seed(fmix32(4u * v + kLfo1Salt));
    for (uint32_t j = 0; j < 2; ++j) lfo_[1 + j].seed(fmix32(4u * v + j + kLfo23Salt));
    contactCents_ = 0.0;
    contactGain_ = 0.0f;
    contactFilterOctaves_ = 0.0;
    driftCents_ = 0.0f;

    std::fill(std::begin(sources_), std::end(sources_), 0.0f);
    std::fill(std::begin(modDest_), std::end(modDest_), 0.0f);
    restoreEnvTimes();

    noteRandom_ = 0.0;
    glide_.stop();
    duoGlide_.stop();
    keyFollow_ = 0.0f;
    duoActive_ = false;
    duoNote_ = -1;
    duoKeyFollow_ = 0.0f;
    mapperValue_ = 0.0f;
    for (OscSlot& osc : osc_) osc.setResetTimeUs(std::clamp(oscResetUs_, 0.0, 100.0));
    updatePitch();
}

}  // namespace ov

// ov::ReverbEngine: construction, reset, algorithm changes, settings and the values derived from
// them once per process call. The per-sample work is in reverb_engine_process.cpp.
#include "fx/reverb/reverb_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/constants.h"
#include "dsp/double_lanes_wide.h"
#include "fx/reverb/room_shape.h"

namespace ov {
namespace {

constexpr double kPredelayBufferSeconds = 3.1;  // a synced pre-delay reaches 60 / 40 x 2 = 3 s
// Gain of each tank pass while frozen, just under 1 so the loop fades instead of growing. A 60 dB
// fall takes about 6.9 million passes.
constexpr double kFrozenGain = 0.999999;

double dbToGain(double dB) { return std::pow(10.0, dB / 20.0); }

// Rounds to the nearest sample and adds 8 spare ones: 3.1 s at 48000 Hz gives 148800 + 8 = 148808.
int32_t bufferLength(double seconds, double rate) {
    return static_cast<int32_t>(std::floor(seconds * rate + 0.5)) + 8;
}

}  // namespace

void ReverbEngine::useWideLanes(bool on) {
#if defined(OV_WIDE_LANES)
    wideLanes_ = on && hasWideLanes();
#else
    wideLanes_ = on && false;
#endif
}

// settings_ must be in place before the networks are built, since their size and shape come from
// it. The networks are built over one shared block, so only one of them can have valid contents at
// a time, and storageHolder_ records which.
ReverbEngine::ReverbEngine(double sampleRate, const ReverbSettings& settings, uint32_t tag)
    : sampleRate_(sampleRate), initial_(settings), tag_(tag) {
    clampSettings(initial_, ReverbSettings{});
    settings_ = initial_;
    random_.state = tag_;
    useWideLanes(true);

    const auto predelayLength = static_cast<size_t>(bufferLength(kPredelayBufferSeconds, sampleRate_));
    predelayL_.assign(predelayLength, 0.0);
    predelayR_.assign(predelayLength, 0.0);

    // Delays and early frames are maximised separately, so the block fits every network even when
    // different ones need the most of each.
    ReverbNetworkStorage largest;
    for (int32_t k = 0; k < kReverbModelCount; ++k) {
        const ReverbNetworkStorage need = networkStorage(k, sampleRate_);
        largest.delays = std::max(largest.delays, need.delays);
        largest.earlyFrames = std::max(largest.earlyFrames, need.earlyFrames);
    }
    sharedDelays_.assign(largest.delays, 0.0);
    sharedEarly_.assign(largest.earlyFrames, ReverbEarlyFrame{});
    for (int32_t k = 0; k < kReverbModelCount; ++k)
        networks_[static_cast<size_t>(k)] =
            buildNetwork(k, sampleRate_, settings_.size, settings_.shape, sharedDelays_, sharedEarly_);
    setMode(initial_.model, false);
    shimmer_.prepare(sampleRate_, random_);

    // Smoothing steps toward a target with a 30 ms time constant, about 0.00069 per sample at
    // 48000 Hz; the limiter recovers over 120 ms. The two detector values below are the opposite
    // form, without the subtraction from 1.
    smoothing_ = 1.0 - std::exp(-1.0 / (0.03 * sampleRate_));
    limiterRelease_ = 1.0 - std::exp(-1.0 / (0.12 * sampleRate_));
    crossfadeStep_ = 1.0 / (kCrossfadeSeconds * sampleRate_);
    c180_ = 1.0 - std::exp(-2.0 * std::numbers::pi * ReverbShimmer::kHighPassHz / sampleRate_);
    detectorAttack_ = std::exp(-1.0 / (0.005 * sampleRate_));
    detectorRelease_ = std::exp(-1.0 / (0.03 * sampleRate_));
    restoreStartValues();
}

// The gains, pre-delay, limiter and crossfade of a just-built engine.
void ReverbEngine::restoreStartValues() {
    // These come from initial_, not settings_, so after a reset the running values move again
    // toward the current targets. The plain milliseconds are used even when the pre-delay is
    // synced; derive then supplies the synced target.
    predelay_ = sampleRate_ * initial_.predelayMs / 1000.0;
    dry_ = std::cos(initial_.mix * kHalfPi);
    wet_ = dbToGain(initial_.wetGainDb) * std::sin(initial_.mix * kHalfPi);
    width_ = initial_.width;
    out_ = dbToGain(initial_.outputDb);
    limiterGain_ = 1.0;
    // 1 means no crossfade is running; frame blends in the held samples only below that.
    crossfade_ = 1.0;
    heldL_ = heldR_ = lastL_ = lastR_ = 0.0;
    lowCut_ = highCut_ = duckLow_ = {};
    detector_.reset();
    gate_.reset();
    reverse_.reset();
    dirty_ = true;
}

// Returns the audio state to its start but keeps settings_, so later changes made through
// setSettings survive. Reseeding the generator makes the random walks repeat from the same seed.
void ReverbEngine::reset() {
    random_.state = tag_;
    std::fill(predelayL_.begin(), predelayL_.end(), 0.0);
    std::fill(predelayR_.begin(), predelayR_.end(), 0.0);
    predelayIndex_ = 0;
    // Every network cleared: the shared block once, then each network's indices and states.
    std::fill(sharedDelays_.begin(), sharedDelays_.end(), 0.0);
    std::fill(sharedEarly_.begin(), sharedEarly_.end(), ReverbEarlyFrame{});
    // The block is all zeros now, so no network owns it and setMode has nothing of another
    // network's to clear.
    storageHolder_ = -1;
    for (ReverbNetwork& n : networks_) {
        loadNetwork(n, sampleRate_, settings_.size, settings_.shape, false);
        n.lfoPhase = 0.0;
    }
    earlyIndex_ = networks_[static_cast<size_t>(current_)].savedEarlyIndex;
    shimmer_.reset();
    restoreStartValues();
}

// Puts this engine in the state a new one with these settings would have, keeping its sample rate,
// tag and buffers. reset comes last because it reads the new settings_, initial_ and current_.
void ReverbEngine::rebuild(const ReverbSettings& settings) {
    initial_ = settings;
    clampSettings(initial_, ReverbSettings{});
    settings_ = initial_;
    // A new engine's networks carry their table's diffuser coefficients until the first process
    // call overwrites the running one's; restore them so every network matches a built one.
    for (ReverbNetwork& n : networks_) {
        const double scale = reverbAlgorithms()[static_cast<size_t>(n.algorithm)].diffuserScale;
        for (auto* chain : {&n.diffusersL, &n.diffusersR})
            for (ReverbAllpass& ap : *chain) ap.coefficient = scale;
    }
    current_ = std::clamp(initial_.model, 0, kReverbModelCount - 1);
    reset();
}

// earlyIndex_ is the one live write position, so the outgoing network's is saved before the switch
// and the incoming one's is loaded after it.
void ReverbEngine::setMode(int32_t index, bool crossfade) {
    if (current_ >= 0) networks_[static_cast<size_t>(current_)].savedEarlyIndex = earlyIndex_;
    index = std::clamp(index, 0, kReverbModelCount - 1);
    ReverbNetwork& n = networks_[static_cast<size_t>(index)];
    if (crossfade) {
        loadNetwork(n, sampleRate_, settings_.size, settings_.shape);
        // The old network cannot play on once its memory is taken over, so the fade starts from
        // its last output sample, held constant. At crossfade 0.25 the output is 0.75 of the held
        // sample plus 0.25 of the new signal.
        heldL_ = lastL_;
        heldR_ = lastR_;
        crossfade_ = 0.0;
        storageHolder_ = index;
    } else if (storageHolder_ >= 0 && storageHolder_ != index) {
        for (auto* chain : {&n.diffusersL, &n.diffusersR})
            for (ReverbAllpass& ap : *chain) std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0);
        for (std::span<double> buffer : n.lines.buffer) std::fill(buffer.begin(), buffer.end(), 0.0);
        std::fill(n.early.begin(), n.early.end(), ReverbEarlyFrame{});
    }
    current_ = index;
    earlyIndex_ = n.savedEarlyIndex;
    dirty_ = true;
}

// Only stores the settings. The next process call derives from them, and switches algorithm with a
// crossfade if the model differs.
void ReverbEngine::setSettings(const ReverbSettings& settings) {
    ReverbSettings next = settings;
    clampSettings(next, settings_);
    settings_ = next;
    dirty_ = true;
}

// The shared block is counted once, not per network.
std::size_t ReverbEngine::bufferBytes() const {
    std::size_t bytes = (predelayL_.size() + predelayR_.size()) * sizeof(double);
    bytes += sharedDelays_.size() * sizeof(double) + sharedEarly_.size() * sizeof(ReverbEarlyFrame);
    bytes += (shimmer_.delayL.size() + shimmer_.delayR.size()) * sizeof(double);
    for (const PitchShifter& v : shimmer_.voices) bytes += v.bufferLength() * sizeof(double);
    return bytes;
}

// One-pole coefficient 1 - exp(-2 pi f / rate), f at most 0.45 x rate.
double ReverbEngine::onePole(double hz) const {
    // At 48000 Hz the cap is 21600 Hz, a coefficient of about 0.94.
    const double f = std::min(hz, 0.45 * sampleRate_);
    return 1.0 - std::exp(-2.0 * std::numbers::pi * f / sampleRate_);
}

// Must run after any setMode, since it reads the algorithm and network at current_. It also writes
// to that network's diffusers and taps and to the shimmer voices. The targets are approached
// gradually in frame; the other values apply at once.
void ReverbEngine::derive() {
    const ReverbSettings& s = settings_;
    const ReverbAlgorithm& a = reverbAlgorithms()[static_cast<size_t>(current_)];
    ReverbNetwork& n = networks_[static_cast<size_t>(current_)];
    Derived& d = d_;

    d.dryTarget = std::cos(s.mix * kHalfPi);
    d.wetTarget = dbToGain(s.wetGainDb) * std::sin(s.mix * kHalfPi);
    d.outTarget = dbToGain(s.outputDb);
    d.widthTarget = s.width;
    d.driveOn = s.driveDb > 0.0;
    d.driveGain = dbToGain(s.driveDb);
    // Scales the tanh so an input of 1 still comes out as 1: for a gain of 2, tanh is 0.964 and
    // the factor 1.037.
    d.driveNorm = d.driveOn ? 1.0 / std::tanh(d.driveGain) : 1.0;
    // When synced, one beat at 120 BPM is 500 ms, so half a beat gives 250 ms.
    const double predelayMs = s.predelaySync < 0.5 ? s.predelayMs : 60000.0 / s.tempoBpm * s.predelayBeats;
    d.predelayTarget = predelayMs * sampleRate_ / 1000.0;

    d.dampingPole = std::min(std::max(a.dampingFloor, s.damping * 0.75 * a.dampingScale), 0.95);
    d.cCrossover = onePole(s.crossoverHz);
    d.cLowCut = onePole(s.lowCutHz);
    d.cHighCut = onePole(s.highCutHz);
    d.cEarly = onePole(a.earlyCutoffHz);
    // With a scale of 1 the cap is reached at a diffusion of one third; staying below 1 keeps each
    // all-pass loop stable.
    d.allpassCoefficient = std::min((s.diffusion * 0.9 + 0.55) * a.diffuserScale, 0.85);
    for (auto* chain : {&n.diffusersL, &n.diffusersR})
        for (ReverbAllpass& ap : *chain) ap.coefficient = d.allpassCoefficient;

    // Tone tilts the decay: at 1, t is about 1.37, which shortens the bass decay and lengthens the
    // treble decay by that factor.
    const double t = std::exp2(0.45 * s.tone);
    const double bass = std::clamp(s.bassDecay / t * a.bassScale, 0.2, 2.5);
    const double treble = std::clamp(t * s.trebleDecay * a.trebleScale, 0.2, 2.5);
    d.quantizeSteps = a.quantizeBits != 0 ? std::exp2(a.quantizeBits - 1) : 0.0;

    d.phaseIncrement = s.modRateHz * 2.0 * std::numbers::pi * a.modRateScale / sampleRate_;
    d.excursion = std::min(a.modDepthScale * s.modDepth, 1.0) * 0.002 * 0.9 * sampleRate_;
    d.randomness = s.randomness;
    // A quarter of the LFO's cycle: 24000 samples for 0.5 Hz at 48000 Hz.
    d.walkInterval = std::max(static_cast<int32_t>(std::floor(sampleRate_ / (s.modRateHz * 4.0) + 0.5)), 16);

    // The shape taps fade in over the first 0.15 of the range at equal power: at 0.075 both
    // weights are 0.707.
    const double m = std::min(s.shape / 0.15, 1.0);
    d.ownWeight = std::cos(m * kHalfPi);
    d.shapeWeight = std::sin(m * kHalfPi);
    d.shapeOn = m > 0.0 && !n.taps.empty();
    if (d.shapeOn && n.lastShape != s.shape) applyShape(n, s.shape, sampleRate_, s.size);
    d.ownTapScale = a.earlyScalesWithSize ? s.size : 1.0;
    d.size = s.size;
    d.earlyFeed = a.earlyFeed;

    d.frozen = s.freeze >= 0.5;
    const std::array<double, 8> k = shapeLineScales(s.shape);
    for (int32_t i = 0; i < ReverbNetwork::kLines; ++i) {
        const double seconds = a.lineMs[i] / 1000.0 * s.size * k[i];
        d.lineTarget[i] = seconds * sampleRate_;
        if (d.frozen) {
            d.lowGain[i] = d.highGain[i] = kFrozenGain;
        } else {
            const double spread = a.decayTilt * (i - 3.5) / 3.5;
            // Gain per pass for a 60 dB fall in the decay time. A 50 ms line with a 2 s decay gets
            // 10^-0.075 = 0.841, and its 40 passes multiply to 0.001.
            d.lowGain[i] = std::pow(10.0, -3.0 * seconds / (s.decaySeconds * bass * (1.0 + spread)));
            d.highGain[i] = std::pow(10.0, -3.0 * seconds / (s.decaySeconds * treble * (1.0 - spread)));
        }
    }

    // The bypass silences only the early field's direct output; frame still feeds it to the tank
    // through earlyFeed.
    d.earlyGain = s.earlyBypass >= 0.5 ? 0.0 : std::cos(s.earlyLate * kHalfPi);
    d.lateGain = std::sin(s.earlyLate * kHalfPi);
    // At the ends of their ranges the filters are left out of the signal, though frame keeps their
    // states running.
    d.lowCutOn = s.lowCutHz > 20.0;
    d.highCutOn = s.highCutHz < 20000.0;

    // Shimmer: intervals snapped to the scale; voice 2 runs only at an interval other than 0.
    d.shimmerFeedback = d.frozen ? 0.0 : 2.0 * s.shimmer;
    const double interval1 = snapToScale(s.shimPitch, s.shimScale);
    const double interval2 = snapToScale(s.shimPitch2, s.shimScale);
    d.voice2 = interval2 != 0.0;
    const double jitter = std::floor(shimmer_.voices[0].jitterRange() * s.shimJitter + 0.5);
    for (int32_t v = 0; v < 4; ++v) {
        PitchShifter& voice = shimmer_.voices[static_cast<size_t>(v)];
        voice.setJitter(jitter);
        // Semitones to a ratio: 12 gives 2. Voices 0 and 1 share the first interval, 2 and 3 the
        // second.
        if (v < 2) voice.setRatio(std::exp2(interval1 / 12.0));
        else if (d.voice2) voice.setRatio(std::exp2(interval2 / 12.0));
    }
    d.cShimTone = onePole(s.shimToneHz);
    const double shimmerMs = s.shimSync < 0.5 ? s.shimDelayMs : 60000.0 / s.tempoBpm * s.shimBeats;
    d.shimmerDelayTarget = shimmerMs * sampleRate_ / 1000.0;

    // Detector, duck and clarity; the envelopes of "GATED" and "REVERSE".
    d.detector.cSplit = onePole(s.duckFreqHz);
    d.detector.spectral = s.duckSpectral;
    d.detector.thresholdDb = s.duckThresholdDb;
    d.detector.duckDb = s.duckDb;
    d.detector.clarity = s.clarity;
    d.detector.attack = std::exp(-1.0 / (s.duckAttackMs / 1000.0 * sampleRate_));
    d.detector.release = std::exp(-1.0 / (s.duckReleaseMs / 1000.0 * sampleRate_));
    static constexpr double kClarityStrength[3] = {0.7, 0.55, 0.9};  // NATURAL, VOCAL, DIALOGUE
    d.clarityStrength = kClarityStrength[std::clamp(static_cast<int32_t>(std::floor(s.clarityMode + 0.5)), 0, 2)];
    d.envelopeMode = a.envelopeMode;
    d.envelopes.derive(sampleRate_, s.decaySeconds);
    d.tailOnlyDuck = s.duckTailOnly >= 0.5;
    dirty_ = false;
}

}  // namespace ov

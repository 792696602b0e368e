// Route-change handling of a voice: the masks that let the tick skip unrouted sources and
// destinations, and the write-back of every modulated setting to its knob value, so that
// nothing of a removed route survives a change of the route table.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "voice/mod_matrix.h"
#include "voice/voice.h"

namespace ov {

namespace {

// Destination groups gated by the routed-group mask (bit g: destinations [first, last]).
struct DestGroup {
    int first;
    int last;
};
constexpr DestGroup kDestGroups[15] = {
    {60, 61},    // 0  LFO 1 and 2 rates
    {62, 63},    // 1  CV amp gains
    {64, 65},    // 2  ring mix, comb blend
    {66, 66},    // 3  S&H rate
    {67, 70},    // 4  vowels, envelope-to-cutoff depths
    {71, 75},    // 5  Osc 4 FM, noise, feedback, ext and spare levels
    {153, 158},  // 6  envelope punch and hold
    {159, 166},  // 7  PWM depths and PW amounts
    {167, 172},  // 8  LFO 1 and 2 smooth, analog, spread
    {173, 180},  // 9  ramps
    {181, 184},  // 10 lags
    {185, 185},  // 11 S&H droop
    {186, 188},  // 12 ring AM blend, imbalance, transformer
    {189, 193},  // 13 comb amounts (the tone stage above them is global)
    {212, 215},  // 14 LFO 3 rate, smooth, analog, spread
};

constexpr uint64_t kKeyFollowBit = uint64_t{1} << kSrcKeyFollow;
constexpr uint64_t kKeyFollow2Bit = uint64_t{1} << kSrcKeyFollow2;

}  // namespace

// A group counts when a route targets one of its destinations that is not global: the
// routed set without the global one, read over the group's span (which may cross a word).
void Voice::updateRoutedGroups() {
    int32_t mask = 0;
    if (routeTable_ != nullptr) {
        const uint64_t* routed = routeTable_->routedDestMask();
        for (int g = 0; g < 15; ++g) {
            const int first = kDestGroups[g].first;
            const int last = kDestGroups[g].last;
            for (int w = first >> 6; w <= last >> 6; ++w) {
                const int lo = std::max(first, 64 * w) - 64 * w;
                const int hi = std::min(last, 64 * w + 63) - 64 * w;
                const uint64_t span = hi - lo == 63 ? ~uint64_t{0} : ((uint64_t{1} << (hi - lo + 1)) - 1) << lo;
                if ((routed[w] & ~kGlobalDestMask[w] & span) != 0) {
                    mask |= 1 << g;
                    break;
                }
            }
        }
    }
    routeGroupMask_ = mask;
    updateLfoKeyTrackMask();
}

void Voice::updateEnvRoutedMask() {
    uint16_t mask = 0;
    if (routeTable_ != nullptr) {
        for (int k = 0; k < 12; ++k) {
            if (isDestRouted(kDestEnv1Attack + k)) mask = static_cast<uint16_t>(mask | (1u << k));
        }
    }
    envRoutedMask_ = mask;
}

// The spread is clamped to 0..1 (a NaN reads as 0) and multiplied in double precision, so
// stack voices of one note sit on exact fractions of the cycle.
void Voice::updateLfoPhaseOffset(int lfo, float spread) {
    if (lfo < 0 || lfo > 2) return;
    const float amount = spread > 0.0f ? std::min(spread, 1.0f) : 0.0f;
    const double x = static_cast<double>(amount) * static_cast<double>(perf_.stackPosition);
    // Lfo::setPhaseOffset restarts the control-rate segment only on a change.
    lfo_[lfo].setPhaseOffset(x - std::floor(x));
}

void Voice::updateLfoPhaseOffsets() {
    for (int n = 0; n < 3; ++n) updateLfoPhaseOffset(n, bases_.lfoSpread[n]);
}

void Voice::restoreEnvTimes() {
    for (int e = 0; e < 3; ++e) {
        for (int k = 0; k < 4; ++k) envModApplied_[e][k] = 0.0f;
        const EnvTimes& b = envBase_[e];
        Adsr& env = env_[e];
        if (b.attack != env.attack()) env.setAttack(std::max(b.attack, Adsr::kMinAttack));
        if (b.decay != env.decay()) env.setDecay(std::max(b.decay, Adsr::kMinDecay));
        if (b.sustain != env.sustain()) env.setSustain(std::clamp(b.sustain, 0.0f, 1.0f));
        if (b.release != env.release()) env.setRelease(std::max(b.release, Adsr::kMinRelease));
        envApplied_[e] = EnvTimes{env.attack(), env.decay(), env.sustain(), env.release()};
    }
}

void Voice::updateShape2Placement() {
    float mix = bases_.shaperMix[1];
    if (modulated(kDestShape2Mix)) mix = std::clamp(mix + modDest_[kDestShape2Mix], 0.0f, 1.0f);
    const bool on = mix > 0.0f;
    const int32_t place = tick_.shape2Placement;
    preTap_.setEnabled(on && place == 0);
    postTap_.setEnabled(on && place == 1);
    shaper2Feedback_ = on && place == 2;
}

void Voice::refreshSourceMasks() {
    // Global routes read the voices' sources too (their mean over the sounding voices); Key
    // Follow 2 is computed from Key Follow.
    uint64_t routed = 0;
    if (routeTable_ != nullptr) {
        routed = routeTable_->perVoiceSourceMask() | routeTable_->globalSourceMask();
        if ((routed & kKeyFollow2Bit) != 0) routed |= kKeyFollowBit;
    }
    routedSourceMask_ = routed;
    audioSourceMask_ = (routed | patchSourceMask_) & kAudioModSourceMask;
}

void Voice::onRoutesChanged() {
    std::fill(std::begin(modDest_), std::end(modDest_), 0.0f);
    for (uint64_t& w : modFlags_) w = 0;
    for (uint64_t& w : voiceRoutedDests_) w = 0;
    if (routeTable_ != nullptr) {
        const uint16_t* dests = routeTable_->destList();
        for (int32_t k = 0, n = routeTable_->perVoiceDestCount(); k < n; ++k) {
            const uint16_t d = dests[k];
            if (d < kModDestinationCount) voiceRoutedDests_[d >> 6] |= uint64_t{1} << (d & 63);
        }
    }

    refreshSourceMasks();
    updateRoutedGroups();
    inlineRouted_ = 0;
    for (int d = kDestResonance; d <= kDestOsc4Level; ++d) {
        if (isDestRouted(d)) inlineRouted_ |= 1u << (d - kDestResonance);
    }

    // Every modulated setting back to its knob value.
    for (int n = 0; n < 3; ++n) {
        const int dest = n < 2 ? kDestLfo1Rate + n : kDestLfo3Rate;
        const double e = static_cast<double>(lfoKeyTrack_[n]) * static_cast<double>(keyFollow_);
        lfo_[n].setRate(e != 0.0 ? lfoRateHz_[n] * std::exp2(e) : lfoRateHz_[n]);
        setModulated(dest, e != 0.0);
        lfo_[n].setSmooth(bases_.lfoSmooth[n]);
        lfo_[n].setAnalog(bases_.lfoAnalog[n]);
    }
    for (int k = 0; k < 2; ++k) {
        cvAmp_[k].setOffset(bases_.cvAmpGain[k]);
        setVowel(k, bases_.vowel[k]);
        envDepth_[k].setDepth(std::clamp(bases_.envToCutoff[k], -10.0f, 10.0f));
    }
    ring_.setMix(std::clamp(bases_.ringMix, 0.0f, 1.0f));
    combiner_.setMorph(std::clamp(bases_.combBlend, 0.0f, 1.0f));
    sampleHold_.setRate(std::max(bases_.sampleHoldRateHz, 0.0));
    noise_.setLevel(std::clamp(bases_.noiseLevel, 0.0f, 1.0f));

    mixer_.setGain(5, std::clamp(bases_.mixerLevel[5], 0.0f, 1.0f));
    updateFeedbackLevel();
    mixer_.setGain(6, std::clamp(bases_.mixerLevel[6], 0.0f, 1.0f));
    mixer_.setGain(7, std::clamp(bases_.mixerLevel[7], 0.0f, 1.0f));

    for (int e = 0; e < 3; ++e) {
        env_[e].setPunch(std::clamp(bases_.envPunch[e], -1.0f, 1.0f));
        env_[e].setHold(std::max(bases_.envHold[e], 0.0f));
    }
    for (int k = 0; k < 4; ++k) {
        pwmDepthNow_[k] = std::clamp(bases_.pwmDepth[k], -1.0f, 1.0f);
        osc_[k].setPwDepth(std::clamp(bases_.pwAmount[k], 0.0f, 1.0f));
        osc_[k].setFmDepth(bases_.fmIndex[k]);
    }
    for (int r = 0; r < 2; ++r) {
        ramp_[r].setRise(bases_.rampUp[r]);
        ramp_[r].setHold(bases_.rampHold[r]);
        ramp_[r].setFall(bases_.rampDown[r]);
        ramp_[r].setRest(bases_.rampRest[r]);
        lag_[r].setRiseTime(std::clamp(static_cast<double>(bases_.lagRise[r]), 0.0, 3600.0));
        lag_[r].setFallTime(std::clamp(static_cast<double>(bases_.lagFall[r]), 0.0, 3600.0));
    }
    combiner_.setGainA(std::clamp(bases_.combAmount[0], -1.0f, 1.0f));
    combiner_.setGainB(std::clamp(bases_.combAmount[1], -1.0f, 1.0f));
    updateLfoPhaseOffsets();
    const float droop = bases_.sampleHoldDroop;
    sampleHold_.setDroop(std::isfinite(droop) && droop > 0.0f ? std::min(droop, 1000000.0f) : 0.0f);
    ring_.setAmBlend(std::clamp(bases_.ringAmBlend, 0.0f, 1.0f));
    ring_.setImbalance(std::clamp(bases_.ringImbalance, 0.0f, 1.0f));
    ring_.setTransformerHz(std::clamp(bases_.ringTransformerHz, 0.0f, 400.0f));

    restoreEnvTimes();
    updateEnvRoutedMask();

    for (int k = 0; k < 2; ++k) {
        setFilterResonance(k, bases_.resonance[k]);
        setFilterDrive(k, bases_.filterDrive[k]);
        setFilterMorph(k, std::clamp(bases_.filterMorph[k], 0.0f, 1.0f));
    }
    filterMix_.setBalance(std::clamp(bases_.filterBalance, 0.0f, 1.0f));
    shaper1_.setDrive(std::clamp(bases_.shaperDrive[0], 1.0f, 100.0f));
    shaper1_.setMix(std::clamp(bases_.shaperMix[0], 0.0f, 1.0f));
    shaper2_.setDrive(std::clamp(bases_.shaperDrive[1], 1.0f, 100.0f));
    shaper2_.setMix(std::clamp(bases_.shaperMix[1], 0.0f, 1.0f));
    updateShape2Placement();
    for (int c = 0; c < 4; ++c) mixer_.setGain(c, std::clamp(bases_.mixerLevel[c], 0.0f, 1.0f));
}

}  // namespace ov

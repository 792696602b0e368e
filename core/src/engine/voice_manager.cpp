#include "engine/voice_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/effect_sources.h"
#include "engine/render_quality.h"
#include "voice/voice.h"

namespace ov {
namespace {

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

VoiceManager::VoiceManager() { dcPole_ = DcBlocker::poleFor(48000.0); }

VoiceManager::~VoiceManager() = default;

void VoiceManager::prepare(double hostRate) {
    const double host = hostRate > 0.0 && std::isfinite(hostRate) ? hostRate : 48000.0;
    factor_ = render_quality::factorFor(qualityTier_, host);
    internalRate_ = factor_ * host;

    voices_.clear();
    voices_.reserve(kVoiceLimit);
    for (int32_t i = 0; i < kVoiceLimit; ++i) {
        voices_.emplace_back(new Voice(), &deleteVoice);
        voices_.back()->setPoolIndex(i);
    }
    modMatrix_.rebuild();
    std::fill(std::begin(globalDestinations_), std::end(globalDestinations_), 0.0f);
    activeVoices_.clear();
    activeVoices_.reserve(kVoiceLimit);
    panCache_.assign(static_cast<size_t>(kVoiceLimit), VoicePanCache{});
    // Per-voice pan gains glide with a 5 ms one-pole at the host rate.
    panSmoothing_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * host)));
    wasVoicePanning_ = false;

    dcPole_ = DcBlocker::poleFor(host);
    resetResampling();

    followerRate_ = host;
    follower_.setTimes(followerRate_, followAttack_, followRelease_);
    follower_.setOptical(followOptical_);
    follower_.reset();
    selfInput_ = 0.0f;
    wahFollower_ = modFxLfo_ = 0.0f;

    fx_.prepare(host);

    for (int32_t i = 0; i < kVoiceLimit; ++i) wireVoice(i);
    prepareVoices();

    // Voice allocation: the new pool starts idle (voice_allocation.cpp).
    prepareAllocation();
}

void VoiceManager::resetResampling() {
    for (Fir243& d : decimators_) d.reset();
    for (int32_t& run : decimatorZeroRun_) run = Fir243::kTaps;
    for (DcBlocker& b : dcBlock_) b.reset();
    extUpsampler_.reset();
    extSample_ = 0.0f;
    extUpsampled_[0] = extUpsampled_[1] = 0.0f;
    contact_.setRate(internalRate_);
    contactValue_ = contactSub_[0] = contactSub_[1] = 0.0f;
}

// Gives voice i everything it reads from the section: the route table, the
// shared side-chain values, the clock, the tuning and the mapper.
void VoiceManager::wireVoice(int32_t i) {
    Voice& v = *voices_[static_cast<size_t>(i)];
    v.setRouteTable(&modMatrix_);
    v.setSharedInputs({follower_.outputPtr(), &wahFollower_, &modFxLfo_, &contactValue_});
    v.extInput().setSource(&extSample_);
    v.setClock(clock_);
    v.setTuningTable(tuningTable_);
    v.setMapper(&mapper_);
    // Each voice's random streams derive from its own seed, so two engines
    // prepared alike render alike.
    v.setVoiceSeed(1u + static_cast<uint32_t>(i) * 0x9E3779B1u);
}

void VoiceManager::prepareVoices() {
    for (auto& v : voices_) {
        v->prepare(internalRate_);
        v->onRoutesChanged();
    }
    modSnapshots_.write(ModSnapshot{});
}

void VoiceManager::setClockSource(const double* seconds) {
    clock_ = seconds;
    for (auto& v : voices_) v->setClock(seconds);
}

void VoiceManager::setTuningTable(const NoteFrequencyTable* table) {
    tuningTable_ = table;
    // Voices holding a note are re-pitched at once, sounding notes included.
    for (auto& v : voices_) {
        v->setTuningTable(table);
        if (v->note() >= 0)
            v->setNote(v->note(), v->noteOffset());
        else
            v->updateFrequencies();
    }
}

void VoiceManager::routesChanged() {
    std::fill(std::begin(globalDestinations_), std::end(globalDestinations_), 0.0f);
    for (auto& v : voices_) v->onRoutesChanged();
}

void VoiceManager::publishModSnapshot() {
    bool sounding = false;
    const int32_t newest = newestVoice(&sounding);
    ModSnapshot record;
    buildModSnapshot(record, modMatrix_, globalDestinations_,
                     newest >= 0 ? voices_[static_cast<size_t>(newest)].get() : nullptr, newest, sounding);
    modSnapshots_.write(record);
}

bool VoiceManager::setQuality(int32_t tier) {
    if (tier < 0 || tier >= render_quality::kTierCount || tier == qualityTier_) return false;
    const double host = internalRate_ / factor_;
    const int32_t factor = render_quality::factorFor(tier, host);
    if (factor == factor_) {
        qualityTier_ = tier;
        return false;
    }
    // The internal rate changes only between notes: retried every block.
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (voiceSounding(i)) return false;
    qualityTier_ = tier;
    factor_ = factor;
    internalRate_ = factor * host;
    prepareVoices();
    resetResampling();
    held_.clear();
    sustained_.clear();
    startCounter_ = 1;
    return true;
}

void VoiceManager::setExtRoute(ExtRoute route) {
    if (route == ExtRoute::Off && extRoute_ != ExtRoute::Off) {
        follower_.reset();
        extSample_ = 0.0f;
        selfInput_ = 0.0f;
    }
    extRoute_ = route;
}

void VoiceManager::setFollower(float attackSeconds, float releaseSeconds, float optical, int32_t inputMode) {
    followAttack_ = attackSeconds;
    followRelease_ = releaseSeconds;
    followOptical_ = optical;
    followInput_ = inputMode;
    follower_.setTimes(followerRate_, attackSeconds, releaseSeconds);
    follower_.setOptical(optical);
}

void VoiceManager::setVoiceSpread(float spread) {
    voiceSpread_ = spread;
    spreadOn_ = spread != 0.0f;
}

bool VoiceManager::needsVoicePanning() const {
    // NaN counts as "not 0".
    if (!(voicePan_ == 0.0f) || !(voiceSpread_ == 0.0f) || !(outPan_[0] == 0.0f)) return true;
    if (vca2On_ && !(outPan_[1] == 0.0f)) return true;
    for (int32_t r = 0; r < modMatrix_.count(); ++r) {
        const ModRoute& route = modMatrix_.route(r);
        if (route.depth == 0.0f) continue;
        if (route.destination == kDestPan || route.destination == kDestVca1Pan ||
            (vca2On_ && route.destination == kDestVca2Pan))
            return true;
    }
    return false;
}

VoiceManager::BlockFlags VoiceManager::beginBlock(const float* input, bool stereo) {
    BlockFlags f;
    const bool haveInput = input != nullptr;
    f.extToVoices = haveInput && (extRoute_ == ExtRoute::Voice || extRoute_ == ExtRoute::Both);
    f.extToFx = haveInput && (extRoute_ == ExtRoute::Fx || extRoute_ == ExtRoute::Both);
    f.extAny = f.extToVoices || f.extToFx;
    f.followSelf = followInput_ == EnvelopeFollower::kSelf || (followInput_ == EnvelopeFollower::kAuto && !f.extAny);

    activeVoices_.clear();
    for (int32_t i = 0; i < voiceCount(); ++i)
        if (voiceSounding(i)) activeVoices_.push_back(i);
    refreshVoiceGraphs();

    fx_.setSilentInput(activeVoices_.empty() && !f.extToFx);

    // The effect-driven sources every voice reads, fixed for the block.
    const EffectSources sources = effectSources(tapEffectSources(fx_));
    wahFollower_ = sources.wahFollower;
    modFxLfo_ = sources.modFxLfo;

    f.voicePanning = stereo && (needsVoicePanning() || vca2On_);
    f.dualBus = outBusB_[0] == 1 || (vca2On_ && outBusB_[1] == 1);
    f.dualFx = f.dualBus || fx_.anyBusB();

    if (f.voicePanning) {
        if (!wasVoicePanning_) {
            // Splitting the mono sum into two must not click: A right starts
            // from A left's resampling and blocking state.
            decimators_[1] = decimators_[0];
            decimatorZeroRun_[1] = decimatorZeroRun_[0];
            dcBlock_[1] = dcBlock_[0];
        }
        updatePanTargets();
    }
    wasVoicePanning_ = f.voicePanning;
    return f;
}

// Sounding voices refresh their muted nodes every block; idle voices are kept
// current two per block in turn.
void VoiceManager::refreshVoiceGraphs() {
    for (int32_t i : activeVoices_) voices_[static_cast<size_t>(i)]->refreshMutedNodes();
    if (activeVoices_.empty() || voices_.empty()) return;
    for (int visit = 0; visit < 2; ++visit) {
        if (refreshCursor_ >= voices_.size()) refreshCursor_ = 0;
        const auto i = static_cast<int32_t>(refreshCursor_++);
        if (!voiceSounding(i)) voices_[static_cast<size_t>(i)]->refreshMutedNodes();
    }
}

// Constant-power pan law normalised to unity at the centre: pan -1 is hard
// left with sqrt(2) gain. A new note starts at its targets without a glide.
void VoiceManager::updatePanTargets() {
    if (panCache_.size() != voices_.size()) panCache_.assign(voices_.size(), VoicePanCache{});
    const int outputs = vca2On_ ? 2 : 1;
    for (size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = *voices_[i];
        VoicePanCache& cache = panCache_[i];
        const float* dest = v.modDest();
        const float spread = alloc_[i].spreadPosition;
        for (int c = 0; c < outputs; ++c) {
            float pan = spread * voiceSpread_ + voicePan_ + dest[kDestPan] + outPan_[c] + dest[kDestVca1Pan + c];
            if (pan < -1.0f) pan = -1.0f;
            if (pan > 1.0f) pan = 1.0f;
            if (pan != cache.lastPan[c]) {
                cache.lastPan[c] = pan;
                if (pan == 0.0f) {
                    cache.targetGain[c] = cache.targetGain[2 + c] = 1.0f;
                } else {
                    const double theta = (static_cast<double>(pan) + 1.0) * M_PI / 4.0;
                    cache.targetGain[c] = static_cast<float>(std::cos(theta) * M_SQRT2);
                    cache.targetGain[2 + c] = static_cast<float>(std::sin(theta) * M_SQRT2);
                }
            }
        }
        if (cache.noteStamp != v.startStamp()) {
            cache.noteStamp = v.startStamp();
            for (int c = 0; c < outputs; ++c) {
                cache.gain[c] = cache.targetGain[c];
                cache.gain[2 + c] = cache.targetGain[2 + c];
            }
        }
    }
}

void VoiceManager::render(const float* input, float* left, float* right, int32_t n) {
    if (factor_ == 2)
        renderKernel<2>(input, left, right, n);
    else
        renderKernel<1>(input, left, right, n);
}

template <int Factor>
void VoiceManager::renderKernel(const float* input, float* left, float* right, int32_t n) {
    const BlockFlags f = beginBlock(input, right != nullptr);
    const bool metering = fx_.meteringEnabled();
    const float share = f.extToVoices ? 1.0f / static_cast<float>(std::max<size_t>(1, activeVoices_.size())) : 0.0f;
    const bool stereo = right != nullptr;

    for (int32_t i = 0; i < n; ++i) {
        // Side chain: external sample, follower, the voices' share, contact hum.
        float x = 0.0f;
        if (f.extAny) x = finiteOrZero(input[i]) * extGain_;
        if (f.followSelf || f.extAny) {
            if (f.followSelf || followInput_ != EnvelopeFollower::kExt || f.extAny)
                follower_.process(f.followSelf ? selfInput_ : x);
        }
        if (f.extToVoices) {
            const float v = x * share;
            if constexpr (Factor == 2) {
                extUpsampler_.push(2.0f * v);
                extUpsampled_[0] = extUpsampler_.output();
                extUpsampler_.push(0.0f);
                extUpsampled_[1] = extUpsampler_.output();
            } else {
                extUpsampled_[0] = v;
            }
        }
        if (contactOn_) {
            for (int s = 0; s < Factor; ++s) contactSub_[s] = contact_.next();
        }

        // Voice ticks and mixing, per sub-sample, into the mix signals
        // (A or A left, A right, B or B left, B right).
        float mix[kMixSignals][Factor] = {};
        float feedbackIn = 0.0f, feedbackOut = 0.0f;
        for (int32_t index : activeVoices_) {
            if (!voiceSounding(index)) continue;
            Voice& v = *voices_[static_cast<size_t>(index)];
            const int busA = f.dualBus && outBusB_[0] == 1 ? 2 : 0;
            const int busB = f.dualBus && outBusB_[1] == 1 ? 2 : 0;
            float* gain = nullptr;
            if (f.voicePanning) {
                // Gains glide once per output sample and serve both sub-samples.
                gain = panCache_[static_cast<size_t>(index)].gain;
                const float* target = panCache_[static_cast<size_t>(index)].targetGain;
                for (int g : {0, 2}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
                if (vca2On_)
                    for (int g : {1, 3}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
            }
            for (int s = 0; s < Factor; ++s) {
                if (f.extToVoices) extSample_ = extUpsampled_[s];
                if (contactOn_) contactValue_ = contactSub_[s];
                const float a = v.tick();
                const float b = vca2On_ ? v.outputB() : 0.0f;
                if (!f.voicePanning) {
                    mix[busA][s] += a;
                    if (vca2On_) mix[busB][s] += b;
                } else {
                    const float d = spreadOn_ ? v.sideOutput() : 0.0f;
                    mix[busA][s] += (a + d) * gain[0];
                    mix[busA + 1][s] += (a - d) * gain[2];
                    if (vca2On_) {
                        mix[busB][s] += b * gain[1];
                        mix[busB + 1][s] += b * gain[3];
                    }
                }
            }
            feedbackIn += v.feedbackSatIn();
            feedbackOut += v.feedbackSatOut();
        }
        if (metering) recordFeedbackTelemetry(feedbackIn, feedbackOut);

        // Resampling and DC blocking of the mix signals in use.
        const bool useRight = f.voicePanning;
        const bool useB = f.dualBus;
        float out[kMixSignals] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < kMixSignals; ++k) {
            const bool inUse = k == 0 || (k == 1 && useRight) || (k == 2 && useB) || (k == 3 && useB && useRight);
            if (!inUse) continue;
            float y;
            if constexpr (Factor == 2) {
                // Non-finite samples are kept out of the filter history so
                // they cannot ring for 243 samples.
                const float s0 = finiteOrZero(mix[k][0]);
                const float s1 = finiteOrZero(mix[k][1]);
                int32_t& zeroRun = decimatorZeroRun_[k];
                if (s0 == 0.0f && s1 == 0.0f && zeroRun >= Fir243::kTaps) {
                    y = 0.0f;  // all-zero history: nothing to convolve
                } else {
                    decimators_[k].push(s0);
                    decimators_[k].push(s1);
                    zeroRun = s1 != 0.0f ? 0 : (s0 != 0.0f ? 1 : std::min(zeroRun + 2, Fir243::kTaps));
                    y = decimators_[k].output();
                }
            } else {
                y = mix[k][0];
            }
            out[k] = dcBlock_[k].process(y, dcPole_);
        }

        if (f.followSelf)
            selfInput_ = useRight ? (out[0] + out[1] + out[2] + out[3]) * 0.5f : out[0] + out[2];

        // Effects chain, with the external sample on bus A.
        const float e = f.extToFx ? x : 0.0f;
        const float aL = out[0] + e;
        const float aR = (useRight ? out[1] : out[0]) + e;
        const float bL = out[2];
        const float bR = useRight ? out[3] : out[2];
        if (!f.dualFx) {
            if (!stereo)
                left[i] = fx_.processMono(aL);
            else if (!f.voicePanning)
                fx_.processMonoToStereo(aL, &left[i], &right[i]);
            else
                fx_.processStereo(aL, aR, &left[i], &right[i]);
        } else {
            if (!stereo)
                left[i] = fx_.processMonoDualBus(aL, bL);
            else
                fx_.processStereoDualBus(aL, aR, f.voicePanning, bL, bR, f.voicePanning, &left[i], &right[i]);
        }
    }

    if (f.extAny) {
        extSample_ = 0.0f;
        extUpsampled_[0] = extUpsampled_[1] = 0.0f;
    }
    publishModSnapshot();
}

// The feedback-return meters: peaks and the current scope column's extremes.
void VoiceManager::recordFeedbackTelemetry(float in, float out) {
    FxMeters& m = fx_.meters();
    const float values[2] = {in, out};
    for (int k = 0; k < 2; ++k) {
        const float a = std::fabs(values[k]);
        if (a > m.feedbackPeak[k]) m.feedbackPeak[k] = a;
        float& lo = m.feedbackMin[m.column][k];
        float& hi = m.feedbackMax[m.column][k];
        if (values[k] < lo) lo = values[k];
        if (values[k] > hi) hi = values[k];
    }
}

template void VoiceManager::renderKernel<1>(const float*, float*, float*, int32_t);
template void VoiceManager::renderKernel<2>(const float*, float*, float*, int32_t);

}  // namespace ov

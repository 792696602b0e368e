#include "engine/voice_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/effect_sources.h"
#include "engine/render_quality.h"
#include "voice/voice.h"

namespace ov {
namespace {

// The internal rate is the host rate or twice it and switches between the two on the audio
// thread: each of the voice's four comb lines (two filter slots, each with its stereo twin) is
// sized once, here, for the larger.
void reserveCombLines(Voice& v, double largestRate) {
    for (FilterBank* bank : {&v.filterSlot1().bank(), &v.filterSlot1().twin(), &v.filterSlot2().bank(),
                             &v.filterSlot2().twin()})
        bank->comb().reserveForRate(largestRate);
}

}  // namespace

VoiceManager::VoiceManager() { dcPole_ = DcBlocker::poleFor(48000.0); }

VoiceManager::~VoiceManager() = default;

void VoiceManager::prepare(double hostRate) {
    const double host = hostRate > 0.0 && std::isfinite(hostRate) ? hostRate : 48000.0;
    factor_ = render_quality::factorFor(qualityTier_, host);
    setInternalRate(factor_ * host);

    // A second prepare while notes sound: the workers end before the voices
    // they render are rebuilt, and new ones start with the new pool.
    workers_.stop();
    if (lanes_.empty()) lanes_.resize(static_cast<size_t>(kVoiceLimit));
    for (VoiceLane& lane : lanes_) lane.length = 0, lane.follower = lane.ext = lane.hum = 0.0f;
    lanesSynced_ = false;
    voices_.clear();
    poolMarks_ = VoicePoolMarks{};
    voices_.reserve(kVoiceLimit);
    for (int32_t i = 0; i < kVoiceLimit; ++i) {
        voices_.emplace_back(new Voice(), &deleteVoice);
        voices_.back()->setPoolIndex(i);
        reserveCombLines(*voices_.back(), 2.0 * host);
    }
    modMatrix_.rebuild();
    std::fill(std::begin(globalDestinations_), std::end(globalDestinations_), 0.0f);
    ++globalsWrites_;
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
    startWorkers();
}

void VoiceManager::resetResampling() {
    for (Fir243Decimator& d : decimators_) d.reset();
    for (int32_t& run : decimatorZeroRun_) run = Fir243::kTaps;
    // A reset line holds +0 throughout; the outputs are written again before they count as quiet.
    for (int32_t& pairs : decimatorPlusZeroPairs_) pairs = kQuietPairs;
    for (bool& quiet : decimatorQuiet_) quiet = false;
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
    v.setPoolMarks(&poolMarks_);
    VoiceLane& lane = lanes_[static_cast<size_t>(i)];
    v.setSharedInputs({&lane.follower, &wahFollower_, &modFxLfo_, &lane.hum});
    v.extInput().setSource(&lane.ext);
    v.setClock(clock_);
    v.setTuningTable(tuningTable_);
    v.setMapper(&mapper_);
    // Each voice's random streams derive from its own seed, so two engines
    // prepared alike render alike.
    v.setVoiceSeed(1u + static_cast<uint32_t>(i) * 0x9E3779B1u);
    v.setScopeTap(scopeTapNode(v, scopeSource_));
}

// The voice node a scope source choice names, or -1.
int32_t VoiceManager::scopeTapNode(const Voice& v, int32_t choice) {
    if (choice == kScopeSourceOutB) return v.nodes().vca2;
    if (choice < kScopeSourceFirstNode || choice >= kScopeSourceOutB) return -1;
    return v.selectorNode(choice - kScopeSourceFirstNode);
}

bool VoiceManager::setScopeSource(int32_t choice) {
    const bool names = choice >= kScopeSourceFirstNode && choice <= kScopeSourceOutB;
    scopeSource_ = names ? choice : -1;
    for (auto& v : voices_) v->setScopeTap(scopeTapNode(*v, scopeSource_));
    return names;
}

void VoiceManager::prepareVoices() {
    for (auto& v : voices_) {
        v->prepare(internalRate_);
        v->onRoutesChanged();
    }
    modSnapshots_.write(ModSnapshot{});
    publishedBlank_ = false;  // the next block publishes what it builds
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
    ++globalsWrites_;
    for (auto& v : voices_) v->onRoutesChanged();
}

void VoiceManager::publishModSnapshot() {
    // The display voice as newestVoice finds it: the newest voice started, or the newest sounding
    // one if any, where only the voices sounding when the block began can sound now.
    int32_t newest = newestStartedVoice();
    int32_t newestSounding = -1;
    uint64_t soundingStamp = 0;
    for (const int32_t i : activeVoices_) {
        const Voice& v = *voices_[static_cast<size_t>(i)];
        const uint64_t s = v.startStamp();
        if (s != 0 && v.isSounding() && (newestSounding < 0 || s > soundingStamp)) {
            newestSounding = i;
            soundingStamp = s;
        }
    }
    const bool sounding = newestSounding >= 0;
    if (sounding) newest = newestSounding;
    // With no voice to show and no global route, the record holds only the global destinations'
    // values: while nothing wrote them since the last record published, that record is already
    // this one (the reader may take the same record again).
    const bool blank = newest < 0 && modMatrix_.count() == modMatrix_.perVoiceCount();
    if (skipSilentRuns_ && blank && publishedBlank_ && publishedGlobalsWrites_ == globalsWrites_) return;
    publishedBlank_ = blank;
    publishedGlobalsWrites_ = globalsWrites_;
    ModSnapshot record;
    Voice* voice = newest >= 0 ? voices_[static_cast<size_t>(newest)].get() : nullptr;
    if (voice != nullptr) voice->ensureProgram();  // the snapshot reads its program
    buildModSnapshot(record, modMatrix_, globalDestinations_, voice, newest, sounding);
    modSnapshots_.write(record);
}

int32_t VoiceManager::newestStartedVoice() {
    if (!poolMarks_.stampsMoved) return newestStarted_;
    poolMarks_.stampsMoved = false;
    int32_t newest = -1;
    uint64_t newestStamp = 0;
    for (int32_t i = 0; i < voiceCount(); ++i) {
        const uint64_t s = voices_[static_cast<size_t>(i)]->startStamp();
        if (s != 0 && (newest < 0 || s > newestStamp)) {
            newest = i;
            newestStamp = s;
        }
    }
    newestStarted_ = newest;
    return newest;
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
    if (soundingMask() != 0) return false;
    qualityTier_ = tier;
    factor_ = factor;
    setInternalRate(factor * host);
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

    // The sounding voices in the pool's order, from the marks.
    pruneSoundingMarks();
    activeVoices_.clear();
    for (uint64_t m = poolMarks_.maySound; m != 0; m &= m - 1) activeVoices_.push_back(std::countr_zero(m));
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
            decimatorPlusZeroPairs_[1] = decimatorPlusZeroPairs_[0];
            decimatorQuiet_[1] = false;  // its outputs were not copied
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
    for (int32_t i : activeVoices_) {
        Voice& v = *voices_[static_cast<size_t>(i)];
        v.ensureProgram();  // (a note start compiles it already)
        v.refreshMutedNodes();
    }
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

}  // namespace ov

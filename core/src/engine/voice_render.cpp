// The synth section's render: per chunk of host samples, the side chain
// (external input, input follower, contact hum) into the chunk's buffers, the
// sounding voices into their lanes (on the render workers when enough sound),
// the lanes summed in the pool's order, then per host sample the decimation,
// DC blocking, follower-on-self and effects chain.
//
// The sums are bit-for-bit those of ticking every voice sample by sample: each
// mix value receives the same terms in the same order (voice by voice, output
// A before output B), and the workers run with the audio thread's floating-
// point control word.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "dsp/zero_scan.h"
#include "engine/voice_manager.h"
#include "voice/voice.h"

namespace ov {
namespace {

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

// The calling thread's processor time (ns), so a voice's measured cost is what
// it takes of a core, not how long the machine kept the thread waiting.
int64_t threadCpuNs() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

// The worker count asked for by the environment, -1 when not set or not a number.
int32_t environmentRenderThreads() {
    const char* text = std::getenv("ORVANE_RENDER_THREADS");
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return -1;
    return static_cast<int32_t>(std::min<long>(value, RenderWorkers::kMaxWorkers));
}

}  // namespace

void VoiceManager::setRenderThreads(int32_t workers) {
    renderThreadsWanted_ = workers < 0 ? -1 : std::min(workers, RenderWorkers::kMaxWorkers);
    if (!voices_.empty()) startWorkers();
}

void VoiceManager::startWorkers() {
    int32_t count = renderThreadsWanted_;
    if (count < 0) count = environmentRenderThreads();
    if (count < 0) count = RenderWorkers::defaultWorkerCount();
    workers_.start(count, &VoiceManager::renderVoiceItem, this);
}

bool VoiceManager::voicesReadFollower() const {
    for (int32_t index : activeVoices_) {
        const Voice& v = *voices_[static_cast<size_t>(index)];
        if (v.needsSourceTick() || ((v.routedSourceMask() >> kSrcEnvFollower) & 1u) != 0) return true;
    }
    return false;
}

// Every voice's cells take the section's current values, as if the voices
// read the section's own signals: between blocks, and for the live snapshot.
// Only the voices' rendering writes the lanes otherwise: while none has rendered since the last
// sync and the section's values are the same bits, the lanes already hold them.
void VoiceManager::syncLaneInputs() {
    const float follower = follower_.output();
    const uint32_t values[3] = {std::bit_cast<uint32_t>(follower), std::bit_cast<uint32_t>(extSample_),
                                std::bit_cast<uint32_t>(contactValue_)};
    if (skipSilentRuns_ && lanesSynced_ && values[0] == syncedLaneValues_[0] && values[1] == syncedLaneValues_[1] &&
        values[2] == syncedLaneValues_[2])
        return;
    for (VoiceLane& lane : lanes_) {
        lane.follower = follower;
        lane.ext = extSample_;
        lane.hum = contactValue_;
    }
    lanesSynced_ = true;
    for (int k = 0; k < 3; ++k) syncedLaneValues_[k] = values[k];
}

void VoiceManager::render(const float* input, float* left, float* right, int32_t n) {
    if (factor_ == 2)
        renderKernel<2>(input, left, right, n);
    else
        renderKernel<1>(input, left, right, n);
}

template <int Factor>
void VoiceManager::renderKernel(const float* input, float* left, float* right, int32_t n) {
    chunkFlags_ = beginBlock(input, right != nullptr);
    const BlockFlags& f = chunkFlags_;
    chunkMetering_ = fx_.meteringEnabled();
    extShare_ = f.extToVoices ? 1.0f / static_cast<float>(std::max<size_t>(1, activeVoices_.size())) : 0.0f;
    // A voice that reads a follower listening to the synth's own output
    // depends on the previous sample of every voice: one sample per chunk.
    const bool oneByOne = f.followSelf && voicesReadFollower();
    followerAhead_ = !f.followSelf || oneByOne;
    syncLaneInputs();
    positiveZeroSpan_ = 0;

    const int32_t step = oneByOne ? 1 : VoiceLane::kChunk;
    for (int32_t begin = 0; begin < n; begin += step)
        renderChunk<Factor>(input, left, right, begin, std::min(step, n - begin));

    if (f.extAny) extSample_ = 0.0f;
    syncLaneInputs();
    pruneSoundingMarks();  // the voices that stopped in the block
    publishModSnapshot();
}

template <int Factor>
void VoiceManager::renderChunk(const float* input, float* left, float* right, int32_t begin, int32_t count) {
    const BlockFlags& f = chunkFlags_;

    // Side chain: external sample, follower (unless it follows the synth and
    // no voice reads it: then it runs with the output below), the voices'
    // share of the input at their rate, contact hum. With none of them in use
    // the external sample is 0 throughout.
    // (extIn_ is read only with the input routed to the effects, which fills it here.)
    const bool sideChainIdle = !f.extAny && !followerAhead_ && !f.extToVoices && !contactOn_;
    for (int32_t i = 0; i < count && !sideChainIdle; ++i) {
        const float x = f.extAny ? finiteOrZero(input[begin + i]) * extGain_ : 0.0f;
        extIn_[i] = x;
        if (followerAhead_) {
            if (f.followSelf)
                follower_.process(selfInput_);
            else if (f.extAny)
                follower_.process(x);
            followerIn_[i] = follower_.output();
        }
        if (f.extToVoices) {
            const float v = x * extShare_;
            if constexpr (Factor == 2) {
                extUpsampler_.push(2.0f * v);
                extUp_[2 * i] = extUpsampler_.output();
                extUpsampler_.push(0.0f);
                extUp_[2 * i + 1] = extUpsampler_.output();
            } else {
                extUp_[i] = v;
            }
        }
        if (contactOn_)
            for (int s = 0; s < Factor; ++s) hum_[i * Factor + s] = contact_.next();
    }

    // The voices, each into its lane.
    chunkCount_ = count;
    const auto active = static_cast<int32_t>(activeVoices_.size());
    if (active > 0) lanesSynced_ = false;
    // (Chunks of one sample, where a voice reads the synth's own output, are
    // neither shared nor timed: two clock reads would cost more than the
    // sample.)
    const int32_t helpers = helpersFor(active, count);
    if (helpers > 0) {
        workers_.run((active + 1) / 2, helpers);
    } else if (count > 1) {
        for (int32_t k = 0; k < active; k += 2) renderTimedVoicePair<Factor>(k);
    } else {
        for (int32_t k = 0; k < active; ++k) renderVoiceChunk<Factor>(activeVoices_[static_cast<size_t>(k)]);
    }
    if (count > 1) learnVoiceCost(active, count);
    mixLanes(Factor);

    // The last hum value a voice was given stays the section's value.
    if (contactOn_) {
        int32_t longest = 0;
        for (int32_t index : activeVoices_) longest = std::max(longest, lanes_[static_cast<size_t>(index)].length);
        if (longest > 0) contactValue_ = hum_[longest * Factor - 1];
    }
    if (f.extToVoices && count > 0) extSample_ = extUp_[count * Factor - 1];

    // Per host sample: resampling, DC blocking, the follower on the synth's
    // own output, and the effects chain with the external sample on bus A.
    const bool useRight = f.voicePanning;
    const bool useB = f.dualBus;
    if constexpr (Factor == 2) decimateChunk(count);
    const bool stereo = right != nullptr;
    if (skipSilentChunk<Factor>(left, right, begin, count)) {
        // Every channel holds the chain's one silent value: +0 extends the block's silent span.
        if (positiveZeroSpan_ == begin && std::bit_cast<uint32_t>(left[begin]) == 0u) positiveZeroSpan_ += count;
        return;
    }
    // The loop calls out of this object: its settings are read once.
    const bool followSelf = f.followSelf;
    const bool followAfter = followSelf && !followerAhead_;
    const bool metering = chunkMetering_;
    const bool extToFx = f.extToFx;
    const bool dualFx = f.dualFx;
    // The chain's inputs first: the DC blockers and the follower on the synth's own output touch
    // nothing the chain reads.
    for (int32_t i = 0; i < count; ++i) {
        if (followAfter) follower_.process(selfInput_);
        float out[kMixSignals] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < kMixSignals; ++k) {
            const bool inUse = k == 0 || (k == 1 && useRight) || (k == 2 && useB) || (k == 3 && useB && useRight);
            if (!inUse) continue;
            const float y = Factor == 2 ? decimated_[k][i] : chunkMix_[k][i];
            out[k] = dcBlock_[k].process(y, dcPole_);
        }

        if (followSelf)
            selfInput_ = useRight ? (out[0] + out[1] + out[2] + out[3]) * 0.5f : out[0] + out[2];

        const float e = extToFx ? extIn_[i] : 0.0f;
        chainIn_[0][i] = out[0] + e;
        chainIn_[1][i] = (useRight ? out[1] : out[0]) + e;
        chainIn_[2][i] = out[2];
        chainIn_[3][i] = useRight ? out[3] : out[2];
    }
    // The mono entries on bus A let the chain's front run ahead over the coming inputs (the
    // feedback telemetry reads the meters' scope column, which the entries move, so it stays
    // interleaved with them).
    const bool frontAhead = !dualFx && (!stereo || !useRight);
    int32_t frontEnd = 0;
    fx_.beginRun();  // no effect setting changes inside the loop
    for (int32_t i = 0; i < count; ++i) {
        if (metering) recordFeedbackTelemetry(chunkFeedback_[0][i], chunkFeedback_[1][i]);
        if (frontAhead && i >= frontEnd) frontEnd = i + fx_.runFront(&chainIn_[0][i], count - i, !stereo);
        const int32_t at = begin + i;
        const float aL = chainIn_[0][i];
        if (!dualFx) {
            if (!stereo)
                left[at] = fx_.processMono(aL);
            else if (!useRight)
                fx_.processMonoToStereo(aL, &left[at], &right[at]);
            else
                fx_.processStereo(aL, chainIn_[1][i], &left[at], &right[at]);
        } else {
            if (!stereo)
                left[at] = fx_.processMonoDualBus(aL, chainIn_[2][i]);
            else
                fx_.processStereoDualBus(aL, chainIn_[1][i], useRight, chainIn_[2][i], chainIn_[3][i], useRight,
                                         &left[at], &right[at]);
        }
    }
    fx_.endRun();
}

// A chunk the sleeping effects chain would turn into silence sample by
// sample, at once: every mix signal in use and the external sample on bus A
// exactly 0 with the DC blockers at rest (so each feeds the chain +0), no
// feedback reading, and the chain asleep (or switched off with its character
// stages passing silence as is). The follower on the synth's own output still
// steps per sample.
template <int Factor>
bool VoiceManager::skipSilentChunk(float* left, float* right, int32_t begin, int32_t count) {
    const BlockFlags& f = chunkFlags_;
    const bool stereo = right != nullptr;
    using Entry = FxChain::SleepingEntry;
    const Entry entry = !stereo          ? Entry::Mono
                        : f.voicePanning ? Entry::Stereo
                        : f.dualFx       ? Entry::MonoBusesToStereo
                                         : Entry::MonoToStereo;
    if (!skipSilentRuns_) return false;
    const bool asleep = fx_.silentRunSkippable(entry);
    if (!asleep && !fx_.bypassRunSkippable(f.dualFx)) return false;
    auto allZero = [count](const float* x) { return ov::allZero(x, static_cast<size_t>(count)); };
    if (f.extToFx && !allZero(extIn_)) return false;
    // A zero feedback reading changes no meter (their peaks start each period at 0).
    if (chunkMetering_ && feedbackClear_ < count && !(allZero(chunkFeedback_[0]) && allZero(chunkFeedback_[1])))
        return false;
    bool inUse[kMixSignals];
    for (int k = 0; k < kMixSignals; ++k) {
        inUse[k] = k == 0 || (k == 1 && f.voicePanning) || (k == 2 && f.dualBus) ||
                   (k == 3 && f.dualBus && f.voicePanning);
        if (!inUse[k]) continue;
        const DcBlocker& dc = dcBlock_[k];
        if (dc.previousInput != 0.0f || dc.previousOutput != 0.0f) return false;
        const bool knownSilent = Factor == 2 ? decimatorQuiet_[k] : mixClear_ >= count;
        if (!knownSilent && !allZero(Factor == 2 ? decimated_[k] : chunkMix_[k])) return false;
    }
    if (f.followSelf) {
        // The follower steps on the last output sample, then on the run's silence (nobody reads
        // it inside the run: no voice reads it while it runs after the output).
        if (!followerAhead_ && count > 0) {
            int32_t silent = count;
            if (selfInput_ != 0.0f) {
                follower_.process(selfInput_);
                --silent;
            }
            follower_.processSilence(silent);
        }
        selfInput_ = 0.0f;
    }
    for (int k = 0; k < kMixSignals; ++k)
        if (inUse[k]) dcBlock_[k].previousOutput = 0.0f;
    if (asleep)
        fx_.skipSilentRun(count, entry, left + begin, stereo ? right + begin : nullptr);
    else
        fx_.skipBypassRun(count, entry, f.dualFx, left + begin, stereo ? right + begin : nullptr);
    silentRunSamples_ += static_cast<uint64_t>(count);
    return true;
}

// The mix signals in use back to the host rate. Non-finite samples are kept
// out of the filter history so they cannot ring for 243 samples. A pair of
// zeros after a history of zeros gives exactly 0 without a convolution (and
// is not counted into the history, which stays all zeros either way); a chunk
// of such pairs costs no convolution at all. Once a line holds nothing but +0
// and the outputs are +0 over a whole chunk, a chunk of +0 costs nothing: the
// push and the outputs would leave both as they are.
void VoiceManager::decimateChunk(int32_t count) {
    const BlockFlags& f = chunkFlags_;
    for (int k = 0; k < kMixSignals; ++k) {
        const bool inUse = k == 0 || (k == 1 && f.voicePanning) || (k == 2 && f.dualBus) ||
                           (k == 3 && f.dualBus && f.voicePanning);
        if (!inUse) continue;
        float* in = chunkMix_[k];
        float* y = decimated_[k];
        int32_t& zeroRun = decimatorZeroRun_[k];
        int32_t& plusZeroPairs = decimatorPlusZeroPairs_[k];
        bool& quiet = decimatorQuiet_[k];
        const bool inputClear = skipSilentRuns_ && mixClear_ >= 2 * count;  // the voices added nothing: all +0
        if (quiet && inputClear) continue;
        // A chunk of +0 after a history of zeros: every pair is such a pair (the history still
        // takes the samples, as below).
        if (zeroRun >= Fir243::kTaps && (inputClear || allPositiveZero(in, static_cast<size_t>(2 * count)))) {
            decimators_[k].process(in, nullptr, count);
            plusZeroPairs = std::min(plusZeroPairs + count, kQuietPairs);
            if (plusZeroPairs >= kQuietPairs) {
                std::fill(y, y + VoiceLane::kChunk, 0.0f);
                quiet = true;
            } else {
                std::fill(y, y + count, 0.0f);
            }
            continue;
        }
        plusZeroPairs = 0;
        quiet = false;
        // A chunk with no zero and nothing non-finite: every pair is kept as it is and ends a run
        // of zeros.
        if (count > 0 && allFiniteNonZero(in, static_cast<size_t>(2 * count))) {
            zeroRun = 0;
            decimators_[k].process(in, y, count);
            continue;
        }
        bool zeroPair[VoiceLane::kChunk];
        bool anyOutput = false;
        for (int32_t i = 0; i < count; ++i) {
            const float s0 = finiteOrZero(in[2 * i]);
            const float s1 = finiteOrZero(in[2 * i + 1]);
            in[2 * i] = s0;
            in[2 * i + 1] = s1;
            zeroPair[i] = s0 == 0.0f && s1 == 0.0f && zeroRun >= Fir243::kTaps;
            if (!zeroPair[i]) {
                zeroRun = s1 != 0.0f ? 0 : (s0 != 0.0f ? 1 : std::min(zeroRun + 2, Fir243::kTaps));
                anyOutput = true;
            }
        }
        decimators_[k].process(in, anyOutput ? y : nullptr, count);
        for (int32_t i = 0; i < count; ++i)
            if (!anyOutput || zeroPair[i]) y[i] = 0.0f;
    }
}

int32_t VoiceManager::helpersFor(int32_t active, int32_t count) const {
    const int32_t workers = workers_.workerCount();
    if (count <= 1 || active < kParallelFromVoices || workers == 0) return 0;
    if (parallelAlways_) return workers;
    const double work = static_cast<double>(voiceCostEstimateNs_) * active * count;
    const double deadlineNs = static_cast<double>(count) * 1e9 * factor_ / internalRate();
    if (work < kSharedFromCoreShare * deadlineNs) return 0;
    const auto threads = static_cast<int32_t>(std::min(work / static_cast<double>(kWorkPerThreadNs), 64.0));
    return std::clamp(threads - 1, 0, workers);
}

void VoiceManager::learnVoiceCost(int32_t active, int32_t count) {
    int64_t total = 0;
    int32_t voiceSamples = 0;
    for (int32_t k = 0; k < active; ++k) {
        const VoiceLane& lane = lanes_[static_cast<size_t>(activeVoices_[static_cast<size_t>(k)])];
        total += lane.renderNs;
        voiceSamples += lane.length;
    }
    // A chunk of voices that stopped at once says little about the cost of a sounding one.
    if (voiceSamples < count) return;
    voiceCostNs_[voiceCostAt_] = static_cast<float>(static_cast<double>(total) / voiceSamples);
    voiceCostAt_ = (voiceCostAt_ + 1) % kCostHistory;
    float least = voiceCostNs_[0];
    for (float c : voiceCostNs_) least = std::min(least, c);
    voiceCostEstimateNs_ = least;
}

// One voice's chunk, timed for the estimate that decides how many threads a chunk is worth.
template <int Factor>
void VoiceManager::renderTimedVoiceChunk(int32_t index) {
    const int64_t start = threadCpuNs();
    renderVoiceChunk<Factor>(index);
    lanes_[static_cast<size_t>(index)].renderNs = threadCpuNs() - start;
}

template <int Factor>
void VoiceManager::renderTimedVoicePair(int32_t k) {
    const int32_t a = activeVoices_[static_cast<size_t>(k)];
    if (k + 1 >= static_cast<int32_t>(activeVoices_.size())) return renderTimedVoiceChunk<Factor>(a);
    const int32_t b = activeVoices_[static_cast<size_t>(k + 1)];
    Voice& va = *voices_[static_cast<size_t>(a)];
    Voice& vb = *voices_[static_cast<size_t>(b)];
    if (!(voiceRuns_ && va.canRenderRuns() && vb.canRenderRuns() && va.pairsWith(vb))) {
        renderTimedVoiceChunk<Factor>(a);
        renderTimedVoiceChunk<Factor>(b);
        return;
    }
    const int64_t start = threadCpuNs();
    int32_t lengths[2];
    Voice::renderRunPair(va, runIoFor(a), vb, runIoFor(b), chunkCount_, Factor, lengths);
    finishVoiceRuns<Factor>(a, lengths[0]);
    finishVoiceRuns<Factor>(b, lengths[1]);
    const int64_t share = (threadCpuNs() - start) / 2;
    lanes_[static_cast<size_t>(a)].renderNs = share;
    lanes_[static_cast<size_t>(b)].renderNs = share;
}

void VoiceManager::renderVoiceItem(void* self, int32_t item) {
    auto& m = *static_cast<VoiceManager*>(self);
    if (m.factor_ == 2)
        m.renderTimedVoicePair<2>(2 * item);
    else
        m.renderTimedVoicePair<1>(2 * item);
}

// One voice through the chunk, until it falls silent: its ticks, its pan
// glide (once per host sample, serving both sub-samples) and its terms. It
// touches only the voice, its lane and its pan cache.
template <int Factor>
void VoiceManager::renderVoiceChunk(int32_t index) {
    const BlockFlags& f = chunkFlags_;
    Voice& v = *voices_[static_cast<size_t>(index)];
    VoiceLane& lane = lanes_[static_cast<size_t>(index)];
    VoicePanCache& pan = panCache_[static_cast<size_t>(index)];
    float* gain = pan.gain;
    const float* target = pan.targetGain;
    const bool panning = f.voicePanning;
    const bool outB = vca2On_;
    const bool side = spreadOn_;
    if (voiceRuns_ && v.canRenderRuns()) {
        renderVoiceRuns<Factor>(index);
        return;
    }
    int32_t i = 0;
    for (; i < chunkCount_; ++i) {
        if (!voiceSounding(index)) break;
        if (panning) {
            for (int g : {0, 2}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
            if (outB)
                for (int g : {1, 3}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
        }
        if (followerAhead_) lane.follower = followerIn_[i];
        for (int s = 0; s < Factor; ++s) {
            const int32_t j = i * Factor + s;
            if (f.extToVoices) lane.ext = extUp_[j];
            if (contactOn_) lane.hum = hum_[j];
            const float a = v.tick();
            const float b = outB ? v.outputB() : 0.0f;
            if (!panning) {
                lane.mix[0][j] = a;
                lane.mix[2][j] = b;
            } else {
                const float d = side ? v.sideOutput() : 0.0f;
                lane.mix[0][j] = (a + d) * gain[0];
                lane.mix[1][j] = (a - d) * gain[2];
                lane.mix[2][j] = b * gain[1];
                lane.mix[3][j] = b * gain[3];
            }
        }
        if (chunkMetering_) {
            lane.feedbackIn[i] = v.feedbackSatIn();
            lane.feedbackOut[i] = v.feedbackSatOut();
        }
    }
    lane.length = i;
}

// The same as renderVoiceChunk for a voice that renders in runs: its outputs A and B per
// internal sample into the lane, then the pan glide and the panned terms, sample by sample
// as the per-sample loop makes them.
template <int Factor>
void VoiceManager::renderVoiceRuns(int32_t index) {
    Voice& v = *voices_[static_cast<size_t>(index)];
    finishVoiceRuns<Factor>(index, v.renderRun(runIoFor(index), chunkCount_, Factor));
}

VoiceRunIo VoiceManager::runIoFor(int32_t index) {
    const BlockFlags& f = chunkFlags_;
    VoiceLane& lane = lanes_[static_cast<size_t>(index)];
    const bool outB = vca2On_;
    Voice::RunIo io;
    io.outA = lane.mix[0];
    io.outB = outB ? lane.mix[2] : nullptr;
    if (followerAhead_) {
        io.followerCell = &lane.follower;
        io.follower = followerIn_;
    }
    if (f.extToVoices) {
        io.extCell = &lane.ext;
        io.ext = extUp_;
    }
    if (contactOn_) {
        io.humCell = &lane.hum;
        io.hum = hum_;
    }
    return io;
}

template <int Factor>
void VoiceManager::finishVoiceRuns(int32_t index, int32_t length) {
    const BlockFlags& f = chunkFlags_;
    Voice& v = *voices_[static_cast<size_t>(index)];
    VoiceLane& lane = lanes_[static_cast<size_t>(index)];
    VoicePanCache& pan = panCache_[static_cast<size_t>(index)];
    const bool panning = f.voicePanning;
    const bool outB = vca2On_;
    const int32_t count = length * Factor;
    if (!outB) std::fill(lane.mix[2], lane.mix[2] + count, 0.0f);

    if (panning) {
        float* gain = pan.gain;
        const float* target = pan.targetGain;
        const float d = spreadOn_ ? v.sideOutput() : 0.0f;  // constant: a stereo voice does not run
        for (int32_t i = 0; i < length; ++i) {
            for (int g : {0, 2}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
            if (outB)
                for (int g : {1, 3}) gain[g] += (target[g] - gain[g]) * panSmoothing_;
            for (int s = 0; s < Factor; ++s) {
                const int32_t j = i * Factor + s;
                const float a = lane.mix[0][j];
                const float b = lane.mix[2][j];
                lane.mix[0][j] = (a + d) * gain[0];
                lane.mix[1][j] = (a - d) * gain[2];
                lane.mix[2][j] = b * gain[1];
                lane.mix[3][j] = b * gain[3];
            }
        }
    }
    if (chunkMetering_) {
        // A running voice's feedback saturation is idle: both readings are 0 every sample.
        std::fill(lane.feedbackIn, lane.feedbackIn + length, 0.0f);
        std::fill(lane.feedbackOut, lane.feedbackOut + length, 0.0f);
    }
    lane.length = length;
    lane.runSamples += static_cast<uint64_t>(length);
}

// Sums the lanes into the chunk's mix signals, voice by voice in the pool's
// order: output A's terms, then output B's, as the per-sample loop adds them.
void VoiceManager::mixLanes(int32_t factor) {
    const BlockFlags& f = chunkFlags_;
    const int busA = f.dualBus && outBusB_[0] == 1 ? 2 : 0;
    const int busB = f.dualBus && outBusB_[1] == 1 ? 2 : 0;
    const bool panning = f.voicePanning;
    const int32_t subSamples = chunkCount_ * factor;
    if (!skipSilentRuns_ || mixClear_ < subSamples) {
        for (auto& signal : chunkMix_) std::fill(signal, signal + subSamples, 0.0f);
        mixClear_ = subSamples;
    }
    if (chunkMetering_ && (!skipSilentRuns_ || feedbackClear_ < chunkCount_)) {
        for (auto& level : chunkFeedback_) std::fill(level, level + chunkCount_, 0.0f);
        feedbackClear_ = chunkCount_;
    }

    auto add = [](float* sum, const float* terms, int32_t count) {
        for (int32_t j = 0; j < count; ++j) sum[j] += terms[j];
    };
    for (int32_t index : activeVoices_) {
        const VoiceLane& lane = lanes_[static_cast<size_t>(index)];
        const int32_t count = lane.length * factor;
        if (count == 0) continue;
        mixClear_ = 0;
        add(chunkMix_[busA], lane.mix[0], count);
        if (panning) add(chunkMix_[busA + 1], lane.mix[1], count);
        if (vca2On_) {
            add(chunkMix_[busB], lane.mix[2], count);
            if (panning) add(chunkMix_[busB + 1], lane.mix[3], count);
        }
        if (chunkMetering_) {
            feedbackClear_ = 0;
            add(chunkFeedback_[0], lane.feedbackIn, lane.length);
            add(chunkFeedback_[1], lane.feedbackOut, lane.length);
        }
    }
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

#include "fx/fx_meters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "dsp/zero_scan.h"
#include "fx/fx_rate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ov {
namespace {

constexpr float kScopeKnee = 0.5f;
constexpr float kHoldFloor = 1e-6f;
constexpr float kTinySum = 1e-30f;

float finiteLevel(float v) { return std::isfinite(v) ? v : 0.0f; }

#if defined(__SSE2__)
// Four cells' encodeScope as 32-bit integers: each lane runs the same float operations, the
// half added in double and truncated there; a non-finite lane codes 0.
__m128i encodeScopeLanes(__m128 v) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const __m128 finite = _mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity()));
    const __m128 q = _mm_mul_ps(_mm_set1_ps(127.0f), _mm_div_ps(v, _mm_add_ps(magnitude, _mm_set1_ps(kScopeKnee))));
    const __m128 negative = _mm_cmplt_ps(q, _mm_setzero_ps());
    const __m128 half = _mm_or_ps(_mm_and_ps(negative, _mm_set1_ps(-0.5f)), _mm_andnot_ps(negative, _mm_set1_ps(0.5f)));
    const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(q), _mm_cvtps_pd(half)));
    const __m128i high =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(q, q)), _mm_cvtps_pd(_mm_movehl_ps(half, half))));
    return _mm_and_si128(_mm_unpacklo_epi64(low, high), _mm_castps_si128(finite));
}

// The codes of one column's twelve boundary cells, clamped to -127..127 as encodeScope does.
void encodeScopeColumn(const float* cells, int8_t* codes) {
    static_assert(FxMeters::kBoundaries == 12);
    const __m128i limit = _mm_set1_epi16(127);
    const __m128i first = _mm_packs_epi32(encodeScopeLanes(_mm_loadu_ps(cells)), encodeScopeLanes(_mm_loadu_ps(cells + 4)));
    const __m128i last = _mm_packs_epi32(encodeScopeLanes(_mm_loadu_ps(cells + 8)), _mm_setzero_si128());
    auto clamp = [&](__m128i x) { return _mm_max_epi16(_mm_min_epi16(x, limit), _mm_sub_epi16(_mm_setzero_si128(), limit)); };
    alignas(16) int8_t packed[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi16(clamp(first), clamp(last)));
    std::copy(packed, packed + FxMeters::kBoundaries, codes);
}
#else
void encodeScopeColumn(const float* cells, int8_t* codes) {
    for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) codes[b] = FxMeters::encodeScope(cells[b]);
}
#endif

}  // namespace

void FxMeters::prepare(double rate) {
    const double fs = effectRate(rate);
    sampleRate = static_cast<float>(fs);
    window = samplesFor(1.0 / 60.0, fs);
    const double periodSeconds = window / std::max(fs, 1.0);
    holdPeriods = static_cast<int32_t>(std::max(1L, std::lround(1.5 / periodSeconds)));
    overPeriods = holdPeriods;
    holdDecay = static_cast<float>(std::pow(10.0, -periodSeconds));
    generation = 0;
    reset();
    lastRecordResting_ = false;
    FxTelemetrySnapshot first;
    first.sampleRate = sampleRate;
    first.window = window;
    first.enabled = enabled ? 1 : 0;
    const FxSlotOrder shipped;
    for (int32_t i = 0; i < kFxSlotCount; ++i) first.slots[shipped.order[i]].position = i;
    exchange_.write(first);
}

void FxMeters::reset() {
    queued = 0;
    std::fill(&queueL[0][0], &queueL[0][0] + kQueue * kBoundaries, 0.0f);
    std::fill(&queueR[0][0], &queueR[0][0] + kQueue * kBoundaries, 0.0f);
    startPeriod();
    for (int32_t b = 0; b < kBoundaries; ++b) {
        for (int32_t ch = 0; ch < 2; ++ch) {
            hold[b][ch] = 0.0f;
            holdCount[b][ch] = 0;
            overCount[b][ch] = 0;
        }
    }
    for (auto& a : aux) a[0] = a[1] = a[2] = 0.0f;
    headIn = headOut = 0.0f;
}

// Clears the period's accumulators: peaks, sums, stereo marks, every scope and feedback cell
// (starting at 0, so every column's envelope includes 0), the clocks; sleeping until an active
// sample arrives.
void FxMeters::startPeriod(bool scopeClear) {
    for (int32_t b = 0; b < kBoundaries; ++b) {
        peak[b][0] = peak[b][1] = 0.0f;
        sumSquares[b][0] = sumSquares[b][1] = 0.0f;
        stereo[b] = false;
    }
    for (int32_t c = 0; c < kScopeColumns && !scopeClear; ++c) {
        for (int32_t b = 0; b < kBoundaries; ++b) scopeMin[c][b] = scopeMax[c][b] = 0.0f;
        feedbackMin[c][0] = feedbackMin[c][1] = feedbackMax[c][0] = feedbackMax[c][1] = 0.0f;
    }
    advancedCount = 0;
    feedbackPeak[0] = feedbackPeak[1] = 0.0f;
    column = 0;
    columnPhase = 0;
    periodCount = 0;
    sleeping = true;
}

#if defined(__SSE2__)
// Four boundaries at a time: max, min, multiply and add per lane are the scalar taps' operations
// (max(a, p) is a > p ? a : p, min(x, lo) is x < lo ? x : lo), and a magnitude without its sign
// bit differs from the scalar one only for -0 and negative NaNs, which never exceed a peak.
// Four boundaries none of which is marked stereo this period hold +0 in their right cells and
// take their left cells alone: a +0 right sample leaves the right peak and sum as they are, and the scope cells too,
// the low one staying at or below +0 and the high one at or above (neither is ever -0, which
// never passes +0), so min(l, +0) then the low cell is min(l, low cell), and likewise high.
void FxMeters::foldQueue() {
    static_assert(kBoundaries % 4 == 0);
    const int32_t n = queued;
    float* lo = scopeMin[column];
    float* hi = scopeMax[column];
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int32_t b = 0; b < kBoundaries; b += 4) {
        const float p0s[4] = {peak[b][0], peak[b + 1][0], peak[b + 2][0], peak[b + 3][0]};
        const float p1s[4] = {peak[b][1], peak[b + 1][1], peak[b + 2][1], peak[b + 3][1]};
        const float s0s[4] = {sumSquares[b][0], sumSquares[b + 1][0], sumSquares[b + 2][0], sumSquares[b + 3][0]};
        const float s1s[4] = {sumSquares[b][1], sumSquares[b + 1][1], sumSquares[b + 2][1], sumSquares[b + 3][1]};
        __m128 p0 = _mm_loadu_ps(p0s);
        __m128 p1 = _mm_loadu_ps(p1s);
        __m128 s0 = _mm_loadu_ps(s0s);
        __m128 s1 = _mm_loadu_ps(s1s);
        __m128 low = _mm_loadu_ps(lo + b);
        __m128 high = _mm_loadu_ps(hi + b);
        if (!(stereo[b] || stereo[b + 1] || stereo[b + 2] || stereo[b + 3])) {
            for (int32_t k = 0; k < n; ++k) {
                const __m128 l = _mm_load_ps(&queueL[k][b]);
                _mm_store_ps(&queueL[k][b], _mm_setzero_ps());
                p0 = _mm_max_ps(_mm_andnot_ps(sign, l), p0);
                s0 = _mm_add_ps(s0, _mm_mul_ps(l, l));
                low = _mm_min_ps(l, low);
                high = _mm_max_ps(l, high);
            }
        } else {
            for (int32_t k = 0; k < n; ++k) {
                const __m128 l = _mm_load_ps(&queueL[k][b]);
                const __m128 r = _mm_load_ps(&queueR[k][b]);
                _mm_store_ps(&queueL[k][b], _mm_setzero_ps());
                _mm_store_ps(&queueR[k][b], _mm_setzero_ps());
                p0 = _mm_max_ps(_mm_andnot_ps(sign, l), p0);
                p1 = _mm_max_ps(_mm_andnot_ps(sign, r), p1);
                s0 = _mm_add_ps(s0, _mm_mul_ps(l, l));
                s1 = _mm_add_ps(s1, _mm_mul_ps(r, r));
                low = _mm_min_ps(_mm_min_ps(l, r), low);
                high = _mm_max_ps(_mm_max_ps(l, r), high);
            }
        }
        alignas(16) float out[4][4];
        _mm_store_ps(out[0], p0);
        _mm_store_ps(out[1], p1);
        _mm_store_ps(out[2], s0);
        _mm_store_ps(out[3], s1);
        for (int32_t j = 0; j < 4; ++j) {
            peak[b + j][0] = out[0][j];
            peak[b + j][1] = out[1][j];
            sumSquares[b + j][0] = out[2][j];
            sumSquares[b + j][1] = out[3][j];
        }
        _mm_storeu_ps(lo + b, low);
        _mm_storeu_ps(hi + b, high);
    }
    queued = 0;
}
#else
void FxMeters::foldQueue() {
    const int32_t n = queued;
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t b = 0; b < kBoundaries; ++b) {
            accumulatePair(b, queueL[k][b], queueR[k][b]);
            queueL[k][b] = 0.0f;
            queueR[k][b] = 0.0f;
        }
    }
    queued = 0;
}
#endif

int8_t FxMeters::encodeScope(float v) {
    if (!std::isfinite(v)) return 0;
    // v / (|v| + K) first, so a huge sample cannot overflow the product; |q| < 127. Half away
    // from zero by truncating q +- 0.5 in double, exact where a float sum could round up (and
    // cheaper than a rounding call).
    const float q = 127.0f * (v / (std::fabs(v) + kScopeKnee));
    const auto code = static_cast<int32_t>(static_cast<double>(q) + (q < 0.0f ? -0.5 : 0.5));
    return static_cast<int8_t>(std::clamp(code, -127, 127));
}

bool FxMeters::closeChannel(int32_t b, int32_t ch, float& peakOut, float& rmsOut, float& holdOut) {
    const float p = enabled ? finiteLevel(peak[b][ch]) : 0.0f;
    float sum = enabled ? sumSquares[b][ch] : 0.0f;
    if (!std::isfinite(sum) || std::fabs(sum) < kTinySum) sum = 0.0f;
    peakOut = p;
    rmsOut = std::sqrt(sum / static_cast<float>(window));

    float& h = hold[b][ch];
    if (p >= h) {
        h = p;
        holdCount[b][ch] = holdPeriods;
    } else if (holdCount[b][ch] > 0) {
        holdCount[b][ch] -= 1;
    } else {
        h *= holdDecay;
        if (h < kHoldFloor) h = 0.0f;
    }
    holdOut = h;

    if (p >= 1.0f) overCount[b][ch] = overPeriods;
    else if (overCount[b][ch] > 0) overCount[b][ch] -= 1;
    return overCount[b][ch] > 0;
}

bool FxMeters::ballisticsAtRest() const {
    for (int32_t b = 0; b < kBoundaries; ++b)
        for (int32_t ch = 0; ch < 2; ++ch)
            if (std::bit_cast<uint32_t>(hold[b][ch]) != 0u || holdCount[b][ch] != holdPeriods || overCount[b][ch] != 0)
                return false;
    return true;
}

bool FxMeters::lastRecordMatches(const int32_t order[kFxSlotCount], uint32_t bypassMask) const {
    const FxTelemetrySnapshot& r = lastRecord_;
    if (r.sleeping != (sleeping ? 1 : 0) || r.enabled != (enabled ? 1 : 0)) return false;
    if (std::bit_cast<uint32_t>(r.sampleRate) != std::bit_cast<uint32_t>(sampleRate) || r.window != window) return false;
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    for (int32_t i = 0; i < kFxSlotCount; ++i) {
        if (order[i] < 0 || order[i] >= kFxSlotCount) return false;
        const FxSlotTelemetry& slot = r.slots[order[i]];
        if (slot.position != i || slot.inStereo != ((enabled && stereo[i]) ? 1 : 0) ||
            slot.outStereo != ((enabled && stereo[i + 1]) ? 1 : 0))
            return false;
    }
    for (int32_t t = 0; t < kFxSlotCount; ++t) {
        const FxSlotTelemetry& slot = r.slots[t];
        if (slot.bypassed != ((bypassMask >> t) & 1u)) return false;
        for (int32_t k = 0; k < 3 && enabled; ++k)
            if (!same(slot.aux[k], aux[t][k])) return false;
    }
    return !enabled || (same(r.headIn, finiteLevel(headIn)) && same(r.headOut, finiteLevel(headOut)) &&
                        same(r.feedbackIn, finiteLevel(feedbackPeak[0])) &&
                        same(r.feedbackOut, finiteLevel(feedbackPeak[1])));
}

void FxMeters::capture(const int32_t order[kFxSlotCount], uint32_t bypassMask) {
    flushQueue();
    // A period the chain passed over whole tapped nothing: its scope cells hold +0.
    const bool passedOver = periodCount > 0 && advancedCount >= periodCount;
    // Nothing above 0 in the period with the ballistics at rest: every level, hold and over
    // flag reads 0 and the ballistics stay as they are. When the last record was made so too
    // and its other fields are this capture's, this record is that one with the next generation.
    const bool resting = passedOver && ballisticsAtRest();
    if (resting && lastRecordResting_ && lastRecordMatches(order, bypassMask)) {
        generation += 1;
        lastRecord_.generation = generation;
        exchange_.write(lastRecord_);
        startPeriod(true);
        return;
    }
    FxTelemetrySnapshot s;
    generation += 1;
    s.sampleRate = sampleRate;
    s.window = window;
    s.generation = generation;
    s.sleeping = sleeping ? 1 : 0;
    s.enabled = enabled ? 1 : 0;

    // The twelve boundaries' levels, then each slot's record from its input and output boundary.
    float bPeak[kBoundaries][2], bRms[kBoundaries][2], bHold[kBoundaries][2];
    bool bOver[kBoundaries];
    bool bStereo[kBoundaries];
    for (int32_t b = 0; b < kBoundaries; ++b) {
        bStereo[b] = enabled && stereo[b];
        bOver[b] = closeChannel(b, 0, bPeak[b][0], bRms[b][0], bHold[b][0]);
        if (bStereo[b]) {
            bOver[b] = closeChannel(b, 1, bPeak[b][1], bRms[b][1], bHold[b][1]) || bOver[b];
        } else {
            bPeak[b][1] = bPeak[b][0];
            bRms[b][1] = bRms[b][0];
            bHold[b][1] = bHold[b][0];
            hold[b][1] = hold[b][0];
            holdCount[b][1] = holdCount[b][0];
            overCount[b][1] = overCount[b][0];
        }
    }
    for (int32_t i = 0; i < kFxSlotCount; ++i) {
        FxSlotTelemetry& slot = s.slots[order[i]];
        slot.position = i;
        const int32_t in = i;
        const int32_t out = i + 1;
        slot.inStereo = bStereo[in] ? 1 : 0;
        slot.outStereo = bStereo[out] ? 1 : 0;
        slot.inOver = bOver[in] ? 1 : 0;
        slot.outOver = bOver[out] ? 1 : 0;
        for (int32_t ch = 0; ch < 2; ++ch) {
            slot.inPeak[ch] = bPeak[in][ch];
            slot.inRms[ch] = bRms[in][ch];
            slot.inHold[ch] = bHold[in][ch];
            slot.outPeak[ch] = bPeak[out][ch];
            slot.outRms[ch] = bRms[out][ch];
            slot.outHold[ch] = bHold[out][ch];
        }
    }
    for (int32_t t = 0; t < kFxSlotCount; ++t) s.slots[t].bypassed = (bypassMask >> t) & 1u;

    if (enabled) {
        for (int32_t t = 0; t < kFxSlotCount; ++t)
            for (int32_t k = 0; k < 3; ++k) s.slots[t].aux[k] = aux[t][k];
        s.headIn = finiteLevel(headIn);
        s.headOut = finiteLevel(headOut);
        s.feedbackIn = finiteLevel(feedbackPeak[0]);
        s.feedbackOut = finiteLevel(feedbackPeak[1]);
        // A period of silence left every scope cell at +0 or -0, which code as 0, as the record starts.
        constexpr std::size_t kCells = static_cast<std::size_t>(kScopeColumns) * kBoundaries;
        constexpr std::size_t kFeedbackCells = static_cast<std::size_t>(kScopeColumns) * 2;
        const bool silent = passedOver || (allZero(&scopeMin[0][0], kCells) && allZero(&scopeMax[0][0], kCells) &&
                                           allZero(&feedbackMin[0][0], kFeedbackCells) &&
                                           allZero(&feedbackMax[0][0], kFeedbackCells));
        for (int32_t c = 0; c < kScopeColumns && !silent; ++c) {
            int8_t lowest[kBoundaries];
            int8_t highest[kBoundaries];
            encodeScopeColumn(scopeMin[c], lowest);
            encodeScopeColumn(scopeMax[c], highest);
            for (int32_t b = 0; b < kBoundaries; ++b) {
                s.scope[b][c][0] = lowest[b];
                s.scope[b][c][1] = highest[b];
            }
            for (int32_t k = 0; k < 2; ++k) {
                s.feedbackScope[k][c][0] = encodeScope(feedbackMin[c][k]);
                s.feedbackScope[k][c][1] = encodeScope(feedbackMax[c][k]);
            }
        }
    }
    exchange_.write(s);
    lastRecord_ = s;
    lastRecordResting_ = resting;

    // The aux block and the head peaks are written fresh before the next capture; the
    // ballistics carry over.
    startPeriod(passedOver);
}

}  // namespace ov

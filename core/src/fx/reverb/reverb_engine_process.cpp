// ov::ReverbEngine per sample: detector and envelopes, pre-delay and drive, early field,
// diffusers, the tank, shimmer, duck and output filters, mix, limiter and crossfade.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "dsp/double_lanes.h"
#include "dsp/double_lanes_wide.h"
#include "dsp/force_inline.h"
#include "dsp/sine_turns_pair.h"
#include "fx/reverb/reverb_engine.h"
#include "fx/reverb/reverb_tank.h"
#include "fx/reverb/ring_read.h"

namespace ov {
namespace {

constexpr double kGlide = 0.0002;        // per sample, of the distance to a delay or tap target
constexpr double kSnap = 1e-12;          // a smoothed value this close to its target takes it
constexpr double kLimiterCeiling = 0.98;

// With SSE2 the per-line and per-tap steps below run two at a time as the lanes of one register
// (dsp/double_lanes.h), each lane in exactly the scalar operations and order, so the output is
// the same to the bit as the scalar forms kept for other targets.

// The early frames behind `at` at a tap's two times (the left ear's, the right ear's), linearly
// interpolated; each read's source channels as raw + (filtered - raw) x filterMix, mixed into its
// ear by the tap's gains (left ear: gains[0] x source left + gains[1] x source right; right ear:
// gains[2], gains[3]). With SSE2 the two reads' positions are found as two lanes, and a frame's
// raw and filtered pairs, which sit side by side, are interpolated as one register each; every
// lane runs the scalar operations in the scalar order, so the results are the same to the bit.
#if defined(OV_DOUBLE_LANES)
}  // namespace

// Outside the anonymous namespace: earlyField's lambdas hold a ring, and GCC warns of a
// member function's lambda that holds a file-local type when this file is compiled inside
// another (the sanitizer builds batch the engine's files).
struct EarlyRing {
    const ReverbEarlyFrame* frames;
    int32_t length;
    int32_t atIndex;
    __m128d at, lengthPd;
    __m128i lengthPi, lastPi;
};

namespace {

inline __m128d interpolateFrame(const ReverbEarlyFrame& a, const ReverbEarlyFrame& b, __m128d frac, __m128d mix) {
    const __m128d aRaw = _mm_loadu_pd(&a.rawL), aFiltered = _mm_loadu_pd(&a.filteredL);
    const __m128d raw = _mm_add_pd(aRaw, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&b.rawL), aRaw), frac));
    const __m128d filtered =
        _mm_add_pd(aFiltered, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&b.filteredL), aFiltered), frac));
    return _mm_add_pd(raw, _mm_mul_pd(_mm_sub_pd(filtered, raw), mix));
}

// Where a tap's two reads (the lanes of `times`) fall: their neighbouring frames' indices in
// first[0..1] and second[0..1], and their fractions, as lanes.
inline __m128d earlyPositions(const EarlyRing& ring, __m128d times, int32_t* first, int32_t* second) {
    __m128d position = _mm_sub_pd(ring.at, times);
    position = selectLanes(_mm_cmplt_pd(position, _mm_setzero_pd()), _mm_add_pd(position, ring.lengthPd), position);
    __m128i i0 = _mm_cvttpd_epi32(position);
    const __m128d frac = _mm_sub_pd(position, _mm_cvtepi32_pd(i0));
    i0 = _mm_sub_epi32(i0, _mm_and_si128(_mm_cmpgt_epi32(i0, ring.lastPi), ring.lengthPi));
    __m128i i1 = _mm_add_epi32(i0, _mm_set1_epi32(1));
    i1 = _mm_andnot_si128(_mm_cmpeq_epi32(i1, ring.lengthPi), i1);
    _mm_store_si128(reinterpret_cast<__m128i*>(first), i0);
    _mm_store_si128(reinterpret_cast<__m128i*>(second), i1);
    return frac;
}

// (left ear, right ear) of one tap whose times are the lanes of `times`.
inline __m128d earlyTap(const EarlyRing& ring, __m128d times, double filterMix, const double* gains) {
    alignas(16) int32_t first[4];
    alignas(16) int32_t second[4];
    const __m128d frac = earlyPositions(ring, times, first, second);
    const __m128d mix = _mm_set1_pd(filterMix);
    const __m128d left = interpolateFrame(ring.frames[first[0]], ring.frames[second[0]], _mm_unpacklo_pd(frac, frac), mix);
    const __m128d right = interpolateFrame(ring.frames[first[1]], ring.frames[second[1]], _mm_unpackhi_pd(frac, frac), mix);
    const __m128d pl = _mm_mul_pd(_mm_loadu_pd(gains), left);
    const __m128d pr = _mm_mul_pd(_mm_loadu_pd(gains + 2), right);
    return _mm_add_pd(_mm_unpacklo_pd(pl, pr), _mm_unpackhi_pd(pl, pr));
}

#if defined(OV_WIDE_LANES)
// A frame interpolated as one 256-bit register (raw left, raw right, filtered left, filtered right).
__attribute__((target("avx"))) inline __m256d interpolateFrameWide(const ReverbEarlyFrame& a, const ReverbEarlyFrame& b,
                                                                   __m128d frac) {
    const __m256d f = _mm256_insertf128_pd(_mm256_castpd128_pd256(frac), frac, 1);
    const __m256d x = _mm256_loadu_pd(&a.rawL);
    return _mm256_add_pd(x, _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(&b.rawL), x), f));
}

// The sum over `taps` of earlyTap (each tap's times first glided by glide(tap)), with each read's
// frame interpolated in one register and the two reads' mixes and gains as one: every lane runs
// earlyTap's operations in its order, and the sums add in tap order, so the result is the same to
// the bit. For processors with AVX. OneTime: every tap's two times are equal, so its two reads
// are one. Still: the glide leaves every tap as it is (its values are at their targets, or so
// near that a glide step rounds back to them), so it is skipped. Whole: still, and every tap's
// times are whole samples, so each read's position is a whole index (fraction +0), found here in
// integers, and its interpolation at fraction +0 is left out: a + (b - a) x +0 is a, but for a -0
// that becomes +0, and a read's zero, of either sign, leaves the sum (which starts at +0) as it
// is (the frames are finite).
template <bool OneTime, bool Still, bool Whole, typename Taps, typename Glide>
__attribute__((target("avx"))) __m128d earlyTapsWide(const EarlyRing& ring, Taps& taps, Glide glide) {
    __m256d sum = _mm256_setzero_pd();
    for (auto& t : taps) {
        __m256d raw, filtered;
        if constexpr (Whole) {
            const ReverbEarlyFrame* read[2];
            for (int32_t k = 0; k < (OneTime ? 1 : 2); ++k) {
                int32_t i0 = ring.atIndex - static_cast<int32_t>(k == 0 ? t.left : t.right);
                if (i0 < 0) i0 += ring.length;
                read[k] = ring.frames + i0;
            }
            if constexpr (OneTime) {
                raw = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(&read[0]->rawL));
                filtered = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(&read[0]->filteredL));
            } else {
                const __m256d left = _mm256_loadu_pd(&read[0]->rawL), right = _mm256_loadu_pd(&read[1]->rawL);
                raw = _mm256_permute2f128_pd(left, right, 0x20);
                filtered = _mm256_permute2f128_pd(left, right, 0x31);
            }
        } else {
            alignas(16) int32_t first[4];
            alignas(16) int32_t second[4];
            if constexpr (!Still) glide(t);
            const __m128d frac = earlyPositions(ring, _mm_loadu_pd(&t.left), first, second);
            const __m256d left =
                interpolateFrameWide(ring.frames[first[0]], ring.frames[second[0]], _mm_unpacklo_pd(frac, frac));
            const __m256d right =
                OneTime ? left
                        : interpolateFrameWide(ring.frames[first[1]], ring.frames[second[1]], _mm_unpackhi_pd(frac, frac));
            raw = _mm256_permute2f128_pd(left, right, 0x20);
            filtered = _mm256_permute2f128_pd(left, right, 0x31);
        }
        const __m256d source = _mm256_add_pd(raw, _mm256_mul_pd(_mm256_sub_pd(filtered, raw), _mm256_set1_pd(t.filterMix)));
        const __m256d p = _mm256_mul_pd(_mm256_loadu_pd(t.gains.data()), source);
        sum = _mm256_add_pd(sum, _mm256_hadd_pd(p, p));  // lane 0 the left ear's, lane 2 the right ear's
    }
    return _mm_unpacklo_pd(_mm256_castpd256_pd128(sum), _mm256_extractf128_pd(sum, 1));
}
#endif

// The one-pole low-pass at `state` (left, right) stepped toward x, cleaned: the new state.
inline __m128d onePoleLanes(double* state, __m128d x, double coefficient) {
    const __m128d s = _mm_loadu_pd(state);
    const __m128d next = cleanLanes(_mm_add_pd(s, _mm_mul_pd(_mm_sub_pd(x, s), _mm_set1_pd(coefficient))));
    _mm_storeu_pd(state, next);
    return next;
}

// The pair at `values` glides toward the pair at `targets` x scale.
inline void glidePair(double* values, const double* targets, __m128d scale) {
    const __m128d v = _mm_loadu_pd(values);
    _mm_storeu_pd(values, _mm_add_pd(v, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_loadu_pd(targets), scale), v),
                                                   _mm_set1_pd(kGlide))));
}

inline void glidePair(double* values, const double* targets) {
    const __m128d v = _mm_loadu_pd(values);
    _mm_storeu_pd(values, _mm_add_pd(v, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(targets), v), _mm_set1_pd(kGlide))));
}

#else
inline void earlyRead(const ReverbEarlyFrame* frames, int32_t length, int32_t at, double delay, double filterMix,
                      double& srcL, double& srcR) {
    const RingPosition r = ringPosition(length, at, delay);
    const ReverbEarlyFrame& a = frames[r.i0];
    const ReverbEarlyFrame& b = frames[r.i1];
    const double rawL = a.rawL + (b.rawL - a.rawL) * r.frac;
    const double rawR = a.rawR + (b.rawR - a.rawR) * r.frac;
    const double filteredL = a.filteredL + (b.filteredL - a.filteredL) * r.frac;
    const double filteredR = a.filteredR + (b.filteredR - a.filteredR) * r.frac;
    srcL = rawL + (filteredL - rawL) * filterMix;
    srcR = rawR + (filteredR - rawR) * filterMix;
}

// Adds the tap's contributions to the two ears (the scalar form of earlyTap).
inline void earlyTap(const ReverbEarlyFrame* frames, int32_t length, int32_t at, double left, double right,
                     double filterMix, const double* gains, double& eL, double& eR) {
    double srcL = 0.0, srcR = 0.0;
    earlyRead(frames, length, at, left, filterMix, srcL, srcR);
    eL += gains[0] * srcL + gains[1] * srcR;
    earlyRead(frames, length, at, right, filterMix, srcL, srcR);
    eR += gains[2] * srcL + gains[3] * srcR;
}
#endif

inline double glide(double value, double target, double coefficient) {
    const double next = value + (target - value) * coefficient;
    return std::fabs(target - next) < kSnap ? target : next;
}

inline double runChain(std::vector<ReverbAllpass>& chain, double c, double x) {
    for (ReverbAllpass& ap : chain) {
        double& slot = ap.buffer[static_cast<size_t>(ap.index)];
        const double y = slot - c * x;
        slot = cleanState(c * y + x);
        if (++ap.index == static_cast<int32_t>(ap.buffer.size())) ap.index = 0;
        x = y;
    }
    return x;
}

// The two diffuser chains: xL through `left`, xR through `right`. With SSE2, chains of one
// length (every algorithm's) run side by side as the lanes of one register, each lane in
// runChain's operations and order. `coefficient` is every stage's (derive gives the running
// network's stages the one derived value).
inline void runChains(std::vector<ReverbAllpass>& left, std::vector<ReverbAllpass>& right, double coefficient,
                      double& xL, double& xR) {
#if defined(OV_DOUBLE_LANES)
    if (left.size() == right.size()) {
        __m128d x = _mm_set_pd(xR, xL);
        const __m128d c = _mm_set1_pd(coefficient);
        ReverbAllpass* const chainA = left.data();
        ReverbAllpass* const chainB = right.data();
        const size_t count = left.size();
        for (size_t k = 0; k < count; ++k) {
            ReverbAllpass& a = chainA[k];
            ReverbAllpass& b = chainB[k];
            // Each stage's fields read once, before its stores.
            const int32_t indexA = a.index, indexB = b.index;
            double* const dataA = a.buffer.data();
            double* const dataB = b.buffer.data();
            const auto lengthA = static_cast<int32_t>(a.buffer.size()), lengthB = static_cast<int32_t>(b.buffer.size());
            double& slotA = dataA[indexA];
            double& slotB = dataB[indexB];
            const __m128d y = _mm_sub_pd(loadLanes(slotA, slotB), _mm_mul_pd(c, x));
            a.index = indexA + 1 == lengthA ? 0 : indexA + 1;
            b.index = indexB + 1 == lengthB ? 0 : indexB + 1;
            storeLanes(cleanLanes(_mm_add_pd(_mm_mul_pd(c, y), x)), slotA, slotB);
            x = y;
        }
        xL = lane0(x);
        xR = lane1(x);
        return;
    }
#endif
    xL = runChain(left, coefficient, xL);
    xR = runChain(right, coefficient, xR);
}

// value = glide(value, target, coefficient), without the glide's arithmetic where the value
// already equals its target (glide returns the target there, for any finite coefficient; a -0
// value takes a +0 target's sign as glide gives it).
inline void settle(double& value, double target, double coefficient) {
    value = value == target ? target : glide(value, target, coefficient);
}

inline double finiteOr0(float x) { return std::isfinite(x) ? static_cast<double>(x) : 0.0; }

// Whether value + (target - value) x kGlide, the glides' step, gives the value back, bit for bit.
bool glideStill(double value, double target) {
    const double next = value + (target - value) * kGlide;
    return std::memcmp(&next, &value, sizeof next) == 0;
}

// How the own taps move under their glide toward base x scale.
TapMotion ownTapMotion(const ReverbNetwork& n, double scale) {
    bool whole = true;
    for (const ReverbTap& t : n.taps) {
        if (!glideStill(t.left, t.baseLeft * scale) || !glideStill(t.right, t.baseRight * scale)) return TapMotion::Gliding;
        whole = whole && t.left == std::floor(t.left) && t.right == std::floor(t.right) && t.left >= 0.0 && t.right >= 0.0;
    }
    return whole ? TapMotion::Whole : TapMotion::Still;
}

// How the shape taps move under their glides (times toward target x size, gains toward theirs).
TapMotion shapeTapMotion(const ReverbNetwork& n, double size) {
    for (const ReverbShapeTap& t : n.shapeTaps) {
        if (!glideStill(t.left, t.targetLeft * size) || !glideStill(t.right, t.targetRight * size))
            return TapMotion::Gliding;
        for (size_t k = 0; k < 4; ++k)
            if (!glideStill(t.gains[k], t.targetGains[k])) return TapMotion::Gliding;
    }
    return TapMotion::Still;
}

}  // namespace

OV_FORCE_INLINE void ReverbEngine::earlyField(ReverbNetwork& n, double pL, double pR, double& eL, double& eR) {
    eL = eR = 0.0;
    if (n.taps.empty()) return;
    const Derived& d = d_;
    const ReverbEarlyFrame* frames = n.early.data();
#if defined(OV_DOUBLE_LANES)
    {
        const __m128d p = _mm_set_pd(pR, pL);
        ReverbEarlyFrame& f = n.early[static_cast<size_t>(earlyIndex_)];
        _mm_storeu_pd(&f.filteredL, onePoleLanes(n.earlyLow.data(), p, d.cEarly));
        _mm_storeu_pd(&f.rawL, p);
    }
#else
    for (size_t c = 0; c < 2; ++c)
        n.earlyLow[c] = cleanState(n.earlyLow[c] + ((c == 0 ? pL : pR) - n.earlyLow[c]) * d.cEarly);
    n.early[static_cast<size_t>(earlyIndex_)] = {pL, pR, n.earlyLow[0], n.earlyLow[1]};
#endif
    const int32_t length = n.earlyLength;

#if defined(OV_DOUBLE_LANES)
    const EarlyRing ring{frames,
                         length,
                         earlyIndex_,
                         _mm_set1_pd(static_cast<double>(earlyIndex_)),
                         _mm_set1_pd(static_cast<double>(length)),
                         _mm_set1_epi32(length),
                         _mm_set1_epi32(length - 1)};
    const __m128d ownScale = _mm_set1_pd(d.ownTapScale);
    auto glideOwn = [ownScale](ReverbTap& t) { glidePair(&t.left, &t.baseLeft, ownScale); };
    const __m128d size = _mm_set1_pd(d.size);
    auto glideShape = [size](ReverbShapeTap& t) {
        glidePair(&t.left, &t.targetLeft, size);
        glidePair(&t.gains[0], &t.targetGains[0]);
        glidePair(&t.gains[2], &t.targetGains[2]);
    };
    // (left ear, right ear) summed over a list of taps, each glided first.
    auto sumTaps = [&](auto& taps, auto glideTap, bool oneTime, TapMotion motion) {
#if defined(OV_WIDE_LANES)
        if (wideLanes_) {
            if (motion == TapMotion::Whole)
                return oneTime ? earlyTapsWide<true, true, true>(ring, taps, glideTap)
                               : earlyTapsWide<false, true, true>(ring, taps, glideTap);
            if (motion == TapMotion::Still)
                return oneTime ? earlyTapsWide<true, true, false>(ring, taps, glideTap)
                               : earlyTapsWide<false, true, false>(ring, taps, glideTap);
            return oneTime ? earlyTapsWide<true, false, false>(ring, taps, glideTap)
                           : earlyTapsWide<false, false, false>(ring, taps, glideTap);
        }
#else
        (void)oneTime;
        (void)motion;
#endif
        __m128d sum = _mm_setzero_pd();
        for (auto& t : taps) {
            glideTap(t);
            sum = _mm_add_pd(sum, earlyTap(ring, _mm_loadu_pd(&t.left), t.filterMix, t.gains.data()));
        }
        return sum;
    };
    const __m128d own = sumTaps(n.taps, glideOwn, n.ownTapsOneTime, n.ownTapMotion);
    eL = _mm_cvtsd_f64(own);
    eR = _mm_cvtsd_f64(_mm_unpackhi_pd(own, own));
    if (d.shapeOn) {
        const __m128d shaped = sumTaps(n.shapeTaps, glideShape, false, n.shapeTapMotion);
        eL = eL * d.ownWeight + _mm_cvtsd_f64(shaped) * d.shapeWeight;
        eR = eR * d.ownWeight + _mm_cvtsd_f64(_mm_unpackhi_pd(shaped, shaped)) * d.shapeWeight;
    }
#else
    for (ReverbTap& t : n.taps) {
        t.left += (t.baseLeft * d.ownTapScale - t.left) * kGlide;
        t.right += (t.baseRight * d.ownTapScale - t.right) * kGlide;
        earlyTap(frames, length, earlyIndex_, t.left, t.right, t.filterMix, t.gains.data(), eL, eR);
    }
    if (d.shapeOn) {
        double sL = 0.0, sR = 0.0;
        for (ReverbShapeTap& t : n.shapeTaps) {
            t.left += (t.targetLeft * d.size - t.left) * kGlide;
            t.right += (t.targetRight * d.size - t.right) * kGlide;
            for (int32_t k = 0; k < 4; ++k) t.gains[k] += (t.targetGains[k] - t.gains[k]) * kGlide;
            earlyTap(frames, length, earlyIndex_, t.left, t.right, t.filterMix, t.gains.data(), sL, sR);
        }
        eL = eL * d.ownWeight + sL * d.shapeWeight;
        eR = eR * d.ownWeight + sR * d.shapeWeight;
    }
#endif
    if (++earlyIndex_ == length) earlyIndex_ = 0;
}

// Inlined into process's loop, its one caller.
OV_FORCE_INLINE void ReverbEngine::frame(double xL, double xR, double kL, double kR, double& yL, double& yR) {
    const Derived& d = d_;
    ReverbNetwork& n = networks_[static_cast<size_t>(current_)];

    // Every tank line's LFO is one sine at its own offset: sin(offset + phase) from the phase's
    // sine and cosine, found once, and the offset's, kept with the line. Found first, since it
    // depends on nothing else here: its long chain of multiplies then runs while the input's
    // path is worked on, instead of holding up the tank's reads.
    n.lfoPhase += d.phaseIncrement;
    if (n.lfoPhase > kTwoPi) n.lfoPhase -= kTwoPi;
    const double lfoTurns = n.lfoPhase * (0.5 * std::numbers::inv_pi);
    double lfoSine = 0.0, lfoCosine = 0.0;
    sineTurnsPair(lfoTurns, lfoTurns + 0.25, lfoSine, lfoCosine);

    // The detector: duck gain, clarity's contraction of the decay, and the two envelopes.
    const double broad = detector_.process(kL, kR, d.detector, detectorAttack_, detectorRelease_, restingBlock_);
    const double contraction = 1.0 - detector_.clarity * d.clarityStrength;
    if (d.envelopeMode == ReverbAlgorithm::kEnvelopeGate) gate_.process(broad, d.envelopes);
    else gate_.envelope = 1.0;
    if (d.envelopeMode == ReverbAlgorithm::kEnvelopeReverse) reverse_.process(broad, d.envelopes);
    else reverse_.envelope = 1.0;

    // Pre-delay, after the drive; the dry path keeps the undriven input.
    predelay_ += (d.predelayTarget - predelay_) * kGlide;
    double inL = xL, inR = xR;
    if (d.driveOn) {
        inL = std::tanh(inL * d.driveGain) * d.driveNorm;
        inR = std::tanh(inR * d.driveGain) * d.driveNorm;
    }
    const auto predelayLength = static_cast<int32_t>(predelayL_.size());
    predelayL_[static_cast<size_t>(predelayIndex_)] = inL;
    predelayR_[static_cast<size_t>(predelayIndex_)] = inR;
    const double pL = ringRead(predelayL_.data(), predelayLength, predelayIndex_, predelay_);
    const double pR = ringRead(predelayR_.data(), predelayLength, predelayIndex_, predelay_);
    if (++predelayIndex_ == predelayLength) predelayIndex_ = 0;

    double eL = 0.0, eR = 0.0;
    earlyField(n, pL, pR, eL, eR);

    double dL = d.earlyFeed * eL + shimmer_.valueL + pL;
    double dR = d.earlyFeed * eR + shimmer_.valueR + pR;
    runChains(n.diffusersL, n.diffusersR, d.allpassCoefficient, dL, dR);

    // The tank: eight modulated lines read, mixed by the Householder reflection, decayed per band,
    // damped and written back with the diffused input.
    double o[ReverbNetwork::kLines];
    // The random walks draw from the engine's generator in line order.
    ReverbLines& lines = n.lines;
    if (--lines.walkCountdown < 1) {
        lines.walkCountdown = d.walkInterval;
        for (size_t i = 0; i < ReverbLines::kCount; ++i) {
            lines.walkTarget[i] = 2.0 * random_.next() - 1.0;
            lines.walkStep[i] = (lines.walkTarget[i] - lines.walk[i]) / d.walkInterval;
        }
    }
    // (The shimmer, next, neither reads nor writes the lines: the writes come before it.)
    ReverbTankWrite write{0.0, d.cCrossover, contraction, d.dampingPole, d.quantizeSteps, d.highGain.data(), d.lowGain.data(),
                          d.frozen ? 0.0 : 0.5 * dL, d.frozen ? 0.0 : 0.5 * dR};
    stepTank(lines, {lfoSine, lfoCosine, d.randomness, d.excursion, d.lineTarget.data()}, write, o, wideLanes_);
    const double tL = (o[0] - o[2] + o[4] - o[6]) * 0.5;
    const double tR = (o[1] - o[3] + o[5] - o[7]) * 0.5;

    shimmer_.process(tL, tR, d.voice2, c180_, d.cShimTone, d.shimmerFeedback, d.shimmerDelayTarget, quietBlock_);

    // The duck (spectral: the low band spared by duckSpectral), with the early field inside it
    // or added after it; then the output filters on the wet signal.
    const double late = d.lateGain * gate_.envelope * reverse_.envelope;
    const double duck = detector_.duckGain;
    const double duckLow = duck + (1.0 - duck) * d.detector.spectral;
#if defined(OV_DOUBLE_LANES)
    // Both channels as the lanes of one register, each lane in the scalar form's operations.
    const __m128d early = _mm_mul_pd(_mm_set_pd(eR, eL), _mm_set1_pd(d.earlyGain));
    __m128d w = _mm_mul_pd(_mm_set_pd(tR, tL), _mm_set1_pd(late));
    if (!d.tailOnlyDuck) w = _mm_add_pd(w, early);
    const __m128d split = onePoleLanes(duckLow_.data(), w, d.detector.cSplit);
    w = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(w, split), _mm_set1_pd(duck)), _mm_mul_pd(split, _mm_set1_pd(duckLow)));
    if (d.tailOnlyDuck) w = _mm_add_pd(w, early);
    const __m128d lowCut = onePoleLanes(lowCut_.data(), w, d.cLowCut);
    if (d.lowCutOn) w = _mm_sub_pd(w, lowCut);
    const __m128d highCut = onePoleLanes(highCut_.data(), w, d.cHighCut);
    if (d.highCutOn) w = highCut;
    const double wL = lane0(w), wR = lane1(w);
#else
    double w[2] = {tL * late, tR * late};
    const double e[2] = {eL, eR};
    for (size_t c = 0; c < 2; ++c) {
        if (!d.tailOnlyDuck) w[c] += e[c] * d.earlyGain;
        duckLow_[c] = cleanState(duckLow_[c] + (w[c] - duckLow_[c]) * d.detector.cSplit);
        w[c] = (w[c] - duckLow_[c]) * duck + duckLow_[c] * duckLow;
        if (d.tailOnlyDuck) w[c] += e[c] * d.earlyGain;
        lowCut_[c] = cleanState(lowCut_[c] + (w[c] - lowCut_[c]) * d.cLowCut);
        if (d.lowCutOn) w[c] -= lowCut_[c];
        highCut_[c] = cleanState(highCut_[c] + (w[c] - highCut_[c]) * d.cHighCut);
        if (d.highCutOn) w[c] = highCut_[c];
    }
    const double wL = w[0], wR = w[1];
#endif

    if (!settledBlock_) {
        settle(dry_, d.dryTarget, smoothing_);
        settle(wet_, d.wetTarget, smoothing_);
        settle(width_, d.widthTarget, smoothing_);
        settle(out_, d.outTarget, smoothing_);
    }

    const double mid = (wL + wR) * 0.5;
    const double side = (wL - wR) * 0.5 * width_;
    const double dryL = xL * dry_ * out_;
    const double dryR = xR * dry_ * out_;
    yL = (mid + side) * wet_ * out_ + dryL;
    yR = (mid - side) * wet_ * out_ + dryR;

    // The limiter's ceiling is never below the dry level, so it never reduces the dry signal.
    const double ceiling = std::max({kLimiterCeiling, std::fabs(dryL), std::fabs(dryR)});
    const double peak = std::max(std::fabs(yL), std::fabs(yR));
    const double needed = peak > ceiling ? ceiling / peak : 1.0;
    if (needed < limiterGain_) limiterGain_ = needed;
    else settle(limiterGain_, 1.0, limiterRelease_);
    yL *= limiterGain_;
    yR *= limiterGain_;

    if (crossfade_ < 1.0) {
        crossfade_ = std::min(crossfade_ + crossfadeStep_, 1.0);
        yL = (1.0 - crossfade_) * heldL_ + crossfade_ * yL;
        yR = (1.0 - crossfade_) * heldR_ + crossfade_ * yR;
    }
    lastL_ = yL;
    lastR_ = yR;
}

void ReverbEngine::process(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                           const float* keyL, const float* keyR) {
    if (settings_.model != current_) setMode(settings_.model, true);
    storageHolder_ = current_;
    ReverbNetwork& running = networks_[static_cast<size_t>(current_)];
    // The taps' targets change only with the settings, and their values otherwise only at an
    // algorithm change or a reset (all of which mark the engine dirty) or by their glides: taps
    // the glide leaves as they are stay so until then. Taps still gliding are looked at again
    // every 64 calls.
    const bool gliding = running.ownTapMotion == TapMotion::Gliding || running.shapeTapMotion == TapMotion::Gliding;
    if (dirty_ || (gliding && --motionCheck_ <= 0)) {
        if (dirty_) derive();
        running.ownTapMotion = ownTapMotion(running, d_.ownTapScale);
        // (Shape taps not played are not moved either; they are looked at when they play.)
        running.shapeTapMotion = d_.shapeOn ? shapeTapMotion(running, d_.size) : TapMotion::Still;
        motionCheck_ = 64;
    }
    quietBlock_ = shimmer_.quietFor(d_.shimmerFeedback);
    restingBlock_ = detector_.resting(d_.detector);
    settledBlock_ = dry_ == d_.dryTarget && wet_ == d_.wetTarget && width_ == d_.widthTarget && out_ == d_.outTarget;
    if (settledBlock_ && n > 0) {
        // What the first frame's glides give them (a -0 takes a +0 target's sign, see settle).
        dry_ = d_.dryTarget;
        wet_ = d_.wetTarget;
        width_ = d_.widthTarget;
        out_ = d_.outTarget;
    }
    const bool keyed = settings_.externalKey >= 0.5 && keyL != nullptr;
    if (keyR == nullptr) keyR = keyL;
    for (int32_t k = 0; k < n; ++k) {
        double yL = 0.0, yR = 0.0;
        const double xL = finiteOr0(inL[k]);
        const double xR = finiteOr0(inR[k]);
        frame(xL, xR, keyed ? finiteOr0(keyL[k]) : xL, keyed ? finiteOr0(keyR[k]) : xR, yL, yR);
        outL[k] = static_cast<float>(yL);
        outR[k] = static_cast<float>(yR);
    }
    running.savedEarlyIndex = earlyIndex_;
}

void ReverbEngine::processFrame(float inL, float inR, float& outL, float& outR) {
    process(&inL, &inR, &outL, &outR, 1);
}

}  // namespace ov

/*
 * Runs a slew-limited op-amp, a diode clipper and a tone low-pass at sixteen times the base rate,
 * with ring_ applied afterwards at the base rate. enter refreshes the coefficients and scales the
 * input before the fast samples run. The exact, table, AVX and paired paths share the same state
 * members, so each must leave them ready for any other to resume. A change to the chain has to be
 * made in coreSample, the exact lambda and the pair lambda alike.
 */
#include "fx/stomp/rat.h"

#include <algorithm>
#include <cmath>

#include "dsp/force_inline.h"

namespace ov {

namespace {
constexpr double kRatClipMark = 0.7071067811865476;  // of the clipping level
}  // namespace

// Interpolates geometrically between the variant's two end frequencies: tone 0 gives toneHzAtZero,
// 1 gives toneHzAtOne and 0.5 their geometric mean, so ends of 100 and 10000 Hz would meet at
// 1000.
double RatCircuit::filterHz(int32_t variant, double tone) {
    const RatVariant& v = kRatVariants[variant];
    return std::pow(v.toneHzAtOne / v.toneHzAtZero, tone) * v.toneHzAtZero;
}

void RatCircuit::prepare(double rate) {
    rate16_ = 16.0 * rate;
    for (int32_t v = 0; v < kStompVariants; ++v) {
        opAmpK_[v] = onePoleCoefficient(kRatVariants[v].opAmpHz, rate16_);
        slewStep_[v] = kRatVariants[v].slewVoltsPerS / rate16_;
    }
    allowAvx(true);
    oversampler_.design();
    reset();
}

void RatCircuit::reset() {
    oversampler_.reset();
    opAmp_.reset();
    clipPrevious_ = 0.0;
    // A level of -1 marks the cached log cosh as stale, so the next table-mode call works it out
    // from the cleared clipPrevious_.
    clipCacheLevel_ = -1.0;
    filter_ = {};
    filterTone_ = -1.0;
    filterVariant_ = -1;
    ring_.reset();
}

// Must run before the fast loop, which reads filterK_ and opAmp_. The pow behind filterHz is paid
// only when tone or variant changes; written as !(a == b), the test also redoes it for a NaN tone.
double RatCircuit::enter(double x, const StompControls& c) {
    const RatVariant& variant = kRatVariants[c.variant];
    if (!(c.tone == filterTone_) || c.variant != filterVariant_) {
        filterK_ = onePoleCoefficient(filterHz(c.variant, c.tone), rate16_);
        filterTone_ = c.tone;
        filterVariant_ = c.variant;
    }
    opAmp_.k = opAmpK_[c.variant];
    opAmp_.stepLimit = slewStep_[c.variant];
    return x * variant.driveScale * c.drive;
}

// The table clipper needs log cosh(clipPrevious_ / level). It is normally carried over from the
// last fast sample, but it holds for one level only, so a variant with another clipVolts, a reset
// or an exact-mode call makes it be computed again. This has to run before clipPrevious_ moves on.
void RatCircuit::readClipCache(double level, const StompTableMath& tables) {
    if (!(clipCacheLevel_ == level)) {
        clipPreviousLogCosh_ = tables.logCosh(clipPrevious_ * (1.0 / level));
        clipCacheLevel_ = level;
    }
}

OV_FORCE_INLINE double RatCircuit::coreSample(double s, SlewedOpAmp& opAmp, double& clipPrevious,
                                                            double& clipPreviousLogCosh, TrapezoidLowpass& filter,
                                                            double filterK, double level, double inverse,
                                                            const StompTableMath& tables, StompClipCounts& clips) {
    const double op = opAmp.process(s, tables);
    const double d = op - clipPrevious;
    const double logCosh = tables.logCosh(op * inverse);
    // First-order antiderivative antialiasing: the mean of level * tanh(u / level) between the
    // last input and this one, with level^2 * log cosh(u / level) as the antiderivative. With
    // level 1, going from 0 to 1 gives log cosh 1 = 0.434. For a tiny step the quotient would lose
    // its digits or divide by zero, so tanh at the midpoint is used.
    const double clipped = std::fabs(d) > StompMath::kAdaaTolerance
                               ? level * level * (logCosh - clipPreviousLogCosh) / d
                               : level * tables.tanh(0.5 * (op + clipPrevious) * inverse);
    clipPrevious = op;
    clipPreviousLogCosh = logCosh;
    clips.add(std::fabs(clipped) >= kRatClipMark * level);
    return filter.process(clipped, filterK);
}

double RatCircuit::process(double x, const StompControls& c, StompMath& math, StompClipCounts& clips) {
    const double level = kRatVariants[c.variant].clipVolts;
    const double in = enter(x, c);
    if (math.exact()) {
        // This path moves clipPrevious_ without keeping its log cosh, so the cache is marked stale
        // for a later return to the tables.
        clipCacheLevel_ = -1.0;
        return ring_.process(oversampler_.process(in, [&](double s) {
            const double op = opAmp_.process(s, math);
            const double clipped = math.adaaTanh(op, clipPrevious_, level);
            clipPrevious_ = op;
            clips.add(std::fabs(clipped) >= kRatClipMark * level);
            return filter_.process(clipped, filterK_);
        }));
    }
    // On the tables: adaaTanh's operations with the previous input's log cosh kept.
    const StompTableMath tables;
    readClipCache(level, tables);
#if defined(OV_WIDE_AVX)
    if (avx_) return ring_.process(oversampledAvx(in, level, clips));
#endif
    const double inverse = 1.0 / level;
    return ring_.process(oversampler_.process(in, [&](double s) {
        return coreSample(s, opAmp_, clipPrevious_, clipPreviousLogCosh_, filter_, filterK_, level, inverse, tables,
                          clips);
    }));
}

#if defined(OV_WIDE_AVX)
OV_FLATTEN double RatCircuit::oversampledAvx(double in, double level, StompClipCounts& clips) {
    const StompTableMath tables;
    const double inverse = 1.0 / level, filterK = filterK_;
    // Working copies; each must be written back below, or the next sample would resume from old
    // state.
    SlewedOpAmp opAmp = opAmp_;
    double clipPrevious = clipPrevious_, clipPreviousLogCosh = clipPreviousLogCosh_;
    TrapezoidLowpass filter = filter_;
    StompClipCounts counts = clips;
    const double y = oversampler_.processAvx(in, [&](double v) {
        return coreSample(v, opAmp, clipPrevious, clipPreviousLogCosh, filter, filterK, level, inverse, tables, counts);
    });
    opAmp_ = opAmp;
    clipPrevious_ = clipPrevious;
    clipPreviousLogCosh_ = clipPreviousLogCosh;
    filter_ = filter;
    clips = counts;
    return y;
}
#endif

// Runs two circuits in one pass, a in the low lane and b in the high one. Variants and controls
// may differ, since the coefficients are loaded per lane. Both maths must be in table mode;
// otherwise each side goes through process on its own.
void RatCircuit::processPair(RatCircuit& a, RatCircuit& b, double& xa, double& xb, const StompControls& ca,
                             const StompControls& cb, StompMath& mathA, StompMath& mathB, StompClipCounts& clipsA,
                             StompClipCounts& clipsB) {
#if defined(OV_DOUBLE_LANES)
    if (!mathA.exact() && !mathB.exact()) {
        const StompTableMath tables;
        const double levelA = kRatVariants[ca.variant].clipVolts, levelB = kRatVariants[cb.variant].clipVolts;
        const double inA = a.enter(xa, ca), inB = b.enter(xb, cb);
        a.readClipCache(levelA, tables);
        b.readClipCache(levelB, tables);
        // Coefficients: the op-amp's, the clipper's level and the filter's.
        const __m128d k = loadLanes(a.opAmp_.k, b.opAmp_.k);
        const __m128d keep = _mm_sub_pd(_mm_set1_pd(1.0), k);
        // The floor keeps the reciprocal finite if a slew step is zero.
        const __m128d limit = _mm_set_pd(std::max(b.opAmp_.stepLimit, 1e-12), std::max(a.opAmp_.stepLimit, 1e-12));
        const __m128d perLimit = _mm_div_pd(_mm_set1_pd(1.0), limit);
        const __m128d level = _mm_set_pd(levelB, levelA);
        const __m128d levelSquared = _mm_mul_pd(level, level);
        const __m128d inverse = _mm_div_pd(_mm_set1_pd(1.0), level);
        const __m128d clipMark = _mm_mul_pd(_mm_set1_pd(kRatClipMark), level);
        const __m128d filterK = loadLanes(a.filterK_, b.filterK_);
        // State, in registers over the sixteen fast samples.
        __m128d opState = loadLanes(a.opAmp_.state, b.opAmp_.state);
        __m128d opPrevious = loadLanes(a.opAmp_.previous, b.opAmp_.previous);
        __m128d clipPrevious = loadLanes(a.clipPrevious_, b.clipPrevious_);
        __m128d clipPreviousLogCosh = loadLanes(a.clipPreviousLogCosh_, b.clipPreviousLogCosh_);
        __m128d filterState = loadLanes(a.filter_.state, b.filter_.state);
        double ua, ub;
        decltype(a.oversampler_)::processLanes(
            a.oversampler_, b.oversampler_, inA, inB,
            [&](__m128d s) {
                // The slewed op-amp.
                const __m128d target = _mm_add_pd(_mm_mul_pd(keep, opState), _mm_mul_pd(k, s));
                const __m128d op = _mm_add_pd(
                    opPrevious, _mm_mul_pd(limit, tables.tanhLanes(_mm_mul_pd(_mm_sub_pd(target, opPrevious), perLimit))));
                // Trapezoidal state update, 2 * op - state, from the slew-limited output rather
                // than the target.
                opState = cleanLanes(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), op), opState));
                opPrevious = cleanLanes(op);
                // The diodes.
                const __m128d d = _mm_sub_pd(op, clipPrevious);
                const __m128d logCosh = tables.logCoshLanes(_mm_mul_pd(op, inverse));
                // A lane with d = 0 divides by zero here; the select below replaces its result.
                __m128d clipped = _mm_div_pd(_mm_mul_pd(levelSquared, _mm_sub_pd(logCosh, clipPreviousLogCosh)), d);
                // Not-greater-than is also true for NaN, matching the scalar test, which takes the
                // tanh branch when its comparison fails. The mask test skips that tanh when
                // neither lane needs it.
                const __m128d near = _mm_cmpngt_pd(absLanes(d), _mm_set1_pd(StompMath::kAdaaTolerance));
                if (_mm_movemask_pd(near) != 0)
                    clipped = selectLanes(
                        near,
                        _mm_mul_pd(level, tables.tanhLanes(_mm_mul_pd(
                                              _mm_mul_pd(_mm_set1_pd(0.5), _mm_add_pd(op, clipPrevious)), inverse))),
                        clipped);
                clipPrevious = op;
                clipPreviousLogCosh = logCosh;
                const int clipping = _mm_movemask_pd(_mm_cmpge_pd(absLanes(clipped), clipMark));
                clipsA.add((clipping & 1) != 0);
                clipsB.add((clipping & 2) != 0);
                // The filter.
                const __m128d v = _mm_mul_pd(_mm_sub_pd(clipped, filterState), filterK);
                const __m128d y = _mm_add_pd(v, filterState);
                filterState = cleanLanes(_mm_add_pd(y, v));
                return y;
            },
            ua, ub, a.avx_ && b.avx_);
        storeLanes(opState, a.opAmp_.state, b.opAmp_.state);
        storeLanes(opPrevious, a.opAmp_.previous, b.opAmp_.previous);
        storeLanes(clipPrevious, a.clipPrevious_, b.clipPrevious_);
        // readClipCache has already recorded the level, so the log cosh stored here stays valid
        // for a following single call at the same level.
        storeLanes(clipPreviousLogCosh, a.clipPreviousLogCosh_, b.clipPreviousLogCosh_);
        storeLanes(filterState, a.filter_.state, b.filter_.state);
        xa = a.ring_.process(ua);
        xb = b.ring_.process(ub);
        return;
    }
#endif
    xa = a.process(xa, ca, mathA, clipsA);
    xb = b.process(xb, cb, mathB, clipsB);
}

}  // namespace ov

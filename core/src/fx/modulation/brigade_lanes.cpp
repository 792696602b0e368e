/*
 * Runs three bucket-brigade voices in step as four lanes, the fourth repeating voice 2 so that the
 * registers are full. Each sample passes an input half (compressor and low-pass poles), then each
 * voice's own ring, written and read one voice at a time, then an output half (interpolation,
 * reconstruction, curve, noise, low-pass poles and expander). The envelopes and filter states live
 * in s_ here, not in the voices, which supply the rings. One-lane, SSE2 and AVX forms follow the
 * same steps. reset has to run first, since it brings in the coefficients and the starting
 * envelopes.
 */
#include "fx/modulation/brigade_lanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "dsp/double_lanes.h"
#include "fx/modulation/brigade_steps_lanes.h"

namespace ov {
namespace {

// Sharing the voice's floor keeps both envelopes above it, so the division by the compressor
// envelope stays finite during silence.
constexpr double kFloor = BucketBrigadeVoice::kEnvelopeFloor;

}  // namespace

// GCC would otherwise add a second copy of processWide for process's single sample.
#if defined(__GNUC__) && !defined(__clang__)
#define OV_NO_CLONE [[gnu::noclone]]
#else
#define OV_NO_CLONE
#endif

// The envelopes start at 1 because the input half divides by the compressor envelope; a 0 would
// make the very first sample infinite or NaN. The coefficients come from one voice and serve all
// lanes, so the voices need the same sample rate, and a new rate needs another reset.
void BrigadeLanes::reset(const BucketBrigadeVoice& voice) {
    s_ = State{};
    std::fill(std::begin(s_.compressor), std::end(s_.compressor), 1.0);
    std::fill(std::begin(s_.expander), std::end(s_.expander), 1.0);
    a_ = voice.envelopeCoefficient();
    k_ = voice.filterK();
}

void BrigadeLanes::process(BucketBrigadeVoice (&voices)[kVoices], const Motions& motions, double x, double feedback,
                           double y[kVoices], bool wide) {
#if defined(OV_WIDE_AVX)
    // A single sample is a run of length 1. wide leads into AVX instructions, so it may be set
    // only where the processor has them.
    if (wide) return processWide(voices, &motions, &x, feedback, y, 1);
#else
    (void)wide;
#endif
    Sample d;
#if defined(OV_DOUBLE_LANES)
    inPair(x, feedback, d, 0);
    inPair(x, feedback, d, 2);
#else
    for (int32_t j = 0; j < kLanes; ++j) inLane(x, feedback, d, j);
#endif
    // Each voice's line: the filtered input in, the four charges around the read out.
    for (int32_t i = 0; i < kVoices; ++i) {
        // The rings hold floats, so the filtered value is narrowed here, once the double-precision
        // filters are done with it.
        const BucketBrigadeVoice::Taps taps = voices[i].writeThenTaps(static_cast<float>(d.v[i]), motions.delay[i]);
        d.t[i] = taps.t;
        d.xm1[i] = taps.x[0];
        d.x0[i] = taps.x[1];
        d.x1[i] = taps.x[2];
        d.x2[i] = taps.x[3];
    }
    // No voice writes lane 3 of the Sample, so it takes voice 2's taps; otherwise the output half
    // would compute with unset values.
    d.t[3] = d.t[2];
    d.xm1[3] = d.xm1[2];
    d.x0[3] = d.x0[2];
    d.x1[3] = d.x1[2];
    d.x2[3] = d.x2[2];
#if defined(OV_DOUBLE_LANES)
    outPair(motions, d, 0);
    outPair(motions, d, 2);
#else
    for (int32_t j = 0; j < kLanes; ++j) outLane(motions, d, j);
#endif
    for (int32_t i = 0; i < kVoices; ++i) y[i] = d.y[i];
}

void BrigadeLanes::processRun(BucketBrigadeVoice (&voices)[kVoices], const Motions* motions, const double* x,
                              double feedback, double* y, int32_t n, bool wide) {
#if defined(OV_WIDE_AVX)
    // The output is interleaved by voice: with three voices, sample 5 starts at y[15]. The AVX
    // form takes the whole run in one call, while the others go sample by sample.
    if (wide) return processWide(voices, motions, x, feedback, y, n);
#endif
    for (int32_t j = 0; j < n; ++j) process(voices, motions[j], x[j], feedback, y + kVoices * j, wide);
}

// --- One lane (the voice's own scalar steps) ---------------------------------------------

namespace {

// Moves the envelope by the share a toward the level: with a 0.1, level 0.5 and envelope 1 the
// result is 0.05 + 0.9 = 0.95. The floor is applied last, after cleaning.
double laneEnvelopeStep(double envelope, double level, double a) {
    return std::max(cleanState(a * level + (1.0 - a) * envelope), kFloor);
}

// A trapezoidal one-pole whose state runs ahead of its output. With k 0.25, s 0 and a constant
// input of 1, the first call returns 0.25 and leaves s at 0.5; the second returns 0.625 and leaves
// 0.75.
double lowPass(double& s, double x, double k) {
    const double v = (x - s) * k;
    const double y = v + s;
    s = cleanState(y + v);
    return y;
}

}  // namespace

// The compressor divides by the envelope of its own earlier output, which halves level changes in
// dB once settled. A steady level of pi/2 settles at envelope 1 and w 1; a quarter of that settles
// at 0.5 and 0.5. The feedback uses the output of the sample before.
void BrigadeLanes::inLane(double x, double feedback, Sample& d, int32_t j) {
    const double w = (x + 0.6 * feedback * s_.lastOut[j]) / (s_.compressor[j] * kHalfPi);
    s_.compressor[j] = laneEnvelopeStep(s_.compressor[j], std::fabs(w), a_);
    double v = w;
    for (int32_t p = 0; p < kPoles; ++p) v = lowPass(s_.input[p][j], v, k_);
    d.v[j] = cleanState(v);
}

void BrigadeLanes::outLane(const Motions& m, Sample& d, int32_t j) {
    const double t = d.t[j], xm1 = d.xm1[j], x0 = d.x0[j], x1 = d.x1[j], x2 = d.x2[j];
    // Catmull-Rom between x0 and x1: t 0 returns x0 and t 1 returns x1. Charges 0, 0, 1, 1 with t
    // 0.5 give 0.25 * 2 = 0.5.
    const double r =
        x0 + 0.5 * t * (x1 - xm1 + t * (2.0 * xm1 - 5.0 * x0 + 4.0 * x1 - x2 + t * (3.0 * (x0 - x1) + x2 - xm1)));
    const double q = s_.reconstruction[j] = cleanState(s_.reconstruction[j] + m.c[j] * (r - s_.reconstruction[j]));
    // Inside the limits the bend is small: q 0.5 becomes 0.5 - 0.000375 - 0.00075 + 0.0015 =
    // 0.500375.
    const double curve = q > 1.0 ? 0.9925 : q < -1.0 ? -0.9955 : q - 0.0015 * q * q - 0.006 * q * q * q + 0.0015;
    double f = curve + m.noise[j];
    for (int32_t p = 0; p < kPoles; ++p) f = lowPass(s_.output[p][j], f, k_);
    // Unlike the compressor, the expander updates its envelope before using it. Multiplying by it
    // undoes the level halving of inLane: f 0.5 with envelope 0.5 returns to pi/8, a quarter of
    // pi/2.
    s_.expander[j] = laneEnvelopeStep(s_.expander[j], std::fabs(f), a_);
    d.y[j] = s_.lastOut[j] = cleanState(m.bleed[j] + f * s_.expander[j] * kHalfPi);
}

// --- Two lanes (SSE2) --------------------------------------------------------------------

#if defined(OV_DOUBLE_LANES)
namespace {

// The aligned load and store need state on a 16-byte boundary, so callers pass even lane offsets
// into aligned arrays.
inline __m128d lowPassPair(double* state, __m128d x, __m128d k) {
    const __m128d s = _mm_load_pd(state);
    const __m128d v = _mm_mul_pd(_mm_sub_pd(x, s), k);
    const __m128d y = _mm_add_pd(v, s);
    _mm_store_pd(state, cleanLanes(_mm_add_pd(y, v)));
    return y;
}

}  // namespace

// inLane for lanes j and j + 1, with j 0 or 2. The old envelope is kept in a register, so w and
// the envelope update both see the value from before this sample.
void BrigadeLanes::inPair(double x, double feedback, Sample& d, int32_t j) {
    const __m128d envelope = _mm_load_pd(s_.compressor + j);
    const __m128d w = _mm_div_pd(_mm_add_pd(_mm_set1_pd(x), _mm_mul_pd(_mm_set1_pd(0.6 * feedback), _mm_load_pd(s_.lastOut + j))),
                                 _mm_mul_pd(envelope, _mm_set1_pd(kHalfPi)));
    _mm_store_pd(s_.compressor + j, brigade_lanes::envelopeStep(envelope, absLanes(w), _mm_set1_pd(a_)));
    const __m128d k = _mm_set1_pd(k_);
    __m128d v = w;
    for (int32_t p = 0; p < kPoles; ++p) v = lowPassPair(s_.input[p] + j, v, k);
    _mm_store_pd(d.v + j, cleanLanes(v));
}

// outLane for two lanes. The taps in d must already be filled for both, including the copy in lane
// 3.
void BrigadeLanes::outPair(const Motions& m, Sample& d, int32_t j) {
    const __m128d r = brigade_lanes::catmullRom(_mm_load_pd(d.t + j), _mm_load_pd(d.xm1 + j), _mm_load_pd(d.x0 + j),
                                                _mm_load_pd(d.x1 + j), _mm_load_pd(d.x2 + j));
    __m128d q = _mm_load_pd(s_.reconstruction + j);
    q = cleanLanes(_mm_add_pd(q, _mm_mul_pd(_mm_load_pd(m.c + j), _mm_sub_pd(r, q))));
    _mm_store_pd(s_.reconstruction + j, q);
    const __m128d curve = brigade_lanes::brigadeCurve(q);
    const __m128d k = _mm_set1_pd(k_);
    __m128d f = _mm_add_pd(curve, _mm_load_pd(m.noise + j));
    for (int32_t p = 0; p < kPoles; ++p) f = lowPassPair(s_.output[p] + j, f, k);
    const __m128d expander = brigade_lanes::envelopeStep(_mm_load_pd(s_.expander + j), absLanes(f), _mm_set1_pd(a_));
    _mm_store_pd(s_.expander + j, expander);
    const __m128d out = cleanLanes(
        _mm_add_pd(_mm_load_pd(m.bleed + j), _mm_mul_pd(_mm_mul_pd(f, expander), _mm_set1_pd(kHalfPi))));
    _mm_store_pd(s_.lastOut + j, out);
    _mm_store_pd(d.y + j, out);
}
#endif

// --- Four lanes (AVX) --------------------------------------------------------------------

#if defined(OV_WIDE_AVX)
namespace {

OV_AVX_FUNCTION inline __m256d envelopeWide(__m256d envelope, __m256d level, __m256d a) {
    const __m256d floor = _mm256_set1_pd(kFloor);
    const __m256d e = cleanWide(
        _mm256_add_pd(_mm256_mul_pd(a, level), _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), a), envelope)));
    // The ordered comparison is false for a NaN, so e would be kept, just as std::max keeps its
    // first argument in laneEnvelopeStep.
    return selectWide(_mm256_cmp_pd(e, floor, _CMP_LT_OS), floor, e);
}

// Same filter step as lowPass, on all four lanes at once; state has to lie on a 32-byte boundary.
OV_AVX_FUNCTION inline __m256d lowPassWide(double* state, __m256d x, __m256d k) {
    const __m256d s = _mm256_load_pd(state);
    const __m256d v = _mm256_mul_pd(_mm256_sub_pd(x, s), k);
    const __m256d y = _mm256_add_pd(v, s);
    _mm256_store_pd(state, cleanWide(_mm256_add_pd(y, v)));
    return y;
}

}  // namespace

OV_AVX_FUNCTION inline void BrigadeLanes::inWide(double x, double feedback, Sample& d) {
    const __m256d envelope = _mm256_load_pd(s_.compressor);
    const __m256d w = _mm256_div_pd(
        _mm256_add_pd(_mm256_set1_pd(x), _mm256_mul_pd(_mm256_set1_pd(0.6 * feedback), _mm256_load_pd(s_.lastOut))),
        _mm256_mul_pd(envelope, _mm256_set1_pd(kHalfPi)));
    _mm256_store_pd(s_.compressor, envelopeWide(envelope, absWide(w), _mm256_set1_pd(a_)));
    const __m256d k = _mm256_set1_pd(k_);
    __m256d v = w;
    for (int32_t p = 0; p < kPoles; ++p) v = lowPassWide(s_.input[p], v, k);
    _mm256_store_pd(d.v, cleanWide(v));
}

// (Inlined into processWide, whose return clears the registers' upper halves.)
OV_AVX_FUNCTION inline void BrigadeLanes::outWide(const Motions& m, __m256d t, __m256d xm1, __m256d x0, __m256d x1,
                                                  __m256d x2, Sample& d) {
    // The polynomial is split into its cubic and square terms, with additions in outLane's order,
    // because regrouping them would round differently.
    const __m256d cubic =
        _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(3.0), _mm256_sub_pd(x0, x1)), x2), xm1);
    const __m256d square = _mm256_sub_pd(
        _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), xm1), _mm256_mul_pd(_mm256_set1_pd(5.0), x0)),
                      _mm256_mul_pd(_mm256_set1_pd(4.0), x1)),
        x2);
    const __m256d inner =
        _mm256_add_pd(_mm256_sub_pd(x1, xm1), _mm256_mul_pd(t, _mm256_add_pd(square, _mm256_mul_pd(t, cubic))));
    const __m256d r = _mm256_add_pd(x0, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), t), inner));
    __m256d q = _mm256_load_pd(s_.reconstruction);
    q = cleanWide(_mm256_add_pd(q, _mm256_mul_pd(_mm256_load_pd(m.c), _mm256_sub_pd(r, q))));
    _mm256_store_pd(s_.reconstruction, q);
    // The same constant serves as the weight of the square term and as the offset added at the
    // end.
    const __m256d p15 = _mm256_set1_pd(0.0015);
    const __m256d bent = _mm256_add_pd(
        _mm256_sub_pd(_mm256_sub_pd(q, _mm256_mul_pd(_mm256_mul_pd(p15, q), q)),
                      _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.006), q), q), q)),
        p15);
    // Registers cannot branch by lane, so the bend is computed for all lanes and then replaced
    // where q lies above 1 or below -1.
    const __m256d curve =
        selectWide(_mm256_cmp_pd(q, _mm256_set1_pd(1.0), _CMP_GT_OS), _mm256_set1_pd(0.9925),
                   selectWide(_mm256_cmp_pd(q, _mm256_set1_pd(-1.0), _CMP_LT_OS), _mm256_set1_pd(-0.9955), bent));
    const __m256d k = _mm256_set1_pd(k_);
    __m256d f = _mm256_add_pd(curve, _mm256_load_pd(m.noise));
    for (int32_t p = 0; p < kPoles; ++p) f = lowPassWide(s_.output[p], f, k);
    const __m256d expander = envelopeWide(_mm256_load_pd(s_.expander), absWide(f), _mm256_set1_pd(a_));
    _mm256_store_pd(s_.expander, expander);
    const __m256d out = cleanWide(
        _mm256_add_pd(_mm256_load_pd(m.bleed), _mm256_mul_pd(_mm256_mul_pd(f, expander), _mm256_set1_pd(kHalfPi))));
    _mm256_store_pd(s_.lastOut, out);
    _mm256_store_pd(d.y, out);
}

OV_NO_CLONE OV_AVX_FUNCTION void BrigadeLanes::processWide(BucketBrigadeVoice (&voices)[kVoices], const Motions* motions,
                                               const double* x, double feedback, double* y, int32_t n) {
    for (int32_t j = 0; j < n; ++j) {
        const Motions& m = motions[j];
        Sample d;
        inWide(x[j], feedback, d);
        // Voice i's charges (before, either side, after) as the lanes of row[i]; a float's double
        // is exact, so the values are writeThenTaps's.
        __m256d row[kVoices];
        double t[kVoices];
        for (int32_t i = 0; i < kVoices; ++i) {
            // spare gives writeThenCharges room for four floats. The charges are converted to
            // doubles in the same pass, before spare goes out of scope, and the load asks for no
            // alignment.
            alignas(16) float spare[4];
            const float* charges = voices[i].writeThenCharges(static_cast<float>(d.v[i]), m.delay[i], t[i], spare);
            row[i] = _mm256_cvtps_pd(_mm_loadu_ps(charges));
        }
        // The rows (voice 2's twice, for lane 3) turned into one register per charge.
        const __m256d even01 = _mm256_unpacklo_pd(row[0], row[1]);  // (0, 0), (1, 0), (0, 2), (1, 2)
        const __m256d odd01 = _mm256_unpackhi_pd(row[0], row[1]);   // (0, 1), (1, 1), (0, 3), (1, 3)
        const __m256d even22 = _mm256_unpacklo_pd(row[2], row[2]);
        const __m256d odd22 = _mm256_unpackhi_pd(row[2], row[2]);
        // Selector 0x20 joins the low halves and 0x31 the high halves, so the arguments are
        // charges 0, 1, 2 and 3 of voices 0, 1, 2, 2. _mm256_set_pd lists the highest lane first,
        // hence t[0] comes last.
        outWide(m, _mm256_set_pd(t[2], t[2], t[1], t[0]), _mm256_permute2f128_pd(even01, even22, 0x20),
                _mm256_permute2f128_pd(odd01, odd22, 0x20), _mm256_permute2f128_pd(even01, even22, 0x31),
                _mm256_permute2f128_pd(odd01, odd22, 0x31), d);
        // Lane 3 only repeats voice 2 and is left out of the output.
        for (int32_t i = 0; i < kVoices; ++i) y[kVoices * j + i] = d.y[i];
    }
}
#endif

}  // namespace ov

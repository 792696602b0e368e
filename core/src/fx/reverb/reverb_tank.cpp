/*
 * Runs the feedback core of the reverb, eight delay lines mixed into each other, one sample at a
 * time. Each step reads every line at a modulated fractional delay, sums the eight reads, then
 * mixes, filters and writes them back with the input added. All reads must finish before the first
 * write, because each line's new sample depends on the sum. The same arithmetic exists one line at
 * a time, in pairs and in groups of four, so a change to one form has to be made in the others.
 * stepTank picks the form and then advances the write positions.
 */
#include "fx/reverb/reverb_tank.h"

#include <cmath>

#include "dsp/clean_state.h"
#include "dsp/double_lanes.h"
#include "dsp/double_lanes_wide.h"
#include "fx/reverb/ring_read.h"

namespace ov {
namespace {

constexpr double kGlide = 0.0002;      // per sample, of the distance to the target length
constexpr double kLineOffset = 1e-20;  // added at every line write against denormals

// Rounds to the nearest multiple of 1 / steps: with 4 steps 0.3 becomes floor(1.7) / 4 = 0.25.
// Steps must not be zero, which the callers check.
inline double quantize(double v, double steps) { return std::floor(steps * v + 0.5) / steps; }

// The eight reads' sum, in line order.
inline double sumOf(const double* o) {
    // Floating-point sums depend on the order of addition, so sharing this loop keeps the mixing
    // term the same for pairs and quads.
    double sum = 0.0;
    for (int32_t i = 0; i < ReverbLines::kCount; ++i) sum += o[i];
    return sum;
}

#if defined(OV_DOUBLE_LANES)
// The reads of lines i and i + 1.
inline void readPair(ReverbLines& lines, const ReverbTankRead& s, int32_t i, double* o) {
    // The aligned loads need an even i and line arrays aligned to 16 bytes; the targets and o may
    // lie anywhere.
    const auto k = static_cast<size_t>(i);
    // sin(a + b) = sin a cos b + cos a sin b, with a the line's start phase and b the shared
    // oscillator's phase.
    const __m128d sine = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&lines.lfoSine[k]), _mm_set1_pd(s.lfoCosine)),
                                    _mm_mul_pd(_mm_load_pd(&lines.lfoCosine[k]), _mm_set1_pd(s.lfoSine)));
    __m128d delay = _mm_load_pd(&lines.delay[k]);
    delay = _mm_add_pd(delay, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(s.lineTarget + k), delay), _mm_set1_pd(kGlide)));
    _mm_store_pd(&lines.delay[k], delay);
    // The walk advances by a step set elsewhere and is not limited here.
    const __m128d walk = _mm_add_pd(_mm_load_pd(&lines.walk[k]), _mm_load_pd(&lines.walkStep[k]));
    _mm_store_pd(&lines.walk[k], walk);
    // Randomness crossfades from the sine at 0 to the walk at 1; the excursion then scales the
    // result to samples around the gliding delay.
    const __m128d modulation =
        _mm_add_pd(_mm_mul_pd(sine, _mm_set1_pd(1.0 - s.randomness)), _mm_mul_pd(_mm_set1_pd(s.randomness), walk));
    const __m128d read = _mm_add_pd(_mm_mul_pd(modulation, _mm_set1_pd(s.excursion)), delay);
    const __m128i at = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lines.writeIndex[k]));
    const __m128i length = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lines.length[k]));
    _mm_storeu_pd(o + k, ringReadLanes(lines.buffer[k].data(), lines.buffer[k + 1].data(), at, length, read));
}

inline void writePair(ReverbLines& lines, const double* o, const ReverbTankWrite& s, int32_t i) {
    const auto k = static_cast<size_t>(i);
    // With eight lines, subtracting a quarter of the sum is a reflection that keeps the total
    // energy. A single read of 1 becomes 0.75 there and -0.25 on the seven others: 0.5625 + 7 x
    // 0.0625 = 1.
    const __m128d f = _mm_sub_pd(_mm_loadu_pd(o + k), _mm_set1_pd(0.25 * s.sum));
    // A one-pole lowpass splits the signal. What it passes gets the low gain and the remainder the
    // high gain, so bass and treble can decay at different rates.
    __m128d low = _mm_load_pd(&lines.crossoverLow[k]);
    low = cleanLanes(_mm_add_pd(low, _mm_mul_pd(_mm_sub_pd(f, low), _mm_set1_pd(s.cCrossover))));
    _mm_store_pd(&lines.crossoverLow[k], low);
    const __m128d y = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(f, low), _mm_loadu_pd(s.highGain + k)),
                                            _mm_mul_pd(low, _mm_loadu_pd(s.lowGain + k))),
                                 _mm_set1_pd(s.contraction));
    // A pole of 0 passes y unchanged, and one nearer 1 keeps more of the previous output and so
    // darkens the line.
    __m128d damped =
        _mm_add_pd(y, _mm_mul_pd(_mm_sub_pd(_mm_load_pd(&lines.damping[k]), y), _mm_set1_pd(s.dampingPole)));
    // Zero steps turns the rounding off. It works inside the loop, on the state that is both kept
    // and written.
    if (s.quantizeSteps != 0.0) {
        alignas(16) double v[2];
        _mm_store_pd(v, damped);
        for (double& x : v) x = quantize(x, s.quantizeSteps);
        damped = _mm_load_pd(v);
    }
    const __m128d damping = cleanLanes(damped);
    _mm_store_pd(&lines.damping[k], damping);
    // _mm_set_pd takes the upper lane first, so the even line gets the left input and the odd line
    // the right.
    const __m128d written =
        _mm_add_pd(_mm_add_pd(_mm_set_pd(s.inputR, s.inputL), damping), _mm_set1_pd(kLineOffset));
    storeLanes(written, lines.buffer[k][static_cast<size_t>(lines.writeIndex[k])],
               lines.buffer[k + 1][static_cast<size_t>(lines.writeIndex[k + 1])]);
}

#if defined(OV_WIDE_LANES)
__attribute__((target("avx"))) inline __m256d cleanQuad(__m256d v) {
    // Clearing the sign bit gives the magnitude. Lanes below kStateFloor or infinite become zero,
    // and so does NaN, since ordered comparisons with it are false. A bad value thus cannot stay
    // in the filter state.
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    const __m256d keep = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kStateFloor), _CMP_GE_OQ),
                                       _mm256_cmp_pd(a, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ));
    return _mm256_and_pd(keep, v);
}

// readPair for lines i .. i + 3.
__attribute__((target("avx"))) inline void readQuad(ReverbLines& lines, const ReverbTankRead& s, int32_t i, double* o) {
    // The aligned loads here need i to be a multiple of 4 and 32-byte alignment for the double
    // arrays, against 16 in readPair.
    const auto k = static_cast<size_t>(i);
    const __m256d sine = _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(&lines.lfoSine[k]), _mm256_set1_pd(s.lfoCosine)),
                                       _mm256_mul_pd(_mm256_load_pd(&lines.lfoCosine[k]), _mm256_set1_pd(s.lfoSine)));
    __m256d delay = _mm256_load_pd(&lines.delay[k]);
    delay = _mm256_add_pd(delay, _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(s.lineTarget + k), delay),
                                               _mm256_set1_pd(kGlide)));
    _mm256_store_pd(&lines.delay[k], delay);
    const __m256d walk = _mm256_add_pd(_mm256_load_pd(&lines.walk[k]), _mm256_load_pd(&lines.walkStep[k]));
    _mm256_store_pd(&lines.walk[k], walk);
    const __m256d modulation = _mm256_add_pd(_mm256_mul_pd(sine, _mm256_set1_pd(1.0 - s.randomness)),
                                             _mm256_mul_pd(_mm256_set1_pd(s.randomness), walk));
    const __m256d read = _mm256_add_pd(_mm256_mul_pd(modulation, _mm256_set1_pd(s.excursion)), delay);
    const __m128i lengthPi = _mm_load_si128(reinterpret_cast<const __m128i*>(&lines.length[k]));
    const __m256d length = _mm256_cvtepi32_pd(lengthPi);
    // Write position minus delay, wrapped once. With write position 10, length 1000 and a delay of
    // 250.25 this is -240.25, then 759.75: samples 759 and 760 are blended with fraction 0.75. One
    // wrap is enough only while the delay does not exceed the length.
    __m256d position =
        _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(&lines.writeIndex[k]))), read);
    // A select of and/andnot/or: GCC rewrites a blend on a comparison's mask into a test of the
    // mask as 256-bit integers, which AVX without AVX2 lacks, and then selects lane by lane with
    // branches.
    position = selectWide(_mm256_cmp_pd(position, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_add_pd(position, length),
                          position);
    __m128i i0 = _mm256_cvttpd_epi32(position);
    const __m256d frac = _mm256_sub_pd(position, _mm256_cvtepi32_pd(i0));
    // A tiny negative position plus the length can round to the length itself, one past the last
    // sample, so that index is brought back to 0.
    i0 = _mm_sub_epi32(i0, _mm_and_si128(_mm_cmpgt_epi32(i0, _mm_sub_epi32(lengthPi, _mm_set1_epi32(1))), lengthPi));
    __m128i i1 = _mm_add_epi32(i0, _mm_set1_epi32(1));
    // The neighbour of the last sample is the first one; the mask turns an index equal to the
    // length into 0.
    i1 = _mm_andnot_si128(_mm_cmpeq_epi32(i1, lengthPi), i1);
    // AVX has no gather instruction, so the indices go through memory and the samples are fetched
    // one by one.
    alignas(16) int32_t first[4];
    alignas(16) int32_t second[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(first), i0);
    _mm_store_si128(reinterpret_cast<__m128i*>(second), i1);
    const double* b0 = lines.buffer[k].data();
    const double* b1 = lines.buffer[k + 1].data();
    const double* b2 = lines.buffer[k + 2].data();
    const double* b3 = lines.buffer[k + 3].data();
    const __m256d x0 = _mm256_set_pd(b3[first[3]], b2[first[2]], b1[first[1]], b0[first[0]]);
    const __m256d x1 = _mm256_set_pd(b3[second[3]], b2[second[2]], b1[second[1]], b0[second[0]]);
    _mm256_storeu_pd(o + k, _mm256_add_pd(x0, _mm256_mul_pd(_mm256_sub_pd(x1, x0), frac)));
}

// writePair for lines i .. i + 3.
__attribute__((target("avx"))) inline void writeQuad(ReverbLines& lines, const double* o, const ReverbTankWrite& s,
                                                     int32_t i) {
    const auto k = static_cast<size_t>(i);
    const __m256d f = _mm256_sub_pd(_mm256_loadu_pd(o + k), _mm256_set1_pd(0.25 * s.sum));
    __m256d low = _mm256_load_pd(&lines.crossoverLow[k]);
    low = cleanQuad(_mm256_add_pd(low, _mm256_mul_pd(_mm256_sub_pd(f, low), _mm256_set1_pd(s.cCrossover))));
    _mm256_store_pd(&lines.crossoverLow[k], low);
    const __m256d y =
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(f, low), _mm256_loadu_pd(s.highGain + k)),
                                    _mm256_mul_pd(low, _mm256_loadu_pd(s.lowGain + k))),
                      _mm256_set1_pd(s.contraction));
    __m256d damped = _mm256_add_pd(
        y, _mm256_mul_pd(_mm256_sub_pd(_mm256_load_pd(&lines.damping[k]), y), _mm256_set1_pd(s.dampingPole)));
    alignas(32) double v[4];
    if (s.quantizeSteps != 0.0) {
        _mm256_store_pd(v, damped);
        for (double& x : v) x = quantize(x, s.quantizeSteps);
        damped = _mm256_load_pd(v);
    }
    const __m256d damping = cleanQuad(damped);
    _mm256_store_pd(&lines.damping[k], damping);
    // Listed from the highest lane down, so even lines again take the left input and odd lines the
    // right.
    const __m256d input = _mm256_set_pd(s.inputR, s.inputL, s.inputR, s.inputL);
    _mm256_store_pd(v, _mm256_add_pd(_mm256_add_pd(input, damping), _mm256_set1_pd(kLineOffset)));
    // The four samples go to separate buffers at separate positions, so no single vector store can
    // write them.
    for (size_t j = 0; j < 4; ++j) lines.buffer[k + j][static_cast<size_t>(lines.writeIndex[k + j])] = v[j];
}

// stepTank's reads, sum and writes for lines 0 .. 7 as two quads.
__attribute__((target("avx"))) void stepTankWide(ReverbLines& lines, const ReverbTankRead& read, ReverbTankWrite& write,
                                                 double* o) {
    // Both quads are read before either is written, because write.sum needs all eight values.
    readQuad(lines, read, 0, o);
    readQuad(lines, read, 4, o);
    write.sum = sumOf(o);
    writeQuad(lines, o, write, 0);
    writeQuad(lines, o, write, 4);
}
#endif
#endif

// The reads and the writes, two lines at a time with SSE2, else one.
void readLines(ReverbLines& lines, const ReverbTankRead& s, double* o) {
#if defined(OV_DOUBLE_LANES)
    for (int32_t i = 0; i < ReverbLines::kCount; i += 2) readPair(lines, s, i, o);
#else
    for (size_t i = 0; i < ReverbLines::kCount; ++i) {
        // The same steps as readPair for one line; here ringRead does the wrapping and
        // interpolation.
        lines.delay[i] += (s.lineTarget[i] - lines.delay[i]) * kGlide;
        lines.walk[i] += lines.walkStep[i];
        const double sine = lines.lfoSine[i] * s.lfoCosine + lines.lfoCosine[i] * s.lfoSine;
        const double modulation = sine * (1.0 - s.randomness) + s.randomness * lines.walk[i];
        o[i] = ringRead(lines.buffer[i].data(), lines.length[i], lines.writeIndex[i], modulation * s.excursion + lines.delay[i]);
    }
#endif
}

void writeLines(ReverbLines& lines, const double* o, const ReverbTankWrite& s) {
#if defined(OV_DOUBLE_LANES)
    for (int32_t i = 0; i < ReverbLines::kCount; i += 2) writePair(lines, o, s, i);
#else
    for (size_t i = 0; i < ReverbLines::kCount; ++i) {
        // The same mixing, crossover, damping and rounding as writePair, in the same order.
        const double f = o[i] - 0.25 * s.sum;
        lines.crossoverLow[i] = cleanState(lines.crossoverLow[i] + (f - lines.crossoverLow[i]) * s.cCrossover);
        const double low = lines.crossoverLow[i];
        const double y = ((f - low) * s.highGain[i] + low * s.lowGain[i]) * s.contraction;
        double damped = y + (lines.damping[i] - y) * s.dampingPole;
        if (s.quantizeSteps != 0.0) damped = quantize(damped, s.quantizeSteps);
        lines.damping[i] = cleanState(damped);
        const double input = (i & 1) == 0 ? s.inputL : s.inputR;
        lines.buffer[i][static_cast<size_t>(lines.writeIndex[i])] = input + lines.damping[i] + kLineOffset;
    }
#endif
}

}  // namespace

// Advances the tank by one sample. The eight reads are left in o for the caller, and write.sum is
// filled in here, so any value it held before is lost. wide may be true only on a processor with
// AVX; builds without the wide path ignore it.
void stepTank(ReverbLines& lines, const ReverbTankRead& read, ReverbTankWrite& write, double* o, bool wide) {
#if defined(OV_DOUBLE_LANES) && defined(OV_WIDE_LANES)
    if (wide) {
        stepTankWide(lines, read, write, o);
    } else
#endif
    {
        readLines(lines, read, o);
        write.sum = sumOf(o);
        writeLines(lines, o, write);
    }
    (void)wide;
    // Positions move only after the step, as reads and writes both count from the same one. Each
    // stays between 0 and its line's length minus 1, and since lengths differ the lines wrap at
    // different times.
    for (size_t i = 0; i < ReverbLines::kCount; ++i)
        if (++lines.writeIndex[i] == lines.length[i]) lines.writeIndex[i] = 0;
}

}  // namespace ov

#include "fx/cabinet/fft_in_place.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "spectrum_lanes_x86.h"

namespace ov {
namespace {

// Stages of up to this length read their twiddle factors from a table; longer ones (prepare-time
// transforms only) step them as they go.
constexpr int32_t kTableLength = 256;

// Stage len's factor k (k < len / 2) sits at index len / 2 - 1 + k, each part stored twice so
// one load fills a register with it. The values are the ones the stepping recurrence gives (the
// same recurrence, run once), so a stage reads exactly what it would have computed.
struct Twiddles {
    double re[2 * kTableLength] = {};
    double im[2 * kTableLength] = {};
};

struct Stage {
    double stepRe, stepIm;
};

Stage stageStep(int32_t len) {
    const double angle = -2.0 * std::numbers::pi / len;
    return {std::cos(angle), std::sin(angle)};
}

// The next factor of the recurrence.
void stepTwiddle(double& wRe, double& wIm, const Stage& s) {
    const double nextRe = wRe * s.stepRe - wIm * s.stepIm;
    wIm = wRe * s.stepIm + wIm * s.stepRe;
    wRe = nextRe;
}

const Twiddles& twiddles() {
    static const Twiddles table = [] {
        Twiddles t;
        for (int32_t len = 2; len <= kTableLength; len <<= 1) {
            const Stage s = stageStep(len);
            double wRe = 1.0;
            double wIm = 0.0;
            for (int32_t k = 0, i = len / 2 - 1; k < len / 2; ++k, ++i) {
                t.re[2 * i] = t.re[2 * i + 1] = wRe;
                t.im[2 * i] = t.im[2 * i + 1] = wIm;
                stepTwiddle(wRe, wIm, s);
            }
        }
        return t;
    }();
    return table;
}

inline void butterfly(double* top, double* bottom, double wRe, double wIm) {
    const double tRe = wRe * bottom[0] - wIm * bottom[1];
    const double tIm = wRe * bottom[1] + wIm * bottom[0];
    bottom[0] = top[0] - tRe;
    bottom[1] = top[1] - tIm;
    top[0] += tRe;
    top[1] += tIm;
}

// The bit-reversal permutation with an incrementally kept reversed index: calls swap(i, j) for
// every pair it exchanges.
template <typename Swap>
void bitReversePairs(int32_t n, Swap swap) {
    for (int32_t i = 1, j = 0; i < n; ++i) {
        int32_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) swap(i, j);
    }
}

// The pairs a transform of the table's length exchanges, found once.
struct ReversalPairs {
    static_assert(kTableLength == 256);
    static constexpr int32_t kCount = (kTableLength - 16) / 2;  // all but the 2^4 palindromes of 8 bits
    int16_t from[kCount] = {};
    int16_t to[kCount] = {};
};

const ReversalPairs& reversalPairs() {
    static const ReversalPairs table = [] {
        ReversalPairs p;
        int32_t count = 0;
        bitReversePairs(kTableLength, [&](int32_t i, int32_t j) {
            if (count < ReversalPairs::kCount) {
                p.from[count] = static_cast<int16_t>(i);
                p.to[count] = static_cast<int16_t>(j);
            }
            ++count;
        });
        return p;
    }();
    return table;
}

void bitReverse(std::complex<double>* data, int32_t n) {
    if (n == kTableLength) {
        const ReversalPairs& p = reversalPairs();
        for (int32_t k = 0; k < ReversalPairs::kCount; ++k) std::swap(data[p.from[k]], data[p.to[k]]);
        return;
    }
    bitReversePairs(n, [data](int32_t i, int32_t j) { std::swap(data[i], data[j]); });
}

// Stages longer than the table, the factors stepped along each group.
void steppedStages(double* a, int32_t n) {
    for (int32_t len = 2 * kTableLength; len <= n; len <<= 1) {
        const Stage s = stageStep(len);
        const int32_t half = len >> 1;
        for (int32_t d = 0; d < n; d += len) {
            double wRe = 1.0;
            double wIm = 0.0;
            for (int32_t k = 0; k < half; ++k) {
                butterfly(a + 2 * (d + k), a + 2 * (d + k + half), wRe, wIm);
                stepTwiddle(wRe, wIm, s);
            }
        }
    }
}

// The stages the table covers, one butterfly at a time: step(top, bottom, factor's real parts,
// factor's imaginary parts).
template <typename Step>
void tableStages(double* a, int32_t n, const Twiddles& t, Step step) {
    for (int32_t len = 2; len <= n && len <= kTableLength; len <<= 1) {
        const int32_t half = len >> 1;
        const double* wr = t.re + 2 * (half - 1);
        const double* wi = t.im + 2 * (half - 1);
        for (int32_t d = 0; d < n; d += len)
            for (int32_t k = 0; k < half; ++k) step(a + 2 * (d + k), a + 2 * (d + k + half), wr + 2 * k, wi + 2 * k);
    }
}

void tableStagesScalar(double* a, int32_t n, const Twiddles& t) {
    tableStages(a, n, t, [](double* top, double* bottom, const double* wr, const double* wi) {
        butterfly(top, bottom, *wr, *wi);
    });
}

#if defined(OV_WIDE_LANES)
using namespace spectrum_x86;

inline void butterflyPair(double* top, double* bottom, const double* wr, const double* wi) {
    const __m128d t = productPair(_mm_loadu_pd(wr), _mm_loadu_pd(wi), _mm_loadu_pd(bottom));
    const __m128d x = _mm_loadu_pd(top);
    _mm_storeu_pd(bottom, _mm_sub_pd(x, t));
    _mm_storeu_pd(top, _mm_add_pd(x, t));
}

void tableStagesPairs(double* a, int32_t n, const Twiddles& t) { tableStages(a, n, t, butterflyPair); }

// The butterflies of factors (wr, wi) on top and bottom, each register holding two.
__attribute__((target("avx"))) inline void butterflyWide(__m256d& top, __m256d& bottom, const double* wr,
                                                         const double* wi) {
    const __m256d w = productWide(_mm256_loadu_pd(wr), _mm256_loadu_pd(wi), bottom);
    bottom = _mm256_sub_pd(top, w);
    top = _mm256_add_pd(top, w);
}

// Two butterflies per register (k and k + 1); the first stage, with one butterfly per group, as
// pairs. Stages len and 2 len run together where both are left: the four values a butterfly of
// each touches are loaded once, take their two butterflies of stage len and then their two of
// stage 2 len, and are stored once (the same operations on the same values as stage after stage).
__attribute__((target("avx"))) void tableStagesWide(double* a, int32_t n, const Twiddles& t) {
    for (int32_t d = 0; d < n; d += 2) butterflyPair(a + 2 * d, a + 2 * (d + 1), t.re, t.im);
    const int32_t last = std::min(n, kTableLength);
    for (int32_t len = 4; len <= last;) {
        const int32_t half = len >> 1;
        const double* wr = t.re + 2 * (half - 1);
        const double* wi = t.im + 2 * (half - 1);
        if (2 * len > last) {
            for (int32_t d = 0; d < n; d += len) {
                double* top = a + 2 * d;
                double* bottom = a + 2 * (d + half);
                for (int32_t k = 0; k < half; k += 2) {
                    __m256d x = _mm256_loadu_pd(top + 2 * k);
                    __m256d y = _mm256_loadu_pd(bottom + 2 * k);
                    butterflyWide(x, y, wr + 2 * k, wi + 2 * k);
                    _mm256_storeu_pd(bottom + 2 * k, y);
                    _mm256_storeu_pd(top + 2 * k, x);
                }
            }
            len <<= 1;
            continue;
        }
        // Stage 2 len's factors: k for the first half of its group, half + k for the second.
        const double* wr2 = t.re + 2 * (len - 1);
        const double* wi2 = t.im + 2 * (len - 1);
        for (int32_t d = 0; d < n; d += 2 * len) {
            double* p0 = a + 2 * d;
            double* p1 = a + 2 * (d + half);
            double* p2 = a + 2 * (d + len);
            double* p3 = a + 2 * (d + len + half);
            for (int32_t k = 0; k < half; k += 2) {
                __m256d x0 = _mm256_loadu_pd(p0 + 2 * k);
                __m256d x1 = _mm256_loadu_pd(p1 + 2 * k);
                __m256d x2 = _mm256_loadu_pd(p2 + 2 * k);
                __m256d x3 = _mm256_loadu_pd(p3 + 2 * k);
                butterflyWide(x0, x1, wr + 2 * k, wi + 2 * k);
                butterflyWide(x2, x3, wr + 2 * k, wi + 2 * k);
                butterflyWide(x0, x2, wr2 + 2 * k, wi2 + 2 * k);
                butterflyWide(x1, x3, wr2 + 2 * (half + k), wi2 + 2 * (half + k));
                _mm256_storeu_pd(p0 + 2 * k, x0);
                _mm256_storeu_pd(p1 + 2 * k, x1);
                _mm256_storeu_pd(p2 + 2 * k, x2);
                _mm256_storeu_pd(p3 + 2 * k, x3);
            }
        }
        len <<= 2;
    }
}
#endif

}  // namespace

void fftInPlace(std::complex<double>* data, int32_t n) { fftInPlace(data, n, bestSpectrumLanes()); }

void fftInPlace(std::complex<double>* data, int32_t n, SpectrumLanes lanes) {
    if (data == nullptr || n < 2 || (n & (n - 1)) != 0) return;
    bitReverse(data, n);
    // Butterflies on the interleaved doubles (plain arithmetic: the library's complex product
    // checks for infinities on every call).
    double* a = reinterpret_cast<double*>(data);
    const Twiddles& t = twiddles();
#if defined(OV_WIDE_LANES)
    if (lanes == SpectrumLanes::Wide)
        tableStagesWide(a, n, t);
    else if (lanes == SpectrumLanes::Pairs)
        tableStagesPairs(a, n, t);
    else
        tableStagesScalar(a, n, t);
#else
    (void)lanes;
    tableStagesScalar(a, n, t);
#endif
    steppedStages(a, n);
}

}  // namespace ov

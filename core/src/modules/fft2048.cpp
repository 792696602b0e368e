/*
 * Transforms complex data in place with a radix-2 FFT: a bit-reversal reordering, then butterflies
 * over blocks of doubling length. The result is not scaled by the length.
 */
#include "modules/fft2048.h"

#include <utility>

#include "modules/wavetable_fft.h"

namespace ov {

void fft2048(double* real, double* imaginary) {
    constexpr int kN = wt::kFftSize;
    constexpr int kHalf = kN / 2;
    const wt::FftTwiddleTable& twiddle = wt::sharedFftTwiddles();

    for (int i = 1, j = 0; i < kN; ++i) {
        int bit = kHalf;
        // Adds one to j from the top bit down, so i = 1, 2, 3 gives kHalf, kHalf / 2, kHalf +
        // kHalf / 2.
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        // Swapping only when i < j handles each pair once; a second swap would undo it.
        if (i < j) {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
    }
    for (int len = 2; len <= kN; len <<= 1) {
        const int half = len / 2;
        const int stride = kN / len;
        for (int start = 0; start < kN; start += len) {
            for (int k = 0; k < half; ++k) {
                const double wr = twiddle[k * stride];
                const double wi = twiddle[kHalf + k * stride];  // +sin: positive exponent
                const int a = start + k;
                const int b = a + half;
                const double tr = wr * real[b] - wi * imaginary[b];
                const double ti = wr * imaginary[b] + wi * real[b];
                // Entry b is written first because it needs the old value of entry a.
                real[b] = real[a] - tr;
                imaginary[b] = imaginary[a] - ti;
                real[a] += tr;
                imaginary[a] += ti;
            }
        }
    }
}

}  // namespace ov

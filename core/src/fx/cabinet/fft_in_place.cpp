#include "fx/cabinet/fft_in_place.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace ov {

void fftInPlace(std::complex<double>* data, int32_t n) {
    if (data == nullptr || n < 2 || (n & (n - 1)) != 0) return;
    // Bit-reversal permutation with an incrementally kept reversed index.
    for (int32_t i = 1, j = 0; i < n; ++i) {
        int32_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Butterflies on the interleaved doubles (plain arithmetic: the library's complex product
    // checks for infinities on every call).
    double* a = reinterpret_cast<double*>(data);
    for (int32_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / len;
        const double stepRe = std::cos(angle);
        const double stepIm = std::sin(angle);
        const int32_t half = len >> 1;
        for (int32_t d = 0; d < n; d += len) {
            double wRe = 1.0;
            double wIm = 0.0;
            for (int32_t k = 0; k < half; ++k) {
                double* top = a + 2 * (d + k);
                double* bottom = a + 2 * (d + k + half);
                const double tRe = wRe * bottom[0] - wIm * bottom[1];
                const double tIm = wRe * bottom[1] + wIm * bottom[0];
                bottom[0] = top[0] - tRe;
                bottom[1] = top[1] - tIm;
                top[0] += tRe;
                top[1] += tIm;
                const double nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
    }
}

}  // namespace ov

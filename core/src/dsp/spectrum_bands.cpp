#include "dsp/spectrum_bands.h"

#include <algorithm>
#include <cmath>

#include "dsp/spectrum_fft_tables.h"

namespace ov {

void computeSpectrumBands(const AnalysisRing& ring, float sampleRate, float out[kSpectrumBands]) {
    constexpr int32_t n = SpectrumFftTables::kSize;
    constexpr int32_t half = SpectrumFftTables::kHalf;
    static_assert(n == AnalysisRing::kSize);
    const SpectrumFftTables& tables = SpectrumFftTables::get();
    const float* window = tables.window();
    const float* cosTw = tables.cosTwiddles();
    const float* sinTw = tables.sinTwiddles();
    const int32_t* reverse = tables.bitReverse();

    float samples[n];
    ring.copyOldestFirst(samples);
    float re[n];
    float im[n];
    for (int32_t i = 0; i < n; ++i) {
        // A non-finite sample would spread over every bin: it counts as silence.
        const float x = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        re[reverse[i]] = x * window[i];
        im[reverse[i]] = 0.0f;
    }
    // Iterative radix-2 butterflies; t = x[j + span/2] x (c[m] - i s[m]). With the tables'
    // e^(-2 pi i m / n) twiddles this turns by e^(+2 pi i m / n): the conjugate transform, whose
    // magnitudes equal the forward transform's for a real input.
    for (int32_t span = 2; span <= n; span <<= 1) {
        const int32_t mid = span / 2;
        const int32_t step = n / span;
        for (int32_t group = 0; group < n; group += span) {
            for (int32_t k = 0; k < mid; ++k) {
                const int32_t j = group + k;
                const int32_t m = k * step;
                const float c = cosTw[m];
                const float s = sinTw[m];
                const float xr = re[j + mid];
                const float xi = im[j + mid];
                const float tr = xr * c + xi * s;
                const float ti = xi * c - xr * s;
                re[j + mid] = re[j] - tr;
                im[j + mid] = im[j] - ti;
                re[j] += tr;
                im[j] += ti;
            }
        }
    }

    const float rate = (sampleRate > 0.0f && std::isfinite(sampleRate)) ? sampleRate : 48000.0f;
    const float binWidth = rate / static_cast<float>(n);
    for (int32_t band = 0; band < kSpectrumBands; ++band) {
        const float lo = 20.0f * std::pow(1000.0f, static_cast<float>(band) * 0.03125f);
        const float hi = 20.0f * std::pow(1000.0f, static_cast<float>(band + 1) * 0.03125f);
        const int32_t first = std::max(1, static_cast<int32_t>(lo / binWidth));
        int32_t last = static_cast<int32_t>(hi / binWidth);
        if (last <= first) last = first + 1;
        last = std::min(last, half);
        float m = 0.0f;
        for (int32_t k = first; k < last; ++k) m = std::max(m, std::hypot(re[k], im[k]) / 512.0f);
        const bool audible = m > 1e-6f && std::isfinite(m);
        out[band] = audible ? std::max(kSpectrumFloorDb, 20.0f * std::log10(m)) : kSpectrumFloorDb;
    }
}

}  // namespace ov

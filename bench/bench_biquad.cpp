// Biquad section per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "dsp/biquad.h"

namespace {

// Times one biquad call per iteration, set up as a 1 kHz low-pass at 48 kHz with Q 0.707 and
// coefficients divided by a0, fed an input alternating between -0.3 and 0.3.
void BM_BiquadProcess(benchmark::State& state) {
    ov::Biquad b;
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / 48000.0, alpha = std::sin(w0) / (2.0 * 0.707);
    const double a0 = 1.0 + alpha, c = std::cos(w0);
    b.b0 = (1.0 - c) / 2.0 / a0;
    b.b1 = (1.0 - c) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    double x = 0.3;
    for (auto _ : state) {
        x = -x;
        benchmark::DoNotOptimize(b.process(x));
    }
}
BENCHMARK(BM_BiquadProcess);

}  // namespace

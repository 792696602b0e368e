// The shaper's curve kernels per input sample, every quality family and curve, on a 220 Hz sine
// driven into the curve (ns per sample at the shaper's rate).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "modules/shaper_kernels.h"

namespace {

void BM_ShaperKernel(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const int curve = static_cast<int>(state.range(1));
    ov::ShaperKernels k;
    k.setDrive(20.0f);
    k.setCurve(curve);
    k.prepare();
    std::vector<double> in(4096);
    for (int i = 0; i < 4096; ++i) in[i] = 0.8 * std::sin(2.0 * std::numbers::pi * 220.0 / 48000.0 * i);
    double acc = 0.0;
    int i = 0;
    for (auto _ : state) {
        acc += k.processMode(quality, in[i]);
        i = (i + 1) & 4095;
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}

// Arguments: quality (0 = family 0-2, 3 = family 3-4), curve 0 TUBE, 1 TAPE, 2 DIODE, 3 FOLD.
BENCHMARK(BM_ShaperKernel)->ArgsProduct({{0, 3}, {0, 1, 2, 3}})->ArgNames({"quality", "curve"});

}  // namespace

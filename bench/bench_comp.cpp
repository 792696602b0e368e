// The compressor per sample at 48000 Hz, compressing a loud sine: the single band's fast path
// (no saturation, no automatic make-up), the multiband fast path, and both with saturation and
// automatic make-up; mono and linked/unlinked stereo. Time per iteration = ns per sample (stereo:
// per frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/comp/comp.h"

namespace {

// 0 single band fast, 1 multiband fast, 2 single band with saturation and automatic make-up,
// 3 multiband with saturation and automatic make-up.
enum Mode { kSingleFast = 0, kMultibandFast = 1, kSingleFull = 2, kMultibandFull = 3 };

std::unique_ptr<ov::Comp> makeComp(int mode) {
    auto comp = std::make_unique<ov::Comp>();
    comp->prepare(48000.0);
    ov::CompSettings s;
    s.bypassed = false;
    s.thresholdDb = -30.0f;
    s.ratio = 6.0f;
    s.attack = 5.0f;
    s.release = 120.0f;
    s.multibandDepth = 0.6f;
    s.multiband = mode == kMultibandFast || mode == kMultibandFull;
    const bool full = mode == kSingleFull || mode == kMultibandFull;
    s.setSaturation(full ? 0.4f : 0.0f);
    s.autoMakeup = full;
    comp->setSettings(s);
    return comp;
}

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.7f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

void BM_CompMono(benchmark::State& state) {
    auto comp = makeComp(static_cast<int>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(comp->processMono(x[i++ & 4095]));
}
BENCHMARK(BM_CompMono)->ArgName("mode")->DenseRange(kSingleFast, kMultibandFull);

void BM_CompStereo(benchmark::State& state) {
    auto comp = makeComp(static_cast<int>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        float l = x[i & 4095];
        float r = x[(i + 1000) & 4095];
        ++i;
        comp->processStereo(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CompStereo)->ArgName("mode")->DenseRange(kSingleFast, kMultibandFull);

}  // namespace

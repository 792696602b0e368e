// One first-order ADAA clip step per sample (the filters' drive characters and the shapers'
// inner loop), against the plain curve it anti-aliases, on a 1 kHz sine at 48 kHz driven into
// the knee. Also the second-order step and the float soft clip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/adaa.h"
#include "dsp/clip_curves.h"

namespace {

// Times clipping curves by running each through one shared loop over a precomputed sine, so the
// benchmarks differ only in the step they pass in. The loop hands the step the current input and
// the two before it; plain curves ignore that history, first-order steps use one earlier sample
// and the second-order step uses both. The length must stay a power of two, because the loop wraps
// its index with a mask.
constexpr int kLen = 4096;

// Built on the first call, which runSignal makes before its timing loop, so generating the sine is
// not measured.
const std::vector<double>& signal() {
    static const std::vector<double> s = [] {
        std::vector<double> v(kLen);
        // 4096 samples hold 85.33 cycles, so the wrap jumps from about 2.77 back to 0.
        for (int i = 0; i < kLen; ++i) v[i] = 3.0 * std::sin(2.0 * std::numbers::pi * 1000.0 / 48000.0 * i);
        return v;
    }();
    return s;
}

template <class Step>
void runSignal(benchmark::State& state, Step step) {
    const std::vector<double>& s = signal();
    double acc = 0.0;
    double prev = 0.0;
    double prev2 = 0.0;
    int i = 0;
    for (auto _ : state) {
        const double x = s[i];
        // Summing makes every result count towards the value kept after the loop, so no step can
        // be dropped as unused.
        acc += step(x, prev, prev2);
        // Must run before prev is overwritten, or both history values would be the current input.
        prev2 = prev;
        prev = x;
        i = (i + 1) & (kLen - 1);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}

void BM_AsymRationalClipPlain(benchmark::State& state) {
    runSignal(state, [](double x, double, double) { return ov::asymRationalClip(x); });
}
void BM_AsymRationalClipAdaa1(benchmark::State& state) {
    runSignal(state, [](double x, double x1, double) {
        return ov::adaaFirstOrder(x, x1, 1e-6, ov::asymRationalClipAd1, ov::asymRationalClip);
    });
}
void BM_AsymAlgebraicClipAdaa1(benchmark::State& state) {
    runSignal(state, [](double x, double x1, double) {
        return ov::adaaFirstOrder(x, x1, 1e-6, ov::asymAlgebraicClipAd1, ov::asymAlgebraicClip);
    });
}
void BM_KneeClipAdaa1(benchmark::State& state) {
    runSignal(state, [](double x, double x1, double) {
        return ov::adaaFirstOrder(x, x1, 1e-6, ov::kneeClipAd1, ov::kneeClip);
    });
}
void BM_SineFoldAdaa1(benchmark::State& state) {
    runSignal(state, [](double x, double x1, double) {
        return ov::adaaFirstOrder(x, x1, 1e-6, ov::sineFoldAd1, ov::sineFold);
    });
}
void BM_AsymAlgebraicClipAdaa2(benchmark::State& state) {
    runSignal(state, [](double x, double x1, double x2) {
        return ov::adaaSecondOrder(x, x1, x2, 1e-6, ov::asymAlgebraicClipAd2, ov::asymAlgebraicClipAd1,
                                   ov::asymAlgebraicClip);
    });
}
void BM_SoftClip3(benchmark::State& state) {
    // The narrowing to float is part of the measured time.
    runSignal(state, [](double x, double, double) { return ov::softClip3(static_cast<float>(x)); });
}

BENCHMARK(BM_AsymRationalClipPlain);
BENCHMARK(BM_AsymRationalClipAdaa1);
BENCHMARK(BM_AsymAlgebraicClipAdaa1);
BENCHMARK(BM_KneeClipAdaa1);
BENCHMARK(BM_SineFoldAdaa1);
BENCHMARK(BM_AsymAlgebraicClipAdaa2);
BENCHMARK(BM_SoftClip3);

}  // namespace

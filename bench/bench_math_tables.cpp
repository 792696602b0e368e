// Each table lookup against the library function it stands in for. Arguments cycle through a
// 4096-entry array spread over the accessor's working range, so branches and cache behave as in
// a solver sweeping a signal, and the result feeds an accumulator so nothing is optimised away.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/exp_table.h"
#include "dsp/shaper_curve_tables.h"
#include "dsp/sinh_cosh_table.h"
#include "dsp/tanh_log_cosh_table.h"
#include "dsp/triode_tables.h"

namespace {

// Must stay a power of two, because the loops wrap their index with & (kArgs - 1).
constexpr int kArgs = 4096;

// The fixed seed makes two calls with the same range return identical values, so a table and its
// reference are timed on the same arguments even where each benchmark builds its own array.
std::vector<double> arguments(double lo, double hi) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> v(kArgs);
    for (double& x : v) x = d(rng);
    return v;
}

// Shared timing loop for functions of one argument. xs must hold at least kArgs entries, since the
// index wraps at kArgs and not at xs.size(). The addition and the index step are part of each
// figure, equally for table and reference.
template <class F>
void runOver(benchmark::State& state, const std::vector<double>& xs, F f) {
    double acc = 0.0;
    int i = 0;
    for (auto _ : state) {
        acc += f(xs[i]);
        // After entry 4095 the mask gives 4096 & 4095 = 0.
        i = (i + 1) & (kArgs - 1);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}

// Circuit solvers see moderate arguments most of the time.
const std::vector<double>& hyperbolicArgs() {
    // Built on the first call and then shared by the tanh and log cosh benchmarks. The call is
    // evaluated before runOver starts its loop, so filling the array is not timed.
    static const std::vector<double> xs = arguments(-6.0, 6.0);
    return xs;
}

void BM_TanhTable(benchmark::State& state) {
    // The table reference is fetched once ahead of the loop, which keeps get() out of the
    // per-lookup time.
    const auto& t = ov::TanhLogCoshTable::get();
    runOver(state, hyperbolicArgs(), [&](double x) { return t.tanh(x); });
}
void BM_TanhLibm(benchmark::State& state) {
    runOver(state, hyperbolicArgs(), [](double x) { return std::tanh(x); });
}
void BM_LogCoshTable(benchmark::State& state) {
    const auto& t = ov::TanhLogCoshTable::get();
    runOver(state, hyperbolicArgs(), [&](double x) { return t.logCosh(x); });
}
// The standard library has no log cosh, so the reference here is ov::logCosh.
void BM_LogCoshLibm(benchmark::State& state) {
    runOver(state, hyperbolicArgs(), [](double x) { return ov::logCosh(x); });
}
void BM_LogCoshShaperTable(benchmark::State& state) {
    runOver(state, hyperbolicArgs(), [](double x) { return ov::logCoshTable(x); });
}
void BM_SinhCoshTable(benchmark::State& state) {
    const auto& t = ov::SinhCoshTable::get();
    // Only arguments from 0 up are drawn here, unlike the symmetric range of the tanh runs.
    static const std::vector<double> xs = arguments(0.0, 12.0);
    runOver(state, xs, [&](double x) {
        const ov::SinhCosh r = t.lookup(x);
        // Adding all three fields keeps each of them in use, so none can be dropped from the
        // lookup.
        return r.sinh + r.cosh + r.coshMinus1;
    });
}
void BM_SinhCoshLibm(benchmark::State& state) {
    static const std::vector<double> xs = arguments(0.0, 12.0);
    runOver(state, xs, [](double x) {
        // cosh(x) - 1 equals 2 sinh(x/2)^2, a form that avoids cancellation near 0: at x = 1e-9
        // cosh rounds to 1 and the difference would be 0, while this gives about 5e-19. The
        // reference therefore costs three library calls.
        const double h = std::sinh(0.5 * x);
        return std::sinh(x) + std::cosh(x) + 2.0 * h * h;
    });
}
void BM_ExpTable(benchmark::State& state) {
    const auto& t = ov::ExpTable::get();
    static const std::vector<double> xs = arguments(-30.0, 20.0);
    runOver(state, xs, [&](double x) { return t.exp(x); });
}
void BM_ExpLibm(benchmark::State& state) {
    static const std::vector<double> xs = arguments(-30.0, 20.0);
    runOver(state, xs, [](double x) { return std::exp(x); });
}
// The triode lookup replaces the model's exp, log1p and two pow calls.
void BM_TriodeTable(benchmark::State& state) {
    const auto& t = ov::TriodeTables::get();
    // Both arrays start from the same seed, so entry i of each sits at the same fraction of its
    // range: half way gives vg -3.75 with vp 225.
    static const std::vector<double> vg = arguments(-8.0, 0.5);
    static const std::vector<double> vp = arguments(50.0, 400.0);
    // The loop of runOver is written out here because that helper passes one argument and this
    // lookup takes two.
    double acc = 0.0;
    int i = 0;
    for (auto _ : state) {
        const ov::TriodeCurrent c = t.plateCurrent(0, vg[i], vp[i]);
        // The current and both derivatives enter the sum, so the table and the exact model are
        // each timed for all three results.
        acc += c.current + c.dVp + c.dVg;
        i = (i + 1) & (kArgs - 1);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}
void BM_TriodeExact(benchmark::State& state) {
    static const std::vector<double> vg = arguments(-8.0, 0.5);
    static const std::vector<double> vp = arguments(50.0, 400.0);
    double acc = 0.0;
    int i = 0;
    for (auto _ : state) {
        // Set 0 here has to match the set index passed to plateCurrent in BM_TriodeTable, or the
        // two figures would describe different curves.
        const ov::TriodeCurrent c = ov::triodePlateCurrentExact(ov::kTriodeSets[0], vg[i], vp[i]);
        acc += c.current + c.dVp + c.dVg;
        i = (i + 1) & (kArgs - 1);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}

// Benchmarks run in the order they are registered, so each table's figure prints next to its
// reference.
BENCHMARK(BM_TanhTable);
BENCHMARK(BM_TanhLibm);
BENCHMARK(BM_LogCoshTable);
BENCHMARK(BM_LogCoshLibm);
BENCHMARK(BM_LogCoshShaperTable);
BENCHMARK(BM_SinhCoshTable);
BENCHMARK(BM_SinhCoshLibm);
BENCHMARK(BM_ExpTable);
BENCHMARK(BM_ExpLibm);
BENCHMARK(BM_TriodeTable);
BENCHMARK(BM_TriodeExact);

}  // namespace

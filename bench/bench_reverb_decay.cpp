// Not a timing: the reverb's decay measured against its settings, reported as counters. Tank
// only (wet, no early field, no pre-delay), damping 0, tone 0.
//   BM_ReverbMidDecay (algorithm, rate, decay in tenths of a second): RT60 in the octave around
//     1 kHz and its error against decaySeconds, in percent.
//   BM_ReverbBandDecay (algorithm, rate): bass decay 2 and treble decay 2.2 s x 0.25 at the 800 Hz
//     crossover: RT60 at 100 Hz and 6.4 kHz against 2 x and 0.25 x 2.2 s.
// One iteration each (a render of several seconds).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/reverb/reverb_engine.h"
#include "support/reverb_decay.h"

namespace {

struct Response {
    std::vector<float> l, r;
};

Response impulseResponse(const ov::ReverbSettings& s, double rate, double seconds) {
    auto engine = std::make_unique<ov::ReverbEngine>(rate, s);
    const auto n = static_cast<std::size_t>(rate * seconds);
    Response out{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const float x = i == 0 ? 1.0f : 0.0f;
        engine->processFrame(x, x, out.l[i], out.r[i]);
    }
    return out;
}

void BM_ReverbMidDecay(benchmark::State& state) {
    const auto algorithm = static_cast<int32_t>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    const double decay = static_cast<double>(state.range(2)) / 10.0;
    double rt = 0.0;
    for (auto _ : state) {
        const Response r = impulseResponse(ovtest::tankOnly(algorithm, decay), rate, 0.6 * decay + 0.8);
        rt = ovtest::bandDecaySeconds(r.l, r.r, 1000.0, rate);
    }
    state.counters["rt60_s"] = rt;
    state.counters["error_pct"] = (rt / decay - 1.0) * 100.0;
}
BENCHMARK(BM_ReverbMidDecay)
    ->ArgNames({"algorithm", "rate", "decay_ds"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {48000, 96000}, {10, 22, 60}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ReverbBandDecay(benchmark::State& state) {
    const auto algorithm = static_cast<int32_t>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    ov::ReverbSettings s = ovtest::tankOnly(algorithm, 2.2);
    s.bassDecay = 2.0;
    s.trebleDecay = 0.25;
    double low = 0.0, high = 0.0;
    for (auto _ : state) {
        const Response r = impulseResponse(s, rate, 3.6);
        low = ovtest::bandDecaySeconds(r.l, r.r, 100.0, rate);
        high = ovtest::bandDecaySeconds(r.l, r.r, 6400.0, rate);
    }
    state.counters["low_rt60_s"] = low;
    state.counters["low_error_pct"] = (low / (2.0 * 2.2) - 1.0) * 100.0;
    state.counters["high_rt60_s"] = high;
    state.counters["high_error_pct"] = (high / (0.25 * 2.2) - 1.0) * 100.0;
}
BENCHMARK(BM_ReverbBandDecay)
    ->ArgNames({"algorithm", "rate"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {48000, 96000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The effect meters: the per-sample work of a full chain's metering (twelve boundary taps and
// the clock, closing a period every 800 samples, as every entry does it; time per iteration =
// ns per sample), one period's close alone (ballistics, 1792 scope codes, publishing), and one
// whole frame read through ov_fx_meters with the EQ's spectrum and the cabinet's response.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "fx/fx_meters.h"
#include "ov_api.h"

namespace {

constexpr int32_t kShipped[11] = {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9};

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

// Argument 0: mono taps; 1: stereo taps.
void BM_MeterTapsAndTick(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    auto m = std::make_unique<ov::FxMeters>();
    m->prepare(48000.0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        const float v = x[i++ & 4095];
        for (int32_t b = 0; b < ov::FxMeters::kBoundaries; ++b) {
            if (stereo) m->tapStereo(b, v, -v);
            else m->tapMono(b, v);
        }
        if (m->tick(true)) m->capture(kShipped, 0u);
    }
    benchmark::DoNotOptimize(m->generation);
}
BENCHMARK(BM_MeterTapsAndTick)->ArgName("stereo")->Arg(0)->Arg(1);

void BM_MeterPeriodCapture(benchmark::State& state) {
    auto m = std::make_unique<ov::FxMeters>();
    m->prepare(48000.0);
    for (auto _ : state) {
        m->tapStereo(3, 0.5f, -0.25f);
        m->capture(kShipped, 0u);
    }
    benchmark::DoNotOptimize(m->generation);
}
BENCHMARK(BM_MeterPeriodCapture)->Unit(benchmark::kMicrosecond);

void BM_FxMetersFrameRead(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    auto& engine = *reinterpret_cast<ov::Engine*>(e);
    ov_set_param(e, engine.findParam("ext_route"), 2.0f);
    ov_set_param(e, engine.findParam("eq_on"), 1.0f);
    const std::vector<float> x = signal();
    std::vector<float> out(x.size());
    ov_render_io(e, x.data(), out.data(), static_cast<int32_t>(x.size()));
    std::vector<float> frame(static_cast<std::size_t>(ov_fx_meters_size()));
    for (auto _ : state) benchmark::DoNotOptimize(ov_fx_meters(e, frame.data(), static_cast<int32_t>(frame.size())));
    if (frame[1006 + 10] <= -100.0f) state.SkipWithError("the spectrum did not run");
    ov_destroy(e);
}
BENCHMARK(BM_FxMetersFrameRead)->Unit(benchmark::kMicrosecond);

}  // namespace

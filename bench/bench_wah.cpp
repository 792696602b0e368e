// The wah at 48 kHz. BM_WahModel: the chain's mono slot step (input gain, follower, filter,
// level and mix) per sample in ENV mode, so the sweep moves all the time, for every model (the
// "SYN" models at their filter's cost). Time per iteration = ns per sample.
// BM_WahPeak (counters): for "WAH VOX", "WAH MU-TRON" and "WAH MORLEY" at pedal 0, 0.5 and 1,
// the peak of the measured response (impulse response, scanned in 10-cent steps and refined to
// 0.25 cent) against the corner the wah reports (peakHz), and the error in cents.
// BM_WahFollower (counters): the slow envelope's time to 63 % on a step up and to 37 % on a step
// down, against the attack and release settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/wah/wah.h"
#include "fx/wah_fixture.h"

namespace {

constexpr double kRate = 48000.0;

std::unique_ptr<ov::Wah> makeWah(int32_t model, int32_t mode, float pedal, float attackMs = 8.0f,
                                 float releaseMs = 160.0f) {
    ov::WahSettings s = fxtest::wahSettings(model, mode, pedal, 0.6f);
    s.attackMs = attackMs;
    s.releaseMs = releaseMs;
    auto w = std::make_unique<ov::Wah>();
    w->prepare(kRate);
    w->setSettings(s);
    w->reset();
    return w;
}

void BM_WahModel(benchmark::State& state) {
    auto w = makeWah(static_cast<int32_t>(state.range(0)), ov::Wah::kEnv, 0.3f);
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(0.031 * i) * (0.5 + 0.5 * std::sin(0.0015 * i)));
    std::size_t i = 0;
    for (auto _ : state) {
        const float in = x[i++ & 4095];
        const float g = w->stepInputGain();
        w->follow(std::fabs(in * g));
        const float y = w->process(0, in * g);
        benchmark::DoNotOptimize(y * w->outputGain() * w->mix() + (1.0f - w->mix()) * in);
    }
}
BENCHMARK(BM_WahModel)->ArgName("model")->DenseRange(0, 16);

double magnitudeAt(const std::vector<double>& h, double hz) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    std::complex<double> z = 1.0, sum = 0.0;
    for (double v : h) {
        sum += v * z;
        z *= step;
    }
    return std::abs(sum);
}

void BM_WahPeak(benchmark::State& state) {
    const auto model = static_cast<int32_t>(state.range(0));
    const float pedal = static_cast<float>(state.range(1)) / 2.0f;
    double reported = 0.0, measured = 0.0;
    for (auto _ : state) {
        auto w = makeWah(model, ov::Wah::kManual, pedal);
        reported = w->peakHz();
        std::vector<double> h(16384);
        for (std::size_t i = 0; i < h.size(); ++i) {
            w->follow(0.0f);
            h[i] = w->process(0, i == 0 ? 1e-3f : 0.0f) * 1e3;
        }
        double best = 0.0, bestMag = -1.0;
        for (double cents = -2400.0; cents <= 2400.0; cents += 10.0) {
            const double hz = reported * std::exp2(cents / 1200.0);
            const double m = magnitudeAt(h, hz);
            if (m > bestMag) bestMag = m, best = cents;
        }
        const double centre = best;
        for (double cents = centre - 10.0; cents <= centre + 10.0; cents += 0.25) {
            const double m = magnitudeAt(h, reported * std::exp2(cents / 1200.0));
            if (m > bestMag) bestMag = m, best = cents;
        }
        measured = reported * std::exp2(best / 1200.0);
    }
    state.counters["reportedHz"] = reported;
    state.counters["measuredHz"] = measured;
    state.counters["errorCents"] = 1200.0 * std::log2(reported / measured);
}
BENCHMARK(BM_WahPeak)->ArgNames({"model", "pedalx2"})->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(1);

void BM_WahFollower(benchmark::State& state) {
    const auto attackMs = static_cast<float>(state.range(0));
    const auto releaseMs = static_cast<float>(state.range(1));
    double riseMs = 0.0, fallMs = 0.0;
    for (auto _ : state) {
        auto w = makeWah(0, ov::Wah::kEnv, 0.5f, attackMs, releaseMs);
        int32_t n = 0;
        while (w->envelope() < 1.0f - std::exp(-1.0f) && n < 1000000) w->follow(1.0f), ++n;
        riseMs = n * 1000.0 / kRate;
        for (int32_t k = 0; k < static_cast<int32_t>(kRate * attackMs * 0.02); ++k) w->follow(1.0f);
        n = 0;
        while (w->envelope() > std::exp(-1.0f) && n < 1000000) w->follow(0.0f), ++n;
        fallMs = n * 1000.0 / kRate;
    }
    state.counters["attackMs"] = attackMs;
    state.counters["riseMs"] = riseMs;
    state.counters["releaseMs"] = releaseMs;
    state.counters["fallMs"] = fallMs;
}
BENCHMARK(BM_WahFollower)->ArgNames({"attack", "release"})->Args({8, 160})->Args({1, 10})->Args({100, 1000})->Iterations(1);

}  // namespace

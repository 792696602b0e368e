// Tuning texts: an AnaMark file as tuning tools write one and a text at the
// 1 MiB limit, read by ov::loadTun; a 1024-degree Scala scale and a text at
// the limit, parsed and resolved by ov::loadScala. Both run on the message
// thread inside a temporary engine (the tuning-file load); these are their
// costs before the engine's creation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tuning/anamark_tun.h"
#include "tuning/scala_text.h"
#include "tuning/scala_tuning.h"

namespace {

std::string cents(double c) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", c);
    return text;
}

// Header, information, all 128 keys of [Tuning] and of [Exact Tuning] in a
// 19-tone division, about 6 KB.
std::string typicalTun() {
    std::string t = "; written by a tuning tool\n[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n"
                    "\n[Info]\n"
                    "Name = \"19-tone equal\"\nID = \"19edo\"\nFilename = \"19edo.tun\"\n\n[Tuning]\n";
    for (int k = 0; k < 128; ++k) t += "note " + std::to_string(k) + "=" + std::to_string(k * 1200 / 19) + "\n";
    t += "\n[Exact Tuning]\nBaseFreq= 8.1757989156437\n";
    for (int k = 0; k < 128; ++k) t.append("note ").append(std::to_string(k)).append("= ").append(cents(k * 1200.0 / 19.0)).append("\n");
    t += "\n[Scale End]\n";
    return t;
}

// The typical file's [Exact Tuning] lines repeated up to exactly 1 MiB: every
// key is set many times over.
std::string megabyteTun() {
    std::string t = "[Exact Tuning]\nBaseFreq = 8.1757989156437\n";
    for (int k = 0;; k = (k + 1) % 128) {
        const std::string line = "note " + std::to_string(k) + " = " + cents(k * 1200.0 / 19.0) + "\n";
        if (t.size() + line.size() > ov::kMaxTuningTextBytes) break;
        t += line;
    }
    t.append(ov::kMaxTuningTextBytes - t.size() - 1, ';');
    t += "\n";
    return t;
}

std::string scale(int degrees) {
    const std::string count = std::to_string(degrees);
    std::string s = "! bench.scl\n!\n";
    s.append(count).append("-degree scale\n ").append(count).append("\n!\n");
    for (int d = 1; d < degrees; ++d) s.append(" ").append(cents(d * 1200.0 / degrees)).append("\n");
    s += " 2/1\n";
    return s;
}

// Comment lines ahead of a 1024-degree scale, to exactly 1 MiB.
std::string megabyteScale() {
    const std::string body = scale(1024);
    std::string s;
    const std::string comment = "! " + std::string(77, '-') + "\n";
    while (s.size() + comment.size() + body.size() <= ov::kMaxTuningTextBytes) s += comment;
    s.append(ov::kMaxTuningTextBytes - s.size() - body.size() - 1, '!');
    s += "\n" + body;
    return s;
}

void runTun(benchmark::State& state, const std::string& text) {
    ov::NoteFrequencyTable table;
    ov::TuningResult result;
    for (auto _ : state) {
        const bool ok = ov::loadTun(text.c_str(), &table, &result);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError(result.message);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void runScala(benchmark::State& state, const std::string& text) {
    ov::NoteFrequencyTable table;
    ov::TuningResult result;
    for (auto _ : state) {
        const bool ok = ov::loadScala(text.data(), text.size(), nullptr, 0, &table, &result);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError(result.message);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["degrees"] = result.degrees;
}

void BM_LoadTunTypical(benchmark::State& state) { runTun(state, typicalTun()); }
void BM_LoadTunMegabyte(benchmark::State& state) { runTun(state, megabyteTun()); }
void BM_LoadScala1024Degrees(benchmark::State& state) { runScala(state, scale(1024)); }
void BM_LoadScalaMegabyte(benchmark::State& state) { runScala(state, megabyteScale()); }

}  // namespace

BENCHMARK(BM_LoadTunTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTunMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScala1024Degrees)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadScalaMegabyte)->Unit(benchmark::kMillisecond);

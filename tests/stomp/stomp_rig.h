#pragma once
// A prepared pedal and the signals the pedal tests feed it: a settings record as the pull would
// hand it over, renders, and single-tone and delay readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/stomp/stomp.h"
#include "support/tone_level.h"

namespace stomptest {

inline constexpr double kRate = 48000.0;
inline constexpr int32_t kCircuits[] = {ov::StompSettings::kScream, ov::StompSettings::kMuff,
                                        ov::StompSettings::kRat,    ov::StompSettings::kOpMuff,
                                        ov::StompSettings::kKlon,   ov::StompSettings::kFace};

inline const char* circuitName(int32_t c) {
    static const char* const kNames[] = {"SCREAM", "MUFF", "RAT", "OPMUFF", "KLON", "FACE"};
    return c >= 0 && c < 6 ? kNames[c] : "?";
}

inline ov::StompSettings record(int32_t circuit, float drive = 1.0f, float tone = 0.5f, int32_t variant = 1) {
    ov::StompSettings s;
    s.off = false;
    s.circuit = circuit;
    s.circuitModel = circuit;
    s.variant = variant;
    s.drive = drive;
    s.tone = tone;
    s.mix = 1.0f;
    return s;
}

inline std::unique_ptr<ov::Stomp> pedal(const ov::StompSettings& s, double rate = kRate) {
    auto p = std::make_unique<ov::Stomp>();
    p->prepare(rate);
    p->setSettings(s);
    return p;
}

// A pedal whose controls already sit on their targets (a fresh pedal's first prime starts them
// from the constructed values; a later one snaps them), so measurements see no glide.
inline std::unique_ptr<ov::Stomp> settledPedal(ov::StompSettings s, double rate = kRate) {
    auto p = pedal(s, rate);
    p->process(0.0f);
    ++s.primeClears;
    p->setSettings(s);
    return p;
}

inline std::vector<float> run(ov::Stomp& p, const std::vector<float>& x) {
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = p.process(x[i]);
    return y;
}

inline std::vector<float> sine(double hz, double amplitude, size_t n, double rate = kRate) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz / rate * static_cast<double>(i)));
    return x;
}

// Uniform noise in [-a, a] from a fixed seed.
inline std::vector<float> noise(size_t n, double amplitude, uint32_t seed = 1) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (2.0 * (seed >> 8) / 16777216.0 - 1.0));
    }
    return x;
}

// Amplitude of the tone at hz in y[first, first + count) (Goertzel).
inline double level(const std::vector<float>& y, size_t first, size_t count, double hz, double rate = kRate) {
    return ovtest::toneLevel(y, first, count, hz, rate);
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Delay of y against x in samples: the peak of their cross-correlation over 0..maxLag, refined
// by a parabola through the peak and its neighbours.
inline double delayOf(const std::vector<float>& x, const std::vector<float>& y, int32_t maxLag, size_t from) {
    std::vector<double> c(static_cast<size_t>(maxLag) + 1);
    int32_t best = 0;
    for (int32_t d = 0; d <= maxLag; ++d) {
        double acc = 0.0;
        for (size_t i = from; i < y.size(); ++i) acc += static_cast<double>(y[i]) * x[i - static_cast<size_t>(d)];
        c[static_cast<size_t>(d)] = acc;
        if (acc > c[static_cast<size_t>(best)]) best = d;
    }
    if (best == 0 || best == maxLag) return best;
    const double a = c[static_cast<size_t>(best) - 1], b = c[static_cast<size_t>(best)], e = c[static_cast<size_t>(best) + 1];
    return best + 0.5 * (a - e) / (a - 2.0 * b + e);
}

}  // namespace stomptest

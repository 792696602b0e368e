// A voice as built plays a short phrase through its tick at 96 kHz (the internal rate of a
// 48 kHz host): every note is finite and audible at its pitch (the fundamental measured from
// the output), and after the envelopes are released the voice falls silent and idle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "matrix_rig.h"

namespace voice_phrase_test {

namespace {

constexpr double kRate = 96000.0;

// Fundamental frequency by the autocorrelation's strongest peak between 60 Hz and 2 kHz,
// refined by a parabola through the peak and its neighbours.
double fundamentalHz(const std::vector<float>& x, size_t first, size_t count) {
    const int minLag = static_cast<int>(kRate / 2000.0);
    const int maxLag = static_cast<int>(kRate / 60.0);
    std::vector<double> r(static_cast<size_t>(maxLag) + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double acc = 0.0;
        for (size_t i = first; i + static_cast<size_t>(lag) < first + count; ++i) acc += x[i] * x[i + static_cast<size_t>(lag)];
        r[static_cast<size_t>(lag)] = acc / static_cast<double>(count - static_cast<size_t>(lag));
    }
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        if (r[static_cast<size_t>(lag)] > r[static_cast<size_t>(best)]) best = lag;
    }
    const double a = r[static_cast<size_t>(best) - 1], b = r[static_cast<size_t>(best)], c = r[static_cast<size_t>(best) + 1];
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return kRate / (best + shift);
}

double rms(const std::vector<float>& x, size_t first, size_t count) {
    double acc = 0.0;
    for (size_t i = first; i < first + count; ++i) acc += static_cast<double>(x[i]) * x[i];
    return std::sqrt(acc / static_cast<double>(count));
}

TEST(VoicePhrase, NotesSoundAtTheirPitchAndFallSilentAfterRelease) {
    matrixtest::Rig rig(kRate);
    ov::Voice& v = rig.v();
    struct Note {
        int32_t key;
        double hz;
    };
    const Note phrase[] = {{57, 220.0}, {64, 329.6275569}, {69, 440.0}, {45, 110.0}};
    const size_t noteLength = static_cast<size_t>(0.25 * kRate);
    const size_t window = static_cast<size_t>(0.1 * kRate);
    uint64_t stamp = 1;
    for (const Note& n : phrase) {
        v.noteOn(n.key, 0.9f, 0.0, stamp++);
        std::vector<float> out(noteLength);
        for (float& s : out) s = v.tick();
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << n.key << " at " << i;
        const size_t first = noteLength - window;
        EXPECT_NEAR(fundamentalHz(out, first, window), n.hz, n.hz * 0.003) << n.key;
        EXPECT_GT(rms(out, first, window), 0.05) << n.key;
        EXPECT_LT(rms(out, first, window), 4.0) << n.key;
    }

    for (int e = 0; e < 3; ++e) v.envelope(e).noteOff();
    std::vector<float> tail(static_cast<size_t>(1.0 * kRate));
    for (float& s : tail) s = v.tick();
    for (size_t i = 0; i < tail.size(); ++i) ASSERT_TRUE(std::isfinite(tail[i])) << i;
    EXPECT_GT(rms(tail, 0, window), 0.01);  // the release is heard before the silence
    EXPECT_EQ(rms(tail, tail.size() - window, window), 0.0);  // Env 1 idle: exact silence
    EXPECT_EQ(v.envelope(0).stage(), ov::Adsr::kIdle);
}

}  // namespace

}  // namespace voice_phrase_test

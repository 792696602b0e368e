// The tape delay measured from its output: where repeats land and what they sound like in each
// mode, the transport's pitch wobble and tape response, the loop's saturation, ducking, the
// time glide and spread, state changes (mode, off, reset), clamps, NaN bursts and the meter
// readings. Impulses, held sines and sweeps at 48 kHz, as on a bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/tone_measure.h"
#include "fx/tape_delay.h"
#include "tape_settings_fixture.h"

namespace tape_delay_test {

namespace {

using ov::TapeDelay;
using ov::TapeSettings;

constexpr double kRate = 48000.0;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A prepared delay (the lines are large: kept on the heap).
std::unique_ptr<TapeDelay> makeDelay(const TapeSettings& s, double rate = kRate) {
    auto d = std::make_unique<TapeDelay>();
    d->prepare(rate);
    d->setSettings(s);
    return d;
}

// A clean setting for a mode: no wow, flutter, feedback, ping-pong, spread or ducking.
TapeSettings clean(int32_t mode, float timeMs = 100.0f) {
    TapeSettings s = fxtest::tapeDefaults();
    s.mode = mode;
    s.timeMs = timeMs;
    s.feedback = 0.0f;
    s.wow = s.flutter = s.pingpong = 0.0f;
    return s;
}

// The wet signal of the mono path the chain takes for the mode.
std::vector<float> renderMono(TapeDelay& d, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = d.tapeCharacter() ? d.processTapeMono(in[i]) : d.processCleanMono(in[i]);
    return out;
}

struct Stereo {
    std::vector<float> l, r;
};

Stereo renderStereo(TapeDelay& d, const std::vector<float>& inL, const std::vector<float>& inR) {
    Stereo out{inL, inR};
    for (size_t i = 0; i < inL.size(); ++i) d.processStereo(out.l[i], out.r[i]);
    return out;
}

std::vector<float> impulse(size_t n, size_t at = 0) {
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Indices of the samples whose magnitude exceeds the threshold.
std::vector<size_t> hits(const std::vector<float>& x, float threshold) {
    std::vector<size_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) at.push_back(i);
    return at;
}

float peak(const std::vector<float>& x, size_t first, size_t last) {
    float p = 0.0f;
    for (size_t i = first; i < last; ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

// Instantaneous frequencies (Hz) from the rising zero crossings of x[first, last), linearly
// interpolated; one value per period, at the period's end.
std::vector<double> crossingFrequencies(const std::vector<float>& x, size_t first, size_t last) {
    std::vector<double> f;
    double previous = -1.0;
    for (size_t i = first + 1; i < last; ++i) {
        if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
        const double at = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
        if (previous >= 0.0) f.push_back(kRate / (at - previous));
        previous = at;
    }
    return f;
}

TEST(TapeDelay, LinesAndDiffusersAreSizedAtPrepare) {
    struct Row {
        double rate;
        int32_t mainLength, longLength;
        int32_t left[4], right[4];  // diffuser stages: nearest primes of the rounded lengths
    };
    const Row rows[] = {
        // 48 kHz: 206.4 -> 206 -> 211 (211 is 5 away, 199 is 7), 379 is prime, 628.8 -> 629 -> 631,
        // 1041.6 -> 1042 -> 1039; right head x 1.07: 221 -> 223, 406 -> 409, 673, 1115 -> 1117.
        {48000.0, 72256, 247504, {211, 379, 631, 1039}, {223, 409, 673, 1117}},
        {96000.0, 144256, 494752, {409, 757, 1259, 2083}, {443, 811, 1361, 2237}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        auto d = makeDelay(fxtest::tapeDefaults(), row.rate);
        EXPECT_EQ(TapeDelay::mainLineLength(row.rate), row.mainLength);
        EXPECT_EQ(TapeDelay::longLineLength(row.rate), row.longLength);
        int32_t total[2] = {};
        for (int32_t side = 0; side < 2; ++side) {
            const ov::TapeHead& h = d->head(side);
            EXPECT_EQ(h.mainLength(), row.mainLength);
            EXPECT_EQ(h.longLength(), row.longLength);
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t expected = side == 0 ? row.left[k] : row.right[k];
                EXPECT_EQ(h.diffuserStage(k), expected) << "side " << side << " stage " << k;
                total[side] += expected;
            }
            EXPECT_EQ(h.diffuserLength(), total[side]);
            // The main line is the long one's newest samples: one ring holds both.
            EXPECT_EQ(h.bytes(), static_cast<size_t>(row.longLength + total[side]) * sizeof(float));
        }
    }
    // Ties go to the larger prime; below 3 the length is 2.
    EXPECT_EQ(ov::TapeHead::nearestPrime(9), 11);
    EXPECT_EQ(ov::TapeHead::nearestPrime(15), 17);
    EXPECT_EQ(ov::TapeHead::nearestPrime(1), 2);
    EXPECT_EQ(ov::TapeHead::diffuserStageLength(0.01, 1.0, 48000.0), 2);
}


// One impulse through each mode without feedback, 100 ms (4800 samples): where the repeats land
// and how much of the impulse each keeps. Lagrange reads at whole delays are exact, so a clean
// repeat is the impulse itself.
TEST(TapeDelay, EachModeRepeatsAnImpulseWhereItsLawPutsIt) {
    struct Row {
        const char* name;
        int32_t mode;
        float speed, wow, flutter;
        std::vector<size_t> at;  // every sample above 1e-6, in order
        std::vector<float> level;  // their values (empty: only the first position is checked)
    };
    const auto ladder = [](int n, float dbPerTap) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back(std::pow(10.0f, dbPerTap * static_cast<float>(i) / 20.0f));
        return v;
    };
    const Row rows[] = {
        {"DIGITAL at 7.5 ips: unfiltered", 1, 7.5f, 0.0f, 0.0f, {4800}, {1.0f}},
        {"MULTI wow 0: two taps, half and full time", 3, 7.5f, 0.0f, 0.0f, {2400, 4800}, {1.0f, 1.0f}},
        {"MULTI wow 1: eight evenly spaced taps", 3, 7.5f, 1.0f, 0.0f,
         {600, 1200, 1800, 2400, 3000, 3600, 4200, 4800}, ladder(8, 0.0f)},
        {"MULTI flutter 1: -12 dB a tap", 3, 7.5f, 0.5f, 1.0f, {960, 1920, 2880, 3840, 4800}, ladder(5, -12.0f)},
        // 15 ips: J = 1/2, two taps at 1 / 1.5 and 1.5 / 1.5 of the time.
        {"MULTI at 15 ips: spacing 2^-b", 3, 15.0f, 0.0f, 0.0f, {3200, 4800}, {1.0f, 1.0f}},
        {"TAPE: the repeat starts at the time, through bump and high cut", 0, 7.5f, 0.0f, 0.0f, {4800}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TapeSettings s = clean(row.mode);
        s.speed = row.speed;
        s.wow = row.wow;
        s.flutter = row.flutter;
        auto d = makeDelay(s);
        const std::vector<float> out = renderMono(*d, impulse(6000));
        const std::vector<size_t> at = hits(out, 1e-6f);
        if (row.level.empty()) {
            ASSERT_FALSE(at.empty());
            EXPECT_EQ(at.front(), row.at.front());
            EXPECT_LT(out[at.front()], 0.9f);  // filtered, not the bare impulse
            continue;
        }
        ASSERT_EQ(at, row.at);
        for (size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(out[at[k]], row.level[k], 1e-6f) << "repeat " << k;
    }
}

// DIGITAL's tone control on the repeats: low-pass below 7.5 ips, high-pass above, neither at 7.5.
TEST(TapeDelay, DigitalToneFollowsTheSpeed) {
    struct Row {
        float speed;
        double hz;
        double expectedDb;  // gain of the repeat at hz
        double tolerance;
    };
    // 3.75 ips: low-pass at 1 kHz; 15 ips: high-pass at 1 kHz (one-pole corners, -3 dB).
    const Row rows[] = {{3.75f, 1000.0, -3.01, 0.1}, {3.75f, 200.0, -0.17, 0.1}, {7.5f, 5000.0, 0.0, 0.01},
                        {7.5f, 60.0, 0.0, 0.01},     {15.0f, 1000.0, -3.01, 0.1}, {15.0f, 5000.0, -0.17, 0.1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " ips, " << row.hz << " Hz");
        TapeSettings s = clean(1, 20.0f);
        s.speed = row.speed;
        auto d = makeDelay(s);
        const std::vector<float> in = tone::sine(48000, row.hz / kRate, 0.5);
        const std::vector<float> out = renderMono(*d, in);
        const auto cycles = static_cast<size_t>(std::floor(0.5 * row.hz));
        const auto count = static_cast<size_t>(std::lround(static_cast<double>(cycles) * kRate / row.hz));
        const double gain = tone::measure(out, 24000, count, row.hz / kRate).amplitude / 0.5;
        EXPECT_NEAR(tone::db(gain), row.expectedDb, row.tolerance);
    }
}

// TAPE's transport: wow 1 gives about 0.3 % and flutter 1 about 0.15 % peak pitch deviation of a
// held 250 Hz sine (wet only). A low tone keeps the zero-crossing reading honest: at a few
// samples per period its linear interpolation error drifts with the sub-sample phase, which the
// wobble moves, and reads as extra deviation (about 8 % more at 1 kHz).
TEST(TapeDelay, WowAndFlutterBendAHeldSineByTheirDepth) {
    struct Row {
        float wow, flutter;
        double peakPercent;
    };
    for (const Row& row : {Row{1.0f, 0.0f, 0.3}, Row{0.0f, 1.0f, 0.15}}) {
        SCOPED_TRACE(testing::Message() << "wow " << row.wow << " flutter " << row.flutter);
        TapeSettings s = clean(0, 100.0f);
        s.wow = row.wow;
        s.flutter = row.flutter;
        s.drive = 0.25f;  // the record head stays linear
        auto d = makeDelay(s);
        const std::vector<float> out = renderMono(*d, tone::sine(3 * 48000, 250.0 / kRate, 0.2));
        const std::vector<double> f = crossingFrequencies(out, 24000, out.size());
        double deviation = 0.0;
        for (double hz : f) deviation = std::max(deviation, std::fabs(hz / 250.0 - 1.0) * 100.0);
        EXPECT_NEAR(deviation, row.peakPercent, 0.05 * row.peakPercent);
    }
}

// TAPE's playback response: +4.5 dB of head bump at 38.1 Hz x speed / 7.5 (no lower than 20 Hz)
// and the high cut's -3 dB at 8000 Hz x speed / 7.5, both against the response between them.
// The record head's anti-aliasing averages each pair of samples, which adds its own
// cos(pi f / rate) at the top (-0.3 dB at 4 kHz, -1.25 dB at 8 kHz, -6 dB at 16 kHz).
TEST(TapeDelay, HeadBumpAndHighCutMoveWithTheSpeed) {
    struct Row {
        float speed;
        double bumpHz, cutHz;
    };
    const Row rows[] = {{3.75f, 20.0, 4000.0}, {7.5f, 38.1, 8000.0}, {15.0f, 76.2, 16000.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.speed << " ips");
        TapeSettings s = clean(0, 20.0f);
        s.speed = row.speed;
        auto gainDb = [&](double hz) {
            auto d = makeDelay(s);
            const std::vector<float> out = renderMono(*d, tone::sine(72000, hz / kRate, 0.01));
            const auto cycles = static_cast<size_t>(std::floor(hz));  // one second's whole cycles
            const auto count = static_cast<size_t>(std::lround(static_cast<double>(cycles) * kRate / hz));
            return tone::db(tone::measure(out, 24000, count, hz / kRate).amplitude / 0.01);
        };
        const double reference = gainDb(std::sqrt(row.bumpHz * row.cutHz));
        EXPECT_NEAR(gainDb(row.bumpHz) - reference, 4.5, 0.3);
        const double recordHead = tone::db(std::cos(std::numbers::pi * row.cutHz / kRate));
        EXPECT_NEAR(gainDb(row.cutHz) - reference, -3.01 + recordHead, 0.2);
    }
}

// With the diffuser on, the repeat spreads over the allpasses but its energy centroid stays at
// the delay time (the read is shortened by the diffuser's length).
TEST(TapeDelay, DiffusedRepeatKeepsItsTime) {
    TapeSettings s = clean(1, 250.0f);
    s.diffusion = 1.0f;
    s.diffusionGain = 0.72f;
    auto d = makeDelay(s);
    const std::vector<float> out = renderMono(*d, impulse(96000));
    double energy = 0.0, moment = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        energy += static_cast<double>(out[i]) * out[i];
        moment += static_cast<double>(i) * out[i] * out[i];
    }
    EXPECT_NEAR(energy, 1.0, 0.01);  // allpasses keep the energy
    EXPECT_NEAR(moment / energy / kRate * 1000.0, 250.0, 1.0);
    EXPECT_LT(peak(out, 0, out.size()), 0.9f);  // and it is spread
}

// TAPE at the highest feedback and drive: the loop's small-signal gain is far above 1, so it
// runs into the record head and stays at a steady level instead of growing.
TEST(TapeDelay, TapeLoopSaturatesInsteadOfGrowing) {
    TapeSettings s = fxtest::tapeDefaults();
    s.feedback = 0.92f;
    s.drive = 6.0f;
    auto d = makeDelay(s);
    std::vector<float> in = tone::sine(10 * 48000, 220.0 / kRate, 0.5);
    std::fill(in.begin() + 24000, in.end(), 0.0f);  // half a second of input, then silence
    const std::vector<float> out = renderMono(*d, in);
    std::vector<float> perSecond;
    for (size_t k = 0; k < 10; ++k) perSecond.push_back(peak(out, k * 48000, (k + 1) * 48000));
    for (float p : perSecond) EXPECT_LT(p, 3.0f);  // record head +-1.6, bump +4.5 dB at most
    EXPECT_GT(perSecond[9], 0.5f);                  // still circulating
    EXPECT_NEAR(perSecond[9], perSecond[5], 0.1f * perSecond[5]);
}

// Ducking: at duck 1, a dry signal 6 dB above the threshold (a hair more, so the envelope reaches
// it) shuts the wet return completely; the dry half of the mix is untouched, and below the
// threshold nothing is ducked.
TEST(TapeDelay, DuckerClosesTheWetReturnAndNeverTheDry) {
    const float threshold = std::pow(10.0f, -24.0f / 20.0f);
    for (const bool loudEnough : {true, false}) {
        SCOPED_TRACE(loudEnough ? "6 dB above the threshold" : "below the threshold");
        TapeSettings s = clean(1, 50.0f);
        s.feedback = 0.5f;
        s.mix = 0.5f;
        s.duck = 1.0f;
        auto d = makeDelay(s);
        const float level = loudEnough ? 2.01f * threshold : 0.9f * threshold;
        std::vector<float> in(48000);
        for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 40) % 2 == 0 ? level : -level;  // 600 Hz square
        const Stereo out = renderStereo(*d, in, in);
        size_t differing = 0;
        for (size_t i = 36000; i < in.size(); ++i) {
            const float dryHalf = 0.5f * in[i];
            if (loudEnough) {
                ASSERT_EQ(out.l[i], dryHalf) << i;
                ASSERT_EQ(out.r[i], dryHalf) << i;
            } else if (out.l[i] != dryHalf) {
                ++differing;
            }
        }
        if (!loudEnough) {
            EXPECT_GT(differing, 10000u);
        }
        // The mono path's gain, as the chain applies it, from a fresh ducker.
        auto mono = makeDelay(s);
        float g = 1.0f;
        for (float x : in) g = mono->duckGain(x, x);
        EXPECT_EQ(g, loudEnough ? 0.0f : 1.0f);
    }
}

// Time: a synced time jumps on its first sample, then glides 0.0002 of the way per sample; a
// free time is taken at once; the right head's time is (1 + spread) x the left's, 20..1500 ms.
TEST(TapeDelay, SyncedTimeGlidesFreeTimeJumpsAndSpreadScalesTheRightHead) {
    TapeSettings s = clean(1, 300.0f);
    s.sync = true;
    s.syncedTimeMs = 500.0;
    auto d = makeDelay(s);
    d->processCleanMono(0.0f);
    EXPECT_EQ(d->glidedTimeMs(), 500.0);
    s.syncedTimeMs = 250.0;  // a tempo change
    d->setSettings(s);
    d->processCleanMono(0.0f);
    EXPECT_NEAR(d->glidedTimeMs(), 499.95, 1e-9);
    for (int i = 1; i < 10000; ++i) d->processCleanMono(0.0f);
    EXPECT_NEAR(d->glidedTimeMs(), 250.0 + 250.0 * std::pow(0.9998, 10000), 1e-6);
    // Switched off and on again: the next synced time jumps.
    ++s.clearRequests;
    d->setSettings(s);
    d->processCleanMono(0.0f);
    EXPECT_EQ(d->glidedTimeMs(), 250.0);
    s.sync = false;
    d->setSettings(s);
    d->processCleanMono(0.0f);
    EXPECT_EQ(d->glidedTimeMs(), 300.0);

    struct Row {
        float timeMs, spread;
        double rightMs;
    };
    for (const Row& row : {Row{300.0f, -0.5f, 150.0}, Row{30.0f, -0.5f, 20.0}, Row{1200.0f, 0.5f, 1500.0}}) {
        TapeSettings t = clean(1, row.timeMs);
        t.spread = row.spread;
        auto e = makeDelay(t);
        e->processCleanMono(0.0f);
        EXPECT_EQ(e->rightTimeMs(), row.rightMs) << row.timeMs << " ms, spread " << row.spread;
    }
    // Heard in stereo: the right repeat comes after half the left's time.
    TapeSettings t = clean(1, 300.0f);
    t.spread = -0.5f;
    auto e = makeDelay(t);
    const Stereo out = renderStereo(*e, impulse(16000), impulse(16000));
    EXPECT_EQ(hits(out.l, 1e-6f), std::vector<size_t>{14400});
    EXPECT_EQ(hits(out.r, 1e-6f), std::vector<size_t>{7200});
}

// A mode change drops every filter and grain state but keeps what is on the tape; while off,
// the slot passes its input and nothing moves.
TEST(TapeDelay, ModeChangeKeepsTheLinesAndOffAdvancesNothing) {
    TapeSettings s = clean(2, 100.0f);
    s.speed = 15.0f;  // reverse rate 2: the anti-alias filter runs
    s.feedback = 0.5f;
    auto d = makeDelay(s);
    std::vector<float> noise(48000);
    uint32_t seed = 1;
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    renderMono(*d, noise);
    const ov::TapeHead& h = d->head(0);
    ASSERT_TRUE(h.grains[0].active || h.grains[1].active);
    ASSERT_NE(h.antiAlias.s, 0.0);
    ASSERT_NE(h.damping.s, 0.0);

    s.mode = 1;
    ++s.modeChanges;
    d->setSettings(s);
    EXPECT_FALSE(h.grains[0].active || h.grains[1].active);
    EXPECT_EQ(h.antiAlias.s, 0.0);
    EXPECT_EQ(h.damping.s, 0.0);
    EXPECT_EQ(h.grainCountdown, 0.0);
    // DIGITAL now reads what REVERSE wrote 100 ms ago.
    EXPECT_NE(d->processCleanMono(0.0f), 0.0f);

    // Off: the input passes, and the repeat of an impulse played before comes only after the
    // time of running samples.
    auto e = makeDelay(clean(1, 100.0f));
    std::vector<float> out;
    out.push_back(e->processCleanMono(1.0f));
    for (int i = 1; i < 1000; ++i) out.push_back(e->processCleanMono(0.0f));
    TapeSettings off = clean(1, 100.0f);
    off.bypassed = true;
    e->setSettings(off);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(e->processCleanMono(0.25f), 0.25f);
    e->setSettings(clean(1, 100.0f));
    for (int i = 1000; i < 6000; ++i) out.push_back(e->processCleanMono(0.0f));
    EXPECT_EQ(hits(out, 1e-6f), std::vector<size_t>{4800});
}

// Every mode, stereo and mono, with everything that moves switched on: a render from reset is
// bit-identical to the first render after prepare.
TEST(TapeDelay, RendersFromResetAreBitIdentical) {
    std::vector<float> inL(24000), inR(24000);
    uint32_t seed = 7;
    for (size_t i = 0; i < inL.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float n = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        inL[i] = i % 6000 < 2000 ? n : 0.0f;
        inR[i] = 0.5f * inL[i];
    }
    for (int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        TapeSettings s = fxtest::tapeDefaults();
        s.mode = mode;
        s.timeMs = 120.0f;
        s.sync = true;
        s.syncedTimeMs = 90.0;
        s.feedback = 0.7f;
        s.pingpong = 0.6f;
        s.spread = 0.3f;
        s.speed = 11.0f;
        s.drive = 3.0f;
        s.diffusion = 0.6f;
        s.diffusionGain = 0.432f;
        s.duck = 0.5f;
        s.mix = 0.8f;
        auto d = makeDelay(s);
        const Stereo first = renderStereo(*d, inL, inR);
        const std::vector<float> firstMono = renderMono(*d, inL);
        d->reset();
        const Stereo second = renderStereo(*d, inL, inR);
        const std::vector<float> secondMono = renderMono(*d, inL);
        EXPECT_EQ(std::memcmp(first.l.data(), second.l.data(), inL.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(first.r.data(), second.r.data(), inL.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(firstMono.data(), secondMono.data(), inL.size() * sizeof(float)), 0);
        EXPECT_GT(peak(first.r, 0, first.r.size()), 0.01f);
    }
}

// The chain hands the delay its frames in runs: a run must give, to the bit, what the frames
// one by one give, output and meter readings, in chunks of many sizes, where its reads all lie
// behind its writes (long times) and where they reach into them (a short time shortened by the
// diffuser), with the synced time gliding, the ducker and the mix at work, and in another mode.
TEST(TapeDelay, ARunOfFramesIsTheFramesOneByOne) {
    struct Row {
        const char* name;
        int32_t mode;
        float timeMs;
        float diffusion;
        bool sync;
    };
    const Row rows[] = {
        {"TAPE, 350 ms", 0, 350.0f, 0.0f, false},
        {"TAPE, 20 ms diffused", 0, 20.0f, 1.0f, false},
        {"TAPE, synced 30 ms diffused", 0, 120.0f, 0.8f, true},
        {"DIGITAL, 60 ms", 1, 60.0f, 0.0f, false},
    };
    const int32_t chunks[] = {1, 37, 256, 64, 65, 2, 130};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TapeSettings s = fxtest::tapeDefaults();
        s.mode = row.mode;
        s.timeMs = row.timeMs;
        s.sync = row.sync;
        s.syncedTimeMs = 30.0;
        s.feedback = 0.8f;
        s.pingpong = 0.6f;
        s.spread = 0.2f;
        s.drive = 3.0f;
        s.setDiffusion(row.diffusion);
        s.duck = 0.5f;
        s.mix = 0.8f;
        auto frames = makeDelay(s);
        auto runs = makeDelay(s);
        std::vector<float> l(24000), r(24000);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] = i % 3000 < 1500 ? 0.6f * std::sin(0.031f * static_cast<float>(i)) : 0.0f;
            r[i] = 0.7f * l[i] + (i % 3000 < 1500 ? 0.2f * std::sin(0.05f * static_cast<float>(i)) : 0.0f);
        }
        const std::vector<float> dry = l;
        std::vector<float> runL = l, runR = r;
        for (size_t at = 0, k = 0; at < l.size(); ++k) {
            if (at >= 6000 && row.sync) {
                s.syncedTimeMs = 200.0;  // the synced time glides from here
                frames->setSettings(s);
                runs->setSettings(s);
            }
            const size_t n = std::min(l.size() - at, static_cast<size_t>(chunks[k % 7]));
            for (size_t i = at; i < at + n; ++i) frames->processStereo(l[i], r[i]);
            runs->processStereoRun(runL.data() + at, runR.data() + at, static_cast<int32_t>(n));
            at += n;
        }
        EXPECT_EQ(std::memcmp(l.data(), runL.data(), l.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(r.data(), runR.data(), r.size() * sizeof(float)), 0);
        float wet = 0.0f;  // the repeats are there
        for (size_t i = 0; i < l.size(); ++i) wet = std::max(wet, std::fabs(l[i] - 0.2f * dry[i]));
        EXPECT_GT(wet, 0.05f);
        float a[3], b[3];
        frames->takeMeterReadings(a);
        runs->takeMeterReadings(b);
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    }
}

// The raw fields are clamped by the delay itself (global modulation leaves wow and flutter
// unclamped); a NaN reads as the low end.
TEST(TapeDelay, RawSettingsAreClamped) {
    struct Row {
        const char* field;
        float TapeSettings::*member;
        float value;
        double (*read)(const TapeDelay&);
        double expected;
    };
    const Row rows[] = {
        {"speed", &TapeSettings::speed, 100.0f, [](const TapeDelay& d) { return d.speedIps(); }, 15.0},
        {"speed", &TapeSettings::speed, -5.0f, [](const TapeDelay& d) { return d.speedIps(); }, 3.75},
        {"drive", &TapeSettings::drive, kNan, [](const TapeDelay& d) { return double{d.drive()}; }, 0.25},
        {"drive", &TapeSettings::drive, 60.0f, [](const TapeDelay& d) { return double{d.drive()}; }, 6.0},
        {"wow", &TapeSettings::wow, 7.0f, [](const TapeDelay& d) { return double{d.wow()}; }, 1.0},
        {"wow", &TapeSettings::wow, 7.0f, [](const TapeDelay& d) { return double(d.tapCount()); }, 8.0},
        {"flutter", &TapeSettings::flutter, -1.0f, [](const TapeDelay& d) { return double{d.flutter()}; }, 0.0},
        {"pingpong", &TapeSettings::pingpong, 2.0f, [](const TapeDelay& d) { return double{d.pingPong()}; }, 1.0},
        {"time", &TapeSettings::timeMs, kNan, [](const TapeDelay& d) { return d.timeMs(); }, 20.0},
        {"feedback", &TapeSettings::feedback, 3.0f, [](const TapeDelay& d) { return double{d.feedback()}; }, 0.92},
        {"spread", &TapeSettings::spread, -9.0f, [](const TapeDelay& d) { return double{d.spread()}; }, -0.5},
    };
    for (const Row& row : rows) {
        TapeSettings s = fxtest::tapeDefaults();
        s.mode = 3;
        s.*row.member = row.value;
        auto d = makeDelay(s);
        EXPECT_NEAR(row.read(*d), row.expected, 1e-6) << row.field << " " << row.value;
    }
}

// A burst of NaN and infinities in the input leaves every mode's state finite (stored as 0):
// afterwards the output is finite and the loop carries on with ordinary signal.
TEST(TapeDelay, EveryModeSurvivesANonFiniteBurst) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        for (const bool stereo : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (stereo ? " stereo" : " mono"));
            TapeSettings s = fxtest::tapeDefaults();
            s.mode = mode;
            s.timeMs = 60.0f;
            s.feedback = 0.8f;
            s.diffusion = 0.5f;
            s.diffusionGain = 0.36f;
            s.duck = 1.0f;
            s.mix = 0.7f;
            auto d = makeDelay(s);
            std::vector<float> in = tone::sine(48000, 300.0 / kRate, 0.3);
            for (size_t i = 4800; i < 4900; ++i)
                in[i] = i % 3 == 0 ? kNan : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : -1e30f);
            const std::vector<float> out = stereo ? renderStereo(*d, in, in).l : renderMono(*d, in);
            for (size_t i = 4900; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
            EXPECT_GT(peak(out, 40000, 48000), 0.01f);
            EXPECT_TRUE(std::isfinite(d->duckEnvelope()));
        }
    }
}

// The meter readings: the left head's delay now (wow included), the loop's peak and the mode's
// motion value, cleared when read (the delay now is a state and stays).
TEST(TapeDelay, MeterReadingsAreTheirPeriodsAndClearWhenRead) {
    TapeSettings s = clean(0, 100.0f);
    s.drive = 6.0f;
    s.wow = 1.0f;
    auto d = makeDelay(s);
    renderMono(*d, tone::sine(9600, 500.0 / kRate, 0.8));
    float aux[3];
    d->takeMeterReadings(aux);
    EXPECT_NEAR(aux[0], 100.0f, 0.48f);  // wow moves the read by at most 0.003 / 2 pi s
    EXPECT_NE(aux[0], 100.0f);
    EXPECT_GT(aux[1], 0.5f);  // the first repeat passed
    EXPECT_GT(aux[2], 0.5f);  // 0.8 x 6 through the record head: mostly saturated
    const float delayNow = aux[0];
    d->takeMeterReadings(aux);
    EXPECT_EQ(aux[0], delayNow);
    EXPECT_EQ(aux[1], 0.0f);
    EXPECT_EQ(aux[2], 0.0f);

    // REVERSE: the grain clock runs through the window.
    auto r = makeDelay(clean(2, 100.0f));
    renderMono(*r, std::vector<float>(1200, 0.1f));  // a quarter of the window
    r->takeMeterReadings(aux);
    EXPECT_NEAR(aux[2], 0.25f, 1e-3f);
    EXPECT_EQ(aux[0], 100.0f);
}

// REVERSE plays each window backwards: a rising sweep comes back falling within every grain.
TEST(TapeDelay, ReverseTurnsARisingSweepIntoAFallingOne) {
    TapeSettings s = clean(2, 500.0f);
    auto d = makeDelay(s);
    // 200 Hz to 2200 Hz over 4 s: 500 Hz per second.
    std::vector<float> in(4 * 48000);
    double phase = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>(0.5 * std::sin(phase));
        phase += 2.0 * std::numbers::pi * (200.0 + 500.0 * static_cast<double>(i) / kRate) / kRate;
    }
    const std::vector<float> out = renderMono(*d, in);
    // The grain that starts at 2 s (a window is 24000 samples) covers the input of 1.5..2 s
    // backwards; its middle, clear of both fades, is measured.
    auto slope = [](const std::vector<float>& x, size_t first, size_t last) {
        const std::vector<double> f = crossingFrequencies(x, first, last);
        const double n = static_cast<double>(f.size());
        double st = 0, sf = 0, stt = 0, stf = 0;
        for (size_t k = 0; k < f.size(); ++k) {
            const double t = static_cast<double>(k) / n;
            st += t;
            sf += f[k];
            stt += t * t;
            stf += t * f[k];
        }
        const double perUnit = (n * stf - st * sf) / (n * stt - st * st);
        return perUnit / (static_cast<double>(last - first) / kRate);  // Hz per second
    };
    const double input = slope(in, 96000 + 2400, 96000 + 21600);
    const double output = slope(out, 96000 + 2400, 96000 + 21600);
    EXPECT_NEAR(input, 500.0, 10.0);
    EXPECT_NEAR(output, -500.0, 25.0);
}

}  // namespace

}  // namespace tape_delay_test

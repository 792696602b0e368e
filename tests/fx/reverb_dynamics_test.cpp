// The reverb engine's dynamic paths, measured from outside where a bench would: the shimmer's
// voices and interval snapping, the level detector's duck and clarity, the gate and reverse
// envelopes, the external key, bad samples in all of them, and the in-place rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/reverb/pitch_shifter.h"
#include "fx/reverb/reverb_engine.h"
#include "fx/reverb/reverb_shimmer.h"
#include "support/allocation_counter.h"
#include "support/tone_level.h"

namespace reverb_dynamics_test {

namespace {

using ov::ReverbEngine;
using ov::ReverbSettings;

constexpr double kRate = 48000.0;

struct Stereo {
    std::vector<float> l, r;
};

template <typename In>
Stereo render(ReverbEngine& e, size_t n, In in) {
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        const float x = in(i);
        e.processFrame(x, x, out.l[i], out.r[i]);
    }
    return out;
}

float sine(size_t i, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(ReverbShimmer, IntervalsSnapToTheNearestDegreeTheFirstOnATie) {
    const struct {
        double semitones, scale, snapped;
    } rows[] = {
        {6.0, 1.0, 5.0},   {-6.0, 1.0, -5.0}, {6.3, 1.0, 7.0},  {8.0, 2.0, 8.0},  {6.0, 2.0, 5.0},
        {3.0, 3.0, 2.0},   {11.0, 4.0, 12.0}, {1.0, 4.0, 0.0},  {-9.5, 4.0, -7.0},
        {7.3, 0.0, 7.3},   {6.0, 0.4, 6.0},   {6.0, 0.6, 5.0},  {6.0, 9.0, 6.0},  {6.0, -2.0, 6.0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ov::snapToScale(r.semitones, r.scale), r.snapped) << r.semitones << " in scale " << r.scale;
}

TEST(ReverbShimmer, AVoiceShiftsAHeldToneByItsRatioInGrainsOfTheirOwnLength) {
    ov::ReverbRandom random{ReverbEngine::kSlotTag};
    ov::PitchShifter v;
    v.prepare(kRate, random);
    EXPECT_EQ(v.grainLength(), 7680);   // 0.16 s
    EXPECT_EQ(v.jitterRange(), 2400);   // 0.05 s
    EXPECT_EQ(v.jitter(), 1200.0);
    EXPECT_EQ(v.ratio(), 2.0);
    EXPECT_EQ(v.bufferLength(), 7680u + 2400u + 8u);
    // A 330 Hz tone at ratios of an octave up, a fifth up and an octave down, with and without
    // jitter: the power gathers around the shifted pitch (in lines 6.25 Hz apart, the grain
    // rate), 40 dB and more above what is left at the input's own pitch.
    for (const double semitones : {12.0, 7.0, -12.0}) {
        for (const double jitter : {0.0, 1200.0}) {
            v.reset();
            v.setRatio(std::exp2(semitones / 12.0));
            v.setJitter(jitter);
            std::vector<float> y(144000);
            for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<float>(v.process(sine(i, 330.0, 0.5)));
            const ovtest::Band shifted = ovtest::bandAround(y, 24000, 120000, 330.0 * std::exp2(semitones / 12.0), kRate);
            const ovtest::Band input = ovtest::bandAround(y, 24000, 120000, 330.0, kRate);
            EXPECT_NEAR(shifted.centroidCents, 0.0, 25.0) << semitones << " jitter " << jitter;
            EXPECT_GT(10.0 * std::log10(shifted.power / input.power), 40.0) << semitones << " jitter " << jitter;
        }
    }
}

// Two voices stepped as a pair give what each gives alone, to the bit, and draw their random
// offsets in the same order: with one ratio (the windows found once and shared) and with two
// (each its own), grains wrapping many times with jitter on.
TEST(ReverbShimmer, APairOfVoicesStepsAsEachVoiceAlone) {
    for (const double ratioR : {2.0, std::exp2(-7.0 / 12.0)}) {
        ov::ReverbRandom random{11};
        ov::ReverbRandom twinRandom{11};
        ov::PitchShifter pair[2], alone[2];
        for (int v = 0; v < 2; ++v) {
            pair[v].prepare(kRate, random);
            alone[v].prepare(kRate, twinRandom);
            pair[v].setRatio(v == 0 ? 2.0 : ratioR);
            alone[v].setRatio(v == 0 ? 2.0 : ratioR);
        }
        for (size_t i = 0; i < 40000; ++i) {
            const double t = sine(i, 220.0, 0.3);
            double yl = 0.0, yr = 0.0;
            ov::PitchShifter::processPair(pair[0], pair[1], t, -0.5 * t, yl, yr);
            const double wl = alone[0].process(t);
            const double wr = alone[1].process(-0.5 * t);
            ASSERT_EQ(std::memcmp(&yl, &wl, sizeof yl), 0) << ratioR << " at " << i;
            ASSERT_EQ(std::memcmp(&yr, &wr, sizeof yr), 0) << ratioR << " at " << i;
        }
        EXPECT_EQ(random.next(), twinRandom.next());
    }
}

// The shimmer's feed back into the tank: voice 1 alone, or both voices at 0.707 each. Without
// the 180 Hz high-pass (coefficient 0), with the tone low-pass open (1) and no delay, the feed is
// tanh(gain x voices), so it can be checked against voices built alike.
TEST(ReverbShimmer, VoiceTwoRunsOnlyWhenOnAndThenBothVoicesMixAtMinusThreeDecibels) {
    for (const bool voice2 : {false, true}) {
        ov::ReverbRandom random{7};
        ov::ReverbRandom twinRandom{7};
        ov::ReverbShimmer shimmer;
        shimmer.prepare(kRate, random);
        // The twin voices draw from a generator of their own, in the shimmer's call order.
        ov::PitchShifter twin[4];
        for (int v = 0; v < 4; ++v) {
            twin[v].prepare(kRate, twinRandom);
            const double ratio = v < 2 ? 2.0 : std::exp2(-5.0 / 12.0);
            twin[v].setRatio(ratio);
            shimmer.voices[static_cast<size_t>(v)].setRatio(ratio);
        }
        for (size_t i = 0; i < 20000; ++i) {
            const double t = sine(i, 220.0, 0.3);
            shimmer.process(t, -t, voice2, 0.0, 1.0, 0.5, 0.0);
            double sL = twin[0].process(t);
            double sR = twin[1].process(-t);
            if (voice2) {
                sL = (sL + twin[2].process(t)) * 0.707;
                sR = (sR + twin[3].process(-t)) * 0.707;
            }
            ASSERT_NEAR(shimmer.valueL, std::tanh(sL * 0.5), 1e-15) << i;
            ASSERT_NEAR(shimmer.valueR, std::tanh(sR * 0.5), 1e-15) << i;
        }
        EXPECT_EQ(shimmer.voices[2].phase() == 0.0, !voice2);
    }
}

// A held sine into the shimmer at 12 semitones: its tail carries a component one octave up that
// the plain tail lacks; frozen, the shimmer feeds nothing back.
TEST(ReverbShimmer, TwelveSemitonesPutAnOctaveIntoTheTailAndFreezeStopsTheFeed) {
    ReverbSettings s;
    s.mix = 1.0;
    s.earlyBypass = 1.0;
    s.decaySeconds = 3.0;
    s.damping = 0.0;
    s.modDepth = 0.0;
    s.shimPitch = 12.0;
    ReverbSettings plain = s;
    s.shimmer = 1.0;
    auto shimmering = std::make_unique<ReverbEngine>(kRate, s);
    auto still = std::make_unique<ReverbEngine>(kRate, plain);
    auto held = [](size_t i) { return i < 96000 ? sine(i, 440.0, 0.25) : 0.0f; };
    const Stereo a = render(*shimmering, 144000, held);
    const Stereo b = render(*still, 144000, held);
    const double octave = ovtest::toneLevel(a.l, 96000, 24000, 880.0, kRate, true);
    const double octavePlain = ovtest::toneLevel(b.l, 96000, 24000, 880.0, kRate, true);
    EXPECT_GT(octave, 1e-3);
    EXPECT_GT(octave, 30.0 * octavePlain);

    s.freeze = 1.0;
    shimmering->setSettings(s);
    render(*shimmering, 200, [](size_t) { return 0.0f; });
    EXPECT_EQ(shimmering->shimmer().valueL, 0.0);
    EXPECT_EQ(shimmering->shimmer().valueR, 0.0);
}

// With nothing fed back and the delay rings silent the voices skip their reads and make them
// when feedback returns: the output is, to the bit, that of an engine reading every sample. At
// 8 kHz (the rings drain in 3.1 s): a quiet shorter than what is noted (its reads made from the
// filters' own states) and longer ones (from rest), with voice 2, the tone and the pitch changed
// while quiet, a freeze, and calls of one to a few hundred samples.
TEST(ReverbShimmer, QuietVoicesCaughtUpRenderWhatVoicesReadEverySampleRender) {
    constexpr double kLowRate = 8000.0;
    ReverbSettings s;
    s.mix = 1.0;
    s.shimJitter = 1.0;  // grains reach back to the oldest samples the voices hold
    auto deferring = std::make_unique<ReverbEngine>(kLowRate, s);
    auto reading = std::make_unique<ReverbEngine>(kLowRate, s);
    reading->deferQuietShimmer(false);
    struct Change {
        double seconds, shimmer, pitch2, toneHz, freeze;
    };
    // On at 0.5 s, off at 1 s; the rings are silent from 4.1 s: on again 10 ms later, off at
    // 4.3 s, silent from 7.4 s with voice 2, tone and pitch moved at 7.5 s, on at 7.8 s, frozen
    // (feeding nothing) from 8.2 s to 8.4 s.
    const Change changes[] = {{0.5, 0.8, 0.0, 7000.0, 0.0}, {1.0, 0.0, 7.0, 3000.0, 0.0}, {4.11, 0.5, 7.0, 3000.0, 0.0},
                              {4.3, 0.0, 7.0, 3000.0, 0.0}, {7.5, 0.0, -5.0, 9000.0, 0.0}, {7.8, 0.6, -5.0, 9000.0, 0.0},
                              {8.2, 0.6, -5.0, 9000.0, 1.0}, {8.4, 0.6, -5.0, 9000.0, 0.0}};
    const auto total = static_cast<size_t>(9.0 * kLowRate);
    size_t at = 0, next = 0;
    for (int call = 0; at < total; ++call) {
        if (next < std::size(changes) && static_cast<double>(at) >= changes[next].seconds * kLowRate) {
            s.shimmer = changes[next].shimmer;
            s.shimPitch2 = changes[next].pitch2;
            s.shimPitch = changes[next].pitch2 < 0.0 ? 5.0 : 12.0;
            s.shimToneHz = changes[next].toneHz;
            s.freeze = changes[next].freeze;
            deferring->setSettings(s);
            reading->setSettings(s);
            ++next;
        }
        const auto n = std::min<size_t>(total - at, 1 + static_cast<size_t>(call * 53 % 300));
        std::vector<float> in(n), a(2 * n), b(2 * n);
        for (size_t i = 0; i < n; ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(at + i)));
        deferring->process(in.data(), in.data(), a.data(), a.data() + n, static_cast<int32_t>(n));
        reading->process(in.data(), in.data(), b.data(), b.data() + n, static_cast<int32_t>(n));
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "at " << at;
        at += n;
    }
    EXPECT_EQ(next, std::size(changes));

    // Quiet from the start (silent rings) for 1600 samples, then fed back, at 48 kHz: a small
    // ROOM's tail reaches the voices early, and with the grains' offsets at their widest the
    // reads reach back to where the voices write later in the quiet, which the catch-up must read
    // as it was. Eight seeds, eight sets of offsets.
    for (uint32_t tag = 1; tag <= 8; ++tag) {
        ReverbSettings q;
        q.model = 6;
        q.size = 0.5;
        q.mix = 1.0;
        q.shimJitter = 1.0;
        auto quiet = std::make_unique<ReverbEngine>(kRate, q, tag);
        auto read = std::make_unique<ReverbEngine>(kRate, q, tag);
        read->deferQuietShimmer(false);
        auto tone = [](size_t i) { return sine(i, 330.0, 0.4); };
        Stereo a = render(*quiet, 1600, tone);
        Stereo b = render(*read, 1600, tone);
        q.shimmer = 0.8;
        quiet->setSettings(q);
        read->setSettings(q);
        const Stereo a2 = render(*quiet, 4800, tone);
        const Stereo b2 = render(*read, 4800, tone);
        EXPECT_EQ(a.l, b.l) << tag;
        EXPECT_EQ(a2.l, b2.l) << tag;
        EXPECT_EQ(a2.r, b2.r) << tag;
    }
}

// Settings for the detector's checks: wet only, so the output is the ducked wet signal.
ReverbSettings ducking(double duckDb, double thresholdDb) {
    ReverbSettings s;
    s.mix = 1.0;
    s.duckDb = duckDb;
    s.duckThresholdDb = thresholdDb;
    s.duckAttackMs = 5.0;
    s.duckReleaseMs = 50.0;
    return s;
}

TEST(ReverbDetector, TheDuckReducesTheWetByTheLevelOverTheThresholdUpToItsDepth) {
    const struct {
        double levelDb, duckDb, thresholdDb, reductionDb;
    } rows[] = {
        {-30.0, 6.0, -24.0, 0.0}, {-20.0, 6.0, -24.0, 4.0}, {-10.0, 6.0, -24.0, 6.0},
        {-10.0, 12.0, -24.0, 12.0}, {-10.0, 24.0, -30.0, 20.0}, {-6.0, 0.0, -60.0, 0.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.levelDb);
        // A steady key (a constant level, so the detector's envelope settles on it exactly).
        const auto level = static_cast<float>(std::pow(10.0, r.levelDb / 20.0));
        auto ducked = std::make_unique<ReverbEngine>(kRate, ducking(r.duckDb, r.thresholdDb));
        auto open = std::make_unique<ReverbEngine>(kRate, ducking(0.0, r.thresholdDb));
        const Stereo a = render(*ducked, 48000, [&](size_t) { return level; });
        const Stereo b = render(*open, 48000, [&](size_t) { return level; });
        EXPECT_NEAR(20.0 * std::log10(ducked->detector().duckGain), -r.reductionDb, 1e-6);
        // The wet signal itself is the unducked one times the gain at the end.
        EXPECT_NEAR(20.0 * std::log10(rms(a.l, 43200, 48000) / rms(b.l, 43200, 48000)), -r.reductionDb, 0.01);
    }
}

TEST(ReverbDetector, ClarityContractsTheDecayByItsModesStrength) {
    const struct {
        double mode, contraction;
    } rows[] = {{0.0, 0.3}, {1.0, 0.45}, {2.0, 0.1}, {1.4, 0.45}, {1.6, 0.1}};
    for (const auto& r : rows) {
        // A key 60 dB over the threshold drives the clarity envelope to its full amount.
        ReverbSettings s = ducking(0.0, -60.0);
        s.clarity = 1.0;
        s.clarityMode = r.mode;
        auto e = std::make_unique<ReverbEngine>(kRate, s);
        render(*e, 24000, [](size_t) { return 1.0f; });
        EXPECT_NEAR(e->contraction(), r.contraction, 1e-9) << r.mode;
    }
    // While the source plays, its tail is shorter: less wet energy builds up than without clarity.
    ReverbSettings s = ducking(0.0, -40.0);
    s.clarity = 1.0;
    auto clear = std::make_unique<ReverbEngine>(kRate, s);
    s.clarity = 0.0;
    auto full = std::make_unique<ReverbEngine>(kRate, s);
    auto playing = [](size_t i) { return sine(i, 300.0, 0.5); };
    const Stereo a = render(*clear, 48000, playing);
    const Stereo b = render(*full, 48000, playing);
    EXPECT_LT(rms(a.l, 24000, 48000), 0.5 * rms(b.l, 24000, 48000));
}

TEST(ReverbDetector, AnExternalKeyReplacesTheInputOnlyWhenAskedFor) {
    const struct {
        double externalKey;
        bool giveKey, rightKey;
        bool ducked;
    } rows[] = {
        {1.0, true, true, true},   // the loud key ducks the quiet input's tail
        {1.0, true, false, true},  // keyR null: the left key serves both
        {0.0, true, true, false},  // not asked for: the quiet input is the key
        {1.0, false, false, false},
    };
    for (const auto& r : rows) {
        auto e = std::make_unique<ReverbEngine>(kRate, ducking(12.0, -30.0));
        ReverbSettings s = e->settings();
        s.externalKey = r.externalKey;
        e->setSettings(s);
        std::vector<float> in(4800, 0.01f), key(4800, 0.5f), outL(4800), outR(4800);
        e->process(in.data(), in.data(), outL.data(), outR.data(), 4800, r.giveKey ? key.data() : nullptr,
                   r.rightKey ? key.data() : nullptr);
        EXPECT_EQ(e->detector().duckGain < 0.5, r.ducked) << r.externalKey << r.giveKey << r.rightKey;
    }
}

// The time from the last sample above the opening level until the gate's envelope falls to 1/2.
TEST(ReverbEnvelopes, TheGateHoldsForItsShareOfTheDecayThenClosesInAbout18Ms) {
    const struct {
        double decay, holdSeconds;
    } rows[] = {{0.2, 0.08}, {2.0, 0.24}, {6.0, 0.72}, {15.0, 1.2}};
    for (const auto& r : rows) {
        ReverbSettings s;
        s.model = 7;
        s.mix = 1.0;
        s.decaySeconds = r.decay;
        auto e = std::make_unique<ReverbEngine>(kRate, s);
        auto burst = [](size_t i) { return i < 4800 ? sine(i, 200.0, 0.5) : 0.0f; };
        size_t lastLoud = 0;
        for (size_t i = 0; i < 4800; ++i)
            if (std::fabs(burst(i)) > 0.008f) lastLoud = i;
        std::vector<double> envelope;
        float l = 0.0f, rr = 0.0f;
        const auto n = static_cast<size_t>((r.holdSeconds + 0.4) * kRate) + 4800;
        for (size_t i = 0; i < n; ++i) {
            e->processFrame(burst(i), burst(i), l, rr);
            envelope.push_back(e->gateEnvelope());
        }
        EXPECT_GT(envelope[lastLoud], 0.999) << r.decay;
        size_t half = lastLoud;
        while (half < n && envelope[half] >= 0.5) ++half;
        const double closedAfter = static_cast<double>(half - lastLoud) / kRate;
        EXPECT_NEAR(closedAfter, r.holdSeconds + 0.018 * std::log(2.0), 0.0005) << r.decay;
        // 90 ms later it is closed (five of its 18 ms time constants).
        EXPECT_LT(envelope[half + 4320], 0.01) << r.decay;
    }
}

TEST(ReverbEnvelopes, AReverseSwellRestartsOnlyOnAnOnsetAfterItPassed98Percent) {
    ReverbSettings s;
    s.model = 8;
    s.mix = 1.0;
    s.decaySeconds = 0.2;  // swell time constant 0.2 s, hold 0.35 s
    auto e = std::make_unique<ReverbEngine>(kRate, s);
    float l = 0.0f, r = 0.0f;
    // A steady source: the swell climbs, and the first loud sample after it passed 0.98 restarts it.
    double before = 0.0;
    size_t i = 0;
    for (; i < 96000 && e->reverseEnvelope() <= 0.98; ++i) {
        before = e->reverseEnvelope();
        e->processFrame(0.3f, 0.3f, l, r);
        ASSERT_GE(e->reverseEnvelope(), before) << i;  // no restart on the way up
    }
    ASSERT_GT(e->reverseEnvelope(), 0.98);
    EXPECT_NEAR(static_cast<double>(i) / kRate, 0.2 * std::log(50.0), 0.002);
    // A quiet onset (below 0.012) does not restart it; a loud one does.
    e->processFrame(0.011f, 0.011f, l, r);
    EXPECT_GT(e->reverseEnvelope(), 0.98);
    e->processFrame(0.013f, 0.013f, l, r);
    EXPECT_LT(e->reverseEnvelope(), 1e-3);
    // The other algorithms hold both envelopes at 1.
    s.model = 0;
    e->setSettings(s);
    e->processFrame(0.0f, 0.0f, l, r);
    EXPECT_EQ(e->reverseEnvelope(), 1.0);
    EXPECT_EQ(e->gateEnvelope(), 1.0);
}

// Everything on at once, for the checks that concern every path.
ReverbSettings busy(int32_t model) {
    ReverbSettings s;
    s.model = model;
    s.shimmer = 0.8;
    s.shimPitch = 7.0;
    s.shimPitch2 = -5.0;
    s.shimDelayMs = 40.0;
    s.shimJitter = 1.0;
    s.duckDb = 12.0;
    s.duckSpectral = 0.5;
    s.clarity = 0.8;
    s.clarityMode = 2.0;
    s.randomness = 1.0;
    s.shape = 0.7;
    s.size = 1.8;
    s.driveDb = 6.0;
    return s;
}

TEST(ReverbDynamics, BadSamplesInTheInputOrTheKeyLeaveEveryPathFinite) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const int32_t model : {7, 8, 2}) {
        ReverbSettings s = busy(model);
        s.externalKey = 1.0;
        auto clean = std::make_unique<ReverbEngine>(kRate, s);
        auto poisoned = std::make_unique<ReverbEngine>(kRate, s);
        const size_t n = 24000;
        std::vector<float> in(n), key(n), badIn(n), badKey(n);
        for (size_t i = 0; i < n; ++i) {
            in[i] = i < 4800 ? sine(i, 250.0, 0.4) : 0.0f;
            key[i] = sine(i, 900.0, 0.6);
            const bool hit = i % 997 == 0;
            badIn[i] = hit ? (i % 2 == 0 ? kNan : -kInf) : in[i];
            badKey[i] = i % 1009 == 0 ? kInf : key[i];
            if (hit) in[i] = 0.0f;
            if (i % 1009 == 0) key[i] = 0.0f;
        }
        std::vector<float> aL(n), aR(n), bL(n), bR(n);
        clean->process(in.data(), in.data(), aL.data(), aR.data(), static_cast<int32_t>(n), key.data(), key.data());
        poisoned->process(badIn.data(), badIn.data(), bL.data(), bR.data(), static_cast<int32_t>(n), badKey.data(),
                          badKey.data());
        EXPECT_EQ(aL, bL) << model;  // a bad sample reads as silence, nothing else changes
        EXPECT_EQ(aR, bR) << model;
        for (float v : bL) ASSERT_TRUE(std::isfinite(v)) << model;
        EXPECT_TRUE(std::isfinite(poisoned->detector().envelope));
        EXPECT_TRUE(std::isfinite(poisoned->shimmer().valueL));
    }
}

// The slot rebuilds its engine in place on the audio thread: the result must be the engine a
// constructor would have built, bit for bit, and nothing may be allocated on the way.
TEST(ReverbDynamics, ARebuiltEngineRendersLikeANewOneAndAllocatesNothing) {
    auto in = [](size_t i) { return sine(i, 180.0 + static_cast<double>(i % 7000) * 0.1, 0.4) * (i % 9000 < 3000); };
    for (const int32_t model : {9, 7, 1}) {
        ReverbSettings first = busy(3);
        first.size = 0.6;
        first.shape = 0.0;
        auto used = std::make_unique<ReverbEngine>(kRate, first);
        render(*used, 20000, in);
        first.model = 5;
        used->setSettings(first);
        render(*used, 5000, in);

        const ReverbSettings next = busy(model);
        const ovtest::AllocationScope rebuilding;
        used->rebuild(next);
        const size_t allocated = rebuilding.count();
        EXPECT_EQ(allocated, 0u);
        auto fresh = std::make_unique<ReverbEngine>(kRate, next);
        const Stereo a = render(*used, 30000, in);
        const Stereo b = render(*fresh, 30000, in);
        EXPECT_EQ(a.l, b.l) << model;
        EXPECT_EQ(a.r, b.r) << model;
        EXPECT_EQ(used->current(), model);
    }
}

}  // namespace

}  // namespace reverb_dynamics_test

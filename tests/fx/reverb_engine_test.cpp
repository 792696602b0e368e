// The reverb engine measured from its output: the dry path and the limiter, the early field as
// an exact tap pattern, the output filters' off positions, decay times per band, freeze, the
// algorithm crossfade, determinism and reset, and bad input (settings and samples).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fx/reverb/reverb_engine.h"
#include "support/reverb_decay.h"

namespace reverb_engine_test {

namespace {

using ov::ReverbEngine;
using ov::ReverbSettings;

constexpr double kRate = 48000.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Stereo {
    std::vector<float> l, r;
};

std::unique_ptr<ReverbEngine> makeEngine(const ReverbSettings& s, double rate = kRate) {
    return std::make_unique<ReverbEngine>(rate, s);
}

// Renders n frames of in(i) on both channels (right scaled by rightGain).
template <typename In>
Stereo render(ReverbEngine& e, size_t n, In in, float rightGain = 1.0f) {
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        const float x = in(i);
        e.processFrame(x, x * rightGain, out.l[i], out.r[i]);
    }
    return out;
}

auto impulseAt0 = [](size_t i) { return i == 0 ? 1.0f : 0.0f; };
auto silence = [](size_t) { return 0.0f; };

TEST(ReverbEngine, ClampSettingsClampsEveryFieldAndKeepsTheLastValueOfANonFiniteOne) {
    ReverbSettings previous;
    previous.decaySeconds = 3.0;
    previous.width = 0.5;
    for (const ov::ReverbFieldRange& r : ov::kReverbFieldRanges) {
        const struct {
            double in, out;
        } cases[] = {{r.low - 1.0, r.low}, {r.high + 1.0, r.high}, {kNan, previous.*r.field},
                     {-kInf, previous.*r.field}, {(r.low + r.high) / 2.0, (r.low + r.high) / 2.0}};
        for (const auto& c : cases) {
            ReverbSettings s;
            s.*r.field = c.in;
            ov::clampSettings(s, previous);
            EXPECT_EQ(s.*r.field, c.out) << "field at " << (&r - ov::kReverbFieldRanges) << " in " << c.in;
        }
    }
    // Spot checks of the ranges themselves.
    ReverbSettings s;
    s.decaySeconds = 0.15;
    s.tempoBpm = 300.0;
    s.width = 2.0;
    s.lowCutHz = 5.0;
    s.shimScale = 7.0;
    s.model = 12;
    ov::clampSettings(s, previous);
    EXPECT_EQ(s.decaySeconds, 0.2);
    EXPECT_EQ(s.tempoBpm, 240.0);
    EXPECT_EQ(s.width, 1.5);
    EXPECT_EQ(s.lowCutHz, 20.0);
    EXPECT_EQ(s.shimScale, 4.0);
    EXPECT_EQ(s.model, 9);
    s.model = -3;
    ov::clampSettings(s, previous);
    EXPECT_EQ(s.model, 0);

    // A new engine reads a NaN field as its constructed value; a live one keeps what it had.
    ReverbSettings bad;
    bad.decaySeconds = kNan;
    bad.size = kInf;
    auto e = makeEngine(bad);
    EXPECT_EQ(e->settings().decaySeconds, ReverbSettings{}.decaySeconds);
    EXPECT_EQ(e->settings().size, ReverbSettings{}.size);
    ReverbSettings live;
    live.decaySeconds = 4.0;
    e->setSettings(live);
    live.decaySeconds = kNan;
    live.mix = 0.8;
    e->setSettings(live);
    EXPECT_EQ(e->settings().decaySeconds, 4.0);
    EXPECT_EQ(e->settings().mix, 0.8);
}

TEST(ReverbEngine, MixZeroPassesTheInputAndTheLimiterNeverReducesTheDrySignal) {
    // A loud input (peaks 1.5) at mix 0 from the start: the output is the input, sample for sample.
    ReverbSettings s;
    s.mix = 0.0;
    auto e = makeEngine(s);
    auto loud = [](size_t i) { return 1.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(i))); };
    const Stereo a = render(*e, 4800, loud, -0.5f);
    for (size_t i = 0; i < a.l.size(); ++i) {
        ASSERT_EQ(a.l[i], loud(i)) << i;
        ASSERT_EQ(a.r[i], -0.5f * loud(i)) << i;
    }
    // Turned from 0.35 to 0 during a tail (below the limiter): the input again, exactly, once the
    // 30 ms glide has settled; loud input after that passes unreduced.
    auto f = makeEngine(ReverbSettings{});
    auto quiet = [&](size_t i) { return loud(i) / 4.0f; };
    render(*f, 9600, quiet);
    s = ReverbSettings{};
    s.mix = 0.0;
    f->setSettings(s);
    const Stereo b = render(*f, 48000, quiet);
    size_t firstExact = b.l.size();
    for (size_t i = b.l.size(); i-- > 0;)
        if (b.l[i] != quiet(i)) {
            firstExact = i + 1;
            break;
        }
    EXPECT_GT(firstExact, 1000u);   // the glide takes its time
    EXPECT_LT(firstExact, 44000u);  // and ends on the input exactly
    const Stereo c = render(*f, 4800, loud);
    for (size_t i = 0; i < c.l.size(); ++i) ASSERT_EQ(c.l[i], loud(i)) << i;
    // A wet signal far above the ceiling is held near it (the release may let a sample past by
    // a fraction of a percent, never to full scale).
    s.mix = 1.0;
    s.wetGainDb = 12.0;
    s.outputDb = 12.0;
    auto g = makeEngine(s);
    const Stereo w = render(*g, 24000, loud);
    float peak = 0.0f;
    for (size_t i = 0; i < w.l.size(); ++i) peak = std::max({peak, std::fabs(w.l[i]), std::fabs(w.r[i])});
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.9f);
    EXPECT_LT(g->limiterGain(), 0.5);
}

TEST(ReverbEngine, EarlyFieldIsTheTapPatternAndTheCutFiltersAreOffAtTheirEnds) {
    // Early field only ("HALL", default taps on whole samples), wet only, no pre-delay: an
    // impulse comes out as the six taps and nothing between them.
    ReverbSettings s;
    s.model = 0;
    s.mix = 1.0;
    s.earlyLate = 0.0;
    s.predelayMs = 0.0;
    const struct {
        double ms, left, right;
    } taps[] = {{8.1, 0.2, 0.07}, {11.7, 0.06, 0.18}, {17.3, 0.15, 0.05},
                {23.9, 0.04, 0.14}, {32.7, 0.1, 0.035}, {45.1, 0.03, 0.085}};
    auto e = makeEngine(s);
    const Stereo out = render(*e, 2400, impulseAt0);
    std::vector<float> wantL(2400, 0.0f), wantR(2400, 0.0f);
    for (const auto& t : taps) {
        const auto at = static_cast<size_t>(std::floor(t.ms * 48.0 + 0.5));
        wantL[at] = static_cast<float>(t.left);
        wantR[at] = static_cast<float>(t.right);
    }
    for (size_t i = 1; i < out.l.size(); ++i) {
        ASSERT_NEAR(out.l[i], wantL[i], 1e-7f) << i;
        ASSERT_NEAR(out.r[i], wantR[i], 1e-7f) << i;
    }
    // Just inside the ranges the filters act: the low cut leaves a negative wake after a tap,
    // the high cut lowers the tap and smears it into the next sample.
    const size_t first = 389;  // 8.1 ms
    s.lowCutHz = 20.01;
    auto lowCut = makeEngine(s);
    const Stereo cutLow = render(*lowCut, 2400, impulseAt0);
    EXPECT_LT(cutLow.l[first + 1], -1e-4f);
    s.lowCutHz = 20.0;
    s.highCutHz = 19999.99;
    auto highCut = makeEngine(s);
    const Stereo cutHigh = render(*highCut, 2400, impulseAt0);
    EXPECT_LT(cutHigh.l[first], 0.19f);
    EXPECT_GT(cutHigh.l[first + 1], 1e-3f);
}

TEST(ReverbEngine, MidBandDecayFollowsDecaySecondsAndTheBandsFollowTheirMultipliers) {
    for (double decay : {1.0, 6.0}) {
        auto e = makeEngine(ovtest::tankOnly(0, decay));
        const auto n = static_cast<size_t>(kRate * (0.6 * decay + 0.4));
        const Stereo out = render(*e, n, impulseAt0);
        EXPECT_NEAR(ovtest::bandDecaySeconds(out.l, out.r, 1000.0, kRate) / decay, 1.0, 0.05) << decay;
    }
    // Bass 2, treble 0.25 at an 800 Hz crossover: far below it the tail lasts about twice as
    // long, far above a quarter (the one-pole split blends the bands near the crossover).
    ReverbSettings s = ovtest::tankOnly(0, 2.2);
    s.bassDecay = 2.0;
    s.trebleDecay = 0.25;
    auto e = makeEngine(s);
    const Stereo out = render(*e, static_cast<size_t>(kRate * 3.0), impulseAt0);
    EXPECT_NEAR(ovtest::bandDecaySeconds(out.l, out.r, 100.0, kRate) / 2.2, 2.0, 0.2);
    EXPECT_NEAR(ovtest::bandDecaySeconds(out.l, out.r, 6400.0, kRate) / 2.2, 0.25, 0.07);
}

// Mean square of both channels over [first, last).
double power(const Stereo& s, size_t first, size_t last) {
    double sum = 0.0;
    for (size_t i = first; i < last; ++i) sum += double(s.l[i]) * s.l[i] + double(s.r[i]) * s.r[i];
    return sum / static_cast<double>(last - first);
}

TEST(ReverbEngine, FreezeSustainsTheTailAndIgnoresNewInput) {
    ReverbSettings s = ovtest::tankOnly(0, 1.0);
    s.modDepth = 0.0;
    auto quiet = makeEngine(s);
    auto noisy = makeEngine(s);
    auto burst = [](size_t i) { return i < 2400 ? 0.5f * static_cast<float>(std::sin(0.07 * double(i))) : 0.0f; };
    render(*quiet, 4800, burst);
    render(*noisy, 4800, burst);
    s.freeze = 1.0;
    quiet->setSettings(s);
    noisy->setSettings(s);
    const Stereo held = render(*quiet, 4 * 48000, silence);
    const Stereo fed = render(*noisy, 48000, [](size_t i) { return 0.8f * static_cast<float>(std::sin(0.3 * double(i))); });
    const double early = power(held, 24000, 72000);
    const double late = power(held, 3 * 48000, 4 * 48000);
    EXPECT_GT(early, 1e-6);
    EXPECT_NEAR(10.0 * std::log10(late / early), 0.0, 1.0);  // a 1 s decay would have fallen 150 dB
    for (size_t i = 0; i < fed.l.size(); ++i) ASSERT_NEAR(fed.l[i], held.l[i], 1e-6f) << i;
}

TEST(ReverbEngine, AnAlgorithmChangeCrossfadesFromTheLastOutputIntoTheEmptyNetwork) {
    ReverbSettings s = ovtest::tankOnly(1, 6.0);
    auto e = makeEngine(s);
    const Stereo before = render(*e, 9600, [](size_t i) { return i < 480 ? 0.5f : 0.0f; });
    const double held = before.l.back();
    ASSERT_GT(std::fabs(held), 1e-3);
    s.model = 4;
    e->setSettings(s);
    // Silence into the new, empty network: the output is the held value ramped to 0 in 1200
    // samples (25 ms).
    const Stereo ramp = render(*e, 600, silence);
    for (size_t k = 0; k < ramp.l.size(); ++k) ASSERT_NEAR(ramp.l[k], held * (1.0 - (k + 1) / 1200.0), 1e-6) << k;
    // A second change halfway restarts the fade from the latest output.
    const double latest = ramp.l.back();
    s.model = 7;
    e->setSettings(s);
    const Stereo second = render(*e, 1300, silence);
    for (size_t k = 0; k < 1200; ++k)
        ASSERT_NEAR(second.l[k], latest * (1.0 - (k + 1) / 1200.0), 1e-6) << k;
    EXPECT_EQ(e->crossfadeProgress(), 1.0);
    EXPECT_EQ(e->current(), 7);
    EXPECT_LT(std::fabs(second.l.back()), 1e-9f);  // the old tail is gone
}

TEST(ReverbEngine, EnginesBuiltAlikeRenderAlikeAndResetReturnsToTheBuiltState) {
    ReverbSettings s;
    s.model = 3;
    s.randomness = 1.0;  // the random walk moves the lines
    s.shape = 0.6;
    s.modDepth = 1.0;
    auto in = [](size_t i) { return 0.4f * static_cast<float>(std::sin(0.013 * double(i))) * (i % 4000 < 2000); };
    auto a = makeEngine(s);
    auto b = makeEngine(s);
    const Stereo ra = render(*a, 12000, in, 0.7f);
    const Stereo rb = render(*b, 12000, in, 0.7f);
    EXPECT_EQ(ra.l, rb.l);
    EXPECT_EQ(ra.r, rb.r);
    EXPECT_NE(a->seed(), ReverbEngine::kSlotTag);
    // Another tag draws other walks.
    auto other = std::make_unique<ReverbEngine>(kRate, s, ov::packTag("ABCD"));
    EXPECT_NE(render(*other, 12000, in, 0.7f).l, ra.l);
    // After reset, b renders the first run again, even after settings moved and back.
    ReverbSettings moved = s;
    moved.mix = 0.9;
    moved.predelayMs = 80.0;
    b->setSettings(moved);
    render(*b, 3000, in);
    b->setSettings(s);
    b->reset();
    EXPECT_EQ(b->seed(), ReverbEngine::kSlotTag);
    const Stereo again = render(*b, 12000, in, 0.7f);
    EXPECT_EQ(again.l, ra.l);
    EXPECT_EQ(again.r, ra.r);
}

// The early taps and the tank lines run in 256-bit vectors where the processor has them: the
// same bits as the two-lane path, own taps and room-shape taps, with the times and line lengths
// gliding after a size change, the lines modulated by sine and walk, wrapping (ROOM's shortest
// buffer wraps within the render) and quantised (VINTAGE). The taps' two ears and their
// channels differ, and so do the lines, so a lane swapped shows.
TEST(ReverbEngine, WideLanesRenderTheSameBitsAsTwoLanes) {
    for (const int32_t model : {0, 5, 6, 9}) {
        ReverbSettings s;
        s.model = model;
        s.mix = 1.0;
        s.shape = model == 9 ? 0.7 : 0.0;
        s.modDepth = 1.0;
        s.randomness = 0.6;
        auto wide = makeEngine(s);
        auto narrow = makeEngine(s);
        narrow->useWideLanes(false);
        auto chirp = [](size_t i) { return static_cast<float>(0.5 * std::sin(1e-6 * static_cast<double>(i * i))); };
        Stereo a = render(*wide, 6000, chirp, -0.6f);
        Stereo b = render(*narrow, 6000, chirp, -0.6f);
        s.size = 1.7;  // the tap times glide
        wide->setSettings(s);
        narrow->setSettings(s);
        const Stereo a2 = render(*wide, 3000, chirp, 0.3f);
        const Stereo b2 = render(*narrow, 3000, chirp, 0.3f);
        a.l.insert(a.l.end(), a2.l.begin(), a2.l.end());
        a.r.insert(a.r.end(), a2.r.begin(), a2.r.end());
        b.l.insert(b.l.end(), b2.l.begin(), b2.l.end());
        b.r.insert(b.r.end(), b2.r.begin(), b2.r.end());
        EXPECT_EQ(a.l, b.l) << "model " << model;
        EXPECT_EQ(a.r, b.r) << "model " << model;
        EXPECT_GT(*std::max_element(a.r.begin(), a.r.end()), 0.01f) << "model " << model;
    }
}

// Taps whose glides have come to rest are read without their glide steps (the wide path): the
// size-following taps of "realRoom" glide after a size change and come to rest seconds later;
// across that moment and after it the output is the two-lane path's, which always steps them.
TEST(ReverbEngine, TapsComingToRestRenderTheSameBitsAsTapsStillStepped) {
    ReverbSettings s;
    s.model = 9;
    s.mix = 1.0;
    auto wide = makeEngine(s);
    auto narrow = makeEngine(s);
    narrow->useWideLanes(false);
    s.size = 1.9;
    wide->setSettings(s);
    narrow->setSettings(s);
    auto chords = [](size_t i) { return static_cast<float>(0.3 * std::sin(0.013 * static_cast<double>(i % 24000))); };
    size_t rendered = 0;
    bool rested = false;
    // Blocks of 4096 until the taps rest (a generous bound: they do within about 3 s), then one more.
    for (int block = 0; block < 120 && !rested; ++block) {
        rested = wide->network(9).ownTapMotion != ov::TapMotion::Gliding;
        const Stereo a = render(*wide, 4096, [&](size_t i) { return chords(rendered + i); });
        const Stereo b = render(*narrow, 4096, [&](size_t i) { return chords(rendered + i); });
        rendered += 4096;
        ASSERT_EQ(a.l, b.l) << "at " << rendered;
        ASSERT_EQ(a.r, b.r) << "at " << rendered;
    }
    EXPECT_TRUE(rested);
}

TEST(ReverbEngine, NonFiniteInputIsSilenceAndTheTailStaysFiniteAndFreeOfDenormals) {
    ReverbSettings s;
    s.model = 9;
    s.decaySeconds = 0.3;
    s.shape = 0.3;
    s.driveDb = 6.0;
    auto clean = makeEngine(s);
    auto poisoned = makeEngine(s);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const Stereo a = render(*clean, 9600, [](size_t i) { return i == 10 ? 0.8f : 0.0f; });
    const Stereo b = render(*poisoned, 9600, [&](size_t i) { return i == 10 ? 0.8f : (i >= 500 && i < 503 ? bad[i - 500] : 0.0f); });
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
    // A short tail (300 dB per second) into three seconds of silence, far below the float
    // output's denormal range were nothing to stop it: every output and every state value is
    // finite and none is subnormal.
    ReverbSettings shortTail;
    shortTail.decaySeconds = 0.2;
    shortTail.mix = 1.0;
    auto fading = makeEngine(shortTail);
    const Stereo tail = render(*fading, 3 * 48000, impulseAt0);
    for (size_t i = 0; i < tail.l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(tail.l[i]) && std::fpclassify(tail.l[i]) != FP_SUBNORMAL) << i;
        ASSERT_TRUE(std::isfinite(tail.r[i]) && std::fpclassify(tail.r[i]) != FP_SUBNORMAL) << i;
    }
    const ov::ReverbNetwork& n = fading->network(fading->current());
    for (const std::span<double> buffer : n.lines.buffer)
        for (double v : buffer) ASSERT_TRUE(std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL);
    for (const auto* chain : {&n.diffusersL, &n.diffusersR})
        for (const ov::ReverbAllpass& ap : *chain)
            for (double v : ap.buffer) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
}

}  // namespace

}  // namespace reverb_engine_test

// The effect meters' ballistics and encodings, driven tap by tap: window and hold periods per
// rate, the hold and over flag of one full-scale sample, mono and stereo boundaries, the scope
// columns and their companded codes, and non-finite input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

#include "fx/fx_meters.h"

namespace fx_meters_test {

namespace {

using ov::FxMeters;
using ov::FxSlotTelemetry;
using ov::FxTelemetrySnapshot;

constexpr int32_t kShipped[11] = {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9};  // slot type at each position
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The record of the slot whose input is boundary b (the slot at position b).
const FxSlotTelemetry& inputOf(const FxTelemetrySnapshot& s, int32_t b) { return s.slots[kShipped[b]]; }

FxTelemetrySnapshot capture(FxMeters& m) {
    m.capture(kShipped, 0u);
    FxTelemetrySnapshot s;
    m.readLatest(s);
    return s;
}

TEST(FxMeters, WindowAndHoldPeriodsFollowTheRateAndHoldsFallTwentyDbPerSecond) {
    struct Row {
        double rate;
        int32_t window;
        int32_t holdPeriods;
    };
    for (const Row r : {Row{48000.0, 800, 90}, Row{44100.0, 735, 90}, Row{8000.0, 133, 90}, Row{0.0, 800, 90}}) {
        SCOPED_TRACE(r.rate);
        FxMeters m;
        m.prepare(r.rate);
        EXPECT_EQ(m.window, r.window);
        EXPECT_EQ(m.holdPeriods, r.holdPeriods);
        EXPECT_EQ(m.overPeriods, r.holdPeriods);
        const double rate = r.rate > 0.0 ? r.rate : 48000.0;
        const double periodsPerSecond = rate / r.window;
        EXPECT_NEAR(20.0 * std::log10(std::pow(m.holdDecay, periodsPerSecond)), -20.0, 0.01);
        FxTelemetrySnapshot s;
        m.readLatest(s);
        EXPECT_EQ(s.window, r.window);
        EXPECT_EQ(s.sampleRate, static_cast<float>(rate));
    }
}

TEST(FxMeters, OneFullScaleSampleLightsOverAndHoldsBeforeFalling) {
    FxMeters m;
    m.prepare(48000.0);
    m.tapMono(3, 1.0f);
    FxTelemetrySnapshot s = capture(m);
    const FxSlotTelemetry& cab = inputOf(s, 3);
    EXPECT_EQ(cab.inPeak[0], 1.0f);
    EXPECT_NEAR(cab.inRms[0], std::sqrt(1.0f / 800.0f), 1e-7f);
    EXPECT_EQ(cab.inHold[0], 1.0f);
    EXPECT_EQ(cab.inOver, 1);
    EXPECT_EQ(inputOf(s, 2).outOver, 1);  // the slot before sees the same boundary as its output
    EXPECT_EQ(inputOf(s, 2).inOver, 0);
    EXPECT_EQ(cab.inHold[1], 1.0f);  // a mono boundary reads the same on the right

    // Over: lit in the sample's period and the 89 after it (90 periods, 1.5 s). Hold: 1.0 in the
    // sample's period and the 90 after it, then 20 dB per second down to below 1e-6, then 0.
    int32_t overPeriods = 1;
    int32_t holdPeriods = 1;
    int32_t fallingPeriods = 0;
    float previous = 1.0f;
    for (int32_t period = 1; period < 600; ++period) {
        s = capture(m);
        const FxSlotTelemetry& rec = inputOf(s, 3);
        ASSERT_EQ(rec.inPeak[0], 0.0f);
        ASSERT_EQ(rec.inHold[0], rec.inHold[1]);
        if (rec.inOver) ++overPeriods;
        if (rec.inHold[0] == 1.0f) ++holdPeriods;
        if (rec.inHold[0] > 0.0f && rec.inHold[0] < 1.0f) {
            ++fallingPeriods;
            ASSERT_LT(rec.inHold[0], previous);
        }
        if (fallingPeriods == 60 && rec.inHold[0] < 1.0f && rec.inHold[0] > 0.0f) {
            EXPECT_NEAR(20.0 * std::log10(rec.inHold[0]), -20.0, 0.01);  // one second of falling
        }
        previous = rec.inHold[0];
    }
    EXPECT_EQ(overPeriods, 90);
    EXPECT_EQ(holdPeriods, 91);
    // 10^(-k / 60) >= 1e-6 for k <= 360.
    EXPECT_GE(fallingPeriods, 359);
    EXPECT_LE(fallingPeriods, 360);
    EXPECT_EQ(previous, 0.0f);
}

TEST(FxMeters, MonoBoundariesCopyTheLeftChannelStereoOnesKeepBoth) {
    FxMeters m;
    m.prepare(48000.0);
    m.tapStereo(0, 0.5f, -0.25f);
    m.tapMono(1, 0.5f);
    FxTelemetrySnapshot s = capture(m);
    const FxSlotTelemetry& wah = inputOf(s, 0);  // input boundary 0, output boundary 1
    EXPECT_EQ(wah.inStereo, 1);
    EXPECT_EQ(wah.outStereo, 0);
    EXPECT_EQ(wah.inPeak[0], 0.5f);
    EXPECT_EQ(wah.inPeak[1], 0.25f);
    EXPECT_NEAR(wah.inRms[1], 0.25f / std::sqrt(800.0f), 1e-7f);
    EXPECT_EQ(wah.outPeak[1], wah.outPeak[0]);
    EXPECT_EQ(wah.outRms[1], wah.outRms[0]);

    // The mono boundary also handed its hold to the right channel: a quieter stereo period
    // afterwards still shows 0.5 held on both sides.
    m.tapStereo(1, 0.1f, 0.1f);
    s = capture(m);
    EXPECT_EQ(inputOf(s, 0).outStereo, 1);
    EXPECT_EQ(inputOf(s, 0).outHold[0], 0.5f);
    EXPECT_EQ(inputOf(s, 0).outHold[1], 0.5f);
}

TEST(FxMeters, ScopeCodesCompandLinearNearZeroAndSaturateAt127) {
    struct Row {
        float v;
        int code;
    };
    const Row rows[] = {{0.0f, 0},       {0.5f, 64},       {-0.5f, -64},   {1.0f, 85},  {-1.0f, -85},
                        {0.001f, 0},     {0.003f, 1},      {63.0f, 126},   {1e30f, 127}, {-1e30f, -127},
                        {kInf, 0},       {-kInf, 0},       {kNaN, 0}};
    for (const Row& r : rows) EXPECT_EQ(FxMeters::encodeScope(r.v), r.code) << r.v;
}

// A capture codes all twelve boundaries' scope cells at once: every cell must carry the code
// encodeScope gives its value, across the whole range and the non-finite values.
TEST(FxMeters, CapturedScopeCellsCarryTheCodeOfTheirValue) {
    const float values[] = {0.0f, -0.0f, 0.5f,  -0.5f, 1.0f,  -1.0f,  0.001f, -0.003f, 63.0f, 1e30f, -1e30f,
                            kInf, -kInf, kNaN,  1e-8f, 0.25f, -0.25f, 3.0f,   -7.5f,   0.75f, 126.9f, -0.0039f};
    constexpr int32_t kCount = static_cast<int32_t>(std::size(values));
    FxMeters m;
    m.prepare(48000.0);
    for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c)
        for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) {
            m.scopeMin[c][b] = values[(c * 7 + b) % kCount];
            m.scopeMax[c][b] = values[(c * 5 + b * 3 + 1) % kCount];
        }
    const FxTelemetrySnapshot s = capture(m);
    for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c)
        for (int32_t b = 0; b < FxMeters::kBoundaries; ++b) {
            ASSERT_EQ(s.scope[b][c][0], FxMeters::encodeScope(values[(c * 7 + b) % kCount])) << c << " " << b;
            ASSERT_EQ(s.scope[b][c][1], FxMeters::encodeScope(values[(c * 5 + b * 3 + 1) % kCount])) << c << " " << b;
        }
}

// The chain's silent runs advance the clock without taps: a period made of them alone codes
// silence without reading its cells, and one they finish after a tap keeps what was tapped.
TEST(FxMeters, APeriodPartlyTappedKeepsItsScopeAndOnePassedOverWholeIsSilent) {
    FxMeters m;
    m.prepare(48000.0);
    m.tapMono(3, 0.5f);
    ASSERT_FALSE(m.tick(true));
    ASSERT_TRUE(m.advance(m.samplesToPeriodEnd(), false));
    FxTelemetrySnapshot s = capture(m);
    EXPECT_EQ(s.scope[3][0][1], FxMeters::encodeScope(0.5f));
    ASSERT_TRUE(m.advance(m.samplesToPeriodEnd(), false));
    s = capture(m);
    for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c) ASSERT_EQ(s.scope[3][c][1], 0) << c;
    // The next tapped period starts from clean cells.
    m.tapMono(3, -0.25f);
    ASSERT_FALSE(m.tick(true));
    ASSERT_TRUE(m.advance(m.samplesToPeriodEnd(), false));
    s = capture(m);
    EXPECT_EQ(s.scope[3][0][0], FxMeters::encodeScope(-0.25f));
    EXPECT_EQ(s.scope[3][0][1], 0);
}

// Periods passed over whole at rest publish the record before them again: each field that can
// still change while the chain sleeps must reach the record as it does through a period ticked
// sample by sample (which never takes that shortcut), the generation included.
TEST(FxMeters, PeriodsPassedOverAtRestShowEveryChangeAsTickedPeriodsDo) {
    struct Row {
        const char* name;
        void (*change)(FxMeters&);
        int32_t order[11];
        uint32_t bypassMask;
        bool active = false;  // the chain's bypassed runs count as active: the record is not asleep
    };
    const Row rows[] = {
        {"nothing", [](FxMeters&) {}, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"aux value", [](FxMeters& m) { m.aux[7][2] = 0.25f; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"aux -0", [](FxMeters& m) { m.aux[0][0] = -0.0f; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"stereo mark", [](FxMeters& m) { m.stereo[4] = true; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"head peaks", [](FxMeters& m) { m.headIn = 0.5f, m.headOut = kNaN; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"feedback peak", [](FxMeters& m) { m.feedbackPeak[1] = 0.125f; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"metering off", [](FxMeters& m) { m.enabled = false; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"slot order", [](FxMeters&) {}, {0, 5, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"bypass mask", [](FxMeters&) {}, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0x41u},
        {"awake", [](FxMeters&) {}, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u, true},
        {"a hold falling", [](FxMeters& m) { m.hold[2][0] = 0.5f, m.holdCount[2][0] = 0; },
         {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
        {"an over flag lit", [](FxMeters& m) { m.overCount[6][0] = 3; }, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FxMeters passed, ticked;
        for (FxMeters* m : {&passed, &ticked}) m->prepare(48000.0);
        auto period = [&](const int32_t* order, uint32_t mask, bool active = false) {
            ASSERT_TRUE(passed.advance(passed.samplesToPeriodEnd(), active));
            while (!ticked.tick(active)) {
            }
            passed.capture(order, mask);
            ticked.capture(order, mask);
        };
        auto expectSameRecords = [&](const char* when) {
            FxTelemetrySnapshot a, b;
            passed.readLatest(a);
            ticked.readLatest(b);
            SCOPED_TRACE(when);
            EXPECT_EQ(a.generation, b.generation);
            EXPECT_EQ(a.enabled, b.enabled);
            EXPECT_EQ(a.sleeping, b.sleeping);
            EXPECT_EQ(std::bit_cast<uint32_t>(a.headIn), std::bit_cast<uint32_t>(b.headIn));
            EXPECT_EQ(std::bit_cast<uint32_t>(a.headOut), std::bit_cast<uint32_t>(b.headOut));
            EXPECT_EQ(a.feedbackOut, b.feedbackOut);
            for (int32_t t = 0; t < 11; ++t) {
                const FxSlotTelemetry& x = a.slots[t];
                const FxSlotTelemetry& y = b.slots[t];
                EXPECT_EQ(x.position, y.position) << t;
                EXPECT_EQ(x.bypassed, y.bypassed) << t;
                EXPECT_EQ(x.inStereo, y.inStereo) << t;
                EXPECT_EQ(x.outStereo, y.outStereo) << t;
                EXPECT_EQ(x.inOver, y.inOver) << t;
                EXPECT_EQ(x.inHold[0], y.inHold[0]) << t;
                for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(std::bit_cast<uint32_t>(x.aux[k]), std::bit_cast<uint32_t>(y.aux[k])) << t;
            }
        };
        // At rest after the first period; the second and third records repeat it.
        for (int32_t k = 0; k < 3; ++k) period(kShipped, 0u);
        expectSameRecords("at rest");
        for (FxMeters* m : {&passed, &ticked}) row.change(*m);
        period(row.order, row.bypassMask, row.active);
        expectSameRecords("changed");
        period(row.order, row.bypassMask);
        expectSameRecords("the period after");
    }
}

TEST(FxMeters, ScopeColumnsSpanThePeriodAndStartFromZero) {
    FxMeters m;
    m.prepare(48000.0);
    // A rising positive ramp at boundary 4 over one period; boundary 5 stays silent.
    for (int32_t i = 0; i < m.window; ++i) {
        m.tapMono(4, static_cast<float>(i + 1) / static_cast<float>(m.window));
        if (m.tick(true)) break;
    }
    ASSERT_EQ(m.periodCount, m.window);
    const FxTelemetrySnapshot s = capture(m);
    for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c) {
        EXPECT_EQ(s.scope[4][c][0], 0) << c;  // never negative: the minimum stays at 0
        // Column c holds samples c x 12.5 .. (c + 1) x 12.5: its maximum is the last of them.
        const float last = std::floor((c + 1) * 12.5f - 0.5f) + 1.0f;
        EXPECT_EQ(s.scope[4][c][1], FxMeters::encodeScope(last / 800.0f)) << c;
        EXPECT_EQ(s.scope[5][c][0], 0);
        EXPECT_EQ(s.scope[5][c][1], 0);
    }
    EXPECT_EQ(s.sleeping, 0);
}

TEST(FxMeters, NonFiniteTapsAndPeaksReadAsSilence) {
    FxMeters m;
    m.prepare(48000.0);
    m.tapMono(0, kNaN);
    m.tapMono(0, kInf);
    m.tapStereo(1, -kInf, kNaN);
    m.feedbackPeak[0] = kInf;
    m.feedbackMin[0][1] = -kInf;
    m.headIn = kNaN;
    const FxTelemetrySnapshot s = capture(m);
    const FxSlotTelemetry& wah = inputOf(s, 0);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(wah.inPeak[ch], 0.0f);
        EXPECT_EQ(wah.inRms[ch], 0.0f);
        EXPECT_EQ(wah.inHold[ch], 0.0f);
        EXPECT_EQ(wah.outPeak[ch], 0.0f);
        EXPECT_EQ(wah.outRms[ch], 0.0f);
    }
    EXPECT_EQ(s.scope[0][0][1], 0);
    EXPECT_EQ(s.scope[1][0][0], 0);
    EXPECT_EQ(s.feedbackIn, 0.0f);
    EXPECT_EQ(s.feedbackScope[1][0][0], 0);
    EXPECT_EQ(s.headIn, 0.0f);
    // The next period is clean again.
    m.tapMono(0, 0.25f);
    EXPECT_EQ(inputOf(capture(m), 0).inPeak[0], 0.25f);
}

}  // namespace

}  // namespace fx_meters_test

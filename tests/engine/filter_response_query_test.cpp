// The filter response query through the engine: its arguments and status block, the probe's
// configuration from the registry, its reuse per rate, the flags the editor shows instead of a
// curve, the curve against a steady sine for every model, and that the voices never notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "../filters/filter_bench.h"
#include "engine/render_quality.h"
#include "filters/filter_impulse_capture.h"
#include "filters/filter_probe.h"
#include "support/allocation_counter.h"
#include "support/engine_rig.h"
#include "support/machine_share.h"

namespace filter_response_query_test {

namespace {

using ovtest::Rig;

// Checks the filter response query against the engine's own state and against an independent
// measurement. A test sets parameters on a Rig, calls measure, and then reads three things: the
// curve in dB, the ten-float status block with its flags and rate, and the probe the engine keeps
// for these queries. That probe does not exist before the first query, so its bank may be
// inspected only after one. It is shared by both filter slots and holds the setup of the last
// query.
constexpr int32_t kPoints = 128;

// Returns the number of points written. Zero can mean a withheld curve with a filled status block,
// so info may still be worth reading. The curve is preset to -999 to make unwritten points
// visible, and at least one element is allocated so that db[0] can be read even for a count of 0.
int32_t measure(Rig& rig, int32_t slot, std::vector<float>& db, float (&info)[10], int32_t n = kPoints) {
    db.assign(static_cast<std::size_t>(std::max(n, 1)), -999.0f);
    return ov_filter_response_ex(rig.api(), slot, db.data(), n, info, 10);
}

TEST(FilterResponseQuery, ArgumentsAndTheStatusBlock) {
    Rig rig;
    EXPECT_EQ(rig.engine().filterResponseProbe(), nullptr) << "built on the first query";
    // The parameter ids for both slots are already resolved before any query has run; a negative
    // one would mean a name the registry does not know.
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t k = 0; k < ov::Engine::kFilterResponseIdCount; ++k)
            EXPECT_GE(rig.engine().filterResponseIds(s)[k], 0) << s << " " << k;

    std::vector<float> db;
    float info[10];
    std::fill(std::begin(info), std::end(info), -7.0f);
    // Eight points are accepted while seven are refused further down, which pins the lower limit.
    ASSERT_EQ(measure(rig, 0, db, info, 8), 8);
    EXPECT_EQ(info[0], 10.0f);
    EXPECT_EQ(info[2], 0.0f) << "the ladder";
    EXPECT_EQ(info[3], static_cast<float>(rig.engine().synth().internalRate()));
    EXPECT_GT(info[4], 0.0f);
    EXPECT_EQ(info[9], 0.001f);
    // The -999 preset would fail this, so it also proves that all eight points were written.
    for (float v : db) EXPECT_GT(v, -120.0f);

    // Refused calls write nothing.
    struct Refused {
        int32_t slot, n, capacity;
        bool nullDb;
    };
    // Each row breaks one rule and keeps the rest valid: slot, slot, too few points, too many
    // points, short status block, null curve.
    const Refused refused[] = {{2, 128, 10, false}, {-1, 128, 10, false}, {0, 7, 10, false},
                               {0, 513, 10, false}, {0, 128, 9, false},  {0, 128, 10, true}};
    for (const Refused& r : refused) {
        // 600 floats exceed the largest count asked for, 513, so a call that was wrongly accepted
        // would fail the checks below instead of running past the buffer.
        std::vector<float> curve(600, -5.0f);
        float status[10];
        std::fill(std::begin(status), std::end(status), -5.0f);
        EXPECT_EQ(ov_filter_response_ex(rig.api(), r.slot, r.nullDb ? nullptr : curve.data(), r.n, status, r.capacity), 0);
        EXPECT_TRUE(std::all_of(curve.begin(), curve.end(), [](float v) { return v == -5.0f; })) << r.slot << " " << r.n;
        EXPECT_TRUE(std::all_of(std::begin(status), std::end(status), [](float v) { return v == -5.0f; }));
    }
}

TEST(FilterResponseQuery, ProbeIsConfiguredAsTheRegistryHoldsTheSlot) {
    struct Case {
        const char* slopeId;
        float slope, model;
        int32_t slot;
        int32_t poles;
        bool highpass, bandpass;
        int32_t measured;
    };
    // Slopes 8 and 9 are band-pass with 2 and 4 poles, 5 is high-pass with 2 poles, and 3 is
    // neither, with 4 poles. A model value of -4 is measured as model 0, and 13.7 as 13. In the
    // last row slope 8 asks for 2 poles, but model 13 receives them, so the ladder still reports
    // 4.
    const Case cases[] = {
        {"filter_slope", 8, 0, 0, 2, false, true, 0},   {"filter_slope", 9, 0, 0, 4, false, true, 0},
        {"filter_slope", 5, 0, 0, 2, true, false, 0},   {"filter2_slope", 3, -4.0f, 1, 4, false, false, 0},
        // Poles and high-pass go to the active model; the band-pass flag to the ladder always.
        {"filter2_slope", 8, 13.7f, 1, 4, false, true, 13},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set(c.slopeId, c.slope);
        rig.set(c.slot == 0 ? "filter_model" : "filter2_model", c.model);
        std::vector<float> db;
        float info[10];
        measure(rig, c.slot, db, info);
        EXPECT_EQ(info[2], static_cast<float>(c.measured)) << c.model;
        // Fetched after measure, because the probe is null until a query has built it.
        ov::FilterBank& bank = rig.engine().filterResponseProbe()->bank();
        EXPECT_EQ(bank.model(), c.measured);
        EXPECT_EQ(bank.ladder().poles(), c.poles) << c.slope;
        EXPECT_EQ(bank.ladder().highpass(), c.highpass) << c.slope;
        EXPECT_EQ(bank.ladder().bandpass(), c.bandpass) << c.slope;
    }
}

TEST(FilterResponseQuery, ProbeIsKeptPerRateAndAllocatesOnlyWhenItChanges) {
    Rig rig;
    std::vector<float> db;
    float info[10];
    measure(rig, 0, db, info);
    ov::FilterProbe* probe = rig.engine().filterResponseProbe();
    ASSERT_NE(probe, nullptr);
    const double* buffer = probe->impulseResponse().data();
    {
        const ovtest::AllocationScope scope;
        // Called directly and not through measure, whose vector assignment would otherwise fall
        // inside the counted scope. Slot 1 follows slot 0 here, so switching slots must not
        // allocate either.
        ov_filter_response_ex(rig.api(), 1, db.data(), kPoints, info, 10);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(rig.engine().filterResponseProbe(), probe);
    // An unchanged address shows that the impulse response buffer was reused and not replaced.
    EXPECT_EQ(probe->impulseResponse().data(), buffer);

    ov_prepare(rig.api(), 96000.0);
    rig.render();
    measure(rig, 0, db, info);
    // The expected rate comes from the synth and not from the 96000 passed in, as the filters run
    // at the internal rate. The earlier probe pointer is read again below, so the test relies on
    // the engine updating that object in place.
    const double rate = rig.engine().synth().internalRate();
    EXPECT_EQ(info[3], static_cast<float>(rate));
    EXPECT_EQ(probe->rate(), rate);
    EXPECT_EQ(probe->bank().sampleRate(), rate);
}

TEST(FilterResponseQuery, FlagsQualifyOrWithholdTheCurve) {
    struct Case {
        const char* what;
        float model, resonance;
        int32_t flagsSet, flagsClear;
        bool curve;
    };
    const Case cases[] = {
        {"ladder ringing on", 0, 4.2f, ov::FR_NOT_SETTLED | ov::FR_SELF_OSCILLATING, 0, false},
        {"ladder open", 0, 0.0f, 0, ov::FR_NOT_SETTLED | ov::FR_SELF_OSCILLATING | ov::FR_STATE_DEPENDENT, true},
        {"low-pass gate", 8, 0.0f, ov::FR_STATE_DEPENDENT, ov::FR_SELF_OSCILLATING, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set("filter_model", c.model).set("reso", c.resonance).set("cutoff", 1000.0f);
        std::vector<float> db;
        float info[10];
        const int32_t written = measure(rig, 0, db, info);
        // The flags travel as a float inside the status block and must be turned back into an
        // integer before bits can be tested.
        const int32_t flags = static_cast<int32_t>(info[1]);
        EXPECT_EQ(written, c.curve ? kPoints : 0) << c.what;
        // Bits named in neither mask are left open. The low-pass gate row, for example, says
        // nothing about FR_NOT_SETTLED.
        EXPECT_EQ(flags & c.flagsSet, c.flagsSet) << c.what;
        EXPECT_EQ(flags & c.flagsClear, 0) << c.what;
        if (!c.curve) {
            EXPECT_EQ(db[0], -999.0f) << c.what << ": no curve written";
        }
    }
}

TEST(FilterResponseQuery, CurveAgreesWithASteadySineForEveryModel) {
    // Each model at the registry's defaults and cutoffs of 100, 1000 and 10000 Hz, where the
    // flags call the response settled, against a second bank configured alike and measured
    // with small sines. A small machine measures a share of the sines, spread evenly over
    // the models, cutoffs and frequencies.
    constexpr float kCutoffs[] = {100.0f, 1000.0f, 10000.0f};
    constexpr int32_t kFirstPoint = 5, kPointStep = 20;
    // Rounds up: (128 - 5 + 19) / 20 = 7, for the points 5, 25, 45, 65, 85, 105 and 125.
    constexpr int32_t kPointsPerCurve = (kPoints - kFirstPoint + kPointStep - 1) / kPointStep;
    constexpr int32_t kCurves = ov::kFilterModelCount * 3;
    const int32_t sines = ovtest::casesForThisMachine(kCurves * kPointsPerCurve, kCurves * 2);
    double worst = 0.0;
    int32_t curve = 0;
    for (int32_t model = 0; model < ov::kFilterModelCount; ++model) {
        for (float cutoff : kCutoffs) {
            // Cases are numbered in blocks of seven, so the third curve owns 14 to 20. The counter
            // advances before any continue, which keeps the numbering fixed when curves are
            // skipped.
            const int32_t firstCase = curve++ * kPointsPerCurve;
            bool anyRuns = false;
            for (int32_t p = 0; p < kPointsPerCurve; ++p)
                anyRuns = anyRuns || ovtest::caseRuns(firstCase + p, kCurves * kPointsPerCurve, sines);
            // Without a sine to run, building a whole engine and measuring its curve would be
            // wasted.
            if (!anyRuns) continue;
            Rig rig;
            rig.set("filter_model", static_cast<float>(model)).set("cutoff", cutoff);
            std::vector<float> db;
            float info[10];
            if (measure(rig, 0, db, info) == 0 || (static_cast<int32_t>(info[1]) & ov::FR_NOT_SETTLED) != 0) continue;
            // The sines below disturb this bank's state, which does no harm because the curve has
            // already been copied into db.
            ov::FilterBank& probeBank = rig.engine().filterResponseProbe()->bank();
            const double rate = rig.engine().filterResponseProbe()->rate();
            for (int32_t i = kFirstPoint; i < kPoints; i += kPointStep) {
                // Point i maps back to its place in the block: 45 gives (45 - 5) / 20 = 2.
                if (!ovtest::caseRuns(firstCase + (i - kFirstPoint) / kPointStep, kCurves * kPointsPerCurve, sines))
                    continue;
                const double hz = ov::filterResponseFrequency(i, kPoints);
                // Frequencies rise with i, so once one is too close to half the rate the remaining
                // ones are too.
                if (hz > 0.4 * rate) break;
                // The probe's bank itself, reset and driven by a sine, is the bank "configured alike".
                if (model == ov::kFilterLowpassGate) probeBank.lowpassGate().setGate(1.0f);
                const double sine = bench::gainDb(probeBank, rate, hz, 1e-3, 0.3, 0.05);
                // Far down the slope a tiny absolute error becomes many decibels, so points below
                // -60 dB are not compared.
                if (sine < -60.0) continue;
                const double difference = std::fabs(db[static_cast<std::size_t>(i)] - sine);
                worst = std::max(worst, difference);
                EXPECT_LT(difference, 0.5) << "model " << model << " cutoff " << cutoff << " at " << hz;
            }
        }
    }
    std::printf("[ bench    ] filter response against steady sines: largest difference %.3f dB\n", worst);
}

TEST(FilterResponseQuery, MeasuringDoesNotChangeWhatTheVoicesPlay) {
    auto play = [](bool measureBetween) {
        Rig rig;
        rig.set("filter_model", 6.0f).set("reso", 2.0f);
        ov_note_on(rig.api(), 60, 0.8f, 0);
        std::vector<float> all;
        for (int block = 0; block < 20; ++block) {
            // Queries fall before blocks 2, 7, 12 and 17 with slots 0, 1, 0 and 1, so both slots
            // are measured while the note sounds.
            if (measureBetween && block % 5 == 2) {
                std::vector<float> db;
                float info[10];
                measure(rig, block % 2, db, info);
            }
            const std::vector<float> out = rig.render();
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    const std::vector<float> plain = play(false);
    // Two silent renders would also be equal, so the plain one must first prove audible.
    EXPECT_GT(bench::peak(plain), 0.01f);
    // Compared sample by sample without tolerance: both runs start from a fresh engine with the
    // same note, so a difference can only come from the queries.
    EXPECT_EQ(play(true), plain);
}

}  // namespace

}  // namespace filter_response_query_test

// The compressor's single band on the bench: static curves of the three characters against the
// knee law, attack and release times against coef(t), the OPTO recovery, depth and ratio 1, the
// linked pair; then its settings, idle ticks, non-finite input and allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "fx/comp_fixture.h"
#include "fx/eq.h"
#include "fx/fx_bench.h"
#include "support/allocation_counter.h"

namespace comp_test {

namespace {

using compbench::dcAt;
using compbench::kRate;
using compbench::preparedComp;
using Settings = ov::CompSettings;

// Model numbers as CompSettings::model carries them. The registry default is 0, and the settings
// test below expects an unknown 3 to read back as 0.
constexpr int32_t kVca = 0, kOpto = 1, kFet = 2;

// Plays n samples of a constant level; returns the last output.
float holdDc(ov::Comp& comp, float x, int32_t n) {
    // The compressor keeps its state between calls, so a second call goes on from the reduction
    // the first one reached. With n = 0 nothing is played and the result is 0.
    float y = 0.0f;
    for (int32_t i = 0; i < n; ++i) y = comp.processMono(x);
    return y;
}

// The single band's plain settings for a measurement: full depth, no make-up, no saturation.
std::function<void(Settings&)> plainBand(int32_t model, float thresholdDb, float ratio) {
    // The captures are copies because the returned function outlives this call's parameters;
    // references would dangle. Attack, release, mix, fixed make-up and the multiband switch are
    // left as the record has them, so a caller can set them before or after applying this.
    return [=](Settings& s) {
        s.model = model;
        s.thresholdDb = thresholdDb;
        s.ratio = ratio;
        s.multibandDepth = 1.0f;
        s.autoMakeup = false;
    };
}

// With make-up at 0 dB, full depth and mix 1, the output over the input of a settled constant
// level is the reduction itself, so the curve can be read from the samples without asking the gain
// cell.
TEST(CompSingleBand, StaticCurveOfEachCharacterFollowsItsKnee) {
    // Threshold -20 dB, ratio 4: reduction (1 - 1/4) x over^2 / (2 w) inside the knee and
    // (1 - 1/4) x (over - w / 2) above it, with w = 4 (VCA), 12 (OPTO), 1 (FET) dB.
    struct Character {
        int32_t model;
        double kneeDb;
    };
    const Character characters[] = {{kVca, 4.0}, {kOpto, 12.0}, {kFet, 1.0}};
    // The levels fall below, inside and above the knees. -20 sits on the threshold, where the
    // reduction is still 0; -19 is the upper edge of the 1 dB knee and -8 that of the 12 dB knee.
    // -17 is inside the 4 dB knee and -14 beyond it.
    const double levels[] = {-40.0, -20.0, -19.5, -19.0, -17.0, -14.0, -8.0, 0.0, 6.0};
    std::printf("static reduction (dB) at input levels (dBFS):\n");
    for (const Character& c : characters) {
        std::printf("  model %d:", c.model);
        for (double level : levels) {
            // A new compressor for each level, so that no reduction left from the level before
            // enters the measurement. The 96000 samples that follow are 2 s, 200 times the 10 ms
            // attack.
            auto comp = preparedComp(plainBand(c.model, -20.0f, 4.0f));
            const float x = dcAt(level);
            const double measured = fxbench::db(holdDc(*comp, x, 96000) / x);
            const double over = level + 20.0;
            const double s = 0.75;
            // Worked for the 4 dB knee: -17 dBFS is 3 dB over, giving -0.75 x 9 / 8 = -0.844 dB; 0
            // dBFS is 20 dB over, giving -0.75 x 18 = -13.5 dB. The two branches meet at the
            // knee's edge, both at -1.5 dB for 4 dB over, so which one takes the edge does not
            // matter.
            const double expected = over <= 0.0 ? 0.0
                                    : over < c.kneeDb ? -s * over * over / (2.0 * c.kneeDb)
                                                      : -s * (over - c.kneeDb / 2.0);
            EXPECT_NEAR(measured, expected, 0.005) << "model " << c.model << " at " << level << " dBFS";
            std::printf(" %.1f:%.3f", level, measured);
        }
        std::printf("\n");
    }
}

TEST(CompSingleBand, RatioOneNeverReduces) {
    for (int32_t model : {kVca, kOpto, kFet}) {
        // The -60 dB threshold puts the sine far above the knee at its peaks, so only the zero
        // slope, 1 - 1/1, can keep the reduction away.
        auto comp = preparedComp(plainBand(model, -60.0f, 1.0f));
        const std::vector<float> x = fxbench::sine(4800, 0.01, 8.0);  // up to +18 dBFS
        for (size_t i = 0; i < x.size(); ++i) {
            float l = x[i], r = -x[i];
            comp->processStereo(l, r);
            // Exact equality is meant: with no reduction, make-up or saturation the gain must be 1
            // to the bit. The same instance takes a stereo and a mono call for each sample, so
            // neither path may disturb the other.
            ASSERT_EQ(comp->processMono(x[i]), x[i]) << "model " << model << " at " << i;
            ASSERT_EQ(l, x[i]);
            ASSERT_EQ(r, -x[i]);
        }
        EXPECT_EQ(comp->gainCell().grDb(), 0.0f);
    }
}

// Samples until the reduction has covered 1 - 1/e of its way from `from` to `to` dB.
int32_t timeConstant(ov::Comp& comp, float x, float from, float to) {
    // The compressor must already stand at `from`, since nothing here brings it there. For an
    // attack from 0 to -26.6 dB the mark is -16.81 dB; for the release back to 0 it is -9.79 dB.
    const float mark = from + (to - from) * static_cast<float>(1.0 - std::exp(-1.0));
    // n counts the samples already played when the reduction is read, so crossing on the first
    // sample returns 1. The search stops short of 10 s and then returns -1, which is no possible
    // count.
    for (int32_t n = 1; n < 10 * 48000; ++n) {
        comp.processMono(x);
        const float gr = comp.gainCell().grDb();
        // Reductions are negative dB: an attack moves down to the mark and a release moves up to
        // it, so the comparison turns with the direction.
        if (to < from ? gr <= mark : gr >= mark) return n;
    }
    return -1;
}

TEST(CompSingleBand, AttackAndReleaseTimesFollowTheirCoefficients) {
    // coef(t) = 1 - exp(-1 / (t x rate)) reaches 1 - 1/e of a step in t x rate samples; FET
    // attacks ten times faster than set.
    struct Row {
        int32_t model;
        float kneeDb;
        float attackMs, releaseMs;
        double attackSamples, releaseSamples;
    };
    // The expected counts are ms x 48, with FET's attack divided by ten: 10 ms gives 48 samples,
    // not 480. The 0.05 ms row expects 2.4, which no whole count can hit; by the law above 2
    // samples cover 57 % and 3 cover 71 %, so 3 is returned, within the tolerance of 1.
    const Row rows[] = {{kVca, 4.0f, 10.0f, 100.0f, 480.0, 4800.0}, {kVca, 4.0f, 1.0f, 300.0f, 48.0, 14400.0},
                        {kFet, 1.0f, 10.0f, 100.0f, 48.0, 4800.0},  {kFet, 1.0f, 100.0f, 5.0f, 480.0, 240.0},
                        {kVca, 4.0f, 0.05f, 5.0f, 2.4, 240.0}};
    for (const Row& r : rows) {
        auto comp = preparedComp([&](Settings& s) {
            // plainBand returns a function, and the second pair of parentheses applies it to this
            // record. It would leave attack and release at their defaults, so the row's own times
            // are added here.
            plainBand(r.model, -40.0f, 20.0f)(s);
            s.attack = r.attackMs;
            s.release = r.releaseMs;
        });
        const float loud = dcAt(-10.0);
        // -10 dBFS is 30 dB over the threshold, beyond either knee, and ratio 20 has the slope 1 -
        // 1/20 = 0.95. That makes -26.6 dB for VCA and -28.025 dB for FET.
        const float target = -(30.0f - r.kneeDb / 2.0f) * 0.95f;
        const int32_t attack = timeConstant(*comp, loud, 0.0f, target);
        EXPECT_NEAR(attack, r.attackSamples, 1.0) << "model " << r.model << " attack " << r.attackMs;
        // The attack measurement stops at 63 % of the way. Two more seconds bring the reduction to
        // its full value, so the release starts from a settled state.
        holdDc(*comp, loud, 96000);
        const float held = comp->gainCell().grDb();
        ASSERT_NEAR(held, target, 1e-3);
        const int32_t release = timeConstant(*comp, 0.0f, held, 0.0f);
        EXPECT_NEAR(release, r.releaseSamples, 1.0) << "model " << r.model << " release " << r.releaseMs;
    }
}

TEST(CompSingleBand, OptoRecoversAtTheSlowFollowersPaceAfterALongPassage) {
    // Once the slow follower has caught up with a long loud passage, recovery runs at 0.18 of
    // the release speed: 1 / (0.18 x coef) samples to cover 1 - 1/e. A short burst leaves the
    // slow follower behind, so the fast recovery wins and it comes back sooner.
    const double coef = 1.0 - std::exp(-1.0 / (0.05 * kRate));
    // The distance left after n samples is (1 - 0.18 x coef)^n, and this solves it for 1/e. A 50
    // ms release is 2400 samples, coef is about 0.0004166, and the result is about 13336 samples,
    // some 5.6 times the plain release.
    const double slowSamples = -1.0 / std::log(1.0 - 0.18 * coef);
    int32_t recovery[2] = {};
    const int32_t passages[2] = {96000, 48};  // 2 s, 1 ms
    for (int k = 0; k < 2; ++k) {
        auto comp = preparedComp([](Settings& s) {
            plainBand(kOpto, -40.0f, 20.0f)(s);
            s.attack = 1.0f;
            s.release = 50.0f;
        });
        holdDc(*comp, dcAt(-10.0), passages[k]);
        // Recovery is measured from whatever reduction the passage reached, as 1 ms is only one
        // attack time and leaves it short of the full value. The reading is taken before
        // timeConstant plays its first silent sample.
        recovery[k] = timeConstant(*comp, 0.0f, comp->gainCell().grDb(), 0.0f);
    }
    EXPECT_NEAR(recovery[0], slowSamples, 0.01 * slowSamples);
    EXPECT_LT(recovery[1], recovery[0] / 2);
    std::printf("OPTO recovery to 1/e: %d samples after 2 s, %d after 1 ms (VCA: %.0f)\n", recovery[0],
                recovery[1], 0.05 * kRate);
}

// Depth multiplies the reduction in dB, not the linear gain, and the fixed make-up is added
// outside it. At depth 0.6 the -26.6 dB become -15.96 dB and the output stands at -9.96 dB against
// the input.
TEST(CompSingleBand, DepthScalesTheReductionAndAtZeroLeavesOnlyTheMakeup) {
    struct Row {
        float depth;
        double share;  // of the full reduction
    };
    const Row rows[] = {{0.0f, 0.0}, {0.25f, 0.25}, {0.6f, 0.6}, {1.0f, 1.0}};
    const float x = dcAt(-10.0);
    const double full = -(30.0 - 2.0) * 0.95;
    for (const Row& r : rows) {
        auto comp = preparedComp([&](Settings& s) {
            plainBand(kVca, -40.0f, 20.0f)(s);
            s.multibandDepth = r.depth;
            s.setMakeup(6.0f);
        });
        const float y = holdDc(*comp, x, 96000);
        EXPECT_NEAR(fxbench::db(y / x), full * r.share + 6.0, 0.005) << "depth " << r.depth;
        if (r.depth == 0.0f) {
            // With the reduction out of the way, the gain must be the make-up's own conversion
            // from dB, to within float rounding.
            EXPECT_FLOAT_EQ(y, ov::dynamics::dbToGain(6.0f) * x);
        }
        // This reading includes the depth but leaves out the 6 dB make-up, unlike the level ratio
        // above.
        EXPECT_NEAR(comp->appliedGainReductionDb(), full * r.share, 0.005);
    }
}

TEST(CompSingleBand, APairIsLinkedOnItsLouderChannel) {
    auto comp = preparedComp(plainBand(kVca, -30.0f, 8.0f));
    // The reference hears only the louder channel. If the pair is driven by its larger level, the
    // right channel must match this one to the bit.
    auto mono = preparedComp(plainBand(kVca, -30.0f, 8.0f));
    const std::vector<float> loud = fxbench::sine(9600, 0.013, 0.9);
    for (size_t i = 0; i < loud.size(); ++i) {
        // The quieter left channel takes the louder right one's reduction.
        float l = 0.5f * loud[i], r = loud[i];
        comp->processStereo(l, r);
        ASSERT_EQ(r, mono->processMono(loud[i])) << i;
        ASSERT_NEAR(l, 0.5f * r, 1e-6f) << i;
    }
    // The comparisons above would also hold if neither compressor reduced anything, so this proves
    // that they were at work.
    EXPECT_LT(comp->appliedGainReductionDb(), -10.0f);
}

// One compressor and one record run through the whole table, so the order of the rows matters: a
// value set in one row stays in the record for the next. The NaN rows rely on this, expecting the
// value accepted before them.
TEST(Comp, SettersClampKeepOnNanAndRecomputeOnlyWhatMoved) {
    auto comp = preparedComp();
    Settings s = compbench::registryDefaults();
    const float nan = std::nanf("");
    struct Row {
        const char* what;
        std::function<void(Settings&)> change;
        std::function<float(const ov::Comp&)> read;
        float expected;
        // How far the time counter must move in this row's setSettings call. A clamped value
        // counts as a change if it differs from the value in use, while a refused NaN does not;
        // switching to FET counts because its attack runs ten times faster.
        uint32_t timeUpdates;
    };
    // For example, -80 is clamped to -60, the next row changes nothing and reads 0.4 x -60 = -24
    // from a detector, and the NaN row still finds -60. Setting -30 then gives 0.4 x -30 = -12.
    // The last two rows read different detectors, so a band gain has to reach both.
    const Row rows[] = {
        {"same record", [](Settings&) {}, &ov::Comp::attackMs, 10.0f, 0},
        {"threshold below range", [](Settings& e) { e.thresholdDb = -80.0f; }, &ov::Comp::thresholdDb, -60.0f, 0},
        {"detectors at 0.4 x threshold, at most -24", [](Settings&) {},
         [](const ov::Comp& c) { return c.detector(1).thresholdDb(); }, -24.0f, 0},
        {"threshold NaN", [&](Settings& e) { e.thresholdDb = nan; }, &ov::Comp::thresholdDb, -60.0f, 0},
        {"threshold -30", [](Settings& e) { e.thresholdDb = -30.0f; },
         [](const ov::Comp& c) { return c.detector(0).thresholdDb(); }, -12.0f, 0},
        {"attack below range", [](Settings& e) { e.attack = 0.0f; }, &ov::Comp::attackMs, 0.05f, 1},
        {"attack above range", [](Settings& e) { e.attack = 500.0f; }, &ov::Comp::attackMs, 100.0f, 1},
        {"attack NaN", [&](Settings& e) { e.attack = nan; }, &ov::Comp::attackMs, 100.0f, 0},
        {"release below range", [](Settings& e) { e.release = 1.0f; }, &ov::Comp::releaseMs, 5.0f, 1},
        {"model 3 reads as VCA", [](Settings& e) { e.model = 3; }, [](const ov::Comp& c) { return float(c.model()); },
         0.0f, 0},
        {"model FET", [](Settings& e) { e.model = 2; }, [](const ov::Comp& c) { return c.gainCell().kneeDb(); }, 1.0f,
         1},
        {"ratio below range", [](Settings& e) { e.ratio = 0.5f; }, &ov::Comp::ratio, 1.0f, 0},
        {"ratio above range", [](Settings& e) { e.ratio = 50.0f; }, &ov::Comp::ratio, 20.0f, 0},
        {"ratio NaN", [&](Settings& e) { e.ratio = nan; }, &ov::Comp::ratio, 20.0f, 0},
        {"mix NaN", [&](Settings& e) { e.mix = nan; }, &ov::Comp::mix, 1.0f, 0},
        {"depth above range", [](Settings& e) { e.multibandDepth = 2.0f; },
         [](const ov::Comp& c) { return c.detector(1).depth(); }, 1.0f, 0},
        {"depth NaN", [&](Settings& e) { e.multibandDepth = nan; }, &ov::Comp::depth, 1.0f, 0},
        {"band gain above range", [](Settings& e) { e.bandGainDb[2] = 40.0f; },
         [](const ov::Comp& c) { return c.detector(1).bandGainDb(2); }, 24.0f, 0},
        {"band gain NaN", [&](Settings& e) { e.bandGainDb[2] = nan; },
         [](const ov::Comp& c) { return c.detector(0).bandGainDb(2); }, 24.0f, 0},
    };
    for (const Row& r : rows) {
        // The counter runs on from row to row, so only its difference across one call belongs to
        // this row.
        const uint32_t before = comp->timeUpdates();
        r.change(s);
        comp->setSettings(s);
        EXPECT_EQ(r.read(*comp), r.expected) << r.what;
        EXPECT_EQ(comp->timeUpdates() - before, r.timeUpdates) << r.what;
    }
}

TEST(Comp, ResendingAnUnchangedRecordLeavesTheSoundAlone) {
    // The pull re-sends the record on every pull: nothing may restart or move.
    const auto change = [](Settings& s) {
        s.thresholdDb = -30.0f;
        s.ratio = 6.0f;
        s.model = kOpto;
        s.multiband = true;
        s.setSaturation(0.4f);
        s.mix = 0.7f;
    };
    // Built in the same way as preparedComp builds its own, from the defaults and then the change,
    // so the re-sent record equals the one in use.
    Settings s = compbench::registryDefaults();
    change(s);
    auto once = preparedComp(change);
    auto every = preparedComp(change);
    const std::vector<float> x = fxbench::sine(9600, 0.007, 0.8);
    for (size_t i = 0; i < x.size(); ++i) {
        // The record goes out again at samples 0, 64, 128 and so on, in mid-signal, where a
        // restarted follower or a cleared delay would show as a different sample.
        if (i % 64 == 0) every->setSettings(s);
        float l = x[i], r = 0.5f * x[i];
        float l2 = l, r2 = r;
        once->processStereo(l, r);
        every->processStereo(l2, r2);
        ASSERT_EQ(l, l2) << i;
        ASSERT_EQ(r, r2) << i;
    }
}

TEST(Comp, IdleTicksLetTheReductionAndTheDetectorsSettle) {
    struct Row {
        bool multiband;
        float sat;
        bool stereo;
    };
    const Row rows[] = {{false, 0.0f, false}, {false, 0.0f, true}, {true, 0.0f, false},
                        {true, 0.0f, true},   {true, 0.5f, true},  {true, 0.5f, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "multiband " << r.multiband << " sat " << r.sat << " stereo " << r.stereo);
        auto comp = preparedComp([&](Settings& s) {
            s.thresholdDb = -40.0f;
            s.ratio = 10.0f;
            s.multiband = r.multiband;
            s.setSaturation(r.sat);
        });
        const std::vector<float> x = fxbench::sine(4800, 0.02, 0.9);
        for (float v : x) {
            float l = v, rr = v;
            if (r.stereo) comp->processStereo(l, rr);
            else comp->processMono(v);
        }
        // Without this the loop below could end after 0 ticks and prove nothing.
        ASSERT_FALSE(comp->settled(r.stereo));
        // Off: the ticks do nothing.
        comp->setOff(true);
        // The reduction and one detector level stand for the state that a tick must leave alone
        // while the compressor is off.
        const float before = comp->gainCell().grDb();
        const double levelBefore = comp->detector(0).levelDb(1);
        comp->idleTickStereo();
        EXPECT_EQ(comp->gainCell().grDb(), before);
        EXPECT_EQ(comp->detector(0).levelDb(1), levelBefore);
        comp->setOff(false);
        int32_t ticks = 0;
        // The limit of 20 s keeps a state that never settles from hanging the test; the
        // expectation after the loop then fails and reports the ticks used.
        while (!comp->settled(r.stereo) && ticks < 20 * 48000) {
            if (r.stereo) comp->idleTickStereo();
            else comp->idleTickMono();
            ++ticks;
        }
        EXPECT_TRUE(comp->settled(r.stereo)) << ticks << " ticks";
        // The gain cell's own limit is checked only for the single band; the multiband rows go by
        // settled() alone.
        if (!r.multiband) {
            EXPECT_LE(std::fabs(comp->gainCell().grDb()), ov::CompGainCell::kSettledDb);
        }
    }
}

TEST(Comp, NonFiniteInputIsSilenceAndNeverLatches) {
    struct Row {
        bool multiband;
        float sat;
        bool autoMakeup;
        bool stereo;
    };
    const Row rows[] = {{false, 0.0f, false, false}, {true, 0.0f, false, false}, {false, 0.6f, true, false},
                        {true, 0.6f, true, false},   {false, 0.0f, false, true}, {true, 0.6f, true, true}};
    const float inf = std::numeric_limits<float>::infinity();
    const float burst[] = {std::nanf(""), inf, -inf, std::nanf(""), inf, inf, -inf, std::nanf("")};
    const std::vector<float> x = fxbench::sine(24000, 0.011, 0.7);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "multiband " << r.multiband << " sat " << r.sat << " stereo " << r.stereo);
        const auto change = [&](Settings& s) {
            s.thresholdDb = -30.0f;
            s.ratio = 8.0f;
            s.multiband = r.multiband;
            s.setSaturation(r.sat);
            s.autoMakeup = r.autoMakeup;
        };
        auto hit = preparedComp(change);
        auto clean = preparedComp(change);  // hears silence where the other hears the burst
        for (size_t i = 0; i < x.size(); ++i) {
            const bool inBurst = i >= 2000 && i < 2000 + std::size(burst);
            const float in = inBurst ? burst[i - 2000] : x[i];
            const float ref = inBurst ? 0.0f : x[i];
            if (r.stereo) {
                // The right channel carries the opposite sign, so an infinity reaches the pair as
                // +inf on one side and -inf on the other.
                float l = in, rr = -in, l2 = ref, r2 = -ref;
                hit->processStereo(l, rr);
                clean->processStereo(l2, r2);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(rr)) << i;
                // Equality to the bit, during the burst and for the rest of the signal, shows that
                // a non-finite sample leaves the same state behind as a zero does.
                ASSERT_EQ(l, l2) << i;
                ASSERT_EQ(rr, r2) << i;
            } else {
                const float y = hit->processMono(in);
                ASSERT_TRUE(std::isfinite(y)) << i;
                ASSERT_EQ(y, clean->processMono(ref)) << i;
            }
        }
        EXPECT_LT(hit->appliedGainReductionDb(), -1.0f);  // still compressing at the end
    }
    // An overflowing level (x^2 beyond the float range) reaches the make-up followers and peak
    // holds as infinities: they are stored as 0 and the output stays finite.
    auto comp = preparedComp([](Settings& s) {
        s.thresholdDb = -30.0f;
        s.ratio = 8.0f;
        s.setSaturation(0.5f);
    });
    for (size_t i = 0; i < x.size(); ++i) {
        // The input stays finite, at most 7e29, so it is not replaced by silence as NaN and
        // infinity are. Its square, up to 4.9e59, is beyond the float maximum of about 3.4e38 and
        // becomes infinite inside.
        const float in = (i >= 2000 && i < 2016) ? 1e30f * x[i] : x[i];
        ASSERT_TRUE(std::isfinite(comp->processMono(in))) << i;
    }
    EXPECT_TRUE(std::isfinite(comp->makeup().gain()));
}

TEST(CompAndEq, NothingAllocatesAfterPrepare) {
    auto comp = preparedComp();
    ov::Eq eq;
    eq.prepare(kRate);
    Settings s = compbench::registryDefaults();
    // Counting starts here, so whatever may allocate, such as creating the compressor and both
    // prepare calls, has to stay above this line.
    const ovtest::AllocationScope allocations;
    float sink = 0.0f;
    for (int pass = 0; pass < 4; ++pass) {
        // The four passes take models 0, 1, 2, 0 with the multiband off, on, off, on. Saturation
        // joins for the last two and automatic make-up drops out in pass 1, so the setters switch
        // stages on and off while audio state is present.
        s.model = pass % 3;
        s.multiband = pass % 2 == 1;
        s.setSaturation(pass >= 2 ? 0.5f : 0.0f);
        s.autoMakeup = pass != 1;
        s.thresholdDb = -10.0f * static_cast<float>(pass + 1);
        s.attack = 1.0f + static_cast<float>(pass);
        comp->setSettings(s);
        ov::EqSettings e;
        e.off = false;
        e.lowGain = 3.0f * static_cast<float>(pass);
        e.midFreq = 500.0f + 100.0f * static_cast<float>(pass);
        e.highGain = -2.0f;
        eq.setSettings(e);
        for (int i = 0; i < 2000; ++i) {
            float l = 0.8f * std::sin(0.03f * static_cast<float>(i)), r = -l;
            // Summing the outputs keeps the calls from being optimised away, and the sum is
            // checked for finiteness at the end.
            sink += comp->processMono(l) + eq.process(l);
            comp->processStereo(l, r);
            sink += l + r;
        }
        // The idle ticks are within the count too, run straight after sound so that there is still
        // state to settle.
        for (int i = 0; i < 500; ++i) {
            comp->idleTickMono();
            comp->idleTickStereo();
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace

}  // namespace comp_test

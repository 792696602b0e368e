// The pedal's frame: the mix against the 70-sample dry path, the reactions to the pull's change
// counters, smoothing and priming, the change ramp, bad input, repeatable renders and the
// tables against the library functions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "fx/stomp/stomp_math.h"
#include "fx/stomp/klon_solver.h"
#include "fx/stomp/stomp_solvers.h"
#include "stomp_rig.h"

namespace stomp_frame_test {

namespace {

using namespace stomptest;
using ov::Stomp;
using ov::StompSettings;

TEST(StompFrame, MixZeroPassesTheInputBitForBitAndLeavesTheStateAlone) {
    const std::vector<float> x = noise(3000, 0.9);
    for (int32_t circuit : kCircuits) {
        StompSettings s = record(circuit, 40.0f);
        s.mix = 0.0f;
        auto bypassed = pedal(s);
        const std::vector<float> y = run(*bypassed, x);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << circuitName(circuit) << " at " << i;
        // Had the mix-0 block touched any state, the pedal would now differ from a fresh one.
        s.mix = 1.0f;
        bypassed->setSettings(s);
        auto fresh = pedal(s);
        EXPECT_EQ(run(*bypassed, x), run(*fresh, x)) << circuitName(circuit);
    }
}

TEST(StompFrame, AtHalfMixTheDryHalfLagsByExactlySeventySamples) {
    const std::vector<float> x = noise(2000, 0.5);
    StompSettings s = record(StompSettings::kScream, 8.0f);
    auto wet = pedal(s);
    s.mix = 0.5f;
    auto half = pedal(s);
    const std::vector<float> w = run(*wet, x);
    const std::vector<float> h = run(*half, x);
    // half = dry + (wet - dry) / 2, so twice what is left after half the wet is the dry path.
    for (int32_t lag : {69, 70, 71}) {
        double worst = 0.0;
        for (size_t i = 100; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(2.0 * (h[i] - 0.5 * w[i]) - x[i - static_cast<size_t>(lag)]));
        if (lag == 70) EXPECT_LT(worst, 1e-6) << "dry path at 70 samples";
        else EXPECT_GT(worst, 0.1) << "the dry path also matches a lag of " << lag;
    }
    for (size_t i = 0; i < 70; ++i) ASSERT_NEAR(2.0 * (h[i] - 0.5 * w[i]), 0.0, 1e-6) << "dry ring not empty at " << i;
}

TEST(StompFrame, SwitchingBackOnDoesNotReplayOldDryInput) {
    StompSettings s = record(StompSettings::kScream, 8.0f);
    s.mix = 0.5f;
    auto p = pedal(s);
    run(*p, sine(440.0, 0.8, 2000));
    s.off = true;
    p->setSettings(s);
    run(*p, std::vector<float>(200, 0.0f));
    s.off = false;
    p->setSettings(s);
    // Silence in: the reset circuit gives exact zeros, and so must the dry ring.
    const std::vector<float> y = run(*p, std::vector<float>(300, 0.0f));
    for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0f) << "at " << i;
}

// Each of the pull's counters, bumped alone on a pedal whose circuits all hold a loud state.
TEST(StompFrame, ReactsToEachOfThePullsChangeCounters) {
    struct Row {
        const char* what;
        std::function<void(StompSettings&)> change;
        int32_t circuit;      // running after the change
        bool rampRestarts;
        bool primedAfter;     // right after the record arrives
        bool stateReset;      // silence in gives an exactly silent circuit
        bool snapsSmoothers;  // the drive reaches its new target on the next sample
    };
    const Row rows[] = {
        {"circuit", [](StompSettings& s) { s.circuit = s.circuitModel = StompSettings::kRat; ++s.circuitChanges; },
         StompSettings::kRat, true, true, true, false},
        {"variant", [](StompSettings& s) { s.variant = 2; ++s.variantChanges; }, StompSettings::kScream, true, true,
         true, false},
        {"prime", [](StompSettings& s) { ++s.primeClears; }, StompSettings::kScream, false, false, true, true},
        {"none", [](StompSettings&) {}, StompSettings::kScream, false, true, false, false},
    };
    const std::vector<float> loud = sine(440.0, 0.9, 3000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        StompSettings s = record(StompSettings::kRat, 60.0f);
        auto p = pedal(s);
        run(*p, loud);
        s.circuit = s.circuitModel = StompSettings::kScream;
        ++s.circuitChanges;
        p->setSettings(s);
        run(*p, loud);  // past the ramp: both circuits now hold a loud state
        ASSERT_EQ(p->changeRampRemaining(), 0);
        ASSERT_TRUE(p->primed());

        r.change(s);
        s.drive = 5.0f;
        p->setSettings(s);
        EXPECT_EQ(p->circuit(), r.circuit);
        EXPECT_EQ(p->changeRampRemaining(), r.rampRestarts ? 960 : 0);
        EXPECT_EQ(p->primed(), r.primedAfter);
        p->takeMeterReading();
        p->process(0.0f);
        EXPECT_EQ(p->takeMeterReading().circuitPeak == 0.0f, r.stateReset);
        EXPECT_EQ(p->smoother(Stomp::kDrive).current == 5.0, r.snapsSmoothers);
        EXPECT_TRUE(p->primed());
    }
}

TEST(StompFrame, ControlsGlideWithTheirTimeConstantsAndSettleExactly) {
    struct Row {
        Stomp::Control control;
        double seconds;
        std::function<void(StompSettings&)> move;
        double target;
    };
    const Row rows[] = {
        {Stomp::kInputGain, 0.012, [](StompSettings& s) { s.inputDb = -20.0f; }, 0.1},
        {Stomp::kOutputGain, 0.012, [](StompSettings& s) { s.outputDb = 6.0f; }, std::pow(10.0, 6.0 / 20.0)},
        {Stomp::kDrive, 0.018, [](StompSettings& s) { s.drive = 30.0f; }, 30.0},
        {Stomp::kTone, 0.018, [](StompSettings& s) { s.tone = 0.0f; }, 0.0},
        {Stomp::kCleanup, 0.018, [](StompSettings& s) { s.cleanup = 0.75f; }, 0.75},
    };
    for (double rate : {48000.0, 96000.0}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(rate) + " control " + std::to_string(r.control));
            StompSettings s = record(StompSettings::kScream);
            auto p = pedal(s, rate);
            ++s.primeClears;  // a later prime snaps every control onto its target
            p->process(0.0f);
            p->setSettings(s);
            p->process(0.0f);
            const double start = p->smoother(r.control).current;
            r.move(s);
            p->setSettings(s);
            ASSERT_NEAR(p->smoother(r.control).target, r.target, 1e-6 * std::fabs(r.target) + 1e-9);
            const double target = p->smoother(r.control).target;
            int32_t samples = 0;
            while (std::fabs(p->smoother(r.control).current - target) > std::exp(-1.0) * std::fabs(start - target)) {
                p->process(0.0f);
                ++samples;
            }
            EXPECT_NEAR(samples, r.seconds * rate, 1.5);
            for (int32_t i = 0; i < 40 * r.seconds * rate; ++i) p->process(0.0f);
            EXPECT_EQ(p->smoother(r.control).current, target);
        }
    }
}

TEST(StompFrame, OnlyTheFirstPrimeStartsFromTheConstructedValues) {
    StompSettings s = record(StompSettings::kMuff, 1.0f, 0.2f);
    s.cleanup = 0.3f;
    auto p = pedal(s);
    p->process(0.0f);
    const double retain = std::exp(-1.0 / (0.018 * kRate));
    // Every control is constructed at 1.
    EXPECT_NEAR(p->smoother(Stomp::kTone).current, 0.2 + 0.8 * retain, 1e-6);
    EXPECT_NEAR(p->smoother(Stomp::kCleanup).current, 0.3 + 0.7 * retain, 1e-6);
    s.off = true;
    p->setSettings(s);
    p->process(0.0f);
    s.off = false;
    p->setSettings(s);
    p->process(0.0f);
    EXPECT_EQ(p->smoother(Stomp::kTone).current, p->smoother(Stomp::kTone).target);
    EXPECT_EQ(p->smoother(Stomp::kCleanup).current, p->smoother(Stomp::kCleanup).target);
}

TEST(StompFrame, ACircuitChangeGlidesFromThePreviousOutput) {
    StompSettings s = record(StompSettings::kMuff, 50.0f);
    auto p = pedal(s);
    const std::vector<float> before = run(*p, std::vector<float>(2000, 0.6f));
    const double last = before.back();
    ASSERT_GT(std::fabs(last), 0.05);
    s.circuit = s.circuitModel = StompSettings::kOpMuff;
    ++s.circuitChanges;
    p->setSettings(s);
    // Silence in: the new circuit (just reset) gives exactly 0, so the output is the ramp alone.
    const std::vector<float> y = run(*p, std::vector<float>(1200, 0.0f));
    EXPECT_NEAR(y[143] / last, std::exp(-1.0), 0.01) << "3 ms time constant";
    EXPECT_NE(y[959], 0.0f);
    for (size_t i = 960; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0f) << "ramp ends after 20 ms, at " << i;
}

// The three readings of the stomp's meter row: the level entering the circuit (after the input
// trim), the share of oversampled samples in which the circuit clipped, and the circuit's own
// peak; a read clears them.
TEST(StompFrame, MeterReadingsFollowTheCircuitAndClearWhenRead) {
    for (int32_t circuit : kCircuits) {
        SCOPED_TRACE(circuitName(circuit));
            float clipping[2] = {};
            for (int32_t k = 0; k < 2; ++k) {  // a quiet sine at the lowest drive, a loud one at the top
                const double amplitude = k == 0 ? 0.002 : 0.5;
                StompSettings s = record(circuit, k == 0 ? 0.02f : 100.0f);
                s.inputDb = -6.0f;
                auto p = settledPedal(s);
                run(*p, sine(220.0, amplitude, 4800));
                const ov::StompMeterReading r = p->takeMeterReading();
                EXPECT_NEAR(r.inputLevel, amplitude * std::pow(10.0, -6.0 / 20.0), 1e-3 * amplitude);
                EXPECT_GT(r.circuitPeak, 0.0f);
                clipping[k] = r.clipping;
                const ov::StompMeterReading cleared = p->takeMeterReading();
                EXPECT_EQ(cleared.inputLevel, 0.0f);
                EXPECT_EQ(cleared.clipping, 0.0f);
                EXPECT_EQ(cleared.circuitPeak, 0.0f);
            }
            EXPECT_LT(clipping[0], 0.05f) << "lowest drive";
            EXPECT_GT(clipping[1], 0.3f) << "top drive";
            EXPECT_LE(clipping[1], 1.0f);
    }
}

TEST(StompFrame, NonFiniteInputIsTakenAsSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> x = sine(700.0, 0.7, 4000);
    std::vector<float> bad = x, zeroed = x;
    for (size_t i = 1000; i < 1400; ++i) {
        bad[i] = (i % 3 == 0) ? nan : (i % 3 == 1 ? inf : -inf);
        zeroed[i] = 0.0f;
    }
    for (int32_t circuit : kCircuits) {
        StompSettings s = record(circuit, 80.0f);
        s.mix = 0.7f;
        auto a = pedal(s);
        auto b = pedal(s);
        const std::vector<float> ya = run(*a, bad);
        EXPECT_EQ(ya, run(*b, zeroed)) << circuitName(circuit);
        EXPECT_TRUE(std::all_of(ya.begin(), ya.end(), [](float v) { return std::isfinite(v); })) << circuitName(circuit);
    }
}

// A record that did not come through the pull is read through the pull's clamps.
TEST(StompFrame, RecordsOutsideTheRangesReadAsTheirClampedValues) {
    struct Row {
        const char* what;
        std::function<void(StompSettings&)> bad;
        std::function<void(StompSettings&)> clamped;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto circuit = [](int32_t c) { return [c](StompSettings& s) { s.circuit = s.circuitModel = c; }; };
    const Row rows[] = {
        {"circuit 9", circuit(9), circuit(StompSettings::kRat)},
        {"circuit -1", circuit(-1), circuit(StompSettings::kRat)},
        {"drive 0", [](StompSettings& s) { s.drive = 0.0f; }, [](StompSettings& s) { s.drive = 0.02f; }},
        {"drive -5", [](StompSettings& s) { s.drive = -5.0f; }, [](StompSettings& s) { s.drive = 0.02f; }},
        {"drive NaN", [nan](StompSettings& s) { s.drive = nan; }, [](StompSettings& s) { s.drive = 0.02f; }},
        {"drive 1e9", [](StompSettings& s) { s.drive = 1e9f; }, [](StompSettings& s) { s.drive = 100.0f; }},
        {"variant 7", [](StompSettings& s) { s.variant = 7; }, [](StompSettings& s) { s.variant = 2; }},
        {"tone 3", [](StompSettings& s) { s.tone = 3.0f; }, [](StompSettings& s) { s.tone = 1.0f; }},
        {"mix 2", [](StompSettings& s) { s.mix = 2.0f; }, [](StompSettings& s) { s.mix = 1.0f; }},
        {"input 90 dB", [](StompSettings& s) { s.inputDb = 90.0f; }, [](StompSettings& s) { s.inputDb = 24.0f; }},
    };
    const std::vector<float> x = sine(300.0, 0.5, 2000);
    for (int32_t base : kCircuits) {
        for (const Row& r : rows) {
            StompSettings bad = record(base, 4.0f), good = record(base, 4.0f);
            r.bad(bad);
            r.clamped(good);
            const std::vector<float> y = run(*pedal(bad), x);
            EXPECT_EQ(y, run(*pedal(good), x)) << circuitName(base) << ": " << r.what;
            EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); })) << r.what;
        }
    }
}

TEST(StompFrame, RendersFromResetRepeatExactly) {
    const std::vector<float> x = noise(4000, 0.8, 7);
    for (int32_t circuit : kCircuits) {
        StompSettings s = record(circuit, 25.0f, 0.3f, 0);
        s.mix = 0.8f;
        auto p = pedal(s);
        run(*p, x);
        p->reset();
        const std::vector<float> first = run(*p, x);
        p->reset();
        EXPECT_EQ(first, run(*p, x)) << circuitName(circuit);
    }
}

// Largest differences seen (48 kHz, 0.9 sine at 440 Hz): SCREAM 1.5e-7, MUFF 2.1e-7, RAT 5e-13,
// OPMUFF 9.1e-7, on outputs of about 0.5.
TEST(StompFrame, TablesStayWithinAMillionthOfTheLibraryFunctions) {
    const std::vector<float> x = sine(440.0, 0.9, 9600);
    for (int32_t circuit : kCircuits) {
        for (float drive : {1.0f, 100.0f}) {
            auto tables = pedal(record(circuit, drive));
            auto exact = pedal(record(circuit, drive));
            exact->setExactMath(true, true);
            const std::vector<float> a = run(*tables, x);
            const std::vector<float> b = run(*exact, x);
            double worst = 0.0;
            for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
            EXPECT_LT(worst, 2e-6) << circuitName(circuit) << " drive " << drive;
            EXPECT_GT(exact->exactMathCalls(), x.size()) << circuitName(circuit) << ": the exact path was not taken";
            char figure[32];
            std::snprintf(figure, sizeof figure, "%.3g", worst);
            RecordProperty(std::string(circuitName(circuit)) + "_drive" + std::to_string(static_cast<int>(drive)), figure);
        }
    }
}

// The circuits' table-mode reads without the mode test are the mode-tested reads, bit for bit,
// across the series, table and linear-continuation ranges of each curve.
TEST(StompFrame, TheTableModeReadsAreStompMathsOwn) {
    ov::StompMath math;
    const ov::StompTableMath tables;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (double x = -26.0; x <= 26.0; x += 0.0137) {
        for (const double v : {x, x * 1e-3}) {
            const ov::ValueSlope a = math.sinhLinear(v), b = tables.sinhLinear(v);
            ASSERT_TRUE(same(a.value, b.value) && same(a.slope, b.slope)) << v;
            ASSERT_TRUE(same(math.tanh(v), tables.tanh(v)) && same(math.logCosh(v), tables.logCosh(v))) << v;
        }
    }
}

#if defined(OV_DOUBLE_LANES)
// The two-lane reads (sinh, tanh, log cosh) give each lane the one-argument read's bits: two different arguments (so a
// swap of lanes shows), across the series, grid and far ranges, their edges and the specials.
TEST(StompFrame, TheTwoLaneReadsGiveEachLaneTheOneArgumentBits) {
    const ov::StompTableMath tables;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<double> args = {0.0, -0.0, 0.0625, std::nextafter(0.0625, 0.0), 20.0, std::nextafter(20.0, 0.0),
                                std::nextafter(20.0, 21.0), 1e300, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
    for (double x = 0.0; x <= 26.0; x += 0.00731) args.insert(args.end(), {x, x * 1e-3});
    for (size_t i = 0; i < args.size(); ++i) {
        const double a = args[i];
        const double b = -0.7 * args[(i * 7 + 3) % args.size()];
        const ov::StompTableMath::ValueSlopeLanes s = tables.sinhLinearLanes(_mm_set_pd(b, a));
        const __m128d c = tables.logCoshLanes(_mm_set_pd(b, a));
        const __m128d h = tables.tanhLanes(_mm_set_pd(b, a));
        ASSERT_TRUE(same(ov::lane0(h), tables.tanh(a)) && same(ov::lane1(h), tables.tanh(b))) << a << " " << b;
        const ov::ValueSlope sa = tables.sinhLinear(a), sb = tables.sinhLinear(b);
        ASSERT_TRUE(same(ov::lane0(s.value), sa.value) && same(ov::lane0(s.slope), sa.slope)) << a;
        ASSERT_TRUE(same(ov::lane1(s.value), sb.value) && same(ov::lane1(s.slope), sb.slope)) << b;
        ASSERT_TRUE(same(ov::lane0(c), tables.logCosh(a)) && same(ov::lane1(c), tables.logCosh(b))) << a << " " << b;
    }
}

// The SCREAM's paired solves against the single ones, compared in double (the pedal's output is
// rounded to float, which hides most last-bit slips): two feedback nodes with their own inputs
// and conductances, then two rail clippers, some steps too short for the difference quotient.
TEST(StompFrame, TheScreamPairStagesGiveEachSideItsOwnBits) {
    const ov::StompTableMath tables;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const std::vector<float> x = noise(20000, 1.0, 5);
    ov::ScreamFeedback a, b, aAlone, bAlone;
    for (ov::ScreamFeedback* f : {&a, &b, &aAlone, &bAlone}) f->reset();
    ov::AdaaTanhClipper ra(3.0), rb(3.0), raAlone(3.0), rbAlone(3.0);
    for (ov::AdaaTanhClipper* c : {&ra, &rb, &raAlone, &rbAlone}) c->reset();
    for (size_t i = 0; i < x.size(); ++i) {
        // The left side loud in bursts, the right quiet; the drives differ.
        const double hpA = x[i] * (i % 4000 < 2000 ? 2.0 : 0.01);
        const double hpB = 0.05 * x[(i * 7) % x.size()];
        const double gA = 1.0 / (1.0 + static_cast<double>(i % 50)), gB = 0.02, gc = 0.37;
        // The lanes take the state and put it back around each sample.
        ov::ScreamFeedback::Lanes lanes = ov::ScreamFeedback::lanesOf(a, b, tables);
        const __m128d m =
            ov::ScreamFeedback::solveLanes(lanes, _mm_set_pd(hpB, hpA), _mm_set_pd(gB, gA), _mm_set1_pd(gc), tables);
        ov::ScreamFeedback::keepLanes(lanes, a, b);
        const double mA = aAlone.solve(hpA, gA, gc, tables), mB = bAlone.solve(hpB, gB, gc, tables);
        ASSERT_TRUE(same(ov::lane0(m), mA) && same(ov::lane1(m), mB)) << i;
        ASSERT_EQ(a.conducting, aAlone.conducting) << i;
        ASSERT_EQ(b.conducting, bAlone.conducting) << i;
        ASSERT_TRUE(same(a.q, aAlone.q) && same(b.q, bAlone.q)) << i;
        // Every fifth sample repeats the last input on the left: a step too short to divide by.
        const double inA = i % 5 == 0 ? 0.25 : hpA + mA, inB = 4.0 * hpB - mB;
        ov::AdaaTanhClipper::Lanes rails = ov::AdaaTanhClipper::lanesOf(ra, rb);
        const __m128d y = ov::AdaaTanhClipper::processLanes(rails, _mm_set_pd(inB, inA), tables);
        ov::AdaaTanhClipper::keepLanes(rails, ra, rb);
        ASSERT_TRUE(same(ov::lane0(y), raAlone.process(inA, tables)) && same(ov::lane1(y), rbAlone.process(inB, tables)))
            << i;
    }
}

// The KLON's paired diode node against the single one, in double, with its step counts: sources
// that jump far (so steps are cut) on the left, small ones on the right, different diodes.
TEST(StompFrame, TheKlonPairedDiodeNodeGivesEachSideItsOwnBits) {
    const ov::StompTableMath tables;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const std::vector<float> x = noise(20000, 1.0, 9);
    ov::KlonDiodeNode a, b, aAlone, bAlone;
    uint64_t steps[4] = {};
    const double isA = 8e-6, isB = 1.42e-6;
    const auto critical = [](double is) {
        return ov::KlonDiodeNode::kNvt * std::log(ov::KlonDiodeNode::kNvt / (std::sqrt(2.0) * is));
    };
    for (size_t i = 0; i < x.size(); ++i) {
        const double jA = x[i] * (i % 3000 < 1500 ? 0.05 : 1e-5), jB = 2e-4 * x[(i * 11) % x.size()];
        const double yA = 1e-3 + 1e-5 * static_cast<double>(i % 17), yB = 1.2e-3;
        ov::KlonDiodeNode::Lanes lanes = ov::KlonDiodeNode::lanesOf(a, b, tables);
        const __m128d v = ov::KlonDiodeNode::solveLanes(lanes, _mm_set_pd(jB, jA), _mm_set_pd(yB, yA),
                                                        _mm_set_pd(isB, isA), _mm_set_pd(critical(isB), critical(isA)),
                                                        tables, steps[0], steps[1]);
        ov::KlonDiodeNode::keepLanes(lanes, a, b);
        const double vA = aAlone.solve(jA, yA, isA, critical(isA), tables, steps[2]);
        const double vB = bAlone.solve(jB, yB, isB, critical(isB), tables, steps[3]);
        ASSERT_TRUE(same(ov::lane0(v), vA) && same(ov::lane1(v), vB)) << i;
        ASSERT_TRUE(same(a.current, aAlone.current) && same(b.current, bAlone.current)) << i;
        ASSERT_EQ(a.settled, aAlone.settled) << i;
        ASSERT_EQ(b.settled, bAlone.settled) << i;
        ASSERT_EQ(steps[0], steps[2]) << i;
        ASSERT_EQ(steps[1], steps[3]) << i;
    }
}
#endif

// The SCREAM feedback node and the KLON diode node end each solve on the solution of their
// equations (read through the same tables), whether the first step from the last solution settles
// them or Newton's steps follow: a smooth drive at the fast rate and the synth's level, with a jump
// every 4000 samples. A slip in the one-step solve (a wrong curvature, a step taken as settled from
// too far) leaves a remaining Newton step far above these bounds.
TEST(StompFrame, TheDiodeNodesLandOnTheirSolutions) {
    const ov::StompTableMath tables;
    const double rate16 = 16.0 * kRate;
    const auto drive = [&](size_t i) {
        const double n = static_cast<double>(i);
        const double jump = (i / 4000) % 2 == 0 ? 0.0 : 0.2;
        return 0.6 * std::sin(2.0 * std::numbers::pi * 220.0 * n / rate16) +
               0.3 * std::sin(2.0 * std::numbers::pi * 1650.0 * n / rate16) + jump;
    };
    {
        // I(t) + n Vt (g + gc) t = q + hp; the remaining step in units of n Vt.
        using Node = ov::ScreamFeedback;
        Node node;
        node.reset();
        const double g = 1.0, gc = ov::ScreamCircuit::kCapG * rate16, gt = Node::kNvt * (g + gc);
        double worst = 0.0;
        for (size_t i = 0; i < 40000; ++i) {
            const double hp = drive(i), q = node.q;
            const double t = node.solve(hp, g, gc, tables) / Node::kNvt;
            const ov::ValueSlope s = tables.sinhLinear(t);
            const double residual = Node::kDiodeCurrent * s.value + gt * t - (q + hp);
            worst = std::max(worst, std::fabs(residual / (gt + Node::kDiodeCurrent * s.slope)));
        }
        EXPECT_LT(worst, 2e-5);
    }
    {
        // j - y (vj + 6.5 i) - i = 0 with i = 2 Is sinh(vj / n Vt); the remaining step in volts.
        using Node = ov::KlonDiodeNode;
        Node node;
        node.reset();
        const double is = 1.42e-6, y = 1.2e-3;
        const double critical = Node::kNvt * std::log(Node::kNvt / (std::sqrt(2.0) * is));
        uint64_t steps = 0;
        double worst = 0.0;
        for (size_t i = 0; i < 40000; ++i) {
            const double j = 1e-3 * drive(i);
            node.solve(j, y, is, critical, tables, steps);
            const double vj = node.junction;
            const ov::ValueSlope s = tables.sinhLinear(vj * Node::kPerNvt);
            const double current = 2.0 * is * s.value, slope = 2.0 * is * Node::kPerNvt * s.slope;
            const double residual = j - y * (vj + Node::kSeriesOhm * current) - current;
            worst = std::max(worst, std::fabs(residual / (y + (1.0 + Node::kSeriesOhm * y) * slope)));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

// A stereo pair of pedals stepped together renders what each pedal renders alone, sample for
// sample and in its meters: the two sides hear different signals and, for a while, different
// variants and drives; one side goes silent, gets non-finite input, runs another circuit, the
// library functions or is switched off, and comes back.
// With avx false the pair runs the portable frames (the pedals alone keep the processor's choice).
void expectPairRendersAsAlone(int32_t circuit, bool avx) {
    SCOPED_TRACE(std::string(circuitName(circuit)) + (avx ? "" : ", portable pair"));
    const std::vector<float> loud = noise(9000, 7.9, 3);  // +18 dB: the solves run far out
    const std::vector<float> plucked = sine(110.0, 0.8, 9000);
    const std::vector<float> quiet = sine(1700.0, 0.002, 9000);
    const auto stepFor = [](int32_t part, StompSettings l, StompSettings r, Stomp* pedals[4]) {
        if (part == 1) r.variant = 2, r.drive = 3.0f, ++r.variantChanges;
        if (part == 3) r.circuit = r.circuitModel = StompSettings::kMuff, ++r.circuitChanges;
        if (part == 5) r.off = true;
        if (part == 6) l.mix = 0.5f;
        pedals[0]->setSettings(l), pedals[2]->setSettings(l);
        pedals[1]->setSettings(r), pedals[3]->setSettings(r);
        const bool exact = part == 4;
        pedals[1]->setExactMath(exact), pedals[3]->setExactMath(exact);
    };
    const StompSettings s = record(circuit, 40.0f, 0.7f, 0);
    auto left = pedal(s), right = pedal(s), leftAlone = pedal(s), rightAlone = pedal(s);
    Stomp* pedals[4] = {left.get(), right.get(), leftAlone.get(), rightAlone.get()};
    left->allowAvx(avx), right->allowAvx(avx);
    for (int32_t part = 0; part < 8; ++part) {
        stepFor(part, s, s, pedals);
        for (size_t i = 0; i < 1500; ++i) {
            const size_t k = static_cast<size_t>(part) * 1000 + i % 1000;
            float l = part % 2 == 0 ? loud[k] : plucked[k];
            float r = part == 2 ? 0.0f : (part % 2 == 0 ? quiet[k] : loud[k]);
            if (part == 2 && i % 97 == 0) l = std::numeric_limits<float>::quiet_NaN();
            const float yl = leftAlone->process(l), yr = rightAlone->process(r);
            Stomp::processPair(*left, *right, l, r);
            ASSERT_EQ(std::memcmp(&l, &yl, sizeof l), 0) << "left, part " << part << " sample " << i;
            ASSERT_EQ(std::memcmp(&r, &yr, sizeof r), 0) << "right, part " << part << " sample " << i;
        }
        for (int32_t side = 0; side < 2; ++side) {
            const ov::StompMeterReading a = pedals[side]->takeMeterReading(), b = pedals[side + 2]->takeMeterReading();
            EXPECT_EQ(a.inputLevel, b.inputLevel);
            EXPECT_EQ(a.clipping, b.clipping) << "part " << part << " side " << side;
            EXPECT_EQ(a.circuitPeak, b.circuitPeak);
            const ov::StompSolverStats& p = pedals[side]->solverStats();
            const ov::StompSolverStats& q = pedals[side + 2]->solverStats();
            EXPECT_EQ(p.solved, q.solved);
            EXPECT_EQ(p.iterations, q.iterations) << "part " << part << " side " << side;
            EXPECT_EQ(p.flagged, q.flagged);
        }
    }
}

#if defined(OV_WIDE_AVX)
// Where the processor has AVX, the circuits' AVX forms render the portable forms' bits, in the
// samples and the meters: loud (+18 dB) and plucked input with NaN bursts, every variant, a drive
// and variant change midway, at two rates.
TEST(StompFrame, TheAvxFormsRenderWhatThePortableFormsRender) {
    if (!ov::useAvx(true)) GTEST_SKIP() << "this build or processor has no AVX";
    const std::vector<float> loud = noise(3000, 7.9, 11);
    const std::vector<float> plucked = sine(110.0, 0.8, 3000);
    for (double rate : {44100.0, 96000.0}) {
        for (int32_t circuit : kCircuits) {
            for (int32_t variant = 0; variant < 3; ++variant) {
                SCOPED_TRACE(std::string(circuitName(circuit)) + " variant " + std::to_string(variant) + " at " +
                             std::to_string(rate));
                StompSettings s = record(circuit, 40.0f, 0.7f, variant);
                auto fast = pedal(s, rate), portable = pedal(s, rate);
                portable->allowAvx(false);
                for (size_t i = 0; i < loud.size(); ++i) {
                    if (i == 2000) {
                        s.drive = 2.0f, s.variant = (variant + 1) % 3, ++s.variantChanges;
                        fast->setSettings(s), portable->setSettings(s);
                    }
                    float x = i < 1500 ? loud[i] : plucked[i];
                    if (i % 211 == 0) x = std::numeric_limits<float>::quiet_NaN();
                    const float a = fast->process(x), b = portable->process(x);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "sample " << i;
                }
                const ov::StompMeterReading a = fast->takeMeterReading(), b = portable->takeMeterReading();
                EXPECT_EQ(a.clipping, b.clipping);
                EXPECT_EQ(a.circuitPeak, b.circuitPeak);
            }
        }
    }
}
#endif

// A run through processRun renders what process renders sample by sample, in the samples and the
// meters, for every circuit: runs of 1, 3, 129 and 300 samples (longer than the held part's
// chunk) over settled controls, a drive glide, a variant change (the change ramp inside a held
// run), half mix, loud input with NaN bursts, the library functions, switching off and back on.
TEST(StompFrame, ARunRendersWhatTheFrameRendersSampleBySample) {
    const std::vector<float> loud = noise(6000, 7.9, 5);
    const std::vector<float> plucked = sine(110.0, 0.8, 6000);
    const int32_t runs[] = {129, 1, 300, 3};
    for (int32_t circuit : kCircuits) {
        SCOPED_TRACE(circuitName(circuit));
        StompSettings s = record(circuit, 20.0f, 0.7f, 0);
        auto running = settledPedal(s), alone = settledPedal(s);
        size_t at = 0;
        for (int32_t part = 0; part < 7; ++part) {
            if (part == 1) s.drive = 3.0f;
            if (part == 2) s.variant = 2, ++s.variantChanges;
            if (part == 3) s.mix = 0.5f;
            if (part == 5) s.off = true;
            if (part == 6) s.off = false, s.mix = 1.0f;
            running->setSettings(s), alone->setSettings(s);
            running->setExactMath(part == 4), alone->setExactMath(part == 4);
            for (size_t end = at + 800; at < end;) {
                const size_t n = static_cast<size_t>(runs[at % 4]);
                std::vector<float> x(n), y(n);
                for (size_t k = 0; k < n; ++k) {
                    x[k] = part % 2 == 0 ? loud[(at + k) % loud.size()] : plucked[(at + k) % plucked.size()];
                    if ((at + k) % 157 == 0) x[k] = std::numeric_limits<float>::quiet_NaN();
                }
                running->processRun(x.data(), y.data(), static_cast<int32_t>(n));
                for (size_t k = 0; k < n; ++k) {
                    const float expected = alone->process(x[k]);
                    ASSERT_EQ(std::memcmp(&y[k], &expected, sizeof expected), 0) << "part " << part << " sample " << at + k;
                }
                at += n;
            }
            const ov::StompMeterReading a = running->takeMeterReading(), b = alone->takeMeterReading();
            EXPECT_EQ(a.inputLevel, b.inputLevel) << "part " << part;
            EXPECT_EQ(a.clipping, b.clipping) << "part " << part;
            EXPECT_EQ(a.circuitPeak, b.circuitPeak) << "part " << part;
        }
    }
}

TEST(StompFrame, APairRendersWhatEachPedalRendersAlone) {
    for (bool avx : {true, false}) {
        expectPairRendersAsAlone(StompSettings::kScream, avx);
        expectPairRendersAsAlone(StompSettings::kKlon, avx);
        expectPairRendersAsAlone(StompSettings::kRat, avx);
    }
}

}  // namespace

}  // namespace stomp_frame_test

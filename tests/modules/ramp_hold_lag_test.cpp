// Ramp, sample-and-hold and lag, timed in samples at 48 kHz from their outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module_rig.h"
#include "modules/ramp.h"
#include "modules/sample_hold.h"
#include "modules/slew.h"

namespace ramp_hold_lag_test {

namespace {

using modtest::kRate;
using modtest::step;

// Times are in seconds. The rest time picks the mode in these tests: 20 leaves the ramp idle after
// one cycle until it is triggered, while 0.5 and 0.001 let it start over by itself.
void init(ov::Ramp& ramp, float rise, float hold, float fall, float rest) {
    ramp.prepare(kRate);
    ramp.setRise(rise);
    ramp.setHold(hold);
    ramp.setFall(fall);
    ramp.setRest(rest);
}

// Samples processed while the ramp stays in `s`.
int runWhile(ov::Ramp& ramp, int32_t s) {
    // The count includes the step on which the ramp leaves `s`, and is 0, with no step taken, when
    // the ramp is already in another state. The cap ends the loop for a ramp that never leaves.
    int n = 0;
    while (ramp.state() == s && n < 10000000) {
        step(ramp);
        ++n;
    }
    return n;
}

TEST(Ramp, StageLengthsInSamples) {
    struct Case {
        const char* name;
        float rise, hold, fall;
        // Expected counts are seconds times 48000, so 0.003 s gives 144. A rise of 0.0001 s would
        // be 4.8 samples, but the expected 96 is the 0.002 s floor.
        int riseSamples, holdSamples, fallSamples;
    };
    const Case cases[] = {
        {"shortest rise, no hold", 0.002f, 0.0f, 0.003f, 96, 0, 144},
        {"default times", 0.1f, 0.0f, 0.3f, 4800, 0, 14400},
        {"with hold", 0.01f, 0.25f, 0.01f, 480, 12000, 480},
        {"rise below the floor", 0.0001f, 0.0f, 0.003f, 96, 0, 144},
    };
    for (const Case& c : cases) {
        ov::Ramp ramp;
        init(ramp, c.rise, c.hold, c.fall, 20.0f);
        ramp.trigger();
        float y = 0.0f;
        int rising = 0;
        // Stepped here rather than through runWhile because the last output is needed: the step
        // that ends the rise must already deliver exactly 1.
        while (ramp.state() == ov::Ramp::kRising) {
            y = step(ramp);
            ++rising;
        }
        EXPECT_EQ(rising, c.riseSamples) << c.name;
        EXPECT_EQ(y, 1.0f) << c.name;
        // With no hold the ramp must go straight from rising to falling, so runWhile returns 0
        // without using up a falling sample.
        EXPECT_EQ(runWhile(ramp, ov::Ramp::kHolding), c.holdSamples) << c.name;
        EXPECT_EQ(ramp.state(), ov::Ramp::kFalling) << c.name;
        EXPECT_LT(step(ramp), 1.0f) << c.name << ": falling on the next sample";
        // The 1 is the falling sample already taken by the check above.
        EXPECT_EQ(1 + runWhile(ramp, ov::Ramp::kFalling), c.fallSamples) << c.name;
        EXPECT_EQ(ramp.value(), 0.0) << c.name;
        EXPECT_EQ(ramp.cycles(), 1) << c.name;
        // Rest 20 s: a one-shot that waits for the next trigger.
        EXPECT_EQ(ramp.state(), ov::Ramp::kIdle) << c.name;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(step(ramp), 0.0f) << c.name;
    }
}

TEST(Ramp, ShortRestRepeatsByItself) {
    ov::Ramp ramp;
    init(ramp, 0.002f, 0.0f, 0.003f, 0.5f);
    // The first step still outputs 0 but moves the ramp into its rise, so the state is read after
    // it.
    EXPECT_EQ(step(ramp), 0.0f);
    EXPECT_EQ(ramp.state(), ov::Ramp::kRising) << "free-running: it starts without a trigger";
    for (int cycle = 1; cycle <= 3; ++cycle) {
        runWhile(ramp, ov::Ramp::kRising);
        runWhile(ramp, ov::Ramp::kFalling);
        // The cycle counts as complete when the fall ends, before the rest has run.
        EXPECT_EQ(ramp.cycles(), cycle);
        EXPECT_EQ(runWhile(ramp, ov::Ramp::kResting), 24000) << "0.5 s of rest";
        EXPECT_GT(step(ramp), 0.0f) << "rising again";
    }
}

TEST(Ramp, TriggerRestartsTheRiseFromTheCurrentValue) {
    ov::Ramp ramp;
    init(ramp, 0.01f, 0.0f, 0.01f, 20.0f);
    ramp.trigger();
    runWhile(ramp, ov::Ramp::kRising);
    // The fall lasts 480 samples, so 240 steps bring the ramp from 1 to about 0.5.
    for (int i = 0; i < 240; ++i) step(ramp);
    const double middle = ramp.value();
    ASSERT_NEAR(middle, 0.5, 1e-6);
    ramp.trigger();
    EXPECT_NEAR(step(ramp), middle + 1.0 / 480.0, 1e-6);
    // From 0.5 at 1/480 per sample the rise needs 240 samples, and the check above took one of
    // them.
    EXPECT_EQ(runWhile(ramp, ov::Ramp::kRising), 239) << "the rest of the rise, at the rise rate";
}

// A voice steps its ramp over runs of samples (an idle one-shot ramp in one fill): the same
// outputs and state as sample by sample, for a one-shot ramp idle before its trigger, through a
// cycle into idle and retriggered from there, and for a repeating ramp.
TEST(Ramp, RunsStepWhatSampleBySampleSteps) {
    // 20 gives the one-shot ramp, and 0.001 s a rest of 48 samples between repeats.
    for (const float rest : {20.0f, 0.001f}) {
        ov::Ramp ticked, runs;
        for (ov::Ramp* r : {&ticked, &runs}) init(*r, 0.002f, 0.0f, 0.003f, rest);
        const ov::RunKernel run = runs.runKernel();
        float out[ov::kRunLength];
        int32_t done = 0;
        for (int k = 0; done < 2000; ++k) {
            // Changing run lengths make stage changes fall at different places within a run.
            const int32_t n = k % 3 == 0 ? ov::kRunLength : 1 + k % 50;
            // The one-shot ramp idles through runs 0 and 1, and has finished its first cycle of 96
            // + 144 samples well before run 40 retriggers it. Both ramps are triggered at the same
            // sample count, or their outputs would part.
            if (k == 2 || k == 40) {
                ticked.trigger();
                runs.trigger();
            }
            run(runs, nullptr, nullptr, out, n);
            // The sample-by-sample ramp catches up with the run here, so the output and state
            // checks below compare both at the same sample.
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(step(ticked), out[i]) << "rest " << rest << ", sample " << done + i;
            done += n;
            ASSERT_EQ(ticked.lastOutput(), runs.lastOutput()) << "rest " << rest << ", after sample " << done;
            ASSERT_EQ(ticked.state(), runs.state()) << "rest " << rest << ", after sample " << done;
        }
        EXPECT_EQ(ticked.cycles(), runs.cycles());
        // Makes sure the comparison covered full cycles and not just two idle ramps.
        EXPECT_GE(runs.cycles(), 2) << "rest " << rest;
    }
}

TEST(SampleHold, InternalClockSamplesAtEachWrap) {
    ov::SampleHold sh;
    sh.prepare(kRate);
    sh.setRate(1000.0);  // a new value every 48 samples
    int takes = 0;
    float held = 0.0f;
    for (int i = 0; i < 4800; ++i) {
        // The input is the sample index, so a value taken one sample early or late would show.
        const float x = static_cast<float>(i);
        const float y = step(sh, {x, 0.0f});
        if (sh.triggered()) {
            ++takes;
            EXPECT_EQ(y, x) << i;
            held = y;
        } else {
            EXPECT_EQ(y, held) << i;
        }
    }
    EXPECT_NEAR(takes, 100, 1);
}

TEST(SampleHold, ExternalClockIsASchmittTrigger) {
    ov::SampleHold sh;
    sh.prepare(kRate);
    sh.setExternalClock(true);
    struct Row {
        float signal, clock;
        bool takes;
        float out;
    };
    // The rows run in order through one module, so each depends on the clock state left by those
    // before. The signal differs in every row, which makes a wrong take visible in the output. The
    // last row shows that a NaN clock takes nothing.
    const Row rows[] = {
        {0.1f, 0.0f, false, 0.0f},   {0.2f, 0.5f, true, 0.2f},    // rises to exactly the threshold
        {0.3f, 0.9f, false, 0.2f},   {0.4f, 0.45f, false, 0.2f},  // still high above 0.4
        {0.5f, 0.5f, false, 0.2f},   {0.6f, 0.39f, false, 0.2f},  // falls below 0.4: re-armed
        {0.7f, 0.49f, false, 0.2f},  {0.8f, 0.5f, true, 0.8f},    // fires again
        {-0.9f, std::numeric_limits<float>::quiet_NaN(), false, 0.8f},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(step(sh, {r.signal, r.clock}), r.out) << r.signal;
        EXPECT_EQ(sh.triggered(), r.takes) << r.signal;
    }
}

TEST(SampleHold, DroopMovesTowardZeroWithoutCrossing) {
    for (float sign : {1.0f, -1.0f}) {
        ov::SampleHold sh;
        sh.prepare(kRate);
        sh.setExternalClock(true);
        sh.setDroop(4800.0f);  // 0.1 per sample
        // This rising clock takes 0.35. The clock then stays at 1, so no new edge comes and the
        // 0.9 fed below is never sampled.
        step(sh, {0.35f * sign, 1.0f});
        // The fourth step would go from 0.05 to -0.05, and must stop at 0 instead.
        const float expected[] = {0.25f, 0.15f, 0.05f, 0.0f, 0.0f};
        for (float e : expected) EXPECT_NEAR(step(sh, {0.9f, 1.0f}), e * sign, 1e-6) << sign;
        EXPECT_EQ(sh.held(), 0.0);
    }
}

TEST(Slew, LinearAndExponentialLaws) {
    // Linear: 10 ms rise moves 1/480 per sample; 20 ms fall 1/960.
    ov::Slew lin;
    lin.prepare(kRate);
    lin.setRiseTime(0.01);
    lin.setFallTime(0.02);
    for (int k = 1; k <= 480; ++k) EXPECT_NEAR(step(lin, {1.0f}), k / 480.0, 1e-6) << k;
    // The 480 steps may end a rounding error away from 1, but the next one must land on the input
    // exactly.
    EXPECT_EQ(step(lin, {1.0f}), 1.0f) << "then it takes the input";
    for (int k = 1; k <= 960; ++k) EXPECT_NEAR(step(lin, {0.0f}), 1.0 - k / 960.0, 1e-6) << k;

    // Exponential: after one time constant 1 - 1/e of the way.
    ov::Slew exp;
    exp.prepare(kRate);
    exp.setExponential(true);
    exp.setRiseTime(0.01);
    exp.setFallTime(0.01);
    float y = 0.0f;
    for (int k = 0; k < 480; ++k) y = step(exp, {1.0f});
    EXPECT_NEAR(y, 1.0 - std::exp(-1.0), 1e-5);

    // Settling toward 0 ends on exact 0, not on a denormal tail.
    int n = 0;
    // About 69 time constants of 480 samples are some 33,000 steps, within the 40000 allowed
    // below. The cap ends the loop if the state never reaches 0.
    while (exp.state() != 0.0 && n < 200000) {
        step(exp, {0.0f});
        ++n;
    }
    EXPECT_EQ(exp.state(), 0.0);
    EXPECT_LT(n, 40000) << "1e-30 is 69 time constants down";
}

TEST(Slew, ZeroTimePassesThatDirectionThrough) {
    for (bool exponential : {false, true}) {
        ov::Slew lag;
        lag.prepare(kRate);
        lag.setExponential(exponential);
        lag.setRiseTime(0.0);
        lag.setFallTime(0.05);
        EXPECT_EQ(step(lag, {0.8f}), 0.8f) << exponential;
        // In the linear case 0.05 s is 2400 samples, so one step only falls from 0.8 to about
        // 0.7996. The next rise therefore starts from a partly fallen value and must still arrive
        // in one sample.
        EXPECT_EQ(step(lag, {-0.3f}) > -0.3f, true) << exponential << ": the fall is still slewed";
        EXPECT_EQ(step(lag, {0.9f}), 0.9f) << exponential;
    }
}

}  // namespace

}  // namespace ramp_hold_lag_test

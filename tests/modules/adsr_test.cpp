// Envelope generator: both personalities measured from the output at 48 kHz: attack timing
// and peaks (with the singing overshoot), punch, hold, decay landing, release law, retrigger
// dip, loop, fast release and continuity when the personality or stage is changed from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "module_rig.h"
#include "modules/adsr.h"

namespace adsr_test {

namespace {

using modtest::kRate;
using Stage = ov::Adsr::Stage;

float tick(ov::Adsr& env) { return modtest::step(env); }

// Samples of `n` at 48 kHz, as a time setting.
float samples(double n) { return static_cast<float>(n / kRate); }

void init(ov::Adsr& env, bool snap = false) {
    env.prepare(kRate);
    env.setSnap(snap);
    env.reset();
}

// Runs the current stage until the stage changes; returns the samples it took.
int runWhile(ov::Adsr& env, int32_t s) {
    int n = 0;
    while (env.stage() == s && n < (1 << 22)) {
        tick(env);
        ++n;
    }
    return n;
}

// Gate from idle, run through the attack and a short ANALOG decay until the output sits at the
// sustain level.
void settleAt(ov::Adsr& env, float level) {
    env.setSustain(level);
    env.setDecay(0.001f);
    env.gateOn(false, false);
    for (int i = 0; i < 4800; ++i) tick(env);
}

TEST(Adsr, AnalogAttackPeaksAfter1466TimeConstants) {
    ov::Adsr env;
    init(env);
    env.gateOn(false, true);
    float peak = 0.0f;
    int n = 0;
    while (env.stage() == Stage::kAttack) {
        peak = std::max(peak, tick(env));
        ++n;
    }
    // ln(1.3 / 0.3) x 480 samples = 703.8: the 704th sample lands on the peak.
    EXPECT_EQ(n, 704);
    EXPECT_EQ(peak, 1.0f);
    EXPECT_EQ(env.stage(), Stage::kDecay);

    // The time scale stretches the attack (velocity): twice the scale, twice the samples.
    ov::Adsr slow;
    init(slow);
    slow.setTimeScale(2.0);
    slow.gateOn(false, true);
    EXPECT_EQ(runWhile(slow, Stage::kAttack), 1408);
}

TEST(Adsr, SingingRetriggerOvershootsAndCaps) {
    struct Case {
        const char* name;
        bool sing;
        float expectedPeak;
    };
    const Case cases[] = {
        {"singing from 0.8", true, 1.2f},
        {"not singing starts from 0", false, 1.0f},
    };
    for (const Case& c : cases) {
        ov::Adsr env;
    init(env);
        settleAt(env, 0.8f);
        ASSERT_NEAR(env.output(), 0.8, 1e-7) << c.name;
        env.gateOn(c.sing, c.sing);
        const float first = tick(env);
        EXPECT_EQ(first > 0.8f, c.sing) << c.name << ": the attack starts from the current level only when singing";
        float peak = first;
        while (env.stage() == Stage::kAttack) peak = std::max(peak, tick(env));
        EXPECT_FLOAT_EQ(peak, c.expectedPeak) << c.name;
    }

    // A second singing gate right at the 1.2 peak would overshoot to 1.3: capped at 1.28.
    ov::Adsr env;
    init(env);
    settleAt(env, 0.8f);
    env.gateOn(true, true);
    runWhile(env, Stage::kAttack);
    ASSERT_NEAR(env.output(), 1.2, 1e-7);
    env.gateOn(true, true);
    EXPECT_DOUBLE_EQ(env.attackPeak(), 1.28);
    float peak = 0.0f;
    while (env.stage() == Stage::kAttack) peak = std::max(peak, tick(env));
    EXPECT_FLOAT_EQ(peak, 1.28f);
}

TEST(Adsr, SnapAttackIsAStraightLineThatLandsExactly) {
    ov::Adsr env;
    init(env, true);
    env.setAttack(samples(100));
    env.gateOn(false, true);
    for (int k = 1; k <= 100; ++k) {
        const float y = tick(env);
        EXPECT_NEAR(y, k / 100.0, 1e-7) << k;
        if (k == 100) {
            EXPECT_EQ(y, 1.0f);
        }
    }
    // Hold 0: the decay starts on the very next sample.
    EXPECT_EQ(env.stage(), Stage::kDecay);
    EXPECT_LT(tick(env), 1.0f);

    // Hold 50 samples: 50 samples at the peak in stage 2, then the decay.
    ov::Adsr held;
    init(held, true);
    held.setAttack(samples(100));
    held.setHold(samples(50));
    held.gateOn(false, true);
    for (int k = 0; k < 100; ++k) tick(held);
    EXPECT_EQ(held.stage(), Stage::kHold);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(tick(held), 1.0f) << k;
    EXPECT_EQ(held.stage(), Stage::kDecay);
    EXPECT_LT(tick(held), 1.0f);
}

TEST(Adsr, PunchBendsTheCurveButKeepsPeakLengthAndLanding) {
    for (bool snap : {false, true}) {
        int baseLength = -1;
        float baseMid = 0.0f;
        for (float punch : {0.0f, -1.0f, -0.75f, -0.5f, -0.25f, 0.25f, 0.5f, 1.0f}) {
            ov::Adsr env;
            init(env, snap);
            env.setPunch(punch);
            env.setSustain(0.3f);
            env.gateOn(false, true);
            int n = 0;
            float mid = 0.0f, top = 0.0f, last = 0.0f;
            bool inRange = true;
            while (env.stage() == Stage::kAttack) {
                last = tick(env);
                if (++n == 240) mid = last;
                top = std::max(top, last);
                inRange = inRange && last >= 0.0f && last <= 1.0f;
            }
            if (baseLength < 0) {
                baseLength = n;
                baseMid = mid;
            }
            const auto label = ::testing::Message() << (snap ? "SNAP" : "ANALOG") << " punch " << punch;
            EXPECT_EQ(n, baseLength) << label;
            EXPECT_EQ(last, 1.0f) << label;
            EXPECT_EQ(top, 1.0f) << label;
            EXPECT_TRUE(inRange) << label;
            // Between -0.5 and 0 a SNAP attack stays straight; everywhere else punch bends it.
            const bool straight = punch == 0.0f || (snap && punch >= -0.5f && punch < 0.0f);
            if (straight) {
                EXPECT_NEAR(mid, baseMid, 1e-6) << label;
            } else {
                EXPECT_GT(std::fabs(mid - baseMid), 0.01f) << label;
            }
            if (snap) {
                // The SNAP decay lands on the sustain level whatever the punch.
                const int decay = runWhile(env, Stage::kDecay);
                EXPECT_EQ(decay, 4800) << label;
                EXPECT_FLOAT_EQ(static_cast<float>(env.output()), 0.3f) << label;
            }
        }
    }
}

TEST(Adsr, SnapDecayLandsInSustainAnalogKeepsApproaching) {
    ov::Adsr snap;
    init(snap, true);
    snap.setSustain(0.4f);
    snap.gateOn(false, true);
    runWhile(snap, Stage::kAttack);
    EXPECT_EQ(runWhile(snap, Stage::kDecay), 4800);
    EXPECT_EQ(snap.stage(), Stage::kSustain);
    EXPECT_EQ(tick(snap), 0.4f);

    ov::Adsr analog;
    init(analog);
    analog.setSustain(0.4f);
    analog.gateOn(false, true);
    runWhile(analog, Stage::kAttack);
    for (int i = 0; i < 48000; ++i) tick(analog);  // 10 decay time constants
    EXPECT_EQ(analog.stage(), Stage::kDecay);
    EXPECT_NEAR(analog.output(), 0.4, 1e-4);
}

TEST(Adsr, SnapReleaseIsCubic) {
    ov::Adsr env;
    init(env, true);
    env.setSustain(0.5f);
    env.setRelease(samples(1000));
    env.gateOn(false, true);
    runWhile(env, Stage::kAttack);
    runWhile(env, Stage::kDecay);
    ASSERT_EQ(tick(env), 0.5f);
    env.noteOff();
    int idleAt = 0;
    for (int k = 1; k <= 1000 && idleAt == 0; ++k) {
        const double expected = 0.5 * std::pow(1.0 - k / 1000.0, 3.0);
        const float y = tick(env);
        if (env.stage() == Stage::kIdle) {
            idleAt = k;
            EXPECT_LT(expected, 1e-4) << "idle only below 0.0001";
            EXPECT_EQ(y, 0.0f);
        } else {
            EXPECT_NEAR(y, expected, 1e-7) << k;
            if (k == 500) {
                EXPECT_EQ(y, 0.0625f);
            }
        }
    }
    // 0.5 (1 - k/1000)^3 < 1e-4 from k = 942 on: idle there, before the 1000th sample.
    EXPECT_EQ(idleAt, 942);
}

TEST(Adsr, AnalogReleaseFollowsItsTimeConstant) {
    ov::Adsr env;
    init(env);
    settleAt(env, 0.8f);
    env.setRelease(0.05f);
    env.noteOff();
    for (int i = 0; i < 2400; ++i) tick(env);  // one time constant
    EXPECT_NEAR(env.output(), 0.8 * std::exp(-1.0), 1e-4);
    EXPECT_EQ(runWhile(env, Stage::kRelease) > 0, true);
    EXPECT_EQ(env.stage(), Stage::kIdle);
    EXPECT_EQ(tick(env), 0.0f);
}

TEST(Adsr, RetriggerDipFallsToZeroThenAttacksWithoutOvershoot) {
    ov::Adsr env;
    init(env);
    settleAt(env, 0.9f);
    EXPECT_EQ(env.dipLength(), 288);
    env.retrigger();
    for (int k = 1; k <= 288; ++k) {
        const float y = tick(env);
        EXPECT_NEAR(y, 0.9 * (1.0 - k / 288.0), 1e-6) << k;
    }
    EXPECT_EQ(env.output(), 0.0);
    EXPECT_EQ(env.stage(), Stage::kAttack);
    float peak = 0.0f;
    int n = 0;
    while (env.stage() == Stage::kAttack) {
        peak = std::max(peak, tick(env));
        ++n;
    }
    EXPECT_EQ(n, 704) << "a full attack from silence";
    EXPECT_EQ(peak, 1.0f) << "no singing overshoot after a dip";

    // From idle (or a level at most 1e-6) the attack starts at once.
    ov::Adsr idle;
    init(idle);
    idle.retrigger();
    EXPECT_EQ(idle.dipCount(), 0);
    EXPECT_GT(tick(idle), 0.0f);
}

TEST(Adsr, LoopRepeatsAttackHoldDecay) {
    ov::Adsr snap;
    init(snap, true);
    snap.setAttack(samples(48));
    snap.setHold(samples(24));
    snap.setDecay(samples(96));
    snap.setSustain(0.5f);
    snap.setLoop(true);
    snap.gateOn(false, true);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 1; i <= 168 * 5; ++i) {
        const float y = tick(snap);
        if (i > 168) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        EXPECT_EQ(snap.loopCount(), i / 168) << i;
    }
    EXPECT_EQ(lo, 0.5f) << "later cycles attack from the sustain level";
    EXPECT_EQ(hi, 1.0f);

    ov::Adsr analog;
    init(analog);
    analog.setAttack(0.002f);
    analog.setDecay(0.004f);
    analog.setSustain(0.5f);
    analog.setLoop(true);
    analog.gateOn(false, true);
    float alo = 1.0f;
    for (int i = 0; i < 48000; ++i) {
        const float y = tick(analog);
        if (i > 4800) alo = std::min(alo, y);
    }
    EXPECT_GT(analog.loopCount(), 10);
    EXPECT_NEAR(alo, 0.5f, 0.0011f) << "an ANALOG loop restarts within 0.001 of sustain";

    // Loop switched on while sustaining restarts the attack from the sustain level.
    ov::Adsr late;
    init(late, true);
    late.setSustain(0.6f);
    late.gateOn(false, true);
    runWhile(late, Stage::kAttack);
    runWhile(late, Stage::kDecay);
    tick(late);
    late.setLoop(true);
    tick(late);
    EXPECT_EQ(late.stage(), Stage::kAttack);
    EXPECT_EQ(late.loopCount(), 1);
    EXPECT_GT(tick(late), 0.6f);
}

TEST(Adsr, FastReleaseUsesThirtyMilliseconds) {
    ov::Adsr env;
    init(env);
    env.setRelease(5.0f);
    settleAt(env, 0.8f);
    env.noteOff();
    env.setFastRelease(true);
    for (int i = 0; i < 1440; ++i) tick(env);
    EXPECT_NEAR(env.output(), 0.8 * std::exp(-1.0), 2e-4);
    runWhile(env, Stage::kRelease);
    EXPECT_EQ(env.stage(), Stage::kIdle);
    env.gateOn(false, true);
    EXPECT_FALSE(env.fastRelease()) << "a gate clears the damped release";
}

// Toggling the personality or writing the stage never makes the output jump: the next sample
// continues from the current output at the stage's normal pace.
TEST(Adsr, ChangesFromOutsideContinueWithoutAJump) {
    enum Action { kToggleSnap, kWriteRelease, kWriteDecay, kWriteAttack };
    struct Case {
        const char* name;
        bool snap;
        int32_t runStage;
        int samplesIn;
        Action action;
    };
    const Case cases[] = {
        {"ANALOG attack to SNAP", false, Stage::kAttack, 300, kToggleSnap},
        {"SNAP attack to ANALOG", true, Stage::kAttack, 300, kToggleSnap},
        {"ANALOG decay to SNAP", false, Stage::kDecay, 2000, kToggleSnap},
        {"SNAP decay to ANALOG", true, Stage::kDecay, 2000, kToggleSnap},
        {"ANALOG release to SNAP", false, Stage::kRelease, 600, kToggleSnap},
        {"SNAP release to ANALOG", true, Stage::kRelease, 600, kToggleSnap},
        {"SNAP sustain written to release", true, Stage::kSustain, 10, kWriteRelease},
        {"ANALOG attack written to decay", false, Stage::kAttack, 300, kWriteDecay},
        {"SNAP decay written to attack", true, Stage::kDecay, 1000, kWriteAttack},
    };
    for (const Case& c : cases) {
        ov::Adsr env;
        init(env, c.snap);
        env.setSustain(0.5f);
        env.setRelease(0.05f);
        env.gateOn(false, true);
        if (c.runStage == Stage::kRelease) {
            runWhile(env, Stage::kAttack);
            env.noteOff();
        }
        while (env.stage() != c.runStage) tick(env);
        float prev = 0.0f;
        for (int i = 0; i < c.samplesIn; ++i) prev = tick(env);
        switch (c.action) {
            case kToggleSnap: env.setSnap(!c.snap); break;
            case kWriteRelease: env.setStage(Stage::kRelease); break;
            case kWriteDecay: env.setStage(Stage::kDecay); break;
            case kWriteAttack: env.setStage(Stage::kAttack); break;
        }
        float worst = 0.0f;
        for (int i = 0; i < 64; ++i) {
            const float y = tick(env);
            worst = std::max(worst, std::fabs(y - prev));
            prev = y;
        }
        // The steepest regular step of these settings is an attack's 1.3 / 480 per sample.
        EXPECT_LT(worst, 0.004f) << c.name;
    }
}

TEST(Adsr, ClearingSingDuringAnAttackRetargetsWithoutAJump) {
    ov::Adsr env;
    init(env);
    settleAt(env, 0.8f);
    env.gateOn(true, true);
    ASSERT_NEAR(env.attackPeak(), 1.2, 1e-7);
    float prev = 0.0f;
    for (int i = 0; i < 100; ++i) prev = tick(env);
    env.setSing(false);
    EXPECT_DOUBLE_EQ(env.attackPeak(), 1.0);
    float peak = 0.0f, worst = 0.0f;
    while (env.stage() == Stage::kAttack) {
        const float y = tick(env);
        worst = std::max(worst, std::fabs(y - prev));
        peak = std::max(peak, y);
        prev = y;
    }
    EXPECT_LT(worst, 0.003f);
    EXPECT_EQ(peak, 1.0f);
}

TEST(Adsr, GainScalesTheOutputNotTheContour) {
    ov::Adsr env;
    init(env, true);
    env.setAttack(samples(48));
    env.setGain(0.25);
    env.gateOn(false, true);
    float y = 0.0f;
    for (int i = 0; i < 48; ++i) y = tick(env);
    EXPECT_EQ(env.output(), 1.0);
    EXPECT_EQ(y, 0.25f);
}

// A voice steps its envelopes over runs of samples: the steady stages' loops give the same bits
// as the envelope sample by sample, in a decay toward a sustain of 0 down to where the state
// cleaning flushes it, a decay toward a sustain below the loops' trusted range, a release that
// ends inside a run and an infinite gain, and they leave the same state (the decay's hidden
// progress shows once the punch bends the rest of the decay).
TEST(Adsr, RunsStepWhatSampleBySampleSteps) {
    struct Case {
        const char* name;
        float sustain;
        double decaySamples, releaseSamples, gain;
        int noteOffAt;  // -1: held
    };
    const Case cases[] = {
        {"decay to 0 until flushed", 0.0f, 20.0, 50.0, 1.0, -1},
        {"decay to 0.7", 0.7f, 2000.0, 50.0, 0.8, -1},
        {"decay to a sustain of 1e-25", 1e-25f, 30.0, 50.0, 1.0, -1},
        {"release ends inside a run", 0.5f, 100.0, 300.0, 2.0, 1500},
        {"infinite gain", 0.6f, 100.0, 100.0, INFINITY, 700},
    };
    const int32_t lengths[] = {64, 1, 37, 64, 5, 64, 63, 2};
    for (const Case& c : cases) {
        ov::Adsr ticked, runs;
        for (ov::Adsr* env : {&ticked, &runs}) {
            init(*env);
            env->setDecay(samples(c.decaySamples));
            env->setSustain(c.sustain);
            env->setRelease(samples(c.releaseSamples));
            env->setGain(c.gain);
            env->gateOn(false, false);
        }
        const ov::RunKernel run = runs.runKernel();
        float out[ov::kRunLength];
        int32_t done = 0;
        for (int k = 0; done < 6000; ++k) {
            const int32_t n = lengths[k % 8];
            if (c.noteOffAt >= done && c.noteOffAt < done + n) {
                // The note ends at the run's start, on both.
                for (ov::Adsr* env : {&ticked, &runs}) env->noteOff();
            }
            run(runs, nullptr, nullptr, out, n);
            for (int32_t i = 0; i < n; ++i) {
                const float y = tick(ticked);
                ASSERT_EQ(std::memcmp(&y, &out[i], sizeof(float)), 0) << c.name << ", sample " << done + i;
            }
            done += n;
            ASSERT_EQ(ticked.level(), runs.level()) << c.name << ", after sample " << done;
        }
        EXPECT_EQ(ticked.stage(), runs.stage()) << c.name;
        for (ov::Adsr* env : {&ticked, &runs}) env->setPunch(0.6f);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(tick(ticked), tick(runs)) << c.name << ", punched sample " << i;
    }
}

// A voice asks before a run how many samples its envelope steps before it is idle: the answer is
// the sample at which the release really ends, or the limit when it ends later, for ANALOG and
// fast releases whose end falls just inside, at and just beyond the limit.
TEST(Adsr, SamplesBeforeIdleIsWhereTheReleaseEnds) {
    for (const bool fast : {false, true}) {
        for (const double release : {10.0, 300.0, 3000.0}) {
            ov::Adsr probe;
            init(probe);
            probe.setRelease(samples(release));
            settleAt(probe, 0.7f);
            probe.noteOff();
            probe.setFastRelease(fast);
            int32_t length = 0;  // samples of the release, the last one going idle
            while (probe.stage() != Stage::kIdle) {
                tick(probe);
                ++length;
            }
            for (const int32_t limit : {length - 1, length, length + 1, 64, 4096}) {
                if (limit <= 0) continue;
                ov::Adsr env;
                init(env);
                env.setRelease(samples(release));
                settleAt(env, 0.7f);
                env.noteOff();
                env.setFastRelease(fast);
                EXPECT_EQ(env.samplesBeforeIdle(limit), std::min(length, limit))
                    << (fast ? "fast" : "ANALOG") << " release of " << release << " samples, limit " << limit;
            }
        }
    }
}

}  // namespace

}  // namespace adsr_test

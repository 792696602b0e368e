// Virtual-analog oscillator core on the bench: residual tables, the exact structure of a
// band-limited saw, pitch at fixed notes, alias levels per waveform from the output spectrum,
// the reset-time law, sync, FM, the stopped MTPLY case, rolloff, repeatability and robustness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_signal.h"
#include "modules/blep_residuals.h"
#include "modules/osc_slot.h"
#include "modules/osc_va.h"

namespace osc_va_test {

namespace {

struct OscSetup {
    int32_t wave = ov::OscVA::kWaveSaw;
    int32_t core = ov::OscVA::kCoreRamp;
    float pw = 0.5f;
    float pwDepth = 0.0f;
    int32_t pwMode = ov::OscVA::kPwDiff;
    float pwDc = 0.0f;
    double resetUs = 0.0;
    double trim = 1.0;
    float jitter = 0.0f, grit = 0.0f, sag = 0.0f, curve = 0.0f;
};

void configure(ov::OscVA& osc, double rate, double hz, const OscSetup& s) {
    osc.setWave(s.wave);
    osc.setCore(s.core);
    osc.setPulseWidth(s.pw);
    osc.setPwDepth(s.pwDepth);
    osc.setPwMode(s.pwMode);
    osc.setPwDc(s.pwDc);
    osc.setResetTimeUs(s.resetUs);
    osc.setResetTrim(s.trim);
    osc.setJitter(s.jitter);
    osc.setGrit(s.grit);
    osc.setSag(s.sag);
    osc.setCurve(s.curve);
    osc.setSeed(0x1234u);
    osc.prepare(rate);
    osc.setFrequency(hz);
}

std::vector<float> render(ov::OscVA& osc, std::size_t n, float fm = 0.0f) {
    std::vector<float> y(n);
    const float in[2] = {fm, 0.0f};
    float out[2];
    for (std::size_t i = 0; i < n; ++i) {
        osc.process(in, out);
        y[i] = out[0];
    }
    return y;
}

std::vector<float> renderSetup(const OscSetup& s, double rate, double hz, std::size_t n) {
    ov::OscVA osc;
    configure(osc, rate, hz, s);
    return render(osc, n);
}

TEST(ResidualTables, StepAndRampResidualsVanishAtTheEdgesAndSplitTheJump) {
    const ov::ResidualTables& t = ov::residualTables();
    EXPECT_EQ(&t, &ov::residualTables());
    // Far from the event the band-limited step equals the ideal one.
    EXPECT_NEAR(ov::residualAt(t.step, -15.99), 0.0, 1e-6);
    EXPECT_NEAR(ov::residualAt(t.step, 15.99), 0.0, 1e-6);
    EXPECT_NEAR(ov::residualAt(t.ramp, -15.99), 0.0, 1e-6);
    EXPECT_NEAR(ov::residualAt(t.ramp, 15.99), 0.0, 1e-6);
    // At the event the symmetric kernel has done half the step: +0.5 before, -0.5 after.
    EXPECT_NEAR(ov::residualAt(t.step, -1e-9), 0.5, 1e-6);
    EXPECT_NEAR(ov::residualAt(t.step, 0.0), -0.5, 1e-6);
    // The ramp residual is continuous and positive at the corner (the rounded corner lies
    // above the ideal one): A(0) = the kernel's first moment about the left edge.
    EXPECT_NEAR(ov::residualAt(t.ramp, -1e-9), ov::residualAt(t.ramp, 0.0), 1e-6);
    EXPECT_GT(ov::residualAt(t.ramp, 0.0), 0.05);
    EXPECT_DOUBLE_EQ(ov::residualAt(t.step, 16.0), 0.0);
    EXPECT_DOUBLE_EQ(ov::residualAt(t.step, -16.0), 0.0);
}

// The saw with no imperfections is the naive saw 16 samples late plus one step residual of -2
// at every wrap, at the wrap's fractional time.
TEST(OscVA, PlainSawIsTheDelayedNaiveSawPlusOneStepResidualPerWrap) {
    const double rate = 48000.0, hz = 1234.567;
    ov::OscVA osc;
    configure(osc, rate, hz, OscSetup{});
    const std::size_t n = 600;
    const std::vector<float> y = render(osc, n);

    const double inc = hz / rate;
    struct Wrap {
        std::size_t tick;
        double fraction;
    };
    std::vector<double> naive(n);
    std::vector<Wrap> wraps;
    double phase = 0.0;
    for (std::size_t t = 0; t < n; ++t) {
        naive[t] = 2.0 * phase - 1.0;
        if (phase + inc >= 1.0) wraps.push_back({t, (1.0 - phase) / inc});
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
    }
    // A wrap during sample t corrects the 32 ring slots of samples t - 16 .. t + 15.
    const ov::ResidualTables& tables = ov::residualTables();
    double worst = 0.0;
    for (std::size_t t = 16; t < n; ++t) {
        const std::size_t s = t - 16;
        double expected = naive[s];
        for (const Wrap& w : wraps) {
            const double i = static_cast<double>(s) - static_cast<double>(w.tick);
            if (i >= -16.0 && i <= 15.0) expected += -2.0 * ov::residualAt(tables.step, i - w.fraction);
        }
        worst = std::max(worst, std::abs(expected - y[t]));
    }
    EXPECT_LT(worst, 2e-6);
    for (std::size_t t = 0; t < 16; ++t) EXPECT_EQ(y[t], 0.0f) << "16 samples of latency";
}

// Every waveform and core at fixed notes plays its pitch (rising zero crossings).
TEST(OscVA, PitchAtFixedNotes) {
    struct Row {
        const char* name;
        OscSetup s;
        double hz;
    };
    const Row rows[] = {
        {"SIN 110", {.wave = 0}, 110.0},
        {"TRI 440", {.wave = 1}, 440.0},
        {"SAW 261.63", {.wave = 2}, 261.63},
        {"PLS 1000", {.wave = 3}, 1000.0},
        {"SAW 3520", {.wave = 2}, 3520.0},
        {"TRIANGLE core TRI 440", {.wave = 1, .core = 1}, 440.0},
        {"TRIANGLE core SAW 97.99", {.wave = 2, .core = 1}, 97.99},
        {"SIN PW depth 440", {.wave = 0, .pw = 0.3f, .pwDepth = 0.7f}, 440.0},
        {"SAW reset 40us trim 1 at 1 kHz", {.wave = 2, .resetUs = 40.0, .trim = 1.0}, 1000.0},
    };
    for (const Row& r : rows) {
        for (double rate : {48000.0, 96000.0}) {
            const std::vector<float> y = renderSetup(r.s, rate, r.hz, static_cast<std::size_t>(rate));
            EXPECT_NEAR(bench::zeroCrossingHz(y, 64, rate), r.hz, r.hz * 5e-4) << r.name << " at " << rate;
        }
    }
}

// A 5 kHz saw at a 48 kHz host: the strongest alias (off the harmonic series, below 20 kHz)
// against the fundamental, at both internal rates, next to the naive saw's.
TEST(OscVA, SawAliasingFarBelowTheNaiveSaw) {
    const double f0 = 5000.0;
    for (double rate : {48000.0, 96000.0}) {
        const std::size_t n = 1 << 16;
        const std::vector<float> y = renderSetup(OscSetup{}, rate, f0, n + 64);
        const bench::AliasReading bl = bench::aliasLevel(bench::spectrum(y, 64, n), rate, f0, 20000.0);
        std::vector<float> naive(n);
        double phase = 0.0;
        for (float& v : naive) {
            v = static_cast<float>(2.0 * phase - 1.0);
            phase += f0 / rate;
            if (phase >= 1.0) phase -= 1.0;
        }
        const bench::AliasReading nv = bench::aliasLevel(bench::spectrum(naive, 0, n), rate, f0, 20000.0);
        std::printf("[ alias ] 5 kHz saw at %.0f Hz internal: band-limited %.1f dB (at %.0f Hz), naive %.1f dB\n", rate,
                    bl.aliasDb(), bl.worstAliasHz, nv.aliasDb());
        EXPECT_LT(bl.aliasDb(), -60.0) << rate;
        EXPECT_LT(bl.aliasDb(), nv.aliasDb() - 40.0) << rate;
    }
}

// Every waveform variant band-limits its own jumps and corners: a wrong residual sign or size
// leaves an alias level near the naive waveform's.
TEST(OscVA, EveryWaveformVariantIsBandLimited) {
    struct Row {
        const char* name;
        OscSetup s;
        double limitDb;
    };
    const Row rows[] = {
        {"SAW", {.wave = 2}, -60.0},
        {"PLS 0.5", {.wave = 3, .pw = 0.5f}, -60.0},
        {"PLS 0.2", {.wave = 3, .pw = 0.2f}, -60.0},
        {"TRI", {.wave = 1}, -70.0},
        {"SIN", {.wave = 0}, -90.0},
        {"SIN PW depth 0.8 at 0.3", {.wave = 0, .pw = 0.3f, .pwDepth = 0.8f}, -60.0},
        {"TRI PW depth 0.6 SUM at 0.3", {.wave = 1, .pw = 0.3f, .pwDepth = 0.6f, .pwMode = 1}, -60.0},
        {"TRI PW depth 1 DIFF at 0.5", {.wave = 1, .pw = 0.5f, .pwDepth = 1.0f, .pwMode = 0}, -60.0},
        {"SAW PW depth 1 DIFF at 0.3", {.wave = 2, .pw = 0.3f, .pwDepth = 1.0f}, -60.0},
        {"SAW PW depth 0.5 DIFF DC 1 at 0.3", {.wave = 2, .pw = 0.3f, .pwDepth = 0.5f, .pwDc = 1.0f}, -60.0},
        {"SAW PW depth 0.5 SUM at 0.7", {.wave = 2, .pw = 0.7f, .pwDepth = 0.5f, .pwMode = 1}, -60.0},
        {"SAW reset 20us", {.wave = 2, .resetUs = 20.0, .trim = 1.0}, -60.0},
        {"SAW curve 1", {.wave = 2, .curve = 1.0f}, -60.0},
        {"SAW curve -1 reset 30us", {.wave = 2, .resetUs = 30.0, .curve = -1.0f}, -60.0},
        {"TRIANGLE core TRI", {.wave = 1, .core = 1}, -60.0},
        {"TRIANGLE core SAW", {.wave = 2, .core = 1}, -60.0},
        {"TRIANGLE core PLS 0.3", {.wave = 3, .core = 1, .pw = 0.3f}, -60.0},
        {"TRIANGLE core TRI curve 0.8", {.wave = 1, .core = 1, .curve = 0.8f}, -60.0},
    };
    const double rate = 96000.0, f0 = 3001.0;
    const std::size_t n = 1 << 16;
    for (const Row& r : rows) {
        const std::vector<float> y = renderSetup(r.s, rate, f0, n + 64);
        const bench::AliasReading a = bench::aliasLevel(bench::spectrum(y, 64, n), rate, f0, 20000.0);
        std::printf("[ alias ] %-36s %.1f dB\n", r.name, a.aliasDb());
        EXPECT_LT(a.aliasDb(), r.limitDb) << r.name;
        EXPECT_GT(a.fundamental, 0.1) << r.name;
    }
}

// The TRIANGLE core turns around at its own midpoint, 2.5 to 5 % off centre by the seed, and
// the turnaround wanders with sag and jitter only within their small spans.
TEST(OscVA, TriangleCoreTurnsAroundAtItsSeededMidpoint) {
    for (uint32_t seed : {1u, 2u, 3u, 77u}) {
        ov::OscVA osc;
        configure(osc, 48000.0, 100.0, {.wave = ov::OscVA::kWaveTri, .core = ov::OscVA::kCoreTriangle, .jitter = 1.0f, .sag = 1.0f});
        osc.setSeed(seed);
        osc.reset();
        const double m = osc.triangleMidpoint();
        EXPECT_GE(std::abs(m - 0.5), 0.025 - 1e-12) << seed;
        EXPECT_LE(std::abs(m - 0.5), 0.05 + 1e-12) << seed;
        const std::vector<float> y = render(osc, 480 * 4 + 16);
        // Period 480 samples from phase 0 at sample 16 (the latency): the peak sits at m.
        const auto peak = std::max_element(y.begin() + 16 + 480, y.begin() + 16 + 960) - (y.begin() + 16 + 480);
        EXPECT_NEAR(peak / 480.0, m, 2.5 / 480.0) << seed;
        EXPECT_NEAR(osc.midpoint(), m, 4.5e-5 + 4e-4 + 1e-12) << "redrawn at each wrap within the spans";
    }
}

TEST(OscVA, ResetTimeLengthensThePeriodAndTheTrimCompensatesIt) {
    struct Row {
        int32_t core;
        double trim;
        double expectedHz;
    };
    // 100 us at 5 kHz: each period 200 us + 100 us (RAMP) or + 200 us (TRIANGLE, two resets).
    const Row rows[] = {{0, 0.0, 5000.0 / 1.5}, {1, 0.0, 2500.0}, {0, 1.0, 5000.0}, {0, 0.5, 0.5 * 10000.0 / 1.5 + 2500.0}};
    for (const Row& r : rows) {
        ov::OscVA osc;
        configure(osc, 96000.0, 5000.0, {.wave = 2, .core = r.core, .resetUs = 100.0, .trim = r.trim});
        if (r.trim == 0.5) {
            // Half trim: f' = 5000/(1 - 0.5) x 0.5 + 2500 = 7500, then 7500 / 1.75.
            EXPECT_NEAR(osc.effectiveFrequency(), 7500.0 / 1.75, 1e-9);
            continue;
        }
        EXPECT_NEAR(osc.effectiveFrequency(), r.expectedHz, 1e-9);
        // Count forward wraps over one second through the sync output.
        int wraps = 0;
        const float in[2] = {0.0f, 0.0f};
        float out[2];
        for (int i = 0; i < 96000; ++i) {
            osc.process(in, out);
            if (out[1] > 0.0f) ++wraps;
        }
        EXPECT_NEAR(wraps, r.expectedHz, 1.0) << "core " << r.core << " trim " << r.trim;
    }
}

TEST(OscVA, HardSyncRestartsAtTheMastersWrap) {
    ov::OscVA osc;
    configure(osc, 48000.0, 1000.0, {.wave = 2});
    osc.setSyncMode(ov::OscVA::kSyncHard);
    const float free[2] = {0.0f, 0.0f};
    float out[2];
    for (int i = 0; i < 7; ++i) osc.process(free, out);
    const double inc = 1000.0 / 48000.0;
    const float sync[2] = {0.0f, 0.5f};
    osc.process(sync, out);
    EXPECT_NEAR(osc.phase(), 0.5 * inc, 1e-12) << "restart at mid-sample: half an increment left";
    EXPECT_EQ(out[1], 0.0f) << "a synced sample reports no wrap";
}

TEST(OscVA, HardSyncedSlaveRepeatsWithTheMaster) {
    const double rate = 48000.0;
    ov::OscVA master, slave;
    configure(master, rate, 187.5, {.wave = 2});  // 256 samples per period
    configure(slave, rate, 731.0, {.wave = 2});
    slave.setSyncMode(ov::OscVA::kSyncHard);
    std::vector<float> y(4096);
    float m[2], s[2];
    const float none[2] = {0.0f, 0.0f};
    for (float& v : y) {
        master.process(none, m);
        const float in[2] = {0.0f, m[1]};
        slave.process(in, s);
        v = s[0];
    }
    double worst = 0.0;
    for (std::size_t i = 1024; i + 256 < y.size(); ++i) worst = std::max(worst, std::abs(static_cast<double>(y[i] - y[i + 256])));
    EXPECT_LT(worst, 1e-3) << "the slave's waveform repeats every master period";
    const bench::AliasReading a = bench::aliasLevel(bench::spectrum(y, 512, 2048), rate, 187.5, 20000.0, 3);
    EXPECT_GT(a.fundamental, 0.02) << "the synced tone has the master's fundamental";
}

// A hard-synced slave repeats with the master (1499.3 Hz, off the sample grid): everything off
// the master's harmonic series is alias. The restart's jump and corner are band-limited.
TEST(OscVA, HardSyncedOutputIsBandLimited) {
    const double rate = 96000.0, master = 1499.3;
    for (int32_t wave = 0; wave < 4; ++wave) {
        ov::OscVA m, s;
        configure(m, rate, master, {});
        configure(s, rate, 4053.7, {.wave = wave});
        s.setSyncMode(ov::OscVA::kSyncHard);
        std::vector<float> y((1 << 16) + 256);
        const float none[2] = {0.0f, 0.0f};
        float a[2], b[2];
        for (float& v : y) {
            m.process(none, a);
            const float in[2] = {0.0f, a[1]};
            s.process(in, b);
            v = b[0];
        }
        const bench::AliasReading r = bench::aliasLevel(bench::spectrum(y, 256, 1 << 16), rate, master, 20000.0);
        std::printf("[ alias ] hard sync, wave %d: %.1f dB\n", wave, r.aliasDb());
        EXPECT_LT(r.aliasDb(), -70.0) << wave;
    }
}

TEST(OscVA, SoftSyncReversesAndTheCoreBouncesOffZero) {
    ov::OscVA osc;
    configure(osc, 48000.0, 1000.0, {.wave = 2});
    osc.setSyncMode(ov::OscVA::kSyncSoft);
    const float sync[2] = {0.0f, 0.5f};
    const float none[2] = {0.0f, 0.0f};
    float out[2];
    for (int i = 0; i < 10; ++i) osc.process(none, out);
    const double before = osc.phase();
    osc.process(sync, out);
    EXPECT_EQ(osc.direction(), -1.0);
    EXPECT_LT(osc.phase(), before + 1000.0 / 48000.0) << "running backwards after the reversal";
    int samples = 0;
    while (osc.direction() < 0.0 && samples < 100) {
        osc.process(none, out);
        ++samples;
        ASSERT_TRUE(std::isfinite(out[0]));
    }
    EXPECT_EQ(osc.direction(), 1.0) << "reflected at 0";
    EXPECT_NEAR(samples, 10, 1) << "from about 0.22 back to 0 at one increment per sample";
}

TEST(OscVA, NegativeFmRunsTheSawBackwards) {
    ov::OscVA osc;
    configure(osc, 48000.0, 500.0, {.wave = 2});
    osc.setFmDepth(1.0);
    const std::vector<float> y = render(osc, 16384 + 128, -2.0f);  // increment x (1 - 2): -500 Hz
    double falling = 0.0;
    for (std::size_t i = 100; i < 4800; ++i) falling += y[i] < y[i - 1] ? 1.0 : 0.0;
    EXPECT_GT(falling / 4700.0, 0.85) << "a falling ramp between upward steps";
    EXPECT_NEAR(bench::zeroCrossingHz(y, 100, 48000.0), 500.0, 1.0);
    const bench::AliasReading a = bench::aliasLevel(bench::spectrum(y, 128, 16384), 48000.0, 500.0, 20000.0);
    EXPECT_LT(a.aliasDb(), -60.0) << "the backward wraps are band-limited too";
}

TEST(OscVA, MultiplyDetuneZeroFreezesThePhase) {
    ov::OscVA osc;
    configure(osc, 48000.0, 440.0, {.wave = 2});
    const float none[2] = {0.0f, 0.0f};
    float out[2];
    for (int i = 0; i < 33; ++i) osc.process(none, out);
    osc.setDetuneLaw(ov::OscVA::kDetuneMultiply, 0.0f);
    osc.setFmDepth(0.25);
    const double phase = osc.phase();
    for (float fm : {0.0f, 1.0f, -0.5f}) {
        const float in[2] = {fm, 0.0f};
        osc.process(in, out);
        double x = phase + 0.25 * fm;
        x -= std::floor(x);
        EXPECT_NEAR(out[0], 2.0 * x - 1.0, 1e-6) << "the naive saw at the FM-shifted phase";
    }
    EXPECT_EQ(osc.phase(), phase);
}

// A band-limited edge at 48 kHz already rises by less than 1 per sample; the limiter is seen
// on the stopped core, whose naive output jumps when FM moves its read position.
TEST(OscVA, RolloffLimitsTheSlewRate) {
    for (float rolloff : {0.0f, 1.0f}) {
        ov::OscVA osc;
        configure(osc, 48000.0, 700.0, {.wave = ov::OscVA::kWaveSaw});
        osc.setRolloff(rolloff);
        osc.setDetuneLaw(ov::OscVA::kDetuneMultiply, 0.0f);
        osc.setFmDepth(1.0);
        double steepest = 0.0;
        float previous = 0.0f;
        float out[2];
        for (int i = 0; i < 400; ++i) {
            const float in[2] = {(i / 50) % 2 == 0 ? 0.0f : 0.999f, 0.0f};  // the saw jumps by 1.998
            osc.process(in, out);
            if (i > 0) steepest = std::max(steepest, std::abs(static_cast<double>(out[0] - previous)));
            previous = out[0];
            if (i % 50 == 49) {
                EXPECT_NEAR(out[0], (i / 50) % 2 == 0 ? -1.0 : 0.998, 1e-3) << "settles within the segment";
            }
        }
        if (rolloff == 0.0f) {
            EXPECT_NEAR(steepest, 1.998, 1e-6);
        } else {
            EXPECT_NEAR(osc.maxSlope(), 2.0 / (48000.0 * 40e-6), 1e-12);
            EXPECT_LE(steepest, osc.maxSlope());
            EXPECT_GT(steepest, 0.75) << "the limiter's soft knee passes most of the limit";
        }
    }
}

TEST(OscVA, RendersAfterResetAreIdentical) {
    const OscSetup analog[] = {
        {.wave = 2, .resetUs = 25.0, .trim = 0.3, .jitter = 1.0f, .grit = 1.0f, .sag = 1.0f, .curve = 0.5f},
        {.wave = 1, .core = 1, .jitter = 1.0f, .grit = 1.0f, .sag = 1.0f},
        {.wave = 3, .pw = 0.3f, .sag = 0.7f},
    };
    for (const OscSetup& s : analog) {
        ov::OscVA osc;
        configure(osc, 48000.0, 1100.0, s);
        const std::vector<float> first = render(osc, 3000);
        osc.reset();
        const std::vector<float> second = render(osc, 3000);
        EXPECT_EQ(first, second);
        ov::OscVA other;
        configure(other, 48000.0, 1100.0, s);
        other.setSeed(0x4321u);
        other.reset();
        EXPECT_NE(render(other, 3000), first) << "another seed, another analog character";
    }
}

// A voice runs its oscillators over runs of samples (processRun), which take a shorter path
// where only the phase moves: every waveform, core and imperfection renders the same bits, and
// leaves the same phase and sync output, as sample by sample, with NaN at an FM input of depth 0
// and the shape's rebuild falling on a run's first sample.
TEST(OscVA, RunsRenderWhatSampleBySampleRenders) {
    struct Row {
        const char* name;
        OscSetup s;
        double fmDepth;
    };
    const Row rows[] = {
        {"SAW", {.wave = 2}, 0.0},
        {"PLS 0.3", {.wave = 3, .pw = 0.3f}, 0.0},
        {"TRI", {.wave = 1}, 0.0},
        {"SIN", {.wave = 0}, 0.0},
        {"SIN PW depth 0.8", {.wave = 0, .pw = 0.3f, .pwDepth = 0.8f}, 0.0},
        {"SAW PW depth 0.5 SUM", {.wave = 2, .pw = 0.7f, .pwDepth = 0.5f, .pwMode = 1}, 0.0},
        {"SAW reset, curve, jitter, grit", {.wave = 2, .resetUs = 30.0, .jitter = 1.0f, .grit = 1.0f, .curve = -1.0f}, 0.0},
        {"SAW curve, jitter", {.wave = 2, .jitter = 1.0f, .curve = 0.5f}, 0.0},
        {"TRIANGLE core TRI, jitter", {.wave = 1, .core = 1, .jitter = 1.0f, .grit = 1.0f}, 0.0},
        {"TRIANGLE core PLS", {.wave = 3, .core = 1, .pw = 0.3f}, 0.0},
        {"SAW with sag (sample by sample)", {.wave = 2, .sag = 1.0f}, 0.0},
        {"SAW with FM (sample by sample)", {.wave = 2}, 2.0},
    };
    const float nan = std::nanf("");
    for (const Row& r : rows) {
        ov::OscVA ticked, runs;
        for (ov::OscVA* osc : {&ticked, &runs}) {
            configure(*osc, 96000.0, 1234.5, r.s);
            osc->setFmDepth(r.fmDepth);
        }
        float fm[ov::kRunLength], sync[ov::kRunLength] = {};
        float out[2 * ov::kRunLength];
        int32_t done = 0;
        for (int32_t n : {1, 64, 17, 64, 3, 64, 40, 64, 64, 9}) {
            for (int32_t i = 0; i < n; ++i) fm[i] = (done + i) % 7 == 3 ? nan : 0.25f * static_cast<float>((done + i) % 5);
            runs.processRun(fm, sync, out, n);
            for (int32_t i = 0; i < n; ++i) {
                const float in[2] = {fm[i], 0.0f};
                float y[2];
                ticked.process(in, y);
                ASSERT_EQ(std::memcmp(&y[0], &out[i], sizeof(float)), 0) << r.name << ", sample " << done + i;
                ASSERT_EQ(std::memcmp(&y[1], &out[ov::kRunLength + i], sizeof(float)), 0) << r.name << ", sync " << done + i;
            }
            done += n;
            // Settings change between runs: the next run's first sample rebuilds the shape.
            if (done == 82) {
                ticked.setFrequency(2345.6);
                runs.setFrequency(2345.6);
            }
        }
        EXPECT_EQ(ticked.phase(), runs.phase()) << r.name;
    }
}

// The drift and the PWM move an oscillator's frequency and pulse width every sample; such a
// change alone rebuilds the shape only where the shape reads what moved (the reset ramp the
// frequency; pulse, PW depth and the triangle core's pulse the width). Each waveform under a
// frequency and a width that move every sample renders the same bits as a twin that also
// takes a setting every sample (a full rebuild each time).
TEST(OscVA, AMovingFrequencyAndWidthRenderAsAFullRebuildEverySample) {
    struct Row {
        const char* name;
        OscSetup s;
    };
    const Row rows[] = {
        {"SAW reset 40 us, trim", {.wave = 2, .resetUs = 40.0, .trim = 0.5}},
        {"SAW reset, curve, jitter", {.wave = 2, .resetUs = 30.0, .jitter = 1.0f, .curve = -1.0f}},
        {"SAW curve, jitter", {.wave = 2, .jitter = 1.0f, .curve = 0.5f}},
        {"SAW PW depth DC", {.wave = 2, .pw = 0.3f, .pwDepth = 0.6f, .pwDc = 0.5f}},
        {"SIN", {.wave = 0}},
        {"SIN PW depth", {.wave = 0, .pw = 0.3f, .pwDepth = 0.8f}},
        {"TRI PW depth SUM", {.wave = 1, .pw = 0.7f, .pwDepth = 0.5f, .pwMode = 1}},
        {"PLS 0.3", {.wave = 3, .pw = 0.3f}},
        {"TRIANGLE core TRI, jitter, sag, reset", {.wave = 1, .core = 1, .resetUs = 10.0, .jitter = 1.0f, .sag = 1.0f}},
        {"TRIANGLE core PLS", {.wave = 3, .core = 1, .pw = 0.3f}},
    };
    for (const Row& r : rows) {
        ov::OscVA cached, rebuilt;
        configure(cached, 48000.0, 300.0, r.s);
        configure(rebuilt, 48000.0, 300.0, r.s);
        const float in[2] = {0.0f, 0.0f};
        for (int i = 0; i < 6000; ++i) {
            const double hz = 300.0 * std::exp2(3.0 * std::sin(0.002 * i));
            const float pw = 0.5f + 0.4f * static_cast<float>(std::sin(0.003 * i));
            cached.setFrequency(hz);
            rebuilt.setFrequency(hz);
            cached.setPulseWidth(pw);
            rebuilt.setPulseWidth(pw);
            rebuilt.setResetTrim(r.s.trim);  // the same value: only marks the shape for a rebuild
            float a[2], b[2];
            cached.process(in, a);
            rebuilt.process(in, b);
            ASSERT_EQ(std::memcmp(a, b, sizeof(a)), 0) << r.name << ", sample " << i;
        }
    }
}

TEST(OscVA, ImperfectionsStayCloseToThePlainWaveform) {
    // Full jitter, grit and sag move the pitch by well under a cent and add only small noise.
    const OscSetup rough{.wave = 2, .jitter = 1.0f, .grit = 1.0f, .sag = 1.0f};
    const std::vector<float> y = renderSetup(rough, 48000.0, 440.0, 48000);
    EXPECT_NEAR(bench::zeroCrossingHz(y, 64, 48000.0), 440.0, 440.0 * 2e-4);
    for (float v : y) ASSERT_LT(std::abs(v), 1.2f);
}

TEST(OscVA, SurvivesSilenceNanBurstsAndRateChanges) {
    for (int32_t core : {0, 1}) {
        for (int32_t wave = 0; wave < 4; ++wave) {
            ov::OscSlot osc;
            osc.setWave(wave);
            osc.setCore(core);
            osc.setSyncMode(ov::OscVA::kSyncHard);
            osc.setFmDepth(3.0);
            osc.setRolloff(0.5f);
            osc.setPwDepth(wave == 3 ? 0.0f : 0.5f);
            osc.prepare(48000.0);
            osc.setFrequency(0.0);
            float out[2];
            const float silence[2] = {0.0f, 0.0f};
            for (int i = 0; i < 64; ++i) {
                osc.process(silence, out);
                ASSERT_TRUE(std::isfinite(out[0]));
            }
            osc.setFrequency(880.0);
            const float nan = std::nanf("");
            const float inf = INFINITY;
            const float bursts[][2] = {{nan, 0.0f}, {0.0f, nan}, {inf, inf}, {-inf, 0.5f}, {1e30f, 1.0f}, {nan, nan}};
            for (const auto& b : bursts) {
                osc.process(b, out);
                ASSERT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1])) << wave << "/" << core;
            }
            osc.prepare(96000.0);
            double peak = 0.0;
            for (int i = 0; i < 2000; ++i) {
                osc.process(silence, out);
                ASSERT_TRUE(std::isfinite(out[0]));
                peak = std::max(peak, std::abs(static_cast<double>(out[0])));
            }
            EXPECT_GT(peak, 0.3) << "plays again after the burst";
            EXPECT_LT(peak, 2.0);
        }
    }
}

}  // namespace

}  // namespace osc_va_test

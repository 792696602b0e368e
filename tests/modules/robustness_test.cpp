// Every control and utility module, one table: silence, full-scale input, a burst of NaN and
// infinite input, NaN settings, rate changes, bit-identical reruns after reset and no allocation
// once prepared. Nothing that leaves a module may be NaN, infinite or denormal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "support/allocation_counter.h"
#include "module_rig.h"
#include "modules/adsr.h"
#include "modules/combiner.h"
#include "modules/env_cutoff_depth.h"
#include "modules/ext_input_source.h"
#include "modules/lfo.h"
#include "modules/mixer.h"
#include "modules/ramp.h"
#include "modules/sample_hold.h"
#include "modules/scale.h"
#include "modules/shaper.h"
#include "modules/shaper_tap.h"
#include "modules/slew.h"
#include "modules/sum.h"
#include "modules/tap.h"
#include "modules/vca.h"

namespace robustness_test {

namespace {

using modtest::kRate;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using ModulePtr = std::unique_ptr<ov::Module>;
using Action = std::function<void(ov::Module&)>;

// The cast is unchecked, so M must be the exact type the row's make built. A lambda pasted into
// the wrong row still compiles and is undefined behaviour at run time.
template <class M>
M& as(ov::Module& m) {
    return static_cast<M&>(m);
}

// Rows are filled by position, so the field order is part of the contract. The tests call make,
// prepare and start, and after poison they call restore, reset and start. An action with nothing
// to do must still be callable, because an empty std::function throws when it is called.
struct Case {
    const char* name;
    // Hands out a new instance on each call, which lets a test hold two identical modules and
    // compare them.
    std::function<ModulePtr()> make;  // constructed and configured, not prepared
    Action start;                     // after prepare and after reset (gates, triggers)
    Action poison;                    // NaN and infinite settings
    // Puts back settings only. Clearing the running state is left to the reset() that follows it
    // in the tests.
    Action restore;                   // the configuration again
    bool silentInSilentOut;           // zero input gives exact zero output
};

// A shaper bound to a tap must outlive the tap.
struct TapWithShaper : ov::Module {
    // Members are destroyed in reverse order of declaration, so with the shaper first the tap goes
    // before the shaper it is bound to. The bound address also means the object must stay where it
    // was built, which make_unique ensures.
    ov::Shaper shaper;
    ov::ShaperTap tap;
    TapWithShaper() {
        shaper.setDrive(8.0f);
        shaper.setMix(1.0f);
        tap.bind(&shaper);
        tap.setEnabled(true);
    }
    void prepare(const double& rate) override {
        shaper.prepare(rate);
        tap.prepare(rate);
    }
    void reset() override { shaper.reset(); }
    int32_t numInputs() const override { return 1; }
    int32_t numOutputs() const override { return 1; }
    // The shaper's own process() is not called here. It takes part only through the pointer the
    // tap was given in the constructor.
    void process(const float* in, float* out) override { tap.process(in, out); }
};

// The external input reads a sample the host writes; here it is fed from port 0 of the rig.
struct HostInput : ov::Module {
    // Its address is handed to source, so a HostInput must not be copied or moved after
    // construction.
    float sample = 0.0f;
    ov::ExtInputSource source;
    HostInput() { source.setSource(&sample); }
    void prepare(const double& rate) override { source.prepare(rate); }
    // There is nothing to clear in sample, because process() overwrites it before the source runs.
    void reset() override {}
    // Declaring one input makes the rig's signal reach the module, and keeps the NaN burst test
    // from skipping this row.
    int32_t numInputs() const override { return 1; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override {
        // Must come before source.process(), since the value travels through the shared sample and
        // not through the in argument, which is null.
        sample = in[0];
        source.process(nullptr, out);
    }
};

// Serves both as the first configuration and, through the row's cfg, as the restore after
// poisoning. A setting that poison touches should therefore be set here too, or its recovery rests
// on the module's own handling of bad values.
void configureAdsr(ov::Module& m) {
    auto& e = as<ov::Adsr>(m);
    e.setAttack(0.004f);
    e.setDecay(0.01f);
    e.setSustain(0.4f);
    e.setRelease(0.02f);
    e.setPunch(0.6f);
    e.setLoop(true);
    e.setTimeScale(1.0);
    e.setGain(1.0);
}

void configureLfo(ov::Module& m, int32_t shape) {
    auto& l = as<ov::Lfo>(m);
    // A fixed seed gives two separately built modules the same random sequence, which the twin and
    // fresh comparisons need. The rerun test does not seed again, so there reset() itself has to
    // bring the sequence back.
    l.seed(77);
    l.setShape(shape);
    // Shapes numbered from kLorenz upwards run at 30, the lower ones at 7.
    l.setRate(shape >= ov::Lfo::kLorenz ? 30.0 : 7.0);
    l.setRateScale(1.0);
    l.setPhase(0.0);
    l.setPhaseOffset(0.3);
    l.setSmooth(0.2f);
    l.setAnalog(0.5f);
}

void configureMixer(ov::Module& m) {
    auto& x = as<ov::Mixer>(m);
    // The gains climb from 0.3 at k = 0 to 0.65 at k = 7 and add up to 3.8, so the inputs have
    // distinct weights and the sum stays moderate at full scale.
    for (int k = 0; k < 8; ++k) x.setGain(k, 0.3f + 0.05f * k);
    x.setLeak(0.5f);
    const float pans[4] = {-0.7f, 0.2f, 0.9f, -0.1f};
    x.setPans(true, pans, 0.8f);
    x.setDrive(0.6f);
}

void configureShaper(ov::Module& m, int32_t quality, int32_t curve) {
    auto& s = as<ov::Shaper>(m);
    s.setQuality(quality);
    s.setCurve(curve);
    s.setDrive(25.0f);
    s.setMix(0.8f);
}

// Builds a factory for M. The configure function is captured by value because the factory outlives
// the call to made(). Left at its default it is an empty function, which the test before the call
// skips.
template <class M>
std::function<ModulePtr()> made(std::function<void(ov::Module&)> configure = nullptr) {
    return [configure] {
        ModulePtr m = std::make_unique<M>();
        if (configure) configure(*m);
        return m;
    };
}

// Builds the whole table anew for each test. The lambdas capture loop variables by value, since
// those variables are gone by the time a test runs the row.
std::vector<Case> cases() {
    std::vector<Case> c;
    const Action none = [](ov::Module&) {};
    for (bool snap : {false, true}) {
        // One cfg is used both in made() and as restore, so the settings after a poisoning come
        // from the same calls that set up a fresh module.
        const Action cfg = [snap](ov::Module& m) {
            configureAdsr(m);
            as<ov::Adsr>(m).setSnap(snap);
        };
        // The gate is given in start and not in cfg, so it is repeated after each reset. The
        // closing false is there because a gated envelope has output without any input.
        c.push_back({snap ? "Adsr SNAP" : "Adsr ANALOG", made<ov::Adsr>(cfg),
                     [](ov::Module& m) { as<ov::Adsr>(m).gateOn(false, true); },
                     [](ov::Module& m) {
                         auto& e = as<ov::Adsr>(m);
                         e.setAttack(kNaN);
                         e.setDecay(kInf);
                         e.setSustain(kNaN);
                         e.setRelease(-kInf);
                         e.setTimeScale(std::numeric_limits<double>::quiet_NaN());
                         e.setPunch(kNaN);
                         // configureAdsr does not set the hold, so restore does not undo this
                         // call. The comparison with a fresh module passes only if a NaN hold
                         // leaves no lasting effect.
                         e.setHold(kNaN);
                         e.setGain(std::numeric_limits<double>::infinity());
                     },
                     cfg, false});
    }
    // Indexed by shape number, so it needs an entry for each value below kShapeCount, in the same
    // order. A new shape without a name here would read past the end.
    static const char* const lfoNames[] = {"Lfo SINE", "Lfo TRI", "Lfo SAW UP", "Lfo SAW DN", "Lfo SQUARE",
                                           "Lfo RANDOM", "Lfo DRUNK", "Lfo LORENZ", "Lfo ROSSLER"};
    for (int32_t shape = 0; shape < ov::Lfo::kShapeCount; ++shape) {
        const Action cfg = [shape](ov::Module& m) { configureLfo(m, shape); };
        c.push_back({lfoNames[shape], made<ov::Lfo>(cfg), none,
                     [](ov::Module& m) {
                         auto& l = as<ov::Lfo>(m);
                         l.setRate(std::numeric_limits<double>::quiet_NaN());
                         l.setRateScale(std::numeric_limits<double>::infinity());
                         l.setPhase(std::numeric_limits<double>::quiet_NaN());
                         l.setPhaseOffset(-std::numeric_limits<double>::infinity());
                         l.setSmooth(kNaN);
                         l.setAnalog(kNaN);
                     },
                     cfg, false});
    }
    const Action rampCfg = [](ov::Module& m) {
        auto& r = as<ov::Ramp>(m);
        r.setRise(0.01f);
        r.setHold(0.005f);
        r.setFall(0.02f);
        r.setRest(0.01f);
    };
    // The trigger belongs to start, so the ramp is set off again after each prepare and reset in
    // the tests.
    c.push_back({"Ramp", made<ov::Ramp>(rampCfg), [](ov::Module& m) { as<ov::Ramp>(m).trigger(); },
                 [](ov::Module& m) {
                     auto& r = as<ov::Ramp>(m);
                     r.setRise(kNaN);
                     r.setHold(kInf);
                     r.setFall(kNaN);
                     r.setRest(kNaN);
                 },
                 rampCfg, false});
    for (bool external : {false, true}) {
        const Action cfg = [external](ov::Module& m) {
            auto& s = as<ov::SampleHold>(m);
            s.setRate(900.0);
            s.setDroop(2.0f);
            s.setThreshold(0.5f);
            s.setExternalClock(external);
        };
        c.push_back({external ? "SampleHold external" : "SampleHold internal", made<ov::SampleHold>(cfg), none,
                     [](ov::Module& m) {
                         auto& s = as<ov::SampleHold>(m);
                         s.setRate(std::numeric_limits<double>::quiet_NaN());
                         s.setDroop(kNaN);
                         s.setThreshold(kNaN);
                     },
                     cfg, true});
    }
    for (bool exponential : {false, true}) {
        const Action cfg = [exponential](ov::Module& m) {
            auto& s = as<ov::Slew>(m);
            s.setExponential(exponential);
            s.setRiseTime(0.002);
            s.setFallTime(0.005);
        };
        c.push_back({exponential ? "Slew exponential" : "Slew linear", made<ov::Slew>(cfg), none,
                     [](ov::Module& m) {
                         auto& s = as<ov::Slew>(m);
                         s.setRiseTime(std::numeric_limits<double>::quiet_NaN());
                         s.setFallTime(-std::numeric_limits<double>::infinity());
                     },
                     cfg, true});
    }
    c.push_back({"Mixer", made<ov::Mixer>(configureMixer), none,
                 [](ov::Module& m) {
                     auto& x = as<ov::Mixer>(m);
                     // Only gain 2 is poisoned; the other gains keep good values, so the bad one
                     // is mixed with valid channels.
                     x.setGain(2, kNaN);
                     x.setLeak(kNaN);
                     x.setDrive(kNaN);
                     const float pans[4] = {kNaN, kInf, -kInf, kNaN};
                     x.setPans(true, pans, kNaN);
                 },
                 configureMixer, true});
    for (int32_t quality = 0; quality <= 4; ++quality) {
        for (int32_t curve : {ov::ShaperKernels::kTube, ov::ShaperKernels::kTape, ov::ShaperKernels::kDiode,
                              ov::ShaperKernels::kFold}) {
            // The curve constant is used directly as the column, so the four constants must have
            // the values 0 to 3 in the order of the names. The row is the quality, 0 to 4.
            static const char* const names[5][4] = {
                {"Shaper q0 TUBE", "Shaper q0 TAPE", "Shaper q0 DIODE", "Shaper q0 FOLD"},
                {"Shaper q1 TUBE", "Shaper q1 TAPE", "Shaper q1 DIODE", "Shaper q1 FOLD"},
                {"Shaper q2 TUBE", "Shaper q2 TAPE", "Shaper q2 DIODE", "Shaper q2 FOLD"},
                {"Shaper q3 TUBE", "Shaper q3 TAPE", "Shaper q3 DIODE", "Shaper q3 FOLD"},
                {"Shaper q4 TUBE", "Shaper q4 TAPE", "Shaper q4 DIODE", "Shaper q4 FOLD"}};
            const Action cfg = [quality, curve](ov::Module& m) { configureShaper(m, quality, curve); };
            c.push_back({names[quality][curve], made<ov::Shaper>(cfg), none,
                         [](ov::Module& m) {
                             auto& s = as<ov::Shaper>(m);
                             s.setDrive(kNaN);
                             s.setMix(kNaN);
                         },
                         cfg, true});
        }
    }
    // The wrapper configures itself in its constructor, so made() gets no function. With poison
    // and restore doing nothing, the settings test reduces to comparing a reset module with a
    // fresh one.
    c.push_back({"ShaperTap", made<TapWithShaper>(), none, none, none, true});
    for (int32_t response : {ov::Vca::kLinear, ov::Vca::kExp}) {
        const Action cfg = [response](ov::Module& m) {
            auto& v = as<ov::Vca>(m);
            v.setResponse(response);
            v.setExpRangeDb(72.0f);
            // The exponential row gets a non-zero offset and feedthrough, the plain row zero for
            // both. Neither row claims silence for zero input.
            v.setOffset(response == ov::Vca::kExp ? 0.2f : 0.0f);
            v.setCvFeedthrough(response == ov::Vca::kExp ? 0.5f : 0.0f);
        };
        c.push_back({response == ov::Vca::kExp ? "Vca EXP" : "Vca plain", made<ov::Vca>(cfg), none,
                     [](ov::Module& m) {
                         auto& v = as<ov::Vca>(m);
                         v.setOffset(kNaN);
                         v.setCvFeedthrough(kNaN);
                         v.setExpRangeDb(kNaN);
                     },
                     cfg, false});
    }
    // The operation number doubles as the index into the seven names, so the upper limit and the
    // table have to grow together.
    for (int32_t op = 0; op <= 6; ++op) {
        static const char* const names[] = {"Combiner ADD", "Combiner SUB", "Combiner MUL", "Combiner GATE",
                                            "Combiner MORPH", "Combiner MIN", "Combiner MAX"};
        const Action cfg = [op](ov::Module& m) {
            auto& x = as<ov::Combiner>(m);
            x.setOperation(op);
            x.setGainA(1.5f);
            x.setGainB(0.75f);
            x.setMorph(0.3f);
        };
        c.push_back({names[op], made<ov::Combiner>(cfg), none,
                     [](ov::Module& m) {
                         auto& x = as<ov::Combiner>(m);
                         x.setGainA(kInf);
                         x.setMorph(kNaN);
                     },
                     cfg, true});
    }
    // A negative factor can turn zero input into -0.0f, which still compares equal to 0.0f in the
    // silence check.
    c.push_back({"Scale", made<ov::Scale>([](ov::Module& m) { as<ov::Scale>(m).setFactor(-2.0f); }), none, none,
                 none, true});
    c.push_back({"Sum", made<ov::Sum>(), none, none, none, true});
    c.push_back({"Tap", made<ov::Tap>(), none, none, none, true});
    c.push_back({"EnvCutoffDepth",
                 made<ov::EnvCutoffDepth>([](ov::Module& m) { as<ov::EnvCutoffDepth>(m).setDepth(3.0f); }), none,
                 none, none, true});
    // Uses the wrapper because the source needs a host sample to point at, and made() alone would
    // leave it without one.
    c.push_back({"ExtInputSource", made<HostInput>(), none, none, none, true});
    return c;
}

// Port p of sample i: distinct full-scale tones; the last port of a two-input module is a clock
// square (sample and hold) or a control that sweeps -1..2.
float signal(std::size_t i, int p, float scale) {
    // At scale 0.8 this runs from -0.8 to 1.6. Port 0 is a 110 Hz tone and port 2 one at 304 Hz.
    // Frequencies are relative to kRate, so a module prepared at another rate still receives the
    // same sample values.
    if (p == 1) return static_cast<float>(scale * (0.5 + 1.5 * std::sin(kTwoPi * 100.0 / kRate * i)));
    return static_cast<float>(scale * std::sin(kTwoPi * (110.0 + 97.0 * p) / kRate * i));
}

// The flags start out in the passing state and latch on the first bad sample, so an empty render
// counts as good.
struct Rendered {
    std::vector<float> y;
    bool finite = true;
    bool denormal = false;
};

Rendered render(ov::Module& m, std::size_t n, const std::function<float(std::size_t, int)>& input) {
    Rendered r;
    r.y = modtest::render(m, n, input);
    for (float v : r.y) {
        r.finite = r.finite && std::isfinite(v);
        // The float overload matters: 1e-40f is subnormal as a float but would be normal once
        // widened to double. Exact zero has its own class and passes.
        r.denormal = r.denormal || std::fpclassify(v) == FP_SUBNORMAL;
    }
    return r;
}

ModulePtr prepared(const Case& c, double rate = kRate) {
    ModulePtr m = c.make();
    m->prepare(rate);
    c.start(*m);
    return m;
}

TEST(Robustness, SilenceAndFullScale) {
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c);
        const Rendered quiet = render(*m, 9600, [](std::size_t, int) { return 0.0f; });
        EXPECT_TRUE(quiet.finite) << c.name;
        EXPECT_FALSE(quiet.denormal) << c.name;
        if (c.silentInSilentOut) {
            EXPECT_EQ(modtest::maxAbs(quiet.y, 4800), 0.0f) << c.name;
        }

        // Runs on the same module without a reset, so the full-scale signal arrives right after a
        // long silence.
        const Rendered loud = render(*m, 9600, [](std::size_t i, int p) { return signal(i, p, 1.0f); });
        EXPECT_TRUE(loud.finite) << c.name;
        EXPECT_FALSE(loud.denormal) << c.name;
        // The inputs peak at 1, or 2 on port 1, so a limit of 10 catches a runaway output and does
        // not check exact levels.
        EXPECT_LT(modtest::maxAbs(loud.y), 10.0f) << c.name;
    }
}

// A burst of NaN and infinite input: no sample out is non-finite, and once the burst is
// over the module ends up where a twin that saw silence instead ends up.
TEST(Robustness, NanInputBurstIsStoredAsZeroAndForgotten) {
    // Negating a NaN flips only its sign bit, so the burst holds NaN with either sign as well as
    // both infinities.
    const float burst[] = {kNaN, kInf, -kInf, -kNaN};
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c), twin = prepared(c);
        if (m->numInputs() == 0) continue;
        // The burst lasts 64 samples. The comparison starts at sample 22000, which leaves 19936
        // samples for its effects to die away.
        const std::size_t n = 24000, from = 2000, to = 2064;
        const auto input = [&](bool poisoned) {
            // poisoned is copied because it is a parameter of the outer lambda and would dangle by
            // reference. The other captures live in the loop body or the test and outlast both
            // renders.
            return [&, poisoned](std::size_t i, int p) {
                // The port shifts the pattern: at sample 2000 port 0 gets NaN while port 1 gets
                // infinity, and one sample later port 0 gets infinity. Each port sees the four
                // values 16 times.
                if (i >= from && i < to) return poisoned ? burst[(i + p) % 4] : 0.0f;
                return signal(i, p, 0.8f);
            };
        };
        const Rendered hit = render(*m, n, input(true));
        const Rendered calm = render(*twin, n, input(false));
        EXPECT_TRUE(hit.finite) << c.name;
        EXPECT_FALSE(hit.denormal) << c.name;
        float worst = 0.0f;
        // fmax ignores a NaN operand, so a NaN sample in hit would not show up in worst. The
        // finite check above is what catches it.
        for (std::size_t i = n - 2000; i < n; ++i) worst = std::fmax(worst, std::fabs(hit.y[i] - calm.y[i]));
        EXPECT_LT(worst, 1e-5f) << c.name;
    }
}

// NaN and infinite settings never reach the output; once the settings are good again a reset
// brings the module back to exactly what a fresh one does.
TEST(Robustness, NanSettingsLeaveNoTrace) {
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c), fresh = prepared(c);
        const auto input = [](std::size_t i, int p) { return signal(i, p, 0.8f); };
        // Gets the module running first, so the bad settings hit live state and not a freshly
        // prepared module.
        render(*m, 1000, input);
        c.poison(*m);
        const Rendered poisoned = render(*m, 4800, input);
        EXPECT_TRUE(poisoned.finite) << c.name;
        EXPECT_FALSE(poisoned.denormal) << c.name;
        // Good settings go in before the reset, so the reset does not work from poisoned values.
        // The module is not prepared again, which leaves reset() to clear whatever the bad
        // settings left in the state.
        c.restore(*m);
        m->reset();
        c.start(*m);
        // Both renders start at sample 0 and so receive the same input. The vectors are compared
        // element by element with no tolerance.
        EXPECT_EQ(render(*m, 4800, input).y, render(*fresh, 4800, input).y) << c.name;
    }
}

TEST(Robustness, RateChangesStayFinite) {
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c);
        const auto input = [](std::size_t i, int p) { return signal(i, p, 1.0f); };
        // The zero stands between valid rates, so the test covers both output at an unusable rate
        // and recovery from it. The same instance goes through the whole list without a reset.
        for (double rate : {44100.0, 192000.0, 0.0, 8000.0, 96000.0}) {
            m->prepare(rate);
            c.start(*m);
            const Rendered r = render(*m, 4000, input);
            EXPECT_TRUE(r.finite) << c.name << " at " << rate;
            EXPECT_FALSE(r.denormal) << c.name << " at " << rate;
        }
    }
}

TEST(Robustness, RerunAfterResetIsBitIdentical) {
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c);
        const auto input = [](std::size_t i, int p) { return signal(i, p, 0.9f); };
        const std::vector<float> first = render(*m, 20000, input).y;
        m->reset();
        c.start(*m);
        // Settings are not applied again, so reset() must keep them while returning the state to
        // its starting point.
        EXPECT_EQ(render(*m, 20000, input).y, first) << c.name;
    }
}

TEST(Robustness, NoAllocationAfterPrepare) {
    for (const Case& c : cases()) {
        ModulePtr m = prepared(c);
        const auto input = [](std::size_t i, int p) { return signal(i, p, 0.9f); };
        std::vector<float> y(4096);
        // Room for 16 ports, which the fill loop below does not check against numInputs().
        float in[16] = {};
        // Opened only after the module and the output buffer exist, so their allocations are not
        // counted. Samples are then processed by hand, because the render helper returns a vector
        // and would allocate inside the scope.
        const ovtest::AllocationScope scope;
        for (std::size_t i = 0; i < y.size(); ++i) {
            for (int p = 0; p < m->numInputs(); ++p) in[p] = input(i, p);
            m->process(in, &y[i]);
            // Changing settings and resetting in mid-run puts the setters, reset() and start under
            // the same no-allocation rule as process().
            if (i == 1000) {
                c.poison(*m);
                c.restore(*m);
                m->reset();
                c.start(*m);
            }
        }
        EXPECT_EQ(scope.count(), 0u) << c.name;
    }
}

}  // namespace

}  // namespace robustness_test

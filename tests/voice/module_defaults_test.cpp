// Module classes: port counts, construction values, the prepare-rate fallbacks, and the
// per-sample work of the small modules that are complete (scale, sum, tap, envelope depth,
// combiner, VCA, value sources, hops, external input, shaper tap, filter slots and mix).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "modules/adsr.h"
#include "modules/combiner.h"
#include "modules/env_cutoff_depth.h"
#include "modules/ext_input_source.h"
#include "modules/feedback_hop.h"
#include "filters/filter_bank.h"
#include "modules/filter_mix.h"
#include "modules/filter_slot.h"
#include "modules/filter_slot2.h"
#include "modules/lfo.h"
#include "modules/mixer.h"
#include "modules/noise.h"
#include "modules/osc_slot.h"
#include "modules/ramp.h"
#include "modules/ring_mod.h"
#include "modules/sample_hold.h"
#include "modules/scale.h"
#include "modules/shaper.h"
#include "modules/shaper_tap.h"
#include "modules/slew.h"
#include "modules/sum.h"
#include "modules/tap.h"
#include "modules/value_source.h"
#include "modules/vca.h"

namespace module_defaults_test {

namespace {

// Returns a factory that default-constructs M on the heap and hands it out as the ov::Module base
// pointer, so one table can hold unrelated classes. M must derive from ov::Module and have a
// default constructor.
template <class M>
std::function<std::unique_ptr<ov::Module>()> make() {
    return [] { return std::make_unique<M>(); };
}

TEST(ModuleDefaults, PortCounts) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ov::Module>()> create;
        int32_t in, out;
    };
    const Case cases[] = {
        {"OscSlot", make<ov::OscSlot>(), 2, 2},
        {"OscWt", make<ov::wt::OscWt>(), 2, 2},
        {"Noise", make<ov::Noise>(), 0, 1},
        {"Mixer", make<ov::Mixer>(), 8, 1},
        {"RingModT<2, 1>", make<ov::RingModT<2, 1>>(), 2, 1},
        {"Shaper", make<ov::Shaper>(), 1, 1},
        {"ShaperTap", make<ov::ShaperTap>(), 1, 1},
        {"Adsr", make<ov::Adsr>(), 0, 1},
        {"Lfo", make<ov::Lfo>(), 0, 1},
        {"Ramp", make<ov::Ramp>(), 0, 1},
        {"SampleHold", make<ov::SampleHold>(), 2, 1},
        {"Slew", make<ov::Slew>(), 1, 1},
        {"Vca", make<ov::Vca>(), 2, 1},
        {"Scale", make<ov::Scale>(), 1, 1},
        {"Sum", make<ov::Sum>(), 6, 1},
        {"EnvCutoffDepth", make<ov::EnvCutoffDepth>(), 2, 1},
        {"Combiner", make<ov::Combiner>(), 2, 1},
        {"FilterSlot", make<ov::FilterSlot>(), 2, 1},
        {"FilterSlot2", make<ov::FilterSlot2>(), 3, 1},
        {"FilterMix", make<ov::FilterMix>(), 2, 1},
        {"FilterBank", make<ov::FilterBank>(), 2, 1},
        {"Tap", make<ov::Tap>(), 1, 1},
        {"StackSource", make<ov::StackSource>(), 0, 1},
        {"DriftSource", make<ov::DriftSource>(), 0, 1},
        {"FeedbackSource", make<ov::FeedbackSource>(), 0, 1},
        {"FeedbackHop", make<ov::FeedbackHop>(), 0, 1},
        {"ExtInputSource", make<ov::ExtInputSource>(), 0, 1},
    };
    // Each row builds a fresh module, and the name streamed into every check tells which row
    // failed.
    for (const Case& c : cases) {
        const auto m = c.create();
        EXPECT_EQ(m->numInputs(), c.in) << c.name;
        EXPECT_EQ(m->numOutputs(), c.out) << c.name;
        m->prepare(44100.0);  // port counts are per class, not per state
        EXPECT_EQ(m->numInputs(), c.in) << c.name;
        EXPECT_EQ(m->numOutputs(), c.out) << c.name;
    }
}

// Reads the getters before any prepare() or setter call. Most checks are exact, so the literal's
// type matters: 0.7f widened to double is not 0.7, and dropping the f suffix would make a float
// getter fail. The const objects also require these getters to be const.
TEST(ModuleDefaults, ConstructionValues) {
    const ov::Adsr env;
    EXPECT_EQ(env.sampleRate(), 48000.0);
    EXPECT_EQ(env.attack(), 0.01f);
    EXPECT_EQ(env.decay(), 0.1f);
    EXPECT_EQ(env.sustain(), 0.7f);
    EXPECT_EQ(env.release(), 0.05f);
    EXPECT_EQ(env.stage(), ov::Adsr::kIdle);
    EXPECT_EQ(env.output(), 0.0);

    const ov::Lfo lfo;
    EXPECT_EQ(lfo.sampleRate(), 48000.0);
    EXPECT_EQ(lfo.rate(), 1.0);
    EXPECT_EQ(lfo.rateScale(), 1.0);
    EXPECT_EQ(lfo.shape(), 0);
    EXPECT_EQ(lfo.phase(), 0.0);
    EXPECT_EQ(lfo.phaseOffset(), 0.0);
    EXPECT_EQ(lfo.duty(), 0.5);
    EXPECT_EQ(lfo.dutyRest(), 0.5);
    EXPECT_EQ(lfo.updateCountdown(), 8);

    const ov::OscSlot osc;
    EXPECT_EQ(osc.wave(), 2);
    EXPECT_EQ(osc.frequency(), 440.0);
    // Before prepare() the slot and the wavetable oscillator inside it report different rates,
    // 96000 and 48000.
    EXPECT_EQ(osc.sampleRate(), 96000.0);
    EXPECT_EQ(osc.wavetable().sampleRate(), 48000.0);
    EXPECT_EQ(osc.wavetable().frequency(), 440.0);
    EXPECT_FALSE(osc.wavetable().hasTables());

    const ov::Shaper shaper;
    EXPECT_EQ(shaper.sampleRate(), 96000.0);
    EXPECT_EQ(shaper.drive(), 1.0f);
    EXPECT_EQ(shaper.mix(), 0.0f);
    EXPECT_EQ(shaper.quality(), 4);
    // Equal current and previous quality with a zero transition means a new shaper starts with no
    // crossfade pending.
    EXPECT_EQ(shaper.previousQuality(), 4);
    EXPECT_EQ(shaper.transition(), 0);
    EXPECT_EQ(shaper.curve(), ov::ShaperKernels::kTube);

    const ov::Mixer mixer;
    EXPECT_EQ(mixer.gain(0), 1.0f);
    // Only channel 0 starts open; the other seven are silent until a gain is set.
    for (int32_t c = 1; c < 8; ++c) EXPECT_EQ(mixer.gain(c), 0.0f) << c;
    EXPECT_EQ(mixer.leak(), 0.0f);
    EXPECT_EQ(mixer.drive(), 0.0f);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(mixer.mid(k), 1.0f);

    const ov::Noise noise;
    EXPECT_EQ(noise.sampleRate(), 96000.0);

    const ov::RingMod ring;
    EXPECT_EQ(ring.mix(), 0.0f);
    EXPECT_EQ(ring.amBlend(), 0.0f);
    EXPECT_EQ(ring.imbalance(), 1.0f);
    EXPECT_EQ(ring.diodeVb(), 0.2f);
    EXPECT_EQ(ring.diodeVl(), 0.8f);
    EXPECT_EQ(ring.diodeSlope(), 1.0f);
    EXPECT_EQ(ring.transformerHz(), 20.0f);
    EXPECT_EQ(ring.sampleRate(), 96000.0);

    const ov::Ramp ramp;
    EXPECT_EQ(ramp.sampleRate(), 48000.0);
    EXPECT_EQ(ramp.rise(), 0.1f);
    EXPECT_EQ(ramp.hold(), 0.0f);
    EXPECT_EQ(ramp.fall(), 0.3f);
    EXPECT_EQ(ramp.rest(), 20.0f);
    // The increment is one over the segment length in samples: 0.1 s at 48000 Hz is 4800 samples,
    // and 0.3 s is 14400. EXPECT_DOUBLE_EQ allows only 4 ULPs, so an increment computed from the
    // widened float 0.1f, which is off by about 1.5e-8 relative, would fail.
    EXPECT_DOUBLE_EQ(ramp.riseInc(), 1.0 / 4800.0);
    EXPECT_DOUBLE_EQ(ramp.fallInc(), 1.0 / 14400.0);

    const ov::SampleHold sh;
    EXPECT_EQ(sh.sampleRate(), 48000.0);
    EXPECT_EQ(sh.threshold(), 0.5f);
    EXPECT_EQ(sh.held(), 0.0);
    EXPECT_EQ(sh.rateHz(), 0.0);
    EXPECT_EQ(sh.droop(), 0.0f);
    EXPECT_FALSE(sh.externalClock());

    const ov::Slew lag;
    EXPECT_EQ(lag.sampleRate(), 48000.0);
    EXPECT_FALSE(lag.exponential());
    // Infinity compares equal to itself, so EXPECT_EQ works here. An infinite step puts no bound
    // on the change per sample.
    EXPECT_EQ(lag.riseStep(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lag.fallStep(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lag.riseCoef(), 1.0);
    EXPECT_EQ(lag.fallCoef(), 1.0);

    const ov::Vca vca;
    EXPECT_TRUE(vca.plain());
    EXPECT_EQ(vca.response(), ov::Vca::kLinear);
    EXPECT_EQ(vca.offset(), 0.0f);
    EXPECT_EQ(vca.expRangeDb(), 96.0f);
    EXPECT_EQ(vca.cvFeedthrough(), 0.0f);

    const ov::Combiner comb;
    EXPECT_EQ(comb.operation(), ov::Combiner::kAdd);
    EXPECT_EQ(comb.gainA(), 1.0f);
    EXPECT_EQ(comb.gainB(), 1.0f);
    EXPECT_EQ(comb.morph(), 0.5f);

    EXPECT_EQ(ov::Scale().factor(), 0.0f);
    EXPECT_EQ(ov::EnvCutoffDepth().depth(), 0.0f);
    EXPECT_FALSE(ov::EnvCutoffDepth().useSecond());

    ov::FilterSlot slot1;
    ov::FilterSlot2 slot2;
    // The defaults fit together: slot 1 is on, slot 2 is off, and a new FilterMix below selects
    // slot 1 alone.
    EXPECT_TRUE(slot1.enabled());
    EXPECT_FALSE(slot1.twinEnabled());
    EXPECT_FALSE(slot2.enabled());
    EXPECT_FALSE(slot2.serial());
    // Compares addresses: the twin must be a filter bank of its own and not an alias of the main
    // one, even while it is disabled.
    EXPECT_NE(&slot1.twin(), &slot1.bank());
    EXPECT_EQ(slot1.bank().model(), 0);

    const ov::FilterMix mix;
    EXPECT_EQ(mix.mode(), ov::FilterMix::kSlot1);
    EXPECT_EQ(mix.weight1(), 1.0f);
    EXPECT_EQ(mix.weight2(), 1.0f);

    const ov::ShaperTap tap;
    EXPECT_EQ(tap.shaper(), nullptr);
    EXPECT_FALSE(tap.enabled());

    const ov::FeedbackHop hop;
    EXPECT_EQ(hop.value(), 0.0f);
    // Node indices start at 0, so -1 stands for no source node.
    EXPECT_EQ(hop.sourceNode(), -1);
    EXPECT_EQ(ov::Tap().value(), 0.0f);
    EXPECT_EQ(ov::StackSource().value(), 0.0f);
    EXPECT_EQ(ov::DriftSource().value(), 0.0f);
    EXPECT_EQ(ov::FeedbackSource().value(), 0.0f);
}

TEST(ModuleDefaults, SampleHoldAndLagFallBackTo48kHzForRateZero) {
    // Zero and negative rates must not be stored. The valid 96000 is the counter-check: without
    // it, a prepare() that ignored its argument would pass, because new objects already report
    // 48000.
    for (double rate : {0.0, -1.0, 96000.0}) {
        ov::SampleHold sh;
        ov::Slew lag;
        sh.prepare(rate);
        lag.prepare(rate);
        const double expected = rate > 0.0 ? rate : 48000.0;
        EXPECT_EQ(sh.sampleRate(), expected) << rate;
        EXPECT_EQ(lag.sampleRate(), expected) << rate;
    }
}

// Processes one sample and returns output 0. Inputs not listed read 0, and a caller may list at
// most 16. The module must write no more than two outputs. Calling this repeatedly on the same
// module advances its state by one sample each time.
float run(ov::Module& m, std::initializer_list<float> inputs) {
    float in[16] = {};
    int k = 0;
    for (float x : inputs) in[k++] = x;
    // The -99 sentinel exposes a module that leaves its output unwritten; a zeroed buffer would
    // hide that wherever 0 is expected.
    float out[2] = {-99.0f, -99.0f};
    m.process(in, out);
    return out[0];
}

TEST(SmallModules, OneLineModules) {
    ov::Scale scale;
    EXPECT_EQ(run(scale, {3.0f}), 0.0f);
    scale.setFactor(-0.5f);
    EXPECT_EQ(run(scale, {3.0f}), -1.5f);

    ov::Sum sum;
    // Powers of two give every subset of inputs its own total, so a wrong sum names the lost
    // input: 59 would mean that the 4 on input 2 was dropped.
    EXPECT_EQ(run(sum, {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f}), 63.0f);

    ov::EnvCutoffDepth depth;
    depth.setDepth(2.0f);
    EXPECT_EQ(run(depth, {0.25f, 0.75f}), 0.5f);
    // The flag switches the source from input 0 to input 1 and does not add them: 2 * 0.75 = 1.5,
    // where adding both would give 2.
    depth.setUseSecond(true);
    EXPECT_EQ(run(depth, {0.25f, 0.75f}), 1.5f);

    ov::Tap tap;
    EXPECT_EQ(run(tap, {0.3f}), 0.3f);
    EXPECT_EQ(tap.value(), 0.3f);
    tap.reset();
    EXPECT_EQ(tap.value(), 0.0f);

    ov::DriftSource value;
    value.setValue(0.125f);
    EXPECT_EQ(run(value, {}), 0.125f);
    value.reset();
    EXPECT_EQ(run(value, {}), 0.125f) << "the writer owns the value";
    // Non-finite values must come out as 0. Only the output is checked, so the test does not fix
    // whether the setter or process() filters them.
    value.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(run(value, {}), 0.0f);
    value.setValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(run(value, {}), 0.0f);

    ov::FeedbackHop hop;
    hop.setValue(0.7f);
    EXPECT_EQ(run(hop, {}), 0.7f);
    // Unlike the value source above, a hop loses its value on prepare() as well as on reset().
    hop.prepare(48000.0);
    EXPECT_EQ(run(hop, {}), 0.0f);
    hop.setValue(0.7f);
    hop.reset();
    EXPECT_EQ(hop.value(), 0.0f);

    ov::ExtInputSource ext;
    EXPECT_EQ(run(ext, {}), 0.0f);
    // A named variable, because the source is given its address; it has to stay alive until the
    // pointer is cleared below.
    const float sample = -0.4f;
    ext.setSource(&sample);
    EXPECT_EQ(run(ext, {}), -0.4f);
    ext.setSource(nullptr);
    EXPECT_EQ(run(ext, {}), 0.0f);
}

TEST(SmallModules, CombinerOperations) {
    struct Case {
        int32_t op;
        float a, c, expected;
    };
    // Gains 2 (A) and 0.5 (B), morph 0.25: a = 2 in0, c = 0.5 in1.
    const Case cases[] = {
        {ov::Combiner::kAdd, 1.0f, 4.0f, 4.0f},   {ov::Combiner::kSub, 1.0f, 4.0f, 0.0f},
        {ov::Combiner::kMul, 1.0f, 4.0f, 4.0f},   {ov::Combiner::kGate, 1.0f, 4.0f, 2.0f},
        {ov::Combiner::kGate, 1.0f, -2.0f, 0.0f}, {ov::Combiner::kMorph, 1.0f, 4.0f, 2.0f},
        {ov::Combiner::kMin, 1.0f, -2.0f, -1.0f}, {ov::Combiner::kMax, 1.0f, -2.0f, 2.0f},
        {42, 1.0f, 4.0f, 4.0f},
    };
    // With both gains at their default of 1 the result is 0.5 + 0.25.
    EXPECT_EQ(run(*std::make_unique<ov::Combiner>(), {0.5f, 0.25f}), 0.75f) << "a new combiner adds";
    // Inputs 1 and 4 scale to a = 2 and c = 2, so add gives 4 and subtract gives 0. Input -2
    // scales to c = -1, which closes the gate, wins the minimum and loses the maximum. The
    // unlisted operation 42 must still give 4, the same as kAdd on these inputs.
    for (const Case& c : cases) {
        ov::Combiner comb;
        comb.setOperation(c.op);
        comb.setGainA(2.0f);
        comb.setGainB(0.5f);
        comb.setMorph(0.25f);
        EXPECT_FLOAT_EQ(run(comb, {c.a, c.c}), c.expected) << "operation " << c.op;
    }
}

TEST(SmallModules, VcaResponses) {
    ov::Vca vca;
    // Multiplying by 0.5 only changes the exponent, so the product is exactly 0.4f and an exact
    // comparison holds.
    EXPECT_EQ(run(vca, {0.5f, 0.8f}), 0.4f);
    EXPECT_EQ(run(vca, {0.5f, -0.8f}), 0.0f) << "plain mode clips negative gain";

    // EXP: unity at control 1, -60 dB at control 0 (plus offset), feedthrough bleeds the CV.
    vca.setResponse(ov::Vca::kExp);
    vca.setExpRangeDb(60.0f);
    EXPECT_FALSE(vca.plain());
    EXPECT_FLOAT_EQ(run(vca, {0.5f, 1.0f}), 0.5f);
    // The gain in dB is range * (control - 1): 60 * (0.5 - 1) = -30 dB, which is 10^-1.5 or about
    // 0.0316.
    EXPECT_FLOAT_EQ(run(vca, {1.0f, 0.5f}), std::pow(10.0f, -1.5f));
    vca.setCvFeedthrough(1.0f);
    // Control 0 is a special case: the exponential law alone would leave 0.5 * 0.001 = 0.0005
    // here, but true silence is expected.
    EXPECT_FLOAT_EQ(run(vca, {0.5f, 0.0f}), 0.0f) << "control 0 is silence, no bleed of a 0 CV";
    // With no audio, only the bleed remains: full feedthrough adds 0.001 times the control.
    EXPECT_FLOAT_EQ(run(vca, {0.0f, 1.0f}), 0.001f);

    ov::Vca lin;
    lin.setOffset(0.25f);
    EXPECT_FALSE(lin.plain());
    // The offset is added before negative gain is clipped: -0.1 + 0.25 = 0.15. Clipping first
    // would give 0.25.
    EXPECT_FLOAT_EQ(run(lin, {1.0f, -0.1f}), 0.15f);
    // Offsets above 1 are limited to 1.
    lin.setOffset(2.0f);
    EXPECT_EQ(lin.offset(), 1.0f);
    // Plain mode follows the current settings, so removing the offset brings it back.
    lin.setOffset(0.0f);
    EXPECT_TRUE(lin.plain());
}

TEST(SmallModules, ShaperDryAtMixZeroAndCrossfadesOnlyBetweenFamilies) {
    ov::Shaper shaper;
    shaper.prepare(48000.0);
    // A strong drive makes any leak of the shaped signal visible in the exact dry comparison.
    shaper.setDrive(20.0f);
    for (float x : {0.9f, -2.5f, 0.0f}) EXPECT_EQ(run(shaper, {x}), x) << "mix 0 is dry";

    struct Step {
        int32_t quality, transition;
    };
    // Starting from quality 4, the steps 4 to 1, 2 to 3 and 4 to 0 start a 96-sample fade, while 1
    // to 2 and 3 to 4 do not. No samples run between steps, so the 0 after a 96 shows that a
    // change within a family drops the pending fade. The request for 9 starts no fade.
    const Step steps[] = {{1, 96}, {2, 0}, {3, 96}, {4, 0}, {9, 0}, {0, 96}};
    shaper.setMix(1.0f);
    for (const Step& s : steps) {
        shaper.setQuality(s.quality);
        EXPECT_EQ(shaper.transition(), s.transition) << "to quality " << s.quality;
    }
    // The last step left quality 4, not 9, so the out-of-range request was never stored as given.
    EXPECT_EQ(shaper.previousQuality(), 4);
    // Each processed sample shortens the fade by one, so exactly 96 calls finish it.
    for (int i = 0; i < 96; ++i) run(shaper, {0.5f});
    EXPECT_EQ(shaper.transition(), 0);
}

TEST(SmallModules, ShaperTapPassesWhenOffAndRunsItsShaperWhenOn) {
    // Two shapers with identical settings: one runs inside the tap, the other directly. Comparing
    // the bound shaper with itself would advance its state twice per sample.
    ov::Shaper bound, reference;
    for (ov::Shaper* s : {&bound, &reference}) {
        s->prepare(48000.0);
        s->setDrive(30.0f);
        s->setMix(1.0f);
    }
    ov::ShaperTap tap;
    EXPECT_EQ(run(tap, {0.6f}), 0.6f);
    tap.setEnabled(true);
    EXPECT_EQ(run(tap, {0.6f}), 0.6f) << "switched on but unbound: passes";
    tap.bind(&bound);
    EXPECT_EQ(tap.shaper(), &bound);
    // Guards against an empty pass: if both paths were dry, the equality checks would still hold,
    // so at least one sample must differ from its input by more than 0.05.
    bool shaped = false;
    for (int i = 0; i < 64; ++i) {
        const float x = 0.8f * std::sin(0.1f * static_cast<float>(i));
        const float y = run(tap, {x});
        // The reference must run exactly once per sample to stay in step with the bound shaper.
        EXPECT_EQ(y, run(reference, {x})) << i;
        shaped = shaped || std::fabs(y - x) > 0.05f;
    }
    EXPECT_TRUE(shaped);
    // The shaper stays bound here, so the switch alone must restore the pass-through.
    tap.setEnabled(false);
    EXPECT_EQ(run(tap, {0.6f}), 0.6f);
}

TEST(FilterSlots, DisabledSlotsWriteZerosAndTheMixCombines) {
    ov::FilterSlot slot1;
    ov::FilterSlot2 slot2;
    slot1.prepare(48000.0);
    slot2.prepare(48000.0);
    // Slot 1 starts enabled and has to be switched off; slot 2 is already off when constructed.
    slot1.setEnabled(false);
    EXPECT_EQ(run(slot1, {0.9f, 0.0f}), 0.0f);
    EXPECT_EQ(slot1.twinOutput(), 0.0f);
    EXPECT_EQ(run(slot2, {0.9f, 0.9f, 0.0f}), 0.0f);
    EXPECT_EQ(slot2.twinOutput(), 0.0f);

    struct Case {
        int32_t mode;
        float balance, a, b, expected;
    };
    // In balance mode both weights are 1 at the centre, and moving away lowers only the far side:
    // at 0.25 slot 2 has weight 0.5, so 1 + 0.5 = 1.5. At 0 or 1 a single slot remains. Sums above
    // 3 are bent softly: 2 + 2 = 4 becomes 3 + 2 * tanh((4 - 3) / 2), about 3.92. The single-slot
    // modes ignore the balance.
    const Case cases[] = {
        {ov::FilterMix::kSlot1, 0.5f, 0.3f, -0.7f, 0.3f},
        {ov::FilterMix::kSlot2, 0.5f, 0.3f, -0.7f, -0.7f},
        {ov::FilterMix::kBalance, 0.5f, 0.3f, -0.7f, -0.4f},
        {ov::FilterMix::kBalance, 0.5f, 2.0f, 2.0f, 3.0f + 2.0f * std::tanh(0.5f)},
        {ov::FilterMix::kBalance, 0.0f, 0.3f, -0.7f, 0.3f},
        {ov::FilterMix::kBalance, 1.0f, 0.3f, -0.7f, -0.7f},
        {ov::FilterMix::kBalance, 0.25f, 1.0f, 1.0f, 1.5f},
    };
    for (const Case& c : cases) {
        ov::FilterMix mix;
        mix.setMode(c.mode);
        mix.setBalance(c.balance);
        EXPECT_FLOAT_EQ(run(mix, {c.a, c.b}), c.expected) << "mode " << c.mode << " balance " << c.balance;
        // The stored last output must be the mixed result after the soft limit, not the raw sum.
        EXPECT_FLOAT_EQ(mix.lastOutput(), c.expected);
    }
}

}  // namespace

}  // namespace module_defaults_test

// The voice parameter applier's conversions at their edges: values the registry would clamp
// away are fed through the inputs record directly or stored past the registry's range; the
// rest go through the registry. Also how applied settings meet the routes the voice's tick
// adds on top (envelope times, mixer levels, LFO rates).
#include <cmath>
#include <functional>
#include <limits>

#include "modules/value_source.h"
#include "support/engine_rig.h"
#include "voice/voice_param_applier.h"

namespace voice_applier_test {

namespace {

using ovtest::Rig;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The registry clamps every write, but the applier must still map whatever a caller stores
// (old state, a host writing past the range): the parameter's range is opened and the value
// stored as is.
void storeRaw(Rig& rig, const char* id, float value) {
    const int32_t i = rig.index(id);
    ParamDef& spec = const_cast<ParamDef&>(rig.params().spec(i));
    spec.min = -kInf;
    spec.max = kInf;
    rig.params().set(i, value);
}

// The voice that plays `note` after the rig rendered it.
ov::Voice& playing(Rig& rig, int32_t note) {
    for (int32_t i = 0; i < rig.voiceCount(); ++i)
        if (rig.voice(i).note() == note) return rig.voice(i);
    ADD_FAILURE() << "no voice plays note " << note;
    return rig.voice(0);
}

// The output of a value node of the voice graph (the ring carrier, spare and alternate
// envelope inputs).
float nodeValue(const ov::Voice& v, int32_t node) {
    return static_cast<const ov::ValueSource*>(v.graph().node(node))->value();
}

TEST(VoiceApplier, ReadingConventions) {
    using A = ov::VoiceParamApplier;
    struct Row {
        float v;
        int32_t rnd, nearest;
    };
    const Row rows[] = {{-0.7f, 0, -1}, {-0.4f, 0, 0}, {2.5f, 3, 3}, {-2.5f, -2, -3}, {0.49f, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(A::rnd(r.v), r.rnd) << r.v;
        EXPECT_EQ(A::nearestAway(r.v), r.nearest) << r.v;
    }
    EXPECT_EQ(A::rnd(NAN), INT32_MIN);
    EXPECT_EQ(A::sourceSelector(0.0f), -1);   // OFF
    EXPECT_EQ(A::sourceSelector(1.0f), 0);    // LFO 1
    EXPECT_EQ(A::sourceSelector(50.0f), 49);  // LFO 3
    EXPECT_EQ(A::sourceSelector(51.0f), -1);
    EXPECT_DOUBLE_EQ(A::hzFromTuneAmount(0.0f), 0.0);
    EXPECT_NEAR(A::hzFromTuneAmount(50.0f), 20000.0, 1e-6);
    EXPECT_NEAR(A::hzFromTuneAmount(-50.0f), -20000.0, 1e-6);
    EXPECT_NEAR(A::hzFromTuneAmount(80.0f), 20000.0, 1e-6);
}

// Applies a hand-made inputs record to voice 0 of a prepared engine.
struct Direct {
    Rig rig;
    ov::VoicePullInputs in;
    ov::Voice& voice() { return rig.voice(0); }
    void apply() {
        ov::VoiceParamApplier a(in, rig.engine());
        a(voice());
    }
    void raw(const char* id, float value) { storeRaw(rig, id, value); }
};

// Per-sample modulation starts from the knob value as stored, so the voice keeps it raw
// while the module gets it clamped.
TEST(VoiceApplier, BasesKeepTheRawValueWhileModulesGetItClamped) {
    using V = ov::Voice;
    using Read = std::function<double(V&)>;
    struct Row {
        const char* what;
        std::function<void(Direct&)> setup;
        Read base;
        double raw;
        Read module;
        double clamped;
    };
    const auto envDepth = [](V& v) {
        return static_cast<const ov::EnvCutoffDepth*>(v.graph().node(v.nodes().envDepth[0]))->depth();
    };
    const Row rows[] = {
        {"env_hold", [](Direct& d) { d.in.envHold[0] = -1.0f; },
         [](V& v) { return v.destinationBases().envHold[0]; }, -1.0, [](V& v) { return v.envelope(0).hold(); }, 0.0},
        {"env2_punch", [](Direct& d) { d.in.envPunch[1] = 3.0f; },
         [](V& v) { return v.envelopePunchBase(1); }, 3.0, [](V& v) { return v.envelope(1).punch(); }, 1.0},
        {"env_to_cutoff", [](Direct& d) { d.in.envToCutoff[0] = 12.0f; },
         [](V& v) { return v.destinationBases().envToCutoff[0]; }, 12.0, envDepth, 10.0},
        {"shape_drive", [](Direct& d) { d.in.shapeDrive = 300.0f; },
         [](V& v) { return v.destinationBases().shaperDrive[0]; }, 300.0,
         [](V& v) { return v.shaper1().drive(); }, 100.0},
        {"feedback", [](Direct& d) { d.in.feedback = 1.5f; },
         [](V& v) { return v.destinationBases().mixerLevel[5]; }, 1.5, [](V& v) { return v.mixer().gain(5); }, 1.0},
        {"filter2_morph", [](Direct& d) { d.in.morph[1] = 3.0f; },
         [](V& v) { return v.destinationBases().filterMorph[1]; }, 3.0,
         [](V& v) { return v.filterSlot2().twin().svf().morph(); }, 1.0},
        {"filter2_vowel", [](Direct& d) { d.raw("filter2_vowel", 3.0f); },
         [](V& v) { return v.destinationBases().vowel[1]; }, 3.0,
         [](V& v) { return v.filterSlot2().twin().formant().vowel(); }, 1.0},
        {"osc2_pw", [](Direct& d) { d.raw("osc2_pw", 2.0f); },
         [](V& v) { return v.destinationBases().pulseWidth[1]; }, 2.0,
         [](V& v) { return v.oscillator(1).pulseWidth(); }, 0.95},
        {"noise_level", [](Direct& d) { d.raw("noise_level", 2.0f); },
         [](V& v) { return v.destinationBases().noiseLevel; }, 2.0, [](V& v) { return v.noise().level(); }, 1.0},
        {"shape2_drive", [](Direct& d) { d.raw("shape2_drive", 0.5f); },
         [](V& v) { return v.destinationBases().shaperDrive[1]; }, 0.5, [](V& v) { return v.shaper2().drive(); }, 1.0},
        {"ring_imbalance", [](Direct& d) { d.raw("ring_imbalance", 3.0f); },  // gain (1 + 0.05 x 1) x slope 1
         [](V& v) { return v.destinationBases().ringImbalance; }, 3.0,
         [](V& v) { return v.ringModulator().gainPlus(); }, 1.05},
        {"vca1_offset", [](Direct& d) { d.raw("vca1_offset", 2.0f); },
         [](V& v) { return v.destinationBases().cvAmpGain[0]; }, 2.0, [](V& v) { return v.cvAmp(0).offset(); }, 1.0},
        {"ramp1_up", [](Direct& d) { d.raw("ramp1_up", 50.0f); },
         [](V& v) { return v.destinationBases().rampUp[0]; }, 50.0, [](V& v) { return v.ramp(0).rise(); }, 20.0},
        {"sh_droop", [](Direct& d) { d.raw("sh_droop", 2.0e6f); },
         [](V& v) { return v.destinationBases().sampleHoldDroop; }, 2.0e6,
         [](V& v) { return v.sampleHold().droop(); }, 1.0e6},
    };
    for (const Row& r : rows) {
        Direct d;
        r.setup(d);
        d.apply();
        EXPECT_NEAR(r.base(d.voice()), r.raw, 1e-6 * std::max(1.0, std::fabs(r.raw))) << r.what << " base";
        EXPECT_NEAR(r.module(d.voice()), r.clamped, 1e-6 * std::max(1.0, r.clamped)) << r.what;
    }
}

// Choices and times past their range take the fallback each setting defines.
TEST(VoiceApplier, OutOfRangeChoicesAndTimesTakeTheirFallbacks) {
    using V = ov::Voice;
    struct Row {
        const char* what;
        std::function<void(Direct&)> setup;
        std::function<double(V&)> observe;
        double expected;
    };
    const Row rows[] = {
        {"osc4_wave 7 is PLS", [](Direct& d) { d.raw("osc4_wave", 7.0f); },
         [](V& v) { return v.oscillator(3).wave(); }, 3},
        {"shape2_pos 2.6 is FBACK", [](Direct& d) { d.raw("shape2_pos", 2.6f); },
         [](V& v) { return v.tickSettings().shape2Placement; }, 2},
        {"shape2_curve 7 is FOLD", [](Direct& d) { d.raw("shape2_curve", 7.0f); },
         [](V& v) { return v.shaper2().curve(); }, 3},
        {"lfo2_shape 9 is SINE", [](Direct& d) { d.raw("lfo2_shape", 9.0f); },
         [](V& v) { return v.lfo(1).shape(); }, 0},
        {"ramp1_up 0", [](Direct& d) { d.raw("ramp1_up", 0.0f); }, [](V& v) { return v.ramp(0).rise(); }, 0.002},
        {"ramp1_down 0", [](Direct& d) { d.raw("ramp1_down", 0.0f); }, [](V& v) { return v.ramp(0).fall(); }, 0.003},
        {"ramp1_down 0, samples per fall", [](Direct& d) { d.raw("ramp1_down", 0.0f); },
         [](V& v) { return 1.0 / (v.ramp(0).fallInc() * v.ramp(0).sampleRate()); }, 0.003},
        {"sh_droop infinite", [](Direct& d) { d.raw("sh_droop", kInf); },
         [](V& v) { return v.sampleHold().droop(); }, 0},
        {"sh_clock INTERNAL clears the external clock",
         [](Direct& d) {
             d.rig.set("sh_clock", 2.0f);  // "Env 1"
             d.apply();
             d.rig.set("sh_clock", 0.0f);
         },
         [](V& v) { return v.sampleHold().externalClock(); }, 0},
        {"master_pitch_depth infinite is 0", [](Direct& d) { d.raw("master_pitch_depth", kInf); },
         [](V& v) { return v.masterPitchActive(); }, 0},
        {"glide_mode 3 is OFF",
         [](Direct& d) {
             d.rig.set("glide_mode", 1.0f);
             d.apply();
             d.raw("glide_mode", 3.0f);
         },
         [](V& v) { return v.glideMode(); }, 0},
        {"glide_time 30", [](Direct& d) { d.raw("glide_time", 30.0f); }, [](V& v) { return v.glideTime(); }, 20},
        {"tempo 10 plays as 20 bpm",  // LFO 2 at 12 beats per bar: 12 x 20 / 240 Hz
         [](Direct& d) {
             d.rig.set("lfo2_tune_mode", 4.0f).set("lfo2_tune_amt", 12.0f);
             d.in.tempo = 10.0;
         },
         [](V& v) { return v.lfoRateHz(1); }, 1},
    };
    for (const Row& r : rows) {
        Direct d;
        r.setup(d);
        d.apply();
        EXPECT_NEAR(r.observe(d.voice()), r.expected, 1e-6) << r.what;
    }
}

TEST(VoiceApplier, VcaLevelsKeepTheirWiderBoundAndNanReadsZero) {
    Direct d;
    d.in.vcaLevel[0] = 3.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 3.0f);
    d.in.vcaLevel[0] = NAN;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 0.0f);
    d.in.vcaLevel[0] = 9.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 4.0f);
}

TEST(VoiceApplier, OutputBLevelTogglesItsWiringOnlyAcrossZero) {
    Direct d;
    d.in.vcaLevel[1] = 0.5f;
    d.apply();
    EXPECT_TRUE(d.voice().outBActive());
    d.in.vcaLevel[1] = 0.7f;
    d.apply();
    EXPECT_TRUE(d.voice().outBActive());
    d.in.vcaLevel[1] = 0.0f;
    d.apply();
    EXPECT_FALSE(d.voice().outBActive());
}

TEST(VoiceApplier, EnvelopeTimesClampAndFollowTheirModulation) {
    Direct d;
    d.in.env[0][0] = 0.01f;
    d.in.env[0][3] = 40.0f;
    d.voice().modDest()[30] = 12.0f;  // attack of Env 1, +12 octaves
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().envelope(0).attack(), 16.0f);  // not 40.96 s
    EXPECT_FLOAT_EQ(d.voice().envelope(0).release(), 32.0f);
    EXPECT_FLOAT_EQ(d.voice().envelopeBaseTime(0, 0), 0.01f);
    d.voice().modDest()[30] = -10.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().envelope(0).attack(), 0.0005f);
}

TEST(VoiceApplier, StackSpreadPositionsAreSanitised) {
    Direct d;
    const float pans[4] = {NAN, 3.0f, -0.5f, 0.25f};
    d.in.stackSpreadActive = true;
    d.in.stackSpread = pans;
    d.apply();
    const float expected[4] = {0.0f, 1.0f, -0.5f, 0.25f};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.voice().oscSpreadPosition(k), expected[k]) << k;
    d.in.stackSpread = nullptr;
    d.apply();
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.voice().oscSpreadPosition(k), 0.0f) << k;
}

// The imbalance x and the diode slope h give the lattice gains (1 +- 0.05 x) h and the leaks
// 0.01 x and 0.005 x; the knee Vl is kept just above the threshold Vb.
TEST(VoiceApplier, RingModulatorDiodeAndImbalance) {
    struct Row {
        float imbalance, slope, vb, vl;
        double plus, minus, leakSum, leakDifference;
        float kneeVl;
    };
    const Row rows[] = {
        {1.0f, 2.0f, 2.0f, 1.0f, 2.1, 1.9, 0.01, 0.005, 2.0001f},
        {0.0f, 1.0f, 0.2f, 0.8f, 1.0, 1.0, 0.0, 0.0, 0.8f},
    };
    for (const Row& r : rows) {
        Rig rig;
        rig.set("ring_imbalance", r.imbalance).set("ring_diode_h", r.slope);
        rig.set("ring_diode_vb", r.vb).set("ring_diode_vl", r.vl);
        rig.render();
        const ov::RingMod& ring = rig.voice(7).ringModulator();
        EXPECT_NEAR(ring.gainPlus(), r.plus, 1e-6) << r.imbalance;
        EXPECT_NEAR(ring.gainMinus(), r.minus, 1e-6) << r.imbalance;
        EXPECT_NEAR(ring.leakSum(), r.leakSum, 1e-9) << r.imbalance;
        EXPECT_NEAR(ring.leakDifference(), r.leakDifference, 1e-9) << r.imbalance;
        EXPECT_NEAR(ring.diodeVl(), r.kneeVl, 1e-6) << r.imbalance;
    }
}

TEST(VoiceApplier, HertzTuneModeKeepsItsFrequencyWhenLeft) {
    Rig rig;
    rig.set("osc2_tune_mode", 2.0f).set("osc2_tune_amt", 50.0f);
    rig.render();
    EXPECT_NEAR(rig.voice(3).oscTuneFixedHz(1), 20000.0, 1e-6);
    EXPECT_NEAR(rig.voice(3).oscillator(1).frequency(), 20000.0, 1e-6);
    rig.set("osc2_tune_mode", 0.0f);
    rig.render();
    EXPECT_NEAR(rig.voice(3).oscTuneFixedHz(1), 20000.0, 1e-6);
}

TEST(VoiceApplier, FreeLfoPhaseMovesByTheChangeOfTheSetting) {
    Rig rig;
    rig.set("lfo_phase_mode", 1.0f).set("lfo_phase", 0.25f);
    rig.render();
    ov::Voice& v = rig.voice(2);
    v.lfo(0).setPhase(0.9);
    rig.set("lfo_phase", 0.75f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.4, 1e-6);
    // Re-applying the same setting moves nothing.
    rig.set("cutoff", 900.0f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.4, 1e-6);

    // In GATE mode the setting is only stored.
    rig.set("lfo_phase_mode", 0.0f);
    rig.engine().applyParams();
    v.lfo(0).setPhase(0.9);
    rig.set("lfo_phase", 0.25f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.9, 1e-12);
}

// A triangle core runs backwards after a soft sync; a waveform change into or out of TRI
// starts it forward again and any other change leaves it. Oscillator 4 has no sync step,
// which would otherwise reset the direction on every call.
TEST(VoiceApplier, WaveChangesIntoOrOutOfTriangleRestartThePhaseForward) {
    Direct d;
    d.rig.set("osc4_wave", 2.0f);  // SAW
    d.apply();
    struct Step {
        float wave;
        double direction;
    };
    const Step steps[] = {{3.0f, -1.0}, {1.0f, 1.0}, {1.0f, -1.0}, {2.0f, 1.0}};  // PLS, TRI, TRI, SAW
    for (const Step& s : steps) {
        d.voice().oscillator(3).setDirection(-1.0);
        d.rig.set("osc4_wave", s.wave);
        d.apply();
        EXPECT_EQ(d.voice().oscillator(3).direction(), s.direction) << "to wave " << s.wave;
    }
}

// Without a patched FM input every sync link stays wired whatever the settings, so a sync
// change is only stored; with one patched the links follow the settings, re-wired at once.
TEST(VoiceApplier, SyncChangesRewireOnlyWhileAnFmInputIsPatched) {
    Rig rig;
    rig.render();
    ov::Voice& v = rig.voice(0);
    const auto osc1Synced = [&v] { return v.graph().inputAt(v.nodes().osc[0], 1)->connected(); };
    const int32_t unpatched = v.graph().revision();
    rig.set("osc1_sync", 1.0f);  // HARD
    rig.render();
    EXPECT_EQ(v.oscSync(0), 1);
    EXPECT_EQ(v.graph().revision(), unpatched);
    rig.set("osc1_sync", 0.0f);
    rig.render();
    EXPECT_TRUE(osc1Synced()) << "all links stay while no FM input is patched";
    EXPECT_EQ(v.graph().revision(), unpatched);

    rig.set("osc2_fm_in", 13.0f);  // NOISE
    rig.render();
    ASSERT_TRUE(v.hasPatchedFmInput());
    EXPECT_FALSE(osc1Synced());
    const int32_t patched = v.graph().revision();
    rig.set("osc1_sync", 2.0f);  // SOFT
    rig.engine().applyParams();
    EXPECT_TRUE(osc1Synced());
    EXPECT_FALSE(v.routingDirty());
    EXPECT_NE(v.graph().revision(), patched);
}

// Each note's reset comparators run up to 15 % slower or faster, never past 100 us.
TEST(VoiceApplier, OscillatorResetTimeSpreadStopsAtTheLongestReset) {
    Rig rig;
    rig.set("osc_reset_us", 50.0f);
    for (int32_t n = 60; n < 68; ++n) ov_note_on(rig.api(), n, 1.0f, 0);
    rig.render();
    rig.set("osc_reset_us", 100.0f);
    rig.render();
    int32_t slower = 0;
    for (int32_t n = 60; n < 68; ++n) {
        const ov::Voice& v = playing(rig, n);
        const double spread = (1.0 + 0.15 * v.noteRandom()) * 100.0;
        slower += spread > 100.0;
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(v.oscillator(k).resetTimeUs(), std::min(spread, 100.0)) << n;
    }
    EXPECT_GT(slower, 0) << "no note drew a slower comparator";
}

// A source selector switched off must not leave its last value in the graph: the tick stops
// writing the value node, so the applier zeroes it, also while a note plays.
TEST(VoiceApplier, SourceSelectorsSwitchedOffZeroTheirValueNodes) {
    struct Row {
        const char* id;
        int32_t (*node)(const ov::Voice&);
    };
    const Row rows[] = {
        {"ring_carrier", [](const ov::Voice& v) { return v.nodes().ringIn; }},
        {"spare_src", [](const ov::Voice& v) { return v.nodes().aux; }},
        {"filter_env_src", [](const ov::Voice& v) { return v.nodes().envAlt[0]; }},
        {"filter2_env_src", [](const ov::Voice& v) { return v.nodes().envAlt[1]; }},
    };
    for (const Row& r : rows) {
        Rig rig;
        rig.set("macro1", 0.8f).set(r.id, 23.0f);  // "Macro 1"
        ov_note_on(rig.api(), 60, 1.0f, 0);
        rig.render();
        ov::Voice& v = playing(rig, 60);
        ASSERT_FLOAT_EQ(nodeValue(v, r.node(v)), 0.8f) << r.id;
        rig.set(r.id, 0.0f);  // OFF
        rig.engine().applyParams();
        EXPECT_EQ(nodeValue(v, r.node(v)), 0.0f) << r.id;
        rig.render();
        EXPECT_EQ(nodeValue(v, r.node(v)), 0.0f) << r.id;
    }
}

// Each voice keeps its own component tolerances: a new analog amount scales the same three
// draws (1 + k x amount x u), and at 0 the knob values reach the filters unchanged.
TEST(VoiceApplier, AnalogVarianceScalesEachVoicesOwnDraws) {
    Rig rig;
    rig.set("cutoff", 1000.0f).set("reso", 0.5f).set("drive", 2.0f);
    rig.render();
    ov::Voice& v = rig.voice(9);
    EXPECT_EQ(v.filterSlot1().bank().ladder().cutoff(), 1000.0);
    EXPECT_EQ(v.destinationBases().resonance[0], 0.5f);
    EXPECT_EQ(v.destinationBases().filterDrive[0], 2.0f);

    rig.set("character_analog", 0.3f);
    rig.render();
    const double offsets[3] = {v.varianceA() - 1.0, v.varianceB() - 1.0, v.varianceC() - 1.0};
    for (double o : offsets) ASSERT_NE(o, 0.0);
    rig.set("character_analog", 0.4f);
    rig.render();
    EXPECT_NEAR(v.varianceA() - 1.0, offsets[0] * 4.0 / 3.0, 1e-9);
    EXPECT_NEAR(v.varianceB() - 1.0, offsets[1] * 4.0 / 3.0, 1e-6);
    EXPECT_NEAR(v.varianceC() - 1.0, offsets[2] * 4.0 / 3.0, 1e-6);
    EXPECT_NEAR(v.filterSlot1().bank().ladder().cutoff(), 1000.0 * v.varianceA(), 1e-6);
    EXPECT_NEAR(v.destinationBases().resonance[0], 0.5f * v.varianceB(), 1e-6);
    EXPECT_NEAR(v.destinationBases().filterDrive[0], 2.0f * v.varianceC(), 1e-6);
}

// A lag time of 0 follows at once; a time past an hour is held to an hour, so a linear lag
// climbs one block's length / 3600 s per block toward a constant input of 1.
TEST(VoiceApplier, LagTimesFollowAtOnceAtZeroAndStopAtAnHour) {
    Rig rig;
    rig.set("macro1", 1.0f).set("slew1_source", 23.0f);  // "Macro 1"
    storeRaw(rig, "slew1_rise", 5000.0f);
    ov_note_on(rig.api(), 60, 1.0f, 0);
    rig.render();
    ov::Voice& v = playing(rig, 60);
    float sources[ov::Voice::kModSourceCount];
    v.sampleSources(sources);
    const double before = sources[ov::kSrcLag1];
    rig.render();
    v.sampleSources(sources);
    const double perBlock = ovtest::kBlock / ovtest::kRate / 3600.0;
    EXPECT_NEAR(sources[ov::kSrcLag1] - before, perBlock, perBlock * 1e-3);

    rig.set("slew1_rise", 0.0f);
    rig.render();
    v.sampleSources(sources);
    EXPECT_EQ(sources[ov::kSrcLag1], 1.0f);
}

// Routed envelope times and mixer levels, applied by the voice's tick.
void modWheel(Rig& rig, int32_t value) { ov_midi_cc(rig.api(), 0, 1, value); }

// Recomputing an envelope's coefficients is costly: the tick hands a routed stage to the
// envelope only on the samples where the routed value moved.
TEST(VoiceApplier, RoutedEnvelopeTimesAreRecomputedOnlyWhenTheRoutedValueMoves) {
    Rig rig;
    rig.set("env_d", 0.1f).set("mod1_depth", 1.0f);  // one octave at full wheel
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcModWheel, ov::kDestEnv1Decay));
    modWheel(rig, 127);
    ov_note_on(rig.api(), 60, 1.0f, 0);
    rig.render();
    ov::Voice& v = playing(rig, 60);
    ASSERT_NEAR(v.envelope(0).decay(), 0.2f, 1e-6);

    // A decay the tick would overwrite if it handed the unchanged stage over again.
    v.envelope(0).setDecay(5.0f);
    rig.renderSeconds(0.02);
    EXPECT_EQ(v.envelope(0).decay(), 5.0f);

    // A new base is handed over at once with the modulation in force ...
    rig.set("env_d", 0.15f);
    rig.render();
    EXPECT_NEAR(v.envelope(0).decay(), 0.3f, 1e-6);
    // ... and a moved route value on the next sample.
    modWheel(rig, 0);
    rig.render();
    EXPECT_NEAR(v.envelope(0).decay(), 0.15f, 1e-6);
}

// A mixer level follows knob + modulation while modulated and returns to its knob, clamped,
// once the modulation is exactly 0 again; the knob itself is kept as stored (1.2).
TEST(VoiceApplier, AModulatedMixerLevelReturnsToItsClampedKnob) {
    Rig rig;
    storeRaw(rig, "feedback", 1.2f);
    rig.set("mod1_depth", -7.5f);  // -0.5 of level at full wheel
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcModWheel, ov::kDestFeedback));
    modWheel(rig, 127);
    ov_note_on(rig.api(), 60, 1.0f, 0);
    rig.render();
    ov::Voice& v = playing(rig, 60);
    EXPECT_FLOAT_EQ(v.destinationBases().mixerLevel[5], 1.2f);
    EXPECT_NEAR(v.mixer().gain(5), 0.7f, 1e-6);
    modWheel(rig, 0);
    rig.render();
    EXPECT_EQ(v.mixer().gain(5), 1.0f);
}

// Key tracking and routes move an LFO's settings through the same routed groups of the
// voice; setting the key tracking, which every pull does, must leave a routed setting routed.
TEST(VoiceApplier, RoutedLfoSettingsKeepFollowingTheirRoutesAcrossPulls) {
    struct Row {
        const char* what;
        int32_t destination;
        double (*read)(const ov::Voice&);
    };
    const Row rows[] = {
        {"LFO 1 Rate", ov::kDestLfo1Rate, [](const ov::Voice& v) { return v.lfo(0).rate(); }},
        {"LFO 2 Rate", ov::kDestLfo2Rate, [](const ov::Voice& v) { return v.lfo(1).rate(); }},
        {"LFO 3 Rate", ov::kDestLfo3Rate, [](const ov::Voice& v) { return v.lfo(2).rate(); }},
        {"LFO 3 Smooth", ov::kDestLfo3Smooth, [](const ov::Voice& v) { return static_cast<double>(v.lfo(2).smooth()); }},
    };
    for (const Row& r : rows) {
        Rig rig;
        rig.set("mod1_depth", 3.0f);
        ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcModWheel, r.destination));
        modWheel(rig, 0);
        ov_note_on(rig.api(), 60, 1.0f, 0);
        rig.render();
        ov::Voice& v = playing(rig, 60);
        const double knob = r.read(v);
        modWheel(rig, 127);
        rig.render();
        const double routed = r.read(v);
        EXPECT_GT(routed, knob) << r.what;
        rig.set("cutoff", 900.0f);  // any pull
        modWheel(rig, 0);
        rig.render();
        EXPECT_EQ(r.read(v), knob) << r.what;
        modWheel(rig, 127);
        rig.render();
        EXPECT_EQ(r.read(v), routed) << r.what;
    }
}

TEST(VoiceApplier, PowerStarveAndClockBend) {
    Rig rig;
    rig.set("bend_starve", 0.5f);
    ov_note_on(rig.api(), 81, 1.0f, 0);  // 880 Hz
    rig.render();
    ov::Voice& v = playing(rig, 81);
    EXPECT_DOUBLE_EQ(v.starvePitchCents(), -75.0);
    EXPECT_FLOAT_EQ(v.tickSettings().starveGain, 0.7f);
    EXPECT_FLOAT_EQ(v.tickSettings().starveCutoffOctaves, -0.75f);
    EXPECT_NEAR(v.envelope(0).timeScale(), 2.0, 1e-6);  // velocity-neutral scale x (1 + 2 x 0.5)

    EXPECT_DOUBLE_EQ(v.keyCurveCents(), 0.0);
    rig.set("bend_clock", 1.0f);
    rig.render();
    EXPECT_NEAR(v.keyCurveCents(), -300.0, 1e-9);
}

TEST(VoiceApplier, ApplyingTwiceLeavesTheVoiceAsTheFirstCallLeftIt) {
    Rig rig;
    rig.set("filter_model", 3.0f).set("character_analog", 0.4f).set("osc2_fm_in", 3.0f).set("lfo_shape", 5.0f);
    rig.render();
    ov::Voice& v = rig.voice(4);
    const double cutoff = v.filterSlot1().bank().ladder().cutoff();
    const float reso = v.destinationBases().resonance[0];
    const int32_t revision = v.graph().revision();
    rig.engine().setParamAndPull(rig.index("cutoff"), rig.get("cutoff") + 1.0f);
    rig.engine().setParamAndPull(rig.index("cutoff"), rig.get("cutoff") - 1.0f);
    EXPECT_EQ(v.filterSlot1().bank().ladder().cutoff(), cutoff);
    EXPECT_EQ(v.destinationBases().resonance[0], reso);
    EXPECT_EQ(v.graph().revision(), revision) << "an unchanged patch re-wired the voice";
}

}  // namespace

namespace {

using ovtest::Rig;

// Filter 1 feeding Shape 1 closes a loop without cable feedback: every voice refuses it, the
// pull remembers the refused values and keeps reporting them until a patch point changes.
TEST(PatchPoints, ARefusedPatchIsRememberedUntilAPatchPointChanges) {
    Rig rig;
    rig.set("shape1_in", 5.0f);  // "FILT 1"
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 1);
    rig.set("cutoff", 777.0f);  // any other change: still refused, still reported
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 1);
    rig.set("bend_feedback", 1.0f);  // cable feedback makes the backward patch a delay hop
    rig.set("shape1_in", 6.0f);      // "FILT 2"
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 0);
    EXPECT_EQ(rig.voice(0).jackSelect(0), 5);
}

}  // namespace

namespace {

using ovtest::Rig;

TEST(Glide, SwitchingOffStopsARunningGlideAndOutOfRangeModesReadOff) {
    Rig rig;
    rig.set("glide_mode", 1.0f).set("glide_time", 1.0f).set("voice_mode", 1.0f);
    ov_note_on(rig.api(), 57, 1.0f, 0);
    rig.render();
    ov_note_on(rig.api(), 69, 1.0f, 0);
    rig.render();
    int32_t gliding = -1;
    for (int32_t i = 0; i < rig.voiceCount(); ++i)
        if (rig.voice(i).glide().active) gliding = i;
    ASSERT_GE(gliding, 0);
    rig.set("glide_mode", 2.0f);  // ALWAYS -> LEGATO leaves the glide running
    rig.render();
    EXPECT_TRUE(rig.voice(gliding).glide().active);
    rig.set("glide_mode", 0.0f);
    rig.render();
    EXPECT_FALSE(rig.voice(gliding).glide().active);
    EXPECT_EQ(rig.voice(gliding).glide().cents, 0.0);
}

// The filter routing follows the jacks as the pass leaves them patched: a FILT 2 patch runs
// slot 2 from the pass that makes it, and a refused filter 2 patch leaves the routing setting
// in force from that pass on (it took the requested patch's routing until the next pass).
// A later pass over the same settings keeps what the first one made.
TEST(VoiceApplier, FilterRoutingFollowsTheJacksAsPatched) {
    struct Case {
        const char* what;
        const char* jack;
        int32_t source;
        bool slot2;
        int32_t mixMode;
        bool refused;
    };
    const Case cases[] = {
        {"shape2_in hears FILT 2 under SINGLE", "shape2_in", ov::kAudioSrcFilt2, true, ov::FilterMix::kSlot1, false},
        {"filter2_in from FILT 1: in series", "filter2_in", ov::kAudioSrcFilt1, true, ov::FilterMix::kSlot2, false},
        {"filter2_in from F.MIX closes a loop: refused", "filter2_in", ov::kAudioSrcFMix, false, ov::FilterMix::kSlot1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.set("filter_routing", static_cast<float>(ov::FilterRouting::Single));
        rig.render();
        rig.set(c.jack, static_cast<float>(c.source + 1));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "the pass that patches" : "a later pass");
            rig.render();
            ov::Voice& v = rig.voice(0);
            EXPECT_EQ(v.filterSlot2().enabled(), c.slot2);
            EXPECT_EQ(v.filterMix().mode(), c.mixMode);
            EXPECT_EQ(ov_audio_patch_rejected(rig.api()) != 0, c.refused);
            // The next pass gives every voice its settings again.
            rig.engine().setVoicePassSkipping(false);
            rig.set("cutoff", 900.0f + 100.0f * static_cast<float>(pass));
        }
    }
}

}  // namespace

}  // namespace voice_applier_test

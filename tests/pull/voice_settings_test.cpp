// Every voice-section parameter reaches every voice, converted as the voice expects: a table
// of (parameter, value) -> observable voice or module state, checked on all 64 voices after
// one block.
#include <functional>

#include "support/engine_rig.h"

namespace voice_settings_test {

namespace {

using ovtest::Rig;

// One row of a table. The rows are aggregate-initialised by position, so reordering the fields
// silently changes what they mean. The first four values are needed in a row; a row that names a
// second parameter must also spell out the tolerance before it, which is why several carry an
// explicit 0 there.
struct Case {
    const char* id;
    float value;
    // Returning double lets integer modes, flags and float settings share one comparison: a bool
    // arrives as 1 or 0, a mode number as its exact value.
    std::function<double(ov::Voice&)> observe;
    double expected;
    // Absorbs float rounding for values around 1: 0.3f differs from 0.3 by about 1.2e-8.
    // Neighbouring floats near 2500 lie about 2.4e-4 apart, so rows with large values give a wider
    // tolerance. A tolerance of 0 demands exact equality.
    double tolerance = 1e-6;
    const char* alsoId = nullptr;  // a second parameter the row needs, set first
    // Has no effect while alsoId is null.
    float alsoValue = 0.0f;
};

// Reads the primary bank of a slot; the twin is left out, so rows that care about it go to twin()
// themselves. Slot 0 is filter 1 and any other number is filter 2. The selector picks 0 cutoff in
// Hz, 1 pole count, 2 high-pass flag, 3 band-pass flag.
double ladderOf(ov::Voice& v, int slot, int what) {
    ov::FilterBank& b = slot == 0 ? v.filterSlot1().bank() : v.filterSlot2().bank();
    switch (what) {
        case 0: return b.ladder().cutoff();
        case 1: return b.ladder().poles();
        case 2: return b.ladder().highpass() ? 1.0 : 0.0;
        // Any selector other than 0, 1 or 2 lands here, so a mistyped one reads the band-pass flag
        // instead of failing.
        default: return b.ladder().bandpass() ? 1.0 : 0.0;
    }
}

// How many of the four banks (both slots, primary and twin) carry a two-pole band-pass ladder.
double bandpass12Banks(ov::Voice& v) {
    // Counting over both slots shows a slope that reached only one bank of a pair as well as one
    // that leaked into the other slot. With filter 2 alone on the slope the answer must be 2, and
    // with both slots on it 4.
    ov::FilterBank* banks[4] = {&v.filterSlot1().bank(), &v.filterSlot1().twin(), &v.filterSlot2().bank(),
                                &v.filterSlot2().twin()};
    double n = 0;
    // The whole && chain is a bool, so a matching bank adds 1 and another adds 0. A ladder with
    // both the high-pass and the band-pass flag set does not count.
    for (ov::FilterBank* b : banks) n += b->ladder().poles() == 2 && !b->ladder().highpass() && b->ladder().bandpass();
    return n;
}

// Returns void because ASSERT_NEAR leaves the function on failure: the first bad voice ends the
// table, and the rows after it are not tried.
void runTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A fresh rig for every row keeps the settings of one row out of the next, so a row
        // depends only on the defaults and its own one or two parameters.
        Rig rig;
        if (c.alsoId != nullptr) rig.set(c.alsoId, c.alsoValue);
        rig.set(c.id, c.value);
        // The voices are read only after this block, since that is when the settings are expected
        // to have arrived. The table starts no note, so the settings have to reach voices without
        // one being requested here.
        rig.render();
        for (int32_t i = 0; i < rig.voiceCount(); ++i) {
            // The observer gets the voice being checked, so a row can also compare parts of one
            // voice with each other, as the linked envelope row does.
            ASSERT_NEAR(c.observe(rig.voice(i)), c.expected, c.tolerance)
                << c.id << " = " << c.value << " with " << (c.alsoId != nullptr ? c.alsoId : "defaults") << ", voice "
                << i;
        }
    }
}

// Parameter ids count from 1 and the voice accessors from 0, so osc4_wave is read at
// oscillator(3). Pulse width and level of oscillator 2 have two rows each, because the value must
// arrive both in the module and in the stored destination base.
TEST(VoiceSettings, OscillatorsReachEveryVoice) {
    // The pitch rows divide by the key frequency, so they test a ratio that does not depend on the
    // note. An offset of 2.5 semitones rounds to 3 and gives 2^(3/12), about 1.189; -2.5 rounds to
    // -3 and gives about 0.841. An octave of 0.49 rounds to 0 and leaves the ratio at 1.
    runTable({
        {"osc1_wave", 1.0f, [](ov::Voice& v) { return v.oscillator(0).wave(); }, 1},
        {"osc4_wave", 3.0f, [](ov::Voice& v) { return v.oscillator(3).wave(); }, 3},
        {"osc2_pw", 0.3f, [](ov::Voice& v) { return v.oscillator(1).pulseWidth(); }, 0.3, 1e-6},
        {"osc2_pw", 0.3f, [](ov::Voice& v) { return v.destinationBases().pulseWidth[1]; }, 0.3, 1e-6},
        {"osc2_level", 0.3f, [](ov::Voice& v) { return v.mixer().gain(1); }, 0.3},
        {"osc2_level", 0.3f, [](ov::Voice& v) { return v.destinationBases().mixerLevel[1]; }, 0.3},
        {"osc3_core", 1.0f, [](ov::Voice& v) { return v.oscillator(2).core(); }, 1},
        {"osc1_rolloff", 0.5f, [](ov::Voice& v) { return v.oscillator(0).rolloff(); }, 0.5},
        {"osc1_model", 1.0f, [](ov::Voice& v) { return v.oscillator(0).model(); }, 1},
        // Pitch offsets: semitones round half away from zero.
        {"osc1_semi", 2.5f, [](ov::Voice& v) { return v.oscPreLawHz(0) / v.keyHz(); }, std::exp2(3.0 / 12.0), 1e-9},
        {"osc1_semi", -2.5f, [](ov::Voice& v) { return v.oscPreLawHz(0) / v.keyHz(); }, std::exp2(-3.0 / 12.0), 1e-9},
        {"osc1_oct", 0.49f, [](ov::Voice& v) { return v.oscPreLawHz(0) / v.keyHz(); }, 1.0, 1e-9},
        {"osc2_tune_mode", 2.0f, [](ov::Voice& v) { return v.oscTuneFixedHz(1); }, 0.0},
        {"osc3_fm", 0.7f, [](ov::Voice& v) { return v.oscillator(2).fmDepth(); }, 0.7, 1e-6},
        {"osc1_pw_depth", 0.4f, [](ov::Voice& v) { return v.oscillator(0).pwDepth(); }, 0.4, 1e-6},
        {"osc2_pw_mode", 1.0f, [](ov::Voice& v) { return v.oscillator(1).pwMode(); }, 1},
        {"osc1_phase_mode", 1.0f, [](ov::Voice& v) { return v.oscillator(0).phaseMode(); }, 1},
        {"osc2_sync", 1.0f, [](ov::Voice& v) { return v.oscillator(1).syncMode(); }, 1},
        {"osc_jitter", 0.3f, [](ov::Voice& v) { return v.oscillator(3).jitter(); }, 0.3, 1e-6},
        {"osc_curve", -0.5f, [](ov::Voice& v) { return v.oscillator(1).curve(); }, -0.5, 1e-6},
    });
}

// The mixer inputs are addressed by index: oscillator 2 sits at 1, feedback at 5, the external
// input at 6 and the spare input at 7. The noise level is read from the noise module instead.
// Changing the order of the mixer inputs means changing these rows.
TEST(VoiceSettings, SourcesMixerShapersAndRingReachEveryVoice) {
    runTable({
        {"noise_type", 2.0f, [](ov::Voice& v) { return v.noise().type(); }, 2},
        {"noise_level", 0.25f, [](ov::Voice& v) { return v.noise().level(); }, 0.25, 1e-6},
        {"feedback", 0.4f, [](ov::Voice& v) { return v.mixer().gain(5); }, 0.4, 1e-6},
        {"ext_level", 0.6f, [](ov::Voice& v) { return v.mixer().gain(6); }, 0.6, 1e-6},
        {"shape_drive", 30.0f, [](ov::Voice& v) { return v.shaper1().drive(); }, 30.0, 1e-5},
        {"shape_mix", 0.5f, [](ov::Voice& v) { return v.shaper1().mix(); }, 0.5, 1e-6},
        {"shape_curve", 2.0f, [](ov::Voice& v) { return v.shaper1().curve(); }, 2},
        {"shape2_curve", 3.0f, [](ov::Voice& v) { return v.shaper2().curve(); }, 3},
        {"shape2_pos", 2.0f, [](ov::Voice& v) { return v.tickSettings().shape2Placement; }, 2},
        {"ring_mix", 0.7f, [](ov::Voice& v) { return v.ringModulator().mix(); }, 0.7, 1e-6},
        {"ring_mode", 1.0f, [](ov::Voice& v) { return v.ringModulator().mode(); }, 1},
        {"ring_xfmr_hz", 100.0f, [](ov::Voice& v) { return v.ringModulator().transformerHz(); }, 100.0, 1e-4},
        {"bend_crosstalk", 0.2f, [](ov::Voice& v) { return v.mixer().leak(); }, 0.2, 1e-6},
        {"spare_level", 0.5f, [](ov::Voice& v) { return v.mixer().gain(7); }, 0.5, 1e-6},
    });
}

// A slope setting packs a pole count and a response type into one number, so it takes more than
// one row to pin down: 8 and 9 are both band-pass and differ only in having two or four poles.
TEST(VoiceSettings, FiltersReachEveryVoiceWithTheirSlopes) {
    // In the two patched-input rows the routing setting is chosen to disagree with the expected
    // result. Input 5 must give routing 1 although the setting says 3, and input 1 must give 2
    // although the setting says 1, so neither row can pass if the patch is ignored.
    runTable({
        {"cutoff", 500.0f, [](ov::Voice& v) { return ladderOf(v, 0, 0); }, 500.0, 1e-3},
        {"cutoff2", 2500.0f, [](ov::Voice& v) { return ladderOf(v, 1, 0); }, 2500.0, 1e-3},
        {"reso", 0.9f, [](ov::Voice& v) { return v.destinationBases().resonance[0]; }, 0.9, 1e-6},
        {"drive2", 4.0f, [](ov::Voice& v) { return v.destinationBases().filterDrive[1]; }, 4.0, 1e-6},
        {"filter_balance", 0.8f, [](ov::Voice& v) { return v.destinationBases().filterBalance; }, 0.8, 1e-6},
        {"filter_key_track", 0.5f, [](ov::Voice& v) { return v.tickSettings().filterKeyTrack[0]; }, 0.5, 1e-6},
        {"filter_model", 3.0f, [](ov::Voice& v) { return v.filterSlot1().bank().model(); }, 3},
        {"filter2_model", 8.0f, [](ov::Voice& v) { return v.filterSlot2().twin().model(); }, 8},
        // The PRO 3 slope reaches its model in the slot's banks, whichever model runs there.
        {"filter_cem_slope", 1.0f, [](ov::Voice& v) { return v.filterSlot1().twin().pro3().slope(); }, 1},
        {"filter2_cem_slope", 1.0f, [](ov::Voice& v) { return v.filterSlot2().bank().pro3().slope(); }, 1},
        {"env_to_cutoff", -4.0f, [](ov::Voice& v) { return v.destinationBases().envToCutoff[0]; }, -4.0, 1e-6},
        // "BP 24": four poles, band-pass; "HP 12": two poles, high-pass.
        {"filter_slope", 9.0f, [](ov::Voice& v) { return ladderOf(v, 0, 1); }, 4},
        {"filter_slope", 9.0f, [](ov::Voice& v) { return ladderOf(v, 0, 3); }, 1},
        {"filter2_slope", 5.0f, [](ov::Voice& v) { return ladderOf(v, 1, 1); }, 2},
        {"filter2_slope", 5.0f, [](ov::Voice& v) { return ladderOf(v, 1, 2); }, 1},
        {"filter_slope", 8.0f, [](ov::Voice& v) { return v.filterSlot1().twin().ladder().poles(); }, 2},
        {"filter2_slope", 8.0f, bandpass12Banks, 2},  // "BP 12" on slot 2 only
        {"filter2_slope", 8.0f, bandpass12Banks, 4, 0.0, "filter_slope", 8.0f},
        // A patched filter 2 input decides the routing: from FILT 1 in series, from anything
        // else in parallel; unpatched, the routing setting rules.
        {"filter_routing", 3.0f, [](ov::Voice& v) { return v.filterRouting(); }, 3},
        {"filter2_in", 5.0f, [](ov::Voice& v) { return v.filterRouting(); }, 1, 0.0, "filter_routing", 3.0f},
        {"filter2_in", 1.0f, [](ov::Voice& v) { return v.filterRouting(); }, 2, 0.0, "filter_routing", 1.0f},
    });
}

// An attack of 0 must come out as 0.0005, the floor the voice receives, and not as 0. The linked
// envelope row compares addresses within one voice, so a link to another voice's envelope fails
// even if its settings are equal.
TEST(VoiceSettings, EnvelopesVcasAndVelocityReachEveryVoice) {
    // In the source mask test the shift binds tighter than the &, so it reads bit 10 alone. The
    // rows that expect a CV amp not to be plain change one setting each and rely on the defaults
    // for the rest; the row with an offset of 0 confirms that those defaults are plain for VCA 1.
    runTable({
        {"env_a", 0.25f, [](ov::Voice& v) { return v.envelope(0).attack(); }, 0.25, 1e-6},
        {"env_a", 0.0f, [](ov::Voice& v) { return v.envelope(0).attack(); }, 0.0005, 1e-7},
        {"env2_s", 0.3f, [](ov::Voice& v) { return v.envelope(1).sustain(); }, 0.3, 1e-6},
        {"env3_r", 5.0f, [](ov::Voice& v) { return v.envelope(2).release(); }, 5.0, 1e-5},
        {"env_personality", 1.0f, [](ov::Voice& v) { return v.envelope(0).snap() ? 1.0 : 0.0; }, 1},
        {"env2_punch", 0.5f, [](ov::Voice& v) { return v.envelope(1).punch(); }, 0.5, 1e-6},
        {"env3_loop", 1.0f, [](ov::Voice& v) { return v.envelope(2).loop() ? 1.0 : 0.0; }, 1},
        {"env_hold", 0.2f, [](ov::Voice& v) { return v.envelope(0).hold(); }, 0.2, 1e-6},
        {"outa_level", 1.5f, [](ov::Voice& v) { return v.tickSettings().outALevel; }, 1.5, 1e-6},
        // VCA 1 gain from Env 3 is read through its value node, which the source tick must
        // feed; from Env 2 the envelope is linked directly and no source is computed.
        {"outa_env", 10.0f, [](ov::Voice& v) { return v.dynamicInputs() && (v.patchSourceMask() >> 10 & 1u); }, 1},
        {"outa_env", 2.0f, [](ov::Voice& v) { return v.dynamicInputs() || v.patchSourceMask() != 0; }, 0},
        {"outa_env", 2.0f, [](ov::Voice& v) { return v.linkedEnvelope(0) == &v.envelope(1); }, 1},
        // A CV amp is a plain multiplier only while LINEAR with no offset and no feed-through.
        {"vca1_offset", 0.0f, [](ov::Voice& v) { return v.cvAmp(0).plain(); }, 1},
        {"vca1_offset", 0.1f, [](ov::Voice& v) { return v.cvAmp(0).plain(); }, 0},
        {"vca2_response", 1.0f, [](ov::Voice& v) { return v.cvAmp(1).plain(); }, 0},
        {"vca2_cv_ft", 0.2f, [](ov::Voice& v) { return v.cvAmp(1).plain(); }, 0},
        {"vel_env2_rate", 2.0f, [](ov::Voice& v) { return v.velocityRateAmount(1); }, 2.0, 1e-6},
        {"vel_cutoff", 3.0f, [](ov::Voice& v) { return v.velocityCutoffAmount(); }, 3.0, 1e-6},
    });
}

// Several rows check a conversion and not a copy: a ramp rise of 0 becomes the floor of 0.002, a
// contact of 0.5 becomes 0.5 x 0.03 = 0.015, and a full pull becomes 0.02 on oscillator 3 but
// stays 0 on oscillator 4.
TEST(VoiceSettings, LfosModulatorsPitchGlideAndBendsReachEveryVoice) {
    runTable({
        {"lfo_shape", 8.0f, [](ov::Voice& v) { return v.lfo(0).shape(); }, 8},
        {"lfo2_shape", 6.0f, [](ov::Voice& v) { return v.lfo(1).shape(); }, 6},
        {"lfo3_smooth", 0.5f, [](ov::Voice& v) { return v.destinationBases().lfoSmooth[2]; }, 0.5, 1e-6},
        {"lfo_spread", 0.5f, [](ov::Voice& v) { return v.destinationBases().lfoSpread[0]; }, 0.5, 1e-6},
        {"ramp1_up", 0.0f, [](ov::Voice& v) { return v.ramp(0).rise(); }, 0.002, 1e-7},
        {"sh_rate", 7.0f, [](ov::Voice& v) { return v.destinationBases().sampleHoldRateHz; }, 7.0, 1e-6},
        {"sh_clock", 1.0f, [](ov::Voice& v) { return v.sampleHold().externalClock(); }, 1},  // "LFO 1"
        // Rise time in samples x increment = 1 (1/96 per sample at 48 kHz).
        {"ramp1_up", 0.002f, [](ov::Voice& v) { return v.ramp(0).riseInc() * v.ramp(0).sampleRate() * 0.002; }, 1,
         1e-6},
        // The master-pitch route runs only with both a source and a depth.
        {"master_pitch_depth", 5.0f, [](ov::Voice& v) { return v.masterPitchActive(); }, 1},
        {"master_pitch_src", 9.0f, [](ov::Voice& v) { return v.masterPitchActive(); }, 0, 0, "master_pitch_depth",
         0.0f},
        // Body contact on the VCA node: 0.03 of gain per unit of hum, nothing on pitch or cutoff.
        {"bend_contact", 0.5f, [](ov::Voice& v) { return v.tickSettings().contactOutputCoef; }, 0.015, 1e-7,
         "bend_contact_node", 2.0f},
        {"bend_contact", 0.5f,
         [](ov::Voice& v) {
             // Summing the magnitudes keeps two coefficients of opposite sign from cancelling, so
             // the result is 0 only when both are 0.
             return std::fabs(v.tickSettings().contactPitchCoef) + std::fabs(v.tickSettings().contactFilterCoef);
         },
         0, 0, "bend_contact_node", 2.0f},
        {"glide_time", 2.0f, [](ov::Voice& v) { return v.glideTime(); }, 2.0, 1e-6},
        {"glide_mode", 1.0f, [](ov::Voice& v) { return v.glideMode(); }, 1},
        {"glide_law", 1.0f, [](ov::Voice& v) { return v.glideLaw(); }, 1},
        {"slop", 20.0f, [](ov::Voice& v) { return v.tickSettings().slopCents; }, 20.0, 1e-5},
        {"pitch_bend_range", 7.0f, [](ov::Voice& v) { return v.pitchBendRange(); }, 7.0, 1e-6},
        {"bend_glitch", 0.3f, [](ov::Voice& v) { return v.tickSettings().glitch; }, 0.3, 1e-6},
        {"bend_bridge", 0.4f, [](ov::Voice& v) { return v.tickSettings().bridge; }, 0.4, 1e-6},
        {"bend_pull", 1.0f, [](ov::Voice& v) { return v.oscillator(2).pull(); }, 0.02, 1e-9},
        {"bend_pull", 1.0f, [](ov::Voice& v) { return v.oscillator(3).pull(); }, 0.0},
        {"macro2", 0.6f, [](ov::Voice& v) { return v.performance().macros[1]; }, 0.6, 1e-6},
    });
}

// The analog-character knob drags the imperfections toward their worst case before they reach
// the voices; the capacitor failure adds sag and reset time on top.
TEST(VoiceSettings, AnalogCharacterAndCapacitorFailureAdjustTheSharedValues) {
    Rig rig;
    // Slop starts at 0 and the curve at a negative value, to show that the knob raises a setting
    // the player left at nothing and keeps the sign of one already bent.
    rig.set("slop", 0.0f).set("osc_curve", -0.2f).set("analog_larger", 1.0f);
    rig.render();
    // The values are shared by the voices, so one voice stands for the rest here. Full character
    // takes slop from 0 to 28 cents.
    EXPECT_NEAR(rig.voice(5).tickSettings().slopCents, 28.0f, 1e-5);
    // The curve moves from -0.2 to -0.68, further from zero on its own side.
    EXPECT_NEAR(rig.voice(5).oscillator(0).curve(), -0.68f, 1e-6);

    // A second rig, since the first still has the character knob at full, which would mix its own
    // adjustments into the result.
    Rig cap;
    cap.set("osc_sag", 0.0f).set("osc_reset_us", 10.0f).set("bend_cap_fail", 0.5f);
    cap.render();
    // The sag setting is 0, so the 0.3 read here comes from the failure amount of 0.5 and not from
    // the player's sag.
    EXPECT_NEAR(cap.voice(0).oscillator(1).sag(), 0.3f, 1e-6);
}

}  // namespace

}  // namespace voice_settings_test

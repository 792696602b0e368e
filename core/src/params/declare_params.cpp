// The declaration pass: every parameter of the instrument, in registry order.
//
// The order below is the registry's index order and therefore part of every
// stored patch and host automation map: never insert, only append. Each row
// reads id, display name, min, max, default and unit (or default and labels
// for a selector), so it can be checked against the parameter tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/engine.h"
#include "params/param_choices.h"
#include "params/param_indices.h"

using namespace param_choices;

namespace ov {
namespace {

// Ties the size of ParamIndices to the registry's declared count. It works because the struct is
// nothing but int32_t indices: a field added without raising Engine::kParamCount, or a count
// raised without a field, stops the build. It compares sizes and nothing else, so a field that
// declareParams forgets to assign, or assigns twice, still compiles.
static_assert(sizeof(ParamIndices) == sizeof(int32_t) * Engine::kParamCount,
              "ParamIndices must hold exactly one index per parameter");

// The identifier and display name of one parameter, carried together so that a helper can build
// both and hand them to Declarer in one argument. It holds bare pointers and frees nothing, so
// strings built at run time have to come from interned or filterOption, which pass them through
// Engine::strdupStatic first.
struct Names {
    const char* id;
    const char* name;
};

// "osc%d_wave" / "Osc %d Wave" with a number, formatted and interned. The
// identifier is interned before the name (a braced list evaluates in order).
const char* interned(const char* format, int number) {
    // The buffer holds 31 characters and the terminator. snprintf cuts a longer result without any
    // error here, and two identifiers cut to the same prefix would become equal, so check the
    // length at the largest number when adding a format. The format must contain one int
    // conversion, since one int is passed.
    char text[32];
    std::snprintf(text, sizeof(text), format, number);
    // The local buffer ends with this call, so the pointer handed back has to be the one from
    // Engine::strdupStatic and not text itself.
    return Engine::strdupStatic(text);
}

// Takes separate numbers for the two strings because sequencer steps count from 0 in the
// identifier and from 1 in the name: "arp_step_vel_%d" with 0 and "Step %d Velocity" with 1 give
// arp_step_vel_0 and Step 1 Velocity.
Names numbered(const char* idFormat, const char* nameFormat, int idNumber, int nameNumber) {
    return Names{interned(idFormat, idNumber), interned(nameFormat, nameNumber)};
}

// Shorthand for the usual case where both strings show the same number. Callers pass the one-based
// number, so array element 0 becomes osc1_wave and Osc 1 Wave.
Names numbered(const char* idFormat, const char* nameFormat, int number) {
    return numbered(idFormat, nameFormat, number, number);
}

// A Filter 1 / Filter 2 option: `filter_` / `filter2_` + suffix, and
// "Filter " / "Filter 2 " + display suffix.
Names filterOption(int filter, const char* idSuffix, const char* nameSuffix) {
    // Both buffers hold 39 characters and the terminator, and a longer result is cut silently.
    // They are locals, which is why the finished strings go through Engine::strdupStatic before
    // they are returned.
    char id[40];
    char name[40];
    // Filter 0 has no number in either string, while any other value selects the second prefix.
    // With the suffix pair "vowel" and "Vowel", filter 0 gives filter_vowel and Filter Vowel, and
    // filter 1 gives filter2_vowel and Filter 2 Vowel.
    std::snprintf(id, sizeof(id), "%s%s", filter == 0 ? "filter_" : "filter2_", idSuffix);
    std::snprintf(name, sizeof(name), "%s%s", filter == 0 ? "Filter " : "Filter 2 ", nameSuffix);
    return Names{Engine::strdupStatic(id), Engine::strdupStatic(name)};
}

// LFO 1's rate amount in the HERTZ rate mode that encodes f Hz: a signed log
// scale reaching 50 at 20 kHz, evaluated in double as the rate mode decodes it.
float lfoHertzAmount(double f) {
    // The sign is taken out first because the logarithm below works on the magnitude. Zero gets
    // sign 0, so an input of 0 Hz encodes to exactly 0.
    const double sign = f < 0.0 ? -1.0 : (f > 0.0 ? 1.0 : 0.0);
    // Adding 1 inside the logarithm makes the curve start at zero instead of minus infinity, and
    // the divisor is the same expression at the 20 kHz limit, so the result stays within -50 to
    // 50. For 1 Hz it is 50 * ln(101) / ln(2000001), about 50 * 4.615 / 14.509 = 15.905.
    // Magnitudes above 20000 are clamped and encode like 20000. The constants must match the
    // decoder, or a stored amount would come back as another rate.
    return static_cast<float>(sign * 50.0 * std::log(1.0 + std::min(std::fabs(f), 20000.0) / 0.01) /
                              std::log(1.0 + 2000000.0));
}

// A thin front for Params that keeps the declaration rows short. It has no state besides the
// borrowed registry reference, and its methods return what the registry returns, which the caller
// stores as the parameter's index. Calling a method is therefore the registration itself: the
// order of calls fixes the indices, and a call whose result is dropped would still take up a
// place.
class Declarer {
public:
    explicit Declarer(Params& params) : params_(params) {}

    // Registers a numeric parameter by filling a ParamDef and adding it. The range and default are
    // passed on as given, so a default outside min and max is not caught at this point. Literals
    // such as 0.05 are converted from double to float on the way in.
    int32_t num(Names n, float min, float max, float def, const char* unit = "") {
        ParamDef d;
        d.id = n.id;
        d.name = n.name;
        d.min = min;
        d.max = max;
        d.def = def;
        d.unit = unit;
        return params_.add(d);
    }
    // The form for literal identifiers and names. It wraps them in Names and uses the overload
    // above, so both forms build the ParamDef in one place.
    int32_t num(const char* id, const char* name, float min, float max, float def, const char* unit = "") {
        return num(Names{id, name}, min, max, def, unit);
    }

    // Registers a selector. The labels come in as a reference to an array so that N is deduced and
    // the label count travels with the type; a plain pointer would not compile. The default is
    // written as a number and not as a label, so reordering a label table silently changes what
    // the default selects, as well as what stored values mean.
    template <int N>
    int32_t choice(Names n, float def, const char* const (&labels)[N]) {
        return params_.addChoice(n.id, n.name, def, labels);
    }
    template <int N>
    int32_t choice(const char* id, const char* name, float def, const char* const (&labels)[N]) {
        return params_.addChoice(id, name, def, labels);
    }

    // Registers a numeric range that also has named marks. Unlike choice it takes an explicit min
    // and max, and it passes an empty unit. The range and the number of marks are independent
    // here, so a change to one has to be matched by hand in the other.
    template <int N>
    int32_t marked(const char* id, const char* name, float min, float max, float def,
                   const char* const (&marks)[N]) {
        return params_.addMarked(id, name, min, max, def, "", marks);
    }

private:
    // Borrowed, so the registry has to outlive the Declarer. The only instance here is a local in
    // declareParams, which ends before the caller's registry can go away.
    Params& params_;
};

// Sets every element of the given arrays to -1 through a comma fold, one std::fill per array.
// Registry indices start at 0, so -1 cannot be mistaken for a declared parameter. std::begin needs
// a real array, so passing a single int field would not compile.
template <typename... Arrays>
void fillUnset(Arrays&... arrays) {
    (std::fill(std::begin(arrays), std::end(arrays), -1), ...);
}

}  // namespace

ParamIndices::ParamIndices() {
    // Lists the array fields by hand, so a new array has to be added here as well as declared
    // below. An element that declareParams does not reach then reads as -1 instead of an arbitrary
    // index. Scalar fields are not covered by this call.
    fillUnset(pOscWave_, pOscOct_, pOscSemi_, pOscFine_, pOscPw_, pOscLevel_, pOscFreqMode_, pOscFreqAmt_,
              pOscModMode_, pOscModAmt_, pOscSync_, pOscFm_, pOscPwm_, pOscPwDepth_, pOscPwMode_, pOscPwDc_,
              pOscPhaseMode_, pOscFmIn_, pOscCore_, pOscRolloff_, pOscModel_, pOscWtWave_, pOscTuneMode_,
              pOscTuneAmt_, pFilterXpanderMode_, pFilterThickness_, pFilterDriveChar_, pFilterLpgMode_,
              pFilterInput_, pFilterWaspResponse_, pFilterWaspVariant_, pFilterVowel_, pFilterSkRevision_,
              pFilterSkResponse_, pVcaSrc_, pVcaCv_, pVcaResponse_, pVcaOffset_, pVcaExpRange_, pVcaCvFt_,
              pLfoTuneMode_, pLfoTuneAmt_, pModDepth_, pRampUp_, pRampHold_, pRampDown_, pRampRest_, pSlewSource_,
              pSlewMode_, pSlewRise_, pSlewFall_, pMacro_, pMapV_, pStackTune_, pArpStepAction_, pArpStepSemi_,
              pArpStepVel_, pArpStepGate_, pArpStepRatchet_, pArpStepProb_, pArpStepMod_);
}

// Registers the whole instrument and records where each parameter landed. Each statement makes one
// registry call and stores its result before the next begins, so source order is index order. The
// index ranges in the section comments assume that params is empty on entry and that this runs
// once for it. Moving a row, changing a loop bound or merging two loops renumbers parameters even
// when no identifier changes.
void ParamIndices::declareParams(Params& params) {
    Declarer d(params);

    // 0-23: oscillator basics, four fields each.
    for (int i = 0; i < 4; ++i) {
        // Fields are grouped per oscillator, six to a group, so an index here is 6 * i + field.
        // Osc 3 PW is 6 * 2 + 4 = 16.
        const int n = i + 1;
        pOscWave_[i] = d.choice(numbered("osc%d_wave", "Osc %d Wave", n), 2, kOscWave);
        pOscOct_[i] = d.num(numbered("osc%d_oct", "Osc %d Oct", n), -3, 3, 0);
        pOscSemi_[i] = d.num(numbered("osc%d_semi", "Osc %d Semi", n), -12, 12, 0, "st");
        pOscFine_[i] = d.num(numbered("osc%d_fine", "Osc %d Fine", n), -50, 50, 0, "ct");
        pOscPw_[i] = d.num(numbered("osc%d_pw", "Osc %d PW", n), 0.05, 0.95, 0.5);
        // Oscillator 1 defaults to full level and the other three to 0, so a patch that sets no
        // levels has one oscillator turned up.
        pOscLevel_[i] = d.num(numbered("osc%d_level", "Osc %d Level", n), 0, 1, n == 1 ? 1 : 0);
    }
    // 24-39: tuning-offset frequency and modulation modes.
    for (int i = 0; i < 4; ++i) {
        // Mode and amount alternate, giving 24 + 2 * i for the mode and the next index for the
        // amount. Osc 4 therefore has 30 and 31.
        pOscFreqMode_[i] = d.choice(numbered("osc%d_freq_mode", "Osc %d Freq Mode", i + 1), 0, kFreqMode);
        pOscFreqAmt_[i] = d.num(numbered("osc%d_freq_amt", "Osc %d Freq Amt", i + 1), 0, 24, 0);
    }
    for (int i = 0; i < 4; ++i) {
        // This pair sits in its own loop and starts at 32. Folding it into the loop above would
        // put Osc 1 Mod Mode at 26 instead of 32 and shift most of the block.
        pOscModMode_[i] = d.choice(numbered("osc%d_mod_mode", "Osc %d Mod Mode", i + 1), 0, kModMode);
        pOscModAmt_[i] = d.num(numbered("osc%d_mod_amt", "Osc %d Mod Amt", i + 1), -50, 50, 0);
    }
    // 40-61: sync (oscillators 1-3), FM (1-3; osc 4 at 585), pulse width modulation.
    for (int i = 0; i < 3; ++i) pOscSync_[i] = d.choice(numbered("osc%d_sync", "Osc %d Sync", i + 1), 0, kOscSync);
    // Runs over three oscillators, filling indices 43 to 45. Element 3 of pOscFm_ stays at -1
    // until its own row much further down.
    for (int i = 0; i < 3; ++i) pOscFm_[i] = d.num(numbered("osc%d_fm", "Osc %d FM", i + 1), 0, 10, 0);
    for (int i = 0; i < 4; ++i) pOscPwm_[i] = d.num(numbered("osc%d_pwm", "Osc %d PWM", i + 1), -1, 1, 0);
    for (int i = 0; i < 4; ++i) {
        // Three fields per oscillator starting at 50, so Osc 4 PW DC is 50 + 3 * 3 + 2 = 61, the
        // last index of this section.
        const int n = i + 1;
        pOscPwDepth_[i] = d.num(numbered("osc%d_pw_depth", "Osc %d PW Depth", n), 0, 1, 0);
        pOscPwMode_[i] = d.choice(numbered("osc%d_pw_mode", "Osc %d PW Mode", n), 0, kPwMode);
        pOscPwDc_[i] = d.num(numbered("osc%d_pw_dc", "Osc %d PW DC", n), 0, 1, 1);
    }

    // 62-92
    pNoiseType_ = d.choice("noise_type", "Noise Type", 0, kNoiseType);
    pNoiseLevel_ = d.num("noise_level", "Noise Level", 0, 1, 0);
    pCutoff_ = d.num("cutoff", "Cutoff", 20, 20000, 1200, "Hz");
    pReso_ = d.num("reso", "Resonance", 0, 4.2, 0.6);
    pDrive_ = d.num("drive", "Drive", 0.1, 100, 1, "x");
    // The minimum times of the envelopes are small but above zero, unlike the hold and glide
    // times, which may be 0. Code that divides by an attack, decay or release time relies on that
    // lower bound.
    pEnvA_ = d.num("env_a", "Attack", 0.0005, 16, 0.005, "s");
    pEnvD_ = d.num("env_d", "Decay", 0.001, 32, 0.2, "s");
    pEnvS_ = d.num("env_s", "Sustain", 0, 1, 0.7);
    pEnvR_ = d.num("env_r", "Release", 0.001, 32, 0.15, "s");
    pLfoRate_ = d.num("lfo_rate", "LFO Rate", 0.01, 5000, 1, "Hz");
    // Uses the same kFreqMode labels as the oscillators but defaults to entry 3, where they
    // default to 0. An edit to that table affects oscillators and LFOs together.
    pLfoFreqMode_ = d.choice("lfo_freq_mode", "LFO Freq Mode", 3, kFreqMode);
    pLfoFreqAmt_ = d.num("lfo_freq_amt", "LFO Freq Amt", 0, 24, 0);
    pLfoModMode_ = d.choice("lfo_mod_mode", "LFO Mod Mode", 0, kModMode);
    pLfoModAmt_ = d.num("lfo_mod_amt", "LFO Mod Amt", -50, 50, 0);
    pLfoToCutoff_ = d.num("lfo_to_cutoff", "LFO>Cutoff", -10, 10, 0, "oct");
    pSolver_ = d.choice("solver", "Solver", 1, kSolver);
    pFilterModel_ = d.choice("filter_model", "Filter Model", 0, kFilterModel);
    pVolume_ = d.num("volume", "Volume", 0, 5.011878, 1);
    pPoly_ = d.num("poly", "Polyphony", 1, 32, 8);
    pVoicePan_ = d.num("voice_pan", "Pan", -1, 1, 0);
    pVoiceSpread_ = d.num("voice_spread", "Spread", 0, 1, 0);
    // The upper limit of 8 equals the number of Stack Tune entries declared below. Raising it
    // alone would leave the extra stack positions without a tuning parameter.
    pStack_ = d.num("stack", "Stack", 1, 8, 1);
    pStealPolicy_ = d.choice("steal_policy", "Steal Policy", 0, kStealPolicy);
    pVoiceMode_ = d.choice("voice_mode", "Voice Mode", 0, kVoiceMode);
    pNotePriority_ = d.choice("note_priority", "Note Priority", 0, kNotePriority);
    pGlideMode_ = d.choice("glide_mode", "Glide Mode", 0, kGlideMode);
    pGlideLaw_ = d.choice("glide_law", "Glide Law", 0, kGlideLaw);
    pGlideTime_ = d.num("glide_time", "Glide Time", 0, 10, 0, "s");
    pReleasePoly_ = d.num("release_poly", "Release Poly", 0, 32, 2);
    // Switches appear in two forms. Here a switch is a plain number from 0 to 1 without labels,
    // while others are selectors using kOffOn. The two go through different registry calls, so
    // turning one form into the other changes how the registry describes the parameter even though
    // its index stays.
    pDivide_ = d.num("divide", "Jupiter Divide", 0, 1, 0);
    pRepedal_ = d.num("repedal", "Re-Pedal", 0, 1, 1);

    // 93-100
    for (int i = 0; i < 8; ++i) {
        // Indices 93 to 100, one tuning offset per stack position, in semitones and 0 by default.
        pStackTune_[i] = d.num(numbered("stack_tune_%d", "Stack Tune %d", i + 1), -24, 24, 0, "st");
    }

    // 101-125
    pEnv2A_ = d.num("env2_a", "Env2 Attack", 0.0005, 16, 0.005, "s");
    pEnv2D_ = d.num("env2_d", "Env2 Decay", 0.001, 32, 0.3, "s");
    pEnv2S_ = d.num("env2_s", "Env2 Sustain", 0, 1, 0);
    pEnv2R_ = d.num("env2_r", "Env2 Release", 0.001, 32, 0.2, "s");
    pEnvToCutoff_ = d.num("env_to_cutoff", "Env>Cutoff", -10, 10, 2, "oct");
    pPitchRand_ = d.num("pitch_rand", "Pitch Rand", 0, 50, 0, "ct");
    pSlop_ = d.num("slop", "Drift", 0, 50, 0, "ct");
    pFilterDrift_ = d.num("filter_drift", "Filter Drift", 0, 1, 0);
    pVelEnv1Level_ = d.num("vel_env1_level", "Vel>Env1 Level", 0, 1, 1);
    pVelEnv2Level_ = d.num("vel_env2_level", "Vel>Env2 Level", 0, 1, 0);
    pVelEnv1Rate_ = d.num("vel_env1_rate", "Vel>Env1 Rate", -4, 4, 0);
    pVelEnv2Rate_ = d.num("vel_env2_rate", "Vel>Env2 Rate", -4, 4, 0);
    pVelCutoff_ = d.num("vel_cutoff", "Vel>Cutoff", -10, 10, 0, "oct");
    pShapeCurve_ = d.choice("shape_curve", "Shape Curve", 0, kShapeCurve);
    pShapeDrive_ = d.num("shape_drive", "Shape Drive", 1, 100, 1);
    pShapeMix_ = d.num("shape_mix", "Shape Mix", 0, 1, 0);
    pFeedback_ = d.num("feedback", "Feedback", 0, 1, 0);
    pOscResetUs_ = d.num("osc_reset_us", "Reset Time", 0, 100, 0, "us");
    pOscResetTrim_ = d.num("osc_reset_trim", "HF Trim", 0, 1, 1);
    pOscJitter_ = d.num("osc_jitter", "Jitter", 0, 1, 0);
    pOscGrit_ = d.num("osc_grit", "Grit", 0, 1, 0);
    pOscSag_ = d.num("osc_sag", "Sag", 0, 1, 0);
    pOscCurve_ = d.num("osc_curve", "Curve", -1, 1, 0);
    pTempo_ = d.num("tempo", "Tempo", 20, 999, 120, "bpm");
    pTempoSource_ = d.choice("tempo_source", "Tempo Source", 0, kTempoSource);

    // 126-189: one depth per modulation route slot.
    for (int i = 0; i < 64; ++i) pModDepth_[i] = d.num(numbered("mod%d_depth", "Mod %d Depth", i + 1), -15, 15, 0);

    // 190-318
    pFilterMorph_ = d.num("filter_morph", "Filter Morph", 0, 1, 0);
    pPitchBendRange_ = d.num("pitch_bend_range", "Pitch Bend Range", 0, 24, 2, "st");
    pMasterPitchDepth_ = d.num("master_pitch_depth", "Master Pitch Depth", -24, 24, 0, "st");
    // Entry 9 of kModSource is the default here, while the VCA 1 and VCA 2 envelope selectors use
    // the same table with default 1. New labels belong at its end, since an insertion would shift
    // stored selections and these defaults.
    pMasterPitchSrc_ = d.choice("master_pitch_src", "Master Pitch Source", 9, kModSource);
    pEnv3A_ = d.num("env3_a", "Env3 Attack", 0.0005, 16, 0.005, "s");
    pEnv3D_ = d.num("env3_d", "Env3 Decay", 0.001, 32, 0.2, "s");
    pEnv3S_ = d.num("env3_s", "Env3 Sustain", 0, 1, 0.7);
    pEnv3R_ = d.num("env3_r", "Env3 Release", 0.001, 32, 0.15, "s");
    pVelEnv3Level_ = d.num("vel_env3_level", "Vel>Env3 Level", 0, 1, 0);
    pVelEnv3Rate_ = d.num("vel_env3_rate", "Vel>Env3 Rate", -4, 4, 0);
    // Personality, punch, loop and hold form a group of four for each of the three envelopes, at
    // 200, 204 and 208. The groups are written out by hand and share the kEnvPersonality labels.
    pEnvPersonality_ = d.choice("env_personality", "Env1 Personality", 0, kEnvPersonality);
    pEnvPunch_ = d.num("env_punch", "Env1 Punch", -1, 1, 0);
    pEnvLoop_ = d.num("env_loop", "Env1 Loop", 0, 1, 0);
    pEnvHold_ = d.num("env_hold", "Env1 Hold", 0, 8, 0, "s");
    pEnv2Personality_ = d.choice("env2_personality", "Env2 Personality", 0, kEnvPersonality);
    pEnv2Punch_ = d.num("env2_punch", "Env2 Punch", -1, 1, 0);
    pEnv2Loop_ = d.num("env2_loop", "Env2 Loop", 0, 1, 0);
    pEnv2Hold_ = d.num("env2_hold", "Env2 Hold", 0, 8, 0, "s");
    pEnv3Personality_ = d.choice("env3_personality", "Env3 Personality", 0, kEnvPersonality);
    pEnv3Punch_ = d.num("env3_punch", "Env3 Punch", -1, 1, 0);
    pEnv3Loop_ = d.num("env3_loop", "Env3 Loop", 0, 1, 0);
    pEnv3Hold_ = d.num("env3_hold", "Env3 Hold", 0, 8, 0, "s");
    pExtRoute_ = d.choice("ext_route", "Ext Route", 0, kExtRoute);
    pExtGain_ = d.num("ext_gain", "Ext Gain", -24, 48, 0, "dB");
    pExtLevel_ = d.num("ext_level", "Ext Level", 0, 1, 0);
    pEnvFollowAttack_ = d.num("env_follow_attack", "Follow Attack", 0.0001, 4, 0.01, "s");
    pEnvFollowRelease_ = d.num("env_follow_release", "Follow Release", 0.0001, 8, 0.1, "s");
    pEnvFollowOptical_ = d.num("env_follow_optical", "Follow Optical", 0, 1, 0.4);
    pStompOn_ = d.num("stomp_on", "Stomp On", 0, 1, 0);
    pCombMode_ = d.choice("comb_mode", "Comb Mode", 0, kCombMode);
    pCombA_ = d.choice("comb_a", "Comb A", 0, kJack);
    pCombB_ = d.choice("comb_b", "Comb B", 0, kJack);
    pCombAttenA_ = d.num("comb_atten_a", "Comb A Amt", -1, 1, 1);
    pCombAttenB_ = d.num("comb_atten_b", "Comb B Amt", -1, 1, 1);
    pCombBlend_ = d.num("comb_blend", "Comb Blend", 0, 1, 0.5);
    pCompOn_ = d.num("comp_on", "Comp On", 0, 1, 0);
    pCompModel_ = d.choice("comp_model", "Comp Model", 0, kCompModel);
    pCompThresh_ = d.num("comp_thresh", "Comp Threshold", -60, 0, 0, "dB");
    pCompRatio_ = d.num("comp_ratio", "Comp Ratio", 1, 20, 1);
    // Compressor times are in milliseconds, while the envelopes and the follower use seconds. The
    // follower's default attack of 0.01 s and this default of 10 ms are the same duration, so
    // copying a number across without converting it is wrong by a factor of 1000.
    pCompAttack_ = d.num("comp_attack", "Comp Attack", 0.05, 100, 10, "ms");
    pCompRelease_ = d.num("comp_release", "Comp Release", 5, 2000, 100, "ms");
    pCompMakeup_ = d.num("comp_makeup", "Comp Makeup", -12, 24, 0, "dB");
    pCompMix_ = d.num("comp_mix", "Comp Mix", 0, 1, 1);
    pCompMultiband_ = d.num("comp_multiband", "Comp Multiband", 0, 1, 0);
    pCompMbDepth_ = d.num("comp_mb_depth", "Comp Depth", 0, 1, 0.6);
    pCompMbLow_ = d.num("comp_mb_low", "Comp Low", -24, 24, 0, "dB");
    pCompMbMid_ = d.num("comp_mb_mid", "Comp Mid", -24, 24, 0, "dB");
    pCompMbHigh_ = d.num("comp_mb_high", "Comp High", -24, 24, 0, "dB");
    pStompCircuit_ = d.choice("stomp_circuit", "Stomp Circuit", 0, kStompCircuit);
    pStompDrive_ = d.num("stomp_drive", "Stomp Drive", 0.02, 100, 1);
    pStompTone_ = d.num("stomp_tone", "Stomp Tone", 0, 1, 0.5);
    pStompMix_ = d.num("stomp_mix", "Stomp Mix", 0, 1, 1);
    pAmpOn_ = d.num("amp_on", "Amp On", 0, 1, 0);
    pAmpDrive_ = d.num("amp_drive", "Amp Drive", 0, 1, 0.5);
    pAmpBass_ = d.num("amp_bass", "Amp Bass", 0, 1, 0.5);
    pAmpMid_ = d.num("amp_mid", "Amp Mid", 0, 1, 0.5);
    pAmpTreble_ = d.num("amp_treble", "Amp Treble", 0, 1, 0.5);
    pAmpSag_ = d.num("amp_sag", "Amp Sag", 0, 1, 0.5);
    pAmpLevel_ = d.num("amp_level", "Amp Level", 0, 8, 1);
    pCabOn_ = d.num("cab_on", "Cab On", 0, 1, 0);
    pCabIr_ = d.choice("cab_ir", "Cab IR", 0, kCabIr);
    pCabLevel_ = d.num("cab_level", "Cab Level", 0, 4, 1);
    pEnsOn_ = d.num("ens_on", "Ensemble On", 0, 1, 0);
    pEnsRate_ = d.num("ens_rate", "Ensemble Rate", 0.02, 10, 0.6, "Hz");
    pEnsDepth_ = d.num("ens_depth", "Ensemble Depth", 0, 1, 0.6);
    pEnsMix_ = d.num("ens_mix", "Ensemble Mix", 0, 1, 0.5);
    pEnsFeedback_ = d.num("ens_feedback", "Ensemble Feedback", 0, 1, 0);
    pTapeOn_ = d.num("tape_on", "Tape On", 0, 1, 0);
    pTapeTime_ = d.num("tape_time", "Tape Time", 20, 1500, 350, "ms");
    pTapeFeedback_ = d.num("tape_feedback", "Tape Feedback", 0, 0.92, 0.35);
    pTapeMix_ = d.num("tape_mix", "Tape Mix", 0, 1, 1);
    pTapeSpeed_ = d.num("tape_speed", "Tape Speed", 3.75, 15, 7.5, "ips");
    pTapeDrive_ = d.num("tape_drive", "Tape Drive", 0.25, 6, 1);
    pTapeWow_ = d.num("tape_wow", "Tape Wow", 0, 1, 0.35);
    pTapeFlutter_ = d.num("tape_flutter", "Tape Flutter", 0, 1, 0.35);
    pPlateOn_ = d.num("plate_on", "Plate On", 0, 1, 0);
    pPlateDecay_ = d.num("plate_decay", "Plate Decay", 0.15, 10, 2.2, "s");
    pPlateSize_ = d.num("plate_size", "Plate Size", 0.75, 1.5, 1);
    pPlateDamping_ = d.num("plate_damping", "Plate Damping", 0, 1, 0.35);
    pPlateDiffusion_ = d.num("plate_diffusion", "Plate Diffusion", 0, 1, 0.75);
    pPlateMix_ = d.num("plate_mix", "Plate Mix", 0, 1, 0.35);
    pFxOut_ = d.num("fx_out", "FX Out", 0, 4, 1);
    pFilterRouting_ = d.choice("filter_routing", "Filter Routing", 0, kFilterRouting);
    pFilterBalance_ = d.num("filter_balance", "Filter Balance", 0, 1, 0.5);
    // Filter 2 draws on the same model and solver tables as Filter 1 and repeats its ranges and
    // defaults by hand: cutoff 1200, resonance 0.6, drive 1. A change meant for both filters has
    // to be made in both places.
    pFilter2Model_ = d.choice("filter2_model", "Filter 2 Model", 0, kFilterModel);
    pCutoff2_ = d.num("cutoff2", "Cutoff 2", 20, 20000, 1200, "Hz");
    pReso2_ = d.num("reso2", "Resonance 2", 0, 4.2, 0.6);
    pDrive2_ = d.num("drive2", "Drive 2", 0.1, 100, 1, "x");
    pSolver2_ = d.choice("solver2", "Solver 2", 1, kSolver);
    pFilter2Morph_ = d.num("filter2_morph", "Filter 2 Morph", 0, 1, 0);
    pFilter2EnvToCutoff_ = d.num("filter2_env_to_cutoff", "Env>Cutoff 2", -10, 10, 2, "oct");
    pFilterEnvSrc_ = d.choice("filter_env_src", "Filter 1 Env Source", 0, kJack);
    pFilter2EnvSrc_ = d.choice("filter2_env_src", "Filter 2 Env Source", 0, kJack);
    pFilterSlope_ = d.choice("filter_slope", "Filter Slope", 3, kFilterSlope);
    pFilter2Slope_ = d.choice("filter2_slope", "Filter 2 Slope", 3, kFilterSlope);
    pEqOn_ = d.num("eq_on", "EQ", 0, 1, 0);
    pEqLowFreq_ = d.num("eq_low_freq", "EQ Low Freq", 20, 1000, 120, "Hz");
    pEqLowGain_ = d.num("eq_low_gain", "EQ Low Gain", -15, 15, 0, "dB");
    pEqMidFreq_ = d.num("eq_mid_freq", "EQ Mid Freq", 100, 8000, 1000, "Hz");
    pEqMidGain_ = d.num("eq_mid_gain", "EQ Mid Gain", -15, 15, 0, "dB");
    pEqMidQ_ = d.num("eq_mid_q", "EQ Mid Q", 0.3, 4, 0.7);
    pEqHighFreq_ = d.num("eq_high_freq", "EQ High Freq", 1000, 16000, 6000, "Hz");
    pEqHighGain_ = d.num("eq_high_gain", "EQ High Gain", -15, 15, 0, "dB");
    // The position rows share the range 0 to 10, which has eleven whole slots for eleven effects.
    // The defaults here take 1 to 5 and 8 to 10; the wah, fat and modulation rows further down
    // take 0, 6 and 7, so no two effects start in the same slot. A twelfth effect would need a
    // wider range in each of these rows.
    pStompPos_ = d.num("stomp_pos", "Stomp Position", 0, 10, 1);
    pAmpPos_ = d.num("amp_pos", "Amp Position", 0, 10, 2);
    pCabPos_ = d.num("cab_pos", "Cab Position", 0, 10, 3);
    pCompPos_ = d.num("comp_pos", "Comp Position", 0, 10, 4);
    pEqPos_ = d.num("eq_pos", "EQ Position", 0, 10, 5);
    pEnsPos_ = d.num("ens_pos", "Ensemble Position", 0, 10, 8);
    pTapePos_ = d.num("tape_pos", "Tape Position", 0, 10, 9);
    pPlatePos_ = d.num("plate_pos", "Reverb Position", 0, 10, 10);
    pBendCrosstalk_ = d.num("bend_crosstalk", "Crosstalk", 0, 1, 0);
    pBendGlitch_ = d.num("bend_glitch", "Glitch", 0, 1, 0);
    pBendCapFail_ = d.num("bend_cap_fail", "Cap Fail", 0, 1, 0);
    pBendClock_ = d.num("bend_clock", "Clock Bend", 0, 1, 0);
    // The one kOffOn selector that defaults to its second entry; the others in this function
    // default to 0.
    pBendSing_ = d.choice("bend_sing", "Singing", 1, kOffOn);
    pBendStarve_ = d.num("bend_starve", "Power Starve", 0, 1, 0);
    pBendContact_ = d.num("bend_contact", "Body Contact", 0, 1, 0);
    pBendContactNode_ = d.choice("bend_contact_node", "Contact Node", 1, kBendContactNode);
    pBendPull_ = d.num("bend_pull", "Osc Pull", 0, 1, 0);
    pBendBridge_ = d.num("bend_bridge", "Solder Bridge", 0, 1, 0);
    pEnvTrigger_ = d.choice("env_trigger", "Env 1 Trigger", 0, kEnvTrigger);
    pEnv2Trigger_ = d.choice("env2_trigger", "Env 2 Trigger", 0, kEnvTrigger);
    pEnv3Trigger_ = d.choice("env3_trigger", "Env 3 Trigger", 0, kEnvTrigger);
    // This and the next four selectors share kAudioSource with the VCA 2 input and the oscillator
    // FM inputs. Reordering that table would redirect stored selections in all of those places.
    pShape1In_ = d.choice("shape1_in", "Shape 1 Input", 0, kAudioSource);
    pFilter1In_ = d.choice("filter1_in", "Filter 1 Input", 0, kAudioSource);
    pFilter2In_ = d.choice("filter2_in", "Filter 2 Input", 0, kAudioSource);
    pShape2In_ = d.choice("shape2_in", "Shape 2 Input", 0, kAudioSource);
    pVcaIn_ = d.choice("vca_in", "VCA 1 Input", 0, kAudioSource);

    // 319-326: the two ramps.
    for (int i = 0; i < 2; ++i) {
        // Each ramp takes four indices from 319, so Ramp 2 Down is 319 + 4 + 2 = 325.
        const int n = i + 1;
        pRampUp_[i] = d.num(numbered("ramp%d_up", "Ramp %d Up", n), 0.002, 20, 0.1, "s");
        pRampHold_[i] = d.num(numbered("ramp%d_hold", "Ramp %d Hold", n), 0, 20, 0, "s");
        pRampDown_[i] = d.num(numbered("ramp%d_down", "Ramp %d Down", n), 0.003, 20, 0.3, "s");
        // The default rest equals its maximum of 20 s, so a lower maximum would require a new
        // default too.
        pRampRest_[i] = d.num(numbered("ramp%d_rest", "Ramp %d Rest", n), 0.0005, 20, 20, "s");
    }

    // 327-330
    pShInput_ = d.choice("sh_input", "S&H Input", 0, kJack);
    pShClock_ = d.choice("sh_clock", "S&H Clock", 0, kShClock);
    // Zero is both the minimum and the default, so code that turns this rate into a period has to
    // handle 0 before dividing.
    pShRate_ = d.num("sh_rate", "S&H Rate", 0, 100, 0, "Hz");
    pShDroop_ = d.num("sh_droop", "S&H Droop", 0, 10, 0, "/s");

    // 331-338: the two lags.
    for (int i = 0; i < 2; ++i) {
        // Four fields per lag from 331, which puts Slew 2 Rise at 331 + 4 + 2 = 337. Rise and fall
        // may be 0, so a consumer cannot divide by them unchecked.
        const int n = i + 1;
        pSlewSource_[i] = d.choice(numbered("slew%d_source", "Slew %d Source", n), 0, kJack);
        pSlewMode_[i] = d.choice(numbered("slew%d_mode", "Slew %d Mode", n), 0, kLinearExp);
        pSlewRise_[i] = d.num(numbered("slew%d_rise", "Slew %d Rise", n), 0, 2, 0, "s");
        pSlewFall_[i] = d.num(numbered("slew%d_fall", "Slew %d Fall", n), 0, 2, 0, "s");
    }

    // 339-347
    pRingMix_ = d.num("ring_mix", "Ring Mix", 0, 1, 0);
    pRingMode_ = d.choice("ring_mode", "Ring Mode", 0, kRingMode);
    pRingAmBlend_ = d.num("ring_am_blend", "Ring AM Blend", 0, 1, 0);
    pRingImbalance_ = d.num("ring_imbalance", "Ring Imbalance", 0, 1, 1);
    // The ranges of Vb and Vl are independent and overlap, so a patch may hold Vb at 1 with Vl
    // still at its default of 0.8. The declaration does not enforce an order between them.
    pRingDiodeVb_ = d.num("ring_diode_vb", "Ring Diode Vb", 0, 4, 0.2);
    pRingDiodeVl_ = d.num("ring_diode_vl", "Ring Diode Vl", 0, 8, 0.8);
    pRingDiodeH_ = d.num("ring_diode_h", "Ring Diode Slope", 0.05, 4, 1);
    pRingXfmrHz_ = d.num("ring_xfmr_hz", "Ring Transformer", 0, 400, 20, "Hz");
    pRingCarrier_ = d.choice("ring_carrier", "Ring Carrier", 0, kJack);

    // 348-359: the two CV amplifiers.
    for (int i = 0; i < 2; ++i) {
        // Six fields per amplifier from 348, so CV Amp 2 Exp Range is 348 + 6 + 4 = 358. The
        // identifiers say vca1 and vca2 but the display names say CV Amp; the names VCA 1 and VCA
        // 2 belong to the outa and outb parameters, so go by the identifier when searching.
        const int n = i + 1;
        pVcaSrc_[i] = d.choice(numbered("vca%d_src", "CV Amp %d Source", n), 0, kJack);
        pVcaCv_[i] = d.choice(numbered("vca%d_cv", "CV Amp %d CV", n), 0, kJack);
        pVcaResponse_[i] = d.choice(numbered("vca%d_response", "CV Amp %d Response", n), 0, kLinearExp);
        pVcaOffset_[i] = d.num(numbered("vca%d_offset", "CV Amp %d Offset", n), 0, 1, 0);
        pVcaExpRange_[i] = d.num(numbered("vca%d_exp_range", "CV Amp %d Exp Range", n), 6, 120, 96, "dB");
        pVcaCvFt_[i] = d.num(numbered("vca%d_cv_ft", "CV Amp %d CV Feed", n), 0, 1, 0);
    }

    // 360-374; LFO 2's rate and mode fields are formatted for LFO number 2.
    pLfoShape_ = d.choice("lfo_shape", "LFO Shape", 0, kLfoShape);
    pLfoSmooth_ = d.num("lfo_smooth", "LFO Smooth", 0, 1, 0);
    // The range starts at 0 and so does the default, unlike LFO 1, whose rate runs from 0.01 with
    // a default of 1. Code shared by both LFOs therefore has to accept a rate of 0.
    pLfo2Rate_ = d.num(numbered("lfo%d_rate", "LFO %d Rate", 2), 0, 5000, 0, "Hz");
    pLfo2Shape_ = d.choice(numbered("lfo%d_shape", "LFO %d Shape", 2), 0, kLfoShape);
    pLfo2Smooth_ = d.num(numbered("lfo%d_smooth", "LFO %d Smooth", 2), 0, 1, 0);
    pLfo2FreqMode_ = d.choice(numbered("lfo%d_freq_mode", "LFO %d Freq Mode", 2), 3, kFreqMode);
    pLfo2FreqAmt_ = d.num(numbered("lfo%d_freq_amt", "LFO %d Freq Amt", 2), 0, 24, 0);
    pLfo2ModMode_ = d.choice(numbered("lfo%d_mod_mode", "LFO %d Mod Mode", 2), 0, kModMode);
    pLfo2ModAmt_ = d.num(numbered("lfo%d_mod_amt", "LFO %d Mod Amt", 2), -50, 50, 0);
    pLfoPhaseMode_ = d.choice("lfo_phase_mode", "LFO Reset", 1, kLfoPhaseMode);
    pLfoSpread_ = d.num("lfo_spread", "LFO Spread", 0, 1, 0);
    pShape2Curve_ = d.choice("shape2_curve", "Shape 2 Curve", 0, kShapeCurve);
    pShape2Drive_ = d.num("shape2_drive", "Shape 2 Drive", 1, 100, 1);
    pShape2Mix_ = d.num("shape2_mix", "Shape 2 Mix", 0, 1, 0);
    pShape2Pos_ = d.choice("shape2_pos", "Shape 2 Place", 1, kShapePos);

    // 375-378
    for (int i = 0; i < 4; ++i) {
        pOscPhaseMode_[i] = d.choice(numbered("osc%d_phase_mode", "Osc %d Phase Mode", i + 1), 1, kOscPhaseMode);
    }

    // 379-387
    pEnsSpread_ = d.num("ens_spread", "Ensemble Spread", 0, 1, 1);
    pTapePingpong_ = d.num("tape_pingpong", "Tape Ping-Pong", 0, 1, 1);
    pTapeSpread_ = d.num("tape_spread", "Tape Spread", -0.5, 0.5, 0);
    pPlateWidth_ = d.num("plate_width", "Plate Width", 0, 1, 1);
    pReverbModel_ = d.choice("reverb_model", "Reverb Model", 3, kReverbModel);
    pCabSize_ = d.num("cab_size", "Cab Size", 0.25, 4, 1);
    pCabSizeReso_ = d.num("cab_size_reso", "Cab Reso", 0, 1, 0);
    pCabSizeModSrc_ = d.choice("cab_size_mod_src", "Cab Size Mod Src", 0, kCabSizeModSource);
    pCabSizeModDepth_ = d.num("cab_size_mod_depth", "Cab Size Mod Depth", -4, 4, 0, "oct");

    // 388-394: macros and mapper.
    for (int i = 0; i < 4; ++i) pMacro_[i] = d.num(numbered("macro%d", "Macro %d", i + 1), 0, 1, 0);
    pMapMode_ = d.choice("map_mode", "Map Mode", 0, kMapMode);
    // The maximum and default of 128 match the 128 step values declared next, where step i counted
    // from 0 has index 395 + i. More steps would need a longer array, and the new values could not
    // follow directly without shifting later indices.
    pMapSteps_ = d.num("map_steps", "Map Steps", 2, 128, 128);
    pMapSource_ = d.choice("map_source", "Map Source", 0, kJack);

    // 395-522: mapper step values.
    for (int i = 0; i < 128; ++i) pMapV_[i] = d.num(numbered("map_v%d", "Map %d", i + 1), -1, 1, 0);

    // 523-547
    pMpeZone_ = d.choice("mpe_zone", "MPE Zone", 0, kMpeZone);
    // An MPE zone uses one of the sixteen MIDI channels as its manager channel, which leaves at
    // most 15 for members.
    pMpeMembers_ = d.num("mpe_members", "MPE Members", 1, 15, 15, "ch");
    pMpeBendRange_ = d.num("mpe_bend_range", "MPE Bend Range", 0, 96, 48, "st");
    pSpareSrc_ = d.choice("spare_src", "Spare Source", 0, kJack);
    pSpareLevel_ = d.num("spare_level", "Spare Level", 0, 1, 0);
    pAmpModel_ = d.choice("amp_model", "Amp Model", 0, kAmpModel);
    pOutaLevel_ = d.num("outa_level", "VCA 1 Volume", 0, 2, 1);
    pOutaPan_ = d.num("outa_pan", "VCA 1 Pan", -1, 1, 0);
    pOutaEnv_ = d.choice("outa_env", "VCA 1 Env", 1, kModSource);
    pOutaPanSrc_ = d.choice("outa_pan_src", "VCA 1 Pan Src", 0, kJack);
    pOutaPanDepth_ = d.num("outa_pan_depth", "VCA 1 Pan Depth", -1, 1, 0);
    pOutbIn_ = d.choice("outb_in", "VCA 2 Input", 0, kAudioSource);
    // VCA 2 starts at volume 0 while VCA 1 starts at 1; the remaining defaults of the two groups
    // agree.
    pOutbLevel_ = d.num("outb_level", "VCA 2 Volume", 0, 2, 0);
    pOutbPan_ = d.num("outb_pan", "VCA 2 Pan", -1, 1, 0);
    pOutbEnv_ = d.choice("outb_env", "VCA 2 Env", 1, kModSource);
    pOutbPanSrc_ = d.choice("outb_pan_src", "VCA 2 Pan Src", 0, kJack);
    pOutbPanDepth_ = d.num("outb_pan_depth", "VCA 2 Pan Depth", -1, 1, 0);
    pAmpInput_ = d.num("amp_input", "Amp Input", -60, 0, -36, "dB");
    pCharacterAir_ = d.num("character_air", "Air", 0, 1, 0);
    pCharacterWarmth_ = d.num("character_warmth", "Saturation", 0, 1, 0);
    pCharacterAnalog_ = d.num("character_analog", "Analog", 0, 1, 0);
    pCharacterWidth_ = d.num("character_width", "Width", 0, 1, 0);
    pCabAir_ = d.num("cab_air", "Cab Room", 0, 2, 0);
    pTuningScale_ = d.choice("tuning_scale", "Scale", 0, kTuningScale);
    pLfoDrift_ = d.choice("lfo_drift", "LFO Drift", 0, kOffOn);

    // 548-551
    for (int i = 0; i < 4; ++i) {
        pOscFmIn_[i] = d.choice(numbered("osc%d_fm_in", "Osc %d FM Input", i + 1), 0, kAudioSource);
    }

    // 552-574; the per-model filter options, Filter 1's ten then Filter 2's.
    pVelRamp1Level_ = d.num("vel_ramp1_level", "Vel>Ramp1 Level", 0, 1, 0);
    pVelRamp2Level_ = d.num("vel_ramp2_level", "Vel>Ramp2 Level", 0, 1, 0);
    pAnalogLarger_ = d.num("analog_larger", "Larger", 0, 1, 0);
    // The filter is the outer loop, so the ten options of one filter stay together and an index is
    // 555 + 10 * f + field. Filter 2 Vowel is 555 + 10 + 7 = 572. An eleventh option inside this
    // loop would move the whole Filter 2 group and everything after it.
    for (int f = 0; f < 2; ++f) {
        pFilterXpanderMode_[f] = d.choice(filterOption(f, "xpander_mode", "Mode"), 3, kFilterXpanderMode);
        pFilterThickness_[f] = d.num(filterOption(f, "thickness", "Thickness"), 0, 1, 0);
        pFilterDriveChar_[f] = d.choice(filterOption(f, "drive_char", "Drive Char"), 1, kFilterDriveChar);
        pFilterLpgMode_[f] = d.choice(filterOption(f, "lpg_mode", "LPG Mode"), 0, kFilterLpgMode);
        // A number from 0 to 1, not to be confused with the filter1_in and filter2_in selectors,
        // which choose an audio source and have similar display names.
        pFilterInput_[f] = d.num(filterOption(f, "input", "Input"), 0, 1, 0);
        pFilterWaspResponse_[f] = d.choice(filterOption(f, "wasp_response", "Wasp Resp"), 0, kFilterWaspResponse);
        pFilterWaspVariant_[f] = d.choice(filterOption(f, "wasp_variant", "Wasp Var"), 1, kFilterWaspVariant);
        pFilterVowel_[f] = d.num(filterOption(f, "vowel", "Vowel"), 0, 1, 0);
        pFilterSkRevision_[f] = d.choice(filterOption(f, "sk_revision", "SK Revision"), 0, kFilterSkRevision);
        pFilterSkResponse_[f] = d.choice(filterOption(f, "sk_response", "SK Response"), 0, kFilterSkResponse);
    }

    // 575-582
    for (int i = 0; i < 4; ++i) {
        // Core and rolloff alternate from 575, so Osc 4 Rolloff is 575 + 2 * 3 + 1 = 582.
        pOscCore_[i] = d.choice(numbered("osc%d_core", "Osc %d Core", i + 1), 0, kOscCore);
        pOscRolloff_[i] = d.num(numbered("osc%d_rolloff", "Osc %d Rolloff", i + 1), 0, 1, 0);
    }

    // 583-666
    pLfoAnalog_ = d.num("lfo_analog", "LFO Analog", 0, 1, 0);
    pLfo2Analog_ = d.num("lfo2_analog", "LFO 2 Analog", 0, 1, 0);
    // Fills the last element of pOscFm_, which the three-oscillator loop leaves at -1. Moving this
    // row up to that loop would give it index 46 and push indices 46 to 584 up by one.
    pOscFm_[3] = d.num(numbered("osc%d_fm", "Osc %d FM", 4), 0, 10, 0);
    pFilterCemSlope_ = d.choice("filter_cem_slope", "Filter PRO 3 Slope", 0, kFilterCemSlope);
    pFilter2CemSlope_ = d.choice("filter2_cem_slope", "Filter 2 PRO 3 Slope", 0, kFilterCemSlope);
    pFilterKeyTrack_ = d.num("filter_key_track", "Filter Key Track", 0, 1, 0);
    pFilter2KeyTrack_ = d.num("filter2_key_track", "Filter 2 Key Track", 0, 1, 0);
    pArpOn_ = d.choice("arp_on", "Arp", 0, kOffOn);
    // Several arpeggiator names are bare words such as Mode, Rate and Gate. They do not identify
    // the parameter by themselves; the arp_ identifier does.
    pArpMode_ = d.choice("arp_mode", "Mode", 0, kArpMode);
    pArpRate_ = d.choice("arp_rate", "Rate", 3, kArpRate);
    pArpOctaves_ = d.num("arp_octaves", "Octaves", 1, 4, 1);
    pArpGate_ = d.num("arp_gate", "Gate", 0.1, 1, 0.8);
    pArpLatch_ = d.choice("arp_latch", "Latch", 0, kOffOn);
    pLfo2ToCutoff_ = d.num("lfo2_to_cutoff", "LFO 2 > Cutoff", -10, 10, 0, "oct");
    pLfo2PhaseMode_ = d.choice("lfo2_phase_mode", "LFO 2 Reset", 1, kLfoPhaseMode);
    pLfo2Spread_ = d.num("lfo2_spread", "LFO 2 Spread", 0, 1, 0);
    pLfo2Drift_ = d.choice("lfo2_drift", "LFO 2 Drift", 0, kOffOn);
    pModfxOn_ = d.num("modfx_on", "Modulation On", 0, 1, 0);
    pModfxMode_ = d.choice("modfx_mode", "Modulation Mode", 0, kModFxMode);
    pModfxRate_ = d.num("modfx_rate", "Modulation Rate", 0.02, 10, 0.5, "Hz");
    pModfxDepth_ = d.num("modfx_depth", "Modulation Depth", 0, 1, 0.5);
    pModfxFeedback_ = d.num("modfx_feedback", "Modulation Feedback", -1, 1, 0);
    pModfxMix_ = d.num("modfx_mix", "Modulation Mix", 0, 1, 0.5);
    pModfxSpread_ = d.num("modfx_spread", "Modulation Spread", 0, 1, 1);
    pModfxStages_ = d.choice("modfx_stages", "Modulation Stages", 0, kModFxStages);
    pModfxPos_ = d.num("modfx_pos", "Modulation Position", 0, 10, 7);
    pPlateVelmMode_ = d.choice("plate_velm_mode", "Velm Algorithm", 0, kVelmMode);
    pPlateVelmPredelay_ = d.num("plate_velm_predelay", "Velm Pre-Delay", 0, 250, 24, "ms");
    pPlateVelmPredelaySync_ = d.choice("plate_velm_predelay_sync", "Velm Pre-Delay Sync", 0, kFreeSync);
    // Measured in beats, so its length depends on the tempo. At the default 120 bpm a beat lasts
    // 500 ms: 0.25 beat is 125 ms and the maximum of 2 beats is 1000 ms, well past the 250 ms
    // limit of the millisecond parameter above. That limit therefore says nothing about the
    // longest note value.
    pPlateVelmPredelayNote_ = d.num("plate_velm_predelay_note", "Velm Pre-Delay Note", 0.0625, 2, 0.25, "beat");
    pPlateVelmTone_ = d.num("plate_velm_tone", "Velm Tone", -1, 1, 0);
    pPlateVelmEarlyLate_ = d.num("plate_velm_early_late", "Velm Early/Late", 0, 1, 0.75);
    pPlateVelmEarlyBypass_ = d.num("plate_velm_early_bypass", "Velm Early Bypass", 0, 1, 0);
    pPlateVelmBassDecay_ = d.num("plate_velm_bass_decay", "Velm Bass Decay", 0.25, 2, 1, "x");
    pPlateVelmTrebleDecay_ = d.num("plate_velm_treble_decay", "Velm Treble Decay", 0.25, 2, 1, "x");
    pPlateVelmCrossover_ = d.num("plate_velm_crossover", "Velm Decay Crossover", 100, 4000, 800, "Hz");
    // The low cut defaults to its lowest frequency and the high cut below to its highest, so both
    // start at the widest end of their ranges.
    pPlateVelmLowCut_ = d.num("plate_velm_low_cut", "Velm Low Cut", 20, 1000, 20, "Hz");
    pPlateVelmHighCut_ = d.num("plate_velm_high_cut", "Velm High Cut", 1000, 20000, 20000, "Hz");
    pPlateVelmModDepth_ = d.num("plate_velm_mod_depth", "Velm Mod Depth", 0, 1, 0.35);
    pPlateVelmModRate_ = d.num("plate_velm_mod_rate", "Velm Mod Rate", 0.05, 3, 0.5, "Hz");
    pPlateVelmRandomness_ = d.num("plate_velm_randomness", "Velm Randomness", 0, 1, 0.5);
    pPlateVelmShimmer_ = d.num("plate_velm_shimmer", "Velm Shimmer", 0, 1, 0);
    // The first shimmer pitch starts at 1 semitone and cannot be 0 or negative, whereas the second
    // runs from -12 to 12 and defaults to 0.
    pPlateVelmShimPitch_ = d.num("plate_velm_shim_pitch", "Velm Shimmer Pitch", 1, 12, 12, "st");
    pPlateVelmShimPitch2_ = d.num("plate_velm_shim_pitch2", "Velm Shimmer Pitch 2", -12, 12, 0, "st");
    pPlateVelmShimTone_ = d.num("plate_velm_shim_tone", "Velm Shimmer Tone", 1000, 12000, 7000, "Hz");
    pPlateVelmShimDelay_ = d.num("plate_velm_shim_delay", "Velm Shimmer Delay", 0, 500, 0, "ms");
    pPlateVelmShimSync_ = d.choice("plate_velm_shim_sync", "Velm Shimmer Sync", 0, kFreeSync);
    pPlateVelmShimNote_ = d.num("plate_velm_shim_note", "Velm Shimmer Note", 0.0625, 2, 0.5, "beat");
    pPlateVelmShimJitter_ = d.num("plate_velm_shim_jitter", "Velm Shimmer Jitter", 0, 1, 0.5);
    pPlateVelmShimScale_ = d.choice("plate_velm_shim_scale", "Velm Shimmer Scale", 0, kVelmShimScale);
    pPlateVelmFreeze_ = d.num("plate_velm_freeze", "Velm Freeze", 0, 1, 0);
    pPlateVelmDrive_ = d.num("plate_velm_drive", "Velm Drive", 0, 24, 0, "dB");
    pPlateVelmWetGain_ = d.num("plate_velm_wet_gain", "Velm Wet Gain", -12, 12, 0, "dB");
    pPlateVelmClarity_ = d.num("plate_velm_clarity", "Velm Clarity", 0, 1, 0);
    pPlateVelmClarityMode_ = d.choice("plate_velm_clarity_mode", "Velm Clarity Mode", 0, kVelmClarityMode);
    pPlateVelmDuck_ = d.num("plate_velm_duck", "Velm Ducking", 0, 24, 0, "dB");
    pPlateVelmDuckThresh_ = d.num("plate_velm_duck_thresh", "Velm Duck Threshold", -60, 0, -24, "dB");
    pPlateVelmDuckAttack_ = d.num("plate_velm_duck_attack", "Velm Duck Attack", 1, 500, 8, "ms");
    pPlateVelmDuckRelease_ = d.num("plate_velm_duck_release", "Velm Duck Release", 50, 2000, 400, "ms");
    pPlateVelmDuckSpectral_ = d.num("plate_velm_duck_spectral", "Velm Duck Spectral", 0, 1, 0);
    pPlateVelmDuckFreq_ = d.num("plate_velm_duck_freq", "Velm Duck Frequency", 500, 12000, 5000, "Hz");
    pPlateVelmDuckTail_ = d.num("plate_velm_duck_tail", "Velm Duck Tail Only", 0, 1, 0);
    pPlateVelmOutput_ = d.num("plate_velm_output", "Velm Output", -24, 12, 0, "dB");
    pStompVariant_ = d.choice("stomp_variant", "Stomp Variant", 1, kStompVariant);
    pStompInput_ = d.num("stomp_input", "Stomp Input", -96, 24, 0, "dB");
    pStompOutput_ = d.num("stomp_output", "Stomp Output", -24, 12, 0, "dB");
    pEnvFollowInput_ = d.choice("env_follow_input", "Follow Input", 0, kEnvFollowInput);
    pEngineQuality_ = d.choice("engine_quality", "Quality", 1, kEngineQuality);
    pCabMic_ = d.choice("cab_mic", "Cab Mic", 0, kCabMic);
    // The only parameter declared through marked. It stays a numeric range from 0 to 4, with
    // kMicPositionName supplying names for positions on it, so values between the marks remain
    // possible as far as this declaration goes.
    pCabMicPos_ = d.marked("cab_mic_pos", "Cab Mic Pos", 0, 4, 0, kMicPositionName);
    pCabMicDist_ = d.num("cab_mic_dist", "Cab Mic Dist", 0, 1, 0);
    pWahOn_ = d.num("wah_on", "Wah On", 0, 1, 0);
    pWahMode_ = d.choice("wah_mode", "Wah Mode", 0, kWahMode);
    pWahPedal_ = d.num("wah_pedal", "Wah Pedal", 0, 1, 0.5);
    pWahVoice_ = d.num("wah_voice", "Wah Voice", 22000, 100000, 33000, "ohm");
    pWahSens_ = d.num("wah_sens", "Wah Sensitivity", -1, 1, 0.6);
    pWahAttack_ = d.num("wah_attack", "Wah Attack", 1, 4000, 8, "ms");
    pWahRelease_ = d.num("wah_release", "Wah Release", 10, 4000, 160, "ms");
    pWahMix_ = d.num("wah_mix", "Wah Mix", 0, 1, 1);
    pWahLevel_ = d.num("wah_level", "Wah Level", -24, 24, 0, "dB");
    pWahPos_ = d.num("wah_pos", "Wah Position", 0, 10, 0);
    pStompCleanup_ = d.num("stomp_cleanup", "Stomp Cleanup", 0, 1, 0);
    pLfoKeyTrack_ = d.num("lfo_key_track", "LFO Key Follow", -1, 1, 0);
    pLfo2KeyTrack_ = d.num("lfo2_key_track", "LFO 2 Key Follow", -1, 1, 0);

    // 667-674
    for (int i = 0; i < 4; ++i) {
        // Model and wavetable wave alternate from 667, so Osc 3 WT Wave is 667 + 2 * 2 + 1 = 672.
        pOscModel_[i] = d.choice(numbered("osc%d_model", "Osc %d Model", i + 1), 0, kOscModel);
        pOscWtWave_[i] = d.choice(numbered("osc%d_wt_wave", "Osc %d WT Wave", i + 1), 0, kOscWtWave);
    }

    // 675-722
    pWahModel_ = d.choice("wah_model", "Wah Model", 0, kWahModel);
    pWahResponse_ = d.choice("wah_response", "Wah Response", 1, kWahResponse);
    pWahReso_ = d.num("wah_reso", "Wah Resonance", 0, 4.2, 1.5);
    pRenderQuality_ = d.choice("render_quality", "Render Quality", 2, kRenderQuality);
    // Five quality selectors in a row share kQualityOverride and default to entry 0. The
    // render_quality and engine_quality rows have label tables of their own, so entry numbers do
    // not carry over between them.
    pFilter1Quality_ = d.choice("filter1_quality", "Filter 1 Quality", 0, kQualityOverride);
    pFilter2Quality_ = d.choice("filter2_quality", "Filter 2 Quality", 0, kQualityOverride);
    pShaperQuality_ = d.choice("shaper_quality", "Shaper Quality", 0, kQualityOverride);
    pStompQuality_ = d.choice("stomp_quality", "Stomp Quality", 0, kQualityOverride);
    pAmpQuality_ = d.choice("amp_quality", "Amp Quality", 0, kQualityOverride);
    pArpSwing_ = d.num("arp_swing", "Swing", 0, 1, 0);
    pArpRatchet_ = d.choice("arp_ratchet", "Ratchet", 0, kArpRatchet);
    pArpChance_ = d.num("arp_chance", "Chance", 0, 1, 1);
    pArpOctMode_ = d.choice("arp_oct_mode", "Oct Order", 0, kArpOctMode);
    pArpSteps_ = d.choice("arp_steps", "Steps", 0, kArpSteps);
    pArpRateMode_ = d.choice("arp_rate_mode", "Clock", 0, kArpRateMode);
    pArpHz_ = d.num("arp_hz", "Free Rate", 0.1, 40, 8, "Hz");
    pCompSat_ = d.num("comp_sat", "Comp Sat", 0, 1, 0);
    pCompAutoMakeup_ = d.num("comp_auto_makeup", "Comp Auto Makeup", 0, 1, 1);
    // Octave, semitone and cent offsets overlap: 12 st equals one octave and 100 ct equals 1 st.
    // The same shift can be stored in several ways, so two tunings cannot be compared field by
    // field.
    pTuningOctaves_ = d.num("tuning_octaves", "Octave", -4, 4, 0);
    pTuningSemis_ = d.num("tuning_semis", "Transpose", -12, 12, 0, "st");
    pTuningCents_ = d.num("tuning_cents", "Fine", -100, 100, 0, "ct");
    pArpGrace_ = d.num("arp_grace", "Latch Grace", 0, 80, 30, "ms");
    pAmpTremRate_ = d.num("amp_trem_rate", "Trem Rate", 0.5, 12, 5, "Hz");
    pAmpTremDepth_ = d.num("amp_trem_depth", "Trem Depth", 0, 1, 0);
    pLfoPhase_ = d.num("lfo_phase", "LFO Phase", 0, 1, 0);
    pLfo2Phase_ = d.num("lfo2_phase", "LFO 2 Phase", 0, 1, 0);
    // The one identifier ending in _on that defaults to 1; the individual effect switches default
    // to 0.
    pFxOn_ = d.num("fx_on", "FX On", 0, 1, 1);
    pCabRoomWidth_ = d.num("cab_room_width", "Cab Room Width", 0, 1, 1);
    pCabRoomSize_ = d.num("cab_room_size", "Cab Room Size", 0.5, 3, 1);
    pBendFeedback_ = d.choice("bend_feedback", "Cable Feedback", 0, kOffOn);
    pArpDualMode_ = d.choice("arp_dual_mode", "Dual Mode", 0, kArpDualMode);
    // The range is that of MIDI note numbers, and the default of 60 is middle C.
    pArpSplitKey_ = d.num("arp_split_key", "Split Key", 0, 127, 60);
    // The Arp B rows down to its latch grace repeat the ranges, defaults and label tables of the
    // first arpeggiator, though in a different order. A new limit or default has to be entered in
    // both sets, and one set's index cannot be found by adding a fixed offset to the other's.
    pArpBOn_ = d.choice("arp_b_on", "Arp B", 0, kOffOn);
    pArpBMode_ = d.choice("arp_b_mode", "Arp B Mode", 0, kArpMode);
    pArpBRateMode_ = d.choice("arp_b_rate_mode", "Arp B Clock", 0, kArpRateMode);
    pArpBRate_ = d.choice("arp_b_rate", "Arp B Rate", 3, kArpRate);
    pArpBHz_ = d.num("arp_b_hz", "Arp B Free Rate", 0.1, 40, 8, "Hz");
    pArpBOctaves_ = d.num("arp_b_octaves", "Arp B Octaves", 1, 4, 1);
    pArpBOctMode_ = d.choice("arp_b_oct_mode", "Arp B Oct Order", 0, kArpOctMode);
    pArpBGate_ = d.num("arp_b_gate", "Arp B Gate", 0.1, 1, 0.8);
    pArpBSwing_ = d.num("arp_b_swing", "Arp B Swing", 0, 1, 0);
    pArpBRatchet_ = d.choice("arp_b_ratchet", "Arp B Ratchet", 0, kArpRatchet);
    pArpBChance_ = d.num("arp_b_chance", "Arp B Chance", 0, 1, 1);
    pArpBSteps_ = d.choice("arp_b_steps", "Arp B Steps", 0, kArpSteps);
    pArpBLatch_ = d.choice("arp_b_latch", "Arp B Latch", 0, kOffOn);
    pArpBGrace_ = d.num("arp_b_grace", "Arp B Latch Grace", 0, 80, 30, "ms");
    pArpSeqMode_ = d.choice("arp_seq_mode", "Seq Mode", 0, kSeqMode);
    // The maximum of 16 matches the sixteen step records declared next; a longer sequence would
    // read past them.
    pArpSeqLength_ = d.num("arp_seq_length", "Seq Length", 1, 16, 16);

    // 723-834: sequencer steps, seven fields per step; ids count from 0, names from 1.
    for (int s = 0; s < 16; ++s) {
        // Seven fields per step from 723, so an index is 723 + 7 * s + field. The chance of step 5
        // has s = 4 and field 5, giving 723 + 28 + 5 = 756 with the identifier arp_step_prob_4. An
        // eighth field in this loop would shift all steps after the first, so it would need a loop
        // of its own at the end.
        const int n = s + 1;
        pArpStepAction_[s] = d.choice(numbered("arp_step_action_%d", "Step %d Action", s, n), 0, kStepAction);
        pArpStepSemi_[s] = d.num(numbered("arp_step_semi_%d", "Step %d Transpose", s, n), -24, 24, 0, "st");
        pArpStepVel_[s] = d.num(numbered("arp_step_vel_%d", "Step %d Velocity", s, n), 0, 1, 1);
        pArpStepGate_[s] = d.num(numbered("arp_step_gate_%d", "Step %d Gate", s, n), 0.05, 1, 1);
        pArpStepRatchet_[s] = d.choice(numbered("arp_step_ratchet_%d", "Step %d Ratchet", s, n), 0, kStepRatchet);
        pArpStepProb_[s] = d.num(numbered("arp_step_prob_%d", "Step %d Chance", s, n), 0, 1, 1);
        pArpStepMod_[s] = d.num(numbered("arp_step_mod_%d", "Step %d Mod CV", s, n), -1, 1, 0);
    }

    // 835-862
    pAmpPresence_ = d.num("amp_presence", "Amp Presence", 0, 1, 0);
    pTapeMode_ = d.choice("tape_mode", "Delay Mode", 0, kDelayMode);
    pTapeSync_ = d.choice("tape_sync", "Delay Sync", 0, kFreeSync);
    // The delay length is a selector into kDelayNote, with entry 9 as the default, unlike the note
    // lengths in beats of the plate_velm rows. The two kinds of value are not interchangeable.
    // These rows keep tape_ identifiers but show Delay in their names.
    pTapeNote_ = d.choice("tape_note", "Delay Note", 9, kDelayNote);
    pFeedbackSat_ = d.choice("feedback_sat", "FB Saturation", 0, kFeedbackSat);
    pFatOn_ = d.num("fat_on", "Fat On", 0, 1, 0);
    pFatMode_ = d.choice("fat_mode", "Fat Mode", 0, kFatMode);
    pFatDrive_ = d.num("fat_drive", "Fat Drive", 0, 1, 0.35);
    pFatColor_ = d.num("fat_color", "Fat Color", -1, 1, 0);
    pFatShape_ = d.num("fat_shape", "Fat Shape", 0, 1, 0.5);
    pFatDensity_ = d.num("fat_density", "Fat Density", 0, 1, 0.3);
    pFatTransient_ = d.num("fat_transient", "Fat Transient", -1, 1, 0);
    pFatBody_ = d.num("fat_body", "Fat Body", 0, 1, 0.2);
    pFatMix_ = d.num("fat_mix", "Fat Mix", 0, 1, 1);
    pFatOut_ = d.num("fat_out", "Fat Out", -12, 12, 0, "dB");
    pFatAuto_ = d.num("fat_auto", "Fat Auto Gain", 0, 1, 1);
    pFatPos_ = d.num("fat_pos", "Fat Position", 0, 10, 6);
    pPlateVelmShape_ = d.num("plate_velm_shape", "Velm Room Shape", 0, 1, 0);
    pCabRoomShape_ = d.num("cab_room_shape", "Cab Room Shape", 0, 1, 0);
    // Low and high are separate offsets in octaves with overlapping ranges, so a stored patch may
    // set low above high.
    pWahSweepLow_ = d.num("wah_sweep_low", "Wah Low", -1, 2, 0, "oct");
    pWahSweepHigh_ = d.num("wah_sweep_high", "Wah High", -2, 2, 0, "oct");
    pModfxLfoShape_ = d.choice("modfx_lfo_shape", "Modulation LFO Shape", 0, kLfoShape);
    pWahInput_ = d.num("wah_input", "Wah Input", -24, 24, 0, "dB");
    pTapeDuck_ = d.num("tape_duck", "Delay Duck", 0, 1, 0);
    pTapeDuckThresh_ = d.num("tape_duck_thresh", "Delay Duck Threshold", -60, 0, -24, "dB");
    pTapeDuckAttack_ = d.num("tape_duck_attack", "Delay Duck Attack", 1, 200, 10, "ms");
    pTapeDuckRelease_ = d.num("tape_duck_release", "Delay Duck Release", 20, 2000, 250, "ms");
    pTapeDiffusion_ = d.num("tape_diffusion", "Delay Diffusion", 0, 1, 0);

    // 863-870: oscillator detune.
    for (int i = 0; i < 4; ++i) {
        const int n = i + 1;
        // Shares kTuneMode with the LFO rate modes declared next but defaults to entry 0, where
        // the LFOs default to 2. The amount that follows has the same -50 to 50 scale in both
        // groups, so its meaning has to be read together with the mode.
        pOscTuneMode_[i] = d.choice(numbered("osc%d_tune_mode", "Osc %d Detune Mode", n), 0, kTuneMode);
        pOscTuneAmt_[i] = d.num(numbered("osc%d_tune_amt", "Osc %d Detune", n), -50, 50, 0);
    }

    // 871-876: LFO rate modes. LFO 1 keeps its unnumbered identifiers; its
    // amount defaults to the encoding of its 1 Hz default rate in HERTZ mode.
    pLfoTuneMode_[0] = d.choice(Names{"lfo_tune_mode", interned("LFO %d Rate Mode", 1)}, 2, kTuneMode);
    // The default comes out at about 15.905. The 1.0 passed here repeats the default of lfo_rate
    // by hand, so changing one calls for changing the other, or the two parameters would describe
    // different default speeds.
    pLfoTuneAmt_[0] = d.num(Names{"lfo_tune_amt", interned("LFO %d Rate", 1)}, -50, 50, lfoHertzAmount(1.0));
    for (int i = 1; i < 3; ++i) {
        // Starts from element 1, as LFO 1 is already declared: LFO 2 gets 873 and 874, LFO 3 gets
        // 875 and 876.
        const int n = i + 1;
        pLfoTuneMode_[i] = d.choice(numbered("lfo%d_tune_mode", "LFO %d Rate Mode", n), 2, kTuneMode);
        // The default of 0 encodes 0 Hz in the HERTZ mode, unlike LFO 1. For LFO 2 this display
        // name equals that of lfo2_rate, so the two can be told apart by identifier but not by
        // name.
        pLfoTuneAmt_[i] = d.num(numbered("lfo%d_tune_amt", "LFO %d Rate", n), -50, 50, 0);
    }

    // 877-896
    pLfo3Shape_ = d.choice("lfo3_shape", "LFO 3 Shape", 0, kLfoShape);
    // LFO 3 has no separate rate in Hz and no frequency or modulation mode rows; its declared rate
    // controls are the mode and amount from the loop above. The remaining settings mirror those of
    // the first two LFOs, whose rows are spread over several earlier sections.
    pLfo3Smooth_ = d.num("lfo3_smooth", "LFO 3 Smooth", 0, 1, 0);
    pLfo3Analog_ = d.num("lfo3_analog", "LFO 3 Analog", 0, 1, 0);
    pLfo3Spread_ = d.num("lfo3_spread", "LFO 3 Spread", 0, 1, 0);
    pLfo3Phase_ = d.num("lfo3_phase", "LFO 3 Phase", 0, 1, 0);
    pLfo3PhaseMode_ = d.choice("lfo3_phase_mode", "LFO 3 Reset", 1, kLfoPhaseMode);
    pLfo3Drift_ = d.choice("lfo3_drift", "LFO 3 Drift", 0, kOffOn);
    pLfo3KeyTrack_ = d.num("lfo3_key_track", "LFO 3 Key Follow", -1, 1, 0);
    // Twelve bus selectors in a row share kFxBus and default to entry 0, so an edit to that table
    // affects both VCA outputs and ten effects at once.
    pOutaFxBus_ = d.choice("outa_fx_bus", "VCA 1 FX Bus", 0, kFxBus);
    pOutbFxBus_ = d.choice("outb_fx_bus", "VCA 2 FX Bus", 0, kFxBus);
    pStompFxBus_ = d.choice("stomp_fx_bus", "Stomp Bus", 0, kFxBus);
    pAmpFxBus_ = d.choice("amp_fx_bus", "Amp Bus", 0, kFxBus);
    pCabFxBus_ = d.choice("cab_fx_bus", "Cab Bus", 0, kFxBus);
    pCompFxBus_ = d.choice("comp_fx_bus", "Comp Bus", 0, kFxBus);
    pEqFxBus_ = d.choice("eq_fx_bus", "EQ Bus", 0, kFxBus);
    pWahFxBus_ = d.choice("wah_fx_bus", "Wah Bus", 0, kFxBus);
    pFatFxBus_ = d.choice("fat_fx_bus", "Fat Bus", 0, kFxBus);
    pTapeFxBus_ = d.choice("tape_fx_bus", "Delay Bus", 0, kFxBus);
    pPlateFxBus_ = d.choice("plate_fx_bus", "Reverb Bus", 0, kFxBus);
    // This row takes index 896, which makes 897 parameters. A new one goes after it, together with
    // a field in ParamIndices and a higher Engine::kParamCount; the assertion at the top fails if
    // just one of those two is changed.
    pModfxFxBus_ = d.choice("modfx_fx_bus", "Modulation Bus", 0, kFxBus);
}

}  // namespace ov

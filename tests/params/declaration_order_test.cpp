// The declaration pass: registry order, the index members and the interned
// numbered strings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "params/param_indices.h"
#include "params/params.h"

namespace declaration_order_test {

namespace {

// Runs the declaration pass into an empty registry and checks what it leaves behind. Each Declared
// owns a registry and the index object that filled it, so the indices in ix are only meaningful
// against the params beside them. The tests look at the result from three sides: literal indices
// against identifiers, index members against the registry, and string pointers against those of a
// second pass. Adding, removing or moving a parameter therefore means updating the literal tables
// and counts here as well.
struct Declared {
    Params params;
    ov::ParamIndices ix;
    Declared() { ix.declareParams(params); }
};

// Turns a bad index into readable text, so a short registry fails with "<invalid>" in the message.
// Returning std::string also makes EXPECT_EQ compare characters, not pointers.
std::string idAt(const Params& p, int32_t i) { return p.isValidIndex(i) ? p.spec(i).id : "<invalid>"; }

// First and last identifier of every run of the registry order, plus a few
// points inside the long literal runs.
TEST(DeclarationOrder, RunBoundariesSitAtTheirIndices) {
    const Declared d;
    ASSERT_EQ(d.params.count(), ov::Engine::kParamCount);
    struct Row {
        int32_t index;
        const char* id;
    };
    // Indices are written as literals, not taken from ix, so that a shifted parameter shows up.
    // Pinning both ends of a run also fixes its stride: six parameters per oscillator put
    // osc4_level at 3 * 6 + 5 = 23, and seven per arp step put arp_step_mod_15 at 723 + 15 * 7 + 6
    // = 834. One extra parameter early on moves every later row.
    const Row rows[] = {
        {0, "osc1_wave"},           {5, "osc1_level"},           {23, "osc4_level"},
        {24, "osc1_freq_mode"},     {31, "osc4_freq_amt"},       {32, "osc1_mod_mode"},
        {39, "osc4_mod_amt"},       {40, "osc1_sync"},           {42, "osc3_sync"},
        {43, "osc1_fm"},            {45, "osc3_fm"},             {46, "osc1_pwm"},
        {49, "osc4_pwm"},           {50, "osc1_pw_depth"},       {61, "osc4_pw_dc"},
        {62, "noise_type"},         {92, "repedal"},             {93, "stack_tune_1"},
        {100, "stack_tune_8"},      {101, "env2_a"},             {125, "tempo_source"},
        {126, "mod1_depth"},        {189, "mod64_depth"},        {190, "filter_morph"},
        {218, "stomp_on"},          {271, "fx_out"},             {301, "bend_crosstalk"},
        {318, "vca_in"},            {319, "ramp1_up"},           {326, "ramp2_rest"},
        {327, "sh_input"},          {330, "sh_droop"},           {331, "slew1_source"},
        {338, "slew2_fall"},        {339, "ring_mix"},           {347, "ring_carrier"},
        {348, "vca1_src"},          {359, "vca2_cv_ft"},         {360, "lfo_shape"},
        {374, "shape2_pos"},        {375, "osc1_phase_mode"},    {378, "osc4_phase_mode"},
        {379, "ens_spread"},        {387, "cab_size_mod_depth"}, {388, "macro1"},
        {391, "macro4"},            {392, "map_mode"},           {394, "map_source"},
        {395, "map_v1"},            {522, "map_v128"},           {523, "mpe_zone"},
        {547, "lfo_drift"},         {548, "osc1_fm_in"},         {551, "osc4_fm_in"},
        {552, "vel_ramp1_level"},   {555, "filter_xpander_mode"}, {565, "filter2_xpander_mode"},
        {574, "filter2_sk_response"}, {575, "osc1_core"},        {582, "osc4_rolloff"},
        {583, "lfo_analog"},        {585, "osc4_fm"},            {609, "plate_velm_mode"},
        {645, "plate_velm_output"}, {652, "cab_mic_pos"},        {666, "lfo2_key_track"},
        {667, "osc1_model"},        {674, "osc4_wt_wave"},       {675, "wah_model"},
        {707, "arp_b_on"},          {722, "arp_seq_length"},     {723, "arp_step_action_0"},
        {729, "arp_step_mod_0"},    {834, "arp_step_mod_15"},    {835, "amp_presence"},
        {862, "tape_diffusion"},    {863, "osc1_tune_mode"},     {870, "osc4_tune_amt"},
        {871, "lfo_tune_mode"},     {872, "lfo_tune_amt"},       {873, "lfo2_tune_mode"},
        {876, "lfo3_tune_amt"},     {877, "lfo3_shape"},         {884, "lfo3_key_track"},
        {885, "outa_fx_bus"},       {896, "modfx_fx_bus"},
    };
    for (const Row& r : rows) EXPECT_EQ(idAt(d.params, r.index), r.id) << "index " << r.index;
}

// Every identifier is unique and well formed; names fit the editor's width.
TEST(DeclarationOrder, IdentifiersAreUniqueAndWellFormed) {
    const Declared d;
    std::set<std::string> seen;
    for (int32_t i = 0; i < d.params.count(); ++i) {
        const ParamDef& s = d.params.spec(i);
        // The copy makes the set compare text; a set of the raw pointers would accept two equal
        // identifiers stored at different addresses.
        const std::string id = s.id;
        EXPECT_TRUE(seen.insert(id).second) << "duplicate " << id;
        EXPECT_GE(id.size(), 2u);
        EXPECT_LE(id.size(), 24u) << id;
        for (char c : id) {
            // The ctype functions are undefined for negative values, which a plain char may hold
            // for bytes above 127.
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(std::islower(u) || std::isdigit(u) || c == '_') << id;
        }
        EXPECT_GT(std::strlen(s.name), 0u) << id;
        EXPECT_LE(std::strlen(s.name), 20u) << id << " name " << s.name;
    }
}

// The index members are exactly the 897 indices, each held once.
TEST(DeclarationOrder, IndexMembersCoverEveryParameterOnce) {
    // Counts members by size, which works only while the struct holds nothing but int32_t. A
    // member of another type would spoil both this count and the memcpy views below.
    constexpr size_t kMembers = sizeof(ov::ParamIndices) / sizeof(int32_t);
    // Must stop the test on failure: the range check below uses kParamCount, while hits has
    // kMembers slots, so only their equality keeps the increment in bounds.
    ASSERT_EQ(kMembers, static_cast<size_t>(ov::Engine::kParamCount));

    const ov::ParamIndices fresh;
    std::vector<int32_t> before(kMembers);
    std::memcpy(before.data(), &fresh, sizeof(fresh));
    // The -1 start value is what exposes a member the pass forgets: it would still be -1
    // afterwards and fail the range check.
    for (size_t k = 0; k < kMembers; ++k) EXPECT_EQ(before[k], -1) << "member " << k;

    const Declared d;
    std::vector<int32_t> after(kMembers);
    std::memcpy(after.data(), &d.ix, sizeof(d.ix));
    std::vector<int> hits(kMembers, 0);
    for (size_t k = 0; k < kMembers; ++k) {
        ASSERT_TRUE(after[k] >= 0 && after[k] < ov::Engine::kParamCount) << "member " << k << " = " << after[k];
        ++hits[static_cast<size_t>(after[k])];
    }
    // With as many members as indices, a duplicate shows twice: if two members both held 5,
    // hits[5] would be 2 and some other index would be left at 0.
    for (size_t i = 0; i < kMembers; ++i) EXPECT_EQ(hits[i], 1) << "index " << i;
}

// Numbered families land in their arrays in family order, with the numbering
// rules of the odd families (steps from 0 / names from 1, LFO 1's bare ids).
TEST(DeclarationOrder, FamilyMembersMapToTheirParameters) {
    const Declared d;
    const ov::ParamIndices& x = d.ix;
    struct Row {
        int32_t index;
        const char* id;
        const char* name;
    };
    // Subscripts count from 0 while most identifiers count from 1, so pOscWave_[3] is osc4_wave.
    // An array need not cover neighbouring indices: osc3_fm is 45 but osc4_fm is 585, so go
    // through the member instead of adding to the first index. Display names may repeat, as
    // "Filter 2 Input" does for two parameters; identifiers may not.
    const Row rows[] = {
        {x.pOscWave_[3], "osc4_wave", "Osc 4 Wave"},
        {x.pOscSync_[2], "osc3_sync", "Osc 3 Sync"},
        {x.pOscFm_[3], "osc4_fm", "Osc 4 FM"},
        {x.pOscTuneAmt_[0], "osc1_tune_amt", "Osc 1 Detune"},
        {x.pStackTune_[7], "stack_tune_8", "Stack Tune 8"},
        {x.pModDepth_[0], "mod1_depth", "Mod 1 Depth"},
        {x.pModDepth_[63], "mod64_depth", "Mod 64 Depth"},
        {x.pMapV_[127], "map_v128", "Map 128"},
        {x.pVcaCv_[1], "vca2_cv", "CV Amp 2 CV"},
        {x.pRampRest_[1], "ramp2_rest", "Ramp 2 Rest"},
        {x.pFilterXpanderMode_[0], "filter_xpander_mode", "Filter Mode"},
        {x.pFilterXpanderMode_[1], "filter2_xpander_mode", "Filter 2 Mode"},
        {x.pFilterInput_[1], "filter2_input", "Filter 2 Input"},
        {x.pFilterSkResponse_[0], "filter_sk_response", "Filter SK Response"},
        {x.pArpStepAction_[0], "arp_step_action_0", "Step 1 Action"},
        {x.pArpStepMod_[15], "arp_step_mod_15", "Step 16 Mod CV"},
        {x.pLfoTuneMode_[0], "lfo_tune_mode", "LFO 1 Rate Mode"},
        {x.pLfoTuneAmt_[0], "lfo_tune_amt", "LFO 1 Rate"},
        {x.pLfoTuneAmt_[2], "lfo3_tune_amt", "LFO 3 Rate"},
        {x.pLfo2Rate_, "lfo2_rate", "LFO 2 Rate"},
        {x.pFilter2In_, "filter2_in", "Filter 2 Input"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(d.params.isValidIndex(r.index)) << r.id;
        EXPECT_STREQ(d.params.spec(r.index).id, r.id);
        EXPECT_STREQ(d.params.spec(r.index).name, r.name) << r.id;
    }
}

// Formatted strings come from the process-wide pool, so a second pass hands
// out the very same pointers and adds no entry.
TEST(DeclarationOrder, FormattedStringsAreInternedOnce) {
    const Declared first;
    const size_t used = ov::Engine::internPoolUsed();
    // Read after the first pass, so the pool is filled whichever test ran before. Repeated passes
    // add nothing, which keeps the figure stable within one process; a new distinct formatted
    // string changes it.
    EXPECT_EQ(used, 941u);
    const Declared second;
    EXPECT_EQ(ov::Engine::internPoolUsed(), used);
    for (int32_t i = 0; i < first.params.count(); ++i) {
        // EXPECT_EQ on two C strings compares addresses, which is the point here; EXPECT_STREQ
        // would also accept a second copy of the text.
        EXPECT_EQ(first.params.spec(i).id, second.params.spec(i).id) << i;
        EXPECT_EQ(first.params.spec(i).name, second.params.spec(i).name) << i;
    }
    // "LFO 2 Rate" is formatted for both lfo2_rate and lfo2_tune_amt: one entry.
    EXPECT_EQ(first.params.spec(first.ix.pLfo2Rate_).name, first.params.spec(first.ix.pLfoTuneAmt_[1]).name);
}

}  // namespace

}  // namespace declaration_order_test

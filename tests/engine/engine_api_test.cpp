// The ov_ functions' shared rules: null handles, null outputs, short
// capacities and out-of-range indices are ignored; the constant tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "ov_api.h"

namespace engine_api_test {

namespace {

// Exercises the ov_ C functions from outside, through a bare OvEngine handle. EngineHandle creates
// the engine and destroys it at scope end, so a test that stops at a failed ASSERT still releases
// it. The tests have no direct view of the registry: indexOf turns a parameter id into the index
// ov_set_param takes, and valueOf reads the stored value back, both by searching the text of
// ov_params_json. Refusals are checked by filling buffers with a marker value and finding it
// untouched. Scale changes made through ov_set_param need a rendered block before the tuning
// queries are asked, which renderOneBlock supplies.
struct EngineHandle {
    explicit EngineHandle(double rate = 48000.0) : e(ov_create(rate)) {}
    ~EngineHandle() { ov_destroy(e); }
    OvEngine* e;
};

// Counts the objects that open with an id until the wanted one is met, so the result is a
// parameter index only while the JSON lists parameters in index order. Returns -1 for an unknown
// id.
int32_t indexOf(OvEngine* e, const std::string& id) {
    const std::string json = ov_params_json(e);
    int32_t index = 0;
    // The search text is 7 characters long, so p + 7 is where the id itself begins. Comparing one
    // character more than the id takes in the closing quote, which keeps "cutoff" from matching a
    // longer id that starts the same way.
    for (size_t p = json.find("{\"id\":\""); p != std::string::npos; p = json.find("{\"id\":\"", p + 1), ++index)
        if (json.compare(p + 7, id.size() + 1, id + "\"") == 0) return index;
    return -1;
}

// The id must exist, because the search result is used unchecked. The first "value" key after the
// id is taken to belong to the same object; its text is 8 characters long, hence v + 8, and stof
// stops at the first character that is not part of the number.
float valueOf(OvEngine* e, const std::string& id) {
    const std::string json = ov_params_json(e);
    const size_t at = json.find("{\"id\":\"" + id + "\"");
    const size_t v = json.find("\"value\":", at);
    return std::stof(json.substr(v + 8));
}

TEST(EngineApi, NullHandleIsHarmless) {
    std::array<float, 2048> buf{};
    const double hz[128] = {};
    EXPECT_STREQ(ov_params_json(nullptr), "[]");
    EXPECT_STREQ(ov_tuning_name(nullptr), "12-TET");
    EXPECT_EQ(ov_note_to_hz(nullptr, 69), 0.0);
    // The capacities here are the full sizes these calls accept with a live engine (4, 84, 493 and
    // 1198), so the null handle is the only reason left to return 0.
    EXPECT_EQ(ov_output_peaks(nullptr, buf.data(), 4), 0);
    EXPECT_EQ(ov_arp_state(nullptr, buf.data(), 84), 0);
    EXPECT_EQ(ov_mod_snapshot(nullptr, buf.data(), 493), 0);
    EXPECT_EQ(ov_fx_meters(nullptr, buf.data(), 1198), 0);
    EXPECT_EQ(ov_filter_response_ex(nullptr, 0, buf.data(), 128, nullptr, 0), 0);
    EXPECT_EQ(ov_active_voices(nullptr), 0);
    EXPECT_EQ(ov_audio_patch_rejected(nullptr), 0);
    EXPECT_EQ(ov_midi_cc(nullptr, 0, 1, 64), 0);
    EXPECT_FALSE(ov_set_mod_route(nullptr, 0, 0, 0));
    EXPECT_EQ(ov_load_scl(nullptr, "x", -1, nullptr, 0), 0);
    EXPECT_EQ(ov_load_tun(nullptr, "x"), 0);
    EXPECT_EQ(ov_set_tuning_table(nullptr, hz, 128), 0);
    // Functions without a result simply return.
    ov_prepare(nullptr, 48000.0);
    ov_destroy(nullptr);
    ov_set_param(nullptr, 0, 1.0f);
    ov_set_tempo(nullptr, 120.0);
    ov_render_io(nullptr, nullptr, buf.data(), 64);
    // The right channel starts 64 floats after the left, so the two outputs are distinct; one
    // shared buffer would be a second reason to do nothing.
    ov_render_io_stereo(nullptr, nullptr, buf.data(), buf.data() + 64, 64);
    ov_set_output_clip(nullptr, 0);
    ov_note_on(nullptr, 60, 1.0f, 0);
    ov_note_off(nullptr, 60, 0);
    ov_midi_pitch_bend(nullptr, 0, 8192);
    ov_midi_channel_pressure(nullptr, 0, 0);
    ov_midi_poly_pressure(nullptr, 0, 60, 0);
    ov_clear_mod_route(nullptr, 0);
    ov_clear_tuning(nullptr);
    EXPECT_EQ(buf[0], 0.0f);
}

TEST(EngineApi, OutputsAreWrittenOnlyWithRoomForThem) {
    EngineHandle h;
    ASSERT_NE(h.e, nullptr);
    std::array<float, 1200> buf;
    // A fresh engine reports peaks of 0, so the marker must be something else: 7 tells an
    // untouched buffer from one that was written with zeros.
    buf.fill(7.0f);
    EXPECT_EQ(ov_output_peaks(h.e, buf.data(), 3), 0);
    EXPECT_EQ(ov_output_peaks(h.e, nullptr, 4), 0);
    EXPECT_EQ(buf[0], 7.0f);
    EXPECT_EQ(ov_output_peaks(h.e, buf.data(), 4), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(buf[static_cast<size_t>(k)], 0.0f);
    buf.fill(7.0f);
    // Capacities one short of the full sizes: 83 of 84, 492 of 493, 1197 of 1198. Nothing may be
    // written partially, which the marker check at the end confirms for the first element.
    EXPECT_EQ(ov_arp_state(h.e, buf.data(), 83), 0);
    EXPECT_EQ(ov_mod_snapshot(h.e, buf.data(), 492), 0);
    EXPECT_EQ(ov_fx_meters(h.e, buf.data(), 1197), 0);
    EXPECT_EQ(ov_filter_response_ex(h.e, 2, buf.data(), 128, nullptr, 0), 0);
    EXPECT_EQ(ov_filter_response_ex(h.e, -1, buf.data(), 128, nullptr, 0), 0);
    // Point counts of 7 and 513 are refused although the buffer could hold either, so the limit
    // belongs to the query and not to the memory behind it.
    EXPECT_EQ(ov_filter_response_ex(h.e, 0, buf.data(), 7, nullptr, 0), 0);
    EXPECT_EQ(ov_filter_response_ex(h.e, 0, buf.data(), 513, nullptr, 0), 0);
    // The curve arguments are valid here; the status block alone is too short, with 9 floats where
    // 10 are needed. That is enough to refuse the whole call.
    EXPECT_EQ(ov_filter_response_ex(h.e, 0, buf.data(), 128, buf.data() + 600, 9), 0);
    EXPECT_FALSE(ov_set_mod_route(h.e, 64, 0, 0));
    EXPECT_FALSE(ov_set_mod_route(h.e, -1, 0, 0));
    EXPECT_EQ(buf[0], 7.0f);
}

TEST(EngineApi, RenderArgumentsAreChecked) {
    EngineHandle h;
    std::array<float, 64> same;
    same.fill(3.0f);
    ov_render_io_stereo(h.e, nullptr, same.data(), same.data(), 64);  // same buffer: nothing
    EXPECT_EQ(same[0], 3.0f);
    // Zero frames, a negative count and a null output must each return before the buffer is
    // touched.
    ov_render_io(h.e, nullptr, same.data(), 0);
    ov_render_io(h.e, nullptr, same.data(), -5);
    ov_render_io(h.e, nullptr, nullptr, 64);
    EXPECT_EQ(same[0], 3.0f);
    std::array<float, 64> left, right;
    left.fill(1.0f);
    right.fill(1.0f);
    ov_render_io_stereo(h.e, nullptr, left.data(), right.data(), 64);
    // Only finiteness is asked for, so the test does not depend on what an engine without notes
    // puts out.
    for (size_t i = 0; i < 64; ++i) EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
}

TEST(EngineApi, SetParamClampsAndRefusesNaN) {
    EngineHandle h;
    const int32_t cutoff = indexOf(h.e, "cutoff");
    ASSERT_GE(cutoff, 0);
    ov_set_param(h.e, cutoff, 1e9f);
    // The upper limit is read back instead of written into the test, so a changed cutoff range
    // does not break it. What matters is that NaN leaves this value in place, since NaN fails
    // ordinary comparisons and can slip through a clamp.
    const float top = valueOf(h.e, "cutoff");
    ov_set_param(h.e, cutoff, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(valueOf(h.e, "cutoff"), top);
    ov_set_param(h.e, -1, 1.0f);
    ov_set_param(h.e, 897, 1.0f);
    const std::string json = ov_params_json(h.e);
    // The leading colon restricts the search to values, so letters inside an id or a label cannot
    // match. JSON has no spelling for NaN or infinity, and a parser would reject the whole text.
    for (const char* bad : {":nan", ":-nan", ":inf", ":-inf"}) EXPECT_EQ(json.find(bad), std::string::npos) << bad;
}

TEST(EngineApi, TempoClampsWhileTheSourceIsHost) {
    EngineHandle h;
    struct Case {
        double bpm;
        float tempo;
    };
    // Host tempo is held to 20..999: 10 becomes 20, 5000 becomes 999, and 133.5 passes unchanged.
    // Infinity must stay last, because the checks below expect the 999 it leaves behind.
    for (Case c : {Case{10.0, 20.0f}, Case{5000.0, 999.0f}, Case{133.5, 133.5f},
                   Case{std::numeric_limits<double>::infinity(), 999.0f}}) {
        ov_set_tempo(h.e, c.bpm);
        EXPECT_EQ(valueOf(h.e, "tempo"), c.tempo) << c.bpm;
    }
    ov_set_tempo(h.e, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(valueOf(h.e, "tempo"), 999.0f);
    ov_set_param(h.e, indexOf(h.e, "tempo_source"), 1.0f);  // MANUAL
    // 90 lies inside the range, so an unchanged 999 can only mean that the host tempo was ignored.
    ov_set_tempo(h.e, 90.0);
    EXPECT_EQ(valueOf(h.e, "tempo"), 999.0f);
}

TEST(EngineApi, ParamsJsonIsRebuiltPerCall) {
    EngineHandle h;
    const std::string a = ov_params_json(h.e);
    const std::string b = ov_params_json(h.e);
    EXPECT_EQ(a, b);
    // Parameter 0 must have a default other than 0, or this write would leave the text as it was
    // and the comparison below would fail.
    ov_set_param(h.e, 0, 0.0f);
    EXPECT_NE(std::string(ov_params_json(h.e)), a);
}

TEST(EngineApi, CabinetTable) {
    std::array<float, 12> out{};
    EXPECT_EQ(ov_cab_ir_count(), 10);
    EXPECT_EQ(ov_cab_ir_spec_size(), 12);
    // Ten rows make 0 to 9 the valid indices, so -1 and 10 are the nearest misses on either side.
    // A capacity of 11 is one float short of a row.
    EXPECT_EQ(ov_cab_ir_spec(-1, out.data(), 12), 0);
    EXPECT_EQ(ov_cab_ir_spec(10, out.data(), 12), 0);
    EXPECT_EQ(ov_cab_ir_spec(3, out.data(), 11), 0);
    EXPECT_EQ(ov_cab_ir_spec(3, nullptr, 12), 0);
    ASSERT_EQ(ov_cab_ir_spec(3, out.data(), 12), 12);
    const float bass410[12] = {4, 10, 45, 0.35f, 1, 70, 1.0f, 1.5f, 0.55f, 24, 2, -1};
    for (size_t k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(out[k], bass410[k]) << k;
    ASSERT_EQ(ov_cab_ir_spec(7, out.data(), 12), 12);
    EXPECT_EQ(out[0], 4.0f);  // BASS810 is drawn with four cones
    ASSERT_EQ(ov_cab_ir_spec(9, out.data(), 12), 12);
    EXPECT_FLOAT_EQ(out[11], -1.0f);
}

TEST(EngineApi, EffectSlotVocabulary) {
    EXPECT_EQ(ov_fx_slot_count(), 11);
    const char* ids[] = {"stomp", "amp", "cab", "comp", "eq", "wah", "fat", "ensemble", "tape", "plate", "modulation"};
    // The position ids cannot be built by adding "_pos" to the slot ids: "ensemble" goes with
    // "ens_pos" and "modulation" with "modfx_pos".
    const char* pos[] = {"stomp_pos", "amp_pos", "cab_pos", "comp_pos", "eq_pos", "wah_pos",
                         "fat_pos", "ens_pos", "tape_pos", "plate_pos", "modfx_pos"};
    EngineHandle h;
    for (int32_t s = 0; s < 11; ++s) {
        EXPECT_STREQ(ov_fx_slot_id(s), ids[s]);
        // The returned id must also be found in the registry, otherwise a caller could not turn it
        // into an index for ov_set_param.
        EXPECT_GE(indexOf(h.e, ov_fx_slot_pos_param(s)), 0) << pos[s];
        EXPECT_STREQ(ov_fx_slot_pos_param(s), pos[s]);
        // Kind 0 and an empty label must go together: a label without a kind fails here just as a
        // kind without a label does.
        for (int32_t a = 0; a < 3; ++a)
            EXPECT_EQ(ov_fx_aux_kind(s, a) == 0, std::string(ov_fx_aux_label(s, a)).empty()) << s << "/" << a;
    }
    EXPECT_STREQ(ov_fx_slot_name(4), "EQ");
    // Out-of-range lookups give an empty string, not a null pointer, so callers can build a
    // std::string from the result without a check.
    EXPECT_STREQ(ov_fx_slot_id(-1), "");
    EXPECT_STREQ(ov_fx_slot_name(11), "");
    EXPECT_STREQ(ov_fx_slot_pos_param(11), "");
    EXPECT_STREQ(ov_fx_aux_label(0, 3), "");
    EXPECT_EQ(ov_fx_aux_kind(0, -1), 0);
    EXPECT_STREQ(ov_fx_aux_label(3, 0), "gain reduction");
    EXPECT_EQ(ov_fx_aux_kind(3, 0), 5);
    EXPECT_EQ(ov_fx_aux_kind(5, 1), 3);
    EXPECT_EQ(ov_fx_floor_db(), -120.0f);
    EXPECT_EQ(ov_fx_over_db(), 0.0f);
    EXPECT_EQ(ov_fx_spec_floor_db(), -100.0f);
    EXPECT_EQ(ov_fx_spec_lo_hz(), 20.0f);
    EXPECT_EQ(ov_fx_spec_hi_hz(), 20000.0f);
    // Callers size their buffers from these functions. The numbers must agree with the capacities
    // the reading functions enforce, tested above with one float less.
    EXPECT_EQ(ov_fx_meters_size(), 1198);
    EXPECT_EQ(ov_mod_snapshot_size(), 493);
    EXPECT_EQ(ov_arp_state_size(), 84);
    EXPECT_EQ(ov_filter_response_points(), 128);
}

TEST(EngineApi, FilterResponseFrequencies) {
    EXPECT_DOUBLE_EQ(ov_filter_response_freq(0, 128), 20.0);
    EXPECT_NEAR(ov_filter_response_freq(127, 128), 20000.0, 1e-9);
    // Points are spaced evenly in the logarithm, 20 * 1000^(i / (n - 1)). The middle of three is
    // therefore 20 * sqrt(1000), about 632.5 Hz, and not the arithmetic middle of 10010 Hz.
    EXPECT_NEAR(ov_filter_response_freq(1, 3), 20.0 * std::sqrt(1000.0), 1e-9);
    // A single point has no spacing, as n - 1 is 0, and reads 0 like an index outside the curve.
    EXPECT_EQ(ov_filter_response_freq(0, 1), 0.0);
    EXPECT_EQ(ov_filter_response_freq(-1, 128), 0.0);
    EXPECT_EQ(ov_filter_response_freq(128, 128), 0.0);
}

TEST(EngineApi, EqualTemperamentWithoutATable) {
    EngineHandle h;
    EXPECT_STREQ(ov_tuning_name(h.e), "12-TET");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 440.0);
    // Notes beyond the MIDI range take the pitch of the nearest end, 127 or 0.
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 200), ov_note_to_hz(h.e, 127));
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, -5), ov_note_to_hz(h.e, 0));
}

// The audio is thrown away; the call is made so that the engine takes up parameters set since the
// last block.
void renderOneBlock(OvEngine* e) {
    float out[16];
    ov_render_io(e, nullptr, out, 16);
}

TEST(EngineApi, ScaleSelectionTakesEffectAtTheNextBlock) {
    EngineHandle h;
    const int32_t scale = indexOf(h.e, "tuning_scale");
    ov_set_param(h.e, scale, 1.0f);
    renderOneBlock(h.e);
    EXPECT_STREQ(ov_tuning_name(h.e), "JUST");
    // Note 60 keeps its equal-tempered pitch, 440 * 2^(-9/12). The fifth above it then tells the
    // scales apart: 392.44 Hz when just, 392.00 Hz in equal temperament.
    EXPECT_NEAR(ov_note_to_hz(h.e, 60), 261.6255653005986, 1e-9);
    EXPECT_NEAR(ov_note_to_hz(h.e, 67), 261.6255653005986 * 1.5, 1e-9);  // a just fifth
    // "FILE" without an installed table plays and names equal temperament.
    ov_set_param(h.e, scale, 12.0f);
    renderOneBlock(h.e);
    EXPECT_STREQ(ov_tuning_name(h.e), "12-TET");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 440.0);
}

TEST(EngineApi, InstalledTablesAndTheirRefusals) {
    EngineHandle h;
    double table[128];
    // Entry k holds 100 + k Hz, so a pitch names the entry it came from: note 69 must read 169.
    for (int k = 0; k < 128; ++k) table[k] = 100.0 + k;
    EXPECT_EQ(ov_set_tuning_table(h.e, table, 127), 0);
    EXPECT_EQ(ov_set_tuning_table(h.e, nullptr, 128), 0);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        // Each bad value replaces one entry and is taken out again, so a refusal is always due to
        // that single value and the table is whole for the install below.
        const double keep = table[5];
        table[5] = bad;
        EXPECT_EQ(ov_set_tuning_table(h.e, table, 128), 0) << bad;
        table[5] = keep;
    }
    EXPECT_STREQ(ov_tuning_name(h.e), "12-TET");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 440.0);

    ASSERT_EQ(ov_set_tuning_table(h.e, table, 128), 1);
    EXPECT_STREQ(ov_tuning_name(h.e), "FILE");
    // Installing also moves the scale parameter to 12, the "FILE" choice, and the new pitches are
    // readable without a rendered block.
    EXPECT_EQ(valueOf(h.e, "tuning_scale"), 12.0f);
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 169.0);
    // Away to a built-in and back: the installed table returns.
    const int32_t scale = indexOf(h.e, "tuning_scale");
    ov_set_param(h.e, scale, 6.0f);
    renderOneBlock(h.e);
    EXPECT_STREQ(ov_tuning_name(h.e), "19-EDO");
    ov_set_param(h.e, scale, 12.0f);
    renderOneBlock(h.e);
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 169.0);

    // Clearing sets the parameter back to 0 and, like installing, shows at once. Merely selecting
    // another scale, as above, keeps the table.
    ov_clear_tuning(h.e);
    EXPECT_EQ(valueOf(h.e, "tuning_scale"), 0.0f);
    EXPECT_STREQ(ov_tuning_name(h.e), "12-TET");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 69), 440.0);
}

TEST(EngineApi, TuningTextsInstallOrLeaveTheTuningAlone) {
    EngineHandle h;
    const char* fifths = "! fifths.scl\n!\nFifths\n 2\n!\n 3/2\n 2/1\n";
    ASSERT_EQ(ov_load_scl(h.e, fifths, -1, nullptr, 0), 1);
    EXPECT_STREQ(ov_tuning_name(h.e), "FILE");
    // The scale has two steps, 3/2 and 2/1, so neighbouring keys 60 and 61 lie a fifth apart.
    // Equal temperament would give a ratio of about 1.059.
    EXPECT_NEAR(ov_note_to_hz(h.e, 61), ov_note_to_hz(h.e, 60) * 1.5, 1e-9);
    const double before = ov_note_to_hz(h.e, 61);
    EXPECT_EQ(ov_load_scl(h.e, "not a scale", -1, nullptr, 0), 0);
    EXPECT_EQ(ov_load_tun(h.e, "; no tuning section here\n"), 0);
    EXPECT_DOUBLE_EQ(ov_note_to_hz(h.e, 61), before);
    EXPECT_EQ(ov_load_scl(h.e, nullptr, -1, nullptr, 0), 0);
    EXPECT_EQ(ov_load_tun(h.e, nullptr), 0);
}

}  // namespace

}  // namespace engine_api_test

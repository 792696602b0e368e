// Voices rendered in runs of samples give the same output, to the bit, as
// voices ticked sample by sample: patches built from the settings that decide
// whether and how a voice runs (drifts, glides, envelope stages and links, the
// filter and oscillator models, bends, routes into what runs with the
// per-sample code and into what the graph holds), notes that end inside a
// chunk, every quality tier, mono and stereo, played into two engines at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/mod_routing.h"
#include "voice/voice.h"

namespace voice_runs_test {

namespace {

using Handle = std::unique_ptr<OvEngine, void (*)(OvEngine*)>;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kPatches = 16;
#else
constexpr int kPatches = 32;
#endif

ov::Engine& engineOf(OvEngine* e) { return *reinterpret_cast<ov::Engine*>(e); }

// Two engines that receive every call alike: one ticks its voices sample by
// sample, the other renders them in runs wherever it can.
struct Pair {
    Handle ticked{ov_create(48000.0), &ov_destroy};
    Handle runs{ov_create(48000.0), &ov_destroy};
    Pair() {
        ov_set_render_threads(ticked.get(), 0);
        ov_set_render_threads(runs.get(), 0);
        engineOf(ticked.get()).synth().setVoiceRuns(false);
    }
    template <typename F>
    void both(F&& f) {
        f(ticked.get());
        f(runs.get());
    }
    void set(const char* id, float value) {
        const int32_t index = engineOf(ticked.get()).findParam(id);
        ASSERT_GE(index, 0) << id;
        both([&](OvEngine* e) { ov_set_param(e, index, value); });
    }
    ::testing::AssertionResult render(const float* input, int32_t n, bool stereo) {
        std::vector<float> l1(static_cast<size_t>(n)), r1(l1), l2(l1), r2(l1);
        if (stereo) {
            ov_render_io_stereo(ticked.get(), input, l1.data(), r1.data(), n);
            ov_render_io_stereo(runs.get(), input, l2.data(), r2.data(), n);
        } else {
            ov_render_io(ticked.get(), input, l1.data(), n);
            ov_render_io(runs.get(), input, l2.data(), n);
        }
        for (int32_t i = 0; i < n; ++i) {
            if (std::memcmp(&l1[static_cast<size_t>(i)], &l2[static_cast<size_t>(i)], sizeof(float)) != 0 ||
                std::memcmp(&r1[static_cast<size_t>(i)], &r2[static_cast<size_t>(i)], sizeof(float)) != 0)
                return ::testing::AssertionFailure() << "sample " << i << " of a block of " << n << " differs: " << l1[static_cast<size_t>(i)]
                                                     << " ticked, " << l2[static_cast<size_t>(i)] << " in runs";
        }
        return ::testing::AssertionSuccess();
    }
};

struct Setting {
    const char* id;
    float low, high;  // drawn uniformly; low == high sets that value
};

// The settings that decide how a voice runs: what it may leave to the graph's
// runs, what forces a flush, what keeps it sample by sample.
const Setting kSettings[] = {
    {"slop", 0.0f, 30.0f},           {"filter_drift", 0.0f, 1.0f},    {"lfo_drift", 1.0f, 1.0f},
    {"glide_mode", 1.0f, 1.0f},      {"glide_time", 0.01f, 0.3f},     {"env_r", 0.001f, 0.02f},
    {"env_a", 0.0005f, 0.05f},       {"env_d", 0.01f, 0.5f},          {"env_s", 0.0f, 1.0f},
    {"env_personality", 1.0f, 1.0f}, {"env_punch", -1.0f, 1.0f},      {"env_loop", 1.0f, 1.0f},
    {"env2_a", 0.0005f, 0.2f},       {"env2_r", 0.001f, 0.05f},       {"env2_loop", 1.0f, 1.0f},
    {"env3_a", 0.0005f, 0.1f},       {"env3_d", 0.01f, 0.3f},         {"vca1_src", 2.0f, 3.0f},
    {"vca1_response", 1.0f, 1.0f},   {"vca1_offset", 0.0f, 0.5f},     {"filter_model", 0.0f, 13.0f},
    {"filter_thickness", 0.0f, 1.0f}, {"reso", 0.0f, 4.2f},           {"drive", 0.5f, 8.0f},
    {"filter_routing", 0.0f, 3.0f},  {"osc1_wave", 0.0f, 3.0f},       {"osc1_model", 1.0f, 1.0f},
    {"osc2_level", 0.0f, 1.0f},      {"noise_level", 0.0f, 1.0f},     {"feedback", 0.0f, 1.0f},
    {"ring_mix", 0.0f, 1.0f},        {"shape_mix", 0.0f, 1.0f},       {"shape2_mix", 0.0f, 1.0f},
    {"lfo_to_cutoff", -2.0f, 2.0f},  {"lfo_rate", 0.1f, 20.0f},       {"lfo2_to_cutoff", -2.0f, 2.0f},
    {"outb_level", 0.0f, 2.0f},      {"voice_spread", 0.0f, 1.0f},    {"stack", 2.0f, 4.0f},
    {"bend_glitch", 0.0f, 1.0f},     {"bend_starve", 0.0f, 1.0f},     {"bend_contact", 0.0f, 1.0f},
    {"bend_bridge", 0.0f, 1.0f},     {"bend_pull", 0.0f, 1.0f},       {"bend_crosstalk", 0.0f, 1.0f},
    {"filter_key_track", -1.0f, 1.0f}, {"env_to_cutoff", -4.0f, 4.0f}, {"ext_route", 1.0f, 3.0f},
    {"master_pitch_depth", -12.0f, 12.0f},
};

// Routes from the sources a run keeps per sample (or reads from the graph)
// into destinations written per sample, into the graph's value nodes and into
// graph settings.
const int32_t kRouteSources[] = {ov::kSrcEnv1,     ov::kSrcEnv2,       ov::kSrcEnv3,  ov::kSrcLfo1, ov::kSrcLfo2,
                                 ov::kSrcVelocity, ov::kSrcMacro1,     ov::kSrcRamp1, ov::kSrcGate, ov::kSrcDrift,
                                 ov::kSrcNoise,    ov::kSrcEnvFollower, ov::kSrcOsc1,  ov::kSrcModWheel};
const int32_t kRouteDestinations[] = {ov::kDestCutoff,    ov::kDestOsc1Pitch, ov::kDestPitch,      ov::kDestAmpLevel,
                                      ov::kDestResonance, ov::kDestOsc1Fm,    ov::kDestOsc1Pw,     ov::kDestEnv2Decay,
                                      ov::kDestCutoff2,   ov::kDestLfo1Rate,  ov::kDestVca2Volume, ov::kDestEnv1Release};

TEST(VoiceRuns, PatchesRenderTheSameBitsInRunsAsSampleBySample) {
    std::mt19937 rng(90210u);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    auto unit = [&] { return static_cast<float>(rng() % 100001u) / 100000.0f; };
    uint64_t runSamples = 0;
    for (int patch = 0; patch < kPatches; ++patch) {
        Pair pair;
        std::string made;  // what the patch is made of, for the failure message
        auto randomSetting = [&] {
            const Setting& s = kSettings[pick(static_cast<int32_t>(std::size(kSettings)))];
            const float value = s.low + (s.high - s.low) * unit();
            pair.set(s.id, value);
            made += std::string(" ") + s.id + "=" + std::to_string(value);
        };
        const int32_t quality = pick(5);
        pair.set("render_quality", static_cast<float>(quality));
        pair.set("poly", 16.0f);
        made += " quality " + std::to_string(quality);
        for (int k = 0, n = pick(4); k < n; ++k) randomSetting();
        for (int r = 0, n = pick(3); r < n; ++r) {
            const int32_t source = kRouteSources[pick(static_cast<int32_t>(std::size(kRouteSources)))];
            const int32_t destination = kRouteDestinations[pick(static_cast<int32_t>(std::size(kRouteDestinations)))];
            const float depth = unit() * 2.0f - 1.0f;
            const int32_t slot = r;
            made += " route " + std::to_string(source) + "->" + std::to_string(destination);
            pair.both([&](OvEngine* e) {
                ov_set_mod_route(e, slot, source, destination);
                ov_set_param(e, engineOf(e).findParam(("mod" + std::to_string(slot + 1) + "_depth").c_str()), depth);
            });
        }

        std::vector<float> input(1000);  // longer than any block
        for (float& x : input) x = unit() * 2.0f - 1.0f;
        const bool stereo = pick(3) != 0;
        for (int32_t k = 0, notes = 1 + pick(8); k < notes; ++k) {
            const int32_t note = 36 + pick(48);
            const float velocity = 0.2f + 0.8f * unit();
            pair.both([&](OvEngine* e) { ov_note_on(e, note, velocity, 0); });
        }
        for (int block = 0; block < 8; ++block) {
            const int32_t n = 1 + pick(block == 0 ? 16 : 900);
            ASSERT_TRUE(pair.render(pick(2) == 0 ? input.data() : nullptr, n, stereo)) << "patch " << patch << ", block " << block << ":" << made;
            // Between blocks: releases (tails that end inside a later chunk), a modulation
            // wheel move, now and then another setting.
            if (pick(2) == 0) {
                const int32_t note = 36 + pick(48);
                pair.both([&](OvEngine* e) { ov_note_off(e, note, 0); });
            }
            if (block == 4) pair.both([&](OvEngine* e) { ov_midi_cc(e, 0, 123, 0); });  // all notes off
            const int32_t wheel = pick(128);
            pair.both([&](OvEngine* e) { ov_midi_cc(e, 0, 1, wheel); });
            if (pick(4) == 0) randomSetting();
        }
        runSamples += engineOf(pair.runs.get()).synth().voiceRunSamples();
        EXPECT_EQ(engineOf(pair.ticked.get()).synth().voiceRunSamples(), 0u);
    }
    // Most of these patches leave their voices to run.
    EXPECT_GT(runSamples, static_cast<uint64_t>(kPatches) * 2000u);
}

// Extreme settings and NaN written to a parameter: the voices stay finite and the runs (where
// two voices' ladders step together in lanes) agree with the ticked voices to the bit, at the
// tiers with and without oversampling.
TEST(VoiceRuns, ExtremeSettingsAndNaNRenderFiniteAndTheSameInRuns) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Case cases[] = {
        {"resonance at its top, cutoff low", {{"reso", 4.2f}, {"drive", 100.0f}, {"cutoff", 20.0f}}},
        {"resonance at its top, cutoff high", {{"reso", 4.2f}, {"cutoff", 20000.0f}, {"env_to_cutoff", 4.0f}}},
        {"NaN cutoff and resonance", {{"cutoff", kNaN}, {"reso", kNaN}}},
        {"NaN drive, thickness and envelope depth", {{"drive", kNaN}, {"filter_thickness", kNaN}, {"env_to_cutoff", kNaN}}},
        {"NaN pitch and levels", {{"master_pitch_depth", kNaN}, {"osc2_level", kNaN}, {"env_s", kNaN}}},
    };
    for (const Case& c : cases) {
        for (const int quality : {0, 2, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", quality " + std::to_string(quality));
            Pair pair;
            pair.set("render_quality", static_cast<float>(quality));
            for (const auto& [id, value] : c.settings) pair.set(id, value);
            for (const int note : {24, 60, 96}) pair.both([&](OvEngine* e) { ov_note_on(e, note, 1.0f, 0); });
            for (int block = 0; block < 4; ++block) ASSERT_TRUE(pair.render(nullptr, 300, true)) << "block " << block;
            std::vector<float> l(256), r(256);
            ov_render_io_stereo(pair.runs.get(), nullptr, l.data(), r.data(), 256);
            float peak = 0.0f;
            for (size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "sample " << i;
                peak = std::max(peak, std::fabs(l[i]));
            }
            EXPECT_GT(peak, 1e-3f) << "the notes should still sound";
            const ov::VoiceManager& synth = engineOf(pair.runs.get()).synth();
            EXPECT_GT(synth.voiceRunSamples(), 0u);
            // The voices' ladders step two by two in lanes.
            uint64_t laneRuns = 0;
            for (int32_t v = 0; v < synth.voiceCount(); ++v)
                laneRuns += engineOf(pair.runs.get()).synth().voice(v).filterSlot1().bank().ladder().laneRuns();
            EXPECT_GT(laneRuns, 0u);
        }
    }
}

// What runs leave behind in modules nobody reads during them is what sample-by-sample ticks
// leave (LFO 1's phase, stepped while its output waits unread; the mixer's last output, which
// the bridge bend feeds back), and it is what plays once a setting starts to read it.
TEST(VoiceRuns, StateLeftByRunsIsWhatSampleBySampleLeaves) {
    const std::pair<const char*, float> laterSettings[] = {{"lfo_to_cutoff", 2.0f}, {"bend_bridge", 0.5f}};
    for (const auto& [id, value] : laterSettings) {
        SCOPED_TRACE(id);
        Pair pair;
        for (const int note : {48, 55, 64}) pair.both([&](OvEngine* e) { ov_note_on(e, note, 0.9f, 0); });
        for (int block = 0; block < 3; ++block) ASSERT_TRUE(pair.render(nullptr, 300, true)) << "block " << block;
        EXPECT_GT(engineOf(pair.runs.get()).synth().voiceRunSamples(), 0u);
        ov::VoiceManager& ticked = engineOf(pair.ticked.get()).synth();
        ov::VoiceManager& runs = engineOf(pair.runs.get()).synth();
        int32_t compared = 0;
        for (int32_t i = 0; i < ticked.voiceCount(); ++i) {
            if (!ticked.isVoiceSounding(i)) continue;
            ASSERT_TRUE(runs.isVoiceSounding(i)) << "voice " << i;
            ov::Voice& a = ticked.voice(i);
            ov::Voice& b = runs.voice(i);
            EXPECT_EQ(a.lfo(0).phase(), b.lfo(0).phase()) << "voice " << i;
            EXPECT_EQ(a.lfo(0).lastOutput(), b.lfo(0).lastOutput()) << "voice " << i;
            EXPECT_EQ(a.mixer().lastOutput(), b.mixer().lastOutput()) << "voice " << i;
            ++compared;
        }
        EXPECT_EQ(compared, 3);
        pair.set(id, value);
        for (int block = 0; block < 3; ++block) ASSERT_TRUE(pair.render(nullptr, 300, true)) << "after, block " << block;
    }
}

}  // namespace

}  // namespace voice_runs_test

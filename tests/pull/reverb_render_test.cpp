// The reverb slot through the engine's API: the external input routed into the effects, the
// slot switched by plate_on and set by its parameters, the tail measured in what
// ov_render_io_stereo delivers; the pull's commits and the first block's allocations.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/engine_rig.h"
#include "support/tone_level.h"

namespace reverb_render_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;

struct Stereo {
    std::vector<float> l, r;
};

// The input (whole blocks of 256) through ov_render_io_stereo.
Stereo renderInput(Rig& rig, const std::vector<float>& in) {
    const size_t n = in.size() / 256 * 256;
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t pos = 0; pos < n; pos += 256)
        ov_render_io_stereo(rig.api(), in.data() + pos, out.l.data() + pos, out.r.data() + pos, 256);
    return out;
}

// An impulse of 0.5 on both inputs, then silence, for `seconds`.
Stereo renderImpulse(Rig& rig, double seconds) {
    std::vector<float> in(static_cast<size_t>(seconds * kRate), 0.0f);
    in[0] = 0.5f;
    return renderInput(rig, in);
}

// A sine of `seconds` at hz, then silence up to `total` seconds.
std::vector<float> heldSine(double hz, float amplitude, double seconds, double total) {
    std::vector<float> x(static_cast<size_t>(total * kRate), 0.0f);
    for (size_t i = 0; i < static_cast<size_t>(seconds * kRate); ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return x;
}

// The reverb slot on, fed by the external input.
Rig& reverbOn(Rig& rig) {
    rig.set("ext_route", 2.0f).set("plate_on", 1.0f);
    return rig;
}

const ov::Plate& plate(Rig& rig) { return rig.engine().synth().fx().plate(); }

double energy(const std::vector<float>& x, double from, double to) {
    double sum = 0.0;
    const size_t last = std::min(x.size(), static_cast<size_t>(to * kRate));
    for (auto i = static_cast<size_t>(from * kRate); i < last; ++i) sum += double(x[i]) * x[i];
    return sum;
}

TEST(ReverbRender, AnImpulseLeavesADecayingStereoTailOnlyWhileTheSlotIsOn) {
    Rig on;
    on.set("ext_route", 2.0f).set("plate_on", 1.0f).set("plate_mix", 0.5f);
    const Stereo tail = renderImpulse(on, 2.6);
    const double early = energy(tail.l, 0.05, 0.55) + energy(tail.r, 0.05, 0.55);
    const double late = energy(tail.l, 2.0, 2.5) + energy(tail.r, 2.0, 2.5);
    EXPECT_GT(early, 1e-4);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early * 0.1);  // 2.2 s to -60 dB: about 27 dB down 1.5 s later
    double side = 0.0;
    for (size_t i = 2400; i < 26400; ++i) side += std::fabs(tail.l[i] - tail.r[i]);
    EXPECT_GT(side, 0.01) << "a mono impulse should come back in stereo";

    Rig off;
    off.set("ext_route", 2.0f).set("plate_on", 0.0f).set("plate_mix", 0.5f);
    const Stereo dry = renderImpulse(off, 1.1);
    EXPECT_EQ(energy(dry.l, 0.001, 1.0) + energy(dry.r, 0.001, 1.0), 0.0);
}

// Pairs of settings that must sound alike (the engine's own ranges, a parameter nothing reads)
// or must not (controls for the same measurement).
TEST(ReverbRender, WhatTheEngineReadsDecidesTheSound) {
    struct Setting {
        const char* id;
        float value;
    };
    struct Row {
        const char* name;
        std::vector<Setting> a, b;
        bool alike;
    };
    const Row rows[] = {
        {"reverb_model is read by nothing", {{"reverb_model", 0.0f}}, {{"reverb_model", 2.0f}}, true},
        {"plate_decay 0.15 is 0.2 s, as 0.18 is", {{"plate_decay", 0.15f}}, {{"plate_decay", 0.18f}}, true},
        {"... while 0.25 differs", {{"plate_decay", 0.15f}}, {{"plate_decay", 0.25f}}, false},
        {"synced pre-delay at 300 bpm uses 240",
         {{"plate_velm_predelay_sync", 1.0f}, {"tempo", 300.0f}},
         {{"plate_velm_predelay_sync", 1.0f}, {"tempo", 240.0f}},
         true},
        {"... while 200 bpm differs",
         {{"plate_velm_predelay_sync", 1.0f}, {"tempo", 200.0f}},
         {{"plate_velm_predelay_sync", 1.0f}, {"tempo", 240.0f}},
         false},
        {"plate_velm_mode changes the tail", {{"plate_velm_mode", 0.0f}}, {{"plate_velm_mode", 4.0f}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig a, b;
        reverbOn(a).set("plate_mix", 1.0f);
        reverbOn(b).set("plate_mix", 1.0f);
        for (const Setting& s : r.a) a.set(s.id, s.value);
        for (const Setting& s : r.b) b.set(s.id, s.value);
        const Stereo ta = renderImpulse(a, 0.8);
        const Stereo tb = renderImpulse(b, 0.8);
        EXPECT_GT(energy(ta.l, 0.05, 0.8), 1e-5);
        EXPECT_EQ(ta.l == tb.l && ta.r == tb.r, r.alike);
    }
}

// plate_velm_shimmer 1 at 12 semitones: a held 440 Hz sine leaves an 880 Hz component in the tail
// that the same tail without shimmer lacks.
TEST(ReverbRender, ShimmerPutsTheOctaveAboveAHeldSineIntoTheTail) {
    const std::vector<float> in = heldSine(440.0, 0.3f, 1.5, 2.5);
    Rig plain, shimmer;
    reverbOn(plain).set("plate_mix", 1.0f).set("plate_velm_mod_depth", 0.0f);
    reverbOn(shimmer).set("plate_mix", 1.0f).set("plate_velm_mod_depth", 0.0f);
    shimmer.set("plate_velm_shimmer", 1.0f).set("plate_velm_shim_pitch", 12.0f);
    const Stereo a = renderInput(shimmer, in);
    const Stereo b = renderInput(plain, in);
    const auto from = static_cast<size_t>(1.6 * kRate), count = static_cast<size_t>(0.8 * kRate);
    const ovtest::Band octave = ovtest::bandAround(a.l, from, count, 880.0, kRate, 50);
    const ovtest::Band plainOctave = ovtest::bandAround(b.l, from, count, 880.0, kRate, 50);
    EXPECT_GT(10.0 * std::log10(octave.power / plainOctave.power), 20.0);
    EXPECT_NEAR(octave.centroidCents, 0.0, 25.0);
}

// A loud source with plate_velm_duck above 0 pulls its own tail down while it plays.
TEST(ReverbRender, ALoudKeyWithDuckingLowersTheTail) {
    const std::vector<float> in = heldSine(300.0, 0.5f, 1.0, 1.0);
    Rig open, ducked;
    reverbOn(open).set("plate_mix", 1.0f);
    reverbOn(ducked).set("plate_mix", 1.0f).set("plate_velm_duck", 12.0f);
    const Stereo a = renderInput(ducked, in);
    const Stereo b = renderInput(open, in);
    const double lowered = 10.0 * std::log10(energy(a.l, 0.5, 0.95) / energy(b.l, 0.5, 0.95));
    EXPECT_LT(lowered, -10.0);
    EXPECT_GT(lowered, -13.0);  // at most duckDb (12) beyond a little of the duck's own ripple
}

// The pull commits the reverb's settings to the engine once per real change: a table over every
// plate_velm_* parameter; a pull that changes nothing (an unrelated parameter moved) commits
// nothing.
TEST(ReverbRender, APullCommitsTheEngineSettingsOnlyWhenOneMoved) {
    Rig rig;
    reverbOn(rig);
    rig.render();
    const char* velm[] = {"predelay", "predelay_sync", "predelay_note", "tone", "early_late", "early_bypass",
                          "bass_decay", "treble_decay", "crossover", "low_cut", "high_cut", "mod_depth",
                          "mod_rate", "randomness", "shimmer", "shim_pitch", "shim_pitch2", "shim_tone",
                          "shim_delay", "shim_sync", "shim_note", "shim_jitter", "shim_scale", "freeze", "drive",
                          "wet_gain", "clarity", "clarity_mode", "duck", "duck_thresh", "duck_attack",
                          "duck_release", "duck_spectral", "duck_freq", "duck_tail", "output", "shape", "mode"};
    for (const char* name : velm) {
        const std::string id = std::string("plate_velm_") + name;
        SCOPED_TRACE(id);
        const ::ParamDef& def = rig.params().spec(rig.index(id.c_str()));
        const uint32_t before = plate(rig).engineCommits();
        rig.set(id.c_str(), rig.get(id.c_str()) == def.max ? def.min : def.max);
        rig.render();
        EXPECT_EQ(plate(rig).engineCommits(), before + 1);
        rig.set("cutoff", rig.get("cutoff") == 500.0f ? 600.0f : 500.0f);
        rig.render();
        EXPECT_EQ(plate(rig).engineCommits(), before + 1);
    }
    for (const char* id : {"plate_decay", "plate_size", "plate_damping", "plate_diffusion", "plate_width", "tempo"}) {
        const uint32_t before = plate(rig).engineCommits();
        rig.set(id, rig.params().spec(rig.index(id)).min);
        rig.render();
        EXPECT_EQ(plate(rig).engineCommits(), before + 1) << id;
    }
}

// A patch applied to a new engine reaches the reverb in its first audio block, in the fresh
// window: the engine is rebuilt for it there, and that block allocates nothing.
TEST(ReverbRender, TheFirstBlockAfterAPrepareRebuildsTheReverbWithoutAllocating) {
    Rig rig;
    reverbOn(rig).set("plate_velm_mode", 9.0f).set("plate_size", 1.4f).set("plate_velm_shape", 0.6f);
    rig.set("plate_velm_predelay", 90.0f).set("plate_velm_shimmer", 0.5f);
    std::vector<float> in(256, 0.1f), l(256), r(256);
    const ovtest::AllocationScope allocations;
    ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), 256);
    const size_t allocated = allocations.count();
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(plate(rig).rebuilds(), 1u);
    EXPECT_EQ(plate(rig).builtSettings().model, 9);
    EXPECT_EQ(plate(rig).engine()->crossfadeProgress(), 1.0);
}

}  // namespace

}  // namespace reverb_render_test

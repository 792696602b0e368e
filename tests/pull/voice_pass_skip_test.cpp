// A pull whose voice inputs did not move leaves the 64 voices alone. That is only
// right when giving a voice the same settings again changes nothing in it, for
// every state a voice can be in. Two engines take the same sequence, one skipping
// unchanged voice passes and one giving the voices every pull; every output sample
// must match to the bit. The sequences: scripted ones, each a state a second
// application once changed (a value a route left behind, per-note state, a refused
// patch, a modulated LFO), and random ones (any parameter set to a value in or out
// of its range, routes, notes, controllers, bend and pressure, tuning, tempo, a
// re-prepare, blocks of any size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/audio_jacks.h"
#include "voice/mod_routing.h"

namespace voice_pass_skip_test {

namespace {

using Handle = std::unique_ptr<OvEngine, void (*)(OvEngine*)>;

ov::Engine& engineOf(OvEngine* e) { return *reinterpret_cast<ov::Engine*>(e); }

struct Round {
    uint32_t seed;
    int32_t steps;
    int32_t maxBlock;
};

class Pair {
public:
    Pair(uint32_t seed, int32_t maxBlock) : random_(seed), maxBlock_(maxBlock) {
        skipping_ = Handle(ov_create(kRate), &ov_destroy);
        plain_ = Handle(ov_create(kRate), &ov_destroy);
        engineOf(plain_.get()).setVoicePassSkipping(false);
        both([](OvEngine* e) { ov_set_render_threads(e, 0); });
        const int32_t clip = between(0, 1);
        both([&](OvEngine* e) { ov_set_output_clip(e, clip); });
        for (std::vector<float>* b : {&input_, &l1_, &r1_, &l2_, &r2_}) b->assign(static_cast<size_t>(maxBlock), 0.0f);
    }

    // False at the first block whose output differs.
    ::testing::AssertionResult step() {
        const int32_t what = between(0, 99);
        if (what < 34) {
            for (int32_t k = between(1, 6); k > 0; --k) setRandomParam();
        } else if (what < 39) {
            const int32_t slot = between(0, 63), source = between(0, 60), destination = between(0, 260);
            both([&](OvEngine* e) { ov_set_mod_route(e, slot, source, destination); });
        } else if (what < 41) {
            const int32_t slot = between(0, 63);
            both([&](OvEngine* e) { ov_clear_mod_route(e, slot); });
        } else if (what < 55) {
            const int32_t note = between(36, 84), channel = between(0, 3);
            if (coin(0.5)) {
                const auto velocity = static_cast<float>(real(0.05, 1.0));
                both([&](OvEngine* e) { ov_note_on(e, note, velocity, channel); });
            } else {
                both([&](OvEngine* e) { ov_note_off(e, note, channel); });
            }
        } else if (what < 61) {
            midi();
        } else if (what < 63) {
            tuning();
        } else if (what < 64) {
            const double bpm = real(40.0, 250.0);
            both([&](OvEngine* e) { ov_set_tempo(e, bpm); });
        } else if (what < 65) {
            // Now and then a host prepares again (at one rate: building the tables of another
            // takes long, and a prepare clears megabytes).
            if (coin(0.3)) both([](OvEngine* e) { ov_prepare(e, kRate); });
        } else {
            return render(between(1, coin(0.85) ? std::min(512, maxBlock_) : maxBlock_));
        }
        return ::testing::AssertionSuccess();
    }

    template <typename F>
    void both(F&& f) {
        f(skipping_.get());
        f(plain_.get());
    }
    void set(const char* id, float value) {
        const int32_t index = engineOf(skipping_.get()).findParam(id);
        ASSERT_GE(index, 0) << id;
        both([&](OvEngine* e) { ov_set_param(e, index, value); });
    }
    // A route from a source to a destination of the voices, at a depth.
    void route(int32_t slot, int32_t source, int32_t destination, float depth) {
        both([&](OvEngine* e) { ov_set_mod_route(e, slot, source, destination); });
        char id[32];
        std::snprintf(id, sizeof id, "mod%d_depth", slot + 1);
        set(id, depth);
    }

    ::testing::AssertionResult render(int32_t n) {
        const bool withInput = coin(0.3);
        if (withInput)
            for (int32_t i = 0; i < n; ++i) input_[static_cast<size_t>(i)] = static_cast<float>(real(-1.0, 1.0));
        const float* in = withInput ? input_.data() : nullptr;
        const auto bytes = static_cast<size_t>(n) * sizeof(float);
        if (coin(0.7)) {
            ov_render_io_stereo(skipping_.get(), in, l1_.data(), r1_.data(), n);
            ov_render_io_stereo(plain_.get(), in, l2_.data(), r2_.data(), n);
            if (std::memcmp(r1_.data(), r2_.data(), bytes) != 0)
                return ::testing::AssertionFailure() << "right outputs differ in a block of " << n;
        } else {
            ov_render_io(skipping_.get(), in, l1_.data(), n);
            ov_render_io(plain_.get(), in, l2_.data(), n);
        }
        if (std::memcmp(l1_.data(), l2_.data(), bytes) != 0)
            return ::testing::AssertionFailure() << "left outputs differ in a block of " << n;
        return ::testing::AssertionSuccess();
    }

    // A host playing an automation lane for every parameter: each one not held takes a value
    // within its range (a whole step for a choice) before the next block.
    void automateEverything(const std::vector<int32_t>& held) {
        const ::Params& params = engineOf(skipping_.get()).params();
        for (int32_t index = 0; index < params.count(); ++index) {
            if (std::find(held.begin(), held.end(), index) != held.end()) continue;
            const ::ParamDef& d = params.spec(index);
            float value = static_cast<float>(real(d.min, d.max));
            if (d.choiceCount > 0) value = std::round(value);
            both([&](OvEngine* e) { ov_set_param(e, index, value); });
        }
    }
    int32_t find(const char* id) const { return engineOf(skipping_.get()).findParam(id); }
    uint64_t pulls() const { return engineOf(skipping_.get()).pullCount(); }
    uint64_t plainPulls() const { return engineOf(plain_.get()).pullCount(); }

    uint64_t skipped() const { return engineOf(skipping_.get()).voicePassesSkipped(); }
    uint64_t plainSkipped() const { return engineOf(plain_.get()).voicePassesSkipped(); }

private:
    static constexpr double kRate = 48000.0;

    bool coin(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    int32_t between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    // Mostly a value within the parameter's range (whole steps for a choice), now and then one
    // past it, not finite or tiny.
    void setRandomParam() {
        const ::Params& params = engineOf(skipping_.get()).params();
        const int32_t index = between(0, params.count() - 1);
        const ::ParamDef& d = params.spec(index);
        float value = static_cast<float>(real(d.min, d.max));
        switch (between(0, 19)) {
            case 0: value = std::numeric_limits<float>::quiet_NaN(); break;
            case 1: value = coin(0.5) ? std::numeric_limits<float>::infinity() : -1e30f; break;
            case 2: value = static_cast<float>(real(-100.0, 100.0)); break;
            case 3: value = std::numeric_limits<float>::denorm_min(); break;
            case 4: case 5: case 6: case 7: value = std::round(value); break;
            case 8: value = d.min; break;
            case 9: value = d.max; break;
            default: break;
        }
        both([&](OvEngine* e) { ov_set_param(e, index, value); });
    }

    void midi() {
        const int32_t channel = between(0, 3);
        switch (between(0, 3)) {
            case 0: {
                const int32_t cc = between(0, 127), value = between(0, 127);
                // Not the mode messages: all-notes-off and the like are the notes' business.
                if (cc >= 120) return;
                both([&](OvEngine* e) { ov_midi_cc(e, channel, cc, value); });
                break;
            }
            case 1: {
                const int32_t value = between(0, 16383);
                both([&](OvEngine* e) { ov_midi_pitch_bend(e, channel, value); });
                break;
            }
            case 2: {
                const int32_t value = between(0, 127);
                both([&](OvEngine* e) { ov_midi_channel_pressure(e, channel, value); });
                break;
            }
            default: {
                const int32_t note = between(24, 100), value = between(0, 127);
                both([&](OvEngine* e) { ov_midi_poly_pressure(e, channel, note, value); });
                break;
            }
        }
    }

    void tuning() {
        switch (between(0, 2)) {
            case 0: {
                double table[128];
                for (int32_t n = 0; n < 128; ++n) table[n] = 440.0 * std::pow(2.0, (n - 69) / 12.0 + real(-0.03, 0.03));
                both([&](OvEngine* e) { ov_set_tuning_table(e, table, 128); });
                break;
            }
            case 1: {
                const char* text = "[Tuning]\nnote 60=6050\nnote 69=6890\n";
                both([&](OvEngine* e) { ov_load_tun(e, text); });
                break;
            }
            default: both([](OvEngine* e) { ov_clear_tuning(e); }); break;
        }
    }

    std::mt19937 random_;
    int32_t maxBlock_;
    Handle skipping_{nullptr, &ov_destroy};
    Handle plain_{nullptr, &ov_destroy};
    std::vector<float> input_, l1_, r1_, l2_, r2_;
};

// Scripted: each leaves a voice in a state that a second application of unchanged settings
// once changed, then moves an effect setting (a pull that leaves the voices alone in one
// engine and gives them everything again in the other) and plays on.
TEST(VoicePassSkip, StatesThatASecondApplicationOnceChangedPlayTheSame) {
    using namespace ov;
    struct Case {
        const char* what;
        void (*setUp)(Pair&);
    };
    const Case cases[] = {
        {"a pulse width a route left when its source returned to 0",
         [](Pair& p) {
             p.set("osc1_wave", 3.0f);  // PULSE
             p.route(0, kSrcModWheel, kDestOsc1Pw, 8.0f);
             p.both([](OvEngine* e) { ov_midi_cc(e, 0, 1, 127); });
         }},
        {"an FM index a route left when its source returned to 0",
         [](Pair& p) {
             p.set("osc2_level", 1.0f);
             p.set("osc3_level", 0.5f);  // oscillator 3 modulates oscillator 2
             p.set("osc2_fm", 0.5f);
             p.route(0, kSrcModWheel, kDestOsc2Fm, 10.0f);
             p.both([](OvEngine* e) { ov_midi_cc(e, 0, 1, 127); });
         }},
        {"a hard start spreads the reset time by its own note", [](Pair& p) { p.set("osc_reset_us", 60.0f); }},
        {"a refused filter 2 patch under SINGLE",
         [](Pair& p) {
             p.set("filter_routing", 0.0f);
             p.set("filter2_in", static_cast<float>(kAudioSrcFMix + 1));
         }},
        // LFO 2 at about 3.3 Hz on the cutoff, ticked at control rate.
        {"an LFO 2 rate moved by key tracking",
         [](Pair& p) {
             p.set("lfo2_tune_amt", 20.0f);
             p.set("lfo2_key_track", 1.0f);
             p.set("lfo2_to_cutoff", 3.0f);
         }},
        {"an LFO 2 spread moved by a route in a stack",
         [](Pair& p) {
             p.set("lfo2_tune_amt", 20.0f);
             p.set("lfo2_to_cutoff", 3.0f);
             p.set("stack", 3.0f);
             p.set("lfo2_spread", 0.3f);
             p.route(0, kSrcKeyFollow, kDestLfo2Spread, 6.0f);
         }},
        {"a warmth a global route moves from a base of 0",
         [](Pair& p) {
             p.set("character_warmth", 0.0f);
             p.route(0, kSrcLfo1, kDestToneSaturation, 5.0f);
         }},
    };
    auto play = [](Pair& pair) -> ::testing::AssertionResult {
        for (int32_t n : {64, 300}) {
            if (auto r = pair.render(n); !r) return r;
            if (n == 64) pair.both([](OvEngine* e) { ov_note_on(e, 72, 0.8f, 0); });
        }
        // The mod wheel back to exactly 0 (nothing else moves).
        pair.both([](OvEngine* e) { ov_midi_cc(e, 0, 1, 0); });
        if (auto r = pair.render(301); !r) return r;
        const uint64_t skipped = pair.skipped();
        for (float mix : {0.25f, 0.75f}) {
            pair.set("modfx_mix", mix);
            for (int32_t n : {517, 389, 389})
                if (auto r = pair.render(n); !r) return r << " after modfx_mix " << mix;
        }
        if (pair.skipped() != skipped + 2) return ::testing::AssertionFailure() << "the effect moves did not skip";
        return ::testing::AssertionSuccess();
    };
    for (const Case& c : cases) {
        Pair pair(7, 1024);
        c.setUp(pair);
        EXPECT_TRUE(play(pair)) << c.what;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kStepScale = 4;  // a quarter of the steps under the sanitizers
#else
constexpr int32_t kStepScale = 1;
#endif

TEST(VoicePassSkip, SkippingUnchangedVoicePassesRendersTheSameBits) {
    // Each round once found a second application that changed a voice, a little before its
    // last step: a refused patch's routing, a key-tracked LFO rate, the warmth under a global
    // route, and twice a bend range under MPE.
    const Round rounds[] = {
        {4, 160, 1024}, {3111, 220, 4096}, {4070, 240, 4096}, {4094, 190, 4096}, {4035, 440, 4096},
    };
    uint64_t skipped = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(::testing::Message() << "seed " << r.seed);
        Pair pair(r.seed, r.maxBlock);
        for (int32_t s = 0; s < r.steps / kStepScale; ++s) ASSERT_TRUE(pair.step()) << "step " << s;
        skipped += pair.skipped();
        EXPECT_EQ(pair.plainSkipped(), 0u);
    }
    EXPECT_GE(skipped, 40u / kStepScale) << "the sequences hardly ever skipped a voice pass";
}

// Under full automation the legacy modulation pairs move every block and place their routes.
// A placed route sends every voice's modulated settings back to their knob values; the pull
// that follows need not give the voices settings they already hold. The engine that skips
// leaves them alone there, the other gives them everything again. Eight notes held over
// routes of the player's own (one of them global), the quality and polyphony held (they set
// what playing costs, not what is applied).
TEST(VoicePassSkip, FullAutomationRendersTheSameBitsWithoutAPassAfterThePairsRoutes) {
    for (const uint32_t seed : {20240607u, 11u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Pair pair(seed, 256);
        const std::vector<int32_t> held = {pair.find("engine_quality"), pair.find("render_quality"), pair.find("poly")};
        pair.set("render_quality", 0.0f);
        pair.set("poly", 8.0f);
        pair.route(40, ov::kSrcLfo1, ov::kDestToneSaturation, 5.0f);
        pair.route(41, ov::kSrcModWheel, ov::kDestOsc1Pw, 8.0f);
        pair.route(42, ov::kSrcKeyFollow, ov::kDestLfo2Spread, 6.0f);
        for (int32_t note : {36, 43, 48, 55, 60, 64, 67, 71}) pair.both([&](OvEngine* e) { ov_note_on(e, note, 0.8f, 0); });
        const int32_t blocks = 16 / kStepScale;
        const uint64_t before = pair.skipped();
        for (int32_t block = 0; block < blocks; ++block) {
            pair.automateEverything(held);
            if (block % 5 == 2) pair.both([](OvEngine* e) { ov_midi_cc(e, 0, 1, 127); });
            ASSERT_TRUE(pair.render(256)) << "block " << block;
        }
        // The pull after the pairs' routes left the voices alone in nearly every block.
        EXPECT_GE(pair.skipped() - before, static_cast<uint64_t>(blocks) * 3 / 4);
        EXPECT_EQ(pair.plainSkipped(), 0u);
    }
}

}  // namespace

}  // namespace voice_pass_skip_test

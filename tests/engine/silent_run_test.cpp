// A sleeping effects chain passes silent chunks over at once. Random patches
// with random effects on are played into two engines at once, one passing
// silent runs over and one rendering every sample: a note, its release into
// sleep, setting changes while asleep (which unsettle an effect's smoothers
// or wake it), and a note again. Output, meter frame and modulation snapshot
// must match to the bit; an idle tick that still moved something while the
// chain passed it over shows here as a difference after the wake. The other
// idle shortcuts (a mix no voice touched, a quiet decimator, a blank
// modulation snapshot not published again) are off in the plain engine too.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "support/machine_share.h"
#include "voice/mod_snapshot.h"

namespace silent_run_test {

namespace {

using Handle = std::unique_ptr<OvEngine, void (*)(OvEngine*)>;

ov::Engine& engineOf(OvEngine* e) { return *reinterpret_cast<ov::Engine*>(e); }

// Patches in groups that run as tests of their own (in parallel under ctest).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kGroups = 3, kPatchesPerGroup = 2;  // the checkers need a spread, not the whole table
#else
constexpr int kGroups = 4, kPatchesPerGroup = 5;
#endif

constexpr const char* kSlotSwitches[] = {"stomp_on", "amp_on",  "cab_on",  "comp_on", "eq_on", "wah_on",
                                         "fat_on",   "ens_on",  "tape_on", "plate_on", "modfx_on"};

struct Pair {
    Handle skipping{ov_create(48000.0), &ov_destroy};
    Handle plain{ov_create(48000.0), &ov_destroy};
    Pair() {
        for (OvEngine* e : {skipping.get(), plain.get()}) ov_set_render_threads(e, 0);
        engineOf(plain.get()).synth().setSilentRunSkipping(false);
    }
    template <typename F>
    void both(F&& f) {
        f(skipping.get());
        f(plain.get());
    }
    ::testing::AssertionResult render(int32_t n, bool stereo) {
        std::vector<float> l1(static_cast<size_t>(n)), r1(l1), l2(l1), r2(l1);
        if (stereo) {
            ov_render_io_stereo(skipping.get(), nullptr, l1.data(), r1.data(), n);
            ov_render_io_stereo(plain.get(), nullptr, l2.data(), r2.data(), n);
        } else {
            ov_render_io(skipping.get(), nullptr, l1.data(), n);
            ov_render_io(plain.get(), nullptr, l2.data(), n);
        }
        if (std::memcmp(l1.data(), l2.data(), l1.size() * sizeof(float)) != 0 ||
            std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "outputs differ in a block of " << n;
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult sameReadings() {
        std::vector<float> m1(static_cast<size_t>(ov_fx_meters_size())), m2(m1);
        ov_fx_meters(skipping.get(), m1.data(), static_cast<int32_t>(m1.size()));
        ov_fx_meters(plain.get(), m2.data(), static_cast<int32_t>(m2.size()));
        if (std::memcmp(m1.data(), m2.data(), m1.size() * sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "meter frames differ";
        std::vector<float> s1(static_cast<size_t>(ov_mod_snapshot_size())), s2(s1);
        ov_mod_snapshot(skipping.get(), s1.data(), static_cast<int32_t>(s1.size()));
        ov_mod_snapshot(plain.get(), s2.data(), static_cast<int32_t>(s2.size()));
        if (std::memcmp(s1.data(), s2.data(), s1.size() * sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "modulation snapshots differ";
        return ::testing::AssertionSuccess();
    }
};

class SilentRuns : public ::testing::TestWithParam<int> {};

TEST_P(SilentRuns, ASleepingChainPassedOverRendersTheSameBitsAsOneRenderedSampleBySample) {
    std::mt19937 rng(20611u + static_cast<uint32_t>(GetParam()));
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    auto unit = [&] { return static_cast<float>(rng() % 100001u) / 100000.0f; };
    uint64_t skipped = 0;
    int32_t asleepAfterRelease = 0;
    // A small machine plays the first patches of each group.
    const int patches = ovtest::casesForThisMachine(kPatchesPerGroup, 2);
    for (int patch = 0; patch < patches; ++patch) {
        Pair pair;
        ov::Engine& ref = engineOf(pair.skipping.get());
        const ::Params& params = ref.params();
        auto setId = [&](const char* id, float value) {
            const int32_t index = ref.findParam(id);
            pair.both([&](OvEngine* e) { ov_set_param(e, index, value); });
        };
        // Settings of the effects only: the voices stay the default patch's.
        std::vector<int32_t> fxParams;
        for (int32_t i = 0; i < params.count(); ++i) {
            const std::string id = params.spec(i).id;
            for (const char* prefix : {"stomp_", "amp_", "cab_", "comp_", "eq_", "wah_", "fat_", "ens_", "tape_",
                                       "plate_", "modfx_", "fx_"})
                if (id.rfind(prefix, 0) == 0) fxParams.push_back(i);
        }
        auto randomFxSetting = [&] {
            const int32_t index = fxParams[static_cast<size_t>(pick(static_cast<int32_t>(fxParams.size())))];
            const ::ParamDef& d = params.spec(index);
            const float value = d.min + (d.max - d.min) * unit();
            pair.both([&](OvEngine* e) { ov_set_param(e, index, value); });
        };
        for (int k = 0; k < 30; ++k) randomFxSetting();
        // The ensemble, the delay and the reverb keep the chain awake while on, and so does
        // the chain's own switch when off: every other patch has them off, so that it falls
        // asleep (a chain kept awake renders one second).
        const bool sleeper = patch % 2 == 0;
        bool keepsAwake = false;
        std::vector<std::string> onPrefixes;
        for (const char* id : kSlotSwitches) {
            const bool longTail = std::strcmp(id, "tape_on") == 0 || std::strcmp(id, "plate_on") == 0 ||
                                  std::strcmp(id, "ens_on") == 0;
            const bool on = longTail ? !sleeper && pick(3) == 0 : pick(2) == 0;
            keepsAwake = keepsAwake || (longTail && on);
            setId(id, on ? 1.0f : 0.0f);
            if (on) onPrefixes.push_back(std::string(id, std::strlen(id) - 2));
        }
        // While asleep the settings of the effects that are on change: their smoothers,
        // followers and sweeps then move on idle ticks until they settle again.
        std::vector<int32_t> onParams;
        for (int32_t index : fxParams)
            for (const std::string& prefix : onPrefixes)
                if (std::string(params.spec(index).id).rfind(prefix, 0) == 0) onParams.push_back(index);
        auto randomOnSetting = [&] {
            if (onParams.empty()) return randomFxSetting();
            const int32_t index = onParams[static_cast<size_t>(pick(static_cast<int32_t>(onParams.size())))];
            const ::ParamDef& d = params.spec(index);
            const float value = d.min + (d.max - d.min) * unit();
            pair.both([&](OvEngine* e) { ov_set_param(e, index, value); });
        };
        // The chain switched off runs its bypass: it never sleeps, but its silent chunks pass
        // over once the voices end.
        const bool chainOn = patch % 4 != 1;
        setId("fx_on", chainOn ? 1.0f : 0.0f);
        // Without feedback the modulation effect's lines drain within their length; its ensemble
        // mode (the ensemble never sleeps) and a cabinet room (which drifts) only come while
        // asleep, from the changes below.
        setId("modfx_feedback", 0.0f);
        setId("modfx_mode", static_cast<float>(pick(3)));
        setId("cab_air", 0.0f);
        setId("fx_out", 0.5f + unit());
        const bool stereo = pick(4) != 0;

        const int32_t note = 40 + pick(40);
        pair.both([&](OvEngine* e) { ov_note_on(e, note, 0.9f, 0); });
        ASSERT_TRUE(pair.render(2048, stereo)) << "patch " << patch;
        pair.both([&](OvEngine* e) { ov_note_off(e, note, 0); });
        // Into sleep: the release and the chain's two-second hold.
        const ov::FxChain& chain = ref.synth().fx();
        int32_t rendered = 0;
        auto settled = [&] { return ov_active_voices(pair.skipping.get()) == 0 && (chain.idle() || !chainOn); };
        while (rendered < (keepsAwake && chainOn ? 1 : 5) * 48000 && !settled()) {
            const int32_t n = 1 + pick(600);
            ASSERT_TRUE(pair.render(n, stereo)) << "patch " << patch << " after " << rendered;
            rendered += n;
        }
        if (settled()) ++asleepAfterRelease;
        // Asleep (or off and silent): more silence, settings that unsettle or wake an effect, silence, a note again.
        for (int round = 0; round < 3; ++round) {
            for (int32_t k = 0, n = 1 + pick(4); k < n; ++k) randomOnSetting();
            for (int32_t k = 0, blocks = 1 + pick(12); k < blocks; ++k)
                ASSERT_TRUE(pair.render(1 + pick(600), stereo)) << "patch " << patch << " round " << round;
        }
        ASSERT_TRUE(pair.sameReadings()) << "patch " << patch;
        pair.both([&](OvEngine* e) { ov_note_on(e, note + 7, 0.7f, 0); });
        for (int k = 0; k < 6; ++k) ASSERT_TRUE(pair.render(1 + pick(600), stereo)) << "patch " << patch;
        ASSERT_TRUE(pair.sameReadings()) << "patch " << patch;
        skipped += ref.synth().silentRunSamples();
        EXPECT_EQ(engineOf(pair.plain.get()).synth().silentRunSamples(), 0u);
    }
    EXPECT_GT(asleepAfterRelease, 0);
    EXPECT_GT(skipped, 0u) << "no silent run was passed over";
}

INSTANTIATE_TEST_SUITE_P(Groups, SilentRuns, ::testing::Range(0, kGroups));

// An instance that has never played idles from the start: a global route set and cleared while
// it idles reaches the snapshot the editor reads, and the first note after the long idle plays
// the same bits as in the engine that did every step.
TEST(SilentRunsFromTheStart, RouteChangesReachTheSnapshotAndALateNotePlaysTheSameBits) {
    for (const bool stereo : {true, false}) {
        Pair pair;
        std::mt19937 rng(stereo ? 7u : 8u);
        auto idle = [&](int32_t samples) {
            for (int32_t done = 0; done < samples;) {
                const auto n = 1 + static_cast<int32_t>(rng() % 600u);
                ::testing::AssertionResult same = pair.render(n, stereo);
                if (!same) return same << " after " << done;
                done += n;
            }
            return ::testing::AssertionSuccess();
        };
        std::vector<float> frame(static_cast<size_t>(ov_mod_snapshot_size()));
        auto routedFxOut = [&] {
            ov_mod_snapshot(pair.skipping.get(), frame.data(), static_cast<int32_t>(frame.size()));
            return frame[static_cast<size_t>(ov::kModFrameRouted + ov::kDestFxOut)];
        };
        ASSERT_TRUE(idle(5 * 48000 / 2));  // past the effects' idle hold
        ASSERT_TRUE(pair.sameReadings());
        EXPECT_EQ(routedFxOut(), 0.0f);
        pair.both([](OvEngine* e) { ASSERT_TRUE(ov_set_mod_route(e, 0, ov::kSrcVelocity, ov::kDestFxOut)); });
        ASSERT_TRUE(idle(2048));
        ASSERT_TRUE(pair.sameReadings());
        EXPECT_EQ(routedFxOut(), 1.0f);
        pair.both([](OvEngine* e) { ov_clear_mod_route(e, 0); });
        ASSERT_TRUE(idle(2048));
        ASSERT_TRUE(pair.sameReadings());
        EXPECT_EQ(routedFxOut(), 0.0f);

        pair.both([](OvEngine* e) { ov_note_on(e, 60, 0.8f, 0); });
        ASSERT_TRUE(idle(4096));
        ASSERT_TRUE(pair.sameReadings());
        EXPECT_GT(engineOf(pair.skipping.get()).synth().silentRunSamples(), 0u);
    }
}

}  // namespace

}  // namespace silent_run_test

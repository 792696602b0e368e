// The microphone: where it sits (proximity shelf, off-axis corner, level across the cone), which
// roles its chain fills, how the cabinet loads a changed chain without a transient, and that the
// cabinet rebuilds it only when a microphone setting moved.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/mic_chain.h"
#include "fx/cabinet/mic_slots.h"

namespace mic_chain_test {

namespace {

constexpr double kRate = 48000.0;

TEST(MicChain, PlacementFollowsPositionAndDistance) {
    struct Row {
        const char* name;
        int32_t mic;
        double pos, dist;
        double proximityHz, proximityDb, offAxisHz, levelDb;
    };
    const Row rows[] = {
        {"cap, close", 0, 0.0, 0.0, 169.9, 0.0, 0.0, 0.0},
        {"cap, far", 0, 0.0, 1.0, 80.1, -6.53, 0.0, 0.0},
        {"cap, far, ribbon", 3, 0.0, 1.0, 160.2, -6.53, 0.0, 0.0},
        {"cap edge, close", 0, 1.0, 0.0, 169.9, 0.0, 7062.1, -0.5},
        {"cone, close", 0, 2.0, 0.0, 169.9, 0.0, 4123.1, -1.5},
        {"cone edge, close", 0, 3.0, 0.0, 169.9, 0.0, 3303.4, -3.0},
        {"off-axis, close", 0, 4.0, 0.0, 169.9, 0.0, 3476.3, -1.0},
        {"halfway through the turn", 0, 3.5, 0.0, 169.9, 0.0, 3386.4, -2.0},
    };
    for (const Row& r : rows) {
        const ov::MicPlacement p = ov::micPlacement(r.mic, r.pos, r.dist);
        EXPECT_NEAR(p.proximityHz, r.proximityHz, 0.05) << r.name;
        EXPECT_NEAR(p.proximityDb, r.proximityDb, 0.005) << r.name;
        EXPECT_NEAR(p.offAxisHz, r.offAxisHz, 0.05) << r.name;
        EXPECT_NEAR(p.levelDb, r.levelDb, 1e-9) << r.name;
    }
    // Cone Edge is the same place reached from below or as the start of the turn; Off-Axis is
    // a quarter turn.
    const ov::MicPlacement below = ov::micPlacement(0, std::nextafter(3.0, 0.0), 0.4);
    const ov::MicPlacement edge = ov::micPlacement(0, 3.0, 0.4);
    EXPECT_NEAR(below.angleRad, edge.angleRad, 1e-9);
    EXPECT_NEAR(below.levelDb, -3.0, 1e-9);
    EXPECT_EQ(edge.levelDb, -3.0);
    EXPECT_EQ(ov::micPlacement(0, 4.0, 0.4).angleRad, std::numbers::pi / 4.0);
    // Out of range clamps.
    struct Clamp {
        double pos, dist, asPos, asDist;
    };
    for (const Clamp c : {Clamp{7.0, 0.3, 4.0, 0.3}, Clamp{-1.0, 0.3, 0.0, 0.3}, Clamp{2.0, 3.0, 2.0, 1.0},
                          Clamp{2.0, -2.0, 2.0, 0.0}, Clamp{NAN, NAN, 0.0, 0.0}}) {
        const ov::MicPlacement a = ov::micPlacement(1, c.pos, c.dist);
        const ov::MicPlacement b = ov::micPlacement(1, c.asPos, c.asDist);
        EXPECT_EQ(a.angleRad, b.angleRad) << c.pos;
        EXPECT_EQ(a.levelDb, b.levelDb) << c.pos;
        EXPECT_EQ(a.proximityDb, b.proximityDb) << c.dist;
    }
}

TEST(MicChain, RolesFilledByEachMicrophoneAndPlace) {
    struct Row {
        const char* name;
        int32_t mic;
        double pos, dist, rate;
        std::vector<int32_t> roles;
        double gainDb;
        bool identity;
    };
    const Row rows[] = {
        {"stock at the cap, close: identity", 0, 0.0, 0.0, kRate, {}, 0.0, true},
        {"stock, far: the shelf", 0, 0.0, 1.0, kRate, {0}, 0.0, false},
        {"stock at cap edge: low-pass and level", 0, 1.0, 0.0, kRate, {1}, -0.5, false},
        {"dynamic: three voicing sections", 1, 0.0, 0.0, kRate, {2, 3, 4}, 0.0, false},
        {"condenser: two voicing sections", 2, 0.0, 0.0, kRate, {2, 3}, 0.0, false},
        {"ribbon off-axis, far: all five", 3, 4.0, 1.0, kRate, {0, 1, 2, 3, 4}, -1.0, false},
        // 7060 Hz lies above 0.45 x 8000: no low-pass, the voicing keeps its roles.
        {"dynamic at cap edge, 8 kHz", 1, 1.0, 0.0, 8000.0, {2, 3, 4}, -0.5, false},
    };
    for (const Row& r : rows) {
        const ov::MicChain c = ov::buildMicChain(r.mic, r.pos, r.dist, r.rate);
        ASSERT_EQ(c.count, static_cast<int32_t>(r.roles.size())) << r.name;
        for (int32_t k = 0; k < c.count; ++k) EXPECT_EQ(c.roles[k], r.roles[static_cast<size_t>(k)]) << r.name;
        EXPECT_NEAR(20.0 * std::log10(c.gain), r.gainDb, 1e-9) << r.name;
        EXPECT_EQ(c.identity, r.identity) << r.name;
    }
    // The shelf at distance 1: -6.53 dB deep in the bass, nothing in the mids.
    const ov::MicChain far = ov::buildMicChain(0, 0.0, 1.0, kRate);
    auto db = [&](double hz) {
        return 20.0 * std::log10(std::abs(ov::responseAt(far.biquads[0], 2.0 * std::numbers::pi * hz / kRate)));
    };
    EXPECT_NEAR(db(5.0), -6.53, 0.02);
    EXPECT_NEAR(db(80.1), -3.265, 0.05);
    EXPECT_NEAR(db(3000.0), 0.0, 0.02);
    // The condenser's presence shelf: +4.2 dB at the top.
    const ov::MicChain condenser = ov::buildMicChain(2, 0.0, 0.0, kRate);
    EXPECT_NEAR(20.0 * std::log10(std::abs(ov::responseAt(condenser.biquads[1], 2.0 * std::numbers::pi * 20000.0 / kRate))),
                4.2, 0.1);
}

// The chain runs on a constant input until it has settled, then a chain with more roles is
// loaded. Each appearing role starts from its steady state, so the output moves once, to the
// level it settles at, and stays there; loaded into a chain that starts from silence the same
// roles ring. The largest distance from the settled level after the change is the step measured.
struct Change {
    double firstError;  // |first output after the change - settled level|
    double worstError;  // the largest such distance over 2000 samples
    double settled;
};

Change changeOnAConstant(ov::MicSlots& slots, const ov::MicChain& next, float input) {
    slots.load(next);
    std::vector<float> y(48000);
    for (float& v : y) v = slots.process(input);
    Change c{std::fabs(y[0] - y.back()), 0.0, y.back()};
    for (size_t i = 0; i < 2000; ++i) c.worstError = std::max(c.worstError, static_cast<double>(std::fabs(y[i] - y.back())));
    return c;
}

TEST(MicChain, ARoleThatAppearsStartsFromItsSteadyState) {
    constexpr float kInput = 0.3f;
    struct Row {
        const char* name;
        int32_t mic;
        double pos;
    };
    // From the proximity shelf alone (STOCK at the cap, halfway out) to: the off-axis low-pass
    // and level; the DYNAMIC's high-pass, cut and lift with them (its high-pass settles at 0).
    const Row rows[] = {{"stock to cap edge", 0, 1.0}, {"stock to dynamic at the cone", 1, 2.0}};
    for (const Row& r : rows) {
        ov::MicSlots running;
        running.load(ov::buildMicChain(0, 0.0, 0.5, kRate));
        float before = 0.0f;
        for (int32_t i = 0; i < 48000; ++i) before = running.process(kInput);
        const ov::MicChain next = ov::buildMicChain(r.mic, r.pos, 0.5, kRate);
        const Change warm = changeOnAConstant(running, next, kInput);
        ov::MicSlots silent;
        const Change cold = changeOnAConstant(silent, next, kInput);
        EXPECT_LT(warm.worstError, 1e-4) << r.name;
        EXPECT_GT(cold.worstError, 0.05) << r.name;
        EXPECT_TRUE(running.roleActive(ov::kMicOffAxisRole)) << r.name;
        EXPECT_NEAR(warm.settled, cold.settled, 1e-4) << r.name;
        if (r.mic == 0) {
            // The low-pass passes DC: the level steps by the position's -0.5 dB alone.
            EXPECT_NEAR(warm.settled / before, std::pow(10.0, -0.5 / 20.0), 2e-4);
        }
    }
    ov::MicSlots slots;
    slots.load(ov::buildMicChain(1, 1.0, 0.5, kRate));
    slots.load(ov::buildMicChain(0, 0.0, 0.0, kRate));  // back to the identity: nothing runs
    EXPECT_FALSE(slots.active());
}

TEST(MicChain, TheCabinetRebuildsItsMicrophoneOnlyWhenASettingMoved) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    EXPECT_FALSE(cab->micActive());  // STOCK at the cap, close: the stage is skipped
    const int32_t builds = cab->micBuilds();
    for (int32_t i = 0; i < 5; ++i) cab->setSettings(s);  // the pull re-sends the same values
    EXPECT_EQ(cab->micBuilds(), builds);
    struct Step {
        int32_t mic;
        float pos, dist;
        bool rebuilt, active;
    };
    const Step steps[] = {
        {1, 0.0f, 0.0f, true, true},  {1, 0.0f, 0.0f, false, true}, {1, 2.0f, 0.0f, true, true},
        {1, 2.0f, 0.5f, true, true},  {0, 0.0f, 0.0f, true, false}, {0, -3.0f, 0.0f, false, false},
        {0, NAN, 0.0f, false, false}, {7, 0.0f, 0.0f, true, true},  {3, 0.0f, 0.0f, false, true},
    };
    for (const Step& st : steps) {
        const int32_t was = cab->micBuilds();
        s.mic = st.mic;
        s.micPos = st.pos;
        s.micDist = st.dist;
        cab->setSettings(s);
        EXPECT_EQ(cab->micBuilds() != was, st.rebuilt) << st.mic << " " << st.pos << " " << st.dist;
        EXPECT_EQ(cab->micActive(), st.active) << st.mic << " " << st.pos << " " << st.dist;
    }
}

}  // namespace

}  // namespace mic_chain_test

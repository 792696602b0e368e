// The effects chain's frame: the five entries side by side, idle detection, the master fade and
// the bypass path, two-bus routing of the slots and meter taps, the telemetry exchange, the
// output gain, and robustness. The effects themselves are still pass-through here, so the tests
// read the frame through its meter taps, the reverb slot's wet meter and the idle state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fx/fx_chain.h"
#include "fx_bench.h"
#include "tape_settings_fixture.h"

namespace fx_chain_test {

namespace {

using ov::FxChain;
using ov::FxMeters;
using ov::FxTelemetrySnapshot;

constexpr double kRate = 48000.0;
constexpr int32_t kHold = 96000;  // lround(2 x 48000)

struct Input {
    float aL, aR, bL, bR;
};
struct Frame {
    float l, r;
};

struct Entry {
    const char* name;
    std::function<Frame(FxChain&, const Input&)> run;
    bool stereoOut;            // the width stage runs
    uint32_t stereoBoundaries;  // boundaries tapped as a pair, with default order and bus A
    bool readsRight;           // the A right input counts
    bool readsBusB;            // bus B counts
};

const uint32_t kAllBoundaries = (1u << 12) - 1u;
// The default order's first stereo slot (position 7) still receives a mono signal; the pair
// exists from its output, boundary 8, on.
const uint32_t kAfterFirstStereo = kAllBoundaries & ~((1u << 8) - 1u);

const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = {
        {"processMono", [](FxChain& c, const Input& in) {
             const float y = c.processMono(in.aL);
             return Frame{y, y};
         }, false, 0u, false, false},
        {"processMonoDualBus", [](FxChain& c, const Input& in) {
             const float y = c.processMonoDualBus(in.aL, in.bL);
             return Frame{y, y};
         }, false, 0u, false, true},
        {"processMonoToStereo", [](FxChain& c, const Input& in) {
             Frame f{};
             c.processMonoToStereo(in.aL, &f.l, &f.r);
             return f;
         }, true, kAfterFirstStereo, false, false},
        {"processStereo", [](FxChain& c, const Input& in) {
             Frame f{};
             c.processStereo(in.aL, in.aR, &f.l, &f.r);
             return f;
         }, true, kAllBoundaries, true, false},
        {"processStereoDualBus", [](FxChain& c, const Input& in) {
             Frame f{};
             c.processStereoDualBus(in.aL, in.aR, true, in.bL, in.bR, true, &f.l, &f.r);
             return f;
         }, true, kAllBoundaries, true, true},
    };
    return list;
}

std::unique_ptr<FxChain> makeChain(double rate = kRate) {
    auto chain = std::make_unique<FxChain>();
    chain->prepare(rate);
    return chain;
}

uint32_t stereoMarks(const FxMeters& m) {
    uint32_t mask = 0;
    for (int b = 0; b < FxMeters::kBoundaries; ++b)
        if (m.stereo[b]) mask |= 1u << b;
    return mask;
}

TEST(FxChain, PrepareDerivesFadeIdleHoldAndRampFromTheRate) {
    struct Row {
        double rate;
        int32_t tenMs;
        int32_t twoS;
    };
    for (const Row r : {Row{48000.0, 480, 96000}, Row{44100.0, 441, 88200}, Row{96000.0, 960, 192000},
                        Row{0.0, 480, 96000}, Row{-5.0, 480, 96000}}) {
        SCOPED_TRACE(r.rate);
        auto chain = makeChain(r.rate);
        EXPECT_EQ(chain->fade().length(), r.tenMs);
        EXPECT_EQ(chain->fade().position(), r.tenMs);
        EXPECT_EQ(chain->roomWidth().rampLength(), r.tenMs);
        EXPECT_EQ(chain->idleHold(), r.twoS);
        EXPECT_TRUE(chain->idle());
        EXPECT_FALSE(chain->silentInput());
    }
    // A chain prepared while switched off starts on its bypass path.
    FxChain off;
    off.setMasterOn(false);
    off.prepare(kRate);
    EXPECT_TRUE(off.fullyOff());
}

// The five entries differ in what they read, what they tap as a pair, whether the width stage
// runs and which inputs keep the chain awake.
TEST(FxChain, TheFiveEntriesDifferAsSpecified) {
    for (const Entry& e : entries()) {
        SCOPED_TRACE(e.name);
        auto chain = makeChain();
        chain->setCharacterWidth(1.0f);
        bool spread = false;
        for (int i = 0; i < 400; ++i) {
            const float s = 0.3f * std::sin(0.6f * i);  // about 4.6 kHz, inside the width band
            const Frame f = e.run(*chain, {s, s, 0.0f, 0.0f});
            spread = spread || f.l != f.r;
            ASSERT_NEAR(f.l + f.r, 2.0f * s, 1e-5f);
        }
        EXPECT_EQ(spread, e.stereoOut);
        EXPECT_EQ(stereoMarks(chain->meters()), e.stereoBoundaries);

        // Bus B reaches the output only through the dual-bus entries.
        chain->setCharacterWidth(0.0f);
        const Frame onlyB = e.run(*chain, {0.0f, 0.0f, 0.25f, 0.25f});
        EXPECT_EQ(std::fabs(onlyB.l) > 0.0f, e.readsBusB);

        // Idle after exactly the hold of silence, then a sample on each other input wakes it or not.
        chain->setSilentInput(true);
        e.run(*chain, {0.5f, 0.5f, 0.5f, 0.5f});
        for (int32_t i = 1; i < kHold; ++i) e.run(*chain, {0, 0, 0, 0});
        ASSERT_FALSE(chain->idle());
        e.run(*chain, {0, 0, 0, 0});
        ASSERT_TRUE(chain->idle());
        const uint64_t idleBefore = chain->idleSamples();
        const Frame asleep = e.run(*chain, {0, 0, 0, 0});
        EXPECT_EQ(chain->idleSamples(), idleBefore + 1);
        EXPECT_EQ(asleep.l, 0.0f);
        e.run(*chain, {0.0f, 0.25f, 0.0f, 0.0f});
        EXPECT_EQ(!chain->idle(), e.readsRight);
        chain->setSilentInput(true);
        if (!chain->idle()) {  // fall asleep again to try bus B
            for (int32_t i = 0; i < kHold; ++i) e.run(*chain, {0, 0, 0, 0});
            ASSERT_TRUE(chain->idle());
        }
        e.run(*chain, {0.0f, 0.0f, 0.25f, 0.25f});
        EXPECT_EQ(!chain->idle(), e.readsBusB);
    }
}

TEST(FxChain, FirstSoundAfterIdleIsProcessedAtOnceWithoutAFade) {
    auto chain = makeChain();
    chain->setOutputGain(0.5f);
    chain->setSilentInput(true);
    ASSERT_TRUE(chain->idle());
    EXPECT_EQ(chain->processMono(0.0f), 0.0f);
    EXPECT_TRUE(chain->idle());
    EXPECT_EQ(chain->processMono(0.8f), 0.4f);
    EXPECT_FALSE(chain->idle());
    EXPECT_EQ(chain->fade().position(), chain->fade().length());
    // A block with a sounding voice clears the idle state before its first sample.
    for (int32_t i = 0; i < kHold; ++i) chain->processMono(0.0f);
    ASSERT_TRUE(chain->idle());
    chain->setSilentInput(false);
    EXPECT_FALSE(chain->idle());
    EXPECT_FALSE(chain->amp(0).silentInput());
    for (int32_t i = 0; i < 3 * kHold; ++i) chain->processMono(0.0f);
    EXPECT_FALSE(chain->idle());  // never asleep while a voice sounds
}

TEST(FxChain, RingingTailsKeepTheChainAwake) {
    struct Row {
        const char* name;
        std::function<void(FxChain&)> engage;
    };
    const Row rows[] = {
        // Dry only: the impulse leaves no repeat, so only the tail test holds the chain awake.
        {"tape delay on", [](FxChain& c) {
             ov::TapeSettings s = fxtest::tapeDefaults();
             s.mix = 0.0f;
             c.tape().setSettings(s);
         }},
        {"reverb on", [](FxChain& c) {
             c.plate().setOff(false);
             c.plate().setMix(0.0f);
         }},
        {"ensemble mode on", [](FxChain& c) {
             c.modulation().setOff(false);
             c.modulation().setMode(ov::Modulation::kEnsembleMode);
             c.ensemble().setOff(false);
             c.ensemble().setMix(0.0f);  // no wet: its noise floor and clock bleed would count as sound
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto chain = makeChain();
        row.engage(*chain);
        chain->setSilentInput(true);
        chain->processMono(0.5f);
        for (int32_t i = 0; i < 3 * kHold; ++i) chain->processMono(0.0f);
        EXPECT_FALSE(chain->idle());
        EXPECT_EQ(chain->silentRun(), kHold);  // the run waits at its goal
    }
    // The modulation slot engaged in any other mode only holds off sleep while it rings: the
    // chorus repeats the impulse once, 17.5 ms later, and the chain sleeps a hold after that.
    auto chain = makeChain();
    chain->modulation().setOff(false);
    chain->setSilentInput(true);
    chain->processMono(0.5f);
    for (int32_t i = 0; i < kHold; ++i) chain->processMono(0.0f);
    EXPECT_FALSE(chain->idle());
    for (int32_t i = 0; i < 2000; ++i) chain->processMono(0.0f);
    EXPECT_TRUE(chain->idle());
}

// A cabinet room at a steady amount lets the chain sleep once its tail is silent, and its drift
// keeps turning while the chain sleeps; a new amount wakes the chain, the room fades out, stops,
// and the chain sleeps again.
TEST(FxChain, TheCabinetRoomSleepsOnceSettledDriftsAsleepAndStopsAfterFading) {
    auto chain = makeChain();
    ov::CabSettings cab;
    cab.off = false;
    cab.air = 0.6f;
    ++cab.airChanges;
    chain->cab(0).setSettings(cab);
    chain->cab(1).setSettings(cab);
    chain->setSilentInput(true);
    float l = 0.0f, r = 0.0f;
    constexpr int32_t kTotal = 3 * kHold;  // a whole number of 32-sample drift blocks
    for (int32_t i = 0; i < kTotal; ++i) chain->processMonoToStereo(i < 2000 ? 0.3f * std::sin(0.05f * i) : 0.0f, &l, &r);
    ASSERT_TRUE(chain->idle());
    EXPECT_GT(chain->idleSamples(), kHold / 2);
    ASSERT_TRUE(chain->cab(0).roomRuns() && chain->cab(1).roomRuns());
    const double t = kTotal / kRate;  // every sample, awake or asleep, advanced the drift once
    EXPECT_NEAR(chain->cab(0).airRoom().driftOffset(0), 32.0 * std::sin(2.0 * std::numbers::pi * 0.09 * t), 2e-3);
    EXPECT_NEAR(chain->cab(1).airRoom().driftOffset(1), 32.0 * std::sin(2.0 * std::numbers::pi * (0.19 + 0.128455 * t)), 2e-3);

    cab.air = 0.0f;
    ++cab.airChanges;
    chain->cab(0).setSettings(cab);
    chain->cab(1).setSettings(cab);
    chain->processMonoToStereo(0.0f, &l, &r);
    EXPECT_FALSE(chain->idle());  // the fade runs
    for (int32_t i = 0; i < kHold + 4000; ++i) chain->processMonoToStereo(0.0f, &l, &r);
    EXPECT_FALSE(chain->cab(0).roomRuns() || chain->cab(1).roomRuns());
    EXPECT_TRUE(chain->idle());
}

// On two buses arriving mono, the cabinet turns the pair only when a stereo slot on its own bus
// comes first: otherwise the right cabinet never runs, and a size glide it was handed stays
// unfinished. The chain still sleeps then, and only a right cabinet that runs holds it awake.
TEST(FxChain, TheRightCabinetKeepsTheTwoBusChainAwakeOnlyWhereItRuns) {
    struct Row {
        const char* name;
        bool stereoBuses;
        bool modulationFirst;  // the Modulation slot placed before the cabinet
        bool modulationOnB;    // ... on the other bus than the cabinet
        bool rightRuns;
    };
    const Row rows[] = {
        {"mono buses", false, false, false, false},
        {"stereo buses", true, false, false, true},
        {"mono buses, a stereo slot first on the cabinet's bus", false, true, false, true},
        {"mono buses, a stereo slot first on the other bus", false, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto chain = makeChain();
        if (row.modulationFirst) {
            const float positions[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 1.5f};
            ASSERT_TRUE(chain->setSlotPositions(positions));
        }
        chain->setBusB(10, row.modulationOnB);
        ov::CabSettings cab;
        cab.off = false;
        cab.size = 0.56f;  // both cabinets take the pull's setting and glide towards it when they run
        chain->cab(0).setSettings(cab);
        chain->cab(1).setSettings(cab);
        chain->setSilentInput(true);
        const bool st = row.stereoBuses;
        float l = 0.0f, r = 0.0f;
        chain->processStereoDualBus(0.5f, 0.5f, st, 0.0f, 0.0f, st, &l, &r);
        for (int32_t i = 0; i < 2 * kHold && !chain->idle(); ++i)
            chain->processStereoDualBus(0.0f, 0.0f, st, 0.0f, 0.0f, st, &l, &r);
        ASSERT_TRUE(chain->idle());
        EXPECT_EQ(chain->cab(1).isBusy(), !row.rightRuns);
        EXPECT_TRUE(chain->silentRunSkippable(st ? FxChain::SleepingEntry::Stereo
                                                 : FxChain::SleepingEntry::MonoBusesToStereo));
        // A change only the right cabinet sees wakes the chain where that cabinet runs.
        cab.size = 0.8f;
        chain->cab(1).setSettings(cab);
        chain->processStereoDualBus(0.0f, 0.0f, st, 0.0f, 0.0f, st, &l, &r);
        EXPECT_EQ(chain->idle(), !row.rightRuns);
    }
}

TEST(FxChain, NonFiniteOutputNeverCountsAsSilentAndNeverLeaves) {
    auto chain = makeChain();
    chain->setSilentInput(true);
    chain->processMono(0.5f);
    for (int32_t i = 0; i < kHold - 10; ++i) chain->processMono(0.0f);
    EXPECT_EQ(chain->silentRun(), kHold - 10);
    EXPECT_EQ(chain->processMono(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(chain->silentRun(), 0);
}

TEST(FxChain, SwitchingOffFadesForOneFadeLengthThenFreezesTheSlots) {
    auto chain = makeChain();
    chain->plate().setOff(false);
    // At mix 0 the reverb slot's own bypass fade sits at 1 (it jumps there while just prepared,
    // and one frame ends that window); at mix 0.5 it then falls by 1/480 on every sample the slot
    // runs: a run counter (the wet meter's count is cleared every meter period).
    chain->plate().setMix(0.0f);
    chain->processMono(0.0f);
    chain->plate().setMix(0.5f);
    auto runs = [&] { return (1.0f - chain->plate().bypassFade()) * 480.0f; };
    chain->setMasterOn(false);
    for (int i = 0; i < 480; ++i) chain->processMono(0.3f);
    // The reverb slot ran on the first 479 samples of the fade; the 480th took the bypass path.
    EXPECT_NEAR(runs(), 479.0f, 0.1f);
    EXPECT_TRUE(chain->fullyOff());
    for (int i = 0; i < 2000; ++i) chain->processMono(0.3f);
    EXPECT_NEAR(runs(), 479.0f, 0.1f);

    chain->setMasterOn(true);
    chain->processMono(0.3f);
    EXPECT_NEAR(runs(), 480.0f, 0.1f);  // resumes with the rising fade
}

TEST(FxChain, BypassedChainIsTheCharacterStageTimesTheOutputGainOnEveryTap) {
    for (const Entry& e : entries()) {
        SCOPED_TRACE(e.name);
        auto chain = makeChain();
        chain->setCharacterWarmth(0.6f);
        chain->setOutputGain(0.5f);
        chain->setMasterOn(false);
        for (int i = 0; i < 480; ++i) e.run(*chain, {0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(chain->fullyOff());
        chain->meters().reset();

        ov::CharacterStage reference;
        reference.setWarmth(0.6f);
        reference.prepare(kRate);
        float peak = 0.0f;
        for (int i = 0; i < 300; ++i) {
            const float x = 0.4f * std::sin(0.01f * i);
            const Frame f = e.run(*chain, {x, x, 0.0f, 0.0f});
            const float y = reference.processMono(x);
            ASSERT_EQ(f.l, y * 0.5f) << i;
            peak = std::max(peak, std::fabs(y));
        }
        for (int b = 0; b < FxMeters::kBoundaries; ++b) EXPECT_EQ(chain->meters().peak[b][0], peak) << b;
    }
}

TEST(FxChain, EachSlotRunsAndTapsOnTheBusItsFlagNames) {
    auto chain = makeChain();
    const int32_t onB[] = {2, 8, 10};  // Cab, Tape, Modulation
    for (int32_t t : onB) chain->setBusB(t, true);
    chain->setBusB(7, true);  // the retired ensemble position has no bus: ignored
    EXPECT_FALSE(chain->busB(7));
    EXPECT_TRUE(chain->anyBusB());
    const int32_t* order = chain->slotOrder().order;

    EXPECT_EQ(chain->processMonoDualBus(0.5f, 0.25f), 0.75f);
    const FxMeters& m = chain->meters();
    for (int i = 0; i < 11; ++i) EXPECT_EQ(m.peak[i][0], chain->busB(order[i]) ? 0.25f : 0.5f) << i;
    EXPECT_EQ(m.peak[11][0], 0.75f);

    // Two mono buses into a stereo output: each turns stereo at its own first stereo slot
    // (bus B at the Modulation, position 7; bus A at the ensemble position, 8).
    chain->meters().reset();
    float l = 0.0f, r = 0.0f;
    chain->processStereoDualBus(0.5f, 0.5f, false, 0.25f, 0.25f, false, &l, &r);
    EXPECT_EQ(l, 0.75f);
    EXPECT_EQ(r, 0.75f);
    EXPECT_EQ(stereoMarks(chain->meters()), (1u << 9) | (1u << 10) | (1u << 11));
    EXPECT_EQ(m.peak[7][0], 0.25f);
    EXPECT_EQ(m.peak[8][0], 0.5f);

    // With every slot on bus A, bus B passes only its character stage.
    auto plain = makeChain();
    plain->setCharacterAir(1.0f);
    ov::CharacterStage reference;
    reference.setAir(1.0f);
    reference.prepare(kRate);
    for (int i = 0; i < 500; ++i) {
        const float b = 0.3f * std::sin(0.9f * i);
        ASSERT_EQ(plain->processMonoDualBus(0.0f, b), 0.0f + reference.processMono(b)) << i;
    }
}

// 1000 samples through `tried` and `walked` alike, `tried` taking every runStride-th block of 64
// as a run (beginRun .. endRun) and `walked` call by call: the same output at every sample and
// the same meters at the end.
void expectAsWalked(const Entry& e, FxChain& tried, FxChain& walked, int32_t runStride) {
    for (int i = 0; i < 1000; ++i) {
        const Input in{0.4f * std::sin(0.01f * i), 0.3f * std::cos(0.013f * i), 0.2f * std::sin(0.02f * i),
                       -0.1f * std::sin(0.03f * i)};
        const bool inRun = (i / 64) % runStride == runStride - 1;
        if (inRun && i % 64 == 0) tried.beginRun();
        const Frame a = e.run(tried, in);
        if (inRun && i % 64 == 63) tried.endRun();
        const Frame b = e.run(walked, in);
        ASSERT_EQ(a.l, b.l) << i;
        ASSERT_EQ(a.r, b.r) << i;
    }
    const FxMeters& m = tried.meters();
    const FxMeters& w = walked.meters();
    EXPECT_EQ(stereoMarks(m), stereoMarks(w));
    for (int b = 0; b < FxMeters::kBoundaries; ++b)
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(m.peak[b][ch], w.peak[b][ch]) << b;
            EXPECT_EQ(m.sumSquares[b][ch], w.sumSquares[b][ch]) << b;
        }
    // The scope cells bit for bit (a run's taps are queued and folded a column at a time).
    EXPECT_EQ(std::memcmp(m.scopeMin, w.scopeMin, sizeof m.scopeMin), 0);
    EXPECT_EQ(std::memcmp(m.scopeMax, w.scopeMax, sizeof m.scopeMax), 0);
}

// With every slot off the walk skips the dispatch; it must tap and turn stereo exactly where the
// full walk does. An equaliser switched on at 0 dB passes its input unchanged but takes the full
// walk: the two chains must agree on the output and on every boundary's meters. The all-off
// chain runs half its samples call by call and half in runs (the render loop's way), and
// switching a slot on between runs is heard in the next.
TEST(FxChain, AnAllOffChainTapsAsTheFullWalkDoes) {
    const float positions[11] = {10, 2, 3, 4, 5, 0, 6, 8, 9, 1, 7};  // stomp last, reverb second
    for (const Entry& e : entries()) {
        SCOPED_TRACE(e.name);
        auto off = makeChain();
        auto walked = makeChain();
        for (FxChain* c : {off.get(), walked.get()}) ASSERT_TRUE(c->setSlotPositions(positions));
        walked->eq(0).setOff(false);
        walked->eq(1).setOff(false);
        expectAsWalked(e, *off, *walked, 2);
        // A run after a slot is switched on takes the full walk: the equaliser's gain is heard.
        off->eq(0).setOff(false);
        off->eq(1).setOff(false);
        off->eq(0).setLow(200.0f, 12.0f);
        walked->eq(0).setLow(200.0f, 12.0f);
        off->beginRun();
        for (int i = 0; i < 64; ++i) {
            const Input in{0.3f, 0.3f, 0.3f, 0.3f};
            const Frame a = e.run(*off, in);
            const Frame b = e.run(*walked, in);
            ASSERT_EQ(a.l, b.l) << i;
        }
        off->endRun();
    }
}

// In a run, each stretch of switched-off slots between working ones is tapped at once; outside a
// run every position is walked. A chain rendered in runs must match one rendered call by call,
// output and every boundary's meters, with the stretches starting, ending and turning the signal
// stereo in different places.
TEST(FxChain, ARunSkipsTheOffSlotsBetweenWorkingOnesAsTheFullWalkDoes) {
    struct Setup {
        const char* name;
        bool reorder;  // stomp last, reverb second
        std::function<void(FxChain&)> switchOn;
    };
    const float positions[11] = {10, 2, 3, 4, 5, 0, 6, 8, 9, 1, 7};
    const Setup setups[] = {
        {"tape only, reordered", true, [](FxChain& c) { c.tape().setOff(false); }},
        {"eq and reverb", false, [](FxChain& c) {
             c.eq(0).setOff(false);
             c.eq(1).setOff(false);
             c.eq(0).setLow(200.0f, 6.0f);
             c.plate().setOff(false);
         }},
        {"stomp and tape, reordered", true, [](FxChain& c) {
             c.stomp(0).setOff(false);
             c.stomp(1).setOff(false);
             c.tape().setOff(false);
         }},
    };
    for (const Setup& setup : setups) {
        for (const Entry& e : entries()) {
            SCOPED_TRACE(std::string(setup.name) + ", " + e.name);
            auto inRuns = makeChain();
            auto walked = makeChain();
            for (FxChain* c : {inRuns.get(), walked.get()}) {
                if (setup.reorder) {
                    ASSERT_TRUE(c->setSlotPositions(positions));
                }
                setup.switchOn(*c);
            }
            expectAsWalked(e, *inRuns, *walked, 1);
        }
    }
}

// Two buses arriving mono turn into pairs each at its own first stereo-family slot, so along the
// order pair taps and mono taps alternate: the reverb second on bus A, the equaliser and the
// modulation slot on bus B after it, whose inputs stay mono. The meters fold a run's queued taps
// four boundaries at a time, the right cells only where a boundary of the four was tapped as a
// pair: a chain rendered in runs must match one rendered call by call, meters included.
TEST(FxChain, TwoBusesTurningStereoApartTapInRunsAsWalked) {
    const float positions[11] = {10, 2, 3, 4, 5, 0, 6, 8, 9, 1, 7};  // stomp last, reverb second
    const Entry monoBuses{"processStereoDualBus, buses arriving mono",
                          [](FxChain& c, const Input& in) {
                              Frame f{};
                              c.processStereoDualBus(in.aL, in.aL, false, in.bL, in.bL, false, &f.l, &f.r);
                              return f;
                          },
                          true, 0u, false, true};
    auto inRuns = makeChain();
    auto walked = makeChain();
    for (FxChain* c : {inRuns.get(), walked.get()}) {
        ASSERT_TRUE(c->setSlotPositions(positions));
        c->setBusB(ov::slotIndex(ov::FxSlotType::Eq), true);
        c->setBusB(ov::slotIndex(ov::FxSlotType::Modulation), true);
        c->plate().setOff(false);
        c->eq(0).setOff(false);
        c->eq(1).setOff(false);
        c->eq(0).setLow(200.0f, 6.0f);
    }
    expectAsWalked(monoBuses, *inRuns, *walked, 1);
    // Mono: both inputs of bus A's reverb, bus B's equaliser (5) and modulation slot (7).
    const uint32_t mono = (1u << 0) | (1u << 1) | (1u << 5) | (1u << 7);
    EXPECT_EQ(stereoMarks(inRuns->meters()), kAllBoundaries & ~mono);
}

// The render loop lets the chain run ahead over a chunk's coming inputs (the character stage,
// then each position over the whole run before the next; for the stereo entry only the stomp box
// and the amplifier at the front where a cabinet room would turn the signal into the pair): a
// chain rendered that way, in chunks of many sizes (one sample among them) with the meter period
// closing inside them, the fade switched off and on between chunks, and a long silence the chain
// falls asleep in (where no tail keeps it awake) and wakes from, must match one rendered call by
// call, sample for sample and meter for meter. The run must have taken most samples, or the
// comparison proves nothing.
TEST(FxChain, ARunAheadOverTheSlotsMatchesTheWalk) {
    struct Setup {
        const char* name;
        bool reorder;
        float positions[11];  // by slot type
        std::function<void(FxChain&)> switchOn;
        bool sleeps;
    };
    auto stompAmpCab = [](bool ampOn) {
        return [ampOn](FxChain& c) {
            for (int ch = 0; ch < 2; ++ch) {
                c.stomp(ch).setOff(false);
                c.amp(ch).setOff(!ampOn);
                c.cab(ch).setOff(false);
            }
        };
    };
    auto six = [stompAmpCab](FxChain& c) {
        stompAmpCab(true)(c);
        c.modulation().setMode(ov::Modulation::kEnsembleMode);
        c.ensemble().setOff(false);
        c.tape().setOff(false);
        c.plate().setOff(false);
    };
    auto room = [stompAmpCab](FxChain& c) {
        stompAmpCab(false)(c);
        ov::CabSettings cab;
        cab.off = false;
        cab.air = 0.6f;
        ++cab.airChanges;
        c.cab(0).setSettings(cab);
        c.cab(1).setSettings(cab);
    };
    const Setup setups[] = {
        {"shipped order: off wah, stomp, amp, cab", false, {}, stompAmpCab(true), true},
        {"amp first, stomp second", true, {1, 0, 3, 4, 5, 2, 6, 8, 9, 10, 7}, stompAmpCab(true), true},
        {"stomp alone ahead of an off amp", false, {}, stompAmpCab(false), true},
        {"six: stomp, amp, cab, ensemble, tape, reverb", false, {}, six, false},
        {"six, reverb and tape ahead of the stomp box, the cabinet last", true, {3, 4, 10, 5, 6, 2, 7, 8, 1, 0, 9}, six,
         false},
        {"stomp box and a cabinet whose room runs", false, {}, room, true},
    };
    constexpr double kLowRate = 8000.0;  // a short idle hold (16000 samples)
    const int32_t chunks[] = {256, 1, 37, 200, 2, 128, 255};
    for (const Setup& setup : setups) {
        for (const Entry& e : entries()) {
            const bool mono = e.name == std::string("processMono");
            if (!mono && e.name != std::string("processMonoToStereo")) continue;
            SCOPED_TRACE(std::string(setup.name) + ", " + e.name);
            auto ahead = makeChain(kLowRate);
            auto walked = makeChain(kLowRate);
            for (FxChain* c : {ahead.get(), walked.get()}) {
                if (setup.reorder) {
                    ASSERT_TRUE(c->setSlotPositions(setup.positions));
                }
                setup.switchOn(*c);
            }
            int32_t takenAhead = 0;
            int32_t at = 0;
            for (int32_t k = 0; at < 31000; ++k) {
                const int32_t n = chunks[k % 7];
                // Silence from 2000 to 28100: the chain falls asleep (no voices; the tails take
                // some 23000 samples to reach it at this rate) and wakes inside a chunk.
                const bool quiet = at >= 2000 && at < 28100;
                const bool fadeOff = at >= 1500 && at < 1800;
                for (FxChain* c : {ahead.get(), walked.get()}) {
                    c->setSilentInput(quiet);
                    c->setMasterOn(!fadeOff);
                }
                float x[256];
                for (int32_t i = 0; i < n; ++i)
                    x[i] = quiet && at + i < 28100 ? 0.0f : 0.5f * std::sin(0.07f * static_cast<float>(at + i)) *
                                              (1.0f + std::sin(0.001f * static_cast<float>(at + i)));
                ahead->beginRun();
                walked->beginRun();
                for (int32_t i = 0, end = 0; i < n; ++i) {
                    if (i >= end) {
                        const int32_t m = ahead->runFront(x + i, n - i, mono);
                        takenAhead += m;
                        end = i + m;
                    }
                    const Input in{x[i], x[i], 0.0f, 0.0f};
                    const Frame a = e.run(*ahead, in);
                    const Frame b = e.run(*walked, in);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << at + i;
                }
                ahead->endRun();
                walked->endRun();
                at += n;
            }
            EXPECT_EQ(walked->idleSamples() > 0, setup.sleeps);
            EXPECT_EQ(ahead->idleSamples(), walked->idleSamples());
            EXPECT_GT(takenAhead, 31000 / 4);
            const FxMeters& m = ahead->meters();
            const FxMeters& w = walked->meters();
            EXPECT_EQ(m.generation, w.generation);
            EXPECT_EQ(std::memcmp(m.peak, w.peak, sizeof m.peak), 0);
            EXPECT_EQ(std::memcmp(m.sumSquares, w.sumSquares, sizeof m.sumSquares), 0);
            EXPECT_EQ(std::memcmp(m.hold, w.hold, sizeof m.hold), 0);
            EXPECT_EQ(std::memcmp(m.scopeMin, w.scopeMin, sizeof m.scopeMin), 0);
            EXPECT_EQ(std::memcmp(m.scopeMax, w.scopeMax, sizeof m.scopeMax), 0);
            FxTelemetrySnapshot sa;
            FxTelemetrySnapshot sw;
            ahead->meters().readLatest(sa);
            walked->meters().readLatest(sw);
            EXPECT_EQ(sa.generation, sw.generation);
            EXPECT_EQ(sa.headIn, sw.headIn);
            EXPECT_EQ(sa.headOut, sw.headOut);
            for (int t = 0; t < 11; ++t) {
                const ov::FxSlotTelemetry& ta = sa.slots[t];
                const ov::FxSlotTelemetry& tw = sw.slots[t];
                EXPECT_EQ(std::memcmp(ta.aux, tw.aux, sizeof ta.aux), 0) << t;
                EXPECT_EQ(std::memcmp(ta.outRms, tw.outRms, sizeof ta.outRms), 0) << t;
                EXPECT_EQ(std::memcmp(ta.outPeak, tw.outPeak, sizeof ta.outPeak), 0) << t;
            }
        }
    }
}

TEST(FxChain, TelemetryPublishesOncePerMeterPeriod) {
    auto chain = makeChain();
    FxTelemetrySnapshot s;
    chain->meters().readLatest(s);
    EXPECT_EQ(s.generation, 0u);
    EXPECT_EQ(s.window, 800);
    EXPECT_EQ(s.sampleRate, 48000.0f);
    EXPECT_EQ(s.sleeping, 1);
    const int32_t shipped[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 7};  // position by slot type
    for (int t = 0; t < 11; ++t) EXPECT_EQ(s.slots[t].position, shipped[t]) << t;

    const float positions[11] = {10, 2, 3, 4, 5, 0, 6, 8, 9, 1, 7};  // stomp last, reverb second
    ASSERT_TRUE(chain->setSlotPositions(positions));
    chain->tape().setOff(false);
    for (int i = 0; i < 799; ++i) chain->processMono(0.1f);
    chain->meters().readLatest(s);
    EXPECT_EQ(s.generation, 0u);
    chain->processMono(0.1f);
    chain->meters().readLatest(s);
    EXPECT_EQ(s.generation, 1u);
    EXPECT_EQ(s.sleeping, 0);
    EXPECT_EQ(s.slots[0].position, 10);
    EXPECT_EQ(s.slots[9].position, 1);
    for (int t = 0; t < 11; ++t) EXPECT_EQ(s.slots[t].bypassed, t == 8 ? 0 : 1) << t;

    // Switched off, every slot reads bypassed; a period spent asleep publishes a sleeping record.
    chain->tape().setOff(true);
    chain->setMasterOn(false);
    for (int i = 0; i < 800; ++i) chain->processMono(0.1f);
    chain->meters().readLatest(s);
    for (int t = 0; t < 11; ++t) EXPECT_EQ(s.slots[t].bypassed, 1);
    chain->setMasterOn(true);
    chain->setSilentInput(true);
    for (int32_t i = 0; i < kHold + 1600; ++i) chain->processMono(0.0f);
    ASSERT_TRUE(chain->idle());
    chain->meters().readLatest(s);
    EXPECT_EQ(s.sleeping, 1);
    EXPECT_GT(s.generation, 100u);
}

TEST(FxChain, OutputGainClampsToZeroToFourAndIgnoresNaN) {
    auto chain = makeChain();
    struct Row {
        float set;
        float gain;
    };
    for (const Row r : {Row{2.0f, 2.0f}, Row{9.0f, 4.0f}, Row{std::nanf(""), 4.0f}, Row{-1.0f, 0.0f},
                        Row{0.25f, 0.25f}}) {
        chain->setOutputGain(r.set);
        EXPECT_EQ(chain->outputGain(), r.gain);
        EXPECT_EQ(chain->processMono(0.5f), 0.5f * r.gain);
    }
}

TEST(FxChain, EveryEntrySurvivesSilenceFullScaleNaNBurstsAndRateChanges) {
    for (const Entry& e : entries()) {
        SCOPED_TRACE(e.name);
        auto chain = makeChain();
        chain->setCharacterAir(1.0f);
        chain->setCharacterWarmth(1.0f);
        chain->setCharacterWidth(1.0f);
        chain->setBusB(3, true);
        std::vector<float> out;
        auto feed = [&](float v) {
            const Frame f = e.run(*chain, {v, v, v, v});
            out.push_back(f.l);
            out.push_back(f.r);
        };
        for (int i = 0; i < 1000; ++i) feed(0.0f);
        for (float v : out) ASSERT_EQ(v, 0.0f);
        for (int i = 0; i < 2000; ++i) feed(i % 40 < 20 ? 1.0f : -1.0f);
        for (int i = 0; i < 64; ++i) feed(std::numeric_limits<float>::quiet_NaN());
        for (int i = 0; i < 64; ++i) feed(-std::numeric_limits<float>::infinity());
        for (double rate : {96000.0, 22050.0, 48000.0}) {
            chain->prepare(rate);
            for (int i = 0; i < 2000; ++i) feed(0.5f * std::sin(0.05f * i));
        }
        EXPECT_TRUE(fxbench::allFinite(out));
        EXPECT_GT(fxbench::rms(out, out.size() - 2000, 2000), 0.05);
    }
}

}  // namespace

}  // namespace fx_chain_test

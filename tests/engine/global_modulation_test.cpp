// Global modulation: routes into the effects' settings are reduced to one value per block (the
// sources' mean over the sounding voices) and move each setting around its registry base by its
// law and clamp, restoring the base once when the modulation returns to 0 and at once after any
// route change. Checked on the destination table, on the engine's application with hand-made
// accumulators, and end to end through the ov_ API (output level, stereo width, mod frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

#include "engine/global_destinations.h"
#include "support/allocation_counter.h"
#include "support/engine_rig.h"
#include "voice/mod_snapshot.h"
#include "voice/voice.h"

namespace global_modulation_test {

namespace {

using ovtest::kBlock;
using ovtest::Rig;
using Accumulator = std::array<float, ov::kModDestinationCount>;
// Serves two roles: as -kInf and kInf it makes a bound in kRowCases that std::clamp can't reach,
// so the plain law value is expected, and it is the infinite modulation fed in by the non-finite
// test.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The destinations whose modulation is a ratio in octaves: times, frequencies and drives.
const std::set<int> kRatioDestinations = {42,  46,  76,  78,  81,  98,  99,  105, 112, 113, 122,
                                          123, 131, 132, 133, 134, 135, 138, 142, 147, 148, 150};

// The value a destination should take before any clamp. Additive ones give base + m; ratio ones
// give base x 2^m, so a base of 3 with m = 1 gives 6, and 7.5 with m = -3 gives 0.9375. The power
// is taken in double and narrowed to float before the product. Callers compare with EXPECT_EQ, so
// this order of rounding is part of the expected result.
float lawValue(int destination, float base, float m) {
    if (kRatioDestinations.count(destination) == 0) return base + m;
    return base * static_cast<float>(std::exp2(static_cast<double>(m)));
}

// Renders for the side effects and throws the sound away: each block overwrites the same buffer.
// Most tests need one such block before they modulate, because that is when the pull fills the
// settings from the registry. A base set with rig.set() has to come before it.
void renderMono(Rig& rig, int32_t blocks = 1) {
    std::vector<float> out(kBlock);
    for (int32_t b = 0; b < blocks; ++b) ov_render_io(rig.api(), nullptr, out.data(), kBlock);
}

// Hands the engine a finished accumulator directly, without voices, sources or routes. One call
// stands for one block's application, so a test can play notes on none of its voices and still see
// settings move.
void modulate(Rig& rig, const Accumulator& acc) { rig.engine().applyGlobalDestinations(acc.data()); }

// One modulated destination, zeros elsewhere. The zeros matter as much as the value: a destination
// left modulated by an earlier call sees 0 here and goes back to its base.
Accumulator only(int destination, float m) {
    Accumulator acc{};
    acc[static_cast<size_t>(destination)] = m;
    return acc;
}

// Returns a reference to the engine's own record, so a reference kept by a test shows later
// modulation as it happens. A test that needs the earlier values has to copy the struct.
const ov::FxPullSettings& fx(ov::Engine& e) { return e.fxSettings(); }
// The effects themselves. Reading through here shows what a stage was handed, where fx() shows the
// record it was handed from; the two can differ when the stage clamps further.
ov::FxChain& chain(ov::Engine& e) { return e.synth().fx(); }
// The right-hand instances: they hold their records only when both channels were written and
// handed over.
const ov::StompSettings& stompR(ov::Engine& e) { return chain(e).stomp(1).settings(); }
const ov::AmpSettings& ampR(ov::Engine& e) { return chain(e).amp(1).settings(); }
const ov::CabSettings& cabR(ov::Engine& e) { return chain(e).cab(1).settings(); }

// Checks the three lists together: ordinary rows, the EQ group and the retired destinations must
// cover the global set without gaps or overlaps.
TEST(GlobalDestinationTable, RowsEqGroupAndRetiredOnesAreTheGlobalSetOnceEach) {
    // A multiset, so that a destination listed twice, in one table or across two, is counted as 2
    // and fails below. A plain set would hide the duplicate.
    std::multiset<int> seen;
    for (const ov::GlobalDestinationRow& row : ov::kGlobalDestinationRows) {
        seen.insert(row.destination);
        EXPECT_NE(row.store, nullptr) << row.destination;
        EXPECT_NE(row.base, nullptr) << row.destination;
        // A clamp with its low bound above its high one is undefined for std::clamp, so the order
        // of the bounds is checked on the table itself. Equal bounds would pass.
        EXPECT_LE(row.lo, row.hi) << row.destination;
        EXPECT_EQ(row.law == ov::GlobalLaw::Ratio, kRatioDestinations.count(row.destination) == 1) << row.destination;
    }
    for (const ov::EqGroupRow& row : ov::kEqGroupRows) {
        seen.insert(row.destination);
        EXPECT_EQ(row.law == ov::GlobalLaw::Ratio, kRatioDestinations.count(row.destination) == 1) << row.destination;
    }
    for (uint16_t d : ov::kInertGlobalDestinations) seen.insert(d);

    // The total catches what the loop below can't: an entry whose number lies outside 0 to
    // kModDestinationCount - 1 is not visited there, yet it still adds to the size. The loop then
    // checks both directions, that global destinations occur once and the others not at all.
    EXPECT_EQ(seen.size(), 110u);
    for (int d = 0; d < ov::kModDestinationCount; ++d)
        EXPECT_EQ(seen.count(d), ov::isGlobalDestination(d) ? 1u : 0u) << "destination " << d;

    // Application order: the character stages, then the EQ group, then the stomp's input.
    EXPECT_EQ(ov::kGlobalDestinationRows[0].destination, ov::kDestStompDrive);
    // kRowsBeforeEqGroup is an index into the one row array: the rows below it are applied before
    // the EQ group and the rows from it onwards after. A row inserted in the first part needs the
    // constant moved with it, or the two lines here see the wrong neighbours.
    EXPECT_EQ(ov::kGlobalDestinationRows[ov::kRowsBeforeEqGroup - 1].destination, ov::kDestToneWidth);
    EXPECT_EQ(ov::kGlobalDestinationRows[ov::kRowsBeforeEqGroup].destination, ov::kDestStompInput);
}

// Every row outside the reverb engine's and the EQ's: the base parameter, the clamp (open where
// the effect's own setter clamps) and the setting it moves. Each is driven far past both ends of
// its clamp and then back to 0, which must give back exactly the value the pull wrote.
struct RowCase {
    // The plain destination number. Since the cases don't use the named constants, renumbering a
    // destination makes its row read a setting that no longer moves, which fails the test.
    int destination;
    const char* baseParam;
    float lo, hi;
    float (*read)(ov::Engine&);
};

// The readers are lambdas without captures, so they convert to the plain function pointer in
// RowCase. The stomp, amp, cab and character readers look at instance 1, which covers the
// hand-over to the right channel as well as the law. For rows with infinite bounds the record is
// expected to hold the raw sum, even where the effect clamps it later.
const RowCase kRowCases[] = {
    {42, "stomp_drive", 0.02f, 100.0f, [](ov::Engine& e) { return stompR(e).drive; }},
    {43, "stomp_mix", 0.0f, 1.0f, [](ov::Engine& e) { return stompR(e).mix; }},
    {44, "amp_drive", 0.0f, 1.0f, [](ov::Engine& e) { return ampR(e).drive; }},
    {45, "amp_level", 0.0f, 8.0f, [](ov::Engine& e) { return ampR(e).level; }},
    {46, "cab_size", 0.25f, 4.0f, [](ov::Engine& e) { return cabR(e).size; }},
    {47, "comp_mix", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).comp.mix; }},
    {51, "tape_time", 20.0f, 1500.0f, [](ov::Engine& e) { return fx(e).tape.timeMs; }},
    {52, "tape_feedback", 0.0f, 0.92f, [](ov::Engine& e) { return fx(e).tape.feedback; }},
    {53, "tape_mix", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).tape.mix; }},
    {54, "plate_decay", 0.15f, 10.0f, [](ov::Engine& e) { return fx(e).plate.decay; }},
    {55, "plate_size", 0.75f, 1.5f, [](ov::Engine& e) { return fx(e).plate.size; }},
    {56, "plate_mix", -kInf, kInf, [](ov::Engine& e) { return fx(e).plate.mix; }},
    {57, "fx_out", 0.0f, 4.0f, [](ov::Engine& e) { return chain(e).outputGain(); }},
    {58, "wah_pedal", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).wah.pedal; }},
    {59, "wah_sens", -1.0f, 1.0f, [](ov::Engine& e) { return fx(e).wah.sens; }},
    {209, "wah_input", -24.0f, 24.0f, [](ov::Engine& e) { return fx(e).wah.inputDb; }},
    {210, "tape_duck", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).tape.duck; }},
    {211, "tape_diffusion", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).tape.diffusion; }},
    {191, "character_air", 0.0f, 1.0f, [](ov::Engine& e) { return chain(e).characterStage(1).air(); }},
    {192, "character_warmth", 0.0f, 1.0f, [](ov::Engine& e) { return chain(e).characterStage(1).warmth(); }},
    {193, "character_width", 0.0f, 1.0f, [](ov::Engine& e) { return chain(e).characterStage(1).width(); }},
    {83, "stomp_input", -96.0f, 24.0f, [](ov::Engine& e) { return stompR(e).inputDb; }},
    {84, "stomp_tone", 0.0f, 1.0f, [](ov::Engine& e) { return stompR(e).tone; }},
    {85, "stomp_cleanup", 0.0f, 1.0f, [](ov::Engine& e) { return stompR(e).cleanup; }},
    {86, "stomp_output", -24.0f, 12.0f, [](ov::Engine& e) { return stompR(e).outputDb; }},
    {87, "amp_input", -60.0f, 0.0f, [](ov::Engine& e) { return ampR(e).inputDb; }},  // the amp's trim range
    {88, "amp_bass", 0.0f, 1.0f, [](ov::Engine& e) { return ampR(e).bass; }},
    {89, "amp_mid", 0.0f, 1.0f, [](ov::Engine& e) { return ampR(e).mid; }},
    {90, "amp_treble", 0.0f, 1.0f, [](ov::Engine& e) { return ampR(e).treble; }},
    {91, "amp_sag", 0.0f, 1.0f, [](ov::Engine& e) { return ampR(e).sag; }},
    {92, "cab_level", 0.0f, 4.0f, [](ov::Engine& e) { return cabR(e).level; }},
    {93, "cab_size_reso", 0.0f, 1.0f, [](ov::Engine& e) { return cabR(e).sizeReso; }},
    {94, "cab_air", 0.0f, 2.0f, [](ov::Engine& e) { return cabR(e).air; }},
    {95, "cab_mic_dist", 0.0f, 1.0f, [](ov::Engine& e) { return cabR(e).micDist; }},
    {96, "comp_thresh", -kInf, kInf, [](ov::Engine& e) { return fx(e).comp.thresholdDb; }},
    {97, "comp_ratio", 1.0f, 20.0f, [](ov::Engine& e) { return fx(e).comp.ratio; }},
    {98, "comp_attack", 0.05f, 100.0f, [](ov::Engine& e) { return fx(e).comp.attack; }},
    {99, "comp_release", 5.0f, 2000.0f, [](ov::Engine& e) { return fx(e).comp.release; }},
    {100, "comp_makeup", -12.0f, 24.0f, [](ov::Engine& e) { return fx(e).comp.makeupDb; }},
    {101, "comp_mb_depth", -kInf, kInf, [](ov::Engine& e) { return fx(e).comp.multibandDepth; }},
    {102, "comp_mb_low", -24.0f, 24.0f, [](ov::Engine& e) { return fx(e).comp.bandGainDb[0]; }},
    {103, "comp_mb_mid", -24.0f, 24.0f, [](ov::Engine& e) { return fx(e).comp.bandGainDb[1]; }},
    {104, "comp_mb_high", -24.0f, 24.0f, [](ov::Engine& e) { return fx(e).comp.bandGainDb[2]; }},
    {105, "modfx_rate", -kInf, kInf, [](ov::Engine& e) { return fx(e).modulation.rate; }},
    {106, "modfx_depth", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).modulation.depth; }},
    {107, "modfx_feedback", -1.0f, 1.0f, [](ov::Engine& e) { return fx(e).modulation.feedback; }},
    {108, "modfx_mix", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).modulation.mix; }},
    {109, "modfx_spread", -kInf, kInf, [](ov::Engine& e) { return fx(e).modulation.spread; }},
    {112, "tape_speed", 3.75f, 15.0f, [](ov::Engine& e) { return fx(e).tape.speed; }},
    {113, "tape_drive", 0.25f, 6.0f, [](ov::Engine& e) { return fx(e).tape.drive; }},
    {114, "tape_wow", -kInf, kInf, [](ov::Engine& e) { return fx(e).tape.wow; }},
    {115, "tape_flutter", -kInf, kInf, [](ov::Engine& e) { return fx(e).tape.flutter; }},
    {116, "tape_pingpong", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).tape.pingpong; }},
    {117, "tape_spread", -0.5f, 0.5f, [](ov::Engine& e) { return fx(e).tape.spread; }},
    {118, "plate_damping", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).plate.damping; }},
    {119, "plate_diffusion", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).plate.diffusion; }},
    {120, "plate_width", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).plate.width; }},
    {122, "wah_attack", 1.0f, 4000.0f, [](ov::Engine& e) { return fx(e).wah.attackMs; }},
    {123, "wah_release", 10.0f, 4000.0f, [](ov::Engine& e) { return fx(e).wah.releaseMs; }},
    {124, "wah_mix", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).wah.mix; }},
    {125, "wah_level", -kInf, kInf, [](ov::Engine& e) { return fx(e).wah.level; }},
    {195, "fat_drive", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).fat.drive; }},
    {196, "fat_color", -1.0f, 1.0f, [](ov::Engine& e) { return fx(e).fat.color; }},
    {197, "fat_density", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).fat.density; }},
    {198, "fat_mix", 0.0f, 1.0f, [](ov::Engine& e) { return fx(e).fat.mix; }},
    {200, "cab_room_shape", 0.0f, 1.0f, [](ov::Engine& e) { return cabR(e).roomShape; }},
    {201, "wah_reso", -kInf, kInf, [](ov::Engine& e) { return fx(e).wah.reso; }},
    {202, "wah_sweep_low", -1.0f, 2.0f, [](ov::Engine& e) { return fx(e).wah.sweepLow; }},
    {203, "wah_sweep_high", -2.0f, 2.0f, [](ov::Engine& e) { return fx(e).wah.sweepHigh; }},
};

// Walks kRowCases on one rig, so a setting that is not fully restored can also disturb the rows
// after it.
TEST(GlobalModulation, EachRowMovesItsSettingByItsLawWithinItsClampAndRestoresIt) {
    Rig rig;
    renderMono(rig);  // the pull writes every base
    for (const RowCase& c : kRowCases) {
        // Two reference values are kept. The law starts from the registry's value, while the
        // restore is compared with what the target held after the pull.
        const float base = rig.get(c.baseParam);
        const float pulled = c.read(rig.engine());
        const bool ratio = kRatioDestinations.count(c.destination) == 1;
        // The first two values pass both ends of a finite clamp: 20 octaves is a factor of
        // 1,048,576, and 1000 exceeds the additive ranges. The third is a small step, a quarter
        // octave (about x 1.19) or 0.125. No zero is applied between them, so a modulation that
        // built on the previous result instead of the base would give a wrong value at the second
        // or third step.
        for (float m : {ratio ? 20.0f : 1000.0f, ratio ? -20.0f : -1000.0f, ratio ? 0.25f : 0.125f}) {
            modulate(rig, only(c.destination, m));
            // The law comes first and the clamp second. For stomp_drive, m = 20 lands on 100 and m
            // = -20 on 0.02; for plate_mix the open bounds let base + 1000 through.
            const float expected = std::clamp(lawValue(c.destination, base, m), c.lo, c.hi);
            EXPECT_EQ(c.read(rig.engine()), expected) << "destination " << c.destination << ", m " << m;
            EXPECT_TRUE(rig.engine().globalModActive(c.destination)) << c.destination;
        }
        // An accumulator of zeros is the signal to restore. The mark has to drop as well,
        // otherwise the base would be written again on later blocks.
        modulate(rig, Accumulator{});
        EXPECT_EQ(c.read(rig.engine()), pulled) << "destination " << c.destination << " not restored";
        EXPECT_FALSE(rig.engine().globalModActive(c.destination)) << c.destination;
    }
}

// Some settings have companions computed from them, such as a linear gain from decibels. Moving
// the setting alone would leave the sound unchanged, so these cases read the companion.
TEST(GlobalModulation, DerivedValuesFollowTheModulatedSetting) {
    Rig rig;
    renderMono(rig);
    struct Derived {
        int destination;
        float m;
        // Reads the computed companion, not the setting that the modulation moves.
        float (*read)(ov::Engine&);
        float expected;
    };
    // Only the stomp input and the compressor makeup cases stay inside their ranges, so only they
    // need the base to work out the result. The other cases are driven to a bound, where the base
    // drops out.
    const float stompIn = rig.get("stomp_input"), compMakeup = rig.get("comp_makeup");
    // Cases at a bound, worked through: stomp output ends at 12 dB, a gain of about 3.98; amp
    // input at 0 dB, a gain of 1; wah input at -24 dB, about 0.063; delay diffusion at 1, whose
    // gain is 0.72; and a fat mix of 0 is all dry, so its pair is 1 and 0.
    const Derived cases[] = {
        {ov::kDestStompInput, 6.0f, [](ov::Engine& e) { return stompR(e).inputGain; },
         std::pow(10.0f, (stompIn + 6.0f) / 20.0f)},
        {ov::kDestStompOutput, 40.0f, [](ov::Engine& e) { return stompR(e).outputGain; }, std::pow(10.0f, 12.0f / 20.0f)},
        {ov::kDestAmpInput, 90.0f, [](ov::Engine& e) { return ampR(e).inputGain; }, 1.0f},
        {ov::kDestWahInput, -30.0f, [](ov::Engine& e) { return fx(e).wah.inputGain; }, std::pow(10.0f, -24.0f / 20.0f)},
        {ov::kDestCompMakeup, 3.0f, [](ov::Engine& e) { return fx(e).comp.makeupGain; },
         std::pow(10.0f, 0.05f * (compMakeup + 3.0f))},
        {ov::kDestDelayDiffusion, 2.0f, [](ov::Engine& e) { return fx(e).tape.diffusionGain; }, 0.72f},
        {ov::kDestFatMix, -5.0f, [](ov::Engine& e) { return fx(e).fat.dryGain; }, 1.0f},
        {ov::kDestFatMix, -5.0f, [](ov::Engine& e) { return fx(e).fat.wetGain; }, 0.0f},
    };
    for (const Derived& c : cases) {
        modulate(rig, only(c.destination, c.m));
        // The tolerance is 1e-6 for results up to 1 and grows with larger ones, to about 4e-6 at a
        // gain of 3.98, since powers computed along different float paths may differ in the last
        // bits.
        EXPECT_NEAR(c.read(rig.engine()), c.expected, 1e-6f * std::max(1.0f, std::fabs(c.expected))) << c.destination;
        modulate(rig, Accumulator{});
    }
    // The fat stage's equal-power pair at a mix of 0.5.
    modulate(rig, only(ov::kDestFatMix, 0.5f - rig.get("fat_mix")));
    // The wet gain is the sine and the dry gain the cosine of mix x pi / 2. At 0.5 both are about
    // 0.707 and their squares add up to 1; at a mix of 0 the same formula gives the 0 and 1 of the
    // cases above.
    EXPECT_NEAR(fx(rig.engine()).fat.wetGain, std::sin(0.25f * std::numbers::pi_v<float>), 1e-6f);
    EXPECT_NEAR(fx(rig.engine()).fat.dryGain, std::cos(0.25f * std::numbers::pi_v<float>), 1e-6f);
}

TEST(GlobalModulation, StompDriveDoublesPerOctaveOnBothStompsUpToItsClamp) {
    Rig rig;
    rig.set("stomp_drive", 3.0f);
    renderMono(rig);
    modulate(rig, only(ov::kDestStompDrive, 1.0f));
    // Both channels are checked in two places: the stomp's own settings, which it plays with, and
    // the pulled record they are copied from. An update that reached only one of them would leave
    // sound and record disagreeing.
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(chain(rig.engine()).stomp(ch).settings().drive, 6.0f);
        EXPECT_EQ(fx(rig.engine()).channel[ch].stomp.drive, 6.0f);
    }
    modulate(rig, only(ov::kDestStompDrive, 6.0f));  // 3 x 64 = 192
    EXPECT_EQ(stompR(rig.engine()).drive, 100.0f);
}

// Covers the hand-over from the modulated record to the compressor and on to its detectors,
// including how often the time constants are recomputed.
TEST(GlobalModulation, CompressorTakesItsModulatedRecordAndItsBaseAfter) {
    Rig rig;
    rig.set("comp_thresh", -20.0f).set("comp_attack", 10.0f).set("comp_mb_mid", 3.0f);
    renderMono(rig);
    const ov::Comp& comp = chain(rig.engine()).comp();
    // The pull has already recomputed the times some number of times, so the checks below compare
    // against this starting count rather than a fixed one.
    const uint32_t timeUpdates = comp.timeUpdates();
    Accumulator acc{};
    acc[ov::kDestCompThreshold] = -30.0f;  // -50 dB: the detectors take -20
    acc[ov::kDestCompAttack] = 1.0f;       // an octave: 20 ms
    acc[ov::kDestCompMid] = 30.0f;         // clamped to 24 dB
    modulate(rig, acc);
    // The compressor reports the raw sum, -20 - 30 = -50, while its detector holds its own limited
    // value. Reading both shows where the limit is applied.
    EXPECT_EQ(comp.thresholdDb(), -50.0f);
    EXPECT_EQ(comp.detector(1).thresholdDb(), -20.0f);
    EXPECT_EQ(comp.attackMs(), 20.0f);
    EXPECT_EQ(comp.detector(0).bandGainDb(1), 24.0f);
    // Three settings changed in this block, but the times are recomputed once for the whole
    // record, not once per setting.
    EXPECT_EQ(comp.timeUpdates(), timeUpdates + 1);
    modulate(rig, acc);  // steady: nothing recomputed
    EXPECT_EQ(comp.timeUpdates(), timeUpdates + 1);
    modulate(rig, Accumulator{});
    EXPECT_EQ(comp.thresholdDb(), -20.0f);
    EXPECT_EQ(comp.attackMs(), 10.0f);
    EXPECT_EQ(comp.detector(1).bandGainDb(1), 3.0f);
}

// Restarting the room costs its running state, so a held modulation must not trigger it on each
// block. The airChanges counter makes the restarts visible.
TEST(GlobalModulation, CabRoomRestartsTheAirRoomOnlyWhenTheAmountMoves) {
    Rig rig;
    renderMono(rig);
    // Taken after the first block, because the pull may already have counted changes of its own.
    const uint32_t before = cabR(rig.engine()).airChanges;
    modulate(rig, only(ov::kDestCabRoom, 0.5f));
    modulate(rig, only(ov::kDestCabRoom, 0.5f));  // steady: no second restart
    EXPECT_EQ(cabR(rig.engine()).airChanges, before + 1);
    EXPECT_EQ(chain(rig.engine()).cab(0).settings().airChanges, before + 1);
    modulate(rig, Accumulator{});
    // Going back to the base is itself a move of the amount, so it counts as one more restart: one
    // on the way out and one on the way back.
    EXPECT_EQ(cabR(rig.engine()).airChanges, before + 2);
}

// The ensemble has its own record, filled from the same five parameters as the modulation slot.
// The same accumulator is applied in mode 0 and in mode 3 to show when the rows are passed on to
// it.
TEST(GlobalModulation, ModulationSlotReachesTheEnsembleOnlyInEnsembleMode) {
    for (const bool ensemble : {false, true}) {
        Rig rig;
        rig.set("modfx_on", 1.0f);
        rig.set("modfx_mode", ensemble ? 3.0f : 0.0f);
        rig.set("modfx_depth", 0.5f);
        rig.set("modfx_feedback", -0.5f);
        rig.set("modfx_spread", 0.25f);
        renderMono(rig);
        // A copy, not a reference: the modulation below rewrites the live record, and the mode 0
        // branch needs the pull's values to compare with.
        const ov::EnsembleSettings pulled = fx(rig.engine()).ensemble;

        Accumulator acc{};
        acc[ov::kDestModFxRate] = 1.0f;
        acc[ov::kDestModFxDepth] = 0.75f;      // 1.25: the slot takes 1, the ensemble 1.25
        acc[ov::kDestModFxFeedback] = -0.75f;  // -1.25: the slot takes -1, the ensemble |.| clamped to 1
        acc[ov::kDestModFxMix] = 2.0f;
        acc[ov::kDestModFxSpread] = 1.0f;  // 1.25: the slot's setter clamps, the ensemble takes 1
        modulate(rig, acc);
        const ov::FxPullSettings& s = fx(rig.engine());
        // The slot's record follows the row clamps: depth and feedback stop at 1 and -1, while
        // spread has an open clamp and keeps 0.25 + 1 = 1.25.
        EXPECT_EQ(s.modulation.depth, 1.0f);
        EXPECT_EQ(s.modulation.feedback, -1.0f);
        EXPECT_EQ(s.modulation.spread, 1.25f);
        const ov::EnsembleSettings& e = s.ensemble;
        if (ensemble) {
            // The ensemble's record is limited differently from the slot's. Depth keeps the raw
            // 0.5 + 0.75, feedback turns -1.25 into its magnitude and then 1, and spread is
            // already held at 1 here.
            EXPECT_EQ(e.rate, s.modulation.rate);
            EXPECT_EQ(e.depth, 1.25f);
            EXPECT_EQ(e.feedback, 1.0f);
            EXPECT_EQ(e.mix, 1.0f);
            EXPECT_EQ(e.spread, 1.0f);
        } else {
            // In mode 0 the slot has moved but the ensemble's record must still be exactly what
            // the pull left in it.
            EXPECT_EQ(e.rate, pulled.rate);
            EXPECT_EQ(e.depth, pulled.depth);
            EXPECT_EQ(e.feedback, pulled.feedback);
            EXPECT_EQ(e.mix, pulled.mix);
            EXPECT_EQ(e.spread, pulled.spread);
        }
    }
}

// One destination feeds three kinds of target with different limits. With a base of 0.25 and a
// modulation of 1.25 the sum is 1.5: the character stages hold 1, the voices keep 1.5, and each
// voice's mixer limits its drive to 1.
TEST(GlobalModulation, ToneSaturationReachesBothStagesAndEveryVoiceUnclamped) {
    Rig rig;
    rig.set("character_warmth", 0.25f);
    renderMono(rig);
    EXPECT_EQ(rig.engine().synth().voice(5).characterWarmth(), 0.25f);  // the pull's base
    modulate(rig, only(ov::kDestToneSaturation, 1.25f));
    for (int bus = 0; bus < 2; ++bus) EXPECT_EQ(chain(rig.engine()).characterStage(bus).warmth(), 1.0f);
    // Goes over the whole pool although no note was played: idle voices must get the value too, so
    // that a note started later doesn't begin with a stale one.
    for (int32_t i = 0; i < rig.engine().synth().voiceCount(); ++i) {
        ov::Voice& v = rig.engine().synth().voice(i);
        ASSERT_EQ(v.characterWarmth(), 1.5f) << i;
        ASSERT_EQ(v.mixer().drive(), 1.0f) << i;
    }
    modulate(rig, Accumulator{});
    EXPECT_EQ(chain(rig.engine()).characterStage(0).warmth(), 0.25f);
    // The restore has to reach the same voices as the modulation did, in the voice's value and in
    // its mixer's drive.
    for (int32_t i = 0; i < rig.engine().synth().voiceCount(); ++i) {
        ASSERT_EQ(rig.engine().synth().voice(i).characterWarmth(), 0.25f) << i;
        ASSERT_EQ(rig.engine().synth().voice(i).mixer().drive(), 0.25f) << i;
    }
}

// The reverb engine's settings: each row moves the pending setting the pull fills from its base
// parameter, commits only when the value (as a 32-bit float) differs, and has no clamp here.
TEST(GlobalModulation, ReverbEngineSettingsCommitOnlyWhenTheValueMoves) {
    // Pairs a destination with the parameter that is its base. Which element of the settings array
    // belongs to it is not listed here; the test finds that from the values.
    struct VelmRow {
        int destination;
        const char* id;
    };
    const VelmRow rows[] = {
        {126, "plate_velm_predelay"},     {127, "plate_velm_shimmer"},      {128, "plate_velm_drive"},
        {129, "plate_velm_tone"},         {130, "plate_velm_early_late"},   {131, "plate_velm_bass_decay"},
        {132, "plate_velm_crossover"},    {133, "plate_velm_treble_decay"}, {134, "plate_velm_low_cut"},
        {135, "plate_velm_high_cut"},     {136, "plate_velm_shim_pitch"},   {137, "plate_velm_shim_pitch2"},
        {138, "plate_velm_shim_tone"},    {139, "plate_velm_shim_jitter"},  {140, "plate_velm_shim_delay"},
        {141, "plate_velm_mod_depth"},    {142, "plate_velm_mod_rate"},     {143, "plate_velm_randomness"},
        {144, "plate_velm_clarity"},      {145, "plate_velm_duck"},         {146, "plate_velm_duck_thresh"},
        {147, "plate_velm_duck_attack"},  {148, "plate_velm_duck_release"}, {149, "plate_velm_duck_spectral"},
        {150, "plate_velm_duck_freq"},    {151, "plate_velm_wet_gain"},     {152, "plate_velm_output"},
        {199, "plate_velm_shape"},
    };
    Rig rig;
    // Distinct in-range bases, so the setting a row moves is identified by the value it held.
    int k = 0;
    for (const VelmRow& r : rows) {
        const ::ParamDef& def = rig.params().spec(rig.index(r.id));
        // Each parameter gets its own fraction of its range: 0.10 for the first row, 0.13 for the
        // second, up to 0.10 + 27 x 0.03 = 0.91 for the last. Adding more than three rows would
        // push the last fraction past 1 and out of range, so the step would have to shrink.
        rig.set(r.id, def.min + (def.max - def.min) * (0.1f + 0.03f * static_cast<float>(k++)));
    }
    renderMono(rig);
    const ov::PlateSettings& p = fx(rig.engine()).plate;

    for (const VelmRow& r : rows) {
        const float base = rig.get(r.id);
        // For the ratio rows this is a factor of 2^100, about 1.27e30, which still leaves a finite
        // float for the bases in use. A much larger value would overflow to infinity, and a result
        // that isn't finite is replaced by the base, so nothing would move.
        const float m = 100.0f;  // far outside every range: nothing clamps
        const float expected = lawValue(r.destination, base, m);
        // p refers to the live settings, so the old values must be copied out before the
        // modulation overwrites them.
        double before[ov::PlateSettings::kVelmCount];
        std::copy(std::begin(p.velm), std::end(p.velm), before);
        const uint32_t commits = p.commits;

        modulate(rig, only(r.destination, m));
        int moved = 0;
        for (int s = 0; s < ov::PlateSettings::kVelmCount; ++s) {
            // Compares the full array, not just the element one would expect, so a row that moves
            // the wrong setting or a second one is noticed.
            if (p.velm[s] == before[s]) continue;
            ++moved;
            // The element that moved must have held this row's base, which ties the destination to
            // its setting. The array is in double, so the old value is narrowed to float before it
            // is compared with the registry's.
            EXPECT_EQ(static_cast<float>(before[s]), base) << r.id << " moved setting " << s;
            // The modulated value is computed as a float and then widened, so the expected one is
            // widened too. Computing it in double would not match exactly.
            EXPECT_EQ(p.velm[s], static_cast<double>(expected)) << r.id;
        }
        EXPECT_EQ(moved, 1) << r.id;
        EXPECT_EQ(p.commits, commits + 1) << r.id;

        modulate(rig, only(r.destination, m));  // the same value again
        EXPECT_EQ(p.commits, commits + 1) << r.id;
        // The restore needs a commit as well, since the engine works from committed settings. The
        // second zero block further down must not add another.
        modulate(rig, Accumulator{});  // back to the base: one more commit
        EXPECT_EQ(p.commits, commits + 2) << r.id;
        // The restored array has to equal the earlier doubles exactly, across all settings.
        EXPECT_TRUE(std::equal(std::begin(p.velm), std::end(p.velm), before)) << r.id;
        modulate(rig, Accumulator{});
        EXPECT_EQ(p.commits, commits + 2) << r.id;
    }
}

// The EQ takes its bands as one record, so the seven destinations are applied together under a
// single mark. The test overwrites bands behind the engine's back to see when the record is sent
// again.
TEST(GlobalModulation, EqGroupResendsAllBandsWhileAnyIsModulatedAndOnceAfter) {
    Rig rig;
    renderMono(rig);
    ov::FxChain& fxChain = chain(rig.engine());
    const ov::EqSettings base = fxChain.eq(0).settings();
    // Puts 99 into two bands that this test does not modulate, straight into both channels'
    // filters. If the value survives a block, nothing was sent; if it is gone, the full record
    // was. Call it before each modulate() whose sending is to be observed.
    auto tamper = [&] {
        for (int ch = 0; ch < 2; ++ch) {
            ov::EqSettings s = fxChain.eq(ch).settings();
            s.lowFreq = s.highGain = 99.0f;
            fxChain.eq(ch).setSettings(s);
        }
    };

    tamper();
    Accumulator acc{};
    acc[ov::kDestEqMidGain] = 3.0f;
    acc[ov::kDestEqHighFreq] = -1.0f;
    modulate(rig, acc);
    EXPECT_TRUE(rig.engine().eqModActive());
    EXPECT_TRUE(rig.engine().globalModActive(ov::kDestEqLowFreq));  // the seven share the mark
    for (int ch = 0; ch < 2; ++ch) {
        const ov::EqSettings& s = fxChain.eq(ch).settings();
        // The two modulated bands follow their own laws: 3 is added to the mid gain, while -1
        // halves the high frequency.
        EXPECT_EQ(s.midGain, base.midGain + 3.0f) << ch;
        EXPECT_EQ(s.highFreq, base.highFreq * 0.5f) << ch;
        EXPECT_EQ(s.lowFreq, base.lowFreq) << ch;  // unmodulated bands are re-sent from their bases
        EXPECT_EQ(s.highGain, base.highGain) << ch;
        EXPECT_EQ(s.midQ, base.midQ) << ch;
    }

    // The filters are spoiled again while the group is still marked. The zero block must therefore
    // send the bases once more, even though no band is modulated any longer.
    tamper();
    modulate(rig, Accumulator{});  // the group returns to its bases once
    EXPECT_FALSE(rig.engine().eqModActive());
    for (int ch = 0; ch < 2; ++ch) {
        const ov::EqSettings& s = fxChain.eq(ch).settings();
        EXPECT_EQ(s.midGain, base.midGain);
        EXPECT_EQ(s.highFreq, base.highFreq);
        EXPECT_EQ(s.lowFreq, base.lowFreq);
    }

    // The mark is now clear, so the spoiled value stays: an unmodulated EQ costs nothing and
    // leaves room for other writers.
    tamper();
    modulate(rig, Accumulator{});  // then leaves the bands alone
    EXPECT_EQ(fxChain.eq(1).settings().lowFreq, 99.0f);
}

// Uses the output gain, which other code can also write, to tell a single restore from a repeated
// one.
TEST(GlobalModulation, ZeroRestoresTheBaseOnceAndANanCountsAsModulated) {
    Rig rig;
    renderMono(rig);
    ov::FxChain& fxChain = chain(rig.engine());
    // The compressor mix from the pull, kept by value so that it can be compared after the NaN has
    // been applied and after it has gone.
    const float compMix = fx(rig.engine()).comp.mix;

    modulate(rig, only(ov::kDestFxOut, -2.0f));  // base 1: clamped to silence
    EXPECT_EQ(fxChain.outputGain(), 0.0f);
    modulate(rig, Accumulator{});
    EXPECT_EQ(fxChain.outputGain(), 1.0f);
    EXPECT_FALSE(rig.engine().globalModActive(ov::kDestFxOut));
    fxChain.setOutputGain(3.0f);  // another writer after the restore
    modulate(rig, Accumulator{});
    // The gain of 3 survives because the destination is no longer marked. Restoring on each zero
    // block would overwrite it with 1.
    EXPECT_EQ(fxChain.outputGain(), 3.0f);

    // A NaN is unequal to 0, so a test against zero treats it as modulation. A clamp doesn't
    // remove it either, as comparisons with NaN are false, so the base has to be substituted
    // explicitly.
    Accumulator nan{};
    nan[ov::kDestFxOut] = std::numeric_limits<float>::quiet_NaN();
    nan[ov::kDestCompMix] = std::numeric_limits<float>::quiet_NaN();
    modulate(rig, nan);
    EXPECT_TRUE(rig.engine().globalModActive(ov::kDestFxOut));
    EXPECT_TRUE(rig.engine().globalModActive(ov::kDestCompMix));
    EXPECT_EQ(fxChain.outputGain(), 1.0f);              // the base stands in for the NaN
    EXPECT_EQ(fx(rig.engine()).comp.mix, compMix);
    // Written while the destination is still marked, which is what makes the one restore on the
    // next zero block visible: 3 becomes 1 again.
    fxChain.setOutputGain(3.0f);
    modulate(rig, Accumulator{});  // still counted as modulated: the base is put back once
    EXPECT_EQ(fxChain.outputGain(), 1.0f);
    EXPECT_FALSE(rig.engine().globalModActive(ov::kDestFxOut));
    EXPECT_EQ(fx(rig.engine()).comp.mix, compMix);
}

// A modulation that is not finite (a NaN, or an infinity through an open clamp) leaves every
// kind of target on its base: clamped and open records, the EQ group, the reverb engine (which
// would otherwise commit on every block) and the voices' unclamped warmth.
TEST(GlobalModulation, NonFiniteModulationLeavesEveryKindOfTargetOnItsBase) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    Rig rig;
    rig.set("character_warmth", 0.25f);
    renderMono(rig);
    const ov::FxPullSettings& s = fx(rig.engine());
    // s follows the engine, while pulled is a copy of the same record from before any modulation.
    // The checks below compare one with the other.
    const ov::FxPullSettings pulled = s;
    const ov::EqSettings eqBase = chain(rig.engine()).eq(1).settings();

    for (const float m : {kNan, kInf}) {
        Accumulator acc{};
        // The list mixes the kinds of target: tape time has a finite clamp, wow and the modulation
        // rate have open ones, and an EQ gain, an EQ frequency, a reverb setting and the voices'
        // warmth go their separate ways.
        for (int d : {ov::kDestTapeWow, ov::kDestTapeTime, ov::kDestModFxRate, ov::kDestEqMidGain,
                      ov::kDestEqLowFreq, ov::kDestVelmPreDelay, ov::kDestToneSaturation})
            acc[static_cast<size_t>(d)] = m;
        const uint32_t commits = s.plate.commits;
        modulate(rig, acc);
        // Applied twice on purpose: a setting that took the NaN would look changed on each block,
        // because a NaN is unequal even to itself, and the commit count would climb.
        modulate(rig, acc);
        EXPECT_EQ(s.plate.commits, commits) << m;  // the pending setting already holds the base
        EXPECT_EQ(s.tape.wow, pulled.tape.wow) << m;
        EXPECT_EQ(s.modulation.rate, pulled.modulation.rate) << m;
        EXPECT_EQ(s.plate.velm[0], pulled.plate.velm[0]) << m;
        EXPECT_EQ(chain(rig.engine()).eq(1).settings().midGain, eqBase.midGain) << m;
        EXPECT_EQ(chain(rig.engine()).eq(1).settings().lowFreq, eqBase.lowFreq) << m;
        // The settings are at their bases, yet the destinations remain marked, so the restore
        // still runs once the modulation returns to 0.
        EXPECT_TRUE(rig.engine().globalModActive(ov::kDestTapeWow)) << m;
        EXPECT_TRUE(rig.engine().eqModActive()) << m;
        // A clamp turns an infinity into its bound; only a NaN falls back to the base.
        const float time = std::isnan(m) ? pulled.tape.timeMs : 1500.0f;
        EXPECT_EQ(s.tape.timeMs, time) << m;
        // With an infinity the voices get the clamped 1 like the stages, although a finite sum
        // reaches them unclamped (1.5 in the saturation test above). With a NaN both keep the base
        // of 0.25.
        const float warmth = std::isnan(m) ? 0.25f : 1.0f;
        EXPECT_EQ(chain(rig.engine()).characterStage(0).warmth(), warmth) << m;
        EXPECT_EQ(rig.engine().synth().voice(3).characterWarmth(), warmth) << m;
        // Clears the marks so that the infinite pass starts from the same state as the NaN pass.
        modulate(rig, Accumulator{});
    }
}

// The tape delay holds the record the pull wrote and takes it again after the rows moved it:
// the delay clamps what the rows leave open (wow), a ratio row clamps speed.
TEST(GlobalModulation, TapeDelayTakesItsRecordAfterThePullAndAfterTheRows) {
    Rig rig;
    rig.set("tape_on", 1.0f).set("tape_mode", 1.0f).set("tape_time", 400.0f).set("tape_wow", 0.2f);
    renderMono(rig);
    // A reference to the delay itself. Its getters show what it made of the record, as opposed to
    // the record read through fx().
    const ov::TapeDelay& tape = chain(rig.engine()).tape();
    EXPECT_FALSE(tape.isOff());
    EXPECT_EQ(tape.mode(), 1);
    EXPECT_EQ(tape.timeMs(), 400.0);

    Accumulator acc{};
    acc[ov::kDestTapeTime] = 150.0f;
    acc[ov::kDestTapeWow] = 5.0f;     // the record keeps 5.2, the delay 1
    acc[ov::kDestTapeSpeed] = -3.0f;  // 7.5 / 8, clamped to 3.75
    modulate(rig, acc);
    // 400 + 150 = 550 lies inside the 20 to 1500 clamp, so record and delay agree here. For the
    // wow they don't: the record holds the open sum and the delay its own limit.
    EXPECT_EQ(tape.timeMs(), 550.0);
    EXPECT_EQ(fx(rig.engine()).tape.wow, 5.2f);
    EXPECT_EQ(tape.wow(), 1.0f);
    EXPECT_EQ(tape.speedIps(), 3.75);
    EXPECT_EQ(tape.tapCount(), 8);  // MULTI's taps would follow the clamped wow

    // The delay must be handed the record again after the rows restore it; putting back the record
    // alone would leave the delay at 550 ms.
    modulate(rig, Accumulator{});
    EXPECT_EQ(tape.timeMs(), 400.0);
    EXPECT_EQ(tape.wow(), 0.2f);
    EXPECT_EQ(tape.speedIps(), 7.5);
}

TEST(GlobalModulation, WahAndFatStageTakeTheirRecordsAfterThePullAndAfterTheRows) {
    Rig rig;
    rig.set("wah_on", 1.0f).set("wah_model", 1.0f).set("wah_pedal", 0.2f).set("wah_reso", 1.0f);
    rig.set("fat_on", 1.0f).set("fat_mode", 2.0f).set("fat_drive", 0.3f);
    renderMono(rig);
    const ov::Wah& wah = chain(rig.engine()).wah();
    const ov::Fat& fat = chain(rig.engine()).fat();
    // The fat stage's expected gain, 10^(1.5 x drive^1.5). A drive of 0.3 gives about 1.76 and 0.8
    // about 11.8, so the modulation below is far larger than the comparison's tolerance.
    auto driveGain = [](double drive) { return static_cast<float>(std::pow(10.0, std::pow(drive, 1.5) * 1.5)); };
    // The parameters switch both stages on. If one were off, the getters below would say little
    // about the hand-over, so the test stops here.
    ASSERT_FALSE(wah.isOff());
    ASSERT_FALSE(fat.isOff());
    EXPECT_EQ(wah.model(), ov::Wah::kMuTron);
    EXPECT_EQ(fat.mode(), ov::Fat::kIron);
    EXPECT_FLOAT_EQ(static_cast<float>(wah.sweepTarget()), 0.2f);
    EXPECT_FLOAT_EQ(fat.driveGain(), driveGain(0.3));

    Accumulator acc{};
    acc[ov::kDestWahPedal] = 0.5f;
    acc[ov::kDestWahReso] = 9.0f;  // the wah clamps the raw sum to 4.2
    acc[ov::kDestFatDrive] = 0.5f;
    modulate(rig, acc);
    // 0.2 + 0.5. The target is held in double but comes from float settings, so it is narrowed and
    // compared to within a few float steps.
    EXPECT_FLOAT_EQ(static_cast<float>(wah.sweepTarget()), 0.7f);
    EXPECT_EQ(wah.resonance(), 4.2f);
    EXPECT_EQ(wah.voiceOhms(), 100000.0);
    EXPECT_FLOAT_EQ(fat.driveGain(), driveGain(0.8));

    modulate(rig, Accumulator{});
    EXPECT_FLOAT_EQ(static_cast<float>(wah.sweepTarget()), 0.2f);
    EXPECT_EQ(wah.resonance(), 1.0f);
    EXPECT_FLOAT_EQ(fat.driveGain(), driveGain(0.3));
}

// The modulation slot takes its record after the rows; in ENSEMBLE mode so does the ensemble,
// which clamps its raw depth and reads the feedback's magnitude.
TEST(GlobalModulation, ModulationSlotAndEnsembleTakeTheirRecordsAfterTheRows) {
    // Mode 3 is the ensemble, and mode 0 is the counterpart in which it stays off while the slot
    // still has to follow the rows.
    for (float mode : {0.0f, 3.0f}) {
        // Adds the mode to failure messages, which would otherwise look the same for both passes.
        SCOPED_TRACE(mode);
        Rig rig;
        rig.set("modfx_on", 1.0f).set("modfx_mode", mode).set("modfx_rate", 1.0f).set("modfx_depth", 0.4f);
        rig.set("modfx_feedback", 0.2f).set("modfx_spread", 0.5f);
        renderMono(rig);
        const ov::Modulation& m = chain(rig.engine()).modulation();
        const ov::Ensemble& e = chain(rig.engine()).ensemble();
        const bool ensemble = mode == 3.0f;
        ASSERT_EQ(e.isOff(), !ensemble);
        EXPECT_EQ(m.rateHz(), 1.0f);
        // Holds in both modes: the pull fills the ensemble even while it is off. Only the
        // hand-over after the rows depends on the mode.
        EXPECT_EQ(e.depth(), 0.4f);

        Accumulator acc{};
        acc[ov::kDestModFxRate] = 1.0f;       // one octave up
        acc[ov::kDestModFxDepth] = 2.0f;      // beyond the range: both clamp to 1
        acc[ov::kDestModFxFeedback] = -0.7f;  // -0.5, whose magnitude the ensemble takes
        acc[ov::kDestModFxSpread] = -1.0f;
        modulate(rig, acc);
        // Worked values: rate 1 x 2 = 2, depth 0.4 + 2 limited to 1, feedback 0.2 - 0.7 = -0.5,
        // and spread 0.5 - 1 limited to 0.
        EXPECT_EQ(m.rateHz(), 2.0f);
        EXPECT_EQ(m.depth(), 1.0f);
        EXPECT_FLOAT_EQ(m.feedback(), -0.5f);
        EXPECT_EQ(m.spread(), 0.0f);
        // Outside ensemble mode the rows aren't passed on, so these values are checked in mode 3
        // only.
        if (ensemble) {
            EXPECT_EQ(e.rateHz(), 2.0f);
            EXPECT_EQ(e.depth(), 1.0f);
            EXPECT_EQ(e.lawValue(), 0.5912);
            EXPECT_FLOAT_EQ(e.feedback(), 0.5f);
            EXPECT_EQ(e.spread(), 0.0f);
        }

        modulate(rig, Accumulator{});
        EXPECT_EQ(m.rateHz(), 1.0f);
        EXPECT_EQ(m.depth(), 0.4f);
        EXPECT_EQ(m.spread(), 0.5f);
        if (ensemble) {
            EXPECT_EQ(e.depth(), 0.4f);
            EXPECT_FLOAT_EQ(e.feedback(), 0.2f);
        }
    }
}

// Retired destinations keep their numbers, so a route can still name them, but modulating them
// must leave the effects untouched.
TEST(GlobalModulation, RetiredDestinationsMoveNothing) {
    Rig rig;
    renderMono(rig);
    ov::FxPullSettings before;
    // Copies raw bytes, not members, because the check below is a memcmp: an ordinary struct copy
    // need not carry over padding bytes, which could make equal records look different.
    std::memcpy(static_cast<void*>(&before), &fx(rig.engine()), sizeof before);
    const float gain = chain(rig.engine()).outputGain();
    Accumulator acc{};
    for (uint16_t d : ov::kInertGlobalDestinations) acc[d] = 5.0f;
    modulate(rig, acc);
    EXPECT_EQ(std::memcmp(&before, &fx(rig.engine()), sizeof before), 0);
    // The output gain is read from the chain, not from the record, so the byte comparison doesn't
    // cover it.
    EXPECT_EQ(chain(rig.engine()).outputGain(), gain);
    EXPECT_FALSE(rig.engine().eqModActive());
}

// A route that disappears may leave no further zero for its destination, so a route change
// restores the settings itself instead of waiting for the next block.
TEST(GlobalModulation, AnyRouteChangeReturnsEveryModulatedSettingToItsBase) {
    Rig rig;
    renderMono(rig);
    const float drive = stompR(rig.engine()).drive;
    const float midGain = chain(rig.engine()).eq(1).settings().midGain;
    Accumulator acc{};
    acc[ov::kDestFxOut] = 1.0f;
    acc[ov::kDestStompDrive] = 1.0f;
    acc[ov::kDestEqMidGain] = 2.0f;
    // With the output's base of 1, adding 1 gives 2, and one octave doubles the stomp drive. Both
    // serve to show that the modulation is in force before each route change.
    auto modulated = [&] { return chain(rig.engine()).outputGain() == 2.0f && stompR(rig.engine()).drive == 2 * drive; };
    // Checks values and marks together. A setting put back with its mark still set would be
    // overwritten later, and a cleared mark with a moved setting would leave it stuck.
    auto atBase = [&] {
        return chain(rig.engine()).outputGain() == 1.0f && stompR(rig.engine()).drive == drive &&
               chain(rig.engine()).eq(1).settings().midGain == midGain && !rig.engine().eqModActive() &&
               !rig.engine().globalModActive(ov::kDestFxOut) && !rig.engine().globalModActive(ov::kDestStompDrive) &&
               // The EQ's destinations follow its one mark; an inert destination is never marked.
               !rig.engine().globalModActive(ov::kDestEqMidGain) &&
               !rig.engine().globalModActive(ov::kInertGlobalDestinations[0]);
    };

    modulate(rig, acc);
    ASSERT_TRUE(modulated());
    ov_clear_mod_route(rig.api(), 7);  // an empty slot: no route change, nothing restored
    EXPECT_TRUE(modulated());
    // A setting moved by someone else while unmodulated is rewritten from its base as well.
    chain(rig.engine()).setCharacterWidth(0.7f);
    // This route targets the voices' cutoff, not a global setting, and still everything returns to
    // its base: the restore depends on the route list changing, not on which route changed.
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 7, ov::kSrcLfo1, ov::kDestCutoff));  // a per-voice route
    EXPECT_TRUE(atBase());
    // The width was not modulated here, only written directly, so the restore evidently covers
    // unmarked settings too.
    EXPECT_EQ(chain(rig.engine()).characterStage(0).width(), rig.get("character_width"));

    modulate(rig, acc);
    ASSERT_TRUE(modulated());
    // This time the slot holds a route, so clearing it is a real change, unlike the same call on
    // the empty slot earlier.
    ov_clear_mod_route(rig.api(), 7);
    EXPECT_TRUE(atBase());
}

// --- The per-block sum and the whole path through the ov_ API -----------------------------------

std::vector<int32_t> soundingVoices(ov::Engine& e) {
    // Indices come out in ascending order. The expected mean adds the voices in this order, and
    // float sums depend on it.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < e.synth().voiceCount(); ++i)
        if (e.synth().isVoiceSounding(i)) out.push_back(i);
    return out;
}

// Recomputes the block's sums from the voices and the route list and compares them exactly, with
// one, two and no sounding voices.
TEST(GlobalModulationSum, SourcesAreTheMeanOverSoundingVoicesAndRoutesSumTheirDepths) {
    Rig rig;
    rig.set("mod1_depth", 15.0f);
    rig.set("mod2_depth", -6.0f);
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcVelocity, ov::kDestFxOut));
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 1, ov::kSrcKeyFollow, ov::kDestFxOut));
    ov::VoiceManager& synth = rig.engine().synth();
    const ov::ModMatrix& matrix = synth.modMatrix();
    // Both routes must have landed in the global part of the matrix: it lists the per-voice routes
    // first and the global ones from perVoiceCount() to count().
    ASSERT_EQ(matrix.count() - matrix.perVoiceCount(), 2);

    // Runs the sum on the voices as they stand, without rendering, so their sources can't move
    // between the engine's calculation and this one. Returns the destination's total for further
    // checks by the caller.
    auto expectSum = [&](const std::vector<int32_t>& voices) {
        synth.sumGlobalModulation();
        float mean[ov::kModSourceCount] = {};
        for (int32_t i : voices) synth.voice(i).addSources(mean);
        // A single voice is left unscaled, and with none the division by zero is avoided and the
        // sources stay 0. The mean is a multiplication by the reciprocal, not a division, because
        // the two can differ in the last bit and the check is exact.
        if (voices.size() > 1)
            for (float& s : mean) s *= 1.0f / static_cast<float>(voices.size());
        for (int s = 0; s < ov::kModSourceCount; ++s) EXPECT_EQ(synth.globalSources()[s], mean[s]) << "source " << s;
        float dest = 0.0f;
        // Two routes share the destination, so their products add up: velocity x its scaled depth
        // + key follow x its scaled depth.
        for (int32_t r = matrix.perVoiceCount(); r < matrix.count(); ++r)
            dest += mean[matrix.route(r).source] * matrix.route(r).scaledDepth;
        EXPECT_EQ(synth.globalDestinations()[ov::kDestFxOut], dest);
        return dest;
    };

    ov_note_on(rig.api(), 48, 0.9f, 0);
    renderMono(rig, 2);
    const std::vector<int32_t> one = soundingVoices(rig.engine());
    ASSERT_EQ(one.size(), 1u);
    const float* own = synth.voice(one[0]).sources();
    // Makes sure there is something to compare; with a velocity source of 0 the equalities after
    // it would hold for an engine that did nothing.
    EXPECT_GT(own[ov::kSrcVelocity], 0.0f);
    expectSum(one);
    EXPECT_EQ(synth.globalSources()[ov::kSrcVelocity], own[ov::kSrcVelocity]);  // one voice: its own values

    ov_note_on(rig.api(), 72, 0.3f, 0);
    renderMono(rig, 2);
    const std::vector<int32_t> two = soundingVoices(rig.engine());
    ASSERT_EQ(two.size(), 2u);
    const float a = synth.voice(two[0]).sources()[ov::kSrcKeyFollow];
    const float b = synth.voice(two[1]).sources()[ov::kSrcKeyFollow];
    // Notes 48 and 72 lie two octaves apart, so their key follow values differ. If they were
    // equal, the mean could not be told from either voice's own value.
    ASSERT_NE(a, b);
    EXPECT_NE(expectSum(two), 0.0f);
    EXPECT_EQ(synth.globalSources()[ov::kSrcKeyFollow], (a + b) * 0.5f);

    // Silences the voices at once, without a release, so that the empty case can be tested
    // straight away.
    synth.allSoundOff();
    ASSERT_TRUE(soundingVoices(rig.engine()).empty());
    EXPECT_EQ(expectSum({}), 0.0f);  // no voice: zeros
}

// Output of a held note, stereo, over a number of blocks.
struct Render {
    std::vector<float> l, r;
};
// Renders block by block into two continuous buffers, block b starting at b x kBlock. Calling it
// again on the same rig continues the same sound, which the tests use to compare the output before
// and after a route is removed.
Render renderStereo(Rig& rig, int32_t blocks) {
    Render out{std::vector<float>(static_cast<size_t>(blocks * kBlock)),
               std::vector<float>(static_cast<size_t>(blocks * kBlock))};
    for (int32_t b = 0; b < blocks; ++b)
        ov_render_io_stereo(rig.api(), nullptr, out.l.data() + b * kBlock, out.r.data() + b * kBlock, kBlock);
    return out;
}

// Sum of squares from a given sample onwards, added up in double so that long buffers keep small
// contributions. A result of exactly 0 means that each sample is 0. A start beyond the end also
// gives 0.
double energy(const std::vector<float>& x, size_t from) {
    double e = 0.0;
    for (size_t i = from; i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

TEST(GlobalModulationApi, FxOutRouteSilencesTheOutputShowsInTheFrameAndRemovingItRestoresTheBaseExactly) {
    Rig routed, plain;
    routed.set("mod1_depth", -15.0f);  // Velocity x -4: far below 0 gain
    // Both rigs play the same note and differ only in the route, so the plain one is the reference
    // for what the sound should be.
    for (Rig* rig : {&routed, &plain}) ov_note_on(rig->api(), 57, 1.0f, 0);
    ASSERT_TRUE(ov_set_mod_route(routed.api(), 0, ov::kSrcVelocity, ov::kDestFxOut));
    plain.set("mod1_depth", -15.0f);  // same registry on both

    const Render a = renderStereo(routed, 8), b = renderStereo(plain, 8);
    const size_t late = 2 * kBlock;  // the sources follow the voices one block late
    // The reference has to be audible; otherwise the silence of the routed rig would prove
    // nothing.
    EXPECT_GT(energy(b.l, late), 1e-3);
    // Compared with exactly 0, not a small bound: the gain is clamped to 0, which leaves no
    // residue.
    EXPECT_EQ(energy(a.l, late), 0.0);
    EXPECT_EQ(energy(a.r, late), 0.0);
    EXPECT_EQ(routed.engine().synth().fx().outputGain(), 0.0f);

    std::vector<float> frame(static_cast<size_t>(ov_mod_snapshot_size()));
    ASSERT_EQ(ov_mod_snapshot(routed.api(), frame.data(), static_cast<int32_t>(frame.size())), 493);
    const float m = routed.engine().synth().globalDestinations()[ov::kDestFxOut];
    EXPECT_LT(m, -1.0f);
    // The frame has one section for destination values and one for routed marks, each indexed by
    // the destination number. The value shown is the raw modulation, not the clamped gain.
    EXPECT_EQ(frame[ov::kModFrameDestinations + ov::kDestFxOut], m);
    EXPECT_EQ(frame[ov::kModFrameRouted + ov::kDestFxOut], 1.0f);

    ov_clear_mod_route(routed.api(), 0);
    EXPECT_EQ(routed.engine().synth().fx().outputGain(), 1.0f);  // at once, before any block
    const Render a2 = renderStereo(routed, 8), b2 = renderStereo(plain, 8);
    // Equal sample for sample, although one rig had been silenced for eight blocks: the output
    // gain comes late enough that voices and effects ran on unchanged beneath it.
    EXPECT_EQ(a2.l, b2.l);
    EXPECT_EQ(a2.r, b2.r);
    ASSERT_EQ(ov_mod_snapshot(routed.api(), frame.data(), static_cast<int32_t>(frame.size())), 493);
    EXPECT_EQ(frame[ov::kModFrameDestinations + ov::kDestFxOut], 0.0f);
    EXPECT_EQ(frame[ov::kModFrameRouted + ov::kDestFxOut], 0.0f);
}

TEST(GlobalModulationApi, ToneWidthRouteWidensTheStereoOutputUntilRemoved) {
    Rig routed, plain;
    for (Rig* rig : {&routed, &plain}) {
        rig->set("mod1_depth", 7.5f);  // Velocity x 0.5 of width
        ov_note_on(rig->api(), 45, 1.0f, 0);
    }
    ASSERT_TRUE(ov_set_mod_route(routed.api(), 0, ov::kSrcVelocity, ov::kDestToneWidth));

    const Render a = renderStereo(routed, 16), b = renderStereo(plain, 16);
    const float width = routed.engine().synth().fx().characterStage(0).width();
    EXPECT_GT(width, 0.0f);
    // The equality holds only because the base is 0 and the modulation stays below the clamp at 1;
    // then base + m is m itself.
    EXPECT_EQ(width, routed.engine().synth().globalDestinations()[ov::kDestToneWidth]);  // base 0
    EXPECT_EQ(routed.engine().synth().fx().characterStage(1).width(), width);
    // The width stage adds the band-passed mid to the left and subtracts it from the right.
    std::vector<float> sideA(a.l.size()), sideB(b.l.size());
    for (size_t i = 0; i < a.l.size(); ++i) {
        // The difference of the channels cancels what they share, so the energy of this signal
        // measures width alone.
        sideA[i] = a.l[i] - a.r[i];
        sideB[i] = b.l[i] - b.r[i];
    }
    // The first four blocks are left out, since the width arrives a block late and the filters
    // need time to settle. The added 1e-6 is a floor: if the plain output were fully mono, ten
    // times its side energy would be 0 and the faintest trace would pass.
    EXPECT_GT(energy(sideA, 4 * kBlock), 10.0 * energy(sideB, 4 * kBlock) + 1e-6);

    ov_clear_mod_route(routed.api(), 0);
    EXPECT_EQ(routed.engine().synth().fx().characterStage(0).width(), 0.0f);
    const Render a2 = renderStereo(routed, 4), b2 = renderStereo(plain, 4);
    // At width 0 the stage is skipped, so the memory its filters kept leaves no trace.
    EXPECT_EQ(a2.l, b2.l);
    EXPECT_EQ(a2.r, b2.r);
}

// Rendering runs under real-time conditions, where an allocation can stall the sound, so blocks
// and route changes with global routes active must do without.
TEST(GlobalModulationApi, BlocksAndRouteChangesWithGlobalRoutesAllocateNothing) {
    Rig rig;
    rig.set("mod1_depth", 4.0f);
    rig.set("mod2_depth", -2.0f);
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 0, ov::kSrcLfo1, ov::kDestToneSaturation));
    ASSERT_TRUE(ov_set_mod_route(rig.api(), 1, ov::kSrcVelocity, ov::kDestEqMidGain));
    for (int note : {48, 55, 62}) ov_note_on(rig.api(), note, 0.7f, 0);
    // Two blocks before counting starts, so that work done only at the first blocks or at note
    // start is not counted.
    renderStereo(rig, 2);

    // The buffers are created before the scope, as their own allocations would be counted
    // otherwise.
    std::vector<float> l(kBlock), r(kBlock);
    const ovtest::AllocationScope allocations;
    for (int b = 0; b < 8; ++b) ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), kBlock);
    // A route is added and removed inside the counted stretch, each followed by a block, so the
    // restore and the first block with the new route list are covered as well.
    ov_set_mod_route(rig.api(), 2, ov::kSrcKeyFollow, ov::kDestPlateDecay);
    ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), kBlock);
    ov_clear_mod_route(rig.api(), 2);
    ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), kBlock);
    EXPECT_EQ(allocations.count(), 0u);
    // Confirms that modulation was in force during the count. Without it a rig whose routes did
    // nothing would also show no allocations.
    EXPECT_TRUE(rig.engine().globalModActive(ov::kDestToneSaturation));
}

}  // namespace

}  // namespace global_modulation_test

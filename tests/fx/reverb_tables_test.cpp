// The reverb's data and construction rules: the algorithm table, the stored early sets, the four
// stored rooms and their blend, the image-method tap sets, the random generator, and how a
// network is sized and laid out for a rate, size and shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/reverb/image_source_taps.h"
#include "fx/reverb/reverb_algorithm.h"
#include "fx/reverb/reverb_engine.h"
#include "fx/reverb/reverb_network.h"
#include "fx/reverb/reverb_random.h"
#include "fx/reverb/room_shape.h"
#include "support/allocation_counter.h"

namespace reverb_tables_test {

namespace {

using ov::EarlyTap;
using ov::ReverbAlgorithm;

// One expected record of the algorithm table. Rows are filled by position, so a field moved or
// inserted here silently shifts the values of all the rows below unless they move with it. Of the
// tap set only the size is kept.
struct AlgorithmRow {
    const char* name;
    double lineMs[8];
    std::vector<double> left, right;
    double diffuserScale, dampingScale, dampingFloor;
    int32_t quantizeBits;
    double modDepthScale, modRateScale;
    int32_t envelopeMode;
    double bassScale, trebleScale, decayTilt, earlyFeed, earlyCutoffHz;
    bool scalesWithSize;
    size_t ownTaps;  // 0 = the default set
};

// Row order is the algorithm index that the other tests pass as a bare number: 0 is "hall", 4
// "plate", 6 "room", 9 "realRoom". Only "room" and "realRoom" have tap sets of their own, and only
// "realRoom" lets its taps scale with size.
const AlgorithmRow kAlgorithms[] = {
    {"hall", {41.7, 54.9, 66.9, 78.3, 90.1, 101.3, 113.9, 127.7}, {4.76, 12.9, 19.8, 29.2}, {5.11, 13.7, 21.3, 30.1},
     0.62, 1.0, 0, 0, 1.0, 1.0, 0, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"bloom", {61.3, 79.9, 97.7, 113.3, 131.9, 149.3, 167.9, 187.1}, {11.9, 24.3, 39.7, 57.1, 73.9},
     {12.7, 26.1, 42.3, 60.7, 78.3}, 0.58, 0.9, 0, 0, 1.0, 0.8, 0, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"cosmic", {149, 211, 283, 367, 449, 541, 631, 733}, {7.9, 19.3, 31.7, 47.9, 63.1}, {8.7, 21.1, 34.3, 51.1, 66.7},
     0.72, 1.15, 0, 0, 1.6, 0.6, 0, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"chorus", {43.7, 57.1, 71.3, 83.9, 97.9, 109.7, 122.3, 139.9}, {5.9, 14.3, 22.9, 33.1}, {6.3, 15.1, 24.7, 34.9},
     0.65, 0.85, 0, 0, 2.2, 1.8, 0, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"plate", {22.1, 27.3, 31.7, 36.1, 41.9, 46.3, 51.7, 57.1}, {3.7, 9.1, 15.3, 22.7}, {4.1, 9.9, 16.7, 24.1}, 0.75,
     0.8, 0, 0, 0.45, 1.3, 0, 1.0, 1.15, 0, 0, 12000, false, 0},
    {"vintage", {37.1, 47.9, 59.3, 71.9, 83.3, 94.9, 107.3, 119.9}, {4.3, 11.3, 18.1, 27.7}, {4.9, 12.1, 19.9, 28.9},
     0.68, 1.0, 0.35, 11, 1.3, 0.7, 0, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"room", {17.3, 22.9, 28.7, 34.1, 41.3, 47.9, 54.7, 61.3}, {3.1, 8.3, 13.7}, {3.7, 9.1, 14.9}, 0.6, 1.25, 0, 0,
     0.4, 1.0, 0, 1.0, 1.0, 0, 0, 12000, false, 7},
    {"gated", {29.3, 37.1, 46.7, 57.1, 68.3, 79.7, 92.9, 107.3}, {3.9, 9.7, 16.9, 25.1}, {4.3, 10.9, 18.1, 27.7},
     0.68, 1.0, 0, 0, 0.55, 1.2, 1, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"reverse", {53.9, 68.3, 83.9, 101.3, 119.3, 139.9, 163.7, 188.9}, {10.3, 22.7, 37.9, 55.3, 71.9},
     {11.1, 24.1, 40.7, 58.9, 76.3}, 0.6, 0.92, 0, 0, 0.8, 0.75, 2, 1.0, 1.0, 0, 0, 12000, false, 0},
    {"realRoom", {23.1, 29.7, 35.9, 42.7, 49.9, 57.7, 65.9, 74.3}, {1.37, 3.61, 6.83}, {1.73, 4.13, 7.51}, 0.54, 1.28,
     0, 0, 0.12, 0.45, 0, 1.08, 0.72, 0.14, 0.2, 5200, true, 64},
};

// The records are compared with exact equality, because both sides are stored constants and no
// arithmetic comes between them; a tolerance would hide a small change to a tuning value.
TEST(ReverbTables, TheTenAlgorithmRecords) {
    const auto& table = ov::reverbAlgorithms();
    for (size_t k = 0; k < 10; ++k) {
        const AlgorithmRow& e = kAlgorithms[k];
        const ReverbAlgorithm& a = table[k];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(a.name, e.name);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(a.lineMs[static_cast<size_t>(i)], e.lineMs[i]) << "line " << i;
        EXPECT_EQ(a.diffuserMsL, e.left);
        EXPECT_EQ(a.diffuserMsR, e.right);
        // The two arrays must list the fields in the same order, since they are compared by index
        // and a failure names only that index: "scalar 3" is modDepthScale, for example.
        const double got[] = {a.diffuserScale, a.dampingScale,  a.dampingFloor, a.modDepthScale, a.modRateScale,
                              a.bassScale,     a.trebleScale,   a.decayTilt,    a.earlyFeed,     a.earlyCutoffHz};
        const double want[] = {e.diffuserScale, e.dampingScale, e.dampingFloor, e.modDepthScale, e.modRateScale,
                               e.bassScale,     e.trebleScale,  e.decayTilt,    e.earlyFeed,     e.earlyCutoffHz};
        for (size_t f = 0; f < std::size(got); ++f) EXPECT_EQ(got[f], want[f]) << "scalar " << f;
        EXPECT_EQ(a.quantizeBits, e.quantizeBits);
        EXPECT_EQ(a.envelopeMode, e.envelopeMode);
        EXPECT_EQ(a.earlyScalesWithSize, e.scalesWithSize);
        // Just the number of taps is checked here; their times and gains are covered by the tests
        // of the stored and the image-method sets.
        EXPECT_EQ(a.earlyTaps.size(), e.ownTaps);
    }
}

TEST(ReverbTables, StoredEarlySetsAreBothEarsAtOnceWithoutCrossOrFilter) {
    struct Row {
        double ms, left, right;
    };
    const std::vector<Row> defaults = {{8.1, 0.2, 0.07},   {11.7, 0.06, 0.18}, {17.3, 0.15, 0.05},
                                       {23.9, 0.04, 0.14}, {32.7, 0.1, 0.035}, {45.1, 0.03, 0.085}};
    const std::vector<Row> room = {{9.7, 0.32, 0.12},  {13.1, 0.1, 0.3},   {19.3, 0.24, 0.08}, {24.7, 0.07, 0.22},
                                   {31.9, 0.16, 0.05}, {41.3, 0.04, 0.13}, {53.9, 0.09, 0.03}};
    // Taking these addresses relies on the two accessors returning references to stored vectors;
    // the test then reads both sets in place.
    const std::pair<const std::vector<EarlyTap>*, const std::vector<Row>*> sets[] = {
        {&ov::defaultEarlyTaps(), &defaults}, {&ov::roomEarlyTaps(), &room}};
    for (const auto& [taps, rows] : sets) {
        // The sizes must agree before the loop indexes both vectors by the same k, so a mismatch
        // ends the test instead of reading past the shorter one.
        ASSERT_EQ(taps->size(), rows->size());
        for (size_t k = 0; k < rows->size(); ++k) {
            const EarlyTap& t = (*taps)[k];
            const Row& r = (*rows)[k];
            EXPECT_EQ(t.timeLeftMs, r.ms);
            EXPECT_EQ(t.timeRightMs, r.ms);
            EXPECT_EQ(t.leftFromLeft, r.left);
            EXPECT_EQ(t.rightFromRight, r.right);
            // With both times equal and no cross gains or filtering, each tap is a plain pair of
            // gains at one delay; a single sum covers the three fields that have to be zero.
            EXPECT_EQ(t.leftFromRight + t.rightFromLeft + t.filterMix, 0.0);
        }
    }
    // "AMBIENCE" carries the room set as its own.
    EXPECT_EQ(ov::reverbAlgorithms()[6].earlyTaps[3].timeLeftMs, 24.7);
}

TEST(ReverbTables, StoredRoomsSitAtTheirShapesAndBlendLinearlyBetween) {
    // Row values at shape 0, 1/3, 2/3 and 1, exactly; the corridor's and the hall's rows spelled out.
    const double corridor[19] = {14.0, 3.4, 2.8, 2.0, 1.7, 1.4, 9.5, 1.7, 1.3, 0.8,
                                 5.5,  0.6, 0.3, 7.0, 2.8, 0.0, 7.0, 1.7, 0.0};
    const double corridorScales[8] = {1.28, 0.76, 1.25, 0.78, 1.3, 0.75, 1.22, 0.8};
    const double hall[19] = {18.0, 13.0, 8.5, 9.0,  2.5, 1.6, 9.0, 10.5, 1.3, 0.6,
                             4.5,  8.0,  0.35, 13.5, 8.0, 0.35, 9.0, 6.5, 0.0};
    const double hallScales[8] = {0.72, 1.35, 0.8, 1.28, 0.7, 1.32, 0.76, 1.25};
    // Flattens a room into the column order of the stored rows: three dimensions, source,
    // listener, reflectivity, then x, y and gain of each of three reflectors, 10 + 3 x 3 = 19
    // values. The reflectors' height has no column, so it is checked here to be 1.4.
    auto values = [](const ov::RoomShape& r) {
        std::vector<double> v = {r.length,     r.width,      r.height,     r.source.x,  r.source.y,
                                 r.source.z,   r.listener.x, r.listener.y, r.listener.z, r.reflectivity};
        for (const auto& f : r.reflectors) {
            v.insert(v.end(), {f.x, f.y, f.gain});
            EXPECT_EQ(f.z, 1.4);
        }
        return v;
    };
    const std::pair<double, const double*> rows[] = {{1.0 / 3.0, corridor}, {1.0, hall}};
    const double* scales[] = {corridorScales, hallScales};
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<double> v = values(ov::roomShapeAt(rows[k].first));
        const std::array<double, 8> s = ov::shapeLineScales(rows[k].first);
        // Exact equality at shape 1/3 means the blend must leave no residue of a neighbouring room
        // when the shape falls on a stored row.
        for (int i = 0; i < 19; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], rows[k].second[i]) << k << " value " << i;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], scales[k][i]) << k << " scale " << i;
    }
    for (int r = 0; r < ov::kStoredRoomCount; ++r) {
        // The rooms sit a third apart, so r / 3.0 runs over 0, 1/3, 2/3 and 1 and each step has to
        // return its own row unchanged.
        const std::vector<double> v = values(ov::roomShapeAt(r / 3.0));
        for (int i = 0; i < 19; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], ov::kStoredRooms[r][i]) << r;
        EXPECT_EQ(ov::kStoredRooms[r][27], 0.0);
    }
    // Halfway from the chamber to the hall; out-of-range shapes clamp.
    EXPECT_DOUBLE_EQ(ov::roomShapeAt(5.0 / 6.0).length, 12.2);
    // Clamping at both ends returns the end rooms themselves: 7.4 is the first room's length and
    // 18.0 the last one's, with no extrapolation beyond them.
    EXPECT_EQ(ov::roomShapeAt(-1.0).length, 7.4);
    EXPECT_EQ(ov::roomShapeAt(3.0).length, 18.0);

    // Shape 0 keeps every line at its table length; the stored scales fade in over 0..0.15.
    for (double k : ov::shapeLineScales(0.0)) EXPECT_EQ(k, 1.0);
    const std::array<double, 8> near0 = ov::shapeLineScales(0.075);
    const double blended0 = 0.775 * 1.02 + 0.225 * 1.28;  // line 0 at 3 x 0.075 into the corridor
    EXPECT_NEAR(near0[0], (blended0 - 1.0) * 0.5 + 1.0, 1e-12);
}

// Summed squared gains per ear.
std::pair<double, double> earEnergies(const std::vector<EarlyTap>& taps) {
    double l = 0.0, r = 0.0;
    for (const EarlyTap& t : taps) {
        // An ear hears both input channels, so its direct and its cross gain both count. The
        // filter mix is left out of the sum.
        l += t.leftFromLeft * t.leftFromLeft + t.leftFromRight * t.leftFromRight;
        r += t.rightFromLeft * t.rightFromLeft + t.rightFromRight * t.rightFromRight;
    }
    return {l, r};
}

TEST(ReverbTables, ImageSourceSetsAreNormalisedAndTheRealRoomDropsItsTwoLatestImages) {
    const std::vector<EarlyTap> images = ov::realRoomImages();
    const std::vector<EarlyTap> taps = ov::realRoomTaps();
    ASSERT_EQ(images.size(), 66u);
    ASSERT_EQ(taps.size(), 64u);
    EXPECT_EQ(ov::reverbAlgorithms()[9].earlyTaps.size(), 64u);
    // The sum of both ears' times orders the images, so neither ear decides alone which of them
    // count as latest.
    auto arrival = [](const EarlyTap& t) { return t.timeLeftMs + t.timeRightMs; };
    // The kept taps are the first 64 images in the same order and at the same times; normalising
    // may touch nothing but the gains.
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(taps[k].timeLeftMs, images[k].timeLeftMs) << k;
    for (size_t k = 1; k < 66; ++k) EXPECT_LE(arrival(images[k - 1]), arrival(images[k])) << k;
    // The order allows ties elsewhere, but not at the cut: if images 63 and 64 arrived together,
    // which of them is dropped would depend on how the sort treats equal keys.
    EXPECT_LT(arrival(images[63]), arrival(images[64]));
    // Normalising keeps the ratios and brings the louder ear to 0.58^2.
    EXPECT_NEAR(taps[5].leftFromLeft / taps[5].rightFromRight, images[5].leftFromLeft / images[5].rightFromRight, 1e-12);
    const auto [l, r] = earEnergies(taps);
    // The limit is 0.3364, and it is the louder ear that meets it. Both ears share one factor, so
    // the quieter one stays below and the balance between them survives.
    EXPECT_NEAR(std::max(l, r), 0.58 * 0.58, 1e-12);

    for (double shape : {0.0, 0.5, 1.0}) {
        const auto set = ov::imageSourceTaps(ov::roomShapeAt(shape));
        // Copied into a vector because earEnergies takes one, while the shape's set comes in a
        // container of its own.
        const std::vector<EarlyTap> v(set.begin(), set.end());
        const auto [sl, sr] = earEnergies(v);
        EXPECT_NEAR(std::max(sl, sr), 0.58 * 0.58, 1e-12) << shape;
        for (const EarlyTap& t : v) {
            EXPECT_GT(t.timeLeftMs, 0.0);
            EXPECT_LE(t.filterMix, 0.82);
        }
    }
    // The studio's reflectors have no gain: its last three taps are silent.
    const auto studio = ov::imageSourceTaps(ov::roomShapeAt(0.0));
    for (int k = 46; k < 49; ++k) EXPECT_EQ(studio[static_cast<size_t>(k)].leftFromLeft, 0.0);
    // One first-order image by hand: the studio's far end wall (e = 1), 5.6 m of it to each ear
    // along the length.
    const double x = 2.0 * 7.4 - 2.15;
    // The source at 2.15 m mirrored in the wall at 7.4 m lies at x = 12.65 m. To the left ear that
    // leaves 7.59 m along the length, 2.5 m across and 0.07 m in height, a path of about 7.99 m,
    // or 23.30 ms at 343 m/s.
    const double dy = 1.55 - 4.05, dz = 1.35 - 1.28;
    const double dL = std::sqrt((x - 5.06) * (x - 5.06) + dy * dy + dz * dz);
    bool found = false;
    // The whole set is searched, so the test does not depend on the position this image has among
    // the taps.
    for (const EarlyTap& t : studio) found |= std::fabs(t.timeLeftMs - dL / 343.0 * 1000.0) < 1e-9;
    EXPECT_TRUE(found);
}

// Each output of this generator is a 32-bit integer divided by 2^32, which a double holds exactly,
// so the sequences can be compared without a tolerance.
TEST(ReverbTables, MulberryGeneratorFromTheSlotTag) {
    EXPECT_EQ(ov::ReverbEngine::kSlotTag, 0x434C4458u);  // "CLDX"
    ov::ReverbRandom tagged{ov::ReverbEngine::kSlotTag};
    // Seed 0 is a valid start: the state moves on by adding a constant, so it does not stick at
    // zero as a purely shifting generator would.
    ov::ReverbRandom zero{0};
    // Values of an independent 32-bit implementation of the same generator.
    const double fromTag[] = {0.51231367560103536, 0.7727064648643136, 0.7213154723867774};
    const double fromZero[] = {0.26642920868471265, 0.0003297457005828619, 0.22327202744781971};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(tagged.next(), fromTag[k]) << k;
        EXPECT_EQ(zero.next(), fromZero[k]) << k;
    }
}

TEST(ReverbNetwork, BuffersAreSizedForTheLargestSizeShapeAndEarlyField) {
    struct Row {
        double rate;
        int32_t algorithm;
        size_t firstLine, lastLine, firstDiffuser, earlyLength;
    };
    // ceil((T x 2.8 + 0.007) x R); floor(R x ms / 1000 + 0.5); max(ceil(f maxMs R), ceil(0.6 R)) + 8.
    const Row rows[] = {
        {48000.0, 0, 5941, 17499, 228, 28808},
        {96000.0, 2, 40724, 197703, 758, 57608},
        {44100.0, 9, 3162, 9484, 60, 26468},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.algorithm);
        // The size passed here is 1, yet the buffers must already hold the largest case, because
        // later loads reuse them. Size 2 with the hall's largest line scale, 1.35, needs 2.7 times
        // the table length, which the factor 2.8 covers.
        const ov::ReverbNetwork n = ov::buildNetwork(r.algorithm, r.rate, 1.0, 0.0);
        EXPECT_EQ(n.lines.buffer[0].size(), r.firstLine);
        EXPECT_EQ(n.lines.buffer[7].size(), r.lastLine);
        EXPECT_EQ(n.diffusersL[0].buffer.size(), r.firstDiffuser);
        EXPECT_EQ(n.earlyLength, static_cast<int32_t>(r.earlyLength));
        EXPECT_EQ(n.early.size(), r.earlyLength);
        // A shape was passed to the build, but it sets only the line lengths; -1 lies outside 0..1
        // and marks that no shape taps have been applied yet.
        EXPECT_EQ(n.lastShape, -1.0);
    }
    // Every room's latest reflection at size 2 stays inside the early buffer, with the margin the
    // interpolated read needs.
    const ov::ReverbNetwork plate = ov::buildNetwork(4, 48000.0, 1.0, 0.0);
    // The plate uses the default taps like the hall, so its early buffer is 28808 frames too. At
    // size 2 the latest reflection of any room must therefore come before about 300 ms: 28806 / 2
    // / 48 = 300.06.
    double latest = 0.0;
    for (int k = 0; k <= 100; ++k)
        for (const EarlyTap& t : ov::imageSourceTaps(ov::roomShapeAt(k / 100.0)))
            latest = std::max({latest, t.timeLeftMs, t.timeRightMs});
    EXPECT_LT(latest / 1000.0 * 48000.0 * 2.0, plate.earlyLength - 2.0);
}

TEST(ReverbNetwork, OnlyTheRealRoomsTapsFollowSizeAndKeepFractionalTimes) {
    constexpr double kRate = 48000.0;
    for (int32_t a = 0; a < 10; ++a) {
        SCOPED_TRACE(a);
        const ov::ReverbNetwork n = ov::buildNetwork(a, kRate, 1.5, 0.0);
        // An empty set in the table stands for the default taps, and the network has to resolve
        // that in the same way.
        const std::vector<EarlyTap>& own =
            ov::reverbAlgorithms()[static_cast<size_t>(a)].earlyTaps.empty() ? ov::defaultEarlyTaps()
                                                                             : ov::reverbAlgorithms()[static_cast<size_t>(a)].earlyTaps;
        ASSERT_EQ(n.taps.size(), own.size());
        bool fractional = false;
        for (size_t k = 0; k < own.size(); ++k) {
            // The expressions here and below follow the network's order of operations; a regrouped
            // product could differ in the last bit and fail the exact comparisons.
            const double exact = own[k].timeLeftMs / 1000.0 * kRate;
            if (a == 9) {
                EXPECT_EQ(n.taps[k].baseLeft, exact);
                EXPECT_EQ(n.taps[k].left, exact * 1.5);
                fractional |= n.taps[k].baseLeft != std::floor(n.taps[k].baseLeft);
            } else {
                // Fixed taps are rounded to whole samples and ignore size: 8.1 ms is 388.8
                // samples, stored as 389, and it stays 389 at size 1.5.
                EXPECT_EQ(n.taps[k].baseLeft, std::floor(exact + 0.5));
                EXPECT_EQ(n.taps[k].left, n.taps[k].baseLeft);
            }
        }
        // One fractional time is enough as proof that the real room's taps are not rounded, since
        // a single tap could fall on a whole sample by chance.
        EXPECT_EQ(fractional, a == 9);
        // Lines at their table lengths x size (shape 0: every scale exactly 1); golden-angle LFOs.
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(n.lines.delay[i], ov::reverbAlgorithms()[static_cast<size_t>(a)].lineMs[i] / 1000.0 * 1.5 * kRate);
            const double offset = std::fmod(static_cast<double>(i) * 2.399963, 2.0 * std::numbers::pi);
            EXPECT_DOUBLE_EQ(n.lines.lfoSine[i], std::sin(offset));
            EXPECT_DOUBLE_EQ(n.lines.lfoCosine[i], std::cos(offset));
        }
        EXPECT_EQ(n.lfoPhase, 0.0);
    }
}

TEST(ReverbNetwork, ShapeTapsJumpOnFirstUseThenOnlyMoveTheirTargets) {
    constexpr double kRate = 48000.0;
    ov::ReverbNetwork n = ov::buildNetwork(0, kRate, 1.2, 0.5);
    const auto chamberish = ov::imageSourceTaps(ov::roomShapeAt(0.5));
    // The first call after a build finds lastShape at -1 and sets the current positions straight
    // to the new ones. Targets are kept without size, which is multiplied in only for the current
    // position.
    ov::applyShape(n, 0.5, kRate, 1.2);
    EXPECT_EQ(n.lastShape, 0.5);
    EXPECT_EQ(n.shapeTaps[3].targetLeft, chamberish[3].timeLeftMs / 1000.0 * kRate);
    EXPECT_EQ(n.shapeTaps[3].left, n.shapeTaps[3].targetLeft * 1.2);
    EXPECT_EQ(n.shapeTaps[3].gains[0], chamberish[3].leftFromLeft);
    ov::applyShape(n, 1.0, kRate, 1.2);
    // The second call must change the target alone. If it moved the current position as well, the
    // taps would jump and the change of shape could be heard as a click.
    EXPECT_NE(n.shapeTaps[3].targetLeft, chamberish[3].timeLeftMs / 1000.0 * kRate);
    EXPECT_EQ(n.shapeTaps[3].left, chamberish[3].timeLeftMs / 1000.0 * kRate * 1.2);  // glides from here
    // Loading clears the state and forgets the shape, but keeps the LFO phase.
    n.lines.buffer[2][10] = 0.5;
    // Marks are planted in the state so that the checks after loading can tell a value that was
    // cleared from one that was merely zero before.
    n.lfoPhase = 1.0;
    n.early[5].rawL = 0.25;
    n.savedEarlyIndex = 17;
    // The argument order differs from applyShape: here rate, size, shape, there shape, rate, size.
    // All are plain numbers, so a swap compiles without complaint.
    ov::loadNetwork(n, kRate, 0.8, 0.0);
    EXPECT_EQ(n.lines.buffer[2][10], 0.0);
    EXPECT_EQ(n.lfoPhase, 1.0);
    EXPECT_EQ(n.lines.delay[2], 66.9 / 1000.0 * 0.8 * kRate);
    EXPECT_EQ(n.early[5].rawL, 0.0);
    EXPECT_EQ(n.savedEarlyIndex, 0);
    // Back at -1, the next applyShape jumps again instead of gliding from the positions of the
    // sound before the load.
    EXPECT_EQ(n.lastShape, -1.0);
    EXPECT_EQ(n.shapeTaps[3].left, 0.0);
    EXPECT_EQ(n.shapeTaps[3].gains[0], 0.0);
}

TEST(ReverbNetwork, ConstructionAllocatesTheTenNetworksAndNothingAfterAllocates) {
    ov::ReverbSettings s;
    s.shape = 0.4;
    ovtest::AllocationScope built;
    auto engine = std::make_unique<ov::ReverbEngine>(48000.0, s);
    // A count above zero also proves that the counter sees allocations at all, without which the
    // zeros expected below would mean nothing.
    EXPECT_GT(built.count(), 0u);
    // Every network has its memories, all in one block the size of the largest network's.
    size_t largest = 0;
    for (int32_t a = 0; a < 10; ++a) {
        EXPECT_FALSE(engine->network(a).lines.buffer[7].empty()) << a;
        // All ten networks start at the same address, so they overlay one another and only one can
        // hold its sound at a time; a newly chosen network must be cleared before it runs.
        EXPECT_EQ(engine->network(a).diffusersL[0].buffer.data(), engine->network(0).diffusersL[0].buffer.data()) << a;
        const ov::ReverbNetworkStorage need = ov::networkStorage(a, 48000.0);
        largest = std::max(largest, need.delays * sizeof(double) + need.earlyFrames * sizeof(ov::ReverbEarlyFrame));
    }
    // At 48 kHz this is 4 x (7680 + 2400 + 8) = 40352 doubles. The bound below adds four further
    // lines of 148808 doubles each to the largest network.
    const size_t pitchShifters = 4 * (static_cast<size_t>(0.16 * 48000.0 + 0.5) + static_cast<size_t>(0.05 * 48000.0 + 0.5) + 8);
    EXPECT_LE(engine->bufferBytes(), largest + 4 * (static_cast<size_t>(3.1 * 48000.0 + 0.5) + 8) * sizeof(double) +
                                         pitchShifters * sizeof(double));

    float l = 0.0f, r = 0.0f;
    const ovtest::AllocationScope running;
    // Twenty steps take the settings through every model twice while shape and size rise. The mode
    // set after each block, 9 - k % 10, is never the model just played, so each step asks for a
    // real switch.
    for (int32_t k = 0; k < 20; ++k) {
        s.model = k % 10;
        s.shape = 0.05 * k;
        s.size = 0.5 + 0.07 * k;
        engine->setSettings(s);
        for (int i = 0; i < 64; ++i) engine->processFrame(0.3f, -0.2f, l, r);
        engine->setMode(9 - k % 10, k % 2 == 0);
        if (k == 13) engine->reset();
    }
    const size_t whileRunning = running.count();  // (a failing check allocates its message)
    // Built before the next scope opens, because building allocates the buffers; loading at the
    // largest size and shape must then fit into them.
    ov::ReverbNetwork spare = ov::buildNetwork(3, 48000.0, 1.0, 0.0);
    const ovtest::AllocationScope loading;
    ov::loadNetwork(spare, 48000.0, 2.0, 1.0);
    ov::applyShape(spare, 0.7, 48000.0, 2.0);
    const size_t whileLoading = loading.count();
    EXPECT_EQ(whileRunning, 0u);
    EXPECT_EQ(whileLoading, 0u);
}

}  // namespace

}  // namespace reverb_tables_test

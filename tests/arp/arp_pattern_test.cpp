// Pattern arithmetic: the walk of every play order over n entries and the
// octave layouts.
#include "engine/arp_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace arp_pattern_test {

namespace {

// The index depends only on the mode, step number and entry count, so no state is carried between
// calls and the walk can start from step 0 at any time.
std::vector<int32_t> walk(int32_t mode, int32_t n, int32_t steps) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < steps; ++i) out.push_back(ov::arpPatternIndex(mode, static_cast<uint64_t>(i), n));
    return out;
}

TEST(ArpPattern, OrdersWalkFourEntries) {
    struct Row {
        int32_t mode;
        int32_t length;
        std::vector<int32_t> cycle;
    };
    // With n = 4, UpDown plays each end once (2n - 2 = 6 steps) and UpDown2 repeats the ends (2n =
    // 8). Converge works from the outside in, and Diverge is that same list backwards. AsPlayed
    // and PlayedRev give equal indices, so this arithmetic does not do the reversing.
    const Row rows[] = {
        {ov::kArpUp, 4, {0, 1, 2, 3}},
        {ov::kArpDown, 4, {3, 2, 1, 0}},
        {ov::kArpUpDown, 6, {0, 1, 2, 3, 2, 1}},
        {ov::kArpUpDown2, 8, {0, 1, 2, 3, 3, 2, 1, 0}},
        {ov::kArpDownUp, 6, {3, 2, 1, 0, 1, 2}},
        {ov::kArpDownUp2, 8, {3, 2, 1, 0, 0, 1, 2, 3}},
        {ov::kArpConverge, 4, {0, 3, 1, 2}},
        {ov::kArpDiverge, 4, {2, 1, 3, 0}},
        {ov::kArpAsPlayed, 4, {0, 1, 2, 3}},
        {ov::kArpPlayedRev, 4, {0, 1, 2, 3}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ov::arpPatternLength(r.mode, 4), r.length) << "mode " << r.mode;
        // Two cycles: the walk repeats with the pattern length.
        std::vector<int32_t> twice = r.cycle;
        twice.insert(twice.end(), r.cycle.begin(), r.cycle.end());
        EXPECT_EQ(walk(r.mode, 4, 2 * r.length), twice) << "mode " << r.mode;
    }
}

TEST(ArpPattern, DegenerateSizesStayInRange) {
    for (int32_t mode = 1; mode < ov::kArpModeCount; ++mode) {
        for (int32_t n : {0, 1}) {
            // The length is at least 1 even with no entries, so it can be used as a divisor. For
            // one entry UpDown's 2n - 2 would be 0 and is raised to 1, while the repeating modes
            // keep 2n = 2, both steps being index 0.
            EXPECT_EQ(ov::arpPatternLength(mode, n), (mode == ov::kArpUpDown2 || mode == ov::kArpDownUp2) && n == 1 ? 2 : 1);
            for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ov::arpPatternIndex(mode, static_cast<uint64_t>(i), n), 0);
        }
        // A step counter far beyond 2^32 still lands inside the pattern.
        const int32_t index = ov::arpPatternIndex(mode, 0xFFFFFFFFFFFFull, 5);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 5);
    }
    // An empty list gives 0, and a negative position is treated as the first one. Position 99
    // becomes 3, which in the order 0, 3, 1, 2 is entry 2.
    EXPECT_EQ(ov::convergeIndex(7, 0), 0);
    EXPECT_EQ(ov::convergeIndex(-3, 4), 0);
    EXPECT_EQ(ov::convergeIndex(99, 4), 2);  // clamped to the last position
}

TEST(ArpPattern, OctaveLayouts) {
    struct Row {
        int32_t octaves;
        int32_t order;
        std::vector<int32_t> shifts;
    };
    // Alternate climbs and comes back without repeating either end, so it has 2 * octaves - 2
    // blocks: 4 for three octaves, 6 for four. A single octave would give 0 and is held at one
    // block.
    const Row rows[] = {
        {1, ov::kArpOctAlternate, {0}},
        {3, ov::kArpOctUp, {0, 1, 2}},
        {3, ov::kArpOctDown, {2, 1, 0}},
        {3, ov::kArpOctAlternate, {0, 1, 2, 1}},
        {2, ov::kArpOctAlternate, {0, 1}},  // equals UP
        {4, ov::kArpOctAlternate, {0, 1, 2, 3, 2, 1}},
        {3, 7, {0, 1, 2}},  // unknown order behaves as UP
    };
    for (const Row& r : rows) {
        // An assertion that stops the test, since the block numbers below are only meaningful when
        // the counts agree.
        ASSERT_EQ(ov::arpOctaveBlockCount(r.octaves, r.order), static_cast<int32_t>(r.shifts.size()));
        for (size_t b = 0; b < r.shifts.size(); ++b)
            EXPECT_EQ(ov::arpOctaveOfBlock(r.octaves, r.order, static_cast<int32_t>(b)), r.shifts[b])
                << r.octaves << " octaves, order " << r.order << ", block " << b;
    }
}

}  // namespace

}  // namespace arp_pattern_test

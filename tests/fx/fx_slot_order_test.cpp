// Slot order from the position parameters: the stable sort, ties, rejection of non-permutations,
// and the split into mono and stereo running orders with the Cab and Comp flags.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fx/fx_slot_order.h"
#include "ov_api.h"

namespace fx_slot_order_test {

namespace {

using ov::FxSlotOrder;

// Registry defaults of stomp, amp, cab, comp, eq, wah, fat, ens, tape, plate, modfx `*_pos`.
constexpr float kDefaults[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 7};

// One sort case: positions is indexed by slot type, while order lists slot types in running order.
// Types 0 to 6 are mono and 7 to 10 stereo. firstStereo is the index in order of the first stereo
// type, and the two flags say whether type 2 (Cab) or type 3 (Comp) runs after it.
struct OrderCase {
    const char* name;
    std::vector<float> positions;  // by slot type
    std::vector<int32_t> order;
    int32_t firstStereo;
    bool stereoCab;
    bool stereoComp;
};

// In "tie across families" types 6 and 10 share key 7. The lower type goes first, so the mono slot
// stays ahead and firstStereo remains 7. In "cab after reverb" type 10 comes up at index 6 and
// type 2 runs last, which sets stereoCab alone.
const OrderCase kCases[] = {
    {"defaults", {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 7}, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 7, false, false},
    {"all equal keep type order", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 7, false, false},
    {"all zero keep type order", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 7, false, false},
    {"tie: lower type first", {3, 3, 1, 4, 5, 0, 6, 8, 9, 10, 7}, {5, 2, 0, 1, 3, 4, 6, 10, 7, 8, 9}, 7, false, false},
    {"tie across families", {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 7}, {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9}, 7, false, false},
    {"cab after reverb", {1, 2, 10, 4, 5, 0, 6, 8, 9, 9.5f, 7}, {5, 0, 1, 3, 4, 6, 10, 7, 8, 9, 2}, 6, true, false},
    {"comp after modulation", {1, 2, 3, 8, 5, 0, 6, 9, 10, 10, 7}, {5, 0, 1, 2, 4, 6, 10, 3, 7, 8, 9}, 6, false, true},
    {"stereo slot first", {1, 2, 3, 4, 5, 1, 6, 8, 9, 0, 7}, {9, 0, 5, 1, 2, 3, 4, 6, 10, 7, 8}, 0, true, true},
    {"fractional keys", {0.5f, 0.25f, 3, 4, 5, 0, 6, 8, 9, 10, 7}, {5, 1, 0, 2, 3, 4, 6, 10, 7, 8, 9}, 7, false, false},
};

TEST(FxSlotOrder, ConstructionHoldsTheOrderOfTheRegistryDefaults) {
    FxSlotOrder built;
    FxSlotOrder fromDefaults;
    // Must be an ASSERT: a rejected call keeps the constructed order, and the comparison below
    // would then pass without testing anything.
    ASSERT_TRUE(fromDefaults.adoptPositions(kDefaults));
    for (int i = 0; i < 11; ++i) EXPECT_EQ(built.order[i], fromDefaults.order[i]) << i;
    const int32_t mono[7] = {5, 0, 1, 2, 3, 4, 6};
    // Stereo entries are stored less 7, so the types 10, 7, 8, 9 become 3, 0, 1, 2.
    const int32_t stereo[4] = {3, 0, 1, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(built.monoOrder[i], mono[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(built.stereoOrder[i], stereo[i]);
    EXPECT_EQ(built.firstStereo, 7);
}

TEST(FxSlotOrder, PositionsSortStablyAndSplitIntoTheFamilies) {
    for (const OrderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so no order carries over from the row before.
        FxSlotOrder o;
        ASSERT_TRUE(o.adoptPositions(c.positions.data()));
        for (int i = 0; i < 11; ++i) EXPECT_EQ(o.order[i], c.order[i]) << "position " << i;
        EXPECT_EQ(o.firstStereo, c.firstStereo);
        EXPECT_EQ(o.stereoCab, c.stereoCab);
        EXPECT_EQ(o.stereoComp, c.stereoComp);
        // The split lists are the order filtered by family.
        int m = 0, s = 0;
        // m and s each advance only when their own family comes up, so both lists are checked in
        // running order without gaps.
        for (int i = 0; i < 11; ++i) {
            if (c.order[i] < 7) EXPECT_EQ(o.monoOrder[m++], c.order[i]);
            else EXPECT_EQ(o.stereoOrder[s++], c.order[i] - 7);
        }
    }
}

TEST(FxSlotOrder, ANonPermutationLeavesThePreviousOrder) {
    FxSlotOrder o;
    // Key 3.5 puts type 10 between Cab (3) and Comp (4), so firstStereo becomes 4. The order now
    // differs from the constructed one, and a rejection that fell back to the defaults would show.
    const float moved[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 3.5f};
    ASSERT_TRUE(o.adoptPositions(moved));
    const FxSlotOrder before = o;
    // Type 9 appears twice and 10 is missing; the next two arrays go one past the highest type and
    // one below zero.
    const int32_t repeated[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    const int32_t outOfRange[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    const int32_t negative[11] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const int32_t* bad : {repeated, outOfRange, negative}) {
        EXPECT_FALSE(o.adopt(bad));
        for (int i = 0; i < 11; ++i) EXPECT_EQ(o.order[i], before.order[i]);
        EXPECT_EQ(o.firstStereo, before.firstStereo);
    }
    // NaN keys never move past anything, so the result is still a permutation and is adopted.
    float withNan[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 7};
    withNan[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(o.adoptPositions(withNan));
    EXPECT_TRUE(ov::isSlotPermutation(o.order));
}

TEST(FxSlotOrder, SlotTypesMatchTheExportedSlotVocabulary) {
    // Listed by slot type, so the index here must agree with the numbering used in the sort cases.
    const char* posParams[11] = {"stomp_pos", "amp_pos", "cab_pos",  "comp_pos",  "eq_pos",   "wah_pos",
                                 "fat_pos",   "ens_pos", "tape_pos", "plate_pos", "modfx_pos"};
    ASSERT_EQ(ov_fx_slot_count(), 11);
    for (int t = 0; t < 11; ++t) EXPECT_EQ(std::string(ov_fx_slot_pos_param(t)), posParams[t]) << t;
    // The enum name and the exported id differ for this slot, so the lookup goes through
    // slotIndex.
    EXPECT_EQ(std::string(ov_fx_slot_id(ov::slotIndex(ov::FxSlotType::Reverb))), "plate");
    EXPECT_EQ(std::string(ov_fx_slot_id(ov::slotIndex(ov::FxSlotType::Modulation))), "modulation");
    // One past the last type must still return a real string, since building a std::string from
    // null is undefined.
    EXPECT_EQ(std::string(ov_fx_slot_pos_param(11)), "");
}

}  // namespace

}  // namespace fx_slot_order_test

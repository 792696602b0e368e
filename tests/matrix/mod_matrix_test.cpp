// The modulation matrix: the route-slot rules and refusals, the per-voice / global
// partition with its source masks and destination list, route ids, depths, the destination
// numbering (global set, depth scales) and route changes without allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/allocation_counter.h"
#include "voice/mod_matrix.h"
#include "voice/mod_route_slots.h"
#include "voice/mod_routing.h"

namespace mod_matrix_test {

namespace {

using ov::ModMatrix;
using ov::ModRouteSlots;
using Result = ov::ModRouteSlots::SetResult;

// Ids in the matrix's own storage order, not the order of adding, so a comparison checks the
// partition as well as the contents.
std::vector<int32_t> routeIds(const ModMatrix& m) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < m.count(); ++i) ids.push_back(m.route(i).id);
    return ids;
}

// Two pointers cannot form a list of uint16_t, so the braces pick the iterator-range constructor.
// The result is a copy that a later add or remove leaves as it was.
std::vector<uint16_t> destList(const ModMatrix& m) { return {m.destList(), m.destList() + m.destCount()}; }

// Each case runs against a fresh matrix whose slot 0 is already taken, so a refusal can be told
// from a request that first removed the old route. Valid slots run from 0 to 63: the table tries
// 64 and -1 as the nearest values outside, and 63 as the last one inside.
TEST(ModRouteSlots, RefusesOutOfRangeAndRetiredRoutes) {
    struct Case {
        int32_t slot, source, destination;
        Result expected;
    };
    const Case cases[] = {
        {64, 0, 0, Result::Refused},   {-1, 0, 0, Result::Refused},   {0, 13, 178, Result::Refused},
        {0, 13, 0, Result::Refused},   {0, 0, 177, Result::Refused},  {0, 0, 178, Result::Refused},
        {0, 0, 180, Result::Refused},  {0, 50, 0, Result::Refused},   {0, 0, 216, Result::Refused},
        {0, 0, 176, Result::Placed},   {0, 12, 181, Result::Placed},  {63, 49, 215, Result::Placed},
        {5, 14, 0, Result::Placed},
    };
    for (const Case& c : cases) {
        ModMatrix m;
        ModRouteSlots slots;
        // Slot 0 already routed: a refused request must leave its route alone.
        ASSERT_EQ(slots.set(m, 0, ov::kSrcLfo1, ov::kDestCutoff, 3.0f), Result::Placed);
        // Kept because the count alone cannot show a swap: a refused request that replaced slot 0
        // would still leave one route, but with another id.
        const int32_t before = slots.routeId(0);
        const Result r = slots.set(m, c.slot, static_cast<uint16_t>(c.source), static_cast<uint16_t>(c.destination), 1.0f);
        EXPECT_EQ(r, c.expected) << c.slot << " " << c.source << " -> " << c.destination;
        if (r == Result::Refused) {
            EXPECT_EQ(m.count(), 1);
            EXPECT_EQ(slots.routeId(0), before);
        } else {
            EXPECT_NE(slots.routeId(c.slot), 0);
            // A placed request for slot 0 replaces the route set above, so the count stays 1;
            // another slot adds a second route.
            EXPECT_EQ(m.count(), c.slot == 0 ? 1 : 2);
        }
        // accepts() takes the same three numbers without a matrix and has to agree with set(), so
        // a caller can ask first without changing anything.
        EXPECT_EQ(ModRouteSlots::accepts(c.slot, c.source, c.destination), c.expected != Result::Refused);
    }
}

TEST(ModRouteSlots, SettingASlotAgainReplacesItsRouteAndIdsAreNeverReused) {
    ModMatrix m;
    ModRouteSlots slots;
    slots.set(m, 3, ov::kSrcEnv2, ov::kDestCutoff, 2.0f);
    // A new matrix starts its ids at 1, so the ids here run 1, then 2 for the replacement, then 3
    // for slot 7 after the clear. The expectations use offsets from the first id.
    const int32_t first = slots.routeId(3);
    slots.set(m, 3, ov::kSrcLfo1, ov::kDestResonance, 4.0f);
    ASSERT_EQ(m.count(), 1);
    EXPECT_GT(slots.routeId(3), first);
    EXPECT_EQ(m.route(0).source, ov::kSrcLfo1);
    EXPECT_EQ(m.route(0).destination, ov::kDestResonance);

    // Clearing and setting again still hands out fresh ids.
    EXPECT_TRUE(slots.clear(m, 3));
    EXPECT_EQ(m.count(), 0);
    // Id 0 means an empty slot, which is why the matrix never hands it out for a route.
    EXPECT_EQ(slots.routeId(3), 0);
    slots.set(m, 7, ov::kSrcLfo1, ov::kDestResonance, 4.0f);
    // The counter belongs to the matrix and not to a slot: slot 7 has never been used, yet it gets
    // the id after the one slot 3 gave up. A stale id therefore can't reach a newer route.
    EXPECT_EQ(slots.routeId(7), first + 2);
    EXPECT_EQ(m.nextId(), first + 3);
}

// The result of clear() tells the caller whether the routes changed; Rig::clear runs the voice's
// route-change handler only on true. Slots outside 0 to 63 count as unchanged too, and so does a
// second clear of the same slot.
TEST(ModRouteSlots, ClearingAnEmptySlotReportsNoChange) {
    ModMatrix m;
    ModRouteSlots slots;
    EXPECT_FALSE(slots.clear(m, 0));
    EXPECT_FALSE(slots.clear(m, 64));
    EXPECT_FALSE(slots.clear(m, -1));
    slots.set(m, 0, ov::kSrcVelocity, ov::kDestPan, 1.0f);
    EXPECT_TRUE(slots.clear(m, 0));
    EXPECT_FALSE(slots.clear(m, 0));
}

TEST(ModMatrix, PartitionKeepsPerVoiceRoutesFirstInStableOrder) {
    ModMatrix m;
    const int32_t r1 = m.addRoute(ov::kSrcLfo1, ov::kDestCutoff, 1.0f);     // per voice
    const int32_t r2 = m.addRoute(ov::kSrcEnv1, ov::kDestAmpDrive, 1.0f);   // global
    const int32_t r3 = m.addRoute(ov::kSrcEnv2, ov::kDestShape1Drive, 1.0f);  // per voice
    // The global route was added second but is stored last, while the two per-voice routes keep
    // their order of adding. A loop over the first perVoiceCount() entries thus meets just the
    // per-voice routes.
    EXPECT_EQ(routeIds(m), (std::vector<int32_t>{r1, r3, r2}));
    EXPECT_EQ(m.perVoiceCount(), 2);
    // One bit per source index, kept apart for the two partitions: Env 1 feeds only a global route
    // here, so it is missing from the per-voice mask.
    EXPECT_EQ(m.perVoiceSourceMask(), (1u << ov::kSrcLfo1) | (1u << ov::kSrcEnv2));
    EXPECT_EQ(m.globalSourceMask(), 1u << ov::kSrcEnv1);
    // The destination list is split like the routes: its first perVoiceDestCount() entries are per
    // voice and the rest are global.
    EXPECT_EQ(destList(m), (std::vector<uint16_t>{ov::kDestCutoff, ov::kDestShape1Drive, ov::kDestAmpDrive}));
    EXPECT_EQ(m.perVoiceDestCount(), 2);

    // Removing R1 moves the last route (R2) into its place; the rebuild restores the order.
    ASSERT_TRUE(m.removeRoute(r1));
    // The move alone would leave R2, R3, with a global route ahead of a per-voice one, so a
    // removal has to partition again and not just close the gap.
    EXPECT_EQ(routeIds(m), (std::vector<int32_t>{r3, r2}));
    EXPECT_EQ(m.perVoiceCount(), 1);
    EXPECT_EQ(m.perVoiceSourceMask(), 1u << ov::kSrcEnv2);
    EXPECT_EQ(destList(m), (std::vector<uint16_t>{ov::kDestShape1Drive, ov::kDestAmpDrive}));
    EXPECT_EQ(m.perVoiceDestCount(), 1);
    EXPECT_EQ(m.route(2).id, 0);  // entries above count are zero

    EXPECT_FALSE(m.removeRoute(r1));  // an unknown id changes nothing
    EXPECT_EQ(m.count(), 2);
}

TEST(ModMatrix, DestinationListNamesEachRoutedDestinationOnce) {
    ModMatrix m;
    m.addRoute(ov::kSrcAftertouch, ov::kDestTapeMix, 1.0f);  // global, before any per-voice route
    m.addRoute(ov::kSrcLfo1, ov::kDestCutoff, 1.0f);
    m.addRoute(ov::kSrcLfo2, ov::kDestCutoff, -1.0f);
    m.addRoute(ov::kSrcEnv1, ov::kDestTapeMix, 1.0f);
    // Four routes give two entries. The cutoff comes first although the tape mix was routed before
    // it, because per-voice destinations lead the list.
    EXPECT_EQ(destList(m), (std::vector<uint16_t>{ov::kDestCutoff, ov::kDestTapeMix}));
    EXPECT_EQ(m.perVoiceDestCount(), 1);
    EXPECT_TRUE(m.isRouted(ov::kDestTapeMix));
    EXPECT_FALSE(m.isRouted(ov::kDestCutoff2));
}

// isRouted answers from a mask kept with the list below 512 and from the list above: both
// follow every add and remove, a destination counts while any route still targets it.
TEST(ModMatrix, IsRoutedFollowsTheDestinationListThroughAddsAndRemoves) {
    ModMatrix m;
    // Compares isRouted with a plain search of the list for destinations 0 to 699, which crosses
    // the limit of the mask at 512 and includes 600. A failed ASSERT leaves only this lambda, so
    // the test itself carries on.
    auto agrees = [&m](const char* when) {
        const std::vector<uint16_t> list = destList(m);
        for (int d = 0; d < 700; ++d) {
            const bool listed = std::find(list.begin(), list.end(), static_cast<uint16_t>(d)) != list.end();
            ASSERT_EQ(m.isRouted(static_cast<uint16_t>(d)), listed) << when << ", destination " << d;
        }
    };
    const int32_t a = m.addRoute(ov::kSrcLfo1, ov::kDestCutoff, 1.0f);
    const int32_t b = m.addRoute(ov::kSrcLfo2, ov::kDestCutoff, 0.5f);
    const int32_t c = m.addRoute(ov::kSrcEnv1, ov::kDestTapeMix, 1.0f);  // a global one
    const int32_t d = m.addRoute(ov::kSrcEnv2, 63, 1.0f);                  // both sides of a word
    const int32_t e = m.addRoute(ov::kSrcEnv2, 64, 1.0f);
    const int32_t f = m.addRoute(ov::kSrcEnv2, 600, 1.0f);  // beyond the mask: the list decides
    agrees("six routes");
    ASSERT_TRUE(m.removeRoute(a));
    EXPECT_TRUE(m.isRouted(ov::kDestCutoff)) << "the second route still targets the cutoff";
    agrees("one of two cutoff routes removed");
    // Removing b takes away the last cutoff route, so the destination's bit has to be cleared at
    // that point and not when the first of the two routes went.
    for (int32_t id : {b, c, d, e, f}) ASSERT_TRUE(m.removeRoute(id));
    agrees("every route removed");
    EXPECT_FALSE(m.isRouted(ov::kDestCutoff));
    EXPECT_FALSE(m.isRouted(600));
}

TEST(ModMatrix, SixtyFifthRouteIsDroppedAndFullMatrixLeavesTheSlotEmpty) {
    ModMatrix m;
    // Fills the matrix with ids 1 to 64, each route on its own destination.
    for (int i = 0; i < 64; ++i) ASSERT_NE(m.addRoute(ov::kSrcLfo1, static_cast<uint16_t>(i), 1.0f), 0);
    EXPECT_EQ(m.addRoute(ov::kSrcLfo1, ov::kDestPitch, 1.0f), 0);
    EXPECT_EQ(m.count(), 64);
    // The dropped route used up no id: after 64 successful adds the next one is still 65.
    EXPECT_EQ(m.nextId(), 65);

    // A slot request against a full matrix (routes added outside the slots) ends empty.
    ModRouteSlots slots;
    // Dropped is distinct from Refused: slot, source and destination are all acceptable, but the
    // matrix has no room. The slot must not keep an id for a route that doesn't exist.
    EXPECT_EQ(slots.set(m, 9, ov::kSrcLfo1, ov::kDestPitch, 1.0f), Result::Dropped);
    EXPECT_EQ(slots.routeId(9), 0);
}

TEST(ModMatrix, DepthsAreScaledAndNonFiniteDepthsReadZero) {
    ModMatrix m;
    const int32_t a = m.addRoute(ov::kSrcLfo1, ov::kDestShape1Drive, 15.0f);
    const int32_t b = m.addRoute(ov::kSrcLfo1, ov::kDestCutoff, std::numeric_limits<float>::quiet_NaN());
    // A depth of 15 times a scale of log2(100) / 15 gives log2(100), about 6.64 octaves or a
    // factor of 100. The product is rounded, hence the comparison with tolerance.
    EXPECT_FLOAT_EQ(m.route(0).scaledDepth, std::log2(100.0f));
    EXPECT_EQ(m.route(1).depth, 0.0f);
    EXPECT_EQ(m.route(1).scaledDepth, 0.0f);

    ModRouteSlots slots;
    // A depth of 0 still creates a route, so applyDepth has an entry to update. The route is
    // global and therefore sits at index 2, behind the two per-voice routes.
    slots.set(m, 2, ov::kSrcLfo1, ov::kDestTapeFeedback, 0.0f);
    slots.applyDepth(m, 2, 10.0f);
    EXPECT_EQ(m.route(2).depth, 10.0f);
    EXPECT_EQ(m.route(2).scaledDepth, 10.0f * 0.06133334f);
    // True means that the id was found, not that the value was taken: infinity is stored as 0,
    // just as NaN was when the route was added.
    EXPECT_TRUE(m.setRouteDepth(b, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(m.route(1).depth, 0.0f);
    EXPECT_TRUE(m.setRouteDepth(a, -15.0f));
    EXPECT_FLOAT_EQ(m.route(0).scaledDepth, -std::log2(100.0f));
    EXPECT_FALSE(m.setRouteDepth(999, 1.0f));

    // Without a scale table every scale is 1.
    ModMatrix bare(nullptr, 0);
    bare.addRoute(ov::kSrcLfo1, ov::kDestPitch, 7.0f);
    EXPECT_EQ(bare.route(0).scaledDepth, 7.0f);
}

TEST(ModRouting, GlobalDestinationsAreTheEffectSettings) {
    int count = 0;
    for (int d = 0; d < ov::kModDestinationCount; ++d) {
        const bool expected = (d >= 42 && d <= 59) || (d >= 76 && d <= 152) || (d >= 191 && d <= 193) ||
                              (d >= 195 && d <= 203) || (d >= 209 && d <= 211);
        EXPECT_EQ(ov::isGlobalDestination(d), expected) << d;
        // Counted apart from the comparison as a check on the ranges above: 18 + 77 + 3 + 9 + 3 =
        // 110.
        count += ov::isGlobalDestination(d) ? 1 : 0;
        if (expected) {
            // kFirstGlobalDest is a lower bound for the global set, so it may not exceed 42, the
            // lowest global destination.
            EXPECT_GE(d, ov::kFirstGlobalDest);
        }
    }
    EXPECT_EQ(count, 110);
    // Numbers past the last destination must read as per voice, up to the 512 that the matrix's
    // routed mask covers.
    for (int d = 216; d < 512; ++d) EXPECT_FALSE(ov::isGlobalDestination(d)) << d;

    // The matrix places routes by the mask it was given.
    ModMatrix m;
    for (int d = 0; d < ov::kModDestinationCount; ++d) {
        EXPECT_EQ(m.isGlobal(static_cast<uint16_t>(d)), ov::isGlobalDestination(d)) << d;
    }
    // Bits 32 to 42, eleven sources. They lie above the low 32 bits, so a mask of audio-rate
    // sources needs a 64-bit type.
    EXPECT_EQ(ov::kAudioModSourceMask, 0x7ff00000000u);
}

// Each destination's scale is its span in native units divided by 15, so a full-depth route
// crosses the span. The spans here are the destination ranges, independent of the table.
TEST(ModRouting, DepthScaleIsTheSpanOverFifteen) {
    // Both ends of a range are included. For a setting that moves by ratio the span is in octaves:
    // log2(1000) / 15 is about 0.664 octaves per unit of depth, so depth 15 multiplies the setting
    // by 1000.
    struct Span {
        int first, last;
        double span;
    };
    // Destinations 52 and 54 are left out on purpose, since their table values differ slightly
    // from the quotient and are checked by themselves after the loop.
    const Span spans[] = {
        {0, 0, 15},       {1, 4, 0.9},       {5, 7, 10},         {8, 8, 2},       {9, 9, 15},
        {10, 10, 1},      {11, 14, 24},      {15, 16, 4.2},      {17, 18, std::log2(1000.0)},
        {19, 21, 1},      {22, 22, std::log2(100.0)},            {23, 23, 1},     {24, 24, std::log2(100.0)},
        {25, 29, 1},      {30, 31, 15},      {32, 32, 1},        {33, 35, 15},    {36, 36, 1},
        {37, 39, 15},     {40, 40, 1},       {41, 41, 15},       {42, 42, std::log2(5000.0)},
        {43, 44, 1},      {45, 45, 8},       {46, 46, 4},        {47, 47, 1},     {48, 48, 9.98},
        {49, 50, 1},      {51, 51, 1480},    {53, 53, 1},        {55, 55, 0.75},  {56, 56, 1},
        {57, 57, 4},      {58, 58, 1},       {59, 59, 2},        {60, 61, std::log2(500000.0)},
        {62, 65, 1},      {66, 66, std::log2(10000.0)},          {67, 68, 1},     {69, 70, 20},
        {71, 71, 10},     {72, 75, 1},       {76, 76, std::log2(50.0)},           {77, 77, 30},
        {78, 78, std::log2(80.0)},           {79, 79, 30},       {80, 80, 3.7},   {81, 81, 4},
        {82, 82, 30},     {83, 83, 120},     {84, 85, 1},        {86, 86, 36},    {87, 87, 60},
        {88, 91, 1},      {92, 92, 4},       {93, 93, 1},        {94, 94, 2},     {95, 95, 1},
        {96, 96, 60},     {97, 97, 19},      {98, 98, std::log2(2000.0)},         {99, 99, std::log2(400.0)},
        {100, 100, 36},   {101, 101, 1},     {102, 104, 48},     {105, 105, std::log2(500.0)},
        {106, 106, 1},    {107, 107, 2},     {108, 111, 1},      {112, 112, 2},   {113, 113, std::log2(24.0)},
        {114, 120, 1},    {121, 121, std::log2(100000.0 / 22000.0)},              {122, 122, std::log2(4000.0)},
        {123, 123, std::log2(400.0)},        {124, 124, 1},      {125, 125, 48},  {126, 126, 250},
        {127, 127, 1},    {128, 128, 24},    {129, 129, 2},      {130, 130, 1},   {131, 131, 3},
        {132, 132, std::log2(40.0)},         {133, 133, 3},      {134, 134, std::log2(50.0)},
        {135, 135, std::log2(20.0)},         {136, 136, 11},     {137, 137, 24},  {138, 138, std::log2(12.0)},
        {139, 139, 1},    {140, 140, 500},   {141, 141, 1},      {142, 142, std::log2(60.0)},
        {143, 144, 1},    {145, 145, 24},    {146, 146, 60},     {147, 147, std::log2(500.0)},
        {148, 148, std::log2(40.0)},         {149, 149, 1},      {150, 150, std::log2(24.0)},
        {151, 151, 24},   {152, 152, 36},    {153, 153, 2},      {154, 154, 8},   {155, 155, 2},
        {156, 156, 8},    {157, 157, 2},     {158, 158, 8},      {159, 159, 2},   {160, 160, 1},
        {161, 161, 2},    {162, 162, 1},     {163, 163, 2},      {164, 164, 1},   {165, 165, 2},
        {166, 172, 1},    {173, 173, std::log2(10000.0)},        {174, 174, 20},  {175, 175, std::log2(20 / 0.003)},
        {176, 176, 15},   {177, 177, std::log2(10000.0)},        {178, 178, 20},  {179, 179, std::log2(20 / 0.003)},
        {180, 180, 15},   {181, 184, 2},     {185, 185, 10},     {186, 187, 1},   {188, 188, 400},
        {189, 190, 2},    {191, 195, 1},     {196, 196, 2},      {197, 200, 1},   {201, 201, 4.2},
        {202, 202, 3},    {203, 203, 4},     {204, 205, 2},      {206, 207, 1},   {208, 208, 24},
        {209, 209, 48},   {210, 211, 1},     {212, 212, std::log2(500000.0)},     {213, 215, 1},
    };
    int covered = 0;
    for (const Span& s : spans) {
        for (int d = s.first; d <= s.last; ++d) {
            // Compared exactly: the quotient is formed in double precision and rounded once to
            // float, so a table entry one float step away fails.
            EXPECT_EQ(ov::kModDestScale[d], static_cast<float>(s.span / 15.0)) << d;
            ++covered;
        }
    }
    // Tape feedback and plate decay carry seven-digit values one float step from span / 15.
    EXPECT_EQ(ov::kModDestScale[52], 0.06133334f);
    EXPECT_EQ(ov::kModDestScale[54], 0.6566666f);
    // The spans cover 214 destinations and the two special ones make 216. A destination added
    // without a span here makes the sum fall short.
    EXPECT_EQ(covered + 2, ov::kModDestinationCount);
    EXPECT_EQ(ov::kModDestScale[ov::kDestCutoff], 1.0f);
    EXPECT_EQ(ov::kModDestScale[ov::kDestAmpLevel], 0.06666667f);
    EXPECT_EQ(ov::kModDestScale[ov::kDestFilterDrive], 0.6643856f);
}

TEST(ModMatrix, RouteChangesAllocateNothing) {
    ModMatrix m;
    ModRouteSlots slots;
    // Constructed after the matrix and the slots, so whatever their constructors allocate is not
    // counted. The counter is global to the program, so keep assertions out of the loops below:
    // anything they allocate would count too.
    ovtest::AllocationScope scope;
    for (int round = 0; round < 3; ++round) {
        for (int32_t s = 0; s < 64; ++s) {
            // Source 13 was refused above, so slots 13 and 63 use source 12 instead. The modulo
            // keeps destinations below 176, clear of the refused 177, 178 and 180.
            slots.set(m, s, static_cast<uint16_t>(s % 50 == 13 ? 12 : s % 50), static_cast<uint16_t>((s * 7) % 176),
                      1.0f);
        }
        // Frees every third slot, so the next round places routes in empty slots and replaces
        // those in occupied ones; both paths have to do without allocation.
        for (int32_t s = 0; s < 64; s += 3) slots.clear(m, s);
        for (int32_t s = 1; s < 64; s += 3) slots.applyDepth(m, s, -2.0f);
    }
    EXPECT_EQ(scope.count(), 0u);
    // Guards against an empty success: if no request had been placed, the allocation count would
    // be 0 as well.
    EXPECT_GT(m.count(), 0);
}

}  // namespace

}  // namespace mod_matrix_test

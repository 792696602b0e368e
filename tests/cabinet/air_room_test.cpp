// The air room's data: line and guards per rate, the shipped room's taps for both receivers,
// and the room-shape segments with their morph.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/cabinet/air_room.h"

namespace air_room_test {

namespace {

using ov::cab_detail::kAirRooms;

// Sums the squared gains in double, so float rounding does not pile up and the 1e-6 checks against
// unit power stay meaningful.
double power(const float* g, int32_t n) {
    double p = 0.0;
    for (int32_t k = 0; k < n; ++k) p += static_cast<double>(g[k]) * g[k];
    return p;
}

// The expected line lengths are powers of two: 44.1 and 48 kHz share 16384, doubling the rate to
// 96 kHz doubles the line, and a 100 Hz rate still gets 256. The guards fit a part that scales
// with the rate plus a fixed 2: 32 + 2 at 48 kHz, 64 + 2 at 96 kHz.
TEST(AirRoom, LineAndGuardsFollowTheRate) {
    EXPECT_EQ(ov::airRoomLineLength(44100.0), 16384);
    EXPECT_EQ(ov::airRoomLineLength(48000.0), 16384);
    EXPECT_EQ(ov::airRoomLineLength(96000.0), 32768);
    EXPECT_EQ(ov::airRoomLineLength(100.0), 256);
    EXPECT_EQ(ov::airTapGuard(48000.0), 34);
    EXPECT_EQ(ov::airTapGuard(96000.0), 66);
}

TEST(AirRoom, TheShippedRoomGivesEighteenTapsPerReceiverSixOfThemFirstOrder) {
    constexpr double kRate = 48000.0;
    ov::AirTap taps[2][ov::kAirMaxTaps];
    for (int32_t r = 0; r < 2; ++r) {
        int32_t first = 0;
        const int32_t n = ov::buildAirTaps(kAirRooms[0], r, kRate, 16384, ov::airTapGuard(kRate), taps[r], first);
        ASSERT_EQ(n, 18) << r;
        EXPECT_EQ(first, 6) << r;
        float g[ov::kAirMaxTaps];
        for (int32_t k = 0; k < n; ++k) {
            g[k] = taps[r][k].gain;
            EXPECT_EQ(taps[r][k].higherOrder, k < 6 ? 0 : 1) << r << " " << k;
            EXPECT_GT(taps[r][k].delay, 34);
            EXPECT_LT(taps[r][k].delay, 0.02 * kRate);  // within 20 ms
            // Delays ascend within each order group only. Tap 6 opens the higher-order group and
            // may come earlier than tap 5, so it is not compared with it.
            if (k != 0 && k != 6) {
                EXPECT_GE(taps[r][k].delay, taps[r][k - 1].delay);
            }
        }
        EXPECT_NEAR(power(g, n), 1.0, 1e-6);
    }
    int32_t differ = 0;
    for (int32_t k = 0; k < 18; ++k) differ += taps[0][k].delay != taps[1][k].delay;
    // Only six taps are first order, so more than 6 differences means that at least one
    // higher-order delay differs too.
    EXPECT_GT(differ, 6);  // the two receivers stand apart
    // A guard as long as the line leaves nothing.
    int32_t first = -1;
    EXPECT_EQ(ov::buildAirTaps(kAirRooms[0], 0, kRate, 100, 50, taps[0], first), 0);
    EXPECT_EQ(first, 0);
}

TEST(AirRoom, SegmentsMorphFromOneRoomToTheNextAtUnitPower) {
    constexpr double kRate = 48000.0;
    // 48000 x 0.25 / 3 = 4000 samples: a delay inside this window, stretched by a room size of 3,
    // reaches 12000 and still fits the 16384-sample line.
    const auto window = static_cast<int32_t>(kRate * 0.25 / 3.0);
    const int32_t guard = ov::airTapGuard(kRate);
    for (int32_t r = 0; r < 2; ++r) {
        // Segment k joins rooms k and k + 1, so the room table needs one entry more than there are
        // segments.
        for (int32_t k = 0; k < ov::kRoomShapeSegments; ++k) {
            ov::RoomShapeSlot slots[ov::kRoomShapeSlots];
            int32_t first = 0;
            const int32_t n = ov::buildRoomShapeSegment(kAirRooms[k], kAirRooms[k + 1], r, kRate, window, guard, k == 0,
                                                        slots, first);
            ASSERT_GE(n, 18) << k;
            EXPECT_GT(first, 0);
            EXPECT_LT(first, n);
            // Each end of the segment is one room's keyed taps alone.
            for (int32_t end = 0; end < 2; ++end) {
                ov::KeyedAirTap room[ov::kAirMaxTaps];
                int32_t roomFirst = 0;
                // The flag is true only for room 0, matching the k == 0 passed to the segment
                // builder; room 1 gets false from either side.
                const int32_t m = ov::buildKeyedAirTaps(kAirRooms[k + end], r, kRate, window, guard, end == 0 && k == 0,
                                                        room, roomFirst);
                float delays[ov::kRoomShapeSlots], gains[ov::kRoomShapeSlots];
                ov::morphRoomTaps(slots, n, end, delays, gains);
                int32_t sounding = 0;
                for (int32_t i = 0; i < n; ++i) {
                    // A slot whose image exists only in the other room is silent at this end.
                    if (gains[i] == 0.0f) continue;
                    ++sounding;
                    const ov::KeyedAirTap* match = nullptr;
                    for (int32_t j = 0; j < m; ++j)
                        if (room[j].key == slots[i].key) match = &room[j];
                    ASSERT_NE(match, nullptr) << k << " " << end;
                    EXPECT_NEAR(delays[i], match->delay, 1e-3) << k;
                    EXPECT_NEAR(gains[i], match->gain, 1e-6) << k;
                }
                // The loop proves that each sounding slot belongs to the room; the equal count
                // catches a room tap that no slot carries.
                EXPECT_EQ(sounding, m) << k << " " << end;
            }
            // Halfway: unit power, every delay halfway.
            float delays[ov::kRoomShapeSlots], gains[ov::kRoomShapeSlots];
            ov::morphRoomTaps(slots, n, 0.5, delays, gains);
            // Plainly averaging the gains would fail here: two rooms sharing no image would each
            // drop to a quarter of their power, 0.5 in total.
            EXPECT_NEAR(power(gains, n), 1.0, 1e-6);
            for (int32_t i = 0; i < n; ++i)
                EXPECT_NEAR(delays[i], 0.5 * (slots[i].delayA + slots[i].delayB), 1e-3);
        }
    }
    // The shipped room's exact keyed taps are the shipped taps.
    ov::KeyedAirTap keyed[ov::kAirMaxTaps];
    ov::AirTap shipped[ov::kAirMaxTaps];
    int32_t f1 = 0, f2 = 0;
    const int32_t nk = ov::buildKeyedAirTaps(kAirRooms[0], 0, kRate, window, guard, true, keyed, f1);
    const int32_t ns = ov::buildAirTaps(kAirRooms[0], 0, kRate, 16384, guard, shipped, f2);
    ASSERT_EQ(nk, ns);
    EXPECT_EQ(f1, f2);
    for (int32_t i = 0; i < ns; ++i) {
        bool found = false;
        // Searches all keyed taps because the two builders need not return them in the same order.
        for (int32_t j = 0; j < nk; ++j)
            found = found || (keyed[j].delay == shipped[i].delay && std::fabs(keyed[j].gain - shipped[i].gain) < 1e-6f);
        EXPECT_TRUE(found) << i;
    }
}

}  // namespace

}  // namespace air_room_test

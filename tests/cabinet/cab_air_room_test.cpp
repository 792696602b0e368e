// The cabinet's air room per sample: lines, taps and drift per receiver, the tap sums' reads, the
// amount's three regions (the room added, the room alone, the room fading out and stopping),
// room size and shape reaching the taps, the settling marks, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/air_tap_sums.h"
#include "fx/cabinet/cab_air_room.h"

namespace cab_air_room_test {

namespace {

constexpr double kRate = 48000.0;
using ov::cab_detail::kAirRooms;

ov::CabSettings withAir(float air, float size = 1.0f, float shape = 0.0f) {
    ov::CabSettings s = cabtest::cabOn();
    s.air = air;
    s.roomSize = size;
    s.roomShape = shape;
    return s;
}

float tone(int32_t i) { return 0.4f * static_cast<float>(std::sin(0.05 * i) + 0.5 * std::sin(0.31 * i)); }

TEST(CabAirRoom, PrepareBuildsTheLinesTapsAndDriftOfEachReceiver) {
    struct Row {
        double rate;
        int32_t line, diffuser;
    };
    for (const Row& r : {Row{44100.0, 16384, 208}, Row{48000.0, 16384, 226}, Row{96000.0, 32768, 452}}) {
        auto cab = cabtest::preparedCab(r.rate, cabtest::cabOn());
        EXPECT_EQ(cab->airRoom().lineLength(), r.line) << r.rate;
        EXPECT_EQ(cab->airRoom().diffuserDelay(), r.diffuser) << r.rate;
    }
    const double hz[2][2] = {{0.09, 0.115}, {0.10053, 0.128455}};
    const double phase[2][2] = {{0.0, 0.53}, {0.37, 0.19}};
    ov::Cab cab;
    cab.prepare(kRate);
    for (int32_t receiver = 0; receiver < 2; ++receiver) {
        if (receiver == 1) cab.setAirChannel(1);
        const ov::CabAirRoom& room = cab.airRoom();
        ASSERT_EQ(room.receiver(), receiver);
        ov::AirTap taps[ov::kAirMaxTaps];
        int32_t first = 0;
        const int32_t n = ov::buildAirTaps(kAirRooms[0], receiver, kRate, 16384, 34, taps, first);
        ASSERT_EQ(room.tapCount(), n);
        ASSERT_EQ(room.firstOrderCount(), first);
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(room.tapDelays()[k], taps[k].delay) << receiver << " " << k;
            EXPECT_EQ(room.tapGains()[k], taps[k].gain) << receiver << " " << k;
        }
        // Each offset is 32 samples times the sine of its modulator: after n blocks of 32 calls
        // at phase0 + n x the rotation per block.
        for (int32_t m = 0; m < 2; ++m) EXPECT_EQ(room.driftHz(m), hz[receiver][m]);
        for (int32_t m = 0; m < 2; ++m)
            EXPECT_NEAR(room.driftOffset(m), 32.0 * std::sin(2.0 * std::numbers::pi * phase[receiver][m]), 1e-5);
    }
    constexpr int32_t kBlocks = 15000;  // 10 s
    for (int32_t i = 0; i < kBlocks * 32; ++i) EXPECT_EQ(cab.advanceDrift(), i % 32 == 0) << i;
    for (int32_t m = 0; m < 2; ++m) {
        const double t = kBlocks * 32.0 / kRate;
        const double want = 32.0 * std::sin(2.0 * std::numbers::pi * (phase[1][m] + hz[1][m] * t));
        EXPECT_NEAR(cab.airRoom().driftOffset(m), want, 2e-3) << m;
    }
}

// A line holding a ramp read between samples gives back the exact fractional position, so every
// tap's read lands s x (d - o) behind the newest sample.
TEST(CabAirRoom, TapSumsReadTheRoomSizeTimesTheDriftedDelayBehindTheNewestSample) {
    constexpr int32_t kLength = 4096;
    std::vector<float> line(kLength);
    constexpr int32_t kNewest = 100;  // the ramp wraps behind it
    for (int32_t i = 0; i < kLength; ++i) line[static_cast<size_t>((kNewest - i + kLength) % kLength)] = 3000.0f - i;
    const ov::AirLineView view{line.data(), kLength, kNewest};
    struct Row {
        float size, offset;
        int32_t delay;
        float morphDelay;
    };
    const Row rows[] = {{1.0f, 0.0f, 60, 60.0f},   {2.0f, 0.0f, 60, 60.0f},     {1.0f, 12.25f, 60, 47.5f},
                        {0.5f, -31.7f, 35, 90.1f}, {3.0f, 31.9f, 900, 850.33f}, {1.37f, -7.3f, 101, 77.77f}};
    for (const Row& r : rows) {
        const float gain[1] = {0.5f};
        const int32_t d[1] = {r.delay};
        const float md[1] = {r.morphDelay};
        const double wantInt = 0.5 * (3000.0 - r.size * (r.delay - static_cast<double>(r.offset)));
        const double wantMorph = 0.5 * (3000.0 - r.size * (r.morphDelay - static_cast<double>(r.offset)));
        EXPECT_NEAR(ov::sumAirTaps(view, r.size, r.offset, d, gain, 0, 1), wantInt, 2e-3) << r.size << " " << r.offset;
        EXPECT_NEAR(ov::sumMorphTaps(view, r.size, r.offset, md, gain, 0, 1), wantMorph, 2e-3) << r.size << " " << r.offset;
        EXPECT_EQ(ov::sumAirTaps(view, r.size, r.offset, d, gain, 1, 1), 0.0f);
    }
}

// The room's wet signal is linear and its send is applied last, so three cabinets fed alike
// differ, once their glides end, only in the dry leg: air 1 is the dry leg plus the room, air 2
// the room alone; back at 0 the room fades, stops, and the cabinet is its dry self again.
TEST(CabAirRoom, AirAddsTheRoomThenReplacesTheDryLegAndFadesOutToTheDryCabinet) {
    auto dry = cabtest::preparedCab(kRate, withAir(0.0f));
    auto added = cabtest::preparedCab(kRate, withAir(1.0f));
    auto alone = cabtest::preparedCab(kRate, withAir(2.0f));
    ASSERT_FALSE(dry->roomRuns());
    ASSERT_TRUE(added->roomRuns() && alone->roomRuns());
    double worst = 0.0, wet = 0.0;
    for (int32_t i = 0; i < 12000; ++i) {
        const float x = tone(i);
        const float d = dry->process(x), a = added->process(x), b = alone->process(x);
        if (i < 4000) continue;  // the air and the dry leg's level settle
        worst = std::max(worst, static_cast<double>(std::fabs((a - b) - d)));
        wet += static_cast<double>(b) * b;
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_GT(wet / 8000.0, 1e-3);
    EXPECT_EQ(alone->directLevel(), 0.0f);
    EXPECT_EQ(added->directLevel(), 1.0f);
    EXPECT_NEAR(alone->airRoom().send(), std::pow(10.0, -0.3), 1e-6);
    EXPECT_FALSE(added->isBusy());

    ov::CabSettings s = withAir(0.0f);
    s.airChanges = 1;
    added->setSettings(s);
    EXPECT_TRUE(added->isBusy());
    int32_t stopped = -1;
    for (int32_t i = 0; i < 48000 && stopped < 0; ++i) {
        added->process(tone(12000 + i));
        dry->process(tone(12000 + i));
        if (!added->roomRuns()) stopped = i;
    }
    ASSERT_GE(stopped, 0);
    EXPECT_LT(stopped, 2000);  // 4 ms glides down to 1e-6
    EXPECT_FALSE(added->isBusy());
    EXPECT_EQ(added->directLevel(), 1.0f);
    for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(added->process(tone(i)), dry->process(tone(i))) << i;
}

// The first echo of an impulse leaves the room at its first tap, less the drift; every read
// stretches with the room size.
TEST(CabAirRoom, TheFirstReflectionArrivesAtTheRoomSizeTimesTheDriftedFirstTap) {
    for (float size : {0.5f, 1.0f, 2.0f, 3.0f}) {
        ov::CabAirRoom room;
        room.prepare(kRate, 0);
        room.setRoomSize(size);
        room.setAir(1.0f);
        int32_t first = -1;
        float lo = 0.0f;
        for (int32_t i = 0; i < 4000 && first < 0; ++i) {
            if (i == 0) lo = size * (static_cast<float>(*std::min_element(room.tapDelays(), room.tapDelays() + 6)) -
                                     room.driftOffset(0) - 1.0f);
            if (room.process(i == 0 ? 1.0f : 0.0f) != 0.0f) first = i;
        }
        const float nearest = static_cast<float>(*std::min_element(room.tapDelays(), room.tapDelays() + 6));
        EXPECT_GE(first, std::floor(lo)) << size;
        EXPECT_LE(first, std::ceil(size * (nearest + 32.0f))) << size;
        EXPECT_NEAR(first, size * (nearest - room.driftOffset(0)), 1.0f + size) << size;
    }
}

// Shapes pick their segment and fraction; a shape change while the room runs glides there in
// 32-sample steps, crossing segments with the images it drops fading out (54 taps at most),
// and ends on the last room's taps.
TEST(CabAirRoom, RoomShapesMorphThroughTheFiveRoomsAtUnitPower) {
    struct Row {
        float shape;
        int32_t segment;
        double u;
    };
    const int32_t window = static_cast<int32_t>(kRate * 0.25 / 3.0);
    for (const Row& r : {Row{0.0f, 0, 0.0}, Row{0.125f, 0, 0.5}, Row{0.5f, 2, 0.0}, Row{0.8125f, 3, 0.25}, Row{1.0f, 3, 1.0}}) {
        ov::CabAirRoom room;
        room.prepare(kRate, 1);
        room.setRoomShape(r.shape);
        ov::RoomShapeSlot slots[ov::kRoomShapeSlots];
        int32_t first = 0;
        const int32_t n = ov::buildRoomShapeSegment(kAirRooms[r.segment], kAirRooms[r.segment + 1], 1, kRate, window, 34,
                                                    r.segment == 0, slots, first);
        float delays[ov::kRoomShapeSlots], gains[ov::kRoomShapeSlots];
        ov::morphRoomTaps(slots, n, r.u, delays, gains);
        ASSERT_EQ(room.segment(), r.segment) << r.shape;
        ASSERT_EQ(room.morphTapCount(), n) << r.shape;
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(room.morphDelays()[k], delays[k]) << r.shape << " " << k;
            EXPECT_EQ(room.morphGains()[k], gains[k]) << r.shape << " " << k;
        }
    }

    int32_t segmentTaps[ov::kRoomShapeSegments];
    for (int32_t k = 0; k < ov::kRoomShapeSegments; ++k) {
        ov::RoomShapeSlot slots[ov::kRoomShapeSlots];
        int32_t first = 0;
        segmentTaps[k] = ov::buildRoomShapeSegment(kAirRooms[k], kAirRooms[k + 1], 0, kRate, window, 34, k == 0, slots, first);
    }
    ov::CabAirRoom room;
    room.prepare(kRate, 0);
    room.setAir(0.7f);
    room.setRoomShape(0.0f);
    int32_t mostTaps = 0, mostFading = 0, segmentsSeen = 1, lastSegment = room.segment();
    double worstPower = 0.0;
    room.setRoomShape(1.0f);
    for (int32_t i = 0; i < 6000; ++i) {
        const float y = room.process(tone(i));
        ASSERT_TRUE(std::isfinite(y));
        mostTaps = std::max(mostTaps, room.morphTapCount());
        mostFading = std::max(mostFading, room.morphTapCount() - segmentTaps[room.segment()]);
        if (room.segment() != lastSegment) {
            ++segmentsSeen;
            lastSegment = room.segment();
        }
        if (room.morphTapCount() > 0 && i % 32 == 31) {  // between ramps: every tap at its target
            double p = 0.0;
            for (int32_t k = 0; k < room.morphTapCount(); ++k) p += static_cast<double>(room.morphTargetGains()[k]) * room.morphTargetGains()[k];
            worstPower = std::max(worstPower, std::fabs(p - 1.0));
        }
    }
    EXPECT_EQ(room.roomShape(), 1.0f);
    EXPECT_FALSE(room.moving());
    EXPECT_EQ(segmentsSeen, 4);
    EXPECT_GT(mostFading, 0);  // images of the segment left behind fade while the new one plays
    EXPECT_LE(mostTaps, ov::CabAirRoom::kMaxMorphTaps);
    EXPECT_LT(worstPower, 1e-5);
    ov::KeyedAirTap tunnel[ov::kAirMaxTaps];
    int32_t first = 0;
    const int32_t n = ov::buildKeyedAirTaps(kAirRooms[4], 0, kRate, window, 34, false, tunnel, first);
    int32_t heard = 0;
    for (int32_t k = 0; k < room.morphTapCount(); ++k) {
        if (room.morphGains()[k] == 0.0f) continue;
        ++heard;
        const auto* match = std::find_if(tunnel, tunnel + n, [&](const ov::KeyedAirTap& t) {
            return std::fabs(t.gain - room.morphGains()[k]) < 1e-6f && std::fabs(t.delay - room.morphDelays()[k]) < 1e-3;
        });
        EXPECT_NE(match, tunnel + n) << k;
    }
    EXPECT_EQ(heard, n);
}

TEST(CabAirRoom, MovedAirChangesUnsettleTheRoomUntilItsGlidesEnd) {
    ov::CabSettings s = withAir(0.6f);
    auto cab = cabtest::preparedCab(kRate, s);
    for (int32_t i = 0; i < 4000; ++i) cab->process(tone(i));
    ASSERT_FALSE(cab->isBusy());
    ++s.airChanges;  // the same amount, re-announced
    cab->setSettings(s);
    EXPECT_TRUE(cab->isBusy());
    for (int32_t i = 0; i < 64; ++i) cab->process(tone(i));
    EXPECT_FALSE(cab->isBusy());
    s.roomSize = 2.5f;  // size and shape glide
    s.roomShape = 0.4f;
    cab->setSettings(s);
    EXPECT_TRUE(cab->isBusy());
    for (int32_t i = 0; i < 4000; ++i) cab->process(tone(i));
    EXPECT_FALSE(cab->isBusy());
    EXPECT_EQ(cab->airRoom().roomSize(), 2.5f);
    // The idle hold covers three times the diffuser's four passes, the longest tap and the drift.
    EXPECT_GE(cab->tailLength(), static_cast<int32_t>(3 * (4 * 226 + 32)));
}

TEST(CabAirRoom, SettersClampAndNonFiniteInputLeavesFiniteOutput) {
    ov::CabSettings s = withAir(9.0f, 7.0f, -3.0f);
    auto cab = cabtest::preparedCab(kRate, s);
    EXPECT_EQ(cab->airRoom().airTarget(), 2.0f);
    EXPECT_EQ(cab->airRoom().roomSize(), 3.0f);
    EXPECT_EQ(cab->airRoom().roomShape(), 0.0f);
    EXPECT_NEAR(cab->airSendDb(), 20.0 * std::log10(2.0 * 0.598), 1e-4);
    s.air = std::numeric_limits<float>::quiet_NaN();
    cab->setSettings(s);
    EXPECT_EQ(cab->airRoom().airTarget(), 2.0f);  // a NaN keeps the value held
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f};
    for (int32_t i = 0; i < 6000; ++i) {
        const float y = cab->process(i % 500 < 4 ? bad[i % 4] : tone(i));
        ASSERT_TRUE(std::isfinite(y)) << i;
    }
    s.air = 0.5f;
    cab->setSettings(s);
    EXPECT_NEAR(cab->airSendDb(), 20.0 * std::log10(0.5 * 0.598), 1e-4);
    s.air = 0.0f;
    cab->setSettings(s);
    for (int32_t i = 0; i < 2000; ++i) cab->process(0.0f);
    EXPECT_EQ(cab->airSendDb(), -120.0f);
}

}  // namespace

}  // namespace cab_air_room_test

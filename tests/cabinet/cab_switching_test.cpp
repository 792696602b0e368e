// Picking another cabinet: served only when the pull's request count moved, attached to the idle
// convolver and crossfaded linearly over 4096 samples; a request during a crossfade waits; the
// playing kernel is crossfaded like any other; prepare leaves kernel 0 playing; no allocation.
#include <gtest/gtest.h>

#include <cmath>

#include "cabinet/cabinet_fixture.h"
#include "support/allocation_counter.h"

namespace cab_switching_test {

namespace {

constexpr double kRate = 48000.0;

float tone(int32_t i) { return 0.4f * std::sin(0.021f * static_cast<float>(i)); }

void request(ov::Cab& cab, ov::CabSettings& s, int32_t ir) {
    s.ir = ir;
    ++s.irRequests;
    cab.setSettings(s);
}

TEST(CabSwitching, PrepareLeavesKernelZeroPlayingAndNothingPending) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    request(*cab, s, 4);
    request(*cab, s, 6);  // waits behind the first
    EXPECT_EQ(cab->pendingIr(), 6);
    cab->prepare(kRate);
    EXPECT_EQ(cab->currentIr(), 0);
    EXPECT_EQ(cab->pendingIr(), -1);
    EXPECT_FALSE(cab->switching());
    EXPECT_EQ(cab->playingConvolver(), 0);
    EXPECT_TRUE(cab->isOff());  // until the pull hands the settings again
    cab->setSettings(s);        // the same record: no new request
    EXPECT_FALSE(cab->isBusy());
    EXPECT_EQ(cab->currentIr(), 0);
}

TEST(CabSwitching, AKernelIsServedOnlyWhenTheRequestCountMoved) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    s.ir = 5;  // re-sent without a new request: nothing happens
    cab->setSettings(s);
    EXPECT_EQ(cab->currentIr(), 0);
    EXPECT_FALSE(cab->isBusy());
    ++s.irRequests;
    cab->setSettings(s);
    EXPECT_EQ(cab->currentIr(), 5);
    EXPECT_TRUE(cab->switching());
    EXPECT_TRUE(cab->isBusy());
    s.ir = 42;  // out of range: the last cabinet
    ++s.irRequests;
    cab->setSettings(s);
    EXPECT_EQ(cab->pendingIr(), 9);
}

// The switched cabinet's output against two references fed the same signal: one that keeps the
// old kernel, one whose new kernel starts from clean states at the switch.
TEST(CabSwitching, AChangeCrossfadesLinearlyOver4096Samples) {
    for (int32_t to : {7, 0}) {  // another kernel, and the one already playing
        ov::CabSettings s = cabtest::cabOn(0.8f);
        auto cab = cabtest::preparedCab(kRate, s);
        auto old = cabtest::preparedCab(kRate, s);
        auto fresh = cabtest::preparedCab(kRate, s);
        request(*fresh, s, to);
        for (int32_t i = 0; i < ov::Cab::kFadeSamples; ++i) fresh->process(0.0f);
        fresh->reset();
        int32_t i = 0;
        for (; i < 3000; ++i) {
            cab->process(tone(i));
            old->process(tone(i));
        }
        request(*cab, s, to);
        EXPECT_EQ(cab->playingConvolver(), 0);
        for (int32_t n = 0; n < ov::Cab::kFadeSamples + 500; ++n, ++i) {
            const float a = old->process(tone(i));
            const float b = fresh->process(tone(i));
            const float w = n < ov::Cab::kFadeSamples ? static_cast<float>(ov::Cab::kFadeSamples - n) / 4096.0f : 0.0f;
            ASSERT_NEAR(cab->process(tone(i)), a * w + b * (1.0f - w), 1e-6f) << "to " << to << " at " << n;
        }
        EXPECT_FALSE(cab->isBusy());
        EXPECT_EQ(cab->playingConvolver(), 1);
        EXPECT_EQ(cab->currentIr(), to);
    }
}

TEST(CabSwitching, AChangeDuringACrossfadeWaitsAndIsAttachedAfterwards) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    request(*cab, s, 3);
    for (int32_t i = 0; i < 100; ++i) cab->process(tone(i));
    request(*cab, s, 8);
    EXPECT_EQ(cab->currentIr(), 3);
    EXPECT_EQ(cab->pendingIr(), 8);
    int32_t samples = 100;
    while (cab->currentIr() != 8 && samples < 3 * ov::Cab::kFadeSamples) cab->process(tone(samples++));
    // Attached on the first sample after the fade, whose crossfade starts on that sample.
    EXPECT_EQ(samples, ov::Cab::kFadeSamples + 1);
    EXPECT_EQ(cab->fadeLeft(), ov::Cab::kFadeSamples - 1);
    while (cab->isBusy() && samples < 3 * ov::Cab::kFadeSamples) cab->process(tone(samples++));
    EXPECT_EQ(samples, 2 * ov::Cab::kFadeSamples);
    EXPECT_EQ(cab->playingConvolver(), 0);  // back on the first convolver
}

TEST(CabSwitching, AnOffCabinetIsNeverBusyAndSwitchesOnceOn) {
    ov::CabSettings s = cabtest::cabOn();
    s.off = true;
    auto cab = cabtest::preparedCab(kRate, s);
    request(*cab, s, 2);
    EXPECT_FALSE(cab->isBusy());
    s.off = false;
    cab->setSettings(s);
    EXPECT_TRUE(cab->isBusy());
    for (int32_t i = 0; i <= ov::Cab::kFadeSamples; ++i) cab->process(0.0f);
    EXPECT_FALSE(cab->isBusy());
    EXPECT_EQ(cab->currentIr(), 2);
}

TEST(CabSwitching, SwitchingAllocatesNothing) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    const ovtest::AllocationScope allocations;
    int32_t i = 0;
    for (int32_t ir : {1, 2, 3, 9, 9, 0}) {
        request(*cab, s, ir);
        s.mic = ir % 4;
        s.micPos = static_cast<float>(ir) * 0.4f;
        s.micDist = static_cast<float>(ir) * 0.1f;
        s.size = 0.5f + static_cast<float>(ir) * 0.3f;  // the size stage comes to life and glides
        s.sizeReso = static_cast<float>(ir % 2);        // the reflections start and stop
        cab->setSettings(s);
        for (int32_t n = 0; n < 3000; ++n, ++i) cab->process(tone(i));
    }
    EXPECT_EQ(allocations.count(), 0u);
}

}  // namespace

}  // namespace cab_switching_test

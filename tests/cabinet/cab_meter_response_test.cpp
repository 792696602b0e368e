// What the cabinet shows: the low band of its output for the meter (read and cleared once per
// period) and its display response (the selected kernel's bands and the microphone's magnitude).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/cab_response.h"
#include "fx/cabinet/cab_size_stage.h"
#include "fx/cabinet/enclosure_reflections.h"
#include "fx/cabinet/mic_chain.h"
#include "fx/fx_slot_telemetry.h"

namespace cab_meter_response_test {

namespace {

constexpr double kRate = 48000.0;

float sineAt(double hz, int32_t i) { return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate)); }

TEST(CabMeter, LowBandIsThePeakOfTheOutputBelow150HzClearedWhenRead) {
    struct Row {
        double hz;
        float atLeast, atMost;
    };
    // The cabinet passes 100 Hz and the follower (-1.6 dB there) keeps most of it; at 3 kHz the
    // follower alone is 26 dB down.
    const Row rows[] = {{100.0, 0.1f, 2.0f}, {3000.0, 0.0f, 0.05f}};
    for (const Row& r : rows) {
        auto cab = cabtest::preparedCab(kRate, cabtest::cabOn());
        const double coef = 1.0 - std::exp(-2.0 * std::numbers::pi * 150.0 / kRate);
        double low = 0.0, peak = 0.0;
        for (int32_t i = 0; i < 9600; ++i) {
            const float y = cab->process(sineAt(r.hz, i));
            low += (y - low) * coef;
            peak = std::max(peak, std::fabs(low));
        }
        float aux[3] = {-1.0f, -1.0f, -1.0f};
        ov::takeSlotAux(*cab, aux);
        EXPECT_NEAR(aux[0], peak, 1e-5 * peak + 1e-9) << r.hz;
        EXPECT_GE(aux[0], r.atLeast) << r.hz;
        EXPECT_LE(aux[0], r.atMost) << r.hz;
        EXPECT_EQ(aux[1], -120.0f);  // no room sends
        EXPECT_EQ(aux[2], 0.0f);
        EXPECT_EQ(cab->takeLowBandPeak(), 0.0f) << r.hz;  // cleared by the read
    }
}

std::vector<float> response(const ov::Cab& cab) {
    std::vector<float> out(32);
    cab.responseDb(out.data(), 32);
    return out;
}

TEST(CabResponse, SelectedKernelPlusTheMicrophone) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    s.ir = 5;
    ++s.irRequests;
    cab->setSettings(s);
    std::vector<float> kernel(32);
    ov::writeCabResponse(cab->kernelBandsDb(5), kernel.data(), 32);
    const std::vector<float> plain = response(*cab);
    for (size_t i = 0; i < 32; ++i) ASSERT_EQ(plain[i], kernel[i]) << i;

    // The RIBBON off-axis and far: its chain's magnitude adds to every band, the sum again
    // relative to the 250 Hz..2.5 kHz mean.
    s.mic = 3;
    s.micPos = 4.0f;
    s.micDist = 1.0f;
    cab->setSettings(s);
    const ov::MicChain mic = ov::buildMicChain(3, 4.0, 1.0, kRate);
    float micDb[32];
    for (int32_t i = 0; i < 32; ++i) {
        double m = mic.gain;
        for (int32_t k = 0; k < mic.count; ++k)
            m *= std::abs(ov::responseAt(mic.biquads[k], 2.0 * std::numbers::pi * ov::cabResponseBandHz(i) / kRate));
        micDb[i] = static_cast<float>(20.0 * std::log10(m));
    }
    std::vector<float> micShape(32);
    ov::writeCabResponse(micDb, micShape.data(), 32);
    const std::vector<float> miked = response(*cab);
    for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(miked[i] - plain[i], micShape[i], 2e-3f) << i;
    EXPECT_LT(miked[31] - plain[31], -10.0f);  // the off-axis low-pass

    // Size 2 and the full resonance, once the glides have ended, add the size stage's and the
    // reflections' magnitudes.
    s.size = 2.0f;
    s.sizeReso = 1.0f;
    cab->setSettings(s);
    for (int32_t i = 0; i < 12000; ++i) cab->process(0.0f);
    ASSERT_FALSE(cab->isBusy());
    float stagesDb[32];
    for (int32_t i = 0; i < 32; ++i) {
        const double w = 2.0 * std::numbers::pi * ov::cabResponseBandHz(i) / kRate;
        stagesDb[i] = static_cast<float>(
            20.0 * std::log10(ov::CabSizeStage::settledMagnitude(5, 2.0f, kRate, w) *
                              ov::EnclosureReflections::responseMagnitude(5, 2.0f, 1.0f, kRate, w)));
    }
    std::vector<float> stagesShape(32);
    ov::writeCabResponse(stagesDb, stagesShape.data(), 32);
    const std::vector<float> sized = response(*cab);
    for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(sized[i] - miked[i], stagesShape[i], 2e-3f) << i;
    // An octave down: the sealed box's high-pass (about 206 Hz) moves to about 103 Hz.
    EXPECT_GT(sized[8] - miked[8], 3.0f);
}

// While the room runs the display adds its air branch, (0.598 air A)^2 + direct^2 in power, A the
// room's low-pass and high-pass pair, and the "room send" reading follows the amount; both go
// back to the plain cabinet once the room has stopped.
TEST(CabResponse, TheRunningRoomAddsItsAirBranchAndItsSendReading) {
    ov::CabSettings s = cabtest::cabOn();
    auto cab = cabtest::preparedCab(kRate, s);
    const std::vector<float> plain = response(*cab);
    s.air = 1.5f;
    ++s.airChanges;
    cab->setSettings(s);
    for (int32_t i = 0; i < 4000; ++i) cab->process(sineAt(300.0, i));
    ASSERT_FALSE(cab->isBusy());
    const double direct = std::cos(std::numbers::pi / 4.0);
    ASSERT_NEAR(cab->directLevel(), direct, 1e-6);
    float airDb[32];
    for (int32_t i = 0; i < 32; ++i) {
        const double a = 0.598 * 1.5 *
                         ov::CabAirRoom::filterMagnitude(kRate, 2.0 * std::numbers::pi * ov::cabResponseBandHz(i) / kRate);
        airDb[i] = static_cast<float>(10.0 * std::log10(a * a + direct * direct));
    }
    std::vector<float> airShape(32);
    ov::writeCabResponse(airDb, airShape.data(), 32);
    const std::vector<float> roomy = response(*cab);
    for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(roomy[i] - plain[i], airShape[i], 2e-3f) << i;
    EXPECT_LT(roomy[0] - plain[0], -1.0f);  // the room's 140 Hz high-pass leaves the lows to the dry leg
    float aux[3] = {};
    ov::takeSlotAux(*cab, aux);
    EXPECT_NEAR(aux[1], 20.0 * std::log10(1.5 * 0.598), 1e-4);

    s.air = 0.0f;
    ++s.airChanges;
    cab->setSettings(s);
    for (int32_t i = 0; i < 4000; ++i) cab->process(0.0f);
    ASSERT_FALSE(cab->roomRuns());
    const std::vector<float> after = response(*cab);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(after[i], plain[i]) << i;
    ov::takeSlotAux(*cab, aux);
    EXPECT_EQ(aux[1], -120.0f);
}

}  // namespace

}  // namespace cab_meter_response_test

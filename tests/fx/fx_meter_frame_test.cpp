// The meter frame written from one snapshot: where every field lands, how levels, aux kinds and
// scope columns are converted, and the cabinet response's normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fx/cabinet/cab_response.h"
#include "fx/fx_chain.h"
#include "fx/fx_meter_frame.h"

namespace fx_meter_frame_test {

namespace {

using ov::FxMeterFrame;
using ov::FxTelemetrySnapshot;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> frameOf(const FxTelemetrySnapshot& s) {
    std::vector<float> out(FxMeterFrame::kSize, 7.0f);
    FxMeterFrame::writeSnapshot(s, out.data());
    return out;
}

TEST(FxMeterFrame, EveryFieldLandsAtItsPlace) {
    auto s = std::make_unique<FxTelemetrySnapshot>();
    s->sampleRate = 44100.0f;
    s->window = 735;
    s->generation = (1u << 24) + 5u;  // the frame shows the low 24 bits
    s->sleeping = 0;
    s->headIn = 1.0f;
    s->headOut = 0.1f;
    s->feedbackIn = 0.01f;
    s->feedbackOut = 0.0f;
    for (int t = 0; t < 11; ++t) {
        ov::FxSlotTelemetry& r = s->slots[t];
        r.position = 10 - t;
        r.bypassed = t % 2;
        r.inStereo = t % 3 == 0;
        r.outStereo = t % 4 == 0;
        r.inOver = t == 1;
        r.outOver = t == 2;
        // Distinct levels: field f of slot t reads -(t + f / 16) dB.
        float* fields[12] = {&r.inPeak[0], &r.inPeak[1], &r.inRms[0], &r.inRms[1], &r.inHold[0], &r.inHold[1],
                             &r.outPeak[0], &r.outPeak[1], &r.outRms[0], &r.outRms[1], &r.outHold[0], &r.outHold[1]};
        for (int f = 0; f < 12; ++f) *fields[f] = std::pow(10.0f, -(t + f / 16.0f) / 20.0f);
    }
    for (int b = 0; b < 12; ++b)
        for (int c = 0; c < 64; ++c) {
            s->scope[b][c][0] = static_cast<int8_t>(-b - 1);
            s->scope[b][c][1] = static_cast<int8_t>(c);
        }
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 64; ++c) {
            s->feedbackScope[k][c][0] = static_cast<int8_t>(-127 + k);
            s->feedbackScope[k][c][1] = static_cast<int8_t>(127 - c);
        }
    const std::vector<float> f = frameOf(*s);

    const float header[18] = {18, 20, 11, 44100, 735, 5, 0, 1, 0, -20, 12, 64, 0.5f, 32, 32, -40, -120, 2};
    for (int i = 0; i < 18; ++i) EXPECT_NEAR(f[i], header[i], 1e-4f) << "header " << i;
    for (int t = 0; t < 11; ++t) {
        const float* r = f.data() + 18 + 20 * t;
        EXPECT_EQ(r[0], 10 - t);
        EXPECT_EQ(r[1], t % 2);
        EXPECT_EQ(r[2], (t % 3 == 0 ? 1 : 0) + (t % 4 == 0 ? 2 : 0));
        const int levelAt[12] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(r[levelAt[k]], -(t + k / 16.0f), 1e-4f) << t << "/" << k;
        EXPECT_EQ(r[9], t == 1 ? 1 : 0);
        EXPECT_EQ(r[16], t == 2 ? 1 : 0);
    }
    // Packed columns: (max + 128) x 256 + (min + 128), read back as the page does.
    for (int b = 0; b < 12; ++b)
        for (int c = 0; c < 64; ++c) {
            const int p = static_cast<int>(f[238 + 64 * b + c]);
            ASSERT_EQ((p & 255) - 128, -b - 1);
            ASSERT_EQ(((p >> 8) & 255) - 128, c);
        }
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 64; ++c) {
            const int p = static_cast<int>(f[1070 + 64 * k + c]);
            ASSERT_EQ((p & 255) - 128, -127 + k);
            ASSERT_EQ(((p >> 8) & 255) - 128, 127 - c);
        }
    // The spectrum and cabinet blocks belong to the live chain, not to the snapshot.
    for (int i = 1006; i < 1070; ++i) ASSERT_EQ(f[i], 7.0f) << i;
    EXPECT_EQ(FxMeterFrame::packScopeColumn(0, 0), 32896.0f);  // a silent column
}

TEST(FxMeterFrame, LevelsAndAuxValuesConvertByKind) {
    struct Level {
        float v;
        float db;
    };
    for (const Level l : {Level{1e-6f, -120.0f}, Level{1.0f, 0.0f}, Level{0.5f, -6.0206f}, Level{2e-6f, -113.979f},
                          Level{0.0f, -120.0f}, Level{-1.0f, -120.0f}, Level{kNaN, -120.0f}, Level{kInf, -120.0f}})
        EXPECT_NEAR(FxMeterFrame::levelDb(l.v), l.db, 1e-3f) << l.v;

    struct Aux {
        int slot;
        int aux;
        float value;
        float frame;
    };
    const Aux rows[] = {
        {3, 0, -6.0f, -6.0f},      // comp gain reduction, kind 5: as measured
        {3, 1, -140.0f, -140.0f},  // comp detector at its floor, kind 5
        {0, 0, 1.0f, 0.0f},        // stomp input level, kind 1: in dB
        {9, 1, 0.0f, -120.0f},     // plate tank energy, kind 1, silent
        {5, 1, 1000.0f, 1000.0f},  // wah corner, kind 3 (Hz)
        {8, 0, 350.0f, 350.0f},    // tape delay now, kind 4 (ms)
        {2, 2, 0.0f, 0.0f},        // cab, kind 0
        {5, 0, kNaN, 0.0f},        // non-finite plain value: 0
        {6, 1, kInf, -120.0f},     // non-finite level: the floor
        {7, 0, -kInf, 0.0f},
    };
    auto s = std::make_unique<FxTelemetrySnapshot>();
    for (const Aux& r : rows) s->slots[r.slot].aux[r.aux] = r.value;
    const std::vector<float> f = frameOf(*s);
    for (const Aux& r : rows) EXPECT_EQ(f[18 + 20 * r.slot + 17 + r.aux], r.frame) << r.slot << "/" << r.aux;
}

TEST(FxMeterFrame, GenerationWrapsAt2To24WhileTheCounterRunsOn) {
    ov::FxMeters m;
    m.prepare(48000.0);
    m.generation = (1u << 24) - 2u;
    const int32_t order[11] = {5, 0, 1, 2, 3, 4, 6, 10, 7, 8, 9};
    auto s = std::make_unique<FxTelemetrySnapshot>();
    const float expected[3] = {16777215.0f, 0.0f, 1.0f};
    for (float e : expected) {
        m.capture(order, 0u);
        m.readLatest(*s);
        EXPECT_EQ(frameOf(*s)[5], e);
    }
    EXPECT_EQ(s->generation, (1u << 24) + 1u);
}

TEST(FxMeterFrame, CabinetResponseIsRelativeToItsMidBandMean) {
    float bands[32];
    for (int i = 0; i < 32; ++i) bands[i] = static_cast<float>(i);
    struct Row {
        int32_t count;
        float mean;  // subtracted: the mean of the written bands centred within 250..2500 Hz
    };
    // Bands 12..21 lie in 250..2500 Hz: with all 32 their mean is 16.5; with 15 only 12..14
    // (mean 13) count; with 10 none does and nothing is subtracted.
    for (const Row r : {Row{40, 16.5f}, Row{32, 16.5f}, Row{15, 13.0f}, Row{10, 0.0f}}) {
        std::vector<float> out(48, 7.0f);
        ov::writeCabResponse(bands, out.data(), r.count);
        for (int i = 0; i < 48; ++i) {
            const float want = i < std::min(r.count, 32) ? static_cast<float>(i) - r.mean : (i < r.count ? 0.0f : 7.0f);
            ASSERT_EQ(out[static_cast<size_t>(i)], want) << "count " << r.count << " band " << i;
        }
    }
    EXPECT_LT(ov::cabResponseBandHz(11), 250.0);
    EXPECT_GT(ov::cabResponseBandHz(12), 250.0);
    EXPECT_LT(ov::cabResponseBandHz(21), 2500.0);
    EXPECT_GT(ov::cabResponseBandHz(22), 2500.0);

    // Nothing written for no room; a prepared cabinet with a flat microphone shows its kernel's
    // bands, and 0 beyond the 32nd.
    std::vector<float> out(40, 7.0f);
    ov::writeCabResponse(bands, nullptr, 32);
    ov::writeCabResponse(bands, out.data(), 0);
    ov::writeCabResponse(bands, out.data(), -1);
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(48000.0);
    cab->responseDb(out.data(), 0);
    cab->responseDb(nullptr, 32);
    for (float v : out) ASSERT_EQ(v, 7.0f);
    cab->responseDb(out.data(), 40);
    std::vector<float> kernel(40, 7.0f);
    ov::writeCabResponse(cab->kernelBandsDb(0), kernel.data(), 40);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], kernel[i]) << i;
    EXPECT_LT(out[0], -20.0f);  // the cabinet's high-pass
}

}  // namespace

}  // namespace fx_meter_frame_test

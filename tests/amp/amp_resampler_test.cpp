// The amplifier's 8x resampling pair gives the samples of the shared 95-tap, three-stage
// cascade bit for bit, on its wide (AVX) path and on the portable one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fx/amp/amp.h"
#include "fx/amp/amp_resampler.h"
#include "fx/cascade_oversampler.h"

namespace amp_resampler_test {

namespace {

// Loud broadband noise with signed zeros, denormals and the largest samples the amplifier lets
// through (it takes a non-finite input as 0 and limits the rest to 1e6) among it.
std::vector<float> input(std::size_t n) {
    std::vector<float> x(n);
    uint32_t s = 987654321u;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = (static_cast<float>(s >> 8) / 16777216.0f - 0.5f) * (i % 700 < 350 ? 4.0f : 1e-3f);
    }
    const float odd[] = {-0.0f, 1e-40f, -1e6f, 1e6f, -1e-40f, 1e6f, 0.0f};
    for (std::size_t k = 0; k < std::size(odd); ++k) x[1000 + 37 * k] = odd[k];
    return x;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(AmpResampler, GivesTheCascadesSamplesOnEveryPath) {
    for (const bool wide : {true, false}) {
        ov::CascadeOversampler<95, 3> cascade;
        cascade.design(ov::Amp::kOversamplerCutoff, 9.0);
        ov::AmpResampler pair;
        pair.setWide(wide);
        pair.design(ov::Amp::kOversamplerCutoff, 9.0);
        const std::vector<float> x = input(6000);
        int32_t mismatches = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i == 4000) {  // a reset clears every history and make-up delay
                cascade.reset();
                pair.reset();
            }
            float expected[8], fast[8];
            cascade.upsample(x[i], expected);
            pair.upsample(x[i], fast);
            for (int k = 0; k < 8; ++k) mismatches += sameBits(expected[k], fast[k]) ? 0 : 1;
            // Back down from a shaped signal, so the decimators see what the interpolators did not make.
            for (int k = 0; k < 8; ++k) expected[k] = fast[k] = std::tanh(fast[k]) + 1e-3f * static_cast<float>(k);
            mismatches += sameBits(cascade.downsample(expected), pair.downsample(fast)) ? 0 : 1;
        }
        EXPECT_EQ(mismatches, 0) << (pair.wide() ? "wide path" : "portable path");
    }
}

}  // namespace

namespace {

std::unique_ptr<ov::Amp> makeAmp(int32_t model, uint8_t quality, float drive, bool wide) {
    auto a = std::make_unique<ov::Amp>();
    a->setWideLanes(wide);
    a->prepare(44100.0);
    ov::AmpSettings s;
    s.off = false;
    s.model = model;
    s.modelChanges = 1;
    s.setInput(-6.0f);
    s.drive = drive;
    s.presence = 0.4f;
    a->setSettings(s);
    a->setQualityTier(quality);
    return a;
}

// Decaying plucks, loud then 40 dB down, with non-finite samples, then silence.
std::vector<float> plucks(double hz, size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i % 600) / 44100.0;
        const double gain = i < n / 2 ? 1.0 : 0.01;
        x[i] = i > n * 7 / 8 ? 0.0f : static_cast<float>(gain * (2.0 * std::fmod(hz * t, 1.0) - 1.0) * std::exp(-40.0 * t));
    }
    x[300] = std::numeric_limits<float>::quiet_NaN();
    x[301] = -std::numeric_limits<float>::infinity();
    x[302] = 3e38f;
    return x;
}

TEST(AmpWideLanes, RendersTheBitsOfTheBaselineCode) {
    if (!ov::AmpResampler().wide()) GTEST_SKIP() << "this processor has no AVX";
    constexpr size_t kLength = 1200;
    const std::vector<float> left = plucks(110.0, kLength), right = plucks(147.0, kLength);
    for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
        for (const uint8_t quality : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}}) {
            int32_t mismatches = 0;
            const float drive = quality % 2 == 0 ? 0.9f : 0.3f;
            auto wide = makeAmp(model, quality, drive, true), plain = makeAmp(model, quality, drive, false);
            auto wideR = makeAmp(model, quality, drive, true), plainR = makeAmp(model, quality, drive, false);
            // The mono instance in runs as the chain's front takes them (lengths 1 to 61, so runs
            // of one tier and runs across the loud and quiet paths' changes), wide and portable.
            auto mono = makeAmp(model, quality, drive, false);
            std::vector<float> runs[2];
            ov::AmpMeterReading runMeters[2];
            for (const bool w : {true, false}) {
                auto a = makeAmp(model, quality, drive, w);
                runs[w].resize(kLength);
                for (size_t at = 0, length = 1; at < kLength; at += length, length = length * 7 % 61 + 1) {
                    if (at < kLength * 3 / 4 && at + length > kLength * 3 / 4) length = kLength * 3 / 4 - at;
                    if (at == kLength * 3 / 4) a->setSilentInput(true);
                    length = std::min(length, kLength - at);
                    a->processRun(left.data() + at, runs[w].data() + at, static_cast<int32_t>(length));
                }
                runMeters[w] = a->takeMeterReading();
            }
            for (size_t i = 0; i < kLength; ++i) {
                if (i == kLength * 3 / 4) {  // no voice sounding: the quiet and full paths
                    for (ov::Amp* a : {wide.get(), plain.get(), wideR.get(), plainR.get(), mono.get()})
                        a->setSilentInput(true);
                }
                // The left instance alone (mono) by sample and in runs, then the two as a stereo pair.
                mismatches += sameBits(wide->process(left[i]), plain->process(left[i])) ? 0 : 1;
                const float y = mono->process(left[i]);
                mismatches += (sameBits(runs[1][i], y) ? 0 : 1) + (sameBits(runs[0][i], y) ? 0 : 1);
                float wl = right[i], wr = left[i], pl = right[i], pr = left[i];
                ov::Amp::processPair(*wideR, *wide, wl, wr);
                ov::Amp::processPair(*plainR, *plain, pl, pr);
                mismatches += (sameBits(wl, pl) ? 0 : 1) + (sameBits(wr, pr) ? 0 : 1);
            }
            EXPECT_EQ(mismatches, 0) << ov::kAmpModels[model].name << " quality " << int{quality};
            // The runs' meters (their stage evaluations counted and the rail's low) as the samples'.
            const ov::AmpMeterReading want = mono->takeMeterReading();
            for (const ov::AmpMeterReading& got : runMeters) {
                EXPECT_TRUE(sameBits(got.clipping, want.clipping) && sameBits(got.railDroop, want.railDroop) &&
                            sameBits(got.preampLevel, want.preampLevel))
                    << ov::kAmpModels[model].name << " quality " << int{quality} << ": clipping " << got.clipping
                    << " against " << want.clipping;
            }
        }
    }
}

}  // namespace

}  // namespace amp_resampler_test

// Mixer (leak, limiter, fan, drive stage), shaper (dry/wet mix, quality families and their
// crossfade), and the VCA and combiner edge cases, measured from the outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/clip_curves.h"
#include "module_rig.h"
#include "modules/combiner.h"
#include "modules/mixer.h"
#include "modules/shaper.h"
#include "modules/shaper_kernels.h"
#include "modules/vca.h"

namespace mixer_shaper_test {

namespace {

using modtest::kRate;
using modtest::step;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

float mix(ov::Mixer& m, const float (&in)[8]) {
    float out[2] = {};
    m.process(in, out);
    return out[0];
}

TEST(Mixer, LeakLetsEveryChannelBleedAtFivePercent) {
    struct Case {
        float gain, leak, expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.05f}, {0.0f, 0.4f, 0.02f}, {0.0f, 0.0f, 0.0f},
        {0.5f, 1.0f, 0.5f},  {0.03f, 1.0f, 0.05f}, {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        ov::Mixer m;
        m.prepare(kRate);
        for (int k = 0; k < 8; ++k) m.setGain(k, c.gain);
        m.setLeak(c.leak);
        for (int k = 0; k < 8; ++k) {
            float in[8] = {};
            in[k] = 1.0f;
            EXPECT_FLOAT_EQ(mix(m, in), c.expected) << "gain " << c.gain << " leak " << c.leak << " channel " << k;
        }
    }
}

TEST(Mixer, WeightedSumUpToThreeAndNeverFive) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-40.0f, 40.0f), small(-0.35f, 0.35f);
    for (float drive : {0.0f, 0.6f, 1.0f}) {
        ov::Mixer m;
        m.prepare(kRate);
        float gains[8];
        for (int k = 0; k < 8; ++k) m.setGain(k, gains[k] = unit(rng));
        m.setDrive(drive);
        float peak = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            float in[8];
            const bool loud = i % 2 == 1;
            for (float& x : in) x = loud ? wide(rng) : small(rng);
            const float y = mix(m, in);
            peak = std::max(peak, std::fabs(y));
            if (drive == 0.0f && !loud) {
                float s = 0.0f;
                for (int k = 0; k < 8; ++k) s += gains[k] * in[k];
                ASSERT_LE(std::fabs(s), 3.0f);
                EXPECT_NEAR(y, s, 1e-6f) << i;
            }
        }
        EXPECT_LT(peak, 5.0f) << "drive " << drive;
        EXPECT_GT(peak, drive == 0.0f ? 4.9f : 1.0f) << "drive " << drive << ": the loud half reaches the limiter";
    }
}

// A voice runs its mixer over runs of samples: the run kernel mixes the same bits as the mixer
// sample by sample, in runs that stay within the limiter's straight part and in runs that
// cross it, with closed channels and the drive stage on and off, and leaves the same last output.
TEST(Mixer, RunsMixWhatSampleBySampleMixes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-40.0f, 40.0f), small(-0.35f, 0.35f);
    for (float drive : {0.0f, 0.6f}) {
        ov::Mixer ticked, runs;
        float gains[8];
        for (int k = 0; k < 8; ++k) gains[k] = k % 3 == 1 ? 0.0f : unit(rng);
        for (ov::Mixer* m : {&ticked, &runs}) {
            m->prepare(kRate);
            for (int k = 0; k < 8; ++k) m->setGain(k, gains[k]);
            m->setDrive(drive);
        }
        const ov::RunKernel run = runs.runKernel();
        ASSERT_NE(run, nullptr);
        int32_t offsets[8];
        for (int k = 0; k < 8; ++k) offsets[k] = k * ov::kRunLength;
        std::vector<float> base(8 * ov::kRunLength);
        float out[ov::kRunLength];
        for (int r = 0; r < 12; ++r) {
            const int32_t n = r % 4 == 0 ? ov::kRunLength : 1 + static_cast<int32_t>(rng() % ov::kRunLength);
            const bool loud = r % 3 == 2;
            for (float& x : base) x = loud && rng() % 8 == 0 ? wide(rng) : small(rng);
            run(runs, base.data(), offsets, out, n);
            for (int32_t i = 0; i < n; ++i) {
                float in[8];
                for (int k = 0; k < 8; ++k) in[k] = base[static_cast<size_t>(k * ov::kRunLength + i)];
                const float y = mix(ticked, in);
                ASSERT_EQ(std::memcmp(&y, &out[i], sizeof(float)), 0) << "drive " << drive << ", run " << r << ", sample " << i;
            }
            EXPECT_EQ(ticked.lastOutput(), runs.lastOutput()) << "drive " << drive << ", run " << r;
        }
    }
}

// The drive stage distorts a 1.25 sine and compensates its level; switching the drive off
// removes the stage on the very next sample.
TEST(Mixer, DriveStageDistortsAtMatchedLevelAndSwitchesOffAtOnce) {
    const double f = 200.0 / kRate;
    const int n = 48000;
    for (float drive : {0.6f, 1.0f}) {
        ov::Mixer m;
        m.setDrive(drive);
        m.prepare(kRate);
        std::vector<float> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = static_cast<float>(1.25 * std::sin(kTwoPi * f * i));
            float in[8] = {x[i]};
            y[i] = mix(m, in);
        }
        // Second half, a whole number of cycles: level and harmonic content.
        const int first = n / 2, count = n / 2;
        double fs = 0.0, fc = 0.0, total = 0.0, in2 = 0.0;
        for (int i = first; i < first + count; ++i) {
            fs += y[i] * std::sin(kTwoPi * f * i);
            fc += y[i] * std::cos(kTwoPi * f * i);
            total += static_cast<double>(y[i]) * y[i];
            in2 += static_cast<double>(x[i]) * x[i];
        }
        const double fundamental2 = 2.0 * (fs * fs + fc * fc) / count / count;  // mean square
        const double levelDb = 10.0 * std::log10(total / in2);
        const double distortionDb = 10.0 * std::log10((total / count - fundamental2) / (total / count));
        EXPECT_NEAR(levelDb, 0.0, 0.25) << "drive " << drive << ": level compensated";
        EXPECT_GT(distortionDb, drive == 1.0f ? -20.0 : -30.0) << "drive " << drive << ": harmonics";

        m.setDrive(0.0f);
        const float in[8] = {0.7f};
        EXPECT_EQ(mix(m, in), 0.7f) << "drive off is the plain sum at once";
    }
}

// A mixer given the drive with another at the same drive takes that one's stage settings;
// one at another drive (or the mixer itself) lends nothing. Either way the stage plays what
// a mixer that worked its settings out alone plays, to the bit.
TEST(Mixer, DriveSettingsLentByAnotherMixerPlayAsWorkedOut) {
    const float target = 0.45f;
    ov::Mixer atTarget, elsewhere;
    for (ov::Mixer* m : {&atTarget, &elsewhere}) m->prepare(kRate);
    atTarget.setDrive(target);
    elsewhere.setDrive(0.8f);
    struct Case {
        const char* name;
        const ov::Mixer* lender;
    };
    const Case cases[] = {{"alone", nullptr}, {"same drive", &atTarget}, {"other drive", &elsewhere}, {"itself", nullptr}};
    std::vector<std::vector<float>> outs;
    for (const Case& c : cases) {
        ov::Mixer m;
        m.prepare(kRate);
        m.setDrive(0.2f);  // a stage already switched in, at another drive
        m.setDrive(target, std::strcmp(c.name, "itself") == 0 ? &m : c.lender);
        EXPECT_EQ(m.drive(), target) << c.name;
        EXPECT_EQ(m.saturator().settings.outputGain, atTarget.saturator().settings.outputGain) << c.name;
        std::vector<float> y;
        for (int i = 0; i < 2000; ++i) {
            const float in[8] = {static_cast<float>(1.5 * std::sin(kTwoPi * 330.0 / kRate * i))};
            y.push_back(mix(m, in));
        }
        outs.push_back(y);
    }
    for (size_t k = 1; k < outs.size(); ++k) EXPECT_EQ(outs[k], outs[0]) << cases[k].name;
}

TEST(Mixer, FanSplitsMidAndSide) {
    struct Case {
        float pan, width, mid, side;
    };
    const float r = static_cast<float>(std::numbers::sqrt2 / 2.0);
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, r, r}, {1.0f, 1.0f, r, -r},
        {-1.0f, 0.5f, r, 0.5f * r}, {-3.0f, 1.0f, r, r},
    };
    for (const Case& c : cases) {
        ov::Mixer m;
        m.prepare(kRate);
        m.setDrive(1.0f);  // the drive stage works on the main signal only
        const float pans[4] = {c.pan, 0.0f, 0.0f, 0.0f};
        m.setPans(true, pans, c.width);
        EXPECT_NEAR(m.mid(0), c.mid, 1e-6f) << c.pan;
        EXPECT_NEAR(m.side(0), c.side, 1e-6f) << c.pan;
        EXPECT_EQ(m.twinActive(), c.side != 0.0f) << c.pan;
        const float in[8] = {0.5f};
        mix(m, in);
        EXPECT_FLOAT_EQ(*m.twinOutputPtr(), 0.5f * c.side) << c.pan;
    }
    // A loud twin is soft-clipped, and switching the fan off silences it.
    ov::Mixer m;
    m.prepare(kRate);
    const float hard[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m.setPans(true, hard, 1.0f);
    for (int k = 1; k < 4; ++k) m.setGain(k, 1.0f);
    const float in[8] = {-9.0f, -9.0f, -9.0f, -9.0f};
    mix(m, in);
    EXPECT_FLOAT_EQ(m.twinOutput(), ov::softClip3(4.0f * 9.0f * r));
    m.setPans(false, hard, 1.0f);
    EXPECT_FALSE(m.twinActive());
    EXPECT_EQ(m.twinOutput(), 0.0f);
    EXPECT_EQ(m.mid(0), 1.0f);
}

TEST(Shaper, MixBlendsDryAndWet) {
    ov::Shaper s;
    s.prepare(kRate);
    s.setDrive(30.0f);
    s.setMix(0.5f);
    float worst = 0.0f, wetness = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>(0.8 * std::sin(kTwoPi * 0.01 * i));
        const float y = step(s, {x});
        worst = std::max(worst, std::fabs(y - 0.5f * (x + static_cast<float>(s.lastOutput()))));
        wetness = std::max(wetness, std::fabs(static_cast<float>(s.lastOutput()) - x));
    }
    EXPECT_LT(worst, 1e-6f);
    EXPECT_GT(wetness, 0.1f) << "the wet signal is shaped";
}

TEST(Shaper, QualityWithinAFamilyIsInstant) {
    ov::Shaper moved, stayed;
    for (ov::Shaper* s : {&moved, &stayed}) {
        s->prepare(kRate);
        s->setDrive(20.0f);
        s->setMix(1.0f);
        s->setQuality(1);
    }
    for (int i = 0; i < 3000; ++i) {
        if (i == 1000) moved.setQuality(2);
        if (i == 2000) {
            moved.setQuality(4);
            stayed.setQuality(4);
        }
        if (i == 2500) moved.setQuality(3);
        const float x = static_cast<float>(0.9 * std::sin(kTwoPi * 0.013 * i));
        ASSERT_EQ(step(moved, {x}), step(stayed, {x})) << i;
        ASSERT_EQ(moved.transition(), stayed.transition()) << i;
    }
}

// Push-pull pairs driven through processMirrored (one pair) and processMirroredTwo (two pairs)
// give, bit for bit, what the shapers give driven apart (x and -x): on every curve, with the two
// pairs of processMirroredTwo on the same or different curves, across family changes (the fades
// run apart) and over silence, flushed tiny values, non-finite input and full scale, where a sum
// of negated terms must still match the mirror's own sum (an exact 0 is +0 in both).
TEST(Shaper, MirroredPairsMatchSeparateShapers) {
    constexpr int32_t kDiode = ov::ShaperKernels::kDiode;
    const int32_t cases[][2] = {{kDiode, kDiode},
                                {ov::ShaperKernels::kTube, kDiode},
                                {ov::ShaperKernels::kTape, ov::ShaperKernels::kFold}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& curves : cases) {
        // Pairs 0 and 1 through processMirroredTwo, pair 2 (on the first curve) through
        // processMirrored; [p][0] push, [p][1] pull, and the same again driven apart.
        ov::Shaper shaped[3][2], apart[3][2];
        for (int p = 0; p < 3; ++p) {
            for (ov::Shaper* s : {&shaped[p][0], &shaped[p][1], &apart[p][0], &apart[p][1]}) {
                s->prepare(kRate);
                s->setCurve(curves[p == 1 ? 1 : 0]);
                s->setDrive(4.0f);
                s->setMix(1.0f);
            }
        }
        for (int i = 0; i < 3000; ++i) {
            for (int p = 0; p < 3; ++p) {
                for (int k = 0; k < 2; ++k) {
                    if (i == 1200 || i == 2000) {  // out of the second-order family and back (each fades)
                        shaped[p][k].setQuality(i == 1200 ? 1 : 4);
                        apart[p][k].setQuality(i == 1200 ? 1 : 4);
                    }
                }
            }
            if (i == 2600) {
                shaped[1][0].setMix(0.4f);
                apart[1][0].setMix(0.4f);
            }
            float in[3];
            for (int p = 0; p < 3; ++p) {
                float x = static_cast<float>(0.6 * std::sin(kTwoPi * (0.011 + 0.004 * p) * i) +
                                             0.3 * std::sin(kTwoPi * 0.173 * i));
                if (i >= 300 && i < 500) x = 0.0f;
                if (i >= 500 && i < 520) x = (i % 2 ? 1e-35f : -1e-35f);
                if (i == 700 + p) x = nan;
                if (i == 710 + p) x = -std::numeric_limits<float>::infinity();
                if (i >= 900 && i < 950) x *= 40.0f;
                in[p] = x;
            }
            float out[6];
            ov::Shaper::processMirroredTwo(shaped[0][0], shaped[0][1], in[0], shaped[1][0], shaped[1][1], in[1], out);
            shaped[2][0].processMirrored(in[2], shaped[2][1], out[4], out[5]);
            for (int p = 0; p < 3; ++p) {
                const float minusX = -in[p];
                float push = 0.0f, pull = 0.0f;
                apart[p][0].process(&in[p], &push);
                apart[p][1].process(&minusX, &pull);
                ASSERT_EQ(std::bit_cast<uint32_t>(out[2 * p]), std::bit_cast<uint32_t>(push))
                    << "curves " << curves[0] << "/" << curves[1] << " pair " << p << " sample " << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(out[2 * p + 1]), std::bit_cast<uint32_t>(pull))
                    << "curves " << curves[0] << "/" << curves[1] << " pair " << p << " sample " << i;
            }
        }
    }
}

// From 2 to 3 the output fades from the old kernel to the new one with weights k / 96: the
// weights are read back against a kernel set driven alongside.
TEST(Shaper, QualityAcrossFamiliesCrossfadesOver96Samples) {
    for (int32_t curve : {ov::ShaperKernels::kTube, ov::ShaperKernels::kTape}) {
        ov::Shaper s;
        s.prepare(kRate);
        s.setCurve(curve);
        s.setDrive(12.0f);
        s.setMix(1.0f);
        s.setQuality(2);
        s.reset();  // no fade from the construction quality
        ov::ShaperKernels k;
        k.prepare();
        k.setCurve(curve);
        k.setDrive(12.0f);
        double lastOld = 0.0;
        int i = 0;
        auto input = [&] { return static_cast<float>(0.7 * std::sin(kTwoPi * 0.0071 * i)); };
        for (; i < 500; ++i) {
            const float x = input();
            ASSERT_EQ(step(s, {x}), static_cast<float>(lastOld = k.processMode(2, x))) << "curve " << curve << " sample " << i;
        }
        s.setQuality(3);
        EXPECT_EQ(s.transition(), 96);
        k.enterFamily(3, lastOld);
        for (int j = 0; j < 200; ++j, ++i) {
            const float x = input();
            const double fresh = k.processMode(3, x);
            const double old = k.processMode(2, x);
            const double w = std::min(j, 96) / 96.0;
            EXPECT_NEAR(step(s, {x}), old + w * (fresh - old), 1e-6) << "curve " << curve << " sample " << j;
        }
        EXPECT_EQ(s.transition(), 0);
    }
}

TEST(SmallModules, CombinerAndVcaEdgeCases) {
    ov::Combiner gate;
    gate.setOperation(ov::Combiner::kGate);
    EXPECT_EQ(step(gate, {0.6f, 2.0f}), 0.6f) << "the gate input is clamped to 1";

    ov::Combiner mul;
    mul.setOperation(ov::Combiner::kMul);
    EXPECT_EQ(step(mul, {3e30f, 3e30f}), 0.0f) << "an overflow leaves as silence";

    struct Case {
        float signal, control, offset, feedthrough, expected;
    };
    // EXP, 60 dB range: control 0 (plus offset 0) closes the amplifier and only the control
    // feedthrough leaks.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {1.0f, -0.5f, 0.0f, 1.0f, -0.0005f},
        {1.0f, -0.5f, 0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.5f, 0.0f, 0.031622777f},  // -30 dB at half control
        {0.5f, 1.0f, 0.0f, 0.0f, 0.5f},
        {0.5f, 1.2f, 0.5f, 0.0f, 0.5f},  // past full control: unity, not +40 dB
    };
    for (const Case& c : cases) {
        ov::Vca vca;
        vca.setResponse(ov::Vca::kExp);
        vca.setExpRangeDb(60.0f);
        vca.setOffset(c.offset);
        vca.setCvFeedthrough(c.feedthrough);
        EXPECT_NEAR(step(vca, {c.signal, c.control}), c.expected, 1e-7f)
            << c.signal << " " << c.control << " " << c.offset << " " << c.feedthrough;
    }
}

// The EXP amplifier remembers its last power of ten: a control that holds, moves, comes back,
// goes to 0 and a range that changes on the way give every sample the gain a fresh amplifier
// computes.
TEST(SmallModules, ExpVcaGainFollowsItsControlAndRange) {
    const float controls[] = {0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0.0f, -0.3f, 0.5f, 0.5f, 1.0f, 1.5f, 0.7f, 0.7f};
    ov::Vca held;
    held.setResponse(ov::Vca::kExp);
    int i = 0;
    for (float range : {60.0f, 96.0f}) {
        held.setExpRangeDb(range);
        for (float control : controls) {
            ov::Vca fresh;
            fresh.setResponse(ov::Vca::kExp);
            fresh.setExpRangeDb(range);
            ASSERT_EQ(step(held, {0.8f, control}), step(fresh, {0.8f, control})) << "sample " << i << ", range " << range;
            ++i;
        }
    }
}

}  // namespace

}  // namespace mixer_shaper_test

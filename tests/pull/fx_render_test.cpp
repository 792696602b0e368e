// The render runs through the effects chain: what only the chain does (its output gain, the
// character stage's air and width) shows in what ov_render_io delivers, with the external input
// routed into the effects as the signal. And `fx_out` at 0 silences the output without
// blinding the idle detector, which looks at the level before the gain.
#include <algorithm>
#include <cstdio>

#include "dsp/tone_measure.h"
#include "support/engine_rig.h"

namespace fx_render_test {

namespace {

using ovtest::kRate;
using ovtest::Rig;
using ovtest::rmsDb;

constexpr int32_t kLength = 9600;  // 0.2 s
constexpr int32_t kSettled = 4800;  // measure from here on

std::vector<float> sine(double hz, float amplitude, int32_t n = kLength) {
    return tone::sine(static_cast<size_t>(n), hz / kRate, amplitude);
}

struct Stereo {
    std::vector<float> l, r;
};

// Renders the input in blocks of 256; right is empty for a mono render.
Stereo renderInput(Rig& rig, const std::vector<float>& in, bool stereo) {
    Stereo out{std::vector<float>(in.size()), stereo ? std::vector<float>(in.size()) : std::vector<float>()};
    for (size_t pos = 0; pos < in.size(); pos += 256) {
        const auto n = static_cast<int32_t>(std::min<size_t>(256, in.size() - pos));
        if (stereo)
            ov_render_io_stereo(rig.api(), in.data() + pos, out.l.data() + pos, out.r.data() + pos, n);
        else
            ov_render_io(rig.api(), in.data() + pos, out.l.data() + pos, n);
    }
    return out;
}

// An engine whose only signal is the external input, fed to the effects.
Rig& inputIntoEffects(Rig& rig) {
    rig.set("ext_route", 2.0f);  // FX
    return rig;
}

TEST(FxRender, OutputGainScalesTheRenderedSignal) {
    const std::vector<float> in = sine(1000.0, 0.25f);
    for (bool stereo : {false, true}) {
        Rig reference;
        const Stereo unity = renderInput(inputIntoEffects(reference), in, stereo);
        ASSERT_GT(rmsDb(unity.l, kSettled, kLength), -40.0);
        for (float gain : {0.0f, 0.5f, 2.0f}) {
            Rig rig;
            inputIntoEffects(rig).set("fx_out", gain);
            const Stereo out = renderInput(rig, in, stereo);
            for (size_t i = 0; i < in.size(); ++i) {
                ASSERT_NEAR(out.l[i], gain * unity.l[i], 1e-6f)
                    << "stereo " << stereo << " gain " << gain << " at " << i;
                if (stereo) {
                    ASSERT_NEAR(out.r[i], gain * unity.r[i], 1e-6f) << "gain " << gain << " at " << i;
                }
            }
        }
    }
}

TEST(FxRender, AirLiftsTheTopOfTheMonoRender) {
    struct Row {
        double hz;
        double liftDb;
        double tolerance;
    };
    const Row rows[] = {{12000.0, 10.0, 2.5}, {500.0, 0.0, 1.0}};
    for (const Row& r : rows) {
        const std::vector<float> in = sine(r.hz, 0.05f);
        Rig plain, bright;
        const Stereo flat = renderInput(inputIntoEffects(plain), in, false);
        const Stereo lifted = renderInput(inputIntoEffects(bright).set("character_air", 1.0f), in, false);
        EXPECT_NEAR(rmsDb(lifted.l, kSettled, kLength) - rmsDb(flat.l, kSettled, kLength), r.liftDb, r.tolerance)
            << r.hz << " Hz";
    }
}

TEST(FxRender, WidthSpreadsTheStereoRenderOnlyAboveTheCrossover) {
    struct Row {
        double hz;
        double minSideDb;  // L - R against L + R
        double maxSideDb;
    };
    const Row rows[] = {{5000.0, -1.0, 0.5}, {100.0, -60.0, -35.0}};
    for (const Row& r : rows) {
        const std::vector<float> in = sine(r.hz, 0.25f);
        Rig narrow, wide;
        const Stereo a = renderInput(inputIntoEffects(narrow), in, true);
        const Stereo b = renderInput(inputIntoEffects(wide).set("character_width", 1.0f), in, true);
        std::vector<float> side(in.size()), sumA(in.size()), sumB(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(a.l[i], a.r[i]) << "width 0 must keep a mono source mono";
            side[i] = b.l[i] - b.r[i];
            sumA[i] = a.l[i] + a.r[i];
            sumB[i] = b.l[i] + b.r[i];
        }
        const double sideDb = rmsDb(side, kSettled, kLength) - rmsDb(sumA, kSettled, kLength);
        EXPECT_GT(sideDb, r.minSideDb) << r.hz << " Hz";
        EXPECT_LT(sideDb, r.maxSideDb) << r.hz << " Hz";
        EXPECT_NEAR(rmsDb(sumB, kSettled, kLength), rmsDb(sumA, kSettled, kLength), 0.1) << r.hz << " Hz: L+R moved";
    }
}

TEST(FxRender, EqMidGainLiftsASineAtItsFrequencyOnBothChannels) {
    for (float hz : {1000.0f, 3000.0f}) {
        const std::vector<float> in = sine(hz, 0.02f);
        for (bool stereo : {false, true}) {
            Rig plain, lifted;
            const Stereo flat = renderInput(inputIntoEffects(plain), in, stereo);
            inputIntoEffects(lifted).set("eq_on", 1.0f).set("eq_mid_gain", 15.0f).set("eq_mid_freq", hz);
            const Stereo out = renderInput(lifted, in, stereo);
            const double base = rmsDb(flat.l, kSettled, kLength);
            EXPECT_NEAR(rmsDb(out.l, kSettled, kLength) - base, 15.0, 0.3) << hz << " Hz, stereo " << stereo;
            if (stereo) {
                EXPECT_NEAR(rmsDb(out.r, kSettled, kLength) - base, 15.0, 0.3) << hz << " Hz, right";
            }
        }
    }
}

TEST(FxRender, CompressorTurnsALoudSineDownAndItsAutomaticMakeupBringsItBack) {
    // -6 dBFS against a -40 dB threshold at ratio 20 and the default depth 0.6 (VCA): about
    // 0.6 x (34 - 2) x 0.95 = 18 dB down; the automatic make-up restores the level.
    constexpr int32_t kTwoSeconds = 96000;
    const std::vector<float> in = sine(1000.0, 0.5f, kTwoSeconds);
    struct Row {
        float autoMakeup;
        double lo, hi;  // change in dB
    };
    const Row rows[] = {{0.0f, -19.0, -16.0}, {1.0f, -1.0, 0.5}};
    for (const Row& r : rows) {
        for (bool stereo : {false, true}) {
            Rig plain, compressed;
            const Stereo flat = renderInput(inputIntoEffects(plain), in, stereo);
            inputIntoEffects(compressed)
                .set("comp_on", 1.0f)
                .set("comp_thresh", -40.0f)
                .set("comp_ratio", 20.0f)
                .set("comp_auto_makeup", r.autoMakeup);
            const Stereo out = renderInput(compressed, in, stereo);
            const double change = rmsDb(out.l, kTwoSeconds / 2, kTwoSeconds) - rmsDb(flat.l, kTwoSeconds / 2, kTwoSeconds);
            EXPECT_GT(change, r.lo) << "automatic make-up " << r.autoMakeup << ", stereo " << stereo;
            EXPECT_LT(change, r.hi) << "automatic make-up " << r.autoMakeup << ", stereo " << stereo;
            if (stereo) {
                EXPECT_EQ(out.l, out.r);
            }
            std::printf("compressor, automatic make-up %.0f, stereo %d: %.2f dB\n", r.autoMakeup, stereo, change);
        }
    }
}

TEST(FxRender, ZeroOutputGainSilencesButIdleDetectionReadsTheLevelBeforeIt) {
    // The air shelf rings on after the input stops, so the silent run starts late, and at the
    // same sample whatever the output gain.
    const std::vector<float> in = sine(3000.0, 0.5f, 4800);
    int32_t runs[2] = {0, 0};
    int32_t sleptAfter[2] = {0, 0};
    for (int32_t k = 0; k < 2; ++k) {
        const float gain = k == 0 ? 0.0f : 1.0f;
        Rig rig;
        inputIntoEffects(rig).set("character_air", 1.0f).set("fx_out", gain);
        const Stereo out = renderInput(rig, in, false);
        if (gain == 0.0f) {
            for (float y : out.l) ASSERT_EQ(y, 0.0f);
        }
        rig.render(512);  // no input from here on
        const ov::FxChain& fx = rig.engine().synth().fx();
        ASSERT_FALSE(fx.idle());
        runs[k] = fx.silentRun();
        int32_t samples = 512;
        while (!fx.idle() && samples < 4 * 48000) {
            rig.render(64);
            samples += 64;
        }
        sleptAfter[k] = samples;
    }
    EXPECT_GT(runs[0], 0);
    EXPECT_LT(runs[0], 512) << "no tail after the input stopped";
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(sleptAfter[0], sleptAfter[1]);
    EXPECT_LT(sleptAfter[0], 4 * 48000);
}

// Harmonics 2..7 of a 500 Hz render against its fundamental, in dB, once settled.
double distortionDb500(const std::vector<float>& y) {
    auto at = [&y](int32_t k) { return tone::measure(y, kSettled, kLength - kSettled, k * 500.0 / kRate).amplitude; };
    double harmonics = 0.0;
    for (int32_t k = 2; k <= 7; ++k) harmonics = std::hypot(harmonics, at(k));
    return tone::db(harmonics / at(1));
}

// The pedal through the engine: at a high drive each circuit turns a sine into a spectrum of
// harmonics; switched off, with every other pedal setting moved, it leaves the render alone.
TEST(FxRender, StompDistortsASineOnlyWhenOn) {
    const std::vector<float> in = sine(500.0, 0.25f);
    Rig reference;
    const Stereo clean = renderInput(inputIntoEffects(reference), in, false);
    ASSERT_LT(distortionDb500(clean.l), -80.0);
    for (float circuit : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        Rig on, off;
        inputIntoEffects(on).set("stomp_on", 1.0f).set("stomp_circuit", circuit).set("stomp_drive", 80.0f);
        inputIntoEffects(off).set("stomp_circuit", circuit).set("stomp_drive", 80.0f).set("stomp_mix", 0.5f);
        EXPECT_EQ(renderInput(off, in, false).l, clean.l) << "circuit " << circuit;
        const Stereo driven = renderInput(on, in, false);
        EXPECT_GT(rmsDb(driven.l, kSettled, kLength), -30.0) << "circuit " << circuit;
        EXPECT_GT(distortionDb500(driven.l), -20.0) << "circuit " << circuit;
    }
}

// The amplifier through the engine: every model turns a sine into harmonics that grow with the
// drive; switched off, with every other amplifier setting moved, it leaves the render alone.
TEST(FxRender, AmpShapesASineForEveryModelOnlyWhenOn) {
    const std::vector<float> in = sine(500.0, 0.5f);
    Rig reference;
    const Stereo clean = renderInput(inputIntoEffects(reference), in, false);
    const double cleanDb = distortionDb500(clean.l);
    const double cleanLevel = rmsDb(clean.l, kSettled, kLength);
    ASSERT_LT(cleanDb, -80.0);
    // At the default trim (-36 dB) every model is still below its ceiling at full drive.
    for (float model = 0.0f; model < 10.0f; model += 1.0f) {
        Rig off;
        inputIntoEffects(off).set("amp_model", model).set("amp_drive", 1.0f).set("amp_input", -6.0f);
        off.set("amp_bass", 0.9f).set("amp_presence", 1.0f).set("amp_level", 3.0f);
        EXPECT_EQ(renderInput(off, in, false).l, clean.l) << "model " << model;
        double previous = -1000.0;
        for (float drive : {0.0f, 0.5f, 1.0f}) {
            Rig on;
            inputIntoEffects(on).set("amp_on", 1.0f).set("amp_model", model).set("amp_drive", drive);
            const Stereo shaped = renderInput(on, in, false);
            const double level = rmsDb(shaped.l, kSettled, kLength);
            EXPECT_GT(level, cleanLevel - 30.0) << "model " << model;  // within 30 dB of the dry sine
            const double d = distortionDb500(shaped.l);
            std::printf("amp model %.0f drive %.1f: level %.1f dB, harmonics %.1f dB\n", model, drive, level, d);
            EXPECT_GT(d, cleanDb + 6.0) << "model " << model << " drive " << drive;
            EXPECT_GT(d, previous) << "model " << model << " drive " << drive;
            previous = d;
        }
    }
}

// The wah in MANUAL: the VOX circuit resonates near 226 Hz heel down and 1.06 kHz toe down, so
// of two sines the one near the corner passes louder than the one two octaves away, and the
// pedal moves the peak. (250 Hz and 1000 Hz both fill the measured window with whole cycles.)
TEST(FxRender, WahPassesASineNearThePedalsCornerLouder) {
    struct Row {
        float pedal;
        double nearHz, farHz;
    };
    const Row rows[] = {{0.0f, 250.0, 1000.0}, {1.0f, 1000.0, 250.0}};
    std::vector<float> in = sine(250.0, 0.1f);
    const std::vector<float> high = sine(1000.0, 0.1f);
    for (size_t i = 0; i < in.size(); ++i) in[i] += high[i];
    for (const Row& r : rows) {
        Rig rig;
        inputIntoEffects(rig).set("wah_on", 1.0f).set("wah_mode", 0.0f).set("wah_pedal", r.pedal);
        const std::vector<float> out = renderInput(rig, in, false).l;
        auto level = [&](double hz) { return tone::measure(out, kSettled, kLength - kSettled, hz / kRate).amplitude; };
        EXPECT_GT(level(r.nearHz), 2.0 * level(r.farHz)) << "pedal " << r.pedal;
    }
}

// The fat stage at full drive adds harmonics to a sine in every mode; off, the sine stays clean.
TEST(FxRender, FatAddsHarmonicsToASineInEveryMode) {
    const std::vector<float> in = sine(500.0, 0.3f);
    auto thirdDb = [](const std::vector<float>& y) {
        const size_t n = static_cast<size_t>(kLength - kSettled);
        return 20.0 * std::log10(tone::measure(y, kSettled, n, 1500.0 / kRate).amplitude /
                                 tone::measure(y, kSettled, n, 500.0 / kRate).amplitude);
    };
    Rig off;
    inputIntoEffects(off).set("fat_drive", 1.0f);
    EXPECT_LT(thirdDb(renderInput(off, in, false).l), -80.0);
    for (float mode = 0.0f; mode < 4.0f; mode += 1.0f) {
        Rig rig;
        inputIntoEffects(rig).set("fat_on", 1.0f).set("fat_mode", mode).set("fat_drive", 1.0f);
        EXPECT_GT(thirdDb(renderInput(rig, in, false).l), -40.0) << "mode " << mode;
    }
}

}  // namespace

}  // namespace fx_render_test

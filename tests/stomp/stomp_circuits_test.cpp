// The four diode and op-amp circuits measured from outside: tone corners and laws, the
// oversampling frames' delays against the dry path, the strongest alias of a loud high sine, and
// stability at extreme rates.
#include <algorithm>
#include <cmath>
#include <string>

#include "fx/stomp/stomp_oversampler.h"
#include "stomp_rig.h"

namespace stomp_circuits_test {

namespace {

using namespace stomptest;
using ov::StompSettings;

constexpr size_t kLength = 9600;
constexpr size_t kWindow = 4800;  // last 0.1 s: whole cycles of every 10 Hz multiple
constexpr size_t kFrom = kLength - kWindow;

// Gain of a pedal at hz for a small sine, in dB.
double gainDb(const StompSettings& s, double hz, double rate = kRate) {
    const double amplitude = 0.05;
    auto p = settledPedal(s, rate);
    const std::vector<float> y = run(*p, sine(hz, amplitude, kLength, rate));
    return db(level(y, kFrom, kWindow, hz, rate) / amplitude);
}

// At tone 0 the treble stage is the low-pass alone: -3 dB at its corner (the clipping stage adds
// +0.15 dB above 720 Hz at the lowest drive).
TEST(StompCircuits, ScreamToneStageCornerFollowsTheVariant) {
    const double cornerHz[] = {3000.0, 4100.0, 5200.0};
    for (int32_t v = 0; v < 3; ++v) {
        const StompSettings s = record(StompSettings::kScream, 0.02f, 0.0f, v);
        EXPECT_NEAR(gainDb(s, cornerHz[v]) - gainDb(s, 100.0), -3.0, 0.3) << "variant " << v;
        EXPECT_LT(gainDb(s, 2.0 * cornerHz[v]) - gainDb(s, 100.0), -6.0) << "variant " << v;
    }
}

TEST(StompCircuits, RatFilterSweepsFromTheOpenToTheDarkCorner) {
    struct Row {
        int32_t variant;
        double tone;
        double hz;
    };
    const Row law[] = {{0, 0.0, 27500.0}, {0, 1.0, 475.0}, {1, 0.5, std::sqrt(32000.0 * 475.0)},
                       {2, 0.0, 34000.0}, {2, 1.0, 520.0}};
    for (const Row& r : law) EXPECT_NEAR(ov::RatCircuit::filterHz(r.variant, r.tone), r.hz, 1e-6 * r.hz);
    // Fully clockwise the filter's corner is what the pedal measures: -3 dB there.
    for (int32_t v = 0; v < 3; ++v) {
        const StompSettings s = record(StompSettings::kRat, 0.02f, 1.0f, v);
        const double hz = v == 2 ? 520.0 : 475.0;
        EXPECT_NEAR(gainDb(s, hz) - gainDb(s, 40.0), -3.0, 0.3) << "variant " << v;
    }
}

TEST(StompCircuits, OpMuffDriveFactorAndToneEnds) {
    struct Row {
        double drive;
        double factor;
    };
    const Row law[] = {{0.01, 0.35}, {0.02, 0.35}, {std::sqrt(0.02), 0.35 * std::sqrt(20.0 / 7.0)}, {1.0, 1.0},
                       {5.0, 5.0}};
    for (const Row& r : law) EXPECT_NEAR(ov::OpMuffCircuit::driveFactor(r.drive), r.factor, 1e-12) << r.drive;

    // The tone network at 4 x 48 kHz: tone 0 is the low-pass node, tone 1 the high-pass node.
    const double rate4 = 4.0 * kRate;
    auto network = [&](double tone, double hz) {
        ov::ToneNetwork n;
        n.design(ov::OpMuffCircuit::toneParts(tone), rate4);
        const std::vector<float> x = sine(hz, 1.0, 4 * kLength, rate4);
        std::vector<float> y(x.size());
        for (size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(n.process(x[i]));
        return db(level(y, 2 * kLength, 2 * kLength, hz, rate4));
    };
    EXPECT_LT(network(0.0, 5000.0) - network(0.0, 50.0), -15.0);
    EXPECT_LT(network(1.0, 50.0) - network(1.0, 10000.0), -15.0);
}

// An impulse through each frame with the core doing nothing: the pulse's centre sits at the
// frame's delay, (N - 2) (1 - 2^-k) base-rate samples.
TEST(StompCircuits, OversamplingFramesDelayAsDesigned) {
    auto centre = [](auto& frame) {
        frame.design();
        double sum = 0.0, moment = 0.0;
        for (int32_t n = 0; n < 200; ++n) {
            const double y = frame.process(n == 0 ? 1.0 : 0.0, [](double s) { return s; });
            sum += y;
            moment += n * y;
        }
        return std::pair{sum, moment / sum};
    };
    ov::StompOversampler<63, 4> sixteen63;
    ov::StompOversampler<65, 4> sixteen65;
    ov::StompOversampler<95, 2> four95;
    const auto [gain63, delay63] = centre(sixteen63);
    const auto [gain65, delay65] = centre(sixteen65);
    const auto [gain95, delay95] = centre(four95);
    EXPECT_NEAR(gain63, 1.0, 1e-3);
    EXPECT_NEAR(gain65, 1.0, 1e-3);
    EXPECT_NEAR(gain95, 1.0, 1e-3);
    EXPECT_NEAR(delay63, 57.1875, 0.01);
    EXPECT_NEAR(delay65, 59.0625, 0.01);
    EXPECT_NEAR(delay95, 69.75, 0.01);
    // SCREAM and RAT add a 13-sample ring, KLON and FACE an 11-sample one: each within a sample
    // of the dry path's 70.
    EXPECT_LT(std::fabs(delay63 + 13.0 - 70.0), 1.0);
    EXPECT_LT(std::fabs(delay65 + 11.0 - 70.0), 1.0);
    EXPECT_LT(std::fabs(delay95 - 70.0), 1.0);
}

// The wet path's delay at the lowest drive by cross-correlation with noise. SCREAM (at the
// tone that makes its treble stage flat), RAT (filter open), KLON and FACE measure their frames;
// MUFF's and OPMUFF's low-pass stages add their own group delay on top of the 69.75-sample frame.
// Measured at 48 / 96 kHz: SCREAM 70.1 / 70.1, RAT 70.8 / 71.1, MUFF 81.9 / 94.6,
// OPMUFF 82.0 / 94.7, KLON 71.2 / 71.2, FACE 70.4 / 70.7.
TEST(StompCircuits, WetDelayAtLowDriveAgainstTheDryPath) {
    for (double rate : {48000.0, 96000.0}) {
        for (int32_t circuit : kCircuits) {
            const float tone = circuit == StompSettings::kScream ? static_cast<float>(1.0 / 1.78)
                                                                 : (circuit == StompSettings::kRat ? 0.0f : 0.5f);
            auto p = settledPedal(record(circuit, 0.02f, tone), rate);
            const std::vector<float> x = noise(20000, 0.02);
            const double delay = delayOf(x, run(*p, x), 200, 5000);
            RecordProperty(std::string(circuitName(circuit)) + "_" + std::to_string(static_cast<int>(rate)),
                           std::to_string(delay));
            if (circuit != StompSettings::kMuff && circuit != StompSettings::kOpMuff)
                EXPECT_NEAR(delay, 71.0, 1.5) << circuitName(circuit) << " at " << rate;
            else
                EXPECT_GT(delay, 70.0) << circuitName(circuit) << " at " << rate;
        }
    }
}

// A pedal's output jack is AC-coupled. Clipping a wave whose peaks are unequal (a narrow pulse
// with its mean taken out, as a filtered saw's overshoot is) leaves an offset inside the
// circuit; none of it may reach the output, where it would eat headroom and thump at every
// note. After a second at the top drive the output's mean over the next second (55 whole
// cycles) is nil against its level.
TEST(StompCircuits, ClippingAnUnevenWaveLeavesNoOffsetAtTheOutput) {
    const size_t second = static_cast<size_t>(kRate);
    std::vector<float> x(2 * second);
    for (size_t i = 0; i < x.size(); ++i) {
        const double phase = std::fmod(55.0 * static_cast<double>(i) / kRate, 1.0);
        x[i] = static_cast<float>(0.5 * ((phase < 0.2 ? 1.0 : 0.0) - 0.2));
    }
    for (int32_t circuit : kCircuits) {
        auto p = settledPedal(record(circuit, 30.0f, 0.35f));
        const std::vector<float> y = run(*p, x);
        double sum = 0.0, squares = 0.0;
        for (size_t i = second; i < y.size(); ++i) {
            sum += y[i];
            squares += static_cast<double>(y[i]) * y[i];
        }
        const double mean = sum / static_cast<double>(second);
        const double rms = std::sqrt(squares / static_cast<double>(second));
        RecordProperty(circuitName(circuit), std::to_string(mean / rms));
        EXPECT_GT(rms, 0.01) << circuitName(circuit);
        EXPECT_LT(std::fabs(mean), 1e-3 * rms) << circuitName(circuit) << ": mean " << mean << ", rms " << rms;
    }
}

// A loud 7010 Hz sine at the top drive: every component of the output that is neither DC nor a
// harmonic below Nyquist (7010, 14020, 21030 Hz) is an alias. Read after 0.4 s, when the output
// coupling has let go of the offset the clipping made (it dies away at 5 Hz). Strongest alias against the
// fundamental, measured: SCREAM -68.5 dB, MUFF -41.4 dB (the 27th harmonic folding at the 4x
// rate: the two hard-clipped diode stages make an almost square wave), RAT -61.7 dB,
// OPMUFF -90.3 dB, KLON -45.8 dB, FACE -43.8 dB.
TEST(StompCircuits, AliasesOfALoudHighSineStayLow) {
    const double limitDb[] = {-62.0, -36.0, -55.0, -80.0, -40.0, -40.0};
    for (int32_t circuit : kCircuits) {
        auto p = settledPedal(record(circuit, 100.0f));
        const size_t length = 5 * kWindow;
        const std::vector<float> y = run(*p, sine(7010.0, 0.9, length));
        const double fundamental = level(y, length - kWindow, kWindow, 7010.0);
        double worst = 0.0;
        for (int32_t bin = 1; bin < 2400; ++bin) {
            const double hz = 10.0 * bin;
            if (bin % 701 == 0) continue;
            worst = std::max(worst, level(y, length - kWindow, kWindow, hz));
        }
        const double aliasDb = db(worst / fundamental);
        RecordProperty(circuitName(circuit), std::to_string(aliasDb));
        EXPECT_LT(aliasDb, limitDb[circuit]) << circuitName(circuit);
    }
}

// At 8 kHz every corner above 3600 Hz must be limited (an unlimited SCREAM tone corner of 5200 Hz
// would put its pole outside the unit circle); at 192 kHz the 16x stages run at 3 MHz.
TEST(StompCircuits, LoudSignalsStayBoundedAtExtremeRates) {
    for (double rate : {8000.0, 192000.0}) {
        for (int32_t circuit : kCircuits) {
            for (int32_t v = 0; v < 3; ++v) {
                auto p = pedal(record(circuit, 100.0f, 1.0f, v), rate);
                const std::vector<float> y = run(*p, sine(1000.0, 1.0, 8000, rate));
                float peak = 0.0f;
                for (float s : y) peak = std::max(peak, std::fabs(s));
                EXPECT_TRUE(std::isfinite(peak)) << circuitName(circuit) << " variant " << v << " at " << rate;
                EXPECT_LT(peak, 8.0f) << circuitName(circuit) << " variant " << v << " at " << rate;
                EXPECT_GT(peak, 0.05f) << circuitName(circuit) << " variant " << v << " at " << rate;
            }
        }
    }
}

}  // namespace

}  // namespace stomp_circuits_test

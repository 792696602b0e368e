// The filter response measurement's parts: the probe's sizing, the impulse capture's verdicts
// (settled, slowly decaying, ringing on, non-finite, silent), the Goertzel curve, and the peak
// and edge summary of a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/filter_impulse_capture.h"
#include "filters/filter_probe.h"
#include "filters/goertzel_magnitudes.h"
#include "filters/response_edges.h"

namespace filter_response_test {

namespace {

TEST(FilterProbe, SizingFollowsTheRate) {
    struct Case {
        double rate;
        double used;
        int32_t windowBlocks, minLength, maxLength;
    };
    const Case cases[] = {
        {48000.0, 48000.0, 10, 5120, 8192},   {96000.0, 96000.0, 19, 9728, 16384},
        {0.0, 96000.0, 19, 9728, 16384},      {-5.0, 96000.0, 19, 9728, 16384},
        {22050.0, 22050.0, 8, 4096, 3840},    {192000.0, 192000.0, 32, 16384, 32768},
        {4000.0, 4000.0, 8, 4096, 1024},
    };
    for (const Case& c : cases) {
        ov::FilterProbe probe;
        EXPECT_FALSE(probe.prepared());
        probe.prepare(c.rate);
        EXPECT_TRUE(probe.prepared());
        EXPECT_EQ(probe.rate(), c.used) << c.rate;
        EXPECT_EQ(probe.bank().sampleRate(), c.used) << c.rate;
        EXPECT_EQ(probe.windowBlocks(), c.windowBlocks) << c.rate;
        EXPECT_EQ(probe.minLength(), c.minLength) << c.rate;
        EXPECT_EQ(probe.maxLength(), c.maxLength) << c.rate;
        EXPECT_EQ(probe.impulseResponse().size(), 32768u);
        EXPECT_EQ(probe.goertzelCoefficient().size(), 512u);
    }
}

// A two-pole resonator y = x + 2 r cos(w) y1 - r^2 y2 with its decay time constant in seconds,
// or a filter answering NaN, or silence: stand-ins whose verdict is known.
class Stub final : public ov::FilterModel {
public:
    enum Kind { kResonator, kNan, kSilent, kLateEcho };
    Stub(Kind kind, double rate, double hz = 1000.0, double tau = 0.0) : kind_(kind) {
        const double r = tau > 0.0 ? std::exp(-1.0 / (tau * rate)) : 1.0;
        a1_ = 2.0 * r * std::cos(2.0 * std::numbers::pi * hz / rate);
        a2_ = -r * r;
    }
    void prepare(const double&) override {}
    void reset() override { y1_ = y2_ = 0.0; }
    void process(const float* in, float* out) override {
        if (kind_ == kLateEcho) {  // the impulse again 2400 samples later (a 20 Hz comb at 48 kHz)
            out[0] = (count_ == 0 || count_ == 2400) ? kEcho : 0.0f;
            ++count_;
            return;
        }
        if (kind_ == kNan) {
            out[0] = in[0] != 0.0f ? 1.0f : std::numeric_limits<float>::quiet_NaN();
            return;
        }
        const double y = kind_ == kSilent ? 0.0 : in[0] + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        out[0] = static_cast<float>(y);
    }
    void setCutoff(double) override {}
    void setResonance(float) override {}
    void setDrive(float) override {}
    float lastOutput() const override { return static_cast<float>(y1_); }

private:
    static constexpr float kEcho = 0.001f;
    Kind kind_;
    int32_t count_ = 0;
    double a1_ = 0.0, a2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

TEST(FilterImpulseCapture, VerdictsOnKnownResponses) {
    constexpr double rate = 48000.0;
    struct Case {
        const char* what;
        Stub::Kind kind;
        double tau;
        int32_t flags;
        bool fullLength;  // ran to the probe's maximum length
        bool curve;       // a length is returned
    };
    const Case cases[] = {
        {"fast decay", Stub::kResonator, 0.002, 0, false, true},
        {"slow decay reaching the limit", Stub::kResonator, 0.04, ov::FR_NOT_SETTLED, true, true},
        // Its block peaks keep touching the first peak, so no stall is seen: it runs to the limit.
        {"rings on", Stub::kResonator, 0.0, ov::FR_NOT_SETTLED | ov::FR_SELF_OSCILLATING, true, true},
        {"NaN", Stub::kNan, 0.0, ov::FR_NON_FINITE, false, false},
        {"silence", Stub::kSilent, 0.0, ov::FR_NON_FINITE, true, false},
        {"a late echo", Stub::kLateEcho, 0.0, 0, false, true},
    };
    for (const Case& c : cases) {
        ov::FilterProbe probe;
        probe.prepare(rate);
        Stub stub(c.kind, rate, 1000.0, c.tau);
        ov::FilterResponseStatus status;
        const int32_t length = ov::measureFilterImpulse(stub, probe, status);
        EXPECT_EQ(status.flags, c.flags) << c.what;
        EXPECT_EQ(length > 0, c.curve) << c.what;
        if (c.curve) {
            EXPECT_EQ(status.irLength, length) << c.what;
        }
        if (c.fullLength) {
            EXPECT_EQ(status.irLength, probe.maxLength()) << c.what;
        } else if (c.kind != Stub::kNan) {
            EXPECT_LT(status.irLength, probe.maxLength()) << c.what;
        }
        if (c.kind == Stub::kNan) {
            EXPECT_EQ(status.irLength, 1) << "the sample before the NaN";
        }
        if (c.kind == Stub::kLateEcho) {
            EXPECT_GT(status.irLength, 2400) << "the echo is captured";
            EXPECT_EQ(probe.impulseResponse()[2400], 0.001f);
        }
        if (c.flags & ov::FR_NOT_SETTLED) {
            // The last quarter is faded by a raised cosine: untouched at its start, near 0 at the end.
            Stub fresh(c.kind, rate, 1000.0, c.tau);
            std::vector<double> raw(static_cast<std::size_t>(length));
            for (int32_t k = 0; k < length; ++k) {
                const float in[2] = {k == 0 ? ov::kFilterProbeImpulse : 0.0f, 0.0f};
                float out;
                fresh.process(in, &out);
                raw[static_cast<std::size_t>(k)] = out;
            }
            const int32_t q = length / 4;
            const std::vector<double>& ir = probe.impulseResponse();
            EXPECT_EQ(ir[length - q - 1], raw[length - q - 1]) << c.what;
            EXPECT_EQ(ir[length - q], raw[length - q]) << c.what;
            const int32_t i = q / 2;
            EXPECT_NEAR(ir[length - q + i], raw[length - q + i] * 0.5 * (1.0 + std::cos(std::numbers::pi * i / q)), 1e-15)
                << c.what;
        }
    }
}

TEST(GoertzelMagnitudes, GainOfKnownImpulseResponses) {
    // The impulse is 0.001: a captured 0.001 is 0 dB at every point, 0.01 is +20 dB; two taps of
    // half that give |cos(pi f / rate)| everywhere, above half the rate too.
    constexpr double rate = 22050.0;
    constexpr int32_t n = 64;
    ov::FilterProbe probe;
    probe.prepare(rate);
    std::vector<double>& ir = probe.impulseResponse();
    float db[n];
    struct Case {
        double first, second;
        int32_t length;
    };
    const Case cases[] = {{0.001, 0.0, 1}, {0.01, 0.0, 1}, {0.0005, 0.0005, 2}, {0.0, 0.0, 2}, {1e6, 0.0, 1}};
    for (const Case& c : cases) {
        ir[0] = c.first;
        ir[1] = c.second;
        ov::goertzelMagnitudes(probe, db, n, c.length);
        for (int32_t i = 0; i < n; ++i) {
            const double f = ov::filterResponseFrequency(i, n);
            const double w = 2.0 * std::numbers::pi * f / rate;
            const double magnitude = std::hypot(c.first + c.second * std::cos(w), c.second * std::sin(w)) / 0.001;
            const double expected = magnitude > 1e-9 ? std::fmin(60.0, 20.0 * std::log10(magnitude)) : -120.0;
            EXPECT_NEAR(db[i], std::fmax(expected, -120.0), 1e-4) << c.first << " at " << f;
        }
    }
    EXPECT_EQ(ov::filterResponseFrequency(0, 128), 20.0);
    EXPECT_NEAR(ov::filterResponseFrequency(127, 128), 20000.0, 1e-9);
    EXPECT_DOUBLE_EQ(ov::filterResponseFrequency(1, 128), 20.0 * std::pow(1000.0, 1.0 / 127.0));
    EXPECT_EQ(ov::filterResponseFrequency(0, 1), 0.0);
}

TEST(ResponseEdges, PeakEdgesAndProminentPeaks) {
    constexpr int32_t n = 8;
    // The point at fraction t from grid point i towards j, on the log frequency axis.
    auto f = [](int32_t i) { return ov::filterResponseFrequency(i, n); };
    auto at = [](int32_t i, int32_t j, double t) {
        const double a = std::log(ov::filterResponseFrequency(i, n)), b = std::log(ov::filterResponseFrequency(j, n));
        return std::exp(a + t * (b - a));
    };
    struct Case {
        const char* what;
        float db[n];
        double peakHz, loHz, hiHz;
        bool multiPeak;
    };
    const Case cases[] = {
        // Falling 1.2 dB a point: -3 dB halfway between points 2 and 3.
        {"low-pass", {0, -1.2f, -2.4f, -3.6f, -4.8f, -6, -7.2f, -8.4f}, f(0), 0.0, at(2, 3, 0.5), false},
        {"high-pass", {-8.4f, -7.2f, -6, -4.8f, -3.6f, -2.4f, -1.2f, 0}, f(7), at(5, 4, 0.5), 0.0, false},
        {"never falls 3 dB", {0, -1, -2, -2.5f, -2, -1, -0.5f, -1}, f(0), 0.0, 0.0, false},
        // The second peak stands 3 dB over the valley (-1 against -4): two peaks.
        {"two peaks over a 3 dB valley", {-10, 0, -4, -4, -1, -10, -12, -14}, f(1), at(1, 0, 0.3), at(1, 2, 0.75),
         true},
        {"a 2.9 dB valley", {-10, 0, -2.9f, -2.9f, -1, -10, -12, -14}, f(1), at(1, 0, 0.3), at(4, 5, 2.0 / 9.0),
         false},
        {"tied peaks: the lowest index", {-10, 0, -10, 0, -10, -20, -20, -20}, f(1), at(1, 0, 0.3), at(1, 2, 0.3),
         true},
    };
    for (const Case& c : cases) {
        ov::FilterResponseStatus status;
        ov::findResponseEdges(c.db, n, status);
        EXPECT_DOUBLE_EQ(status.peakHz, c.peakHz) << c.what;
        EXPECT_EQ(status.peakDb, 0.0) << c.what;
        EXPECT_NEAR(status.loHz, c.loHz, 1e-6 * c.loHz) << c.what;
        EXPECT_NEAR(status.hiHz, c.hiHz, 1e-6 * c.hiHz) << c.what;
        EXPECT_EQ((status.flags & ov::FR_MULTI_PEAK) != 0, c.multiPeak) << c.what;
    }
}

TEST(FilterImpulseCapture, CurveAgreesWithASteadySineThroughTheSameFilter) {
    // A settled measurement of a ladder at 1 kHz against a second bank driven by small sines.
    constexpr double rate = 48000.0;
    ov::FilterProbe probe;
    probe.prepare(rate);
    ov::FilterBank reference;
    reference.prepare(rate);
    for (ov::FilterBank* bank : {&probe.bank(), &reference}) {
        bank->setCutoff(1000.0);
        bank->setResonance(2.0f);
        bank->reset();
    }
    ov::FilterResponseStatus status;
    const int32_t length = ov::measureFilterImpulse(probe, status);
    ASSERT_GT(length, 0);
    EXPECT_EQ(status.flags, 0);
    constexpr int32_t n = 64;
    float db[n];
    ov::goertzelMagnitudes(probe, db, n, length);
    for (int32_t i = 0; i < n; i += 7) {
        const double hz = ov::filterResponseFrequency(i, n);
        const double sine = bench::gainDb(reference, rate, hz, 1e-3, 0.2, 0.05);
        if (sine < -90.0) break;  // below what a 0.001 impulse captured in floats resolves
        EXPECT_NEAR(db[i], sine, 0.1) << hz;
    }
}

}  // namespace

}  // namespace filter_response_test

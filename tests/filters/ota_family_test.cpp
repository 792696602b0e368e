// The four-stage OTA filters (CASCADE, PRO 3 in both wirings, PRO 2) measured on the bench the
// same way: the small-signal response against each circuit's linearised loop, the -3 dB
// points and skirts, and where each starts to ring (the calibration puts the loop's -180
// degree point at the cutoff and its gain at 1 at resonance 4).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/cem3320.h"
#include "filters/filter_calibration.h"
#include "filters/roland_ota.h"
#include "filters/ssm2040.h"

namespace ota_family_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

enum class Wiring { Cascade, Pro3FourPole, Pro3TwoPole, Pro2 };

const char* name(Wiring w) {
    switch (w) {
        case Wiring::Cascade: return "CASCADE";
        case Wiring::Pro3FourPole: return "PRO 3 4 POLE";
        case Wiring::Pro3TwoPole: return "PRO 3 2 POLE";
        case Wiring::Pro2: return "PRO 2";
    }
    return "?";
}

std::unique_ptr<ov::FilterModel> construct(Wiring w) {
    switch (w) {
        case Wiring::Cascade: return std::make_unique<ov::RolandOta>();
        case Wiring::Pro3FourPole:
        case Wiring::Pro3TwoPole: {
            auto m = std::make_unique<ov::Cem3320>();
            m->setSlope(w == Wiring::Pro3TwoPole ? ov::Cem3320::kTwoPole : ov::Cem3320::kFourPole);
            return m;
        }
        case Wiring::Pro2: return std::make_unique<ov::Ssm2040>();
    }
    return nullptr;
}

std::unique_ptr<ov::FilterModel> makeFilter(Wiring w, double rate, double cutoff, float resonance) {
    std::unique_ptr<ov::FilterModel> f = construct(w);
    f->prepare(rate);
    f->setCutoff(cutoff);
    f->setResonance(resonance);
    return f;
}

// The table's stage gain and feedback per unit of resonance at the cutoff.
ov::CalReading tableAt(Wiring w, double rate, double cutoff) {
    ov::CalLookup lookup;
    switch (w) {
        case Wiring::Cascade: ov::bindCalLookup(lookup, ov::rolandOtaCalTable(rate), rate); break;
        case Wiring::Pro3FourPole:
        case Wiring::Pro3TwoPole: ov::bindCalLookup(lookup, ov::cem3320CalTable(rate), rate); break;
        case Wiring::Pro2: ov::bindCalLookup(lookup, ov::ssm2040CalTable(rate), rate); break;
    }
    ov::CalReading reading;
    return ov::readCalLookup(lookup, std::fmin(cutoff, 0.45 * rate), reading);
}

// The bilinear integrator stage of the calibration, and the anti-aliasing's half-sample average.
Complex stage(double g, Complex z) { return g * (1.0 + z) / (2.0 * (1.0 - z) + g * (1.0 + z)); }
Complex average(Complex z) { return 0.5 * (1.0 + z); }

// The feedback loop per unit of feedback (kf), with its phase as the sum of its factors'
// principal arguments (so it runs continuously past -180 degrees).
struct Loop {
    Complex value;
    double phase;
};

// PRO 3's coupling between stages.
constexpr double kCoupling = 0.999000989010989;

Loop loopPerFeedback(Wiring w, double g, Complex z) {
    const Complex h = stage(g, z);
    const double phase = 4.0 * std::arg(h) + std::arg(average(z));
    switch (w) {
        case Wiring::Cascade: return {std::pow(h, 4) * average(z), phase};
        // Four inverting stages behind three couplings; the feedback tanh averages.
        case Wiring::Pro3FourPole: return {std::pow(kCoupling, 3) * std::pow(h, 4) * average(z), phase};
        case Wiring::Pro3TwoPole: break;  // no feedback loop of its own
        case Wiring::Pro2: {
            // Four inverting stages, the first with the smaller divider 0.53092 against 0.5408
            // (the table's gain is for the others); the feedback clip averages.
            const Complex first = stage(0.5408 / 0.53092 * g, z);
            return {first * std::pow(h, 3) * average(z), std::arg(first) + 3.0 * std::arg(h) + std::arg(average(z))};
        }
    }
    return {0.0, 0.0};
}

// Each circuit with its curves replaced by their slopes at 0: the anti-aliased curves average
// over the sample (the plain steps), the residual clips pass the signal as it is.
Complex linearResponse(Wiring w, double rate, double cutoff, float resonance, double f) {
    const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
    const ov::CalReading t = tableAt(w, rate, cutoff);
    const double kf = t.row1 * resonance;
    const Loop loop = loopPerFeedback(w, t.row0, z);
    switch (w) {
        case Wiring::Cascade:
            // Input stage (averaged, feedback included) into four non-inverting poles.
            return (1.0 + 0.6 * resonance) * loop.value / (1.0 + kf * loop.value);
        case Wiring::Pro3FourPole:
            // The input enters coupled; the output is the fourth stage (its clip passes it).
            return kCoupling * loop.value / average(z) / (1.0 + kf * loop.value);
        case Wiring::Pro3TwoPole: {
            // Two trapezoidal integrators of gain g x slopeTune: band-pass b from
            // (in - l - damping b), low-pass l from (b - 0.091 l).
            const Complex a = t.row0 * ov::Cem3320::slopeTune() * (1.0 + z) / (2.0 * (1.0 - z));
            const double damping = 1.4142 * (1.0 - resonance / static_cast<double>(4.3f)) + 0.091;
            return a * a / ((1.0 + 0.091 * a) * (1.0 + damping * a) + a * a);
        }
        case Wiring::Pro2:
            // The input at weight 0.05 through four inversions, the output 20 x the fourth.
            return loop.value / average(z) / (1.0 + kf * loop.value);
    }
    return 0.0;
}

// Where the linearised loop turns -180 degrees for the table's values at the cutoff, and the
// resonance at which its gain there reaches 1.
struct Ring {
    double resonance;
    double hz;
};

Ring linearThreshold(Wiring w, double rate, double cutoff) {
    const ov::CalReading t = tableAt(w, rate, cutoff);
    double lo = 0.25 * cutoff, hi = std::fmin(4.0 * cutoff, 0.5 * rate);
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (loopPerFeedback(w, t.row0, std::polar(1.0, -2.0 * kPi * mid / rate)).phase > -kPi ? lo : hi) = mid;
    }
    const double hz = 0.5 * (lo + hi);
    return {1.0 / (t.row1 * std::abs(loopPerFeedback(w, t.row0, std::polar(1.0, -2.0 * kPi * hz / rate)).value)), hz};
}

double linearDb(Wiring w, double rate, double cutoff, float resonance, double f) {
    return 20.0 * std::log10(std::abs(linearResponse(w, rate, cutoff, resonance, f)));
}

constexpr Wiring kWirings[] = {Wiring::Cascade, Wiring::Pro3FourPole, Wiring::Pro3TwoPole, Wiring::Pro2};
// The wirings that run at twice the rate when driven above 2.
constexpr Wiring kOversampledWirings[] = {Wiring::Cascade, Wiring::Pro3FourPole, Wiring::Pro3TwoPole};
// The wirings with a resonance loop of their own (the two-pole PRO 3 only damps less).
constexpr Wiring kRingingWirings[] = {Wiring::Cascade, Wiring::Pro3FourPole, Wiring::Pro2};

bool oversampling(ov::FilterModel& f) {
    if (auto* m = dynamic_cast<ov::RolandOta*>(&f)) return m->oversampling();
    if (auto* m = dynamic_cast<ov::Cem3320*>(&f)) return m->oversampling();
    return false;
}

TEST(OtaFamily, SmallSignalFollowsTheLinearisedLoop) {
    // At 0.001 the curves are linear to well under 0.01 dB. Resonance 3.6 is below the loops'
    // threshold; the two-pole PRO 3 also at its top, 4.3, where only its fixed damping is left.
    constexpr double level = 0.001;
    for (Wiring w : kWirings) {
        for (double rate : {48000.0, 96000.0}) {
            for (double cutoff : {400.0, 4000.0}) {
                for (float resonance : {0.0f, 3.6f, 4.3f}) {
                    if (resonance > 4.0f && w != Wiring::Pro3TwoPole) continue;
                    const auto f = makeFilter(w, rate, cutoff, resonance);
                    for (double ratio : {0.5, 1.0, 2.0}) {
                        const double hz = ratio * cutoff;
                        // 40 periods of the cutoff let the resonance settle.
                        EXPECT_NEAR(bench::gainDb(*f, rate, hz, level, 40.0 / cutoff, 0.03),
                                    linearDb(w, rate, cutoff, resonance, hz), 0.02)
                            << name(w) << " " << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance
                            << " at " << hz;
                    }
                }
            }
        }
    }
}

TEST(OtaFamily, SilentBeforePrepare) {
    // Unprepared, a model reads the all-zero table: no stage moves, whatever the input.
    std::vector<float> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 20) % 2 ? 0.9f : -0.9f;
    for (Wiring w : kWirings) {
        for (float drive : {1.0f, 10.0f}) {
            const auto f = construct(w);
            f->setResonance(4.0f);
            f->setDrive(drive);
            EXPECT_EQ(bench::peak(bench::run(*f, x)), 0.0f) << name(w) << " drive " << drive;
        }
    }
}

TEST(OtaFamily, DriveAboveTwoRunsAtTwiceTheRate) {
    struct Step {
        float drive;
        bool twice;
    };
    const Step steps[] = {{1.0f, false}, {2.0f, false}, {2.0001f, true}, {100.0f, true}, {1.9999f, false},
                          {2.0f, false}, {2.5f, true}};
    for (Wiring w : kOversampledWirings) {
        const auto f = makeFilter(w, 48000.0, 1000.0, 1.0f);
        for (const Step& s : steps) {
            f->setDrive(s.drive);
            bench::step(*f, 0.3f);
            EXPECT_EQ(oversampling(*f), s.twice) << name(w) << " drive " << s.drive;
        }
    }
}

TEST(OtaFamily, CrossingDriveTwoContinuesFromTheSameState) {
    // A held input settles at drive 1.99; the drive steps to 2.01 and back. Entering the 2x path
    // primes the interpolator with the input and the decimator with the last output, and both
    // paths integrate the same stage states, so the output moves only by the 1% drive change:
    // a path started from silence, or reset states, would fall towards 0 on either step.
    constexpr double level = 0.1;
    for (Wiring w : kOversampledWirings) {
        for (double rate : {48000.0, 96000.0}) {
            const auto f = makeFilter(w, rate, 800.0, 2.0f);
            f->setDrive(1.99f);
            const std::vector<float> held(static_cast<std::size_t>(0.1 * rate), static_cast<float>(level));
            const float settled = bench::run(*f, held).back();
            ASSERT_GT(std::fabs(settled), 0.05f) << name(w);
            for (float drive : {2.01f, 1.99f}) {
                f->setDrive(drive);
                const std::vector<float> y = bench::run(*f, std::vector<float>(300, static_cast<float>(level)));
                for (std::size_t i = 0; i < y.size(); ++i)
                    ASSERT_NEAR(y[i] / settled, 1.0, 0.015) << name(w) << " " << rate << " drive " << drive << " " << i;
            }
        }
    }
}

TEST(OtaFamily, DriveSweepsAcrossTwoJumpOnlyByTheResamplersDelay) {
    // A 220 Hz sine under a drive ramp 1.6 -> 2.4 -> 1.6. Entering the 2x path starts from the
    // primed histories; leaving it drops the resampling pair's delay (11 samples) at once, so the
    // output jumps by what the signal moves in that time, never more.
    constexpr double hz = 220.0;
    for (Wiring w : kOversampledWirings) {
        for (double rate : {48000.0, 96000.0}) {
            const auto f = makeFilter(w, rate, 2000.0, 1.0f);
            const std::size_t n = static_cast<std::size_t>(0.5 * rate);
            const std::vector<float> x = tone::sine(n, hz / rate, 0.4);
            std::vector<float> y(n);
            float drive = 1.6f;
            double enterStep = 0.0, leaveStep = 0.0, ownStep = 0.0, peak = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / static_cast<double>(n);
                const float next = static_cast<float>(1.6 + 1.6 * (t < 0.5 ? t : 1.0 - t));
                const bool enters = drive <= 2.0f && next > 2.0f;
                const bool leaves = drive > 2.0f && next <= 2.0f;
                drive = next;
                f->setDrive(drive);
                y[i] = bench::step(*f, x[i]);
                if (i == 0) continue;
                const double step = std::fabs(y[i] - y[i - 1]);
                if (enters) enterStep = step;
                if (leaves) leaveStep = step;
                if (!enters && !leaves && i > n / 10) ownStep = std::fmax(ownStep, step);
                peak = std::fmax(peak, std::fabs(y[i]));
            }
            const double delayBound = 2.0 * peak * std::sin(std::numbers::pi * hz * 12.0 / rate);
            std::printf("[ bench    ] %s drive crossing 2 at %.0f kHz (220 Hz, peak %.3f): step %.4f entering, "
                        "%.4f leaving; the signal's own largest step %.4f\n",
                        name(w), rate / 1000.0, peak, enterStep, leaveStep, ownStep);
            EXPECT_LE(enterStep, 1.5 * ownStep) << name(w) << " " << rate;
            EXPECT_LE(leaveStep, delayBound) << name(w) << " " << rate;
            EXPECT_GT(peak, 0.2) << name(w) << " " << rate;
        }
    }
}

TEST(OtaFamily, NonFiniteInputsReadAsSilenceOnBothPaths) {
    // A NaN or infinite sample reads as 0 and a NaN offset as none: the render with bursts of
    // them equals the render with zeros in their place, bit for bit, at the base rate and at
    // twice it. Infinite offsets pin the cutoff at the band's ends and stay finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr double rate = 48000.0;
    for (Wiring w : kWirings) {
        for (float drive : {1.0f, 3.0f}) {
            const auto bursty = makeFilter(w, rate, 900.0, 3.5f);
            const auto clean = makeFilter(w, rate, 900.0, 3.5f);
            bursty->setDrive(drive);
            clean->setDrive(drive);
            for (std::size_t i = 0; i < 3000; ++i) {
                const bool burst = (i >= 500 && i < 540) || (i >= 1500 && i < 1503);
                const float audio = (i / 37) % 2 ? 0.8f : -0.8f;
                const float odd = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
                const float a = bench::step(*bursty, burst ? odd : audio, burst ? nan : 0.5f);
                const float b = bench::step(*clean, burst ? 0.0f : audio, burst ? 0.0f : 0.5f);
                ASSERT_EQ(a, b) << name(w) << " drive " << drive << " sample " << i;
            }
            for (float octaves : {inf, -inf}) {
                std::vector<float> y(400);
                for (std::size_t i = 0; i < y.size(); ++i) y[i] = bench::step(*bursty, (i / 11) % 2 ? 1.0f : -1.0f, octaves);
                EXPECT_TRUE(bench::allFinite(y)) << name(w) << " drive " << drive;
                EXPECT_GT(bench::peak(y), 0.0f) << name(w) << " drive " << drive;
            }
        }
    }
}

// Where the reference falls 3 dB below its DC value, by bisection of f.
template <class Gain>
double threeDbPoint(Gain gainDb, double dcDb, double lo, double hi) {
    for (int i = 0; i < 40; ++i) {
        const double mid = std::sqrt(lo * hi);
        (gainDb(mid) > dcDb - 3.0103 ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
}

TEST(OtaFamily, ThreeDecibelPointsAndSkirtsAtResonanceZero) {
    constexpr double level = 0.01;
    for (Wiring w : kWirings) {
        for (double rate : {48000.0, 96000.0}) {
            for (double cutoff : {100.0, 1000.0, 10000.0}) {
                const auto f = makeFilter(w, rate, cutoff, 0.0f);
                auto measured = [&](double hz) { return bench::gainDb(*f, rate, hz, level, 0.1, 0.05); };
                auto reference = [&](double hz) { return linearDb(w, rate, cutoff, 0.0f, hz); };
                const double dc = reference(1e-3);
                const double top = 0.45 * rate;
                const double expected = threeDbPoint(reference, dc, 0.05 * cutoff, std::fmin(4.0 * cutoff, top));
                // The model's -3 dB point between two readings 1% either side of the reference's.
                const double lo = expected / 1.01, hi = expected * 1.01;
                const double aboveLo = measured(lo) - (dc - 3.0103), aboveHi = measured(hi) - (dc - 3.0103);
                const double at = lo * std::pow(hi / lo, aboveLo / (aboveLo - aboveHi));
                // The skirt over the octave from twice to four times the cutoff, where it fits
                // below 0.45 x rate.
                const bool skirtFits = 4.0 * cutoff < top;
                const double skirt = skirtFits ? measured(4.0 * cutoff) - measured(2.0 * cutoff) : 0.0;
                std::printf("[ bench    ] %s cutoff %.0f Hz at %.0f kHz: -3 dB at %.1f Hz (%.3f x cutoff), "
                            "skirt %s%.2f dB/oct\n",
                            name(w), cutoff, rate / 1000.0, at, at / cutoff, skirtFits ? "" : "n/a ", skirt);
                EXPECT_NEAR(at / expected, 1.0, 1e-3) << name(w) << " " << rate << " " << cutoff;
                if (skirtFits) {
                    EXPECT_NEAR(skirt, reference(4.0 * cutoff) - reference(2.0 * cutoff), 0.05)
                        << name(w) << " " << rate << " " << cutoff;
                }
            }
        }
    }
}

// Kicked once at a resonance r near the threshold, the filter rings at some frequency with an
// envelope that grows or decays exponentially while the signal is small: the growth in dB per
// second from the levels (rms) of the second and the last quarter of 100 periods, and the
// frequency from zero crossings.
struct Kick {
    double growthDbPerSecond;
    double hz;
};

Kick kick(Wiring w, double rate, double cutoff, float resonance) {
    const auto f = makeFilter(w, rate, cutoff, resonance);
    const std::size_t n = static_cast<std::size_t>(rate * 100.0 / cutoff);
    std::vector<float> x(n, 0.0f);
    x[0] = 1e-4f;
    const std::vector<float> y = bench::run(*f, x);
    const std::size_t quarter = n / 4;
    const double early = tone::rms(y, quarter, quarter);
    const double late = tone::rms(y, 3 * quarter, quarter);
    const double seconds = static_cast<double>(2 * quarter) / rate;
    return {tone::db(late / early) / seconds, bench::oscillationHz(y, quarter, rate)};
}

TEST(OtaFamily, RingsAtTheCutoffFromResonanceFour) {
    // The growth rate and the frequency are nearly linear in the resonance around the threshold:
    // the onset is where the line through two readings crosses 0, and the ringing frequency is
    // read there. Both follow the linearised loop with the table's values; its -180 degree point
    // is the cutoff to the table's interpolation.
    for (Wiring w : kRingingWirings) {
        for (double rate : {48000.0, 96000.0}) {
            for (double cutoff : {100.0, 1000.0, 10000.0}) {
                const Ring expected = linearThreshold(w, rate, cutoff);
                const float below = static_cast<float>(expected.resonance) - 0.02f;
                const float above = static_cast<float>(expected.resonance) + 0.02f;
                const Kick a = kick(w, rate, cutoff, below);
                const Kick b = kick(w, rate, cutoff, above);
                const double at = a.growthDbPerSecond / (a.growthDbPerSecond - b.growthDbPerSecond);
                const double onset = below + (above - below) * at;
                const double hz = a.hz + (b.hz - a.hz) * at;
                const double cents = 1200.0 * std::log2(hz / cutoff);
                std::printf("[ bench    ] %s cutoff %.0f Hz at %.0f kHz: rings from resonance %.3f at %.1f Hz "
                            "(%+.1f cents; linearised %.3f at %+.1f cents)\n",
                            name(w), cutoff, rate / 1000.0, onset, hz, cents, expected.resonance,
                            1200.0 * std::log2(expected.hz / cutoff));
                EXPECT_LT(a.growthDbPerSecond, 0.0) << name(w) << " " << rate << " " << cutoff;
                EXPECT_GT(b.growthDbPerSecond, 0.0) << name(w) << " " << rate << " " << cutoff;
                EXPECT_NEAR(onset, expected.resonance, 0.01) << name(w) << " " << rate << " " << cutoff;
                EXPECT_NEAR(1200.0 * std::log2(hz / expected.hz), 0.0, 1.0) << name(w) << " " << rate << " " << cutoff;
                EXPECT_NEAR(cents, 0.0, 20.0) << name(w) << " " << rate << " " << cutoff;
            }
        }
    }
}

}  // namespace

}  // namespace ota_family_test

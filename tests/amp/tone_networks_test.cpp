// The amplifier's tone networks measured like a bench would: each digital section's response
// against its circuit solved by nodal analysis at the frequency the bilinear transform maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fx/amp/bass_network.h"
#include "fx/amp/extra_network.h"
#include "fx/amp/mid_bell.h"
#include "fx/amp/presence_shelf.h"
#include "fx/amp/tone_stack.h"
#include "nodal_reference.h"

namespace tone_networks_test {

namespace {

using amptest::Complex;
using amptest::Nodal;

constexpr double kRate = 48000.0;
// All lie below 24 kHz, half of kRate, where the tangent in warpedOmega would blow up. The top one
// is already bent a long way: 16000 Hz gives 96000 * tan(pi / 3), about 166300 rad/s, which is
// 26.5 kHz in the analog circuit.
constexpr double kFrequencies[] = {40.0, 110.0, 300.0, 700.0, 1600.0, 4000.0, 9000.0, 16000.0};
// Both ends matter as much as the middle: at 0 and 1 one side of a pot has no resistance, and
// Nodal::resistor then puts a milliohm there to keep the admittance finite.
constexpr double kKnobs[] = {0.0, 0.5, 1.0};

// The passive stack at angular frequency w: C1 into the treble pot, R4 into C2 and C3, C2 to the
// treble pot's foot and the bass pot, the bass pot down to the middle pot, C3 to its wiper.
Complex toneStackCircuit(const ov::AmpModel& m, double bass, double mid, double treble, double w) {
    // Ground has to be node 0, because Nodal::transfer leaves that node out of its unknowns.
    // kNodes comes last so that it equals the node count.
    enum { kGnd, kIn, kTrebleTop, kOut, kTrebleFoot, kMidTop, kMidWiper, kSlope, kNodes };
    double r3 = m.toneR3;
    // With no middle pot, the part of the bass pot above its wiper, held to at least 1 k, lies
    // parallel to the fixed resistor. At bass 1 that part would be 0 and would short r3, so the
    // 1000 ohm floor decides the result. Setting mid to 1 puts all of r3 below the wiper node, so
    // the expected response no longer depends on the middle knob.
    if (!m.midIsPot) {
        const double rest = std::max(1000.0, (1.0 - bass) * m.toneR2);
        r3 = r3 * rest / (r3 + rest);
        mid = 1.0;
    }
    Nodal n(kNodes);
    n.capacitor(kIn, kTrebleTop, m.toneC1, w);
    n.resistor(kTrebleTop, kOut, (1.0 - treble) * m.toneR1);
    n.resistor(kOut, kTrebleFoot, treble * m.toneR1);
    n.resistor(kIn, kSlope, m.toneR4);
    n.capacitor(kSlope, kTrebleFoot, m.toneC2, w);
    n.capacitor(kSlope, kMidWiper, m.toneC3, w);
    n.resistor(kTrebleFoot, kMidTop, bass * m.toneR2);
    n.resistor(kMidTop, kMidWiper, (1.0 - mid) * r3);
    n.resistor(kMidWiper, kGnd, mid * r3);
    return n.transfer(kIn, kOut);
}

TEST(ToneStack, EachModelFollowsItsCircuitAtEveryKnobCorner) {
    double worst = 0.0;
    for (int32_t model = 0; model < ov::kAmpModelCount; ++model) {
        const ov::AmpModel& m = ov::kAmpModels[model];
        double worstModel = 0.0;
        for (double bass : kKnobs) {
            for (double mid : kKnobs) {
                for (double treble : kKnobs) {
                    ov::ToneStack stack;
                    stack.design(m, bass, mid, treble, kRate);
                    for (double hz : kFrequencies) {
                        // The circuit is solved at the warped frequency and the section is
                        // measured at hz itself, so the bilinear transform's frequency shift
                        // cancels and what remains is error in the coefficients.
                        const Complex want = toneStackCircuit(m, bass, mid, treble, amptest::warpedOmega(hz, kRate));
                        // The section goes in by value and is reset there, so each frequency
                        // starts from a clear state. The 32768 samples last 0.68 s at 48 kHz; the
                        // response must have died away by then, or the cut-off tail would show up
                        // as deviation.
                        const Complex got = amptest::measuredResponse(stack, hz, kRate, 32768);
                        // Magnitudes alone are compared; a phase difference would not show here.
                        const double deviation = std::fabs(amptest::db(got) - amptest::db(want));
                        worstModel = std::max(worstModel, deviation);
                        ASSERT_LT(deviation, 0.01) << m.name << " bass " << bass << " mid " << mid << " treble "
                                                   << treble << " at " << hz << " Hz: " << amptest::db(got)
                                                   << " dB against " << amptest::db(want);
                    }
                }
            }
        }
        std::printf("%-8s tone stack: largest deviation %.2e dB\n", m.name, worstModel);
        worst = std::max(worst, worstModel);
    }
    std::printf("tone stacks: largest deviation %.2e dB\n", worst);
}

TEST(ToneStack, KnobsMoveTheirBands) {
    // CLEAN's stack: bass lifts the lows, treble the highs, the middle knob the middle.
    const ov::AmpModel& clean = ov::kAmpModels[0];
    // Each call designs a fresh stack, and the checks below subtract two levels at the same
    // frequency, so the loss common to both settings drops out.
    auto level = [&](double b, double m, double t, double hz) {
        ov::ToneStack s;
        s.design(clean, b, m, t, kRate);
        return amptest::db(amptest::measuredResponse(s, hz, kRate, 32768));
    };
    EXPECT_GT(level(1, 0.5, 0.5, 80) - level(0, 0.5, 0.5, 80), 10.0);
    EXPECT_GT(level(0.5, 0.5, 1, 6000) - level(0.5, 0.5, 0, 6000), 10.0);
    EXPECT_GT(level(0.5, 1, 0.5, 500) - level(0.5, 0, 0.5, 500), 4.0);
}

// The bass models' network at angular frequency w (see fx/amp/bass_network.h for the circuit).
Complex bassNetworkCircuit(const double (&v)[11], double bass, double treble, double w) {
    enum { kGnd, kIn, kBassTop, kBassWiper, kBassFoot, kTrebleTop, kTrebleWiper, kTrebleFoot, kOut, kNodes };
    // The fraction of the pot that amounts to 1 k: edge * v[9] is 1000. Clamping to it leaves at
    // least 1 k on either side of each wiper, so this circuit never reaches the milliohm case. The
    // clamp needs v[9] to be at least 2000, or its bounds would cross.
    const double edge = 1000.0 / v[9];
    const double l = std::clamp(ov::bassPotTaper(bass), edge, 1.0 - edge);
    const double t = std::clamp(ov::bassPotTaper(treble), edge, 1.0 - edge);
    Nodal n(kNodes);
    n.resistor(kIn, kBassTop, v[0]);
    n.resistor(kBassTop, kBassWiper, (1 - l) * v[9]);
    n.resistor(kBassWiper, kBassFoot, l * v[9]);
    n.resistor(kBassFoot, kGnd, v[1]);
    n.resistor(kBassWiper, kOut, v[2]);
    n.capacitor(kBassTop, kBassWiper, v[7], w);
    n.capacitor(kBassWiper, kBassFoot, v[8], w);
    n.capacitor(kIn, kTrebleTop, v[5], w);
    n.resistor(kTrebleTop, kTrebleWiper, (1 - t) * v[9]);
    n.resistor(kTrebleWiper, kTrebleFoot, t * v[9]);
    n.capacitor(kTrebleFoot, kGnd, v[6], w);
    n.resistor(kTrebleWiper, kOut, v[3]);
    // Two loads from the output to ground. Nodal adds admittances, so stamping both on the same
    // pair of nodes puts them in parallel.
    n.resistor(kOut, kGnd, v[4]);
    n.resistor(kOut, kGnd, v[10]);
    return n.transfer(kIn, kOut);
}

TEST(BassNetwork, FourthOrderResponseFollowsItsCircuit) {
    // At 384 kHz the warping is slight: 16000 Hz maps to about 16092 Hz, against 26.5 kHz at the
    // base rate.
    constexpr double kFast = 8 * kRate;  // it runs inside the preamp
    for (int32_t model : {8, 9}) {
        const ov::AmpModel& m = ov::kAmpModels[model];
        for (double bass : kKnobs) {
            for (double treble : kKnobs) {
                ov::BassNetwork net;
                net.design(m.bassNetwork, bass, treble, kFast);
                EXPECT_NE(net.analogA()[4], 0.0) << "fourth order";
                EXPECT_EQ(net.analogA()[0], 1.0) << "normalised by the constant term";
                for (double hz : kFrequencies) {
                    const Complex want = bassNetworkCircuit(m.bassNetwork, bass, treble, amptest::warpedOmega(hz, kFast));
                    // The higher rate needs more samples for the same time: 131072 of them cover
                    // 0.34 s.
                    const Complex got = amptest::measuredResponse(net, hz, kFast, 1 << 17);
                    ASSERT_NEAR(amptest::db(got), amptest::db(want), 0.01)
                        << m.name << " bass " << bass << " treble " << treble << " at " << hz << " Hz";
                }
            }
        }
    }
    // Bass up lifts 60 Hz against bass down; without values the network passes the signal.
    ov::BassNetwork up, down, none;
    up.design(ov::kAmpModels[8].bassNetwork, 1.0, 0.5, kFast);
    down.design(ov::kAmpModels[8].bassNetwork, 0.0, 0.5, kFast);
    EXPECT_GT(amptest::db(amptest::measuredResponse(up, 60, kFast, 1 << 17)) -
                  amptest::db(amptest::measuredResponse(down, 60, kFast, 1 << 17)),
              10.0);
    none.design(ov::kAmpModels[0].bassNetwork, 0.3, 0.7, kFast);
    // Exact equality asks for a true bypass; a filter with unity gain that rounded its output
    // could fail.
    for (double x : {0.5, -0.25, 1e-3}) EXPECT_EQ(none.process(x), x);
}

TEST(MidBell, CutsAndBoostsAtItsCentreAndPassesAtHalf) {
    constexpr double kFast = 8 * kRate;
    const double(&values)[4] = ov::kAmpModels[8].midBell;
    struct Row {
        double mid, gainDb;
    };
    // The two halves of the knob have different slopes: 40 dB per unit below the middle, (0.25 -
    // 0.5) * 40 = -10, and 20 dB per unit above it, (0.75 - 0.5) * 20 = 5.
    for (const Row& r : {Row{0.0, -20.0}, Row{0.25, -10.0}, Row{0.75, 5.0}, Row{1.0, 10.0}}) {
        ov::MidBell bell;
        bell.design(values, r.mid, kFast);
        EXPECT_NEAR(amptest::db(amptest::measuredResponse(bell, 450.0, kFast, 1 << 16)), r.gainDb, 0.05) << r.mid;
        // Far below the 450 Hz centre the bell must have returned to nearly unity, which a plain
        // gain change would not do.
        EXPECT_NEAR(amptest::db(amptest::measuredResponse(bell, 20.0, kFast, 1 << 16)), 0.0, 0.5) << r.mid;
    }
    ov::MidBell flat;
    flat.design(values, 0.5, kFast);
    for (double x : {0.5, -0.25}) EXPECT_EQ(flat.process(x), x);
}

TEST(ExtraNetwork, ChimeShelfFollowsMidAndHiGainIsALowPass) {
    constexpr double kFast = 8 * kRate;
    ov::ExtraNetwork lowPass;
    lowPass.design(ov::kAmpModels[3].extra, 0.5, kFast);
    // 1 / (1 + s 97 us): -3 dB at 1641 Hz.
    EXPECT_NEAR(amptest::db(amptest::measuredResponse(lowPass, 1640.8, kFast, 1 << 15)), -3.01, 0.05);
    // The low-pass itself loses about 0.004 dB at 50 Hz, so the 0.01 dB tolerance still has room
    // for it.
    EXPECT_NEAR(amptest::db(amptest::measuredResponse(lowPass, 50.0, kFast, 1 << 15)), 0.0, 0.01);
    // CHIME: Rp from 250 k (mid 0) to 3 k (mid 1); the high end sits at Rp / (Rp + R).
    for (double mid : {0.0, 1.0}) {
        ov::ExtraNetwork shelf;
        shelf.design(ov::kAmpModels[2].extra, mid, kFast);
        // The expected high end is 250 / 315.5, about -2.0 dB, at mid 0 and 3 / 68.5, about -27.2
        // dB, at mid 1.
        const double rp = 250000.0 + (3000.0 - 250000.0) * mid;
        EXPECT_NEAR(amptest::db(amptest::measuredResponse(shelf, 100000.0, kFast, 1 << 15)),
                    20.0 * std::log10(rp / (rp + 65500.0)), 0.5)
            << mid;
    }
}

TEST(PresenceShelf, LiftsTheTopByTenDecibelsAndIsFlatAtZero) {
    ov::PresenceShelf full;
    full.design(1.0f, kRate);
    // Takes the shelf by value, so measuring leaves the designed one untouched. The sum is the
    // same DFT as in measuredResponse, with the impulse fed as float.
    auto response = [](ov::PresenceShelf s, double hz) {
        s.reset();
        Complex sum = 0.0;
        for (int n = 0; n < 8192; ++n)
            sum += static_cast<double>(s.process(n == 0 ? 1.0f : 0.0f)) * std::polar(1.0, -2 * std::numbers::pi * hz / kRate * n);
        return amptest::db(sum);
    };
    EXPECT_NEAR(response(full, 60.0), 0.0, 0.05);
    EXPECT_NEAR(response(full, 3800.0), 5.0, 0.5);  // the shelf's midpoint
    // Checked up to 23 kHz, close to half the rate, to show that the lift holds to the top of the
    // band and does not fall off again like a bell.
    for (double hz : {12000.0, 18000.0, 23000.0}) EXPECT_NEAR(response(full, hz), 10.0, 0.6) << hz;
    ov::PresenceShelf off;
    off.design(0.0f, kRate);
    for (float x : {0.5f, -0.3f, 1e-6f}) EXPECT_EQ(off.process(x), x);
}

}  // namespace

}  // namespace tone_networks_test

// The cascade: its first samples from rest against the linearised circuit stepped in time (the
// input gain of drive x (1 + 0.6 resonance), up to 3.7 x drive at the top, where the filter
// rings and has no steady state), and the table lookup at both ends of the band on both paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filter_bench.h"
#include "filters/filter_calibration.h"
#include "filters/roland_ota.h"

namespace roland_ota_test {

namespace {

// The circuit with each curve replaced by its slope at 0, stepped as the model steps it: the
// anti-aliased curves average their argument over the sample, each pole integrates
// y_i = s_i + g (e_i + previous e_i) / 2 with e_i = y(i-1) - y_i, and the input stage's
// output v = (u + previous u) / 2 feeds the first pole, u = drive x (1 + 0.6 r) - kf y4.
// Each sample's implicit system is solved exactly: y4 is affine in v.
class LinearCascade {
public:
    LinearCascade(double g, double kf, double inputGain) : g_(g), kf_(kf), inputGain_(inputGain) {}

    double step(double x) {
        const double h = 0.5 * g_ / (1.0 + 0.5 * g_);
        // y4 = alpha v + beta: the chain run once with v = 0 gives beta.
        double y = 0.0;
        for (int i = 0; i < 4; ++i) y = (s_[i] + 0.5 * g_ * (y + ePrev_[i])) / (1.0 + 0.5 * g_);
        const double alpha = h * h * h * h;
        const double u0 = inputGain_ * x;
        const double y4 = (alpha * 0.5 * (u0 + uPrev_) + y) / (1.0 + 0.5 * alpha * kf_);
        const double u = u0 - kf_ * y4;
        double previous = 0.5 * (u + uPrev_);
        for (int i = 0; i < 4; ++i) {
            const double yi = (s_[i] + 0.5 * g_ * (previous + ePrev_[i])) / (1.0 + 0.5 * g_);
            ePrev_[i] = previous - yi;
            s_[i] = yi;
            previous = yi;
        }
        uPrev_ = u;
        return s_[3];
    }

private:
    double g_, kf_, inputGain_;
    double s_[4] = {}, ePrev_[4] = {}, uPrev_ = 0.0;
};

TEST(RolandOta, FirstSamplesFollowTheLinearisedCircuitWithItsInputGain) {
    struct Case {
        float resonance, drive;
        double inputGain;  // drive x (1 + 0.6 resonance)
    };
    const Case cases[] = {{0.0f, 0.7f, 0.7}, {2.0f, 1.9f, 1.9 * 2.2}, {4.5f, 0.7f, 0.7 * 3.7}};
    constexpr double rate = 48000.0;
    constexpr double cutoff = 1200.0;
    ov::CalLookup lookup;
    ov::bindCalLookup(lookup, ov::rolandOtaCalTable(rate), rate);
    ov::CalReading table;
    ov::readCalLookup(lookup, cutoff, table);
    // 20 ms, small enough to stay linear while the top resonance's ringing grows.
    const std::vector<float> x = tone::sine(960, 700.0 / rate, 2e-5);
    for (const Case& c : cases) {
        ov::RolandOta model;
        model.prepare(rate);
        model.setCutoff(cutoff);
        model.setResonance(c.resonance);
        model.setDrive(c.drive);
        LinearCascade reference(table.row0, table.row1 * c.resonance, c.inputGain);
        double worst = 0.0, peak = 0.0;
        for (float v : x) {
            const double expected = reference.step(v);
            worst = std::fmax(worst, std::fabs(bench::step(model, v) - expected));
            peak = std::fmax(peak, std::fabs(expected));
        }
        EXPECT_LT(worst, 1e-4 * peak) << "resonance " << c.resonance;
        EXPECT_GT(peak, 5e-6) << "resonance " << c.resonance;
    }
}

TEST(RolandOta, OffsetsBeyondTheBandReadTheTableEnds) {
    // Past 0.45 x the core's rate the lookup reads the last column (index 190 with t = 1), the
    // table of the doubled rate when driven hard; below 20 Hz the first.
    constexpr double rate = 48000.0;
    constexpr float resonance = 3.0f;
    struct Case {
        float drive, octaves;
        double tableRate;
        int column;
    };
    const Case cases[] = {{1.0f, 12.0f, rate, 191}, {3.0f, 12.0f, 2.0 * rate, 191}, {1.0f, -12.0f, rate, 0},
                          {3.0f, -12.0f, 2.0 * rate, 0}};
    for (const Case& c : cases) {
        ov::RolandOta model;
        model.prepare(rate);
        model.setCutoff(5000.0);
        model.setResonance(resonance);
        model.setDrive(c.drive);
        bench::step(model, 0.1f, c.octaves);
        const ov::CalTable192x2* table = ov::rolandOtaCalTable(c.tableRate);
        EXPECT_EQ(model.stageGain(), table->row(0)[c.column]) << c.drive << " " << c.octaves;
        EXPECT_EQ(model.feedback(), table->row(1)[c.column] * resonance) << c.drive << " " << c.octaves;
    }
}

}  // namespace

}  // namespace roland_ota_test

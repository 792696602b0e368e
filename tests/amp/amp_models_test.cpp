// The ten models' set-up: stage counts, operating points, feedback sign, and the operating-point
// solver's ranges whatever the stage holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "fx/amp/operating_point.h"
#include "fx/amp/preamp.h"

namespace amp_models_test {

namespace {

// Checks how the amp models are set up and how their valve stages are biased. Two tests load
// models into a Preamp by index and read the solved stages back, one comparing them with a table
// of expected rows and putting each solved current back into the stage's own current function. The
// other two call the operating-point solver and the drive correction directly, with no Preamp, to
// pin down ranges and index limits. The table is read by model index, so its rows must stay in the
// order that applyModel uses.
struct ModelRow {
    const char* name;
    int32_t stages;
    int32_t inverting;
    bool negativeFeedback;  // the stored amount is below 0
};

// From the circuits: followers on WARM's and ROAR's third and BASS XL's second stage.
const ModelRow kModels[ov::kAmpModelCount] = {
    {"CLEAN", 2, 2, false}, {"CRUNCH", 2, 2, false}, {"CHIME", 2, 2, false}, {"HI-GAIN", 3, 3, true},
    {"SCOOP", 2, 2, false}, {"WARM", 3, 2, false},   {"ROAR", 3, 2, false},  {"TUBE", 2, 2, false},
    {"BASS", 3, 3, true},   {"BASS XL", 3, 2, false},
};

// One Preamp is reused for the whole loop, so each model after the first is applied over the
// previous one's state; anything left behind by applyModel would show up here.
TEST(AmpModels, EachModelBuildsItsStagesOnSolvedOperatingPoints) {
    auto preamp = std::make_unique<ov::Preamp>();
    preamp->setRate(48000.0);
    for (int32_t m = 0; m < ov::kAmpModelCount; ++m) {
        const ModelRow& row = kModels[m];
        preamp->applyModel(m);
        const ov::AmpModel& rec = preamp->record();
        EXPECT_STREQ(rec.name, row.name);
        EXPECT_EQ(preamp->stageCount(), row.stages) << row.name;
        EXPECT_EQ(preamp->invertingStages(), row.inverting) << row.name;
        // In the table the sign is negative exactly where the inverting count is odd (HI-GAIN and
        // BASS, 3 each). The record holds only the magnitude, which the next check compares
        // exactly.
        EXPECT_EQ(preamp->feedbackAmount() < 0.0, row.negativeFeedback) << row.name;
        EXPECT_EQ(std::fabs(preamp->feedbackAmount()), rec.feedback) << row.name;
        const double b = rec.supplyVolts;
        double total = 0.0;
        for (int32_t i = 0; i < preamp->stageCount(); ++i) {
            const ov::TriodeStage& s = preamp->stage(i);
            // The printout counts stages from 1, while the failure messages below count from 0.
            std::printf("%-8s stage %d: plate %.3f V, current %.4f mA, cathode %.3f V\n", row.name, i + 1,
                        s.quiescentPlate, s.quiescentCurrent * 1e3, s.quiescentCathode);
            EXPECT_GE(s.quiescentPlate, 0.5) << row.name << " stage " << i;
            EXPECT_LE(s.quiescentPlate, 2 * b) << row.name << " stage " << i;
            EXPECT_GT(s.quiescentCurrent, 0.0) << row.name << " stage " << i;
            total += s.quiescentCurrent;
            if (s.cathodeResistance > 0.0) {
                const double rpk = s.plateResistance + s.cathodeResistance;
                // B / (Rp + Rk) is the current at which the two resistors would drop the whole
                // supply, leaving nothing across the valve.
                EXPECT_LE(s.quiescentCurrent, b / rpk) << row.name << " stage " << i;
                // I = Ip(t - I Rk, B - I (Rp + Rk)) with t the grid's DC level.
                const double ip = s.current(s.gridDcOffset - s.quiescentCurrent * s.cathodeResistance,
                                            std::max(0.5, b - s.quiescentCurrent * rpk))
                                      .current;
                // The solved current is fed back through the stage equation and must reproduce
                // itself to within 1e-10 A. The 0.5 V floor on the plate argument matches the
                // lowest plate voltage accepted above.
                EXPECT_NEAR(ip, s.quiescentCurrent, 1e-10) << row.name << " stage " << i;
                EXPECT_DOUBLE_EQ(s.quiescentCathode, s.quiescentCurrent * s.cathodeResistance);
            } else {
                // Vp = B - Rp Ip(bias, Vp).
                const double ip = s.current(s.fixedBias, s.quiescentPlate).current;
                EXPECT_NEAR(s.quiescentPlate, b - s.plateResistance * ip, 1e-7) << row.name << " stage " << i;
                EXPECT_EQ(s.fixedBias, rec.bias[i]);
            }
        }
        EXPECT_NEAR(preamp->quiescentCurrent(), total, 1e-15) << row.name;
    }
}

TEST(AmpModels, GridLevelsFollowTheirModes) {
    auto preamp = std::make_unique<ov::Preamp>();
    preamp->setRate(48000.0);
    // ROAR's follower sits on the second stage's plate; BASS XL's on the first one's.
    for (int32_t m : {6, 9}) {
        // The follower's index is zero-based: 2 is ROAR's third stage, 1 is BASS XL's second.
        preamp->applyModel(m);
        const int32_t follower = m == 6 ? 2 : 1;
        EXPECT_DOUBLE_EQ(preamp->stage(follower).gridDcOffset, preamp->stage(follower - 1).quiescentPlate);
    }
    // WARM's third stage is held where its grid-cathode voltage is the bias column's -1 V.
    preamp->applyModel(5);
    const ov::TriodeStage& s = preamp->stage(2);
    EXPECT_NEAR(s.gridDcOffset - s.quiescentCurrent * s.cathodeResistance, -1.0, 1e-6);
    // CRUNCH's cathode stage is AC-coupled: no offset, its fixed bias is not used.
    preamp->applyModel(1);
    EXPECT_EQ(preamp->stage(1).gridDcOffset, 0.0);
    EXPECT_LT(preamp->stage(1).quiescentCathode, 3.0);
}

TEST(AmpModels, OperatingPointsStayInRangeWhateverTheStageHolds) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        double rp, rk, bias, grid, supply;
    };
    // Columns are rp, rk, bias, grid, supply. Rows with rk 0 exercise the fixed-bias case, the
    // others the cathode-resistor case, each with ordinary values as well as NaN, infinite, zero
    // or negative ones.
    const Row rows[] = {
        {100000, 0, -1.5, 0, 300},     {100000, 0, 40, 0, 300},      {100000, 0, kNaN, 0, 300},
        {0, 0, -1.5, 0, 300},          {100000, 0, -1.5, 0, -50},    {100000, 0, -1.5, 0, kNaN},
        {-5000, 0, -1.5, 0, 300},      {100000, 39000, 0, 0, 300},   {100000, 39000, 0, kNaN, 300},
        {100000, 39000, 0, 500, 300},  {0, 100000, 0, kInf, 300},    {100000, 39000, 0, 0, kInf},
        {kInf, 39000, 0, 0, 300},      {100000, 39000, 0, -kInf, 0}, {100000, 1e-20, 0, 0, 300},
    };
    for (const Row& r : rows) {
        ov::TriodeStage s;
        s.plateResistance = r.rp;
        s.cathodeResistance = r.rk;
        s.fixedBias = r.bias;
        const ov::StageOperatingPoint op = ov::solveOperatingPoint(s, r.grid, r.supply);
        EXPECT_TRUE(std::isfinite(op.plateVolts) && std::isfinite(op.current) && std::isfinite(op.cathodeVolts))
            << "rp " << r.rp << " rk " << r.rk << " bias " << r.bias << " B " << r.supply;
        EXPECT_GE(op.current, 0.0);
        EXPECT_GE(op.plateVolts, 0.5);
        // A 300 V supply allows up to 600 V. For a supply of -50, 0, NaN or infinity the upper
        // limit is 0.5, which together with the check above forces exactly 0.5 V.
        EXPECT_LE(op.plateVolts, std::isfinite(r.supply) ? std::max(0.5, 2 * r.supply) : 0.5);
        if (r.rk > 0.0 && r.supply > 0.0 && std::isfinite(r.supply)) {
            // With rp and rk of 100000 and 39000 on 300 V the limit is about 2.16 mA. With an
            // infinite rp it is 0, so the current must be exactly 0.
            EXPECT_LE(op.current, r.supply / (r.rp + r.rk));
        }
    }
}

TEST(AmpModels, LoudnessCurveIsOneAtFullInputAndBoundedAcrossModels) {
    for (int32_t m = 0; m < ov::kAmpModelCount; ++m) {
        for (double drive : {0.0, 0.5, 1.0}) {
            // x = 1: every term is ((1 + k) / (k + 1))^(q/p) = 1.
            EXPECT_NEAR(ov::ampDriveCorrection(m, 1.0, drive), 1.0, 1e-12);
            for (double x : {0.001, 0.0158, 0.3}) {
                const double c = ov::ampDriveCorrection(m, x, drive);
                EXPECT_GT(c, 0.0);
                EXPECT_LE(c, 1.0 + 1e-12) << m << " " << x << " " << drive;
            }
        }
    }
    // Out-of-range indices read the nearest model.
    EXPECT_EQ(ov::ampDriveCorrection(-4, 0.1, 0.5), ov::ampDriveCorrection(0, 0.1, 0.5));
    // With ten models the last index is 9, so 12 must give the very same value as 9, just as -4
    // does for 0.
    EXPECT_EQ(ov::ampDriveCorrection(12, 0.1, 0.5), ov::ampDriveCorrection(9, 0.1, 0.5));
}

}  // namespace

}  // namespace amp_models_test

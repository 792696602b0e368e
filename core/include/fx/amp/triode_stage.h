#pragma once
// One triode gain stage of the amplifier's preamp, solved once per oversampled sample.
//
//   grounded cathode (Rk = 0)  the grid node v + Rg i_grid(v) = drive + bias by Newton (only
//       when the grid is or was within the conduction region), then the plate node
//       Vp = B - Rp Ip(v, Vp) by Newton steps from the previous plate voltage (clamped to
//       [0.5, 2B]); output Vp - quiescent plate voltage
//   cathode resistor (Rk > 0)  plate current and grid voltage together by a 2x2 Newton on
//       Ip = Ip(v, max(0.5, B - Ip (Rp + Rk))) and Rk Ip + v + Rg i_grid(v) = drive + grid DC
//       offset, Ip kept in [0, B / (Rp + Rk)]; output B - Ip Rp - quiescent plate voltage, or
//       Ip Rk - quiescent cathode voltage at a cathode output (a follower)
//
// The grid current is averaged over the step from the previous grid voltage (fx/amp/
// grid_current.h). The plate current is the triode law of dsp/triode_tables.h, by table unless
// the stage's exact flag is set. Solver tiers (the amplifier picks one per block):
//
//   tier  grounded: plate Newton steps  predictor                  cathode stage: iterations
//   0     1                             -                          2
//   1     1                             previous voltage + step    3
//   2     1                             -                          3
//   3     2                             -                          3
//   4     24 (stops below 1e-6 V)       -                          24 (1e-12 A and 1e-9 V)
//
// Volts, amperes and ohms throughout. Every state that is not finite or below 1e-30 in
// magnitude is stored as 0. Cost per call: one or two table lookups per Newton step.
#include <cstdint>

#include "dsp/force_inline.h"
#include "dsp/triode_tables.h"

namespace ov {

struct TriodeStage {
    double plateResistance = 100000.0;  // plate load in parallel with the next load (ohm)
    double gridResistance = 100000.0;   // series resistance the grid current flows through (ohm)
    double fixedBias = -1.5;            // grid bias of a stage without cathode resistor (V)
    double quiescentPlate = 200.0;      // subtracted from the plate output (V)
    double cathodeResistance = 0.0;     // unbypassed cathode resistor, 0 = grounded cathode (ohm)
    TriodeParams triode = kTriodeSets[0];
    int32_t tube = 0;                   // table set 0..2
    bool exact = false;                 // evaluate the law instead of the tables
    double gridDcOffset = 0.0;          // added to the drive of a cathode-resistor stage (V)
    bool cathodeOutput = false;         // output taken at the cathode (follower)
    double quiescentCathode = 0.0;      // subtracted from a cathode output (V)
    double gridVoltage = -1.5;          // last grid-cathode voltage (V)
    double plateVoltage = 200.0;        // last plate-cathode voltage (V)
    double lastPlateStep = 0.0;         // the tier-1 predictor's step (V)
    double quiescentCurrent = 0.0;      // at the operating point (A)
    double plateCurrent = 0.0;          // last plate current of a cathode-resistor stage (A)
    // The shared tables, found once when the stage is made (not through the accessor's
    // once-only guard on every evaluation).
    const TriodeTables* tables = &TriodeTables::get();

    // Plate current and slopes at (Vgk, Vpk), by table or by the law.
    OV_FORCE_INLINE TriodeCurrent current(double vgk, double vpk) const {
        return exact ? triodePlateCurrentExact(triode, vgk, vpk) : tables->plateCurrent(tube, vgk, vpk);
    }
};

// The per-tier iteration counts of the table above.
struct StageTier {
    int32_t plateIterations;
    bool predictor;
    int32_t cathodeIterations;
};

inline constexpr int32_t kStageTierCount = 5;
inline constexpr StageTier kStageTiers[kStageTierCount] = {
    {1, false, 2}, {1, true, 3}, {1, false, 3}, {2, false, 3}, {24, false, 24},
};

// Stage evaluations, counted per oversampled sample and stage: how many were solved and in how
// many the grid conducted (Vgk > -0.5 V) or the tube was cut off (Ip <= 0).
struct StageStats {
    uint32_t solved = 0;
    uint32_t clipped = 0;
    void add(bool clipping) {
        ++solved;
        if (clipping) ++clipped;
    }
    float fraction() const { return solved > 0 ? static_cast<float>(clipped) / static_cast<float>(solved) : 0.0f; }
};

// One sample's result: the stage output (V, quiescent value removed) and its plate current (A).
struct StageOutput {
    double output;
    double current;
};

// One sample of a stage with supply B (V); a stage with Rk > 0 goes to stageCathode.
StageOutput stageGrounded(TriodeStage& stage, double drive, double supply, const StageTier& tier, StageStats& stats);
StageOutput stageCathode(TriodeStage& stage, double drive, double supply, const StageTier& tier, StageStats& stats);

// Two grounded stages in one call, each exactly as stageGrounded would solve it (the same
// operations in the same order, so the same bits): with one plate step per sample and both on
// their tables, the two solves run side by side in the two lanes of vector registers, which
// halves the latency of two independent chains (the amplifier pairs a stage's next sample with
// the following stage's current one). Any other case solves them one after the other.
void stageGroundedPair(TriodeStage& a, double driveA, TriodeStage& b, double driveB, double supply,
                       const StageTier& tier, StageStats& stats, StageOutput& outA, StageOutput& outB);

}  // namespace ov

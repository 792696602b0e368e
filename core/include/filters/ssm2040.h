#pragma once
// ov::Ssm2040: filter model 13 ("PRO 2"), a fixed four-pole low-pass of four inverting
// integrator stages in series. Each stage integrates a tanh of (its input + its own clipped
// output); each stage output passes an asymmetric soft clip (ssmStageClip: limit 0.3 above,
// -0.2 below); the input and the feedback enter the first stage with weight 0.05 against its
// own output (which makes the whole chain unity gain at DC). The output is the fourth stage's
// clipped output times 20, soft-clipped at +-3 (knee 0.75); the resonance feeds it back through
// a soft clip at +-0.6 (knee 0.15). The stage states are limited to +-0.4 by an anti-aliased
// clamp. Every curve is antiderivative anti-aliased (the clips on the signal nodes in the
// residual form, ota_curves.h), the integrators are implicit and the four stages are solved
// each sample by Newton's method (cascade_newton.h: at most 8 iterations, stopping below
// 0.000244 from the second on). No option, no oversampling.
//
// Calibration (ssm2040CalTable): the stage gain puts the loop's -180 degree point at the cutoff
// (the first stage 1.8% faster than the others) and kf = row 1 x resonance makes its gain 1
// there at resonance 4.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance 0..4.76 (the bank's taper delivers at most
// 4.3626); drive 0.1..100.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1; before prepare it reads the all-zero table and outputs 0. States are
// doubles, stored as 0 when not finite or below 1e-30.
// Cost per sample: per Newton iteration four tanh evaluations (log-cosh grid) and six
// polynomial clips, and as many at the previous arguments. The table lookup (a logarithm) runs
// only when the modulated cutoff changes. Where the target has SSE2 the four tanh steps (and
// their antiderivatives at the previous arguments) run in two pairs of lanes
// (filters/adaa_step_lanes.h, the same bits as the scalar steps).
#include <cstdint>

#include "filters/filter_calibration.h"
#include "filters/filter_inputs.h"
#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"

namespace ov {

class Ssm2040 final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.76f;
    // Stage states are held to +-kStateLimit.
    static constexpr double kStateLimit = 0.4;

    Ssm2040();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and table reading, when both read the same table at the
    // same rate.
    void adoptCutoffWork(const FilterModel& source) override;

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    double stageState(int i) const { return stage_[i]; }
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    const LogCoshGrid* grid_;
    CalLookup cal_;
    CalReading reading_;
    OctaveFactor octaveFactor_;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    double stage_[4] = {};
    double tanhPrev_[4] = {};
    double clipPrev_[4] = {};
    double limitPrev_[4] = {};
    double outPrev_ = 0.0;
    double fbPrev_ = 0.0;
    float lastOut_ = 0.0f;
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

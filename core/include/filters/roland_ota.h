#pragma once
// ov::RolandOta: filter model 7 ("CASCADE"), a four-pole low-pass of four transconductance
// integrators in series, each saturating as 1.25 tanh(x / 1.25), behind a saturating input
// stage 3 tanh(x / 3), with negative feedback from the fourth pole to the input. The integrators
// are implicit (backward Euler); every curve is antiderivative anti-aliased, whose half-sample
// average makes each pole the bilinear integrator of the calibration, and each sample the four
// pole outputs are solved together by Newton's method (cascade_newton.h: at most 8 iterations,
// stopping below 0.000244 from the second on).
//
// Calibration (rolandOtaCalTable): the stage gain g puts the small-signal loop's -180 degree
// point at the cutoff, and the feedback kf = row 1 x resonance makes the loop gain 1 there at
// resonance 4, so the filter starts to ring at the cutoff near resonance 4. At resonance 0
// each pole is 3 dB down at the cutoff, the whole cascade 12 dB. The input gain is
// drive x (1 + 0.6 resonance), so the resonance's loss of level is partly made up.
//
// With drive above 2 (strictly) the cores run at twice the rate between the filters' 2x
// resampling pair, primed on entry, with the table of the doubled rate (OtaRatePaths);
// at 2 and below at the base rate. Both paths share the pole states, so crossing 2 continues
// the sound.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x the core's rate; resonance 0..4.5 (the bank's taper delivers
// at most 4.5); drive 0.1..100.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1; before prepare both lookups read the all-zero table and the output is 0.
// States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per core sample: five tanh evaluations (log-cosh grid) per Newton iteration and four more
// at the poles' previous arguments, the four poles' in two pairs of SSE2 lanes where the target
// has them (filters/adaa_step_lanes.h, the same bits as the scalar steps); the input stage's F at
// its previous argument is the one its last step read, carried over. Two cores and the
// resampling pair per sample when driven hard.
// The table lookup (a logarithm) runs only when the modulated cutoff changes.
#include <cstdint>

#include "filters/filter_calibration.h"
#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"
#include "filters/ota_rate_paths.h"

namespace ov {

class RolandOta final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.5f;
    // Drives above this run at twice the rate.
    static constexpr float kOversampleDrive = 2.0f;

    RolandOta();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and table readings (OtaRatePaths::adoptReadings).
    void adoptCutoffWork(const FilterModel& source) override {
        paths_.adoptReadings(static_cast<const RolandOta&>(source).paths_);
    }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    // The previous sample ran at twice the rate.
    bool oversampling() const { return paths_.oversampling(); }
    // The stage gain and the feedback of the last core sample.
    double stageGain() const { return g_; }
    double feedback() const { return kf_; }
    // Newton iterations (solves) made so far, two cores per sample when oversampling.
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    double core(double x, const CalReading& table);

    const LogCoshGrid* grid_;
    OtaRatePaths paths_;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    double stage_[4] = {};
    double stagePrev_[4] = {};
    double inputPrev_ = 0.0;
    double inputPrevF_ = 0.0;  // the input curve's F at inputPrev_
    float lastOut_ = 0.0f;
    double g_ = 0.0;
    double kf_ = 0.0;
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

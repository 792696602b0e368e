#pragma once
// ov::Cem3320: filter model 12 ("PRO 3"), four transconductance stages on one chip in two
// wirings, chosen by the slope option:
//   slope 0 "4 POLE": four inverting integrator stages in series, each stage's clip taking its
//       input plus its own (fed back) output; the fourth stage feeds back to the first through
//       a clip (1.2 / 0.12) and a tanh 0.68796 tanh(x / 0.68796); the first stage's own output
//       passes a clip too. The output is the fourth stage after its clip.
//   slope 1 "2 POLE": two integrators as a state-variable filter whose low-pass node is the
//       output, damping 1.4142 (1 - resonance / 4.3) plus a fixed 0.091 on the band-pass path,
//       and a fixed 0.091 leak on the low-pass integrator; at the top resonance only the fixed
//       damping is left (a peak, never self-oscillation).
// Every stage saturates through an asymmetric quadratic-knee clip (cemStageClip: limit
// 1.0476190580952383 above, 1 below); all curves are antiderivative anti-aliased, the clips on
// the signal nodes in the residual form that leaves their linear part unaveraged
// (ota_curves.h); the integrators are implicit and each sample is solved by Newton's method
// (at most 8 iterations, stopping below 0.000244 from the second on; cascade_newton.h for the
// four-pole wiring, a 2 x 2 solve for the two-pole). States are held to +-1.5.
//
// Calibration (cem3320CalTable): the stage gain g puts the four-pole loop's -180 degree point
// at the cutoff and kf = row 1 x resonance makes its gain 1 there at resonance 4 (both
// wirings read g; the two-pole wiring scales it by slopeTune, 0.4331).
// With drive above 2 (strictly) the cores run at twice the rate between the filters' 2x
// resampling pair, primed on entry, with the table of the doubled rate (OtaRatePaths).
// The two wirings keep separate states: switching the slope continues the chosen wiring from
// where it last stood.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x the core's rate; resonance 0..4.3 (the bank's taper delivers
// at most 4.2996); drive 0.1..100; slope as given, 0 four-pole, anything else two-pole (the
// bank writes the converted option, 0 or 1).
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1, four-pole; before prepare both lookups read the all-zero table and the
// output is 0. States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per core sample: per Newton iteration seven curves (four-pole; one tanh on the log-cosh
// grid, the rest polynomials) or four (two-pole), and the stage clips once more at their previous
// arguments (the four-pole wiring's other curves carry theirs from the last step); two cores
// per sample when driven hard. The
// table lookup (a logarithm) runs only when the modulated cutoff changes.
#include <cstdint>

#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"
#include "filters/ota_rate_paths.h"

namespace ov {

class Cem3320 final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.3f;
    static constexpr float kOversampleDrive = 2.0f;
    enum Slope : int32_t { kFourPole = 0, kTwoPole = 1 };
    // The two-pole wiring's integrator gain per unit of the four-pole table's stage gain.
    static double slopeTune();

    Cem3320();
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
        paths_.adoptReadings(static_cast<const Cem3320&>(source).paths_);
    }
    void setSlope(int32_t s) { slope_ = s; }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t slope() const { return slope_; }
    bool oversampling() const { return paths_.oversampling(); }
    // The four-pole wiring's stage states s1..s4 (held to +-1.5).
    double fourPoleState(int i) const { return stage_[i]; }
    uint64_t newtonIterations() const { return newtonIterations_; }

private:
    double fourPoleCore(double x, double g, double kf);
    void resetCarriedAntiderivatives();
    double twoPoleCore(double x, double g);

    const LogCoshGrid* grid_;
    OtaRatePaths paths_;
    double slopeTune_ = 1.0;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    int32_t slope_ = kFourPole;
    // Four-pole wiring.
    double stage_[4] = {};
    double stagePrev_[4] = {};
    double fbPrev_ = 0.0, clipAPrev_ = 0.0, clipBPrev_ = 0.0;
    // The feedback curve's and the node clips' antiderivatives at those previous arguments.
    double fbPrevF_ = 0.0, clipAPrevR_ = 0.0, clipBPrevR_ = 0.0;
    // Two-pole wiring.
    double svBand_ = 0.0, svLow_ = 0.0;
    double svPrev1_ = 0.0, svPrev2_ = 0.0, svBandPrev_ = 0.0, svLowPrev_ = 0.0;
    float lastOut_ = 0.0f;
    uint64_t newtonIterations_ = 0;
};

}  // namespace ov

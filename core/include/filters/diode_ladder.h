#pragma once
// ov::DiodeLadder: filter model 2 ("DIODE"), a four-node diode ladder low-pass. Four node
// capacitors (trapezoidal integrators, each with a small leak) are coupled to their neighbours,
// and the first to the input, through diode branches with an asymmetric curve (diodeCurve):
// forward conduction saturates at 1/2, reverse at -1/6, slope 1 at 0 on both sides. The
// fourth node feeds back, inverted, into the input branch. Each sample the four node voltages
// are solved together by Newton's method on the full 4 x 4 system (started from the previous
// sample's solution; stops when every residual is below 1e-10, after at most 16 updates), and
// every branch current is antiderivative anti-aliased. The stage gain g comes from the diode
// calibration table (diodeCalTable), so the linearised ladder is 3 dB down at the cutoff; the
// output is the fourth node times 5.547100000083428, the inverse of the ladder's DC gain, so
// it has unity gain at DC.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance 0..60, the feedback gain (the bank's taper
// delivers at most 29.5877); drive 0.1..100, the input gain.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1; before prepare it reads the all-zero table (g = 0) and outputs 0.
// States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per sample: per Newton pass four exponentials (one per branch) and, unless the pass finds
// the nodes solved, a 4 x 4 elimination: about two updates per sample on a loud sawtooth, none
// at rest. The antiderivatives at the previous branch voltages come from the last pass when it
// evaluated there. The table lookup (a logarithm) runs only when the modulated cutoff changes.
#include <cmath>
#include <cstdint>

#include "dsp/exp_inline.h"
#include "filters/adaa_step.h"
#include "filters/filter_calibration.h"
#include "filters/filter_inputs.h"
#include "filters/filter_model.h"

namespace ov {

// The diode branch's current for a voltage x, its antiderivative and its slope:
//   x >= 0: f = (1 - e^(-2x)) / 2, F = x/2 + (e^(-2x) - 1)/4, f' = e^(-2x)
//   x <  0: f = (e^(6x) - 1) / 6,  F = (e^(6x) - 1)/36 - x/6, f' = e^(6x)
// Neither exponential can overflow. One exponential (expInline) per evaluation (absolute errors of a few
// ulp of max(|x|, 1), which the anti-aliasing quotients over steps above 1e-6 tolerate).
inline CurvePoint diodeCurve(double x) {
    if (x >= 0.0) {
        const double e = expInline(-2.0 * x);
        return {0.5 - 0.5 * e, 0.5 * x + 0.25 * (e - 1.0), e};
    }
    const double e = expInline(6.0 * x);
    return {(e - 1.0) * (1.0 / 6.0), (e - 1.0) * (1.0 / 36.0) - x * (1.0 / 6.0), e};
}

class DiodeLadder final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 60.0f;
    // The inverse of the linearised ladder's DC gain.
    static constexpr double kOutputGain = 5.547100000083428;

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's kept offset factor and stage gain, when both read the same table at the same
    // rate.
    void adoptCutoffWork(const FilterModel& source) override;

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    // The stage gain in use and the modulated cutoff it was read for (-1 after a reset: the
    // next sample reads the table).
    double stageGain() const { return g_; }
    double tableCutoff() const { return cachedFc_; }
    const double* node() const { return node_; }
    // Newton updates made since construction (a sample that is already solved makes none).
    uint64_t newtonUpdates() const { return newtonUpdates_; }

private:
    const CalTable160* table_ = &zeroCalTable<CalTable160>();
    double fMin_ = 20.0;
    double fMax_ = 20000.0;
    double logMin_ = 0.0;
    double logSpan_ = 1.0;
    double cachedFc_ = -1.0;
    double g_ = 0.0;
    OctaveFactor octaveFactor_;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    double node_[4] = {};
    double integ_[4] = {};
    double branchPrev_[4] = {};
    double branchPrevF_[4] = {};  // diodeCurve(branchPrev_).F
    float lastOut_ = 0.0f;
    uint64_t newtonUpdates_ = 0;
};

}  // namespace ov

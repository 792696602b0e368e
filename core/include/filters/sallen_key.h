#pragma once
// ov::SallenKey: filter model 5 ("SALLEN-K"), a two-pole Sallen-Key filter with positive
// feedback through a saturating element, in four variants chosen by two options:
//   revision 0 VINTAGE: one soft saturation, 72 tanh(a / 3), in the feedback element, and the
//            output taken from it (divided by 24, so 3 tanh(y / 3) at small feedback);
//   revision 1 LATE: a soft-knee clipper on the signal node (linear to +-2, then 2 + tanh) and
//            a harder 2 tanh(2a) in the feedback path, the output taken from the clipper;
//   response 0 LP 12: two cascaded stages, a 12 dB per octave low-pass;
//   response 1 HP 6: a resonant high-pass whose skirt falls at 6 dB per octave.
// Any non-zero revision or response counts as 1. The small-signal loop gain is 0.9 x resonance
// in every variant. Each sample the saturating node is solved by Newton's method (at most 8
// updates, stopping below 0.000244; a derivative below 0.001 in magnitude is held at +-0.001)
// and every curve is antiderivative anti-aliased (log cosh to double precision). The stage gain
// comes from the Sallen-Key calibration table (sallenKeyCalTable): row 0 puts the two low-pass
// stages with the anti-aliasing's half-sample average 3 dB down at the cutoff, row 1 one
// high-pass stage.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance 0..4 (the bank's taper delivers at most
// 2.3129); drive 0.1..100, the input gain.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1, VINTAGE, LP 12; before prepare it reads the all-zero table and outputs
// 0. States are doubles, stored as 0 when not finite or below 1e-30; the variant may change
// between samples and continues from the shared states.
// Cost per sample: one or two log-cosh evaluations per Newton update (a few updates on loud
// input) and two or three more to commit; the table lookup (a logarithm) only when the
// modulated cutoff or the response changes.
#include <cstdint>

#include "filters/filter_calibration.h"
#include "filters/filter_inputs.h"
#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"

namespace ov {

class SallenKey final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.0f;
    enum Revision : int32_t { kVintage = 0, kLate = 1 };
    enum Response : int32_t { kLowpass12 = 0, kHighpass6 = 1 };

    SallenKey();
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
    // Stored as given; any non-zero value selects LATE and HP 6.
    void setRevision(int32_t r) { revision_ = r; }
    void setResponse(int32_t r) { response_ = r; }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t revision() const { return revision_; }
    int32_t response() const { return response_; }
    // The table's stage gain g of the last processed sample (the stages use g / (1 + g)).
    double stageGain() const { return g_; }
    uint64_t newtonUpdates() const { return newtonUpdates_; }

private:
    // One variant's sample with the stage gain G (H = 1 - G); returns the output.
    double processVintage(double x, double G, bool highpass);
    double processLate(double x, double G, bool highpass);

    const LogCoshGrid* grid_;
    const CalTable160x2* table_ = &zeroCalTable<CalTable160x2>();
    double fMin_ = 20.0;
    double fMax_ = 20000.0;
    double logMin_ = 0.0;
    double logSpan_ = 1.0;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    double s1_ = 0.0, s2_ = 0.0, s3_ = 0.0;
    double prev1_ = 0.0, prev2_ = 0.0;
    double y_ = 0.0;
    float lastOut_ = 0.0f;
    int32_t revision_ = kVintage;
    int32_t response_ = kLowpass12;
    // The stage gain for the modulated cutoff cachedFc_ on row cachedRow_ (-1: none).
    double cachedFc_ = -1.0;
    int32_t cachedRow_ = -1;
    double g_ = 0.0;
    OctaveFactor octaveFactor_;
    uint64_t newtonUpdates_ = 0;
};

}  // namespace ov

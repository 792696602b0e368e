#pragma once
// ov::SvfOta: filter model 3 ("SVF"), a two-integrator state-variable filter built from
// transconductance stages. The input stage and both integrator inputs saturate as tanh, each
// antiderivative anti-aliased (log-cosh grid, cubic), and the new band-pass value is solved
// each sample by Newton's method (at most 8 updates, stopping below 0.000244). The output
// morphs continuously under `morph` (0..1): 0 low-pass, 1/3 band-pass, 2/3 high-pass, 1 notch
// (high-pass plus low-pass), blended linearly in between.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves;
// the integrator gain g = min(1, tan(pi f / rate)) comes from the shared per-rate table
// svfGainTable (20 Hz .. 0.45 x rate, log2-spaced, linear interpolation; beyond either end its
// end entry), so the gain never exceeds 1 and the cutoff stops rising at a quarter of the rate.
// Resonance 0..4 sets the damping 1 / (0.5 resonance + 0.5): 2 at 0 (two real poles at the
// cutoff), 0.4 at 4 (a peak of +8 dB). Drive 0.1..100, the input gain. Morph 0..1.
// Small-signal it is the trapezoidal state-variable filter behind the input's half-sample
// average: at resonance 0 the low-pass is 6 dB down at the cutoff.
// 2 in (audio, cutoff offset in octaves; a NaN offset reads as 0), 1 out. Construction:
// 96000 Hz, cutoff 800 Hz, resonance 0, drive 1, morph 0; before prepare it reads the all-zero
// gain table. States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per sample: a table interpolation, two grid evaluations, and per Newton update one or
// two more (usually one or two updates).
#include <cmath>
#include <cstdint>

#include "filters/filter_calibration.h"
#include "filters/filter_model.h"
#include "filters/log_cosh_grid.h"

namespace ov {

class SvfOta final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.0f;

    SvfOta();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // Output blend 0..1 (clamped; NaN ignored).
    void setMorph(float m);

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    float morph() const { return morph_; }
    // The integrator gain of the last processed sample.
    double integratorGain() const { return g_; }
    uint64_t newtonUpdates() const { return newtonUpdates_; }

private:
    const LogCoshGrid* grid_;
    const SvfGainTable* table_ = &zeroCalTable<SvfGainTable>();
    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    double log2Cutoff_ = std::log2(800.0);
    double log2Min_ = std::log2(20.0);
    double log2Max_ = std::log2(43200.0);
    double indexScale_ = 0.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float morph_ = 0.0f;
    double bp_ = 0.0;
    double lp_ = 0.0;
    double inPrev_ = 0.0;
    double xPrev_ = 0.0;
    double xPrevF_ = 0.0;  // log cosh xPrev_
    double bpF_ = 0.0;     // log cosh bp_
    double bpT_ = 0.0;     // tanh bp_
    double g_ = 0.0;
    float lastOut_ = 0.0f;
    uint64_t newtonUpdates_ = 0;
};

}  // namespace ov

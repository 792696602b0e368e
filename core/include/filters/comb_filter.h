#pragma once
// ov::Comb: filter model 4 ("COMB"), a tuned feedback comb. The loop holds a delay line of
// whole samples, a first-order allpass for the fractional part of the period, a half-sample
// average and a tanh (antiderivative anti-aliased, exact log cosh), so the loop is one period
// of the cutoff long, rate / fc samples, and the comb's peaks sit at the cutoff and its
// multiples. The allpass coefficient comes from the comb's calibration table (combCalTable:
// the coefficient whose phase delay at fc is the fractional remainder, 0.2..2 samples,
// interpolated bilinearly over delay and frequency).
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// and clamped to 20 Hz .. 0.45 x rate; resonance 0..1, the feedback (times 0.98, so with the
// tanh's slope of at most 1 the loop always decays); drive 0.1..100, the input gain.
// Loop geometry for a modulated cutoff fc: P = rate / fc - 1, delayInt = max(floor(P) - 1, 1)
// whole samples, frac = P - delayInt for the allpass.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// resonance 0, drive 1. Before prepare the line is empty and the comb outputs 0. prepare sizes
// the line for the longest loop at its rate (rate / 20 samples and a few); a comb not told the
// largest rate it will run at (reserveForRate) keeps room for twice that, so a re-prepare at
// double the rate (the engine's internal-rate switch) does not allocate. The engine tells its
// 256 combs the larger of its two internal rates, so none holds room for a rate it never runs
// at (a line is 19 kB at 96 kHz).
// States are doubles, stored as 0 when not finite or below 1e-30.
// Cost per sample: a line read and write, an allpass, one exact log cosh (exp, log1p); the
// coefficient (an exp2, a log, a bilinear interpolation) only when the cutoff or offset changes.
// reset clears only the part of the line written since the last one, so the banks' resets on
// a model change cost nothing for a comb that has not played.
#include <cstdint>
#include <vector>

#include "filters/filter_calibration.h"
#include "filters/filter_model.h"

namespace ov {

class Comb final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's coefficient with the offset it was computed at, when it is current and both
    // have the same rate, table and cutoff.
    void adoptCutoffWork(const FilterModel& source) override;

    // Binds the calibration table of the comb's rate and marks the coefficient stale (called by
    // prepare once the rate is stored).
    void bindCalTable();
    // Line length for a rate: the longest loop (at 20 Hz) and 4 more.
    static int64_t lineLengthFor(double sampleRate);
    // Room for the line at the largest rate the comb will be prepared at, allocated now, so
    // that prepares up to it find their line without allocating (and prepare keeps no more).
    void reserveForRate(double largestRate);

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int64_t lineLength() const { return lineLength_; }
    int64_t lineCapacity() const { return static_cast<int64_t>(line_.capacity()); }
    int32_t delayInt() const { return delayInt_; }
    double frac() const { return frac_; }
    double allpassCoef() const { return apCoef_; }
    bool coefStale() const { return coefStale_; }

private:
    void updateCoefficient(float octaves);

    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    std::vector<float> line_;
    int64_t lineLength_ = 0;
    int64_t writeIndex_ = 0;
    bool lineWrapped_ = false;  // the write has passed the line's end since the last reset
    double apIn_ = 0.0;
    double apOut_ = 0.0;
    double apOutPrev_ = 0.0;
    double coefOctaves_ = 0.0;
    double frac_ = 0.0;
    double apCoef_ = 0.0;
    int32_t delayInt_ = 1;
    bool coefStale_ = true;
    double xPrev_ = 0.0;
    double fPrev_ = 0.0;
    bool fPrevValid_ = false;
    double fMax_ = 43200.0;
    double logMin_ = 0.0;
    double logSpan_ = 1.0;
    const CombCalTable* table_ = &zeroCalTable<CombCalTable>();
    float lastOut_ = 0.0f;
};

}  // namespace ov

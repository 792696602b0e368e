#pragma once
// ov::Formant: filter model 11 ("FORMANT"), five band-passes in parallel, one per formant of a
// vowel, fed by a tanh saturation that runs at twice the rate (the filters' 2x resampling pair,
// its dot products as eight interleaved sums, WideFirDot, around an antiderivative
// anti-aliased tanh). The vowel (0..1) moves continuously through the
// rows of kFormantVowels (formant_vowels.h): frequencies and bandwidths are interpolated
// geometrically between neighbouring vowels, levels linearly in dB. The cutoff shifts all
// five formants together by sqrt(cutoff / 1200 Hz), so 1200 Hz keeps the table's frequencies
// (and scales the bandwidths alike); resonance narrows every bandwidth by 1 + 1.75 resonance
// (up to 8 times). Each band is a trapezoidal state-variable band-pass whose output is weighted
// by its bandwidth ratio k = bw / f times its level, so each band peaks at its formant's level.
// Band frequencies are held to 20 Hz .. 0.45 x rate, bandwidths to at least 0.05 Hz, k to
// 1e-6..2.
//
// Settings (clamped; NaN ignored): cutoff 20..20000 Hz, moved by the offset input in octaves
// (20..20000 Hz); resonance 0..4; drive 0.1..100 (the gain into the saturation); vowel 0..1
// (written by the owning bank).
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 1200 Hz,
// resonance 0, drive 1, vowel "a". States are doubles, stored as 0 when not finite or below
// 1e-30; a non-finite audio sample reads as 0.
// Cost per sample: the 2x pair, two tanh steps (log-cosh grid) and five band-passes. The five
// tangents (prewarpTanFraction, each band's coefficients over one division) run only when the modulated cutoff, the resonance or the vowel changes (a constant
// offset, NaN included, recomputes nothing); the vowel's logarithms and exponentials only when
// the vowel changes.
#include <cstdint>

#include "filters/filter_model.h"
#include "filters/filter_resampler_2x.h"
#include "filters/formant_vowels.h"
#include "filters/log_cosh_grid.h"

namespace ov {

class Formant final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.0f;
    // The cutoff at which the formants sit at the table's frequencies.
    static constexpr double kNeutralCutoffHz = 1200.0;

    Formant();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }
    // The other's formant set and band coefficients with the offset they were computed at, when
    // both are current and were computed from the same rate, cutoff, resonance and vowel.
    void adoptCutoffWork(const FilterModel& source) override;
    // 0..1 (clamped; NaN ignored); the formant set and the coefficients follow on the next sample.
    void setVowel(float v);

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    float vowel() const { return vowel_; }
    // The current vowel's formant j (frequency Hz, bandwidth Hz, linear level), before the cutoff
    // and resonance move it, and the band-pass it was tuned to (frequency and bandwidth, Hz).
    double formantHz(int j) const { return formantHz_[j]; }
    double formantBw(int j) const { return formantBw_[j]; }
    double formantGain(int j) const { return formantGain_[j]; }
    double bandHz(int j) const { return bandHz_[j]; }
    double bandBw(int j) const { return bandBw_[j]; }
    double bandK(int j) const { return bandK_[j]; }
    // Coefficient recomputations so far.
    uint64_t coefficientUpdates() const { return coefficientUpdates_; }

private:
    void interpolateVowel();
    void updateCoefficients(double octaves);
    double saturate(double x);

    const LogCoshGrid* grid_;
    FilterUpsampler2x<WideFirDot> up_;
    FilterDownsampler2x<WideFirDot> down_;
    double sampleRate_ = kDefaultRate;
    double cutoff_ = kNeutralCutoffHz;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float vowel_ = 0.0f;
    double formantHz_[kFormantCount] = {};
    double formantBw_[kFormantCount] = {};
    double formantGain_[kFormantCount] = {};
    double bandHz_[kFormantCount] = {};
    double bandBw_[kFormantCount] = {};
    double bandK_[kFormantCount] = {};
    double svfA1_[kFormantCount] = {};
    double svfA2_[kFormantCount] = {};
    double svfA3_[kFormantCount] = {};
    double bandGain_[kFormantCount] = {};
    double ic1_[kFormantCount] = {};
    double ic2_[kFormantCount] = {};
    double satPrev_ = 0.0;
    double satPrevF_ = 0.0;
    bool satValid_ = false;
    double lastOffset_ = 0.0;
    bool coefDirty_ = true;
    bool vowelDirty_ = true;
    float lastOut_ = 0.0f;
    uint64_t coefficientUpdates_ = 0;
};

}  // namespace ov

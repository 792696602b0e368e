#pragma once
// ov::wt::OscWt: the wavetable core of an oscillator slot (used when the slot's model is
// WAVETABLE). It plays one of twelve band-limited spectra (modules/wavetable_set.h), choosing
// the pair of quarter-octave tables around its pitch and crossfading between them, with the
// slot's pitch, through-zero FM, pulse width (PLS), hard and soft sync and phase mode.
//
// Ports as the VA core: in 0 FM, in 1 sync (fractional time of the master's wrap, 0 = none);
// out 0 audio, out 1 sync (fractional time of this core's wrap, forward or backward, else 0).
// 2 in, 2 out. Construction: 48000 Hz, 440 Hz, SAW, no tables bound (silent until prepared).
//
// The output passes through a 32-sample residual ring with the same 16-sample latency as the
// VA core, so the two models of a slot line up in time and the sync corrections (a step
// residual for HARD, a ramp residual for SOFT) sit where the waveform jumps.
//
// Cost per sample: two interpolated table reads and a crossfade (four reads for PLS); the band
// is recomputed only when the increment changes, with a table-driven log2; each sample asks the
// cache for the lines two samples ahead. No allocation after prepare; prepare may build the
// rate's table set (see tableSetFor).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "modules/blep_residuals.h"
#include "modules/module.h"
#include "modules/wavetable_set.h"

namespace ov::wt {

class OscWt final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    OscWt();

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 2; }
    void process(const float* in, float* out) override;

    // One sample: returns the audio, leaves the sync output in syncOut().
    double tick(double fm, double sync);

    void setWave(int32_t wave);         // 0..11 (WaveType)
    void setFrequency(double hz) { frequency_ = std::isfinite(hz) ? hz : 0.0; }  // finite
    void setFmDepth(double depth) { fmDepth_ = std::isfinite(depth) ? depth : 0.0; }  // finite
    void setPulseWidth(float pw) { pw_ = std::isfinite(pw) ? std::clamp(pw, 0.0f, 1.0f) : 0.5f; }  // 0..1
    void setPulseWidthInRange(float pw) { pw_ = pw; }  // already in 0..1 (what setPulseWidth stores)
    void setSyncMode(int32_t mode);     // 0 OFF, 1 HARD, 2 SOFT
    void setPhaseMode(int32_t mode);    // 0 KEY, 1 FREE
    void setPhase(double phase);        // wrapped into [0, 1)
    void setModel(bool wavetable) { model_ = wavetable; }

    // The band-limited table value of the selected wave at phase x (no ring, no latency).
    double read(double x) const;

    double sampleRate() const { return sampleRate_; }
    double frequency() const { return frequency_; }
    bool hasTables() const { return tables_ != nullptr; }
    const TableSet* tables() const { return tables_; }
    int32_t wave() const { return wave_; }
    double phase() const { return phase_; }
    double direction() const { return direction_; }
    double syncOut() const { return syncOut_; }
    int32_t bandLo() const { return bandLo_; }
    int32_t bandHi() const { return bandHi_; }
    float bandFraction() const { return bandFraction_; }
    float pulseWidth() const { return pw_; }
    int32_t syncMode() const { return syncMode_; }
    int32_t phaseMode() const { return phaseMode_; }
    double fmDepth() const { return fmDepth_; }
    bool model() const { return model_; }

private:
    // The bodies of tick and read, inlined into process and into the tick's plain path.
    inline double tickInline(double fm, double sync);
    inline double readInline(double x) const;
    // Asks for the table lines the sample after next will read (phase_ + 2h): a hint, no change.
    inline void prefetchAhead(double h) const;
    void chooseBands(double increment);
    // The bands' tables of the type the wave reads, kept for the reads: taken again whenever
    // the tables, the wave or a band changes.
    void bindTables();
    double readTables(double x) const;

    const TableSet* tables_ = nullptr;
    const float* loTable_ = nullptr;  // the read type's table in band bandLo_, hiTable_ in bandHi_
    const float* hiTable_ = nullptr;
    const ResidualTables* residuals_ = nullptr;
    double sampleRate_ = kDefaultRate;
    double frequency_ = 440.0;
    double phase_ = 0.0;
    double direction_ = 1.0;
    double fmDepth_ = 0.0;
    double syncOut_ = 0.0;
    double cachedIncrement_ = 0.0;
    // The exponent and top six mantissa bits of |increment| the bands were last chosen from
    // (kNoBandKey: none, or chosen from no increment).
    static constexpr uint64_t kNoBandKey = ~uint64_t{0};
    uint64_t bandKey_ = kNoBandKey;
    float pw_ = 0.5f;
    int32_t wave_ = kWaveSaw;
    int32_t syncMode_ = 0;
    int32_t phaseMode_ = 0;
    int32_t bandLo_ = 0;
    int32_t bandHi_ = 0;
    float bandFraction_ = 0.0f;
    ResidualRing ring_;
    bool model_ = false;
};

}  // namespace ov::wt

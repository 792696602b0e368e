#pragma once
// ov::LowpassGate: the vactrol low-pass gate, filter model 8 ("LPG"). A gate level (0..1, set
// every sample by the voice) drives a light source; a two-state model of the light-dependent
// cell turns the drive current into a cell resistance with the vactrol's slow attack and
// slower, asymmetric release; that resistance, scaled so the fully lit cell sits at the
// calibrated resistance for the cutoff (lpgCalTable), sets a two-node RC network through
// which the audio passes. So the gate closes both the level and the bandwidth as it darkens.
//
// Modes (mode, then applyMode):
//   0 BOTH     the plain two-node network (Ra = 5 Mohm): level and tone close together
//   1 VCA      a 5 kohm load shunts the network, so the cell mostly changes the level
//   2 LOWPASS  an extra 4.7 nF feedback capacitor steepens the slope; the only mode in which
//              resonance acts, through a 1.2 tanh(y/1.2) feedback path
// Settings: cutoff 20..20000 Hz (offset input in octaves, clamped to 20 .. 0.45 x rate),
// resonance 0..4, drive 0.1..100 (input gain into a 1.2 tanh(x/1.2) curve, antiderivative
// anti-aliased), gate 0..1 (current 1 mA x level x 1000^(level - 1)). The output is made up
// by the inverse of the network's DC loss, at most +12 dB (3.9810717).
// openness (0..1) tells how far the cell is lit relative to full drive.
//
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// gate 1, mode BOTH, cell dark until prepare/reset settles it at the gate's level.
// Cost per sample: two exponentials for the cell, a log for its resistance, an exponential
// for the network resistance, a tanh and one exact log-cosh pair; the table lookup only when
// the modulated cutoff changes. A cell that has come to rest (its step returned the same
// state for the same current) is not stepped again until the current changes, and the
// network resistance is recomputed only when the cell or the cutoff moved. The network is linear in the current sample (the feedback
// curve is linearised at the previous output), so nothing iterates.
#include <cstdint>

#include "filters/filter_calibration.h"
#include "filters/filter_model.h"

namespace ov {

class LowpassGate final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    enum Mode : int32_t { kBoth = 0, kVca = 1, kLowpass = 2 };

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    float lastOutput() const override { return lastOut_; }

    // Gate level 0..1 (clamped; NaN reads as 0): sets the light source's drive current.
    void setGate(float level);
    // Stores the mode (clamped 0..2) and applies it.
    void setMode(int32_t mode) {
        mode_ = mode < kBoth ? kBoth : (mode > kLowpass ? kLowpass : mode);
        applyMode();
    }
    // Applies the stored mode: the network's constants and the calibration row; forces a new
    // table lookup on the next sample.
    void applyMode();
    // The wah sets the network's two constants directly after choosing LOWPASS.
    void setNetwork(double extraCapFarads, double loadOhms) {
        capExtra_ = extraCapFarads;
        loadR_ = loadOhms;
    }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    float gate() const { return gate_; }
    int32_t mode() const { return mode_; }
    double current() const { return current_; }
    double cellResistance() const { return cellR_; }
    double openness() const { return openness_; }
    double networkResistance() const { return effR_; }
    double gainCompensation() const { return gainComp_; }
    double extraCapacitance() const { return capExtra_; }
    double loadResistance() const { return loadR_; }
    const double* tableRow() const { return tableRow_; }

    // Drive current for a gate level: 0 at or below 0, else 1 mA x level x 1000^(level - 1).
    static double currentFor(float level);

private:
    void settleCell();
    // Returns whether the cell's state changed.
    bool stepCell();
    void updateResistance();

    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    double lnCutoff_ = 6.684611727667927;  // ln 800
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float gate_ = 1.0f;
    int32_t mode_ = kBoth;
    double cellA_ = 0.0, cellB_ = 0.0;
    double current_ = 0.001;
    // The cell rests at (cellA_, cellB_) for this current: stepping it gives the same state.
    bool cellAtRest_ = false;
    double restCurrent_ = 0.0;
    // effR_ no longer matches lnCellR_ and lnRc_.
    bool networkStale_ = true;
    double cellR_ = 1e7;
    double lnCellR_ = 16.118095650958317;  // ln 1e7
    double openness_ = 0.0;
    double effR_ = 1e7;
    double lnRFull_ = 8.0;
    double node1_ = 0.0, node2_ = 0.0, capB_ = 0.0;
    double yPrev_ = 0.0;
    double xPrev_ = 0.0, fPrev_ = 0.0;
    bool fPrevValid_ = false;
    float lastOut_ = 0.0f;
    double capExtra_ = 0.0;
    double loadR_ = 5e6;
    double outGain_ = 1.0;
    double lnFMin_ = 2.995732273553991;  // ln 20
    double lnFMax_ = 10.6858;
    const CalTable160x2* table_ = &zeroCalTable<CalTable160x2>();
    const double* tableRow_ = zeroCalTable<CalTable160x2>().row(0);
    double cachedLnFc_ = 0.0;
    double lnRc_ = 0.0;
    double gainComp_ = 1.0;
    bool tableValid_ = false;
};

}  // namespace ov

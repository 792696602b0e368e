#pragma once
// ov::FilterBank: the model selector a filter slot runs. It owns one instance of each of the
// fourteen filter models (one heap block per bank, allocated at construction; every bank has
// its own models and state) and forwards each request to the model selected by an index
// 0..13 (FilterModelIndex). It adds three things of its own:
//   - a resonance taper mapping the user range 0..4.2 onto each model's own range
//     (taperResonance), so every model starts to ring at a similar knob position;
//   - an output gain per model and drive (filterDriveGain) that keeps the loudness roughly
//     steady as the drive changes;
//   - two options kept while another model is active and applied when their model becomes
//     active: thickness (ladder, 0..1) and drive character (15-mode filter, 0..4).
//
// Selecting a model resets only the newly active model; the one left keeps its state until it
// is selected again. Cutoff, resonance and drive are not re-sent on a switch: the parameter
// push sends them right after selecting. prepare and reset reach all fourteen models.
// prepare also makes sure the calibration tables exist for the rate and for the other rate
// the engine can switch to (see filter_calibration.h), so a rate switch never builds them on
// the audio thread. A re-prepare at the rate the tables were last ensured around, or at half
// or twice it, is taken as that switch and only binds the tables it finds (it allocates
// nothing); a bank's first prepare always ensures, and the engine builds its voices, and so
// their banks, anew for every host prepare.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: LADDER, drive 1, gain 1,
// thickness 0, drive character 1; models at 96000 Hz, cutoff 800 Hz, drive 1.
// Cost per sample: one indirect call and at most one multiply; the gain is recomputed only
// when the drive or the model changes. Nothing allocates after construction.
#include <cstdint>
#include <memory>

#include "filters/cem3320.h"
#include "filters/comb_filter.h"
#include "filters/diode_ladder.h"
#include "filters/formant_filter.h"
#include "filters/filter_model.h"
#include "filters/filter_options.h"
#include "filters/ladder_filter.h"
#include "filters/lowpass_gate.h"
#include "filters/one_pole_filter.h"
#include "filters/roland_ota.h"
#include "filters/sallen_key.h"
#include "filters/ssm2040.h"
#include "filters/steiner_parker.h"
#include "filters/svf_ota.h"
#include "filters/wasp_filter.h"
#include "filters/xpander.h"

namespace ov {

class FilterBank final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;

    FilterBank();
    ~FilterBank() override;

    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;
    // Two banks over their runs at once: two ladders step together (Ladder::processRunPair), any
    // other pair as two processRun calls. Each bank's output is that of its own processRun.
    static void processRunPair(FilterBank& a, const float* audioA, const float* offsetA, float* outA, int32_t nA,
                               FilterBank& b, const float* audioB, const float* offsetB, float* outB, int32_t nB);

    // Another bank's cutoff work, when both run the same model at the same rate (a slot's twin
    // bank from its main bank, before the twin's sample: both read the same cutoff offset).
    void adoptCutoffWork(const FilterBank& source);

    void setCutoff(double hz) override;
    // Through the resonance taper of the active model.
    void setResonance(float r) override;
    // The active model receives d as given (it clamps); the bank's gain follows the clamped
    // drive (0.1..100), recomputed only when that changes.
    void setDrive(float d) override;
    // setDrive and setModel for a bank that follows `same` (a slot's twin after its main
    // bank): the gain, a function of the model and the drive alone, is taken from `same`
    // when it holds the same model at the same drive.
    void setDriveAs(float d, const FilterBank& same);
    void setModelAs(int32_t index, const FilterBank& same);
    void setPoles(int32_t n) override;
    void setHighpass(bool on) override;
    float lastOutput() const override;

    // Selects model 0..13 (other values are clamped into that range). Nothing happens when it
    // is already active; otherwise the new model is reset and the gain recomputed.
    void setModel(int32_t index);
    void setThickness(float t);
    void setDriveChar(int32_t c);
    // Writes the per-model options into their models, whichever is active: thickness and drive
    // character through the setters above, the 15-mode filter's mode, the Steiner's input
    // blend, the Wasp's response and build (its coefficients follow a changed build), the
    // formant's vowel, the Sallen-Key revision and response, the PRO 3 slope, the LPG mode into
    // the gate (then its mode refresh).
    // The options of models not built yet are kept in options() for them.
    void applyOptions(const FilterOptions& options);
    const FilterOptions& options() const { return options_; }

    int32_t model() const { return type_; }
    FilterModel* activeModel();
    FilterModel& modelAt(int32_t index);
    // True for every model index 0..13: each has its circuit.
    static bool modelBuilt(int32_t index);

    float drive() const { return drive_; }
    float gain() const { return gain_; }
    float thickness() const { return thickness_; }
    int32_t driveChar() const { return driveChar_; }
    double sampleRate() const { return sampleRate_; }
    Ladder& ladder();
    const Ladder& ladder() const;
    // Whether the two banks' runs step in lanes together: both run the ladder, and the two
    // ladders can share lanes (Ladder::lanesWith).
    bool lanesWith(const FilterBank& other) const;
    OnePole& onePole();
    DiodeLadder& diodeLadder();
    SvfOta& svf();
    Comb& comb();
    SallenKey& sallenKey();
    RolandOta& cascade();
    Cem3320& pro3();
    Ssm2040& pro2();
    LowpassGate& lowpassGate();
    Xpander& xpander();
    SteinerParker& steiner();
    WaspFilter& wasp();
    Formant& formant();
    // Counts resets of the whole bank (not model switches), so an owner's reset rules can be
    // observed.
    uint32_t resetCount() const { return resetCount_; }

private:
    struct ModelSet;
    // The drive's make-up gain on a run's output.
    void applyGain(float* out, int32_t n) const;
    // gain_ for type_ and drive_: same's when it holds both (null: computed).
    void refreshGain(const FilterBank* same);
    void setDriveFrom(float d, const FilterBank* same);
    void setModelFrom(int32_t index, const FilterBank* same);

    int32_t type_ = kFilterLadder;
    float drive_ = 1.0f;
    float gain_ = 1.0f;
    float thickness_ = 0.0f;
    int32_t driveChar_ = 1;
    FilterOptions options_;
    std::unique_ptr<ModelSet> models_;
    FilterModel* model_[kFilterModelCount] = {};
    double sampleRate_ = kDefaultRate;
    double calibratedAround_ = 0.0;  // the rate of the last ensureCalibrationTables, 0 before
    uint32_t resetCount_ = 0;
};

}  // namespace ov

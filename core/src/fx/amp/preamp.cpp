/*
 * Builds the preamp's stages, filters and gains from a model record and puts them in their resting
 * state. A change of rate or model rebuilds everything, solves each stage's operating point from
 * first to last, redesigns the tone networks with the stored knobs and then clears the signal
 * state. Tone and drive changes only update their own coefficients, so the running state survives
 * them.
 */
#include "fx/amp/preamp.h"

#include <cmath>
#include <numbers>

#include "dsp/fir_dot.h"
#include "fx/amp/operating_point.h"
#include "fx/fx_rate.h"

namespace ov {

namespace {

constexpr double kFallbackLowCutHz = 20.0;

// 1 - exp(-2 pi f / rate) for a corner above 0, else 0.
double onePole(double hz, double rate) {
    return hz > 0.0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate) : 0.0;
}

// The grid's DC voltage of a cathode-resistor stage by its mode: AC-coupled (0), the previous
// stage's plate (1), or the voltage that puts the stage at its bias column's grid voltage (2).
double gridDcVolts(const TriodeStage& s, int32_t mode, double previousPlate, double supply) {
    if (mode == 1) return previousPlate;
    if (mode != 2) return 0.0;
    // The current at Vgk = bias with the cathode resistor in the plate circuit.
    TriodeStage fixed = s;
    // With no cathode resistor the solver takes its grounded branch, which holds the grid at
    // fixedBias; moving the resistance into the plate load keeps the total drop the same.
    fixed.cathodeResistance = 0.0;
    fixed.plateResistance = s.plateResistance + s.cathodeResistance;
    // Ic = Ip(bias, max(0.5, B - Ic (Rp + Rk))): the grounded form's current at that load.
    const StageOperatingPoint op = solveOperatingPoint(fixed, 0.0, supply);
    const double ic = op.current;
    // The cathode will rise by ic times its resistance, so the grid is lifted equally: a bias of
    // -1.5 V with 1 mA in 100 kohm needs 98.5 V.
    return s.fixedBias + ic * s.cathodeResistance;
}

}  // namespace

Preamp::Preamp() { setWide(true); }

void Preamp::setWide(bool wide) { wide_ = useAvx(wide); }

void Preamp::setRate(double baseRate) {
    baseRate_ = effectRate(baseRate);
    // Filter coefficients depend on the rate, so the whole model is applied again, which also
    // clears the signal state.
    applyModel(model_);
}

void Preamp::setExactTriode(bool exact) {
    // Kept apart from the stages because applyModel rebuilds them from defaults.
    exact_ = exact;
    for (TriodeStage& s : stages_) s.exact = exact;
}

void Preamp::applyModel(int32_t model) {
    model_ = ampModelIndex(model);
    record_ = &kAmpModels[model_];
    const AmpModel& m = *record_;
    const double fast = kFactor * baseRate_;

    for (int32_t i = 0; i < kAmpStages; ++i) {
        TriodeStage& s = stages_[i];
        s = TriodeStage{};
        s.gridResistance = m.gridResistor[i];
        s.fixedBias = m.bias[i];
        s.cathodeResistance = m.cathodeResistor[i];
        s.tube = m.tube[i] >= 0 && m.tube[i] < kTriodeSetCount ? m.tube[i] : 0;
        s.triode = kTriodeSets[s.tube];
        s.cathodeOutput = m.cathodeOutput[i];
        s.exact = exact_;
        const double load = m.plateLoad[i];
        const double next = m.nextLoad[i];
        // Plate load and next load in parallel: 100 kohm with 1 Mohm gives about 90.9 kohm. A next
        // load of 0 means none, not a short.
        s.plateResistance = next > 0.0 ? load * next / (load + next) : load;
    }

    stageCount_ = m.stageCount == 3 ? 3 : 2;
    const double supply = m.supplyVolts;
    quiescentCurrent_ = 0.0;
    invertingStages_ = 0;
    double previousPlate = 0.0;
    // The order matters: a stage with grid mode 1 takes its grid voltage from the plate solved
    // just before it.
    for (int32_t i = 0; i < stageCount_; ++i) {
        TriodeStage& s = stages_[i];
        double grid = 0.0;
        if (s.cathodeResistance > 0.0) {
            grid = gridDcVolts(s, m.gridDcMode[i], previousPlate, supply);
            if (m.gridDcMode[i] == 1 || m.gridDcMode[i] == 2) s.gridDcOffset = grid;
        }
        const StageOperatingPoint op = solveOperatingPoint(s, grid, supply);
        s.quiescentPlate = op.plateVolts;
        s.quiescentCathode = op.cathodeVolts;
        s.quiescentCurrent = op.current;
        s.plateCurrent = op.current;
        quiescentCurrent_ += op.current;
        if (!s.cathodeOutput) ++invertingStages_;
        previousPlate = op.plateVolts;
    }

    // The chain subtracts amount times output, so the sign follows the output's polarity. With
    // three inverting stages and a feedback of 0.1, an output of -2 adds -0.2 to the input,
    // opposing the positive input that caused it.
    feedbackAmount_ = (invertingStages_ % 2 == 1) ? -m.feedback : m.feedback;
    // Only the ratio of corner to rate counts, so dividing the corner by kFactor equals running at
    // the fast rate.
    feedbackCoefficient_ = m.feedback != 0.0 ? onePole(m.feedbackHz / kFactor, baseRate_) : 0.0;
    coupling_[0].setCorner(m.couplingHz[0], fast);
    coupling_[1].setCorner(m.couplingHz[1], fast);
    const double lowCut = m.outputHighPassHz > 0.0 ? m.outputHighPassHz : (m.toneAfterPreamp ? 0.0 : kFallbackLowCutHz);
    outputHighPass_.setCorner(lowCut, fast);
    midBellOn_ = m.midBell[0] > 0.0;
    bassNetworkOn_ = m.bassNetwork[0] > 0.0;
    // True only when nothing but the two stages would alter a sample, since the chain then skips
    // the networks altogether. A new processing step between or after the stages needs its
    // condition here, and the filters and feedback it reads must be set first.
    bare_ = stageCount_ == 2 && !coupling_[0].active() && !midBellOn_ && !bassNetworkOn_ && m.toneAfterPreamp &&
            m.extraKind != 2 && feedbackAmount_ == 0.0 && !outputHighPass_.active();
    setTone(bass_, mid_, treble_);
    setDrive(drive_);
    resetState();
}

void Preamp::resetState() {
    for (TriodeStage& s : stages_) {
        // At rest the grid voltage is relative to the cathode, hence the drop across the cathode
        // resistor is taken off.
        s.gridVoltage = s.cathodeResistance > 0.0 ? s.gridDcOffset - s.quiescentCurrent * s.cathodeResistance
                                                  : s.fixedBias;
        s.plateVoltage = s.quiescentPlate;
        s.plateCurrent = s.quiescentCurrent;
        s.lastPlateStep = 0.0;
    }
    setBiasShift(0.0);
    feedbackState_ = 0.0;
    coupling_[0].reset();
    coupling_[1].reset();
    outputHighPass_.reset();
    toneStack_.reset();
    extra_.reset();
    midBell_.reset();
    bassNetwork_.reset();
}

void Preamp::setTone(double bass, double mid, double treble) {
    // The knobs are stored so that applyModel can redesign for another model or rate.
    bass_ = bass;
    mid_ = mid;
    treble_ = treble;
    const AmpModel& m = *record_;
    const double fast = kFactor * baseRate_;
    toneStack_.design(m, bass, mid, treble, fast);
    extra_.design(m.extra, mid, fast);
    midBell_.design(m.midBell, mid, fast);
    bassNetwork_.design(m.bassNetwork, bass, treble, fast);
}

void Preamp::setDrive(double drive) {
    drive_ = drive;
    driveSpan_ = ampDriveSpan(*record_, drive);
}

// The shift is measured from the record's bias, so repeated calls replace each other instead of
// adding up. Stages with a cathode resistor keep their bias.
void Preamp::setBiasShift(double shift) {
    for (int32_t i = 0; i < kAmpStages; ++i)
        if (stages_[i].cathodeResistance == 0.0) stages_[i].fixedBias = record_->bias[i] + shift;
}

}  // namespace ov

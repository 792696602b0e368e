#pragma once
// ov::FilterModel: the interface of every filter of the engine. A filter is a signal module
// (ov::Module) with two inputs, in[0] audio and in[1] a cutoff offset in octaves, and one
// output, that also takes cutoff, resonance, drive, pole-count and high-pass requests and
// reports its last output sample. The fourteen circuit models implement it, and so does
// ov::FilterBank, which selects one of them.
//
// Settings are stored by the setters and applied on the next process: a model turns them
// into coefficients when they change, never per call. Ranges, clamped by each model:
//   setCutoff    20..20000 Hz (kept as a double); the offset input moves it by 2^offset,
//                clamped to 20 Hz .. 0.45 x the model's processing rate
//   setResonance 0..the model's own maximum (the bank maps its user range onto it)
//   setDrive     0.1..100 (linear input gain into the model's nonlinearity)
//   setPoles     1..4, only the ladder uses it
//   setHighpass  only the ladder uses it
//
// Filter model indices (the order of the model choice, the bank's slots and every
// per-model table) are FilterModelIndex below.
#include <cstdint>

#include "modules/module.h"

namespace ov {

enum FilterModelIndex : int32_t {
    kFilterLadder = 0,
    kFilterOnePole = 1,
    kFilterDiode = 2,
    kFilterSvf = 3,
    kFilterComb = 4,
    kFilterSallenKey = 5,
    kFilterXpander = 6,
    kFilterCascade = 7,
    kFilterLowpassGate = 8,
    kFilterSteiner = 9,
    kFilterWasp = 10,
    kFilterFormant = 11,
    kFilterPro3 = 12,
    kFilterPro2 = 13,
};
inline constexpr int32_t kFilterModelCount = 14;

class FilterModel : public Module {
public:
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 1; }

    virtual void setCutoff(double hz) = 0;
    virtual void setResonance(float r) = 0;
    virtual void setDrive(float d) = 0;
    virtual void setPoles(int32_t) {}
    virtual void setHighpass(bool) {}
    virtual float lastOutput() const = 0;
    // Takes over the cutoff-derived values another instance of the same model kept (each kept
    // with what it was computed from), so an instance fed the same cutoff next skips that work
    // and computes nothing it would not have computed the same. The caller guarantees `source`
    // is of this model's class. Default: nothing.
    virtual void adoptCutoffWork(const FilterModel& /*source*/) {}
    // Samples 0 .. n - 1 of a run (audio, offset in; out): exactly what process gives sample by
    // sample. A model whose per-sample call costs much of its work loops inside instead.
    virtual void processRun(const float* audio, const float* offset, float* out, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const float in[2] = {audio[i], offset[i]};
            process(in, out + i);
        }
    }
};

// The run loop of a model whose per-sample process is its whole work: called from the model's
// own processRun in the file that defines process, so the loop calls process directly (no
// virtual call per sample) and the compiler may inline it. Same samples as the base loop.
template <class Model>
inline void runModelSamples(Model& model, const float* audio, const float* offset, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float in[2] = {audio[i], offset[i]};
        model.Model::process(in, out + i);
    }
}

// The largest float below 5: the bound on what the filter cores let into their
// nonlinearities and out of their output stages.
inline constexpr float kScaledInputLimit = 4.99999952f;

// a x b clamped to +-kScaledInputLimit, as a float. A NaN product reads as 0, so a
// non-finite value can never pass through the clamp.
inline float clampScaledInput(double a, double b) {
    const double v = a * b;
    if (v > kScaledInputLimit) return kScaledInputLimit;
    if (v < -kScaledInputLimit) return -kScaledInputLimit;
    return v == v ? static_cast<float>(v) : 0.0f;
}

}  // namespace ov

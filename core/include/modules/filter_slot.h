#pragma once
// ov::FilterSlot: filter slot 1 of a voice. Input 0 audio, input 1 cutoff offset (octaves).
// It owns two filter banks: its own bank (by value) filters the voice's main signal, the
// twin bank (on the heap) filters the voice's stereo twin signal with the same settings.
// A disabled slot outputs exact zeros (twin too) and keeps its banks frozen; the voice
// resets both banks when it enables the slot again. 2 in, 1 out. Construction: enabled,
// twin off, no twin source. Cost: one bank per sample, two with the twin running; the twin
// reads the same cutoff offset and takes the main bank's cutoff work over first
// (FilterBank::adoptCutoffWork), so with matching settings it skips that work.
#include <memory>

#include "filters/filter_bank.h"
#include "modules/module.h"

namespace ov {

class FilterSlot final : public Module {
public:
    FilterSlot();
    ~FilterSlot() override;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 2;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override;
    // Two slots' run kernels at once (two voices' filter slots over their runs): the banks step
    // together where both run their main path alone (FilterBank::processRunPair); each slot's
    // output and state are those of its own run kernel.
    // Whether runPair steps the two slots in lanes (else it runs them one after the other).
    bool lanesWith(const FilterSlot& other) const {
        return enabled_ && !twinEnabled_ && other.enabled_ && !other.twinEnabled_ && bank_.lanesWith(other.bank_);
    }
    static void runPair(Module& a, const float* baseA, const int32_t* offsetsA, float* outA, int32_t nA, Module& b,
                        const float* baseB, const int32_t* offsetsB, float* outB, int32_t nB);

    void setEnabled(bool on) { enabled_ = on; }
    // A switch of the flag clears the twin output, so a stopped twin reads 0.
    void setTwinEnabled(bool on) {
        if (on != twinEnabled_) twinOutput_ = 0.0f;
        twinEnabled_ = on;
    }
    void setTwinSource(const float* source) { twinSource_ = source; }
    bool enabled() const { return enabled_; }
    bool twinEnabled() const { return twinEnabled_; }
    float twinOutput() const { return twinOutput_; }
    const float* twinOutputPtr() const { return &twinOutput_; }

    FilterBank& bank() { return bank_; }
    const FilterBank& bank() const { return bank_; }
    FilterBank& twin() { return *twin_; }

private:
    inline void step(const float* in, float* out);  // process's body, also the graph kernel's
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);

    FilterBank bank_;
    std::unique_ptr<FilterBank> twin_;
    const float* twinSource_ = nullptr;
    float twinOutput_ = 0.0f;
    bool enabled_ = true;
    bool twinEnabled_ = false;
};

}  // namespace ov

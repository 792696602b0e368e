#pragma once
// ov::FilterSlot2: filter slot 2 of a voice. Input 0 its own audio (parallel), input 1
// filter slot 1's output (series), input 2 cutoff offset (octaves); the series switch picks
// which audio input the bank filters. Like slot 1 it owns a bank by value and a twin bank
// on the heap; disabled, it outputs exact zeros. 3 in, 1 out. Construction: disabled,
// series off, twin off. The twin takes the main bank's cutoff work over as slot 1's does.
#include <memory>

#include "filters/filter_bank.h"
#include "modules/module.h"

namespace ov {

class FilterSlot2 final : public Module {
public:
    FilterSlot2();
    ~FilterSlot2() override;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 3;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;

    void setEnabled(bool on) { enabled_ = on; }
    void setSerial(bool on) { serial_ = on; }
    // A switch of the flag clears the twin output, so a stopped twin reads 0.
    void setTwinEnabled(bool on) {
        if (on != twinEnabled_) twinOutput_ = 0.0f;
        twinEnabled_ = on;
    }
    void setTwinSources(const float* parallel, const float* serial) {
        twinSourceParallel_ = parallel;
        twinSourceSerial_ = serial;
    }
    bool enabled() const { return enabled_; }
    bool serial() const { return serial_; }
    bool twinEnabled() const { return twinEnabled_; }
    float twinOutput() const { return twinOutput_; }
    const float* twinOutputPtr() const { return &twinOutput_; }

    FilterBank& bank() { return bank_; }
    const FilterBank& bank() const { return bank_; }
    FilterBank& twin() { return *twin_; }

private:
    FilterBank bank_;
    std::unique_ptr<FilterBank> twin_;
    const float* twinSourceParallel_ = nullptr;
    const float* twinSourceSerial_ = nullptr;
    float twinOutput_ = 0.0f;
    bool enabled_ = false;
    bool serial_ = false;
    bool twinEnabled_ = false;
};

}  // namespace ov

#pragma once
// ov::UnbuiltFilterModel: the placeholder that holds a filter bank's slot for a circuit model
// whose implementation does not exist yet. It is deliberately silent: it outputs exact zeros,
// so selecting such a model is heard as "no filter here" and can never be mistaken for a
// working filter. ov::FilterBank::modelBuilt answers false for its slots.
//
// It keeps the settings it receives unclamped (it does not know the future model's ranges),
// so the bank's forwarding (resonance taper, drive) can be observed on it.
// 2 in, 1 out. Cost: a store of 0.
#include "filters/filter_model.h"

namespace ov {

class UnbuiltFilterModel final : public FilterModel {
public:
    void prepare(const double& sampleRate) override { sampleRate_ = sampleRate; }
    void reset() override {}
    void process(const float*, float* out) override { out[0] = 0.0f; }

    void setCutoff(double hz) override { cutoff_ = hz; }
    void setResonance(float r) override { resonance_ = r; }
    void setDrive(float d) override { drive_ = d; }
    float lastOutput() const override { return 0.0f; }

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }

private:
    double sampleRate_ = 96000.0;
    double cutoff_ = 800.0;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
};

}  // namespace ov

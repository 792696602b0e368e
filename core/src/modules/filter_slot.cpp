#include "modules/filter_slot.h"

namespace ov {

FilterSlot::FilterSlot() : twin_(std::make_unique<FilterBank>()) {}

FilterSlot::~FilterSlot() = default;

void FilterSlot::prepare(const double& sampleRate) {
    bank_.prepare(sampleRate);
    twin_->prepare(sampleRate);
    twinOutput_ = 0.0f;
}

void FilterSlot::reset() {
    bank_.reset();
    twin_->reset();
    twinOutput_ = 0.0f;
}

void FilterSlot::process(const float* in, float* out) { step(in, out); }

GraphKernel FilterSlot::graphKernel() const { return &directKernelVia<FilterSlot, &FilterSlot::step>; }

inline void FilterSlot::step(const float* in, float* out) {
    if (!enabled_) {
        out[0] = 0.0f;
        twinOutput_ = 0.0f;
        return;
    }
    bank_.process(in, out);
    if (twinEnabled_) {
        // The twin shares the main path's cutoff offset.
        const float twinIn[2] = {twinSource_ != nullptr ? *twinSource_ : 0.0f, in[1]};
        twin_->process(twinIn, &twinOutput_);
    }
}

}  // namespace ov

/*
 * Runs a main bank and an optional twin bank, each fed from either a serial or a parallel source
 * as one flag selects. A disabled slot outputs zero without touching the banks.
 */
#include "modules/filter_slot2.h"

namespace ov {

FilterSlot2::FilterSlot2() : twin_(std::make_unique<FilterBank>()) {}

FilterSlot2::~FilterSlot2() = default;

void FilterSlot2::prepare(const double& sampleRate) {
    bank_.prepare(sampleRate);
    twin_->prepare(sampleRate);
    twinOutput_ = 0.0f;
}

void FilterSlot2::reset() {
    bank_.reset();
    twin_->reset();
    twinOutput_ = 0.0f;
}

void FilterSlot2::process(const float* in, float* out) {
    if (!enabled_) {
        out[0] = 0.0f;
        twinOutput_ = 0.0f;
        return;
    }
    // in[0] is the parallel signal and in[1] the serial one; in[2] carries the cutoff offset in
    // both cases.
    const float bankIn[2] = {serial_ ? in[1] : in[0], in[2]};
    bank_.process(bankIn, out);
    if (twinEnabled_) {
        // Follows the same flag as the main bank, so both take the same routing; an unset source
        // feeds the twin silence.
        const float* source = serial_ ? twinSourceSerial_ : twinSourceParallel_;
        const float twinIn[2] = {source != nullptr ? *source : 0.0f, in[2]};
        // The twin shares the main bank's cutoff offset.
        twin_->adoptCutoffWork(bank_);
        twin_->process(twinIn, &twinOutput_);
    }
}

GraphKernel FilterSlot2::graphKernel() const { return &directKernel<FilterSlot2>; }

}  // namespace ov
